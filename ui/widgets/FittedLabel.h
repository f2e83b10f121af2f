#pragma once
// A one-line text label whose glyphs, from the tallest ideograph to the lowest descender and the
// comma's tail, lie inside it: the window's labels are only 13 pixels high, less than the line
// height of a face that carries the Chinese captions. Where the face's ink is taller than the
// label, the label draws at the next smaller pixel size that fits.
#include <QFont>
#include <QLabel>
#include <utility>

class FittedLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // The font the text is drawn with at the label's present height.
    QFont ShownFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The label's font and the one it draws with, for the height they were chosen at.
    mutable std::pair<QFont, QFont> fitting_;
    mutable int fittedHeight_ = -1;
    mutable int baseline_ = 0;
};
