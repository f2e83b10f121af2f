// The one settings file: what users already have stored in it reads back through the accessors,
// what the accessors write lands on the same keys, and a decoder set-up kept in the decoder
// window's old file of its own is taken over once.
#include <QTemporaryDir>
#include <QtTest>

#include "ProgramSettings.h"

class ProgramSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

    static QSettings File() { return QSettings(QSettings::UserScope, "tavrel", "tavrel"); }
    static QSettings OldDecoderFile() { return QSettings(QSettings::UserScope, "tavrel", "decoder"); }

private slots:
    // Runs once before any test, so every QSettings built here or inside ProgramSettings resolves
    // under the temporary directory rather than the user's own configuration. The expected file
    // name below depends on this.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

    // Runs before each test and empties both files, so one test's stored keys never reach the
    // next. The takeover test in particular needs a main file that holds no decoder set-up.
    void init()
    {
        File().clear();
        OldDecoderFile().clear();
    }

    void nothingStoredGivesTheDefaults()
    {
        const ProgramSettings settings;
        QCOMPARE(settings.FileName(), config_.path() + "/tavrel/tavrel.conf");
        QCOMPARE(settings.LastFolder(), QString());
        QCOMPARE(settings.OverviewGeometry(), QByteArray());
        QCOMPARE(settings.OverviewHiddenChannels(), std::uint64_t{0});
        // With nothing stored, each accessor hands back the fallback it was given, or an empty
        // value where it takes none.
        QCOMPARE(settings.LastDecoder("uart"), QString("uart"));
        QCOMPARE(settings.StackedDecoder("i2c"), QString());
        // An unset channel reads as nullopt, unlike a stored -1, which reads back as a value.
        QCOMPARE(settings.DecoderChannel("uart", "rx"), std::nullopt);
        QCOMPARE(settings.DecoderOption("uart", "baudrate", "115200"), QString("115200"));
    }

    // The keys a stored file of an earlier version holds, read through the accessors and written
    // back to the same keys.
    void theStoredKeysReadAndWriteAlike()
    {
        {
            // Scoped so that this QSettings is destroyed, and its values written out, before
            // ProgramSettings reads the file.
            QSettings stored = File();
            stored.setValue("files/lastFolder", "/tmp/captures");
            // Bytes above 0x7f check that the geometry survives as raw binary data.
            stored.setValue("overview/geometry", QByteArray("\x01\xd9\xd0\xcb", 4));
            // The top bit is set, which puts the value beyond the signed 64-bit range, so the
            // round trip checks that it comes back as unsigned.
            stored.setValue("overview/hiddenChannels", QVariant::fromValue<qulonglong>(0x8000000000000005ULL));
            stored.setValue("decoder/decoder", "i2c");
            stored.setValue("decoder/stacked/i2c", "eeprom24xx");
            stored.setValue("decoder/channels/i2c/scl", 4);
            stored.setValue("decoder/channels/i2c/sda", -1);
            stored.setValue("decoder/options/i2c/address_format", "unshifted");
        }
        {
            const ProgramSettings settings;
            QCOMPARE(settings.LastFolder(), QString("/tmp/captures"));
            QCOMPARE(settings.OverviewGeometry(), QByteArray("\x01\xd9\xd0\xcb", 4));
            QCOMPARE(settings.OverviewHiddenChannels(), std::uint64_t{0x8000000000000005ULL});
            // The stored "i2c" wins over the "uart" fallback.
            QCOMPARE(settings.LastDecoder("uart"), QString("i2c"));
            QCOMPARE(settings.StackedDecoder("i2c"), QString("eeprom24xx"));
            QCOMPARE(settings.DecoderChannel("i2c", "scl"), std::optional<int>(4));
            QCOMPARE(settings.DecoderChannel("i2c", "sda"), std::optional<int>(-1));
            QCOMPARE(settings.DecoderOption("i2c", "address_format", "shifted"), QString("unshifted"));
        }
        // Emptied so that the writes below are checked against a file holding none of the keys
        // stored above.
        File().clear();
        {
            ProgramSettings settings;
            settings.SetLastFolder("/srv");
            settings.SetOverviewGeometry("geometry");
            settings.SetOverviewHiddenChannels(6);
            settings.SetLastDecoder("spi");
            settings.SetStackedDecoder("spi", "spiflash");
            settings.SetDecoderChannel("spi", "clk", 1);
            settings.SetDecoderOption("spi", "cpol", "1");
        }
        // A fresh QSettings reads what the closed ProgramSettings left in the file.
        const QSettings stored = File();
        QCOMPARE(stored.value("files/lastFolder").toString(), QString("/srv"));
        QCOMPARE(stored.value("overview/geometry").toByteArray(), QByteArray("geometry"));
        QCOMPARE(stored.value("overview/hiddenChannels").toULongLong(), 6ULL);
        QCOMPARE(stored.value("decoder/decoder").toString(), QString("spi"));
        QCOMPARE(stored.value("decoder/stacked/spi").toString(), QString("spiflash"));
        QCOMPARE(stored.value("decoder/channels/spi/clk").toInt(), 1);
        QCOMPARE(stored.value("decoder/options/spi/cpol").toString(), QString("1"));

        // Forgetting removes the key itself rather than storing zero.
        ProgramSettings().ForgetOverviewHiddenChannels();
        QVERIFY(!File().contains("overview/hiddenChannels"));
    }

    // The decoder window's own file, as it kept the set-up: taken over while this file holds no
    // set-up, and not read again once it does.
    void theDecoderWindowsOwnFileIsTakenOverOnce()
    {
        {
            // The old file keeps its keys at top level, without the "decoder/" group the main file
            // uses.
            QSettings old = OldDecoderFile();
            old.setValue("decoder", "spi");
            old.setValue("channels/spi/cs", 5);
            old.setValue("options/spi/wordsize", "16");
            old.setValue("stacked/spi", "spiflash");
        }
        {
            ProgramSettings settings;
            // The main file holds no decoder set-up, so every value here comes from the old file.
            QCOMPARE(settings.LastDecoder("uart"), QString("spi"));
            QCOMPARE(settings.DecoderChannel("spi", "cs"), std::optional<int>(5));
            QCOMPARE(settings.DecoderOption("spi", "wordsize", "8"), QString("16"));
            QCOMPARE(settings.StackedDecoder("spi"), QString("spiflash"));
            // Storing a decoder gives the main file a set-up of its own, which ends the takeover.
            settings.SetLastDecoder("uart");
        }
        OldDecoderFile().setValue("decoder", "i2c");
        // Expects "uart" from the main file, not the "i2c" just written to the old file nor the
        // "can" fallback.
        QCOMPARE(ProgramSettings().LastDecoder("can"), QString("uart"));
        // Taking the set-up over leaves the old file's keys untouched.
        QCOMPARE(OldDecoderFile().value("channels/spi/cs").toInt(), 5);  // left as it was
    }
};

QTEST_MAIN(ProgramSettingsTest)
#include "test_program_settings.moc"
