#pragma once
// The application object: shows an exception that escapes an event handler in the
// standard error box and lets the event loop go on.
#include <QApplication>

class TavrelApplication final : public QApplication {
public:
    TavrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
