#pragma once
// "协议解码…": a window beside the main one that runs a protocol decoder over the capture on
// screen (from the screen model), off the window's thread, and lists its annotations. A click on
// one moves the main view to it and marks it with the cursors A and B. The last set-up is kept in QSettings and runs again on each new capture while
// the window is open.
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "DecodeRun.h"

class AnnotationFilterModel;
class AnnotationTableModel;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QMenu;
class QThread;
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

    // The set-up the controls show.
    std::vector<DecoderSetup> CurrentStack() const;
    // Starts a decode of the capture on screen; ignored while one runs.
    void Run();
    void Cancel();
    bool Running() const { return worker_ != nullptr; }
    // Writes the rows shown as CSV; false with a message when the file could not be written.
    bool ExportCsv(const QString& path, QString* error);
    AnnotationTableModel& Annotations() { return *model_; }
    AnnotationFilterModel& ShownAnnotations() { return *filter_; }

signals:
    // A decode ended: finished, failed or cancelled (Status says which).
    void DecodeEnded();

private:
    void ShowDecoder(const QString& id);
    void RefreshChannelNames();
    void Finished();
    void GoToRow(const QModelIndex& index);
    void ExportClicked();
    void SaveSetup() const;

    ScreenModel& screen_;
    QFormLayout* channelForm_;
    QFormLayout* optionForm_;
    AnnotationTableModel* model_;
    AnnotationFilterModel* filter_;
    QThread* worker_ = nullptr;
    std::atomic<bool> cancel_ = false;
    std::shared_ptr<DecodeResult> result_;
    bool decodedOnce_ = false;
};

// Adds "协议解码…" to the waveform picture's context menu; it opens one decoder window (and
// raises it when it is open already).
void AddDecoderWindowAction(ScreenModel& model, QWidget& mainWindow, QMenu& pictureMenu);
