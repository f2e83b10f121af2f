#include "WaveformView.h"

#include <cstdint>
#include <string>

#include "NumberText.h"
#include "SampleClock.h"
#include "Units.h"
#include "WindowTexts.h"

WaveformView::WaveformView(WindowOps& window, const ScreenCapture& screen, const SamplingState& setting,
                           MarkerState& marker)
    : window_(window), screen_(screen), setting_(setting), marker_(marker)
{
}

void WaveformView::Redraw()
{
    // Everything here is local: the scroll bar's clamp in ScrollRange can run a complete
    // nested redraw before this one goes on.
    Canvas& canvas = window_.Image();
    const int width = canvas.Width();
    const int height = canvas.Height();

    const int pixelsPerSample = window_.ZoomPosition();
    const int visibleCount = width / pixelsPerSample;
    const int startSample = ScrollRange(visibleCount);

    ShowStartLabel(startSample);
    canvas.FillRect(0, 0, width, height, BACKGROUND_COLOR);
    const int markerSample = ShowMarkerLabel(startSample, pixelsPerSample);
    shown_ = {startSample, visibleCount, pixelsPerSample, markerSample};
    DrawTraces(canvas, startSample, visibleCount, pixelsPerSample);
    // Last, so it stands over the traces.
    DrawMarker(canvas, height);
    if (onShown)
        onShown(shown_);
}

void WaveformView::LogSegmentShown()
{
    if (!screen_.Segmented())
        return;
    const std::uint64_t first = screen_.SegmentStart();
    window_.AppendLog(SegmentShownLine(first, first + static_cast<std::uint64_t>(screen_.SegmentLength()) - 1,
                                       screen_.RecordingLength()));
}

int WaveformView::ScrollRange(int visibleCount)
{
    // The position is read only after the maximum is set, so it is already clamped.
    window_.SetScrollMax(SAMPLE_COUNT - visibleCount);
    return window_.ScrollPosition();
}

// A capture read back or opened is timed by the sample clock: at its real period, or at the
// operator's period as it stands for a file without a rate. Before any, the labels follow the
// operator's period too.
double WaveformView::LabelPeriodUs() const
{
    if (!screen_.Taken())
        return setting_.SamplePeriodUs;
    return ClockOf(screen_.Recording().sampling, setting_.SamplePeriodUs).PeriodUs();
}

// The labels count samples within the whole recording: the segment on screen starts at SegmentStart.
void WaveformView::ShowStartLabel(int startSample)
{
    const double period = LabelPeriodUs();
    const std::string separator = window_.DecimalSeparator();
    const std::int64_t start = WholeSample(startSample);
    const std::string time = FormatFixed(static_cast<long double>(start) * period, 2, separator);  // µs
    window_.SetLabelText(LabelId::Label7, "起始位置:" + std::to_string(start) + "  时间为:" + time + "us");
}

std::int64_t WaveformView::WholeSample(int sample) const
{
    return static_cast<std::int64_t>(screen_.SegmentStart()) + sample;
}

int WaveformView::ShowMarkerLabel(int startSample, int pixelsPerSample)
{
    const double period = LabelPeriodUs();
    const std::string separator = window_.DecimalSeparator();
    // Microseconds with two decimals.
    const auto time = [&](std::int64_t samples) {
        return FormatFixed(static_cast<long double>(samples) * period, 2, separator);
    };

    // The marker belongs to a pixel column; the sample under it follows the view.
    // Division truncates toward zero, also left of the traces.
    const int markerOffset = (marker_.MarkerX - TRACE_LEFT_X) / pixelsPerSample;
    const int markerSample = startSample + markerOffset;
    const bool markerInBuffer = markerSample >= 0 && markerSample < SAMPLE_COUNT;
    const std::string value = markerInBuffer ? FormatHex2(screen_.Picture()[markerSample]) : "--";
    const std::int64_t markerWhole = WholeSample(markerSample);
    window_.SetLabelText(LabelId::Label8, "标线位置:" + std::to_string(markerWhole) + " 时间:" + time(markerWhole) +
                                              " 取值为：0x" + value + "  时间差为:" + std::to_string(markerOffset) +
                                              "(" + time(markerOffset) + "us)");
    return markerSample;
}

void WaveformView::DrawTraces(Canvas& canvas, int startSample, int visibleCount, int pixelsPerSample)
{
    StepTrace trace;
    trace.samples = screen_.Picture().data();
    trace.first = startSample;
    trace.count = visibleCount;
    trace.left = TRACE_LEFT_X;
    trace.rise = HIGH_RISE;
    trace.pixelsPerSample = pixelsPerSample;
    trace.evenColor = EVEN_SAMPLE_COLOR;
    trace.oddColor = ODD_SAMPLE_COLOR;
    for (int n = 1; n <= CHANNEL_COUNT; ++n) {
        const int baseline = FIRST_BASELINE_Y + ROW_PITCH * (n - 1);
        canvas.SetPenWidth(TRACE_PEN_WIDTH);
        canvas.MoveTo(TRACE_LEFT_X, baseline);
        if (!window_.ChannelShown(n))
            continue;
        trace.bit = n - 1;
        trace.baseline = baseline;
        canvas.DrawStepTrace(trace);
    }
}

void WaveformView::DrawMarker(Canvas& canvas, int height)
{
    canvas.SetPenWidth(MARKER_PEN_WIDTH);
    canvas.SetPenColor(MARKER_COLOR);
    canvas.MoveTo(marker_.MarkerX, 0);
    canvas.LineTo(marker_.MarkerX, height);
}
