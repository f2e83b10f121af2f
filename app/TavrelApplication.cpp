#include "TavrelApplication.h"

#include "ErrorBox.h"
#include "ProgramFont.h"

TavrelApplication::TavrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromUtf8(APP_TITLE));
    setDesktopFileName(QStringLiteral("tavrel"));
    setFont(ProgramFont());
}

bool TavrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowErrorBox(CurrentExceptionMessage());
        return false;
    }
}
