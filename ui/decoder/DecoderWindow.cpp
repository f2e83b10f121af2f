#include "DecoderWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "AnnotationTableModel.h"
#include "AnnotationTextView.h"
#include "ScreenModel.h"
#include "NumberText.h"
#include "ChannelMap.h"
#include "ChildProcess.h"
#include "DecoderCatalog.h"
#include "DecoderRunOnScreen.h"
#include "ProgramSettings.h"
#include "WindowPlacement.h"

namespace {

const QString NO_DECODER = QString::fromUtf8("（无）");
const QString UNMAPPED = QString::fromUtf8("（不接）");

QString Str(const std::string& s) { return QString::fromStdString(s); }

QString ChannelLabel(int index, ChannelNameList names)
{
    const std::string& name = names[static_cast<std::size_t>(index)];
    const std::string plain = DefaultChannelName(index + 1);
    return Str(name == plain ? plain : plain + " (" + name + ")");
}

QWidget* MakeOptionEditor(const DecoderOption& o, const QString& value, QWidget* parent)
{
    if (!o.values.empty()) {
        auto* box = new QComboBox(parent);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const std::string& v : o.values)
            box->addItem(Str(v));
        box->setCurrentText(value);
        return box;
    }
    switch (o.type) {
    case OptionType::Integer: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(INT_MIN, INT_MAX);
        spin->setValue(value.toInt());
        return spin;
    }
    case OptionType::Float: {
        auto* spin = new QDoubleSpinBox(parent);
        spin->setRange(-1e12, 1e12);
        spin->setDecimals(6);
        spin->setValue(value.toDouble());
        return spin;
    }
    case OptionType::String:
        break;
    }
    return new QLineEdit(value, parent);
}

// The editor's value as libsigrokdecode reads it (a point for decimals, whatever the locale).
std::string OptionEditorText(QWidget* editor)
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        return box->currentText().toStdString();
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        return std::to_string(spin->value());
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
        return QString::number(spin->value(), 'g', 15).toStdString();
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text().toStdString();
    return {};
}

void ClearForm(QFormLayout* form)
{
    while (form->rowCount() > 0)
        form->removeRow(0);
}

// Why a set-up does not run: the channels it needs that are "（不接）".
QString RefusalText(const DecoderInfo& decoder, const UnassignedChannels& missing)
{
    QStringList names;
    for (const DecoderChannel& c : missing.channels)
        names.append(Str(c.name));
    const QString list = names.join(QString::fromUtf8("、"));
    if (missing.anyOneWouldDo)
        return QString::fromUtf8("未解码：%1 的通道 %2 都未接，至少要接一个").arg(Str(decoder.id), list);
    return QString::fromUtf8("未解码：%1 的必需通道 %2 未接").arg(Str(decoder.id), list);
}

// The status line after a run.
QString OutcomeText(const DecodeResult& r, const AnnotationStore& kept)
{
    const int count = static_cast<int>(kept.Size());
    if (kept.Full())
        return QString::fromUtf8("已达上限：只保留前 %1 条注释（最多 %2 条、%3 MB 文字），解码已停止")
            .arg(count)
            .arg(kept.MaxAnnotations())
            .arg(AnnotationStore::MAX_TEXT_BYTES >> 20);
    if (r.cancelled)
        return QString::fromUtf8("已取消：%1 条注释").arg(count);
    switch (r.failure) {
    case DecodeFailure::None:
        return QString::fromUtf8("%1 条注释").arg(count);
    case DecodeFailure::CannotStart:
        return QString::fromUtf8("解码出错：无法启动解码进程：") + Str(r.error);
    case DecodeFailure::Crashed:
        if (r.signal != 0)
            return QString::fromUtf8("解码出错：解码进程崩溃，被 %1 终止").arg(Str(SignalName(r.signal)));
        return QString::fromUtf8("解码出错：解码进程意外结束：") + Str(r.error);
    case DecodeFailure::Decoder:
        break;
    }
    return QString::fromUtf8("解码出错：") + Str(r.error);
}

}  // namespace

