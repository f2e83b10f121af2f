#pragma once
// The file actions of the waveform picture's menu: save, open, the exports and the recent
// captures. It asks for file names with the standard dialogs (replaceable for tests),
// remembers the last folder, and leaves the work to CaptureFileCommands.
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CaptureFileCommands.h"

class QAction;
class QMenu;
class QWidget;
struct FormLogic;

class CaptureFilesMenu final : public QObject {
    Q_OBJECT
public:
    // Asks for a file name: (caption, folder or suggested path, filter); empty when cancelled.
    using FileDialog = std::function<QString(const QString& caption, const QString& start, const QString& filter)>;

    // Adds its actions to `menu` and its shortcuts to `window`, whose capture it saves and replaces.
    CaptureFilesMenu(QWidget& window, QMenu& menu, WindowOps& ops, FormLogic& logic);
    ~CaptureFilesMenu() override;

    // After "回传数据": the capture joins the history (written by a worker).
    void KeepReadBack() { commands_->KeepReadBack(); }
    // Returns once the history writes asked for so far are done.
    void WaitForHistory();
    // Hands the history writes asked for so far over to the worker, as the window does once it has
    // painted after a read-back.
    void StartHistoryWrites();
    int HistoryWritesNotStarted() const { return static_cast<int>(notStarted_.size()); }
    // Opens a file as "打开采集…" does once a name is chosen.
    bool OpenPath(const QString& path);

    CaptureFileCommands& Commands() { return *commands_; }
    // Standard Qt dialogs unless replaced.
    FileDialog askOpenFile;
    FileDialog askSaveFile;

    QAction* saveAction;
    QAction* openAction;
    QAction* exportVcdAction;
    QAction* exportCsvAction;
    QAction* exportBinaryAction;
    QMenu* recentMenu;

signals:
    // A file was opened in place of the capture on screen.
    void captureOpened();

protected:
    bool event(QEvent* event) override;

private:
    void SaveAs(CaptureFormat format, const QString& caption, const QString& filter);
    void Open();
    void FillRecent();
    QString LastFolder() const;
    void RememberFolder(const QString& path);

    QWidget& window_;
    FormLogic& logic_;
    std::unique_ptr<CaptureFileCommands> commands_;
    // One worker writes the history, one file after the other, off the window's thread. It stays
    // for the whole run: starting a thread for each read-back would cost the window more than the
    // hand-over itself.
    QThreadPool historyWriter_;
    // History writes asked for and not handed to the worker yet; only the window's thread uses it.
    std::vector<CaptureFileCommands::Task> notStarted_;
    // History writes asked for and not finished yet.
    std::mutex pendingMutex_;
    std::condition_variable pendingDone_;
    int pending_ = 0;
};
