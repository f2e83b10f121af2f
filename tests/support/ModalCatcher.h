#pragma once
// Closes every modal message box the window opens, as an operator pressing OK would,
// and records what it showed. The boxes run their own event loop, so a timer reaches them.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

struct CaughtBox {
    std::string caption;
    std::string text;
    QMessageBox::Icon icon;
    int buttons;
};

class ModalCatcher : public QObject {
public:
    explicit ModalCatcher(int intervalMs = 5)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(intervalMs);
    }

    std::vector<CaughtBox> boxes;

    // "caption|text" of every box, in order; handy for comparing with a table.
    std::vector<std::string> Summary() const
    {
        std::vector<std::string> out;
        for (const CaughtBox& b : boxes)
            out.push_back(b.caption + "|" + b.text);
        return out;
    }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                         static_cast<int>(box->buttons().size())});
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    }

    QTimer timer_;
};
