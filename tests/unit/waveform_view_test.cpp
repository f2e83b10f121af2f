// The waveform view against the recording window: what it draws, in which order,
// and what the two labels above the picture say.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RecordingWindow.h"
#include "TestRig.h"
#include "WaveformView.h"

namespace {

// One drawn line, with the pen it was drawn with.
struct Segment {
    int x0, y0, x1, y1;
    Rgb color;
    int width;
};

// Replays the recording as a pen would: width and colour carry over from op to op, starting at 0,
// and each LineTo yields one segment from the current point, which it then moves; MoveTo only
// moves the point and Fill is skipped.
std::vector<Segment> Segments(const std::vector<CanvasOp>& ops)
{
    std::vector<Segment> segments;
    int x = 0, y = 0, width = 0;
    Rgb color = 0;
    for (const CanvasOp& op : ops) {
        switch (op.kind) {
        case CanvasOp::PenWidth:
            // The pen width travels in the op's x field, as Width() below builds it.
            width = op.x;
            break;
        case CanvasOp::PenColor:
            color = op.color;
            break;
        case CanvasOp::MoveTo:
            x = op.x;
            y = op.y;
            break;
        case CanvasOp::LineTo:
            segments.push_back({x, y, op.x, op.y, color, width});
            x = op.x;
            y = op.y;
            break;
        case CanvasOp::Fill:
            break;
        }
    }
    return segments;
}

// The segments of row Dn: everything between its high level and its baseline.
std::vector<Segment> RowSegments(const std::vector<Segment>& all, int n)
{
    // Row D1 has its baseline at y 30 and each later row sits 30 pixels lower, so D8 is at 240;
    // the high level is 10 pixels above the baseline.
    const int baseline = 30 + 30 * (n - 1);
    std::vector<Segment> row;
    for (const Segment& s : all)
        if (s.width == 2 && s.y0 >= baseline - 10 && s.y0 <= baseline && s.y1 >= baseline - 10 && s.y1 <= baseline)
            row.push_back(s);
    return row;
}

// Splits a recording into redraws: each one starts with its background fill.
std::vector<std::vector<CanvasOp>> Redraws(const std::vector<CanvasOp>& ops)
{
    std::vector<std::vector<CanvasOp>> redraws;
    for (const CanvasOp& op : ops) {
        // Each Fill opens a new redraw; ops recorded before the first Fill belong to none and are
        // dropped.
        if (op.kind == CanvasOp::Fill)
            redraws.emplace_back();
        if (!redraws.empty())
            redraws.back().push_back(op);
    }
    return redraws;
}

CanvasOp Fill(int l, int t, int r, int b, Rgb c) { return {CanvasOp::Fill, l, t, r, b, c}; }
CanvasOp Width(int w) { return {CanvasOp::PenWidth, w}; }
CanvasOp Color(Rgb c) { return {CanvasOp::PenColor, 0, 0, 0, 0, c}; }
CanvasOp Move(int x, int y) { return {CanvasOp::MoveTo, x, y}; }
CanvasOp Line(int x, int y) { return {CanvasOp::LineTo, x, y}; }

// The view is declared last, so the window, screen, setting and marker it is given are built
// before it.
class WaveformViewTest : public ::testing::Test {
protected:
    RecordingWindow window;
    ScreenCapture screen;
    SamplingState setting;
    MarkerState marker;
    WaveformView view{window, screen, setting, marker};

    // Any scroll change the window reports redraws the view, so a clamp of the scroll bar inside a
    // redraw runs another redraw.
    WaveformViewTest() { window.onScrollChanged = [this] { view.Redraw(); }; }

