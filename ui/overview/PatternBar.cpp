#include "PatternBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// In the order of PinCondition.
const char* const CONDITION_TEXTS[] = {"X", "0", "1", "↑", "↓"};
const char* const CONDITION_MEANINGS[] = {"任意", "低电平", "高电平", "上升沿", "下降沿"};
}  // namespace

PatternBar::PatternBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QString::fromUtf8("查找模式："), this);
    layout->addWidget(caption);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        names_[c] = new QLabel(this);
        names_[c]->setMaximumWidth(72);
        Pins[c] = new QComboBox(this);
        for (int k = 0; k < 5; ++k)
            Pins[c]->addItem(QString::fromUtf8(CONDITION_TEXTS[k]));
        for (int k = 0; k < 5; ++k)
            Pins[c]->setItemData(k, QString::fromUtf8(CONDITION_MEANINGS[k]), Qt::ToolTipRole);
        layout->addWidget(names_[c]);
        layout->addWidget(Pins[c]);
        connect(Pins[c], &QComboBox::activated, this, [this, c](int index) {
            pattern_.Set(c, static_cast<PinCondition>(index));
            ShowPattern();  // an edge here takes it off the other channels
            Status->clear();
        });
    }
    PreviousButton = new QPushButton(QString::fromUtf8("上一个匹配"), this);
    PreviousButton->setAccessibleName(QString::fromUtf8("上一个匹配"));
    PreviousButton->setToolTip(QString::fromUtf8("光标A移到前一个匹配 (Shift+F3)"));
    NextButton = new QPushButton(QString::fromUtf8("下一个匹配"), this);
    NextButton->setAccessibleName(QString::fromUtf8("下一个匹配"));
    NextButton->setToolTip(QString::fromUtf8("光标A移到后一个匹配 (F3)"));
    Status = new QLabel(this);
    Status->setAccessibleName(QString::fromUtf8("查找结果"));
    layout->addWidget(PreviousButton);
    layout->addWidget(NextButton);
    layout->addWidget(Status, 1);
    connect(PreviousButton, &QPushButton::clicked, this, [this] { emit findRequested(false); });
    connect(NextButton, &QPushButton::clicked, this, [this] { emit findRequested(true); });
    SetNames(DefaultChannelNames());
}

void PatternBar::SetPattern(const SamplePattern& pattern)
{
    pattern_ = SamplePattern{};
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        pattern_.Set(c, pattern.pins[c]);
    ShowPattern();
    Status->clear();
}

void PatternBar::SetNames(const ChannelNames& names)
{
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        const QString name = QString::fromStdString(names[c]);
        names_[c]->setText(name);
        Pins[c]->setAccessibleName(QString::fromUtf8("查找模式 %1").arg(name));
        Pins[c]->setToolTip(QString::fromUtf8("%1：X 任意，0 低电平，1 高电平，↑ 上升沿，↓ 下降沿（边沿只在一个通道）").arg(name));
    }
}

void PatternBar::ShowPattern()
{
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        const QSignalBlocker quiet(Pins[c]);
        Pins[c]->setCurrentIndex(static_cast<int>(pattern_.pins[c]));
    }
}
