/*
 * Creates the main window's controls at fixed pixel places, with their captions, ranges and first
 * values, and stores each in its typed field of MainFormControls. Small helpers set the geometry
 * and return the widget with its own type, so each field is assigned and set up in one step.
 * Creation order decides stacking, and a few controls are raised afterwards. Once every control
 * exists, the tab order is chained, NameControls gives each control its field name as object name,
 * and the window is moved and sized last.
 */
#include "MainFormControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <iterator>
#include <string>
#include <utility>

#include "Capture.h"
#include "FittedLabel.h"
#include "HorizontalScrollBar.h"
#include "NumberText.h"
#include "WaveformImage.h"

namespace {
// Client area that holds every control; with an ordinary frame the window is about 622 x 519.
constexpr int CLIENT_WIDTH = 614;
constexpr int CLIENT_HEIGHT = 485;
// Screen position of the window's top-left corner, applied by move at the end of
// BuildMainFormControls.
constexpr int FORM_LEFT = 124;
constexpr int FORM_TOP = 68;

// Row tops shared by the check box and the note field of the same channel. Rows 1 and 2 are 24
// apart and the rest 32 apart; the first check box is 20 high and the others 17.
constexpr int CHANNEL_TOPS[8] = {184, 208, 240, 272, 304, 336, 368, 400};
constexpr int CHANNEL_BOX_HEIGHTS[8] = {20, 17, 17, 17, 17, 17, 17, 17};

// Returns the pointer it was given, with its own type, so callers can assign it to a typed field
// and keep setting it up.
template <typename W>
W* Place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Every button is 25 high; only the width changes.
QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width)
{
    return Place(new QPushButton(QString::fromUtf8(caption), parent), left, top, width, 25);
}