    // The operator sets the zoom and the scroll position and presses "刷新".
    void Refresh(int zoom, int startSample)
    {
        window.zoom = zoom;
        // scrollMax is widened to the whole buffer first, so the requested start is not clamped
        // before the redraw sets the real maximum.
        window.scrollMax = SAMPLE_COUNT;
        window.scrollPos = startSample;
        // Clearing the ops leaves only this redraw, and any nested one, in the recording.
        window.canvas.ops.clear();
        view.Redraw();
    }
    // Only the last redraw counts, so an earlier picture in the recording cannot satisfy the
    // checks.
    std::vector<Segment> LastSegments() const { return Segments(Redraws(window.canvas.ops).back()); }
    const std::string& Label7() { return window.labels[LabelId::Label7]; }
    const std::string& Label8() { return window.labels[LabelId::Label8]; }
};

TEST_F(WaveformViewTest, DrawsASmallCaptureInThisOrder)
{
    // Two samples fit a 10-pixel picture at zoom 5. D1 falls, D3 rises, D2 and D4..D8 are hidden.
    window.canvas.width = 10;
    // Channel Dn is channels[n - 1].
    for (int n : {2, 4, 5, 6, 7, 8})
        window.channels[n - 1] = false;
    // Sample 0 sets bit 0, so D1 is high; sample 1 sets bit 2, so D3 is high.
    PutSample(screen, 0, 0x01);
    PutSample(screen, 1, 0x04);
    view.Redraw();

    const Rgb red = COLOR_RED, blue = COLOR_BLUE;
    // Trace at zoom 5: each row starts with a width-2 pen at (3, baseline); a sample draws its
    // edge at its x and then a 5-pixel run, red for sample 0 and blue for sample 1, and the last
    // run ends at x 13, past the 10-pixel picture; hidden rows leave just the pen and the move.
    const std::vector<CanvasOp> expected = {
        Fill(0, 0, 10, 273, COLOR_WHITE),
        // D1: rises at sample 0 (red), falls at sample 1 (blue)
        Width(2), Move(3, 30), Color(red), Line(3, 20), Line(8, 20), Color(blue), Line(8, 30), Line(13, 30),
        Width(2), Move(3, 60),
        // D3: stays low for sample 0 (an edge of no length), rises at sample 1
        Width(2), Move(3, 90), Color(red), Line(3, 90), Line(8, 90), Color(blue), Line(8, 80), Line(13, 80),
        Width(2), Move(3, 120), Width(2), Move(3, 150), Width(2), Move(3, 180), Width(2), Move(3, 210),
        Width(2), Move(3, 240),
        // the marker, last
        Width(1), Color(COLOR_GREEN), Move(3, 0), Line(3, 273),
    };
    EXPECT_EQ(window.canvas.ops, expected);
    // The maximum is the buffer less the visible samples: 10 / 5 = 2.
    EXPECT_EQ(window.scrollMax, SAMPLE_COUNT - 2);
}

TEST_F(WaveformViewTest, FirstRedrawAtStartUp)
{
    view.Redraw();

    // The default state shows 100 samples across the 500-pixel picture, 5 pixels each, so the
    // maximum is 32768 - 100.
    EXPECT_EQ(window.scrollMax, 32768 - 100);
    EXPECT_EQ(Label7(), "起始位置:0  时间为:0.00us");
    EXPECT_EQ(Label8(), "标线位置:0 时间:0.00 取值为：0x00  时间差为:0(0.00us)");

    ASSERT_EQ(Redraws(window.canvas.ops).size(), 1u);
    EXPECT_EQ(window.canvas.ops.front(), Fill(0, 0, 500, 273, COLOR_WHITE));
    const std::vector<Segment> all = Segments(window.canvas.ops);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("row D" + std::to_string(n));
        const int baseline = 30 + 30 * (n - 1);
        const std::vector<Segment> row = RowSegments(all, n);
        // All samples are 0, so each of the 100 samples gives an edge of no length on the baseline
        // and a run: 200 segments per row.
        ASSERT_EQ(row.size(), 200u);
        for (int k = 0; k < 100; ++k) {
            const Segment& edge = row[2 * k];
            const Segment& run = row[2 * k + 1];
            const int x = 3 + 5 * k;
            // The colour follows the sample index: even samples are red, odd ones blue.
            const Rgb color = k % 2 == 0 ? COLOR_RED : COLOR_BLUE;
            EXPECT_TRUE(edge.x0 == x && edge.x1 == x && edge.y0 == baseline && edge.y1 == baseline) << "sample " << k;
            EXPECT_TRUE(run.x0 == x && run.x1 == x + 5 && run.y0 == baseline && run.y1 == baseline) << "sample " << k;
            EXPECT_EQ(edge.color, color) << "sample " << k;
            EXPECT_EQ(run.color, color) << "sample " << k;
        }
        // The last run ends at 3 + 5 * 100 = 503.
        EXPECT_EQ(row.back().x1, 503);
    }
    // The marker is drawn after every row, so it is the last segment.
    const Segment marker = all.back();
    EXPECT_TRUE(marker.x0 == 3 && marker.y0 == 0 && marker.x1 == 3 && marker.y1 == 273);
    EXPECT_EQ(marker.color, COLOR_GREEN);
    EXPECT_EQ(marker.width, 1);
}

