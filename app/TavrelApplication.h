#pragma once
// The application object: shows an exception that escapes an event handler in the
// standard error box and lets the event loop go on.
#include <QApplication>
#include <exception>

class TavrelApplication final : public QApplication {
public:
    TavrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Stop icon, one OK button, the application title as caption.
void ShowErrorBox(const QString& message);
// The message of the exception being handled: what() of a standard exception, "" otherwise.
QString CurrentExceptionMessage();
