// The labels of the main window on a real X server: every glyph of their texts, descenders and the
// comma's tail included, lies inside the label (its ink is as tall as the same text's with room), after a capture, a scroll, a marker click and a
// setting. Checked on the server's pixels, not on a widget grab.
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

#include "FittedLabel.h"
#include "ScreenModel.h"
#include "TForm1.h"
#include "TavrelApplication.h"
#include "support/AnalyzerOnBus.h"
#include "support/MainControls.h"
#include "tests/support/ModalCatcher.h"

namespace {
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

// Rows (top, bottom) that hold anything but the background's colour; (-1, -1) for none.
std::pair<int, int> InkRows(const QImage& image)
{
    const QRgb background = image.pixel(image.width() - 1, 0);
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

// The label's pixels on the screen, less the rows where a sibling lies under it (Label7's top row
// is the scroll bar's last): those are the sibling's, and the text must keep out of them anyway.
QImage OnScreen(QLabel& label)
{
    QRect free = label.geometry();
    for (QObject* child : label.parentWidget()->children())
        if (auto* sibling = qobject_cast<QWidget*>(child); sibling && sibling != &label && sibling->isVisible()) {
            const QRect overlap = free.intersected(sibling->geometry());
            if (overlap.isEmpty())
                continue;
            if (overlap.top() == free.top())
                free.setTop(overlap.bottom() + 1);
            else
                free.setBottom(overlap.top() - 1);
        }
    return label.window()->windowHandle()->screen()
        ->grabWindow(label.window()->winId(), free.x(), free.y(), free.width(), free.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The text's ink as tall as it is, drawn by a label of the same kind with room around it.
int InkHeightUnclipped(const QLabel& label)
{
    QLabel roomy(label.text());
    const auto* fitted = dynamic_cast<const FittedLabel*>(&label);
    roomy.setFont(fitted != nullptr ? fitted->ShownFont() : label.font());
    roomy.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    roomy.resize(label.width(), label.height() + 40);
    const auto [top, bottom] = InkRows(roomy.grab().toImage().convertToFormat(QImage::Format_RGB32));
    return bottom - top + 1;
}
}  // namespace

class LabelGlyphsTest : public QObject {
    Q_OBJECT

private slots:
    void everyGlyphShowsInsideItsLabel()
    {
        AnalyzerOnBus rig;
        ScreenModel screen;
        TForm1 form(screen, &rig.usb, &rig.clock);
        ModalCatcher boxes;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const MainControls c(form);
        form.Button2Click();
        form.Button4Click();  // 设置采样参数
        form.Button1Click();
        rig.clock.Advance(1'000'000);
        form.Button3Click();
        form.Button7Click();
        c.ScrollBar1->setValue(1234);
        form.Image1MouseMove(60);
        form.Image1Click();
        Settle();
        QVERIFY(c.Label8->text().contains(QLocale::system().decimalPoint()));

        for (QLabel* label : {c.Label1, c.Label2, c.Label3, c.Label7, c.Label8}) {
            const QByteArray name = label->objectName().toUtf8();
            const auto [top, bottom] = InkRows(OnScreen(*label));
            QVERIFY2(top >= 0, name);
            const int unclipped = InkHeightUnclipped(*label);
            QVERIFY2(bottom - top + 1 == unclipped,
                     name + ": " + QByteArray::number(bottom - top + 1) + " rows of ink on the screen, " +
                         QByteArray::number(unclipped) + " unclipped");
        }
    }
};

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    LabelGlyphsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_label_glyphs.moc"
