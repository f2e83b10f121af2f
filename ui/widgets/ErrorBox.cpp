/*
 * Reads the handled exception's message and shows critical error boxes.
 */
#include "ErrorBox.h"

#include <QMessageBox>
#include <exception>

QString CurrentExceptionMessage()
{
    try {
        // Rethrows the exception in flight to match its type; outside a catch handler this would
        // call std::terminate.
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
