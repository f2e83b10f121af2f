/*
 * Reads and writes the window settings through one user-scope QSettings object, building each key
 * from a fixed prefix plus parts the caller supplies. All decoder keys go under one group through
 * DecoderKey. Before any accessor runs, construction copies the older separate decoder file into
 * that group unless the group already exists. Window geometry is written twice, once under the
 * current screen arrangement and once plainly, and reading prefers the arrangement's own value.
 */
#include "ProgramSettings.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QVariant>

namespace {

// Qt's organisation and application names of the file: ~/.config/tavrel/tavrel.conf.
constexpr const char* ORGANISATION = "tavrel";
constexpr const char* APPLICATION = "tavrel";
// Where the decoder window kept its set-up before: ~/.config/tavrel/decoder.conf.
constexpr const char* OLD_DECODER_FILE = "decoder";
constexpr const char* DECODER_GROUP = "decoder";

constexpr const char* LAST_FOLDER = "files/lastFolder";
constexpr const char* GEOMETRY = "/geometry";
constexpr const char* OVERVIEW_HIDDEN = "overview/hiddenChannels";

// Slashes in the path become nested groups, so DecoderKey("options/uart/baud") gives
// "decoder/options/uart/baud".
QString DecoderKey(const QString& path) { return QString::fromUtf8(DECODER_GROUP) + "/" + path; }

}  // namespace

ProgramSettings::ProgramSettings() : settings_(QSettings::UserScope, ORGANISATION, APPLICATION)
{
    // Runs before any accessor can be called, so the first read of a decoder key already sees the
    // copied set-up.
    TakeOverDecoderFile();
}

void ProgramSettings::TakeOverDecoderFile()
{
    // Once the group exists, whether copied or written later by the decoder window, the old file
    // is not read again. An old file with no keys creates no group, so it is looked at again on
    // each start.
    if (settings_.childGroups().contains(DECODER_GROUP))
        return;
    const QSettings old(QSettings::UserScope, ORGANISATION, OLD_DECODER_FILE);
    // Each key is copied unchanged under the group, so old "stacked/uart" becomes
    // "decoder/stacked/uart". The old file itself is left as it is.
    for (const QString& key : old.allKeys())
        settings_.setValue(DecoderKey(key), old.value(key));
}

QString ProgramSettings::LastFolder() const { return settings_.value(LAST_FOLDER).toString(); }

void ProgramSettings::SetLastFolder(const QString& folder) { settings_.setValue(LAST_FOLDER, folder); }

namespace {
// The screens as they are arranged now, as a key: "1920x1080_0_0-1280x1024_1920_0".
QString ScreensKey()
{
    QStringList screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        // Position counts as well as size, so the same two monitors swapped from left to right
        // give a different key.
        screens << QString("%1x%2_%3_%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
    }
    return screens.join('-');
}
}  // namespace

QByteArray ProgramSettings::WindowGeometry(const QString& window) const
{
    // For the window "overview" on a single 1920x1080 screen at the origin, this reads
    // "overview/geometry/1920x1080_0_0".
    const QByteArray here = settings_.value(window + GEOMETRY + "/" + ScreensKey()).toByteArray();
    // A missing key reads as an empty array, which falls back to the arrangement-free key.
    return here.isEmpty() ? settings_.value(window + GEOMETRY).toByteArray() : here;
}

void ProgramSettings::SetWindowGeometry(const QString& window, const QByteArray& geometry)
{
    // Both writes are needed. The first lets this arrangement get its own place back, and the
    // second gives any arrangement not seen before the most recent place.
    settings_.setValue(window + GEOMETRY + "/" + ScreensKey(), geometry);
    settings_.setValue(window + GEOMETRY, geometry);
}

std::uint64_t ProgramSettings::OverviewHiddenChannels() const
{
    // A missing key gives 0, so every channel is shown. toULongLong keeps all 64 bits.
    return settings_.value(OVERVIEW_HIDDEN, 0).toULongLong();
}

void ProgramSettings::SetOverviewHiddenChannels(std::uint64_t hidden)
{
    // Stored as qulonglong so that a mask with its top bit set comes back unchanged.
    settings_.setValue(OVERVIEW_HIDDEN, QVariant::fromValue<qulonglong>(hidden));
}

void ProgramSettings::ForgetOverviewHiddenChannels() { settings_.remove(OVERVIEW_HIDDEN); }

QString ProgramSettings::LastDecoder(const QString& otherwise) const
{
    // The key read here is "decoder/decoder".
    return settings_.value(DecoderKey("decoder"), otherwise).toString();
}

void ProgramSettings::SetLastDecoder(const QString& id) { settings_.setValue(DecoderKey("decoder"), id); }

QString ProgramSettings::StackedDecoder(const QString& decoder) const
{
    return settings_.value(DecoderKey("stacked/" + decoder)).toString();
}

void ProgramSettings::SetStackedDecoder(const QString& decoder, const QString& stacked)
{
    settings_.setValue(DecoderKey("stacked/" + decoder), stacked);
}

std::optional<int> ProgramSettings::DecoderChannel(const QString& decoder, const QString& channel) const
{
    bool ok = false;
    // toInt fails when no value is kept, so a missing key gives nullopt, while a kept -1 comes
    // back as -1.
    const int index = settings_.value(DecoderKey("channels/" + decoder + "/" + channel)).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

void ProgramSettings::SetDecoderChannel(const QString& decoder, const QString& channel, int index)
{
    settings_.setValue(DecoderKey("channels/" + decoder + "/" + channel), index);
}

QString ProgramSettings::DecoderOption(const QString& decoder, const QString& option, const QString& otherwise) const
{
    // Every option is kept as a string, and the caller parses it.
    return settings_.value(DecoderKey("options/" + decoder + "/" + option), otherwise).toString();
}

void ProgramSettings::SetDecoderOption(const QString& decoder, const QString& option, const QString& value)
{
    settings_.setValue(DecoderKey("options/" + decoder + "/" + option), value);
}
