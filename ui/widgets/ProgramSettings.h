#pragma once
// What the windows keep between runs, in one settings file (~/.config/tavrel/tavrel.conf, Qt's
// QSettings), each key written once here as an accessor of its own:
//   files/lastFolder                         the file dialogs' last folder
//   WINDOW/geometry/SCREENS, WINDOW/geometry  a window's place on the screens as they are (SCREENS
//                                            names them), and the last one kept on any
//   overview/hiddenChannels                  the channels the overview hides
//   decoder/decoder, decoder/stacked/ID, decoder/channels/ID/CHANNEL, decoder/options/ID/OPTION
//                                            the decoder window's last set-up
// The decoder window kept its set-up in a file of its own (~/.config/tavrel/decoder.conf) before:
// while this file holds no set-up, that one's is taken over, so that a user's set-up is not lost.
#include <QByteArray>
#include <QSettings>
#include <QString>
#include <cstdint>
#include <optional>

class ProgramSettings {
public:
    ProgramSettings();

    // The folder last saved to or opened from; empty when none was.
    QString LastFolder() const;
    void SetLastFolder(const QString& folder);

    // A window's place (QWidget::saveGeometry: "overview", "decoder"), kept for each arrangement of
    // screens, so that a laptop on its own and the same with a monitor each keep theirs: the place
    // kept on the screens as they are now, else the last one kept on any; empty when none was.
    QByteArray WindowGeometry(const QString& window) const;
    void SetWindowGeometry(const QString& window, const QByteArray& geometry);
    QByteArray OverviewGeometry() const { return WindowGeometry("overview"); }
    void SetOverviewGeometry(const QByteArray& geometry) { SetWindowGeometry("overview", geometry); }
    // One bit a channel, channel 0 the lowest; 0 when none is hidden.
    std::uint64_t OverviewHiddenChannels() const;
    void SetOverviewHiddenChannels(std::uint64_t hidden);
    void ForgetOverviewHiddenChannels();

    // The decoder last run, or `otherwise` when none was.
    QString LastDecoder(const QString& otherwise) const;
    void SetLastDecoder(const QString& id);
    // The decoder stacked on `decoder` when it last ran; empty for none.
    QString StackedDecoder(const QString& decoder) const;
    void SetStackedDecoder(const QString& decoder, const QString& stacked);
    // The capture channel a decoder channel was mapped to (-1: none), nullopt when none was kept.
    std::optional<int> DecoderChannel(const QString& decoder, const QString& channel) const;
    void SetDecoderChannel(const QString& decoder, const QString& channel, int index);
    // An option's value as typed, or `otherwise` when none was kept.
    QString DecoderOption(const QString& decoder, const QString& option, const QString& otherwise) const;
    void SetDecoderOption(const QString& decoder, const QString& option, const QString& value);

    // The file the settings are written to.
    QString FileName() const { return settings_.fileName(); }

private:
    // The decoder set-up of the file of its own, taken over once.
    void TakeOverDecoderFile();

    QSettings settings_;
};