TEST_F(WaveformViewTest, LabelTexts)
{
    struct Case {
        const char* name;
        int zoom, startSample, markerX;
        const char* separator;
        std::vector<std::pair<int, std::uint8_t>> samples;
        const char* label7;
        const char* label8;
    };
    // Neighbours of the marker's sample hold other values, so a neighbour read shows.
    const Case cases[] = {
        {"worked example", 5, 100, 53, ".", {{109, 0x11}, {110, 0xA5}, {111, 0x22}},
         "起始位置:100  时间为:66.00us", "标线位置:110 时间:72.60 取值为：0xA5  时间差为:10(6.60us)"},
        {"comma separator", 5, 100, 53, ",", {{109, 0x11}, {110, 0xA5}, {111, 0x22}},
         "起始位置:100  时间为:66,00us", "标线位置:110 时间:72,60 取值为：0xA5  时间差为:10(6,60us)"},
        {"marker left of the traces", 2, 10, 0, ".", {{8, 0x11}, {9, 0x3C}, {10, 0x22}},
         "起始位置:10  时间为:6.60us", "标线位置:9 时间:5.94 取值为：0x3C  时间差为:-1(-0.66us)"},
        {"marker one before the buffer", 2, 0, 0, ".", {{0, 0x11}},
         "起始位置:0  时间为:0.00us", "标线位置:-1 时间:-0.66 取值为：0x--  时间差为:-1(-0.66us)"},
        {"marker before the buffer", 1, 0, 0, ".", {{0, 0x11}},
         "起始位置:0  时间为:0.00us", "标线位置:-3 时间:-1.98 取值为：0x--  时间差为:-3(-1.98us)"},
        {"marker past the buffer, zoom 8", 8, 32768 - 62, 499, ".", {{32767, 0x11}},
         "起始位置:32706  时间为:21585.96us", "标线位置:32768 时间:21626.88 取值为：0x--  时间差为:62(40.92us)"},
        {"marker past the buffer, zoom 9", 9, 32768 - 55, 498, ".", {{32767, 0x11}},
         "起始位置:32713  时间为:21590.58us", "标线位置:32768 时间:21626.88 取值为：0x--  时间差为:55(36.30us)"},
        {"marker on the last sample, zoom 9", 9, 32768 - 55, 497, ".", {{32766, 0x11}, {32767, 0x80}},
         "起始位置:32713  时间为:21590.58us", "标线位置:32767 时间:21626.22 取值为：0x80  时间差为:54(35.64us)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        { SampleArray filled; filled.fill(0); PutSamples(screen, filled); }
        for (const auto& [index, value] : c.samples)
            PutSample(screen, static_cast<int>(index), value);
        marker.MarkerX = c.markerX;
        window.separator = c.separator;
        Refresh(c.zoom, c.startSample);
        // The requested start lies within the new maximum, so the redraw leaves it where it was.
        EXPECT_EQ(window.scrollPos, c.startSample);
        EXPECT_EQ(Label7(), c.label7);
        EXPECT_EQ(Label8(), c.label8);
    }
}

TEST_F(WaveformViewTest, ZoomSetsVisibleSamplesAndMarkerOffset)
{
    struct Case {
        int zoom;
        int visibleCount;
        int rightEnd;
        // For example (0 - 3) / 3 = -1 and (0 - 3) / 4 = 0.
        int offsetAtX0;  // truncated toward zero
    };
    // The visible count is 500 / zoom truncated and the right end is 3 + zoom * count: zoom 3
    // gives 166 and 501, zoom 7 gives 71 and 500.
    const Case cases[] = {
        {1, 500, 503, -3}, {2, 250, 503, -1}, {3, 166, 501, -1}, {4, 125, 503, 0}, {5, 100, 503, 0},
        {6, 83, 501, 0},   {7, 71, 500, 0},   {8, 62, 499, 0},   {9, 55, 498, 0},  {10, 50, 503, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom));
        marker.MarkerX = 0;
        Refresh(c.zoom, 10);
        EXPECT_EQ(window.scrollMax, SAMPLE_COUNT - c.visibleCount);
        const std::vector<Segment> row = RowSegments(LastSegments(), 1);
        ASSERT_EQ(row.size(), 2u * c.visibleCount);
        EXPECT_EQ(row.back().x1, c.rightEnd);
        EXPECT_NE(Label8().find("  时间差为:" + std::to_string(c.offsetAtX0) + "("), std::string::npos) << Label8();
        // rfind from position 0 only matches at the start, so Label8 must begin with the marker's
        // sample, 10 plus the offset.
        EXPECT_EQ(Label8().rfind("标线位置:" + std::to_string(10 + c.offsetAtX0) + " ", 0), 0u) << Label8();

        // Any column of a sample's run selects that sample.
        for (int k : {0, 7}) {
            // These are the first and the last column of sample k's run: at zoom 5 and k 7, x 38
            // and x 42 both give (x - 3) / 5 = 7.
            for (int markerX : {3 + k * c.zoom, 3 + (k + 1) * c.zoom - 1}) {
                marker.MarkerX = markerX;
                Refresh(c.zoom, 10);
                EXPECT_NE(Label8().find("  时间差为:" + std::to_string(k) + "("), std::string::npos)
                    << "MarkerX " << markerX << ": " << Label8();
            }
        }
    }
}

