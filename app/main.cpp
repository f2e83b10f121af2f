// Start-up: the command line, the display, the application object, the screen model and the
// windows that follow it, the event loop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#include "CommandLine.h"
#include "DecoderWindow.h"
#include "ErrorBox.h"
#include "ForeignCloseWatch.h"
#include "SafeText.h"
#include "OverviewWindow.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "TavrelApplication.h"
#include "TemporaryFiles.h"

namespace {
// While the application object connects to the display, Qt's messages are held back: a display
// that cannot be opened ends in qFatal (an abort with several lines), which becomes one line and
// exit code 1 here. Messages of a start that works are passed on afterwards.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        if (display == nullptr || *display == '\0')
            display = std::getenv("DISPLAY");
        // DISPLAY as the user set it: never a control sequence.
        std::fprintf(stderr, "tavrel: cannot open the display %s\n", PrintableText(display != nullptr ? display : "").c_str());
        std::_Exit(1);
    }
    heldMessages.push_back({type, QByteArray(context.category), text});
}

// The program's icon in every size the build drew (the resource app_icon, cmake/Packaging.cmake).
QIcon ProgramIcon()
{
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& name : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(name));
    return icon;
}

// The icon's pictures are decoded and sent to the X server as one large property, which takes
// longer than drawing the window: the icon is set just after the window's first frame.
class IconAfterFirstFrame final : public QObject {
public:
    explicit IconAfterFirstFrame(QWidget& window) : window_(window) { window_.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            // After the paint that is under way reaches the screen.
            QTimer::singleShot(0, qApp, [] { qApp->setWindowIcon(ProgramIcon()); });
        }
        return false;
    }

private:
    QWidget& window_;
};

void PassHeldMessages()
{
    for (const HeldMessage& m : heldMessages)
        qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()), m.text);
    heldMessages.clear();
}
}  // namespace

int main(int argc, char** argv)
{
    const CommandLineAnswer answer = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!answer.startWindow) {
        std::fputs(answer.out.c_str(), stdout);
        std::fputs(answer.err.c_str(), stderr);
        return answer.exitCode;
    }
    // A save cut short by SIGTERM, SIGINT or SIGHUP leaves no hidden file behind; one past the
    // file-size limit fails in the usual box.
    RemoveUnfinishedFilesOnEndingSignals();
    std::string noDisplay;
    if (!DisplayNamed(noDisplay)) {
        std::fputs(noDisplay.c_str(), stderr);
        return 1;
    }

    QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    TavrelApplication app(argc, argv);
    qInstallMessageHandler(previous);
    PassHeldMessages();

    try {
        ScreenModel model;
        TForm1 form(model);
        AttachOverview(model, form, *form.PictureMenu());
        AddDecoderWindowAction(model, form, *form.PictureMenu());
        ForeignCloseWatch closedByOthers(form);
        ForeignCloseWatch decoderWindowClosedByOthers = WatchDecoderWindow(form);
        IconAfterFirstFrame icon(form);
        form.show();
        if (!answer.fileToOpen.empty()) {
            // Once the window shows: a file that cannot be read is said in the usual box.
            const QString path = QString::fromStdString(answer.fileToOpen);
            QTimer::singleShot(0, &form, [&form, path] { form.OpenCaptureFile(path); });
        }
        app.exec();
    } catch (...) {
        app.setWindowIcon(ProgramIcon());
        ShowErrorBox(CurrentExceptionMessage());
    }
    return 0;
}
