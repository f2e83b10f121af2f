#pragma once
// The decoder window's text view: the annotations of one row of the table joined into lines
// (decode/AnnotationText.h: UART bytes as text, other rows by spaces, a pause starts a line) and a
// search for a phrase in them, which may span annotations. A phrase found is selected in the text
// and reported with the samples of the annotations it spans.
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AnnotationText.h"

class AnnotationTableModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class AnnotationTextView final : public QWidget {
    Q_OBJECT
public:
    AnnotationTextView(const AnnotationTableModel& table, QWidget* parent);

    QComboBox* RowBox;      // the row joined: one of the table's row names
    QLineEdit* Search;      // a phrase: typing finds the first, Enter the next
    QLabel* NotFound;       // "未找到" while the phrase is not in the text
    QPlainTextEdit* Text;

    // The table holds new annotations (or none); uartFormat: how their UART decoder wrote bytes.
    void Refill(const std::string& uartFormat);
    // Finds the phrase in Search, from the beginning or after the last one found.
    void Find(bool next);
    const std::optional<PhraseMatch>& Found() const { return found_; }

signals:
    // A phrase was found in the annotations from the first's start to the last's end.
    void PhraseFound(std::uint64_t start, std::uint64_t end);

private:
    void showEvent(QShowEvent* event) override;
    // A large run joins only when the text is wanted.
    void ShowRow();
    void Join();
    // Marks the phrase found; goThere: and reports it (a search, not a new text).
    void FindFrom(std::size_t offset, bool goThere);
    int TextPosition(std::size_t offset) const;

    const AnnotationTableModel& table_;
    std::string uartFormat_ = "hex";
    JoinedText joined_;
    std::vector<int> pieceRows_;  // the table row of each piece of joined_
    std::optional<PhraseMatch> found_;
    bool stale_ = false;  // joined_ is not of the row chosen
};