// Builds a FittedLabel but returns it as a QLabel.
QLabel* MakeLabel(QWidget* parent, const char* caption, int left, int top, int width, int height)
{
    auto* label = Place(new FittedLabel(QString::fromUtf8(caption), parent), left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Each object name equals the field name, except for the arrays, which get numbered names.
void NameControls(MainFormControls& c)
{
    const std::pair<QObject*, const char*> named[] = {
        {c.Button1, "Button1"},       {c.Button2, "Button2"},         {c.Button3, "Button3"},
        {c.Button4, "Button4"},       {c.Button6, "Button6"},         {c.Button7, "Button7"},
        {c.Button8, "Button8"},       {c.Button9, "Button9"},         {c.Image1, "Image1"},
        {c.ScrollBar1, "ScrollBar1"}, {c.Label7, "Label7"},           {c.TrackBar1, "TrackBar1"},
        {c.Label8, "Label8"},         {c.ProgressBar1, "ProgressBar1"}, {c.Memo1, "Memo1"},
        {c.RadioGroup1, "RadioGroup1"}, {c.RadioItem[0], "RadioItem1"}, {c.RadioItem[1], "RadioItem2"},
        {c.Edit11, "Edit11"},         {c.ComboBox1, "ComboBox1"},     {c.Label1, "Label1"},
        {c.Label2, "Label2"},         {c.Label3, "Label3"}};
    for (const auto& [control, name] : named)
        control->setObjectName(QString::fromLatin1(name));
    // Check boxes are numbered from 1, but note fields from 3: Edit[0] becomes "Edit3" and Edit[7]
    // becomes "Edit10".
    for (int n = 0; n < CHANNEL_COUNT; ++n) {
        c.CheckBox[n]->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
        c.Edit[n]->setObjectName(QStringLiteral("Edit%1").arg(n + 3));
    }
}
}  // namespace

// Controls are created in their declaration order; later ones lie on top.
void BuildMainFormControls(QWidget& form, MainFormControls& c)
{
    form.setWindowTitle(QString::fromUtf8(FORM_CAPTION));
    c.Button1 = MakeButton(&form, "开始采样", 280, 8, 65);
    c.Button2 = MakeButton(&form, "连接", 16, 8, 33);
    c.Button3 = MakeButton(&form, "回传数据", 352, 8, 65);
    c.Button4 = MakeButton(&form, "设置采样参数", 96, 72, 161);
    c.Button6 = MakeButton(&form, "状态回报", 280, 40, 65);
    c.Button7 = MakeButton(&form, "刷新", 16, 112, 65);

    c.Image1 = Place(new WaveformImage(&form), 88, 168, 500, 273);
    // The menu's parent is the picture, which owns it. The menu is missing from the NameControls
    // list, so its name is set here.
    c.ImageMenu = new QMenu(c.Image1);
    c.ImageMenu->setObjectName("ImageMenu");

    c.ScrollBar1 = Place(new HorizontalScrollBar(&form), 88, 112, 497, 17);
    // Single step and page step are both 1, so an arrow click and a click on the groove each move
    // by one position.
    c.ScrollBar1->setRange(0, 100);
    c.ScrollBar1->setValue(0);
    c.ScrollBar1->setSingleStep(1);
    c.ScrollBar1->setPageStep(1);
    // StrongFocus lets the bar take focus by Tab and by click.
    c.ScrollBar1->setFocusPolicy(Qt::StrongFocus);

    c.Label7 = MakeLabel(&form, "", 88, 128, 505, 17);
    // Its top row lies over the scroll bar's bottom row and its text never inks it: a new text
    // repaints the rows below, so that the scroll bar is not repainted at every step.
    c.Label7->setContentsMargins(0, 1, 0, 0);

    // Captions run D1 to D8, and every channel starts checked.
    for (int n = 0; n < 8; ++n) {
        c.CheckBox[n] = Place(new QCheckBox(QStringLiteral("D%1").arg(n + 1), &form), 8, CHANNEL_TOPS[n], 49,
                              CHANNEL_BOX_HEIGHTS[n]);
        c.CheckBox[n]->setChecked(true);
    }

    // Zoom runs 1 to 10 and starts at 5; a page step of 1 makes a click on the groove move one
    // notch.
    c.TrackBar1 = Place(new QSlider(Qt::Horizontal, &form), 8, 144, 73, 25);
    c.TrackBar1->setRange(1, 10);
    c.TrackBar1->setValue(5);
    c.TrackBar1->setTickInterval(1);
    c.TrackBar1->setTickPosition(QSlider::TicksBelow);
    c.TrackBar1->setPageStep(1);

    // A field at x 48 overlaps the check box beside it, which spans x 8 to 57. Because the fields
    // are created later, they lie on top of the boxes' right 9 pixels.
    for (int n = 0; n < 8; ++n)
        c.Edit[n] = Place(new QLineEdit(&form), 48, CHANNEL_TOPS[n], 41, 21);

    c.Label8 = MakeLabel(&form, "", 91, 152, 502, 13);
    c.Button8 = MakeButton(&form, "存储器测试", 424, 8, 81);
    c.Button9 = MakeButton(&form, "软件滤波", 512, 8, 73);

    c.ProgressBar1 = Place(new QProgressBar(&form), 56, 8, 201, 25);
    c.ProgressBar1->setRange(0, 100);
    c.ProgressBar1->setValue(0);
    c.ProgressBar1->setTextVisible(false);
    c.ProgressBar1->setFocusPolicy(Qt::TabFocus);
    // The read-back paints the bar at each of its 165 positions while it holds the window; the
    // classic flat bar paints in an eighth of the time of the default style's gradient, rounded
    // frame and antialiased stripes.
    QStyle* barStyle = QStyleFactory::create(QStringLiteral("Windows"));
    // QStyleFactory::create hands over an unowned style and setStyle does not take it. Giving it
    // the form as parent makes it go away with the form.
    barStyle->setParent(&form);
    c.ProgressBar1->setStyle(barStyle);

    // With both scroll bars off and wrapping at the widget's width, long lines wrap inside the
    // 33-pixel-high box.
    c.Memo1 = Place(new QPlainTextEdit(&form), 88, 448, 505, 33);
    c.Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    c.Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    c.RadioGroup1 = Place(new QGroupBox(QString::fromUtf8("采样参数设置"), &form), 16, 40, 249, 65);
    // The radio items are children of the group box, so their coordinates are relative to it.
    // Being siblings, they exclude each other.
    c.RadioItem[0] = Place(new QRadioButton(QString::fromUtf8("设时间"), c.RadioGroup1), 8, 16, 72, 20);
    c.RadioItem[1] = Place(new QRadioButton(QString::fromUtf8("设频率"), c.RadioGroup1), 8, 38, 72, 20);
    c.RadioItem[0]->setChecked(true);

    // The entry shows its initial value with the operator's decimal separator.
    const std::string separator = QLocale::system().decimalPoint().toStdString();
    c.Edit11 = Place(new QLineEdit(QString::fromStdString(FormatShortest(INITIAL_PERIOD_US, separator)), &form), 96, 48,
                     113, 21);

    // Index 0 is "us" and index 1 is "ms"; the first index selected is 0.
    c.ComboBox1 = Place(new QComboBox(&form), 208, 48, 49, 22);
    c.ComboBox1->setEditable(false);
    c.ComboBox1->addItems({QStringLiteral("us"), QStringLiteral("ms")});
    c.ComboBox1->setCurrentIndex(0);

    c.Label1 = MakeLabel(&form, "采样总时长为：", 281, 73, 232, 13);
    c.Label2 = MakeLabel(&form, "运行记录：", 16, 448, 60, 13);
    c.Label3 = MakeLabel(&form, "信号标注", 40, 168, 48, 13);

    // Edit11, ComboBox1 and Button4 sit inside the frame of RadioGroup1 but belong to the window.
    c.Button4->raise();
    // Button4 was created before the group box, so it would lie under the box's frame; raising all
    // three keeps them above it.
    c.Edit11->raise();
    c.ComboBox1->raise();

    QWidget* focusOrder[] = {c.Button1,     c.Button2,      c.Button3,     c.Button4,      c.Button6,
                             c.Button7,     c.ScrollBar1,   c.CheckBox[0], c.CheckBox[1],  c.CheckBox[2],
                             c.CheckBox[3], c.CheckBox[4],  c.CheckBox[5], c.CheckBox[6],  c.CheckBox[7],
                             c.TrackBar1,   c.Edit[0],      c.Edit[1],     c.Edit[2],      c.Edit[3],
                             c.Edit[4],     c.Edit[5],      c.Edit[6],     c.Edit[7],      c.Button8,
                             c.Button9,     c.ProgressBar1, c.Memo1,       c.RadioItem[0], c.RadioItem[1],
                             c.Edit11,      c.ComboBox1};
    // Links each control to the one before it. The 32 controls make 31 links, and the labels and
    // the picture stay out of the chain.
    for (std::size_t i = 1; i < std::size(focusOrder); ++i)
        QWidget::setTabOrder(focusOrder[i - 1], focusOrder[i]);
    NameControls(c);
    form.move(FORM_LEFT, FORM_TOP);
    // resize sets the client area, 614 x 485.
    form.resize(CLIENT_WIDTH, CLIENT_HEIGHT);
}
