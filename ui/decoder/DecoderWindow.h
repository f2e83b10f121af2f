#pragma once
// "协议解码…": a window beside the main one that runs a protocol decoder over the capture on
// screen in a decoder process of its own (decode/DecodeRun.h), waited for off the window's
// thread, and lists its annotations, up to AnnotationStore's bound. A click on one moves the main
// view to it; the text view joins the texts of one annotation row into lines and finds a phrase
// in them (decode/AnnotationText.h). The results belong to the decoder that made them: choosing
// another decoder clears them. "取消", closing the window and closing the program kill the
// decoder process. The last set-up is kept in ProgramSettings and runs again on each new capture
// while the window is open; channels named like a decoder's inputs are assigned to them whenever the
// capture changes. A finished run is shared with the other windows through the screen model, in
// the place of the last. The list of decoders is read off the window's thread when the window first
// opens: a decoder that hangs while it is imported freezes nothing, and is left out and named.
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "AnnotationStore.h"
#include "DecodeRun.h"
#include "Outcome.h"

class AnnotationFilterModel;
class AnnotationTableModel;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class AnnotationTextView;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;
class QMenu;
class ScreenModel;

class DecoderWindow final : public QWidget {
    Q_OBJECT
public:
    // A window of its own that closes with `mainWindow`.
    DecoderWindow(ScreenModel& model, QWidget& mainWindow);
    ~DecoderWindow() override;

    QComboBox* DecoderBox;
    QComboBox* StackedBox;  // a decoder that reads the first one's output, or none
    std::map<std::string, QComboBox*> ChannelBoxes;  // by decoder channel id
    std::map<std::string, QWidget*> OptionEditors;   // by option id: QComboBox, QSpinBox, QDoubleSpinBox or QLineEdit
    QPushButton* RunButton;
    QPushButton* CancelButton;
    QProgressBar* Progress;
    QLabel* Status;
    QComboBox* RowFilter;
    QLineEdit* Search;
    QTableView* Table;
    QPushButton* ExportButton;
    // The table and the text view, as two pages.
    QTabWidget* Views;
    AnnotationTextView* TextPage;

    // The window opens showing at least this many rows of the table.
    static constexpr int SHOWN_ROWS = 15;

    // The set-up the controls show.
    std::vector<DecoderSetup> CurrentStack() const;
    // Starts a decode of the capture on screen; ignored while one runs. Refused, with a line that
    // names them, while channels the decoder needs are "（不接）".
    void Run();
    void Cancel();
    bool Running() const { return worker_ != nullptr; }
    // The decoders are listed in DecoderBox (or why not is shown).
    bool Listed() const { return listed_; }
    // Writes the rows shown as CSV; failed with the file's error when it could not be written.
    Outcome ExportCsv(const QString& path);
    AnnotationTableModel& Annotations() { return *model_; }
    AnnotationFilterModel& ShownAnnotations() { return *filter_; }
    // How many annotations a run keeps; AnnotationStore::MAX_ANNOTATIONS unless a test lowers it.
    std::size_t AnnotationLimit = AnnotationStore::MAX_ANNOTATIONS;

signals:
    // The list of decoders was read and shown.
    void DecodersListed();
    // A decode ended: finished, failed or cancelled (Status says which).
    void DecodeEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Fills DecoderBox from the list read, choosing the last decoder used.
    void ShowDecoders();
    void ShowDecoder(const QString& id);
    void RefreshChannelNames();
    // Assigns the capture channels whose names match the decoder's channels, in the lists.
    void AssignChannelsByName();
    void Finished();
    void GoToRow(const QModelIndex& index);
    // The main view to the start of the samples, the cursors around them, as a table click does.
    void GoToSamples(std::uint64_t start, std::uint64_t end);
    // The window's height from the table's row height, so that SHOWN_ROWS of them are seen.
    void SizeToShowRows();
    void ClearResults();
    void RunOnNewCapture();
    void ExportClicked();
    void SaveSetup() const;

    ScreenModel& screen_;
    QFormLayout* channelForm_;
    QFormLayout* optionForm_;
    AnnotationTableModel* model_;
    AnnotationFilterModel* filter_;
    QThread* worker_ = nullptr;
    QThread* lister_ = nullptr;  // reads the list of decoders
    std::atomic<bool> stopListing_ = false;
    bool listed_ = false;
    std::atomic<bool> cancel_ = false;
    // What the worker thread of a run fills in.
    struct RunResults {
        DecodeResult result;
        AnnotationStore annotations;
        std::string uartFormat;  // how the run's UART decoder writes its bytes
    };
    std::shared_ptr<RunResults> results_;
    bool decodedOnce_ = false;
    std::vector<DecoderSetup> stack_;  // of the run going or last run
    std::vector<std::string> ranNames_;  // the channels' names it ran on
    bool ranWithRate_ = false;
    int runOnScreen_ = 0;              // the model's id of this window's last published run
    bool runOfOldCapture_ = false;     // the capture was replaced while the run went on
    bool dropRun_ = false;  // the running decode's decoder is no longer chosen: nothing of it is shown
};

// Adds "协议解码…" to the waveform picture's context menu; it opens one decoder window (and
// raises it when it is open already).
void AddDecoderWindowAction(ScreenModel& model, QWidget& mainWindow, QMenu& pictureMenu);
