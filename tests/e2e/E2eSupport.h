#pragma once
// What the end-to-end runs share: the real window on the real libusb, the request log that
// tavrel-emulator writes while the window talks to the emulated analyzer, and the checks of
// the wire, the run log and the waveform picture.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenModel.h"
#include "TForm1.h"
#include "support/MainControls.h"
#include "WaveformImage.h"
#include "Commands.h"
#include "ScreenCapture.h"
#include "support/ModalCatcher.h"

using Lines = std::vector<std::string>;

// Path of the request log, given to the test program on its command line.
const std::string& RequestLogPath();

// The requests the analyzer received, as tavrel-emulator logs them: one line each, written
// before the reply reaches the program, so a finished click has all its lines in the file.
class RequestLog {
public:
    explicit RequestLog(std::string path) : path_(std::move(path))
    {
        // The emulator appends; start this run with an empty file.
        std::ofstream(path_, std::ios::trunc);
    }

    // Lines added since the last call.
    Lines TakeNew()
    {
        std::ifstream in(path_);
        Lines all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        Lines fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(taken_, all.size())), all.end());
        taken_ = all.size();
        return fresh;
    }

    // Requests received since the start of the run; the next one gets this number.
    std::size_t Taken() const { return taken_; }

private:
    std::string path_;
    std::size_t taken_ = 0;
};

// One request as the log shows it: "C0 04 0103 0000 0004 1" (every request is vendor IN).
inline std::string Wire(std::uint8_t request, std::uint16_t wValue, std::uint16_t wIndex, std::uint16_t wLength,
                        int result)
{
    char text[48];
    std::snprintf(text, sizeof text, "C0 %02X %04X %04X %04X %d", request, wValue, wIndex, wLength, result);
    return text;
}

inline Lines Repeat(const std::string& line, std::size_t times) { return Lines(times, line); }

