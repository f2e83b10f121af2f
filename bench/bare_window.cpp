// The reference for start-up time and peak memory: a bare Qt 6 window of the main window's
// size, nothing in it. With --exit-after-paint it ends once its first frame is painted;
// otherwise it stays until it is closed or terminated.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstring>

namespace {
class BareWindow final : public QWidget {
public:
    explicit BareWindow(bool exitAfterPaint) : exitAfterPaint_(exitAfterPaint) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        // The frame reaches the screen when this paint returns; the end comes after it.
        if (exitAfterPaint_)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool exitAfterPaint_;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool exitAfterPaint = argc > 1 && std::strcmp(argv[1], "--exit-after-paint") == 0;
    BareWindow window(exitAfterPaint);
    window.resize(614, 485);
    window.show();
    return app.exec();
}