TEST_F(WaveformViewTest, ColoursFollowTheSampleIndex)
{
    for (int start : {100, 101}) {
        SCOPED_TRACE("StartSample " + std::to_string(start));
        Refresh(5, start);
        const std::vector<Segment> all = LastSegments();
        for (int n = 1; n <= 8; ++n) {
            const std::vector<Segment> row = RowSegments(all, n);
            ASSERT_FALSE(row.empty());
            // A start of 100 begins each row with red and 101 with blue, so the colour comes from
            // the index, not the screen position.
            EXPECT_EQ(row.front().color, start % 2 == 0 ? COLOR_RED : COLOR_BLUE) << "row D" << n;
        }
        // Sample 102 stays red wherever it stands on the screen.
        const std::vector<Segment> row = RowSegments(all, 4);
        // k is where sample 102 stands on the screen, and row[2 * k + 1] is its run.
        const int k = 102 - start;
        EXPECT_EQ(row[2 * k + 1].x0, 3 + 5 * k);
        EXPECT_EQ(row[2 * k + 1].color, COLOR_RED);
    }
}

TEST_F(WaveformViewTest, HiddenRowDrawsNothingAndLabelsStillFollow)
{
    window.channels[2] = false;  // CheckBox3
    { SampleArray filled; filled.fill(0xFF); PutSamples(screen, filled); }
    view.Redraw();
    const std::vector<Segment> all = LastSegments();
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(RowSegments(all, n).size(), n == 3 ? 0u : 200u) << "row D" << n;

    window.channels[0] = false;  // CheckBox1 too
    // x 14 selects sample (14 - 3) / 5 = 2 at 1.32 us; the label still reads its value, and the
    // redraw that placing the marker runs leaves D1 out as well.
    view.TrackPointer(14);
    view.PlaceMarker();
    EXPECT_EQ(marker.MarkerX, 14);
    EXPECT_EQ(Label8(), "标线位置:2 时间:1.32 取值为：0xFF  时间差为:2(1.32us)");
    EXPECT_TRUE(RowSegments(LastSegments(), 1).empty());
}

// The zoom takes effect at the next redraw; the clamp of the scroll bar then runs a
// complete nested redraw, and the outer one draws the same picture again.
TEST(WaveformViewNested, ZoomingOutAtTheLargestPositionRedrawsThroughTheScrollBar)
{
    TestRig rig;
    RecordingWindow& window = rig.window;
    SampleArray samples{};
    // Sample 32268 is the first of the final 500-sample view at zoom 1.
    samples[32768 - 500] = 0x01;  // first sample of the final view, high on D1
    samples[32767] = 0x01;        // the last sample, high on D1
    PutSamples(rig.logic.screen, samples);

    // At zoom 10 only 50 samples show, so the maximum becomes 32718 and the scroll to it is
    // allowed.
    rig.logic.view.Redraw();
    window.zoom = 10;
    rig.logic.view.Redraw();
    window.Scroll(32768 - 50);
    ASSERT_EQ(window.scrollPos, 32768 - 50);

    window.zoom = 1;
    window.canvas.ops.clear();
    const int eventsBefore = window.scrollChangeEvents;
    // At zoom 1 the maximum drops to 32768 - 500 = 32268, the position is clamped to it with one
    // scroll-change event, and Label7 shows 32268 * 0.66 = 21296.88 us.
    rig.logic.view.Redraw();

    EXPECT_EQ(window.scrollMax, 32768 - 500);
    EXPECT_EQ(window.scrollPos, 32768 - 500);
    EXPECT_EQ(window.scrollChangeEvents, eventsBefore + 1);
    EXPECT_EQ(window.labels[LabelId::Label7], "起始位置:32268  时间为:21296.88us");

    const auto redraws = Redraws(window.canvas.ops);
    ASSERT_EQ(redraws.size(), 2u) << "the nested redraw and the outer one";
    EXPECT_TRUE(redraws[0] == redraws[1]);

    const std::vector<Segment> row = RowSegments(Segments(redraws[1]), 1);
    // 500 samples, an edge and a run each.
    ASSERT_EQ(row.size(), 1000u);
    const Segment& firstEdge = row.front();
    // Sample 32268 is high on D1 and even, so the first edge is red and climbs from the baseline
    // 30 to 20 at x 3.
    EXPECT_TRUE(firstEdge.x0 == 3 && firstEdge.y0 == 30 && firstEdge.x1 == 3 && firstEdge.y1 == 20);
    EXPECT_EQ(firstEdge.color, COLOR_RED);
    const Segment& lastRun = row.back();
    // Sample 32767 stands at offset 499, x 3 + 499 = 502, and is odd, so its high run is blue and
    // ends at 503.
    EXPECT_TRUE(lastRun.x0 == 502 && lastRun.x1 == 503 && lastRun.y0 == 20 && lastRun.y1 == 20);
    EXPECT_EQ(lastRun.color, COLOR_BLUE);
}

}  // namespace
