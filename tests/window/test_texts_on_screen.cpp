// The overview with 16 and with 64 channels of long names, decoded rows and two close cursors,
// and the decoder window after a UART decode, on a real X server: no two texts overlap and none
// is cut. The widgets' texts are taken from the accessible tree, the overview's own from what it
// drew; both are held against the server's pixels. With TAVREL_SCREENSHOTS=DIR the pictures are
// kept there (docs/screenshots holds them).
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "CaptureFiles.h"
#include "DecoderWindow.h"
#include "OverviewCanvas.h"
#include "OverviewWindow.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "TavrelApplication.h"
#include "support/AnalyzerOnBus.h"
#include "support/DecoderWindowMenu.h"

namespace {

void Settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

// `count` channels with long names that differ only at their ends, over 200000 samples at 1 µs:
// each channel a square wave of its own period.
LogicData LongNamed(int count)
{
    LogicData data;
    data.unitSize = static_cast<std::size_t>((count + 7) / 8);
    constexpr int samples = 200000;
    data.units.assign(data.unitSize * samples, 0);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < count; ++c)
            if ((i / (50 * (c + 1))) % 2)
                data.units[data.unitSize * i + c / 8] |= static_cast<std::uint8_t>(1u << (c % 8));
    for (int c = 0; c < count; ++c)
        data.channelNames.push_back("motor_controller_board_" + std::to_string(c + 1) + "_feedback_signal");
    data.sampling = SamplingSetting{1.0, std::nullopt};
    return data;
}

Annotation Made(std::uint64_t start, std::uint64_t end, int row, std::vector<std::string> texts)
{
    return {start, end, "uart-1", "uart", row, row, std::move(texts)};
}

// Two decoded rows with labels longer than the names' column and boxes that hold their texts.
DecoderRun UartRun()
{
    auto store = std::make_shared<AnnotationStore>();
    for (std::uint64_t at = 1000; at < 200000; at += 2000) {
        store->Add(Made(at, at + 900, 0, {"Data: 0x54", "54", "T"}));
        store->Add(Made(at + 1000, at + 1900, 1, {"Data: 0x61", "61", "a"}));
    }
    DecoderRun run;
    run.label = "uart (RX=motor_controller_board_3_feedback_signal)";
    run.rows = {{"uart", 0, "rx-data", "RX data"}, {"uart", 1, "tx-data", "TX data"}};
    run.annotations = std::move(store);
    return run;
}

struct TextBox {
    QString text;
    QRect box;  // in the screen's coordinates
};

// Roles whose node is one text on the screen; their children are not looked into.
bool IsText(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::StaticText:
    case QAccessible::PushButton:
    case QAccessible::ComboBox:
    case QAccessible::PageTab:
    case QAccessible::ColumnHeader:
    case QAccessible::CheckBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// The texts of the accessible tree under `node` as shown, each clipped by what holds it.
void CollectTexts(QAccessibleInterface* node, QRect clip, std::vector<TextBox>& texts, QStringList& cut)
{
    if (!node || node->state().invisible || node->state().offscreen)
        return;
    const QRect shown = node->rect().intersected(clip);
    if (shown.isEmpty())
        return;
    if (IsText(node->role())) {
        const QString text = node->text(QAccessible::Name);
        if (text.isEmpty())
            return;
        texts.push_back({text, shown});
        // A one-line label shows its whole text, or what it shows ends in "…".
        if (const auto* label = qobject_cast<const QLabel*>(node->object()); label && !label->wordWrap()) {
            const QFontMetrics metrics(label->font());
            const QRect ink = metrics.tightBoundingRect(label->text());
            if (metrics.horizontalAdvance(label->text()) > label->contentsRect().width() ||
                ink.height() > label->contentsRect().height() || shown != node->rect())
                cut << label->text();
        }
        // A choice shows its whole entry in its field.
        if (const auto* box = qobject_cast<const QComboBox*>(node->object())) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = box->isEditable();
            option.currentText = box->currentText();
            const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            if (QFontMetrics(box->font()).horizontalAdvance(box->currentText()) > field.width())
                cut << box->currentText();
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(node->object());
            button && QFontMetrics(button->font()).horizontalAdvance(button->text()) > button->width())
            cut << button->text();
        return;
    }
    for (int i = 0; i < node->childCount(); ++i)
        CollectTexts(node->child(i), shown, texts, cut);
}

