#include "PatternBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

namespace {
// In the order of PinCondition.
const char* const CONDITION_TEXTS[] = {"X", "0", "1", "↑", "↓"};
const char* const CONDITION_MEANINGS[] = {"任意", "低电平", "高电平", "上升沿", "下降沿"};
// Room for a channel's name before its field.
constexpr int NAME_ROOM = 72;

// The channels' fields: as wide as all of them where there is room, never narrower than the first
// eight, and scrolled sideways in between.
class FieldsArea final : public QScrollArea {
public:
    explicit FieldsArea(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setBackgroundRole(QPalette::Window);
        viewport()->setBackgroundRole(QPalette::Window);
    }

    // The width of the first eight fields; wider fields scroll. `beside`: what the rest of the
    // window's row takes, so that the fields leave the window within the screen.
    void SetNarrowest(int width, int beside)
    {
        narrowest_ = width;
        beside_ = beside;
        const bool scrolls = widget() && widget()->minimumSizeHint().width() > std::min(width, Room());
        setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setFixedHeight(widget()->sizeHint().height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
        updateGeometry();
    }

    QSize sizeHint() const override { return QSize(widget() ? widget()->sizeHint().width() : 0, height()); }
    // On a narrow screen the fields scroll sooner: the window stays within the screen.
    QSize minimumSizeHint() const override
    {
        return QSize(widget() ? std::min({widget()->minimumSizeHint().width(), narrowest_, Room()}) : 0, height());
    }

private:
    int Room() const { return screen() ? std::max(screen()->availableGeometry().width() - beside_, 0) : narrowest_; }
    int beside_ = 0;

    int narrowest_ = 0;
};
}  // namespace

PatternBar::PatternBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(QString::fromUtf8("查找模式："), this);
    layout->addWidget(caption_);
    PinsArea = new FieldsArea(this);
    PinsArea->setAccessibleName(QString::fromUtf8("查找模式的通道"));
    fields_ = new QWidget(PinsArea);
    auto* fieldsLayout = new QHBoxLayout(fields_);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addStretch(1);  // fields kept at their size where the row has room to spare
    PinsArea->setWidget(fields_);
    layout->addWidget(PinsArea);
    PreviousButton = new QPushButton(QString::fromUtf8("上一个匹配"), this);
    PreviousButton->setAccessibleName(QString::fromUtf8("上一个匹配"));
    PreviousButton->setToolTip(QString::fromUtf8("光标A移到前一个匹配 (Shift+F3)"));
    NextButton = new QPushButton(QString::fromUtf8("下一个匹配"), this);
    NextButton->setAccessibleName(QString::fromUtf8("下一个匹配"));
    NextButton->setToolTip(QString::fromUtf8("光标A移到后一个匹配 (F3)"));
    Status = new QLabel(this);
    Status->setAccessibleDescription(QString::fromUtf8("查找结果"));  // its name is what it says
    layout->addWidget(PreviousButton);
    layout->addWidget(NextButton);
    layout->addWidget(Status, 1);
    connect(PreviousButton, &QPushButton::clicked, this, [this] { emit findRequested(false); });
    connect(NextButton, &QPushButton::clicked, this, [this] { emit findRequested(true); });
    SetNames(DefaultChannelNames());
}

void PatternBar::SetChannelCount(int count)
{
    count = std::clamp(count, CHANNEL_COUNT, MAX_LOGIC_CHANNELS);
    auto* layout = static_cast<QHBoxLayout*>(fields_->layout());
    while (ChannelCount() > count) {
        delete Pins.back();
        delete names_.back();
        Pins.pop_back();
        names_.pop_back();
        pattern_.pins[Pins.size()] = PinCondition::Any;
    }
    while (ChannelCount() < count) {
        const int c = ChannelCount();
        auto* name = new QLabel(fields_);
        name->setMaximumWidth(NAME_ROOM);
        auto* pin = new QComboBox(fields_);
        for (int k = 0; k < 5; ++k)
            pin->addItem(QString::fromUtf8(CONDITION_TEXTS[k]));
        for (int k = 0; k < 5; ++k)
            pin->setItemData(k, QString::fromUtf8(CONDITION_MEANINGS[k]), Qt::ToolTipRole);
        layout->insertWidget(layout->count() - 1, name);
        layout->insertWidget(layout->count() - 1, pin);
        connect(pin, &QComboBox::activated, this, [this, c](int index) {
            pattern_.Set(c, static_cast<PinCondition>(index));
            ShowPattern();  // an edge here takes it off the other channels
            Status->clear();
        });
        names_.push_back(name);
        Pins.push_back(pin);
    }
    ShowPattern();
}

void PatternBar::SetPattern(const SamplePattern& pattern)
{
    pattern_ = SamplePattern{};
    for (int c = 0; c < ChannelCount(); ++c)
        pattern_.Set(c, pattern.pins[c]);
    ShowPattern();
    Status->clear();
}

void PatternBar::SetNames(std::span<const std::string> names)
{
    SetChannelCount(static_cast<int>(names.size()));
    for (int c = 0; c < ChannelCount(); ++c) {
        const QString name = QString::fromStdString(c < static_cast<int>(names.size()) ? names[c] : DefaultChannelName(c + 1));
        // A long name is cut with "…" at its end, whole in the tooltip: the fields keep their width.
        names_[c]->setText(names_[c]->fontMetrics().elidedText(name, Qt::ElideRight, NAME_ROOM));
        names_[c]->setToolTip(name);
        Pins[c]->setAccessibleName(QString::fromUtf8("查找模式 %1").arg(name));
        Pins[c]->setToolTip(QString::fromUtf8("%1：X 任意，0 低电平，1 高电平，↑ 上升沿，↓ 下降沿（边沿只在一个通道）").arg(name));
    }
    // The first eight fields as the row lays them out at their size: up to the eighth's right edge.
    fields_->layout()->setGeometry(QRect(QPoint(), fields_->sizeHint()));
    int beside = 0;
    for (const QWidget* w : std::initializer_list<const QWidget*>{caption_, PreviousButton, NextButton})
        beside += w->sizeHint().width() + layout()->spacing();
    // The window's margins and frame.
    constexpr int WINDOW_EDGES = 40;
    static_cast<FieldsArea*>(PinsArea)->SetNarrowest(Pins[CHANNEL_COUNT - 1]->geometry().right() + 1, beside + WINDOW_EDGES);
}

void PatternBar::ShowPattern()
{
    for (int c = 0; c < ChannelCount(); ++c) {
        const QSignalBlocker quiet(Pins[c]);
        Pins[c]->setCurrentIndex(static_cast<int>(pattern_.pins[c]));
    }
}