DecoderWindow::DecoderWindow(ScreenModel& model, QWidget& mainWindow)
    : QWidget(&mainWindow, Qt::Window), screen_(model)
{
    setObjectName("DecoderWindow");
    setWindowTitle(QString::fromUtf8("协议解码"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    DecoderBox = new QComboBox(this);
    StackedBox = new QComboBox(this);
    // The set-up's choices as wide as their longest entry: none shown cut.
    DecoderBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    StackedBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* top = new QFormLayout;
    top->addRow(QString::fromUtf8("解码器"), DecoderBox);
    top->addRow(QString::fromUtf8("叠加解码器"), StackedBox);

    auto* channels = new QGroupBox(QString::fromUtf8("通道"), this);
    channelForm_ = new QFormLayout(channels);
    auto* options = new QGroupBox(QString::fromUtf8("选项"), this);
    optionForm_ = new QFormLayout(options);
    auto* setup = new QHBoxLayout;
    setup->addWidget(channels);
    setup->addWidget(options);

    RunButton = new QPushButton(QString::fromUtf8("解码"), this);
    CancelButton = new QPushButton(QString::fromUtf8("取消"), this);
    CancelButton->setEnabled(false);
    Progress = new QProgressBar(this);
    Progress->setRange(0, SAMPLE_COUNT);
    Progress->setValue(0);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(RunButton);
    runRow->addWidget(CancelButton);
    runRow->addWidget(Progress, 1);
    Status = new QLabel(this);
    Status->setWordWrap(true);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    RowFilter = new QComboBox(this);
    RowFilter->addItem(QString::fromUtf8("全部行"), QString());
    Search = new QLineEdit(this);
    Search->setPlaceholderText(QString::fromUtf8("搜索内容"));
    Search->setClearButtonEnabled(true);
    ExportButton = new QPushButton(QString::fromUtf8("导出CSV…"), this);
    // The row's choice as wide as its longest row; the search takes the room left.
    RowFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(RowFilter);
    filterRow->addWidget(Search, 1);
    filterRow->addWidget(ExportButton);

    model_ = new AnnotationTableModel(this);
    filter_ = new AnnotationFilterModel(this);
    filter_->setSourceModel(model_);
    Table = new QTableView(this);
    Table->setModel(filter_);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->setVisible(false);
    // Rows as tall as their text, not the style's roomy default.
    Table->verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Table->horizontalHeader()->setStretchLastSection(true);
    // In time order, the rows themselves (AnnotationTableModel); sorted by a click on a column's
    // header.
    Table->horizontalHeader()->setSortIndicator(AnnotationTableModel::StartTime, Qt::AscendingOrder);
    Table->horizontalHeader()->setSortIndicatorClearable(true);
    Table->setSortingEnabled(true);

    TextPage = new AnnotationTextView(*model_, this);
    Views = new QTabWidget(this);
    Views->addTab(Table, QString::fromUtf8("表格"));
    Views->addTab(TextPage, QString::fromUtf8("文本"));

    // Each set-up field at the size its content asks for, not stretched across the column.
    for (QFormLayout* form : {top, channelForm_, optionForm_})
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // The set-up at the left, the results at the right, as tall as the table needs.
    auto* setupColumn = new QVBoxLayout;
    setupColumn->addLayout(top);
    setupColumn->addLayout(setup);
    setupColumn->addLayout(runRow);
    setupColumn->addWidget(Status);
    setupColumn->addStretch(1);
    auto* resultColumn = new QVBoxLayout;
    resultColumn->addLayout(filterRow);
    resultColumn->addWidget(Views, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(setupColumn);
    layout->addLayout(resultColumn, 1);

    connect(DecoderBox, &QComboBox::currentIndexChanged, this, [this] {
        ClearResults();
        ShowDecoder(DecoderBox->currentData().toString());
    });
    connect(RunButton, &QPushButton::clicked, this, &DecoderWindow::Run);
    connect(CancelButton, &QPushButton::clicked, this, &DecoderWindow::Cancel);
    connect(RowFilter, &QComboBox::currentIndexChanged, this,
            [this] { filter_->SetRowName(RowFilter->currentData().toString()); });
    connect(Search, &QLineEdit::textChanged, filter_, &AnnotationFilterModel::SetSearchText);
    connect(Table, &QTableView::clicked, this, &DecoderWindow::GoToRow);
    connect(ExportButton, &QPushButton::clicked, this, &DecoderWindow::ExportClicked);
    connect(TextPage, &AnnotationTextView::PhraseFound, this, &DecoderWindow::GoToSamples);
    // A new capture on screen: decode it again with the same set-up.
    connect(&screen_, &ScreenModel::namesChanged, this, &DecoderWindow::RefreshChannelNames);
    connect(&screen_, &ScreenModel::captureReplaced, this, [this] {
        runOfOldCapture_ = Running();
        RefreshChannelNames();
        if (decodedOnce_ && isVisible())
            RunOnNewCapture();
    });

    // The list comes from a decoder process that may take seconds (a decoder that hangs while it
    // is imported): read off this thread, the window shows and answers meanwhile.
    RunButton->setEnabled(false);
    Status->setText(QString::fromUtf8("正在读取解码器列表…"));
    lister_ = QThread::create([this] { ListInstalledDecoders(stopListing_); });
    connect(lister_, &QThread::finished, this, &DecoderWindow::ShowDecoders);
    lister_->start();
    SizeToShowRows();
}

void DecoderWindow::ShowDecoders()
{
    lister_->wait();
    lister_->deleteLater();
    lister_ = nullptr;
    RunButton->setEnabled(true);
    {
        const QSignalBlocker quiet(DecoderBox);
        for (const DecoderInfo& d : InstalledDecoders())
            if (d.ReadsSamples())
                DecoderBox->addItem(Str(d.id + " — " + d.longName), Str(d.id));
    }
    const QString last = ProgramSettings().LastDecoder("uart");
    const int at = DecoderBox->findData(last);
    DecoderBox->setCurrentIndex(-1);
    DecoderBox->setCurrentIndex(at >= 0 ? at : 0);
    // Without the decoder process there is nothing to choose: say why, as a failed decode does.
    if (const Outcome listed = InstalledDecodersListed(); !listed.Ok()) {
        Status->setText(QString::fromUtf8("解码出错：解码进程不可用：") + Str(listed.error));
    } else if (const std::vector<std::string> leftOut = DecodersLeftOut(); !leftOut.empty()) {
        QStringList lines;
        for (const std::string& line : leftOut)
            lines.append(Str(line));
        Status->setText(QString::fromUtf8("部分解码器未载入，已略过：") + lines.join(QString::fromUtf8("；")));
    }
    // Once the decoder's channel and option rows, shown from the event loop, take their room.
    QMetaObject::invokeMethod(
        this,
        [this] {
            SizeToShowRows();
            listed_ = true;
            emit DecodersListed();
        },
        Qt::QueuedConnection);
}

void DecoderWindow::SizeToShowRows()
{
    ensurePolished();
    const int rowsHeight = SHOWN_ROWS * Table->verticalHeader()->defaultSectionSize();
    const int tableHeight = Table->horizontalHeader()->sizeHint().height() + rowsHeight + 2 * Table->frameWidth() +
                            Table->horizontalScrollBar()->sizeHint().height();
    // Wide enough for its times, its row and a line of text: the text column is not off the window.
    const QFontMetrics metrics = Table->fontMetrics();
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("000000.0000 ms")) + 16;
    Table->setColumnWidth(AnnotationTableModel::StartTime, timeWidth);
    Table->setColumnWidth(AnnotationTableModel::EndTime, timeWidth);
    Table->setColumnWidth(AnnotationTableModel::Row, metrics.horizontalAdvance(QStringLiteral("uart-1: RX warnings")) + 16);
    const int tableWidth = 2 * timeWidth + Table->columnWidth(AnnotationTableModel::Row) +
                           metrics.horizontalAdvance(QString(28, QChar('M'))) + 2 * Table->frameWidth() +
                           Table->verticalScrollBar()->sizeHint().width();
    // The layout works out the rest of the window around a table held at that size.
    Table->setMinimumSize(tableWidth, tableHeight);
    layout()->activate();
    resize(std::max(sizeHint().width(), width()), sizeHint().height());
    Table->setMinimumSize(0, 0);
    KeepWithinScreen(*this);
}

DecoderWindow::~DecoderWindow()
{
    // The list's decoder process is killed within its poll interval, and nothing of it kept.
    if (lister_) {
        stopListing_ = true;
        lister_->wait();
        delete lister_;
    }
    // The run's decoder process is killed within its poll interval, whatever the decoder does.
    if (worker_) {
        cancel_ = true;
        worker_->wait();
        delete worker_;  // Finished(), which would, no longer comes
    }
}

void DecoderWindow::hideEvent(QHideEvent* event)
{
    ProgramSettings().SetWindowGeometry("decoder", saveGeometry());
    QWidget::hideEvent(event);
}

void DecoderWindow::closeEvent(QCloseEvent* event)
{
    Cancel();
    QWidget::closeEvent(event);
}

// A new capture is decoded again with the last run's set-up only where that still fits it: each
// of its channels found again by name, and a rate where the last run had one. Otherwise its results
// go and the status says why: nothing is decoded by position, or at a rate made up.
void DecoderWindow::RunOnNewCapture()
{
    const std::vector<std::string> now = screen_.RecordingNames();
    const ChannelsByName found =
        FindChannelsByName(stack_.empty() ? std::map<std::string, int>{} : stack_[0].channels, ranNames_, now);
    QString why;
    if (!found.missing.empty()) {
        QStringList names;
        for (const std::string& name : found.missing)
            names << QString::fromUtf8("“%1”").arg(Str(name));
        why = QString::fromUtf8("新的采集中没有通道 ") + names.join(QString::fromUtf8("、"));
    } else if (ranWithRate_ && !screen_.Recording()->sampling) {
        why = QString::fromUtf8("新的采集没有采样率");
    }
    if (!why.isEmpty()) {
        ClearResults();
        Status->setText(QString::fromUtf8("未重新解码：") + why);
        return;
    }
    for (const auto& [id, index] : found.channels)
        if (const auto box = ChannelBoxes.find(id); box != ChannelBoxes.end() && index >= 0)
            box->second->setCurrentIndex(std::max(box->second->findData(index), 0));
    Run();
}

void DecoderWindow::ClearResults()
{
    // A run of the decoder no longer chosen ends without showing what it made.
    if (worker_) {
        dropRun_ = true;
        Cancel();
    }
    model_->SetAnnotations(std::make_shared<const AnnotationStore>(0), 1);
    RowFilter->blockSignals(true);
    RowFilter->clear();
    RowFilter->addItem(QString::fromUtf8("全部行"), QString());
    RowFilter->blockSignals(false);
    filter_->SetRowName(QString());
    TextPage->Refill("hex");
    Progress->setValue(0);
    Status->clear();
    Status->setToolTip(QString());
}

void DecoderWindow::ShowDecoder(const QString& id)
{
    ClearForm(channelForm_);
    ClearForm(optionForm_);
    ChannelBoxes.clear();
    OptionEditors.clear();
    StackedBox->clear();
    StackedBox->addItem(NO_DECODER, QString());
    const DecoderInfo* info = FindDecoder(id.toStdString()).info;
    if (!info)
        return;

    const ProgramSettings settings;
    const QString decoder = Str(info->id);
    // Every channel of the recording, also those past the main window's eight.
    const std::vector<std::string> names = screen_.RecordingNames();
    const std::map<std::string, int> byName = DefaultChannelMap(*info, names);
    for (const DecoderChannel& ch : info->channels) {
        auto* box = new QComboBox(this);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Room for "（不接）": the combo's own measure counts a character one column wide, and these
        // four are two columns each.
        box->setMinimumContentsLength(2 * static_cast<int>(UNMAPPED.size()));
        box->addItem(UNMAPPED, -1);
        for (int n = 0; n < static_cast<int>(names.size()); ++n)
            box->addItem(ChannelLabel(n, names), n);
        const auto found = byName.find(ch.id);
        const int saved = settings.DecoderChannel(decoder, Str(ch.id)).value_or(-1);
        // A channel named like the decoder's input wins over the set-up saved by an earlier run.
        const int index = found != byName.end() ? found->second : std::max(saved, -1);
        // A channel saved for a wider recording than this one is left unmapped.
        box->setCurrentIndex(std::max(box->findData(index), 0));
        channelForm_->addRow(Str(ch.name) + (ch.required ? " *" : ""), box);
        ChannelBoxes[ch.id] = box;
    }
    for (const DecoderOption& o : info->options) {
        const QString value = settings.DecoderOption(decoder, Str(o.id), Str(o.defaultValue));
        QWidget* editor = MakeOptionEditor(o, value, this);
        editor->setToolTip(Str(o.desc));
        optionForm_->addRow(Str(o.desc), editor);
        OptionEditors[o.id] = editor;
    }
    // Decoders that read what this one gives.
    for (const DecoderInfo& d : InstalledDecoders())
        for (const std::string& input : d.inputs)
            if (std::ranges::find(info->outputs, input) != info->outputs.end()) {
                StackedBox->addItem(Str(d.id + " — " + d.longName), Str(d.id));
                break;
            }
    const int stacked = StackedBox->findData(settings.StackedDecoder(decoder));
    StackedBox->setCurrentIndex(std::max(stacked, 0));
}

void DecoderWindow::RefreshChannelNames()
{
    // A recording of another width has other channels: the lists are made again, each keeping its
    // choice where the channel is still there.
    const std::vector<std::string> names = screen_.RecordingNames();
    for (auto& [id, box] : ChannelBoxes) {
        const QSignalBlocker quiet(box);
        const int chosen = box->currentData().toInt();
        while (box->count() > static_cast<int>(names.size()) + 1)
            box->removeItem(box->count() - 1);
        for (int n = 0; n < static_cast<int>(names.size()); ++n) {
            if (n + 1 < box->count())
                box->setItemText(n + 1, ChannelLabel(n, names));
            else
                box->addItem(ChannelLabel(n, names), n);
        }
        box->setCurrentIndex(std::max(box->findData(chosen), 0));
    }
    AssignChannelsByName();
}

void DecoderWindow::AssignChannelsByName()
{
    // Nothing is chosen while the list is read (which the catalog would wait for).
    if (DecoderBox->currentIndex() < 0)
        return;
    const DecoderInfo* info = FindDecoder(DecoderBox->currentData().toString().toStdString()).info;
    if (!info)
        return;
    for (const auto& [id, index] : DefaultChannelMap(*info, screen_.RecordingNames()))
        if (const auto box = ChannelBoxes.find(id); box != ChannelBoxes.end())
            box->second->setCurrentIndex(box->second->findData(index));
}

std::vector<DecoderSetup> DecoderWindow::CurrentStack() const
{
    std::vector<DecoderSetup> stack;
    DecoderSetup bottom{DecoderBox->currentData().toString().toStdString(), {}, {}};
    for (const auto& [id, box] : ChannelBoxes)
        if (const int index = box->currentData().toInt(); index >= 0)
            bottom.channels[id] = index;
    for (const auto& [id, editor] : OptionEditors)
        bottom.options[id] = OptionEditorText(editor);
    stack.push_back(std::move(bottom));
    if (const QString top = StackedBox->currentData().toString(); !top.isEmpty())
        stack.push_back({top.toStdString(), {}, {}});
    return stack;
}

void DecoderWindow::SaveSetup() const
{
    ProgramSettings settings;
    const std::vector<DecoderSetup> stack = CurrentStack();
    const QString id = Str(stack[0].id);
    settings.SetLastDecoder(id);
    settings.SetStackedDecoder(id, stack.size() > 1 ? Str(stack[1].id) : QString());
    for (const auto& [channel, box] : ChannelBoxes)
        settings.SetDecoderChannel(id, Str(channel), box->currentData().toInt());
    for (const auto& [option, value] : stack[0].options)
        settings.SetDecoderOption(id, Str(option), Str(value));
}

void DecoderWindow::Run()
{
    if (worker_ || DecoderBox->currentIndex() < 0)
        return;
    const std::vector<DecoderSetup> stack = CurrentStack();
    if (const DecoderInfo* info = FindDecoder(stack[0].id).info) {
        const UnassignedChannels missing = FindUnassignedChannels(*info, stack[0].channels);
        if (!missing.Empty()) {
            Status->setText(RefusalText(*info, missing));
            Status->setToolTip(QString());
            return;
        }
    }
    SaveSetup();
    decodedOnce_ = true;
    cancel_ = false;
    RunButton->setEnabled(false);
    CancelButton->setEnabled(true);
    Progress->setValue(0);
    Status->setText(QString::fromUtf8("解码中…"));

    stack_ = stack;
    ranNames_ = screen_.RecordingNames();
    ranWithRate_ = screen_.Recording()->sampling.has_value();
    runOfOldCapture_ = false;
    const auto format = stack[0].options.find("format");
    auto results = std::make_shared<RunResults>(
        RunResults{{}, AnnotationStore(AnnotationLimit), format != stack[0].options.end() ? format->second : "hex"});
    results_ = results;
    // The whole recording, every sample and channel; shared, never changed in place.
    const std::shared_ptr<const LogicData> recording = screen_.Recording();
    Progress->setRange(0, static_cast<int>(std::min<std::uint64_t>(recording->SampleCount(), INT_MAX)));
    QPointer<DecoderWindow> self(this);
    // The thread only waits for the decoder process and keeps what it gives; it ends soon after
    // cancel_ is set, the process being killed.
    worker_ = QThread::create([this, self, results, recording, stack] {
        DecodeControl control;
        control.cancel = &cancel_;
        control.progress = [self](std::uint64_t done, std::uint64_t) {
            QMetaObject::invokeMethod(
                self, [self, done] { if (self) self->Progress->setValue(static_cast<int>(done)); }, Qt::QueuedConnection);
        };
        // Once the store is full the run stops: what it would give is not kept anyway.
        control.annotation = [&kept = results->annotations](Annotation&& a) { return kept.Add(a); };
        results->result = RunDecoders(*recording, stack, control);
    });
    connect(worker_, &QThread::finished, this, &DecoderWindow::Finished);
    worker_->start();
}

void DecoderWindow::Cancel() { cancel_ = true; }

void DecoderWindow::Finished()
{
    worker_->wait();
    worker_->deleteLater();
    worker_ = nullptr;
    RunButton->setEnabled(true);
    CancelButton->setEnabled(false);
    if (dropRun_) {
        dropRun_ = false;
        emit DecodeEnded();
        return;
    }

    const DecodeResult& r = results_->result;
    const QString status = OutcomeText(r, results_->annotations);
    auto kept = std::make_shared<const AnnotationStore>(std::move(results_->annotations));
    // Times by the sample clock every window follows: a recording without a rate at the
    // operator's period, which the status line names.
    const SampleClock clock = screen_.Clock();
    model_->SetAnnotations(kept, clock.PeriodUs());
    // The overview shows the same results, in the place of this window's previous ones.
    if (r.Ok() && !runOfOldCapture_)
        runOnScreen_ =
            screen_.AddDecoderRun(DecoderRunOnScreen(stack_, screen_.RecordingNames(), std::move(kept)), runOnScreen_);
    const QString shownRow = RowFilter->currentData().toString();
    RowFilter->blockSignals(true);
    RowFilter->clear();
    RowFilter->addItem(QString::fromUtf8("全部行"), QString());
    for (const QString& name : model_->RowNames())
        RowFilter->addItem(name, name);
    RowFilter->setCurrentIndex(std::max(RowFilter->findData(shownRow), 0));
    RowFilter->blockSignals(false);
    filter_->SetRowName(RowFilter->currentData().toString());
    TextPage->Refill(results_->uartFormat);

    if (clock.rateless && clock.setting)
        Status->setText(status + QString::fromUtf8("　") +
                        Str(RatelessNote(clock.PeriodUs(), QLocale::system().decimalPoint().toStdString())));
    else
        Status->setText(status);
    Status->setToolTip(Str(r.details));
    if (r.Ok())
        Progress->setValue(Progress->maximum());
    emit DecodeEnded();
}

void DecoderWindow::GoToRow(const QModelIndex& index)
{
    GoToSamples(index.data(AnnotationTableModel::StartSampleRole).toULongLong(),
                index.data(AnnotationTableModel::EndSampleRole).toULongLong());
}

void DecoderWindow::GoToSamples(std::uint64_t start, std::uint64_t end)
{
    const auto last = static_cast<qulonglong>(screen_.RecordingSamples() - 1);
    const auto inCapture = [last](qulonglong sample) { return static_cast<int>(std::min<qulonglong>(sample, last)); };
    // The main window shows the segment that holds the start, its scroll bar keeping the start
    // within its range.
    screen_.MoveMainViewInRecording(inCapture(start));
    // The cursors mark the annotation, so its length reads as Δt in the overview.
    screen_.PlaceCursors(inCapture(start), inCapture(end));
}

Outcome DecoderWindow::ExportCsv(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(model_->Csv(filter_->ShownSourceRows()).toUtf8()) < 0 ||
        !file.commit())
        return Failure{file.errorString().toStdString()};
    return {};
}

void DecoderWindow::ExportClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8("导出CSV"), QString(), "CSV (*.csv)");
    if (path.isEmpty())
        return;
    if (const Outcome exported = ExportCsv(path); !exported.Ok())
        Status->setText(QString::fromUtf8("导出失败：") + Str(exported.error));
    else
        Status->setText(QString::fromUtf8("已导出：") + path);
}

void AddDecoderWindowAction(ScreenModel& model, QWidget& mainWindow, QMenu& pictureMenu)
{
    QAction* action = pictureMenu.addAction(QString::fromUtf8("协议解码…"));
    action->setObjectName("DecodeAction");
    const auto open = [&model, &mainWindow] {
        auto* window = mainWindow.findChild<DecoderWindow*>("DecoderWindow", Qt::FindDirectChildrenOnly);
        if (!window) {
            window = new DecoderWindow(model, mainWindow);
            // Where it was on these screens, else beside the main window, never over its controls
            // where the screen has room.
            const QByteArray saved = ProgramSettings().WindowGeometry("decoder");
            if (saved.isEmpty() || !window->restoreGeometry(saved))
                PlaceWindowBeside(*window, mainWindow);
        }
        window->show();
        window->raise();
        window->activateWindow();
    };
    QObject::connect(action, &QAction::triggered, &mainWindow, open);
    // The overview asks for it through the model.
    QObject::connect(&model, &ScreenModel::decoderWindowRequested, &mainWindow, open);
}
