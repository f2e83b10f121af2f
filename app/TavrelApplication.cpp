#include "TavrelApplication.h"

#include <QFont>
#include <QMessageBox>

#include "TForm1.h"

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

QString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

void ShowErrorBox(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(APP_TITLE), message, QMessageBox::Ok);
    box.exec();
}