// What the canvas drew, on the screen; texts outside their room are said in `cut`.
std::vector<TextBox> CanvasTexts(const OverviewCanvas& canvas, QStringList& cut)
{
    std::vector<TextBox> texts;
    const QRect whole = canvas.rect();
    for (const DrawnText& t : canvas.Drawn()) {
        const QRect ink = t.Ink().toAlignedRect();
        // The names' column holds the names and the rows' labels; the rest lies right of it.
        const bool inNames = ink.left() < OverviewCanvas::NAME_WIDTH;
        if (!whole.contains(ink) || (inNames && ink.right() >= OverviewCanvas::NAME_WIDTH - 4) ||
            t.text.contains(QChar('\n')))
            cut << t.text;
        texts.push_back({t.text, QRect(canvas.mapToGlobal(ink.topLeft()), ink.size())});
    }
    return texts;
}

QStringList Overlapping(const std::vector<TextBox>& texts)
{
    QStringList overlapping;
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (texts[i].box.intersects(texts[j].box))
                overlapping << QStringLiteral("%1 (%2,%3 %4x%5) / %6 (%7,%8 %9x%10)")
                                   .arg(texts[i].text)
                                   .arg(texts[i].box.x())
                                   .arg(texts[i].box.y())
                                   .arg(texts[i].box.width())
                                   .arg(texts[i].box.height())
                                   .arg(texts[j].text)
                                   .arg(texts[j].box.x())
                                   .arg(texts[j].box.y())
                                   .arg(texts[j].box.width())
                                   .arg(texts[j].box.height());
    return overlapping;
}