inline Lines Concat(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline constexpr int CHUNKS = 164;
inline constexpr int ENODEV_RESULT = -19;

// A whole read-back on the wire: the chunk counter 1..164 in the low byte of wValue (this
// program counts up from 0 before each chunk; the high byte and wIndex stay 0), 163 x 200
// bytes and 168 bytes, then REQ_READ_DONE with the last chunk's wValue and wIndex. With unplugFrom >= 0 the analyzer is gone from that chunk index
// (counted from 0) on, and every later request fails with ENODEV.
inline Lines ReadBackOnWire(int unplugFrom = -1)
{
    const auto gone = [&](int k) { return unplugFrom >= 0 && k >= unplugFrom; };
    Lines out;
    for (int k = 0; k < CHUNKS; ++k) {
        const int length = k < CHUNKS - 1 ? READ_CHUNK_SIZE : 168;
        out.push_back(Wire(REQ_READ_CHUNK, static_cast<std::uint16_t>(k + 1), 0, static_cast<std::uint16_t>(length),
                           gone(k) ? ENODEV_RESULT : length));
    }
    out.push_back(Wire(REQ_READ_DONE, CHUNKS, 0, 1, gone(CHUNKS) ? ENODEV_RESULT : 1));
    return out;
}

// Compares two lists of lines; on a mismatch tells the first difference and shows both
// (around the difference when they are long).
// The progress positions a read-back shows: 200, 400, ... 32600, 32768, after a reset to 0
// when the bar stood elsewhere (the bar signals only changes of its value).
inline std::vector<int> ReadBackProgress(bool fromZero)
{
    std::vector<int> positions;
    for (int p = fromZero ? 0 : 200; p < SAMPLE_COUNT; p += 200)
        positions.push_back(p);
    positions.push_back(SAMPLE_COUNT);
    return positions;
}

inline ::testing::AssertionResult SameLines(const Lines& actual, const Lines& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t first = 0;
    while (first < actual.size() && first < expected.size() && actual[first] == expected[first])
        ++first;
    constexpr std::size_t SHOW_ALL = 400;
    constexpr std::size_t AROUND = 8;
    const bool all = actual.size() <= SHOW_ALL && expected.size() <= SHOW_ALL;
    const std::size_t from = all ? 0 : (first > AROUND ? first - AROUND : 0);
    const std::size_t to = all ? SIZE_MAX : first + AROUND;
    auto show = [&](std::ostringstream& out, const Lines& lines) {
        for (std::size_t i = from; i < lines.size() && i < to; ++i)
            out << "  " << i << ": " << lines[i] << "\n";
    };
    std::ostringstream out;
    out << "got " << actual.size() << " lines, expected " << expected.size() << "; first difference at line "
        << first << "\n--- got";
    if (!all)
        out << " (lines " << from << " on)";
    out << " ---\n";
    show(out, actual);
    out << "--- expected ---\n";
    show(out, expected);
    return ::testing::AssertionFailure() << out.str();
}

// First index where two captures differ, or -1.
inline int FirstDifference(const SampleArray& a, const SampleArray& b)
{
    const auto m = std::mismatch(a.begin(), a.end(), b.begin());
    return m.first == a.end() ? -1 : static_cast<int>(m.first - a.begin());
}

inline ::testing::AssertionResult SameSamples(const SampleArray& actual, const SampleArray& expected, int from = 0,
                                              int to = SAMPLE_COUNT)
{
    for (int i = from; i < to; ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure() << "sample " << i << " is " << int(actual[i]) << ", expected "
                                                 << int(expected[i]) << " (range " << from << ".." << to - 1 << ")";
    return ::testing::AssertionSuccess();
}

inline std::string Hex2(std::uint8_t v)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

// The time of sample n of a capture taken at "0.66" us as the labels show it ("0.00"): the
// analyzer samples every 4 ticks of 1/6 us, 2/3 us; hundredths rounded half away from zero.
inline std::string TimeOfSampleAt066(long long n)
{
    const long long hundredths = (n >= 0 ? 400 * n + 3 : 400 * n - 3) / 6;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", hundredths < 0 ? "-" : "", std::llabs(hundredths) / 100,
                  std::llabs(hundredths) % 100);
    return text;
}

// --- the waveform picture ---
inline constexpr QRgb WHITE = 0xFFFFFFFFu;
inline constexpr QRgb RED = 0xFFFF0000u;
inline constexpr QRgb BLUE = 0xFF0000FFu;
inline constexpr QRgb GREEN = 0xFF008000u;

inline int Baseline(int channel) { return 30 + 30 * (channel - 1); }
inline int LevelY(int channel, bool high) { return Baseline(channel) - (high ? 10 : 0); }
inline int MidColumn(int visibleIndex, int pixelsPerSample)
{
    return 3 + visibleIndex * pixelsPerSample + pixelsPerSample / 2;
}
inline QRgb SampleColour(int index) { return index % 2 == 0 ? RED : BLUE; }

// Probes the middle column of every visible sample in every row: the pixel at the sample's
// level has the sample's colour and the pixel at the other level is background. Returns
// the first few wrong probes. Runs past the right edge are clipped and not probed.
inline ::testing::AssertionResult PictureShows(const QImage& picture, const SampleArray& samples, int startSample,
                                               int pixelsPerSample)
{
    std::ostringstream wrong;
    int count = 0;
    const int visible = picture.width() / pixelsPerSample;
    for (int channel = 1; channel <= 8; ++channel) {
        for (int k = 0; k < visible; ++k) {
            const int j = startSample + k;
            const bool high = (samples[j] >> (channel - 1)) & 1;
            const int x = MidColumn(k, pixelsPerSample);
            if (x >= picture.width())
                break;  // the rest of the row is clipped
            const QRgb at = picture.pixel(x, LevelY(channel, high));
            const QRgb other = picture.pixel(x, LevelY(channel, !high));
            if ((at != SampleColour(j) || other != WHITE) && ++count <= 5)
                wrong << "D" << channel << " sample " << j << " (x " << x << ", " << (high ? "high" : "low")
                      << "): level pixel " << std::hex << at << ", other level " << other << std::dec << "\n";
        }
    }
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " wrong probes, the first:\n" << wrong.str();
}

// Records how many run-log lines stood when each message box appeared.
class RunLogAtBoxes : public QObject {
public:
    explicit RunLogAtBoxes(QPlainTextEdit* memo) : memo_(memo) { qApp->installEventFilter(this); }
    std::vector<int> lineCounts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr)
            lineCounts.push_back(memo_->toPlainText().isEmpty() ? 0 : memo_->blockCount());
        return false;
    }

private:
    QPlainTextEdit* memo_;
};

// The real window (real libusb, steady clock), shown offscreen, with the message boxes
// answered as an operator would and the request log of this run.
class E2eTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The operator selects the whole entry and types the text.
    void Type(const QString& text)
    {
        QTest::keyClick(Controls(form).Edit11, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Controls(form).Edit11, text);
    }

    // Moves the pointer to x on the waveform image and clicks there.
    void ClickImageAt(int x)
    {
        const QPoint at(x, 100);
        QTest::mouseMove(Controls(form).Image1, at);
        QTest::mouseClick(Controls(form).Image1, Qt::LeftButton, {}, at);
    }

    // "caption|text" of the boxes shown since the last call.
    Lines TakeBoxes()
    {
        Lines out = boxes.Summary();
        boxes.boxes.clear();
        return out;
    }

    Lines RunLog() const
    {
        const QString text = Controls(form).Memo1->toPlainText();
        Lines out;
        if (!text.isEmpty())
            for (const QString& line : text.split('\n'))
                out.push_back(line.toStdString());
        return out;
    }

    QImage Picture() { return Controls(form).Image1->Canvas().Picture(); }
    const SampleArray& Samples() { return form.Logic().screen.Picture(); }

    RequestLog wire{RequestLogPath()};
    ScreenModel screen;
    TForm1 form{screen};
    ModalCatcher boxes;
    RunLogAtBoxes logAtBoxes{Controls(form).Memo1};
};
