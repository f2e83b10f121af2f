#pragma once
// Where the overview's traces lie and their colours: a row per shown channel, D1 first, each
// with its high and low line.
#include <array>
#include <bit>
#include <cstdint>

#include "CaptureSummary.h"

struct OverviewGeometry {
    int traceLeft = 0;   // first pixel column of the traces
    int traceTop = 0;    // top of the first shown channel's row
    int rowHeight = 0;   // the rows of the shown channels follow each other, D1 first
    // Bit n set: channel D(n+1) has a row; the others are hidden.
    std::uint64_t shown = 0xFF;
    // The channels there are, 8 per summary (a recording's 9th and later ones in further summaries).
    int channelCount = CHANNEL_COUNT;

    int Columns(int imageWidth) const { return imageWidth - traceLeft; }
    std::uint64_t Present() const { return channelCount >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << channelCount) - 1; }
    int RowCount() const { return std::popcount(shown & Present()); }
    // The row of a shown channel, counted from the top; -1 for a hidden one.
    int RowOf(int channel) const
    {
        if (channel < 0 || channel >= channelCount || !((shown >> channel) & 1u))
            return -1;
        return std::popcount(shown & ((std::uint64_t{1} << channel) - 1));
    }
    // The channel of a row, -1 past the last.
    int ChannelAt(int row) const
    {
        for (int c = 0; c < channelCount; ++c)
            if (RowOf(c) == row)
                return c;
        return -1;
    }
    int RowTop(int channel) const { return traceTop + RowOf(channel) * rowHeight; }
    int HighY(int channel) const { return RowTop(channel) + rowHeight / 4; }
    int LowY(int channel) const { return RowTop(channel) + rowHeight * 3 / 4; }
    int TraceBottom() const { return traceTop + RowCount() * rowHeight; }
};

// The field's colours of D1 .. D8 (those of the resistor code, darkened to read on white); D9 and
// later take them again in the same order.
inline constexpr std::uint32_t CHANNEL_COLORS[CHANNEL_COUNT] = {0xFF2E3436, 0xFF8F5202, 0xFFCC0000, 0xFFCE5C00,
                                                                0xFFC4A000, 0xFF4E9A06, 0xFF3465A4, 0xFF75507B};

struct OverviewColors {
    std::uint32_t background = 0xFFFFFFFF;
    std::array<std::uint32_t, CHANNEL_COUNT> trace = std::to_array(CHANNEL_COLORS);
    std::uint32_t rowRule = 0xFFE8E8E8;
    std::uint32_t shadedBackground = 0xFFFFF3D2;  // behind the traces in the shaded columns
};

// Columns from `first` up to `end` of the traces, drawn on the shaded background.
struct ShadedColumns {
    int first = 0;
    int end = 0;
};
