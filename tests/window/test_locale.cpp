// Numbers follow the operator's locale: ctest runs this once in the default locale
// (a point) and once in a comma locale.
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "TavrelApplication.h"
#include "InProcessUsb.h"
#include "support/AnalyzerOnBus.h"
#include "support/ModalCatcher.h"

// Runs under whatever locale ctest gives the process; sep is read once from the system locale when
// the object is built.
class LocaleTest : public QObject {
    Q_OBJECT

    QString sep = QLocale::system().decimalPoint();
    // Replaces every '.', so only texts whose points are all decimal points may pass through;
    // S("0.66") gives "0,66" in a comma locale.
    QString S(const char* text) const { return QString::fromUtf8(text).replace('.', sep); }

private slots:
    void initTestCase()
    {
        // Only a de_DE LC_ALL is held to a comma; any other locale's separator is accepted and
        // just logged.
        if (qEnvironmentVariable("LC_ALL").startsWith("de_DE"))
            QCOMPARE(sep, QString(","));
        qInfo() << "decimal separator" << sep;
    }

    void entryStartsWithAValueItsOwnCheckAccepts()
    {
        AnalyzerOnBus bus;
        ScreenModel screen;
        TForm1 form(screen, &bus.usb, &bus.clock);
        form.show();
        ModalCatcher catcher;
        QCOMPARE(Controls(form).Edit11->text(), S("0.66"));
        QCOMPARE(Controls(form).Label7->text(), S("起始位置:0  时间为:0.00us"));

        QTest::mouseClick(Controls(form).Button2, Qt::LeftButton);
        QTest::mouseClick(Controls(form).Button4, Qt::LeftButton);
        // One box was shown and accepted, its title and text joined by '|'.
        QCOMPARE(catcher.Summary(), (std::vector<std::string>{"OK|OK"}));
        QCOMPARE(Controls(form).Memo1->toPlainText(), QString("设置参数：3 1"));

        // The live check shows the duration with the same separator.
        Controls(form).Edit11->selectAll();
        // selectAll first, so the typed digits replace the entry and the live check recomputes the
        // total duration from them.
        QTest::keyClicks(Controls(form).Edit11, S("43.52"));
        QCOMPARE(Controls(form).Label1->text(), S("采样总时长为：1426.0198ms"));
    }

    void theOtherSeparatorIsNoNumber()
    {
        InProcessUsb usb;
        ScreenModel screen;
        TForm1 form(screen, &usb);
        form.show();
        ModalCatcher catcher;
        // The separator this locale does not use: "0,5" where the point is decimal, "0.5" in a
        // comma locale.
        const QString foreign = sep == "." ? "0,5" : "0.5";
        Controls(form).Edit11->setText(foreign);
        // The entry rejects it with one error box, empties itself and the duration falls back to
        // zero.
        QCOMPARE(catcher.Summary(), (std::vector<std::string>{"错误|请检查所填参数是否为有效数字"}));
        QVERIFY(Controls(form).Edit11->text().isEmpty());
        QCOMPARE(Controls(form).Label1->text(), S("采样总时长为：0.0000ms"));
    }
};

int main(int argc, char** argv)
{
    TavrelApplication app(argc, argv);
    LocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_locale.moc"
