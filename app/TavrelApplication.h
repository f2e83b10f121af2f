#pragma once
// The application object: shows an exception that escapes an event handler in the
// standard error box and lets the event loop go on, and ends the threads Qt started for it.
#include <QApplication>

class TavrelApplication final : public QApplication {
public:
    TavrelApplication(int& argc, char** argv);
    ~TavrelApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};
