#pragma once
// Image1: shows the retained waveform picture and reports the pointer.
#include <QWidget>
#include <memory>
#include <vector>

#include "ImageCanvas.h"

class WaveformImage final : public QWidget {
    Q_OBJECT
public:
    explicit WaveformImage(QWidget* parent = nullptr);

    // The retained picture, created at the control's size on first use.
    ImageCanvas& Canvas();
    bool HasPicture() const { return canvas_ != nullptr; }
    // The picture is being redrawn: it is shown at the next paint of the window.
    void PictureChanged();

signals:
    void pointerMoved(int x);
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The part of the control that no control above it covers.
    QRegion Uncovered();
    // Whether the picture under the controls above it differs from what they were last painted over.
    bool CoveredPartChanged();

    std::unique_ptr<ImageCanvas> canvas_;
    bool redrawPending_ = false;
    bool watchingWindow_ = false;
    // The controls over the picture stay where they are; computed once.
    QRegion uncovered_;
    QRect covered_;
    bool uncoveredKnown_ = false;
    std::vector<QRgb> coveredShown_;
    bool pressed_ = false;
};
