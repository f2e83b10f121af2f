#pragma once
// What is on screen, as one observable state that every window follows: the recording and its
// segment, the main view, the cursors A and B, the channel names, the decoder runs. The
// application owns it; the windows read it and change it only through it, never through each
// other's widgets. The recording changes only through its operations (ScreenCapture), each of
// which says so at once: captureReplaced or segmentChanged.
//
// The main view belongs to the main window, whose scroll bar and zoom slider hold it: another
// window asks the model to move or zoom it, the main window applies that through its controls,
// and after each redraw it reports what it shows, which the model passes on as viewChanged.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnnotationStore.h"

#include "LogicData.h"
#include "PatternSearch.h"
#include "SampleClock.h"
#include "ScreenCapture.h"
#include "ShownSpan.h"

// One annotation row of a decoder of a run: which decoder, its index among that decoder's rows.
struct DecodedRowName {
    std::string decoder;  // "uart"
    int row = 0;
    std::string id;       // "rx-data"
    std::string desc;     // "RX data"

    friend bool operator==(const DecodedRowName&, const DecodedRowName&) = default;
};

// A decoder stack's results on the capture on screen, shared by every window that shows them.
struct DecoderRun {
    int id = 0;           // given by the model
    std::string label;    // "uart (RX=D3)"
    std::vector<DecodedRowName> rows;  // every row of the stack's decoders, bottom decoder first
    std::shared_ptr<const AnnotationStore> annotations;
};

// What the main view showed at its last redraw.
using MainViewSpan = ShownSpan;

// The operations on the recording (read back, open, filter, show a segment) are ScreenCapture's,
// which the main window's logic calls on the model; each is announced by a signal.
class ScreenModel final : public QObject, public ScreenCapture {
    Q_OBJECT
public:
    explicit ScreenModel(QObject* parent = nullptr);

    // False for the all-zero capture of the start, until one is read back or opened.
    bool CaptureTaken() const { return Taken(); }

    // The whole recording the main window shows a segment of: an opened file at its full length
    // and width, or a read-back. Shared, never changed in place.
    std::shared_ptr<const LogicData> Recording() const { return SharedRecording(); }
    // The samples the other windows lay out: the whole recording when it is longer than the main
    // window's view, that view (SAMPLE_COUNT samples, a short one filled up) otherwise.
    int RecordingSamples() const;
    // Where the main window's segment starts within the recording; 0 when it is the whole.
    int SegmentStart() const { return static_cast<int>(ScreenCapture::SegmentStart()); }

    // How long one sample of the recording lasts, for every window that shows times: its own rate,
    // or for a recording without one the operator's period, which the main window's setting gives.
    SampleClock Clock() const;
    void SetOperatorPeriod(std::function<double()> periodUs) { operatorPeriodUs_ = std::move(periodUs); }

    // The names the "信号标注" fields give the channels now.
    const ChannelNames& Names() const { return names_; }
    void SetNames(const ChannelNames& names);
    // Every channel of the recording by name: channels 1-8 as the fields name them, the others by
    // the recording's own names.
    std::vector<std::string> RecordingNames() const;

    const MainViewSpan& MainView() const { return mainView_; }
    // Reported by the main window after each redraw.
    void ReportMainView(const MainViewSpan& shown);
    // Asked by the other windows; the main window applies them. Samples of the segment on screen.
    void MoveMainView(int firstSample) { emit mainViewMoveRequested(firstSample); }
    void ZoomMainView(int pixelsPerSample, int firstSample) { emit mainViewZoomRequested(pixelsPerSample, firstSample); }
    // Zooms the main view `steps` zoom steps in (negative: out), keeping the sample under the
    // pointer (x in the picture) where it is; the main window, which holds the zoom, applies it.
    void StepMainViewZoom(int steps, int pointerX) { emit mainViewZoomStepRequested(steps, pointerX); }
    // The main view from a sample of the whole recording: when the view would leave the segment on
    // screen, the segment that holds it is shown first (segmentChanged).
    void MoveMainViewInRecording(int firstSample);
    // Puts a sample of the whole recording in the middle of the main view.
    void CentreMainViewOn(int sample);
    // The first sample the main view showed at its last redraw, within the whole recording.
    int MainViewStartInRecording() const { return SegmentStart() + mainView_.startSample; }

    std::optional<int> CursorA() const { return cursorA_; }
    std::optional<int> CursorB() const { return cursorB_; }
    // which: 0 for A, 1 for B; the sample is kept within the capture.
    void PlaceCursor(int which, int sample);
    void PlaceCursors(int a, int b);

    // The decoder runs on the capture on screen, in the order they were added.
    const std::vector<DecoderRun>& DecoderRuns() const { return runs_; }
    // Adds the run, in the place of the run `replacing` when that is still there; returns its id.
    int AddDecoderRun(DecoderRun run, int replacing = 0);
    void RemoveDecoderRun(int id);

    // Asked by a window that wants a decoder added to the capture (the overview); the decoder
    // window answers it.
    void RequestDecoderWindow() { emit decoderWindowRequested(); }
    // Asked when a file was opened that the main window shows only a segment of (longer than its
    // view or wider than eight channels): the overview shows it whole.
    void RequestWholeRecording() { emit wholeRecordingWanted(); }
    // Asked by another window: the main window's one-step capture ("采集并显示", F5), its stop
    // (Esc), and its "打开采集…".
    void RequestCapture() { emit captureRequested(); }
    void RequestCaptureStop() { emit captureStopRequested(); }
    // Captures in one step, again and again, until one holds `pattern` ("采集直到匹配").
    void RequestCaptureUntil(const SamplePattern& pattern)
    {
        untilPattern_ = pattern;
        emit captureUntilRequested();
    }
    const SamplePattern& UntilPattern() const { return untilPattern_; }
    void RequestOpenFile() { emit openFileRequested(); }
    // What the one-step capture does now, or how it ended, in a line; reported by the main window.
    const std::string& CaptureStep() const { return captureStep_; }
    bool CaptureRunning() const { return captureRunning_; }
    void ReportCaptureStep(const std::string& step, bool running);

signals:
    void captureReplaced();
    // The main window shows another segment of the same recording.
    void segmentChanged();
    void namesChanged();
    void viewChanged();
    void cursorsChanged();
    void decoderRunsChanged();
    void mainViewMoveRequested(int firstSample);
    void mainViewZoomRequested(int pixelsPerSample, int firstSample);
    void mainViewZoomStepRequested(int steps, int pointerX);
    void decoderWindowRequested();
    void wholeRecordingWanted();
    void captureRequested();
    void captureStopRequested();
    void captureUntilRequested();
    void openFileRequested();
    void captureStepChanged();

protected:
    void Announce(ScreenChange change) override;

private:
    int ClampToCapture(int sample) const;

    // The segment the main view was last reported in.
    std::uint64_t reportedSegment_ = 0;
    std::function<double()> operatorPeriodUs_ = [] { return INITIAL_PERIOD_US; };
    ChannelNames names_ = DefaultChannelNames();
    MainViewSpan mainView_;
    std::optional<int> cursorA_;
    std::optional<int> cursorB_;
    std::vector<DecoderRun> runs_;
    std::string captureStep_;
    bool captureRunning_ = false;
    SamplePattern untilPattern_;
    int lastRunId_ = 0;
};
