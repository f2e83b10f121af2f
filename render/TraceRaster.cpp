#include "TraceRaster.h"

#include <algorithm>

namespace {

// The trace pen: a 2 x 2 square stamped from x - 1, y - 1 to x, y at every point of a line.
constexpr int PEN_WIDTH = 2;
// Absent samples before the first and after the last, so that neighbours need no bounds checks.
constexpr int PAD = 2;

using Pixel = std::uint32_t;
constexpr Pixel ALL = ~Pixel{0};

// What each sample's two lines cover in one kind of row, as masks: its edge and run together
// (cover), and its run (run), which reaches pixelsPerSample + 1 columns further.
struct RowKind {
    const Pixel* cover;
    const Pixel* run;
};

inline Pixel Pick(Pixel mask, Pixel color, Pixel otherwise) { return (mask & color) | (~mask & otherwise); }

// One pixel a sample. Pattern entry i is x = left - 1 + i, which only the edges of sample i and
// i - 1 and the run of sample i - 2 can reach; the latest of them that does is drawn on top.
// Entry 0 is "no line here".
__attribute__((target_clones("avx2", "default"))) void PatternOnePixel(RowKind kind, const Pixel* color, Pixel* pattern,
                                                                        int entries)
{
    for (int i = 0; i < entries; ++i) {
        const int j = i + PAD;
        // Samples j and j - 2 have the same colour.
        pattern[i] = Pick(kind.cover[j], color[j], Pick(kind.cover[j - 1], color[j - 1], kind.run[j - 2] & color[j]));
    }
}

// Several pixels a sample: its first two columns belong to its edge unless only the previous
// run reaches them; the rest to its run alone.
void PatternWide(RowKind kind, const Pixel* color, Pixel* pattern, int samples, int pixelsPerSample)
{
    Pixel* out = pattern;
    for (int k = 0; k <= samples; ++k) {
        const int j = k + PAD;
        const Pixel edge = Pick(kind.cover[j], color[j], kind.run[j - 1] & color[j - 1]);
        *out++ = edge;
        *out++ = edge;
        if (k == samples)
            break;
        const Pixel run = kind.run[j] & color[j];
        for (int c = 2; c < pixelsPerSample; ++c)
            *out++ = run;
    }
}

// Level, change and cover masks of n samples; before is the level the first edge starts from.
__attribute__((target_clones("avx2", "default"))) void Masks(const std::uint8_t* samples, unsigned bit, int n, Pixel before,
                                                              Pixel* level, Pixel* change, Pixel* coverHigh,
                                                              Pixel* coverLow, Pixel* runLow)
{
    for (int k = 0; k < n; ++k)
        level[k] = -static_cast<Pixel>((samples[k] >> bit) & 1);
    change[0] = level[0] ^ before;
    for (int k = 1; k < n; ++k)
        change[k] = level[k] ^ level[k - 1];
    for (int k = 0; k < n; ++k) {
        coverHigh[k] = level[k] | change[k];
        coverLow[k] = ~level[k] | change[k];
        runLow[k] = ~level[k];
    }
}

// Lays the pattern over a row: entries that are not 0 replace the pixel.
__attribute__((target_clones("avx2", "default"))) void Overlay(Pixel* row, const Pixel* pattern, int count)
{
    for (int i = 0; i < count; ++i) {
        const Pixel p = pattern[i];
        row[i] = p | (row[i] & (p == 0 ? ALL : 0));
    }
}

}  // namespace

bool TraceRaster::Draw(PixelRows picture, const StepTrace& t, PenState& pen)
{
    const int samples = t.count;
    const int zoom = t.pixelsPerSample;
    const int low = t.baseline;
    const int high = t.baseline - t.rise;
    if (pen.width != PEN_WIDTH || zoom < 1 || samples < 1 || t.rise < PEN_WIDTH || pen.x != t.left ||
        (pen.y != low && pen.y != high))
        return false;

    // The masks of every sample, with PAD absent samples on either side; then the pattern, from
    // x = left - 1 up to two columns past the last run.
    const int slots = samples + 2 * PAD;
    const int patternSize = samples * zoom + 2;
    const std::size_t need = 5 * static_cast<std::size_t>(slots) + patternSize;
    if (scratch_.size() < need)
        scratch_.resize(need);
    Pixel* level = scratch_.data();  // high samples; also the runs in the rows at the high level
    Pixel* change = level + slots;   // level changes: edges that cross the rows between the levels
    Pixel* coverHigh = change + slots;
    Pixel* coverLow = coverHigh + slots;
    Pixel* runLow = coverLow + slots;
    Pixel* pattern = runLow + slots;
    for (Pixel* masks : {level, change, coverHigh, coverLow, runLow}) {
        std::fill(masks, masks + PAD, 0);
        std::fill(masks + PAD + samples, masks + slots, 0);
    }
    if (noRun_.size() < static_cast<std::size_t>(slots))
        noRun_.assign(slots, 0);  // the rows between the levels: no run reaches them
    Masks(t.samples + t.first, t.bit, samples, pen.y == high ? ALL : 0, level + PAD, change + PAD, coverHigh + PAD,
          coverLow + PAD, runLow + PAD);
    const Pixel* color = Colors(t, slots);

    const int firstX = t.left - 1;
    const int fromX = std::max(firstX, 0);
    const int toX = std::min(firstX + patternSize, picture.width);
    const auto draw = [&](RowKind kind, int top, int bottom) {
        top = std::max(top, 0);
        bottom = std::min(bottom, picture.height - 1);
        if (top > bottom || fromX >= toX)
            return;
        if (zoom == 1)
            PatternOnePixel(kind, color, pattern, patternSize);
        else
            PatternWide(kind, color, pattern, samples, zoom);
        for (int y = top; y <= bottom; ++y)
            Overlay(picture.Row(y) + fromX, pattern + (fromX - firstX), toX - fromX);
    };
    draw({coverHigh, level}, high - 1, high);
    draw({change, noRun_.data()}, high + 1, low - 2);
    draw({coverLow, runLow}, low - 1, low);

    pen.x = t.left + samples * zoom;
    pen.y = level[samples - 1 + PAD] ? high : low;
    pen.color = color[samples - 1 + PAD];
    return true;
}

// Slot j holds sample first + j - PAD. Every channel of a redraw starts at the same sample, so
// the colours are worked out once for all of them.
const Pixel* TraceRaster::Colors(const StepTrace& t, int slots)
{
    const Pixel even = 0xFF000000u | t.evenColor;
    const Pixel odd = 0xFF000000u | t.oddColor;
    const int parity = t.first & 1;
    if (colors_.size() < static_cast<std::size_t>(slots) || even != colorsEven_ || odd != colorsOdd_ ||
        parity != colorsParity_) {
        colors_.resize(std::max(colors_.size(), static_cast<std::size_t>(slots)));
        for (std::size_t j = 0; j < colors_.size(); ++j)
            colors_[j] = ((parity + static_cast<int>(j) - PAD) & 1) == 0 ? even : odd;
        colorsEven_ = even;
        colorsOdd_ = odd;
        colorsParity_ = parity;
    }
    return colors_.data();
}