// The window's pixels as the X server holds them.
QImage OnScreen(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void KeepScreenshot(const QImage& picture, const char* name)
{
    const QString dir = qEnvironmentVariable("TAVREL_SCREENSHOTS");
    if (!dir.isEmpty())
        QVERIFY(picture.save(dir + "/" + name));
}

// Every pixel of the names' column that is not its background lies in a text the canvas drew
// there or in a channel's colour mark: nothing wraps onto the next row or runs into the traces.
// Each name's box holds ink: it is on the screen where the canvas says.
void CheckNamesColumn(const OverviewCanvas& canvas, const QImage& window, QPoint canvasAt)
{
    const QRgb background = canvas.palette().window().color().rgb();
    const QRgb highlight = canvas.palette().highlight().color().rgb();
    std::vector<QRect> boxes;
    for (const DrawnText& t : canvas.Drawn())
        if (const QRectF ink = t.Ink(); ink.left() < OverviewCanvas::NAME_WIDTH)
            boxes.push_back(ink.toAlignedRect().adjusted(-1, -1, 1, 1));
    const auto ink = [&](int x, int y) {
        const QRgb p = window.pixel(canvasAt.x() + x, canvasAt.y() + y);
        return p != background && p != highlight;
    };
    int stray = 0;
    QString first;
    for (int y = 0; y < canvas.DecodedRowsTop() + 2 * OverviewCanvas::DECODED_ROW_HEIGHT && y < canvas.height(); ++y)
        for (int x = 8; x < OverviewCanvas::NAME_WIDTH - 4; ++x)
            if (ink(x, y) && std::ranges::none_of(boxes, [&](const QRect& b) { return b.contains(x, y); })) {
                if (stray++ == 0)
                    first = QStringLiteral("%1,%2").arg(x).arg(y);
            }
    QVERIFY2(stray == 0, qPrintable(QStringLiteral("%1 stray pixels, the first at %2").arg(stray).arg(first)));
    for (const QRect& b : boxes) {
        bool any = false;
        for (int y = b.top(); y <= b.bottom() && !any; ++y)
            for (int x = b.left(); x <= b.right() && !any; ++x)
                any = x >= 0 && y >= 0 && ink(x, y);
        QVERIFY2(any, "a name's box without ink");
    }
}

void CheckWindowTexts(QWidget& window, const std::vector<TextBox>& drawn)
{
    QStringList cut;
    std::vector<TextBox> texts = drawn;
    CollectTexts(QAccessible::queryAccessibleInterface(&window), window.frameGeometry().adjusted(-1, -1, 1, 1), texts, cut);
    QVERIFY2(texts.size() > drawn.size() + 5, "the accessible tree has the window's texts");
    const QStringList overlapping = Overlapping(texts);
    QVERIFY2(overlapping.isEmpty(), qPrintable(overlapping.join('\n')));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    QVERIFY2(window.screen()->availableGeometry().contains(window.frameGeometry()), "the window is within the screen");
}

struct Rig {
    QTemporaryDir dir;
    AnalyzerOnBus bus;
    ScreenModel screen;
    TForm1 form{screen, &bus.usb, &bus.clock};

    Rig()
    {
        AttachOverview(screen, form, *form.PictureMenu());
        AddDecoderWindowAction(screen, form, *form.PictureMenu());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    OverviewWindow* OpenFile(const LogicData& recording)
    {
        const std::string path = dir.filePath("wide.sr").toStdString();
        if (!SaveLogicData(recording, path, CaptureFormat::SigrokSession).Ok())
            return nullptr;
        form.OpenCaptureFile(QString::fromStdString(path));
        auto* window = form.findChild<OverviewWindow*>();
        return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }
};

}  // namespace

class TextsOnScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QAccessible::setActive(true); }

    void overviewTextsNeitherOverlapNorAreCut_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("16 channels") << 16 << "overview-16-channels.png";
        QTest::newRow("64 channels") << 64 << "overview-64-channels.png";
    }
    void overviewTextsNeitherOverlapNorAreCut()
    {
        QFETCH(int, channels);
        QFETCH(QString, screenshot);
        Rig rig;
        OverviewWindow* window = rig.OpenFile(LongNamed(channels));
        QVERIFY(window);
        rig.screen.AddDecoderRun(UartRun());
        // Zoomed in where the boxes hold their texts; the cursors close enough for their flags to stack.
        window->Canvas->SetRange(1000, 4000);
        rig.screen.PlaceCursors(2000, 2030);
        window->SelectChannel(2);
        Settle();

        OverviewCanvas& canvas = *window->Canvas;
        QVERIFY(canvas.RowHeight() >= canvas.MinRowHeight());
        if (channels == 64)
            QVERIFY(canvas.RowsInView() < canvas.RowCount());
        QStringList cut;
        const std::vector<TextBox> drawn = CanvasTexts(canvas, cut);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        QVERIFY(std::ranges::any_of(drawn, [](const TextBox& t) { return t.text.startsWith("motor_"); }));
        QVERIFY(std::ranges::any_of(drawn, [](const TextBox& t) { return t.text.startsWith(QString::fromUtf8("Δ")); }));
        QVERIFY(std::ranges::any_of(drawn, [](const TextBox& t) { return t.text == "Data: 0x54"; }));
        CheckWindowTexts(*window, drawn);

        const QImage pixels = OnScreen(*window);
        CheckNamesColumn(canvas, pixels, canvas.mapTo(window, QPoint(0, 0)));
        KeepScreenshot(pixels, qPrintable(screenshot));
    }

    void decoderWindowTextsNeitherOverlapNorAreCut()
    {
        Rig rig;
        ShowEmulatedCapture(rig.form);
        DecoderWindow* window = OpenFromMenu(rig.form);
        QVERIFY(window);
        window->DecoderBox->setCurrentIndex(window->DecoderBox->findData("uart"));
        window->ChannelBoxes.at("rx")->setCurrentIndex(window->ChannelBoxes.at("rx")->findData(2));
        qobject_cast<QSpinBox*>(window->OptionEditors.at("baudrate"))->setValue(115200);
        QSignalSpy ended(window, &DecoderWindow::DecodeEnded);
        window->RunButton->click();
        QVERIFY(ended.wait(20000));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Settle();

        CheckWindowTexts(*window, {});
        // The table shows its time, row and text columns whole.
        QTableView* table = window->Table;
        const int columns = table->model()->columnCount();
        QVERIFY(columns >= 3);
        for (int c = 0; c < columns; ++c)
            QVERIFY2(table->columnViewportPosition(c) + table->columnWidth(c) <= table->viewport()->width() + 1,
                     qPrintable(QString::number(c)));
        KeepScreenshot(OnScreen(*window), "decoder-window.png");
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TavrelApplication app(argc, argv);
    TextsOnScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_texts_on_screen.moc"
