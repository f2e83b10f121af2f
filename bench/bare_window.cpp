// The reference for start-up time and peak memory: a bare Qt 6 window of the main window's
// size, nothing in it. With --exit-after-paint it ends once its first frame is painted;
// otherwise it stays until it is closed or terminated. With --chinese-caption it shows one
// label with the window's title: the least any window with Chinese text loads (fontconfig, the
// font database, the CJK face, shaping and glyphs), which the bare window never needs.
// Built as bare_window_libraries it also loads the libraries the program links besides Qt
// Widgets, each through one symbol, and nothing else of them. Built as bare_form (and
// bare_form_libraries) it holds the main window's controls, built by the window's own code, with
// nothing of the program behind them, in the program's font: what those controls alone cost to
// create and paint.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstring>

#ifdef WITH_MAIN_CONTROLS
#include "MainFormControls.h"
#include "ProgramFont.h"
#endif
#ifdef WITH_PROGRAM_LIBRARIES
#include <QSvgGenerator>
#include <glib.h>
#include <usb.h>
#include <zip.h>
#endif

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
    bool exitAfterPaint = false, caption = false;
    for (int i = 1; i < argc; ++i) {
        exitAfterPaint = exitAfterPaint || std::strcmp(argv[i], "--exit-after-paint") == 0;
        caption = caption || std::strcmp(argv[i], "--chinese-caption") == 0;
    }
#ifdef WITH_PROGRAM_LIBRARIES
    // Referenced, so that the linker keeps each library; none of them does any work.
    [[maybe_unused]] static const void* volatile used;
    used = reinterpret_cast<const void*>(&zip_libzip_version);
    used = reinterpret_cast<const void*>(&g_key_file_new);
    used = reinterpret_cast<const void*>(&usb_init);
    const QSvgGenerator unusedGenerator;
#endif
    BareWindow window(exitAfterPaint);
#ifdef WITH_MAIN_CONTROLS
    (void)caption;
    app.setFont(ProgramFont());
    MainFormControls controls{};
    BuildMainFormControls(window, controls);
#else
    window.resize(614, 485);
    if (caption)
        (new QLabel(QString::fromUtf8("USB逻辑分析仪(DEMO)"), &window))->move(10, 10);
#endif
    window.show();
    return app.exec();
}
