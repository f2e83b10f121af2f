#include "TavrelApplication.h"

#include "ErrorBox.h"
#include "ProgramFont.h"

#include <QThreadPool>

TavrelApplication::TavrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromUtf8(APP_TITLE));
    setDesktopFileName(QStringLiteral("tavrel"));
    setFont(ProgramFont());
}

TavrelApplication::~TavrelApplication()
{
    // The raster engine paints large areas on threads of the global pool, which Qt leaves
    // parked until the process ends; a thread still alive at exit keeps its thread-local
    // block. Joining them here ends every program with no thread of ours left behind.
    QThreadPool::globalInstance()->waitForDone();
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
