#pragma once
// Image1: shows the retained waveform picture and reports the pointer.
#include <QWidget>
#include <memory>

#include "ImageCanvas.h"

class WaveformImage final : public QWidget {
    Q_OBJECT
public:
    explicit WaveformImage(QWidget* parent = nullptr);

    // The retained picture, created at the control's size on first use.
    ImageCanvas& Canvas();
    bool HasPicture() const { return canvas_ != nullptr; }

signals:
    void pointerMoved(int x);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<ImageCanvas> canvas_;
    bool pressed_ = false;
};
