#include "TavrelApplication.h"

#include <QFont>

#include "ErrorBox.h"

TavrelApplication::TavrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromUtf8(APP_TITLE));
    setDesktopFileName(QStringLiteral("tavrel"));
    // A sans face that carries the Chinese captions, at the size the layout was made for.
    QFont font(QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                           QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);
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
