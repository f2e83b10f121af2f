/*
 * Builds the file actions of the waveform picture's menu (save, open, three exports and a
 * recent-captures submenu) and hands each chosen path to CaptureFileCommands, asking for names
 * through the replaceable askOpenFile and askSaveFile. History writes that the commands ask for
 * are queued in notStarted_ on the window's thread. A low-priority posted event hands them to a
 * one-thread pool. pending_ counts them from the moment they are asked for, under pendingMutex_,
 * so WaitForHistory and FillRecent can block until every write so far is done. The destructor
 * starts whatever is still queued and waits for the pool.
 */
#include "CaptureFilesMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <utility>

#include "FormLogic.h"
#include "ProgramSettings.h"

namespace {

const QString FILTER_SESSION = QString::fromUtf8("sigrok 会话 (*.sr)");
const QString FILTER_VCD = QString::fromUtf8("VCD 波形 (*.vcd)");
const QString FILTER_CSV = QString::fromUtf8("CSV 表格 (*.csv)");
const QString FILTER_BINARY = QString::fromUtf8("二进制采样 (*.bin)");
const QString FILTER_OPEN = QString::fromUtf8("采集文件 (*.sr *.vcd);;") + FILTER_SESSION + ";;" + FILTER_VCD +
                            QString::fromUtf8(";;所有文件 (*)");

QAction* AddAction(QMenu* menu, const char* text, const char* name)
{
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromUtf8(name));
    // What a screen reader says and a test looks for; the text without the ellipsis.
    QString spoken = action->text();
    spoken.remove(QStringLiteral("…"));
    action->setStatusTip(spoken);
    action->setToolTip(spoken);
    return action;
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Hands the history writes over to the worker.
const QEvent::Type START_HISTORY_WRITES = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

CaptureFilesMenu::CaptureFilesMenu(QWidget& window, QMenu& pictureMenu, WindowOps& ops, FormLogic& logic)
    : QObject(nullptr),
      window_(window),
      logic_(logic),
      commands_(std::make_unique<CaptureFileCommands>(ops, logic.screen, logic.view,
                                                      CaptureHistory(CaptureHistory::DefaultFolder())))
{
    // One thread runs the writes one after the other, in the order they were asked for; a negative
    // expiry keeps that thread alive while idle instead of letting it end.
    historyWriter_.setMaxThreadCount(1);
    historyWriter_.setExpiryTimeout(-1);
    commands_->runInBackground = [this](CaptureFileCommands::Task task) {
        {
            const std::lock_guard lock(pendingMutex_);
            // The count rises when the write is asked for, not when it starts, so a waiter also
            // waits for writes still sitting in notStarted_.
            ++pending_;
        }
        // The write starts once the window has painted the new capture: waking the worker and its
        // compression would otherwise compete with the read-back's redraw for the processor. Posted
        // at the priority of the paint request, so it comes after it.
        notStarted_.push_back(std::move(task));
        // Only the first queued task posts the event: tasks queued before it arrives ride on the
        // same event, e.g. three read-backs give one event and three starts. Once
        // StartHistoryWrites empties the vector, the next task posts again.
        if (notStarted_.size() == 1)
            QCoreApplication::postEvent(this, new QEvent(START_HISTORY_WRITES), Qt::LowEventPriority);
    };
    commands_->runOnWindow = [this](CaptureFileCommands::Task task) {
        // Queued, so the task runs later on this object's thread, whichever thread asked for it.
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    };
    askOpenFile = [this](const QString& caption, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(&window_, caption, start, filter);
    };
    askSaveFile = [this](const QString& caption, const QString& start, const QString& filter) {
        return QFileDialog::getSaveFileName(&window_, caption, start, filter);
    };

    QMenu* menu = &pictureMenu;
    // A name the owner already gave the menu is kept.
    if (menu->accessibleName().isEmpty())
        menu->setAccessibleName(QString::fromUtf8("波形菜单"));
    saveAction = AddAction(menu, "保存采集…", "SaveCaptureAction");
    openAction = AddAction(menu, "打开采集…", "OpenCaptureAction");
    exportVcdAction = AddAction(menu, "导出为 VCD…", "ExportVcdAction");
    exportCsvAction = AddAction(menu, "导出为 CSV…", "ExportCsvAction");
    exportBinaryAction = AddAction(menu, "导出为二进制…", "ExportBinaryAction");
    recentMenu = menu->addMenu(QString::fromUtf8("最近的采集"));
    recentMenu->setObjectName(QStringLiteral("RecentCapturesMenu"));
    recentMenu->setAccessibleName(QString::fromUtf8("最近的采集"));
    recentMenu->menuAction()->setObjectName(QStringLiteral("RecentCapturesAction"));

    // The shortcuts work wherever the focus is in the window, not only while the menu is open.
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    for (QAction* a : {saveAction, openAction}) {
        a->setShortcutContext(Qt::WindowShortcut);
        window.addAction(a);
    }

    connect(saveAction, &QAction::triggered, this,
            [this] { SaveAs(CaptureFormat::SigrokSession, QString::fromUtf8("保存采集"), FILTER_SESSION); });
    connect(openAction, &QAction::triggered, this, [this] { Open(); });
    connect(exportVcdAction, &QAction::triggered, this,
            [this] { SaveAs(CaptureFormat::Vcd, QString::fromUtf8("导出为 VCD"), FILTER_VCD); });
    connect(exportCsvAction, &QAction::triggered, this,
            [this] { SaveAs(CaptureFormat::Csv, QString::fromUtf8("导出为 CSV"), FILTER_CSV); });
    connect(exportBinaryAction, &QAction::triggered, this,
            [this] { SaveAs(CaptureFormat::Raw, QString::fromUtf8("导出为二进制"), FILTER_BINARY); });
    // Filled each time it opens, so start-up reads no history.
    connect(recentMenu, &QMenu::aboutToShow, this, [this] { FillRecent(); });
}

// A history write not started or still under way is finished: closing the window loses no capture.
CaptureFilesMenu::~CaptureFilesMenu()
{
    // The queued tasks use pendingMutex_ and pendingDone_, which stay alive until this body
    // returns, so every task must have ended before then.
    StartHistoryWrites();
    historyWriter_.waitForDone();
}

bool CaptureFilesMenu::event(QEvent* event)
{
    // Everything else, including the queued calls of runOnWindow, goes to QObject.
    if (event->type() != START_HISTORY_WRITES)
        return QObject::event(event);
    StartHistoryWrites();
    return true;
}

void CaptureFilesMenu::StartHistoryWrites()
{
    // std::exchange leaves notStarted_ empty, so a later task posts a fresh event; each task
    // lowers pending_ only after it has run.
    for (CaptureFileCommands::Task& task : std::exchange(notStarted_, {})) {
        historyWriter_.start([this, task = std::move(task)] {
            task();
            // Lowered under the lock and then notified, so the waiter's predicate cannot miss the
            // change.
            const std::lock_guard lock(pendingMutex_);
            --pending_;
            pendingDone_.notify_all();
        });
    }
}

// Waits for the writes without ending the worker, which waitForDone would do.
void CaptureFilesMenu::WaitForHistory()
{
    // Queued writes are started first: pending_ already counts them, and a wait on the window's
    // thread would block the posted event that starts them, so pending_ would never reach 0.
    StartHistoryWrites();
    std::unique_lock lock(pendingMutex_);
    pendingDone_.wait(lock, [this] { return pending_ == 0; });
}

QString CaptureFilesMenu::LastFolder() const
{
    const QString folder = ProgramSettings().LastFolder();
    // Falls back to the home folder when nothing is stored or the stored folder is no longer a
    // directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void CaptureFilesMenu::RememberFolder(const QString& path)
{
    // Stores the absolute folder that holds the chosen file, not the file itself.
    ProgramSettings().SetLastFolder(QFileInfo(path).absolutePath());
}

void CaptureFilesMenu::SaveAs(CaptureFormat format, const QString& caption, const QString& filter)
{
    const QString extension = QString::fromUtf8(FormatExtension(format));
    const LogicData& current = logic_.screen.Recording();
    // The name is made from the time the capture was read back, or from now when it has no such
    // time.
    const QString suggested = QString::fromStdString(
        HistoryFileStem(current.readBackAt.value_or(std::chrono::system_clock::now())));
    QString path = askSaveFile(caption, LastFolder() + "/" + suggested + extension, filter);
    if (path.isEmpty())
        return;
    // A name typed without an extension gets the format's.
    if (!QFileInfo(path).fileName().contains('.'))
        path += extension;
    RememberFolder(path);
    commands_->Save(Utf8(path), format);
}

void CaptureFilesMenu::Open()
{
    const QString path = askOpenFile(QString::fromUtf8("打开采集"), LastFolder(), FILTER_OPEN);
    if (path.isEmpty())
        return;
    RememberFolder(path);
    OpenPath(path);
}

bool CaptureFilesMenu::OpenPath(const QString& path)
{
    // captureOpened is emitted only when the commands report success; on failure nothing is
    // emitted and false is returned.
    if (!commands_->Open(Utf8(path)))
        return false;
    emit captureOpened();
    return true;
}

void CaptureFilesMenu::FillRecent()
{
    // Runs on each aboutToShow, so the entries of the last opening are removed first.
    recentMenu->clear();
    // Blocks the window's thread until the queued history writes have finished.
    WaitForHistory();  // a read-back of a moment ago is listed too
    const std::vector<HistoryEntry> entries = commands_->Recent();
    // An empty history shows one disabled entry instead of an empty submenu.
    if (entries.empty()) {
        QAction* none = recentMenu->addAction(QString::fromUtf8("（无）"));
        none->setEnabled(false);
        return;
    }
    for (const HistoryEntry& entry : entries) {
        const QString path = QString::fromStdString(entry.path);
        QAction* action = recentMenu->addAction(QString::fromStdString(HistoryEntryText(entry)));
        action->setToolTip(path);
        action->setStatusTip(path);
        // The path is captured by value, so each entry opens its own file.
        connect(action, &QAction::triggered, this, [this, path] { OpenPath(path); });
    }
}
