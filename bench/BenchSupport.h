#pragma once
// Pieces every benchmark shares: a window that does nothing but what the measured code needs,
// and the capture with the most segments a redraw can have.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MarkerState.h"
#include "SamplingState.h"
#include "ScreenCapture.h"
#include "support/ScreenSamples.h"
#include "WindowOps.h"

// Window operations that do nothing; the zoom and the picture are set by the benchmark.
class InertWindow final : public WindowOps {
public:
    int zoom = 5;
    Canvas* picture = nullptr;

    void ShowMessage(const std::string&, const std::string&) override {}
    void AppendLog(const std::string&) override {}
    std::string EntryText() override { return {}; }
    void SetEntryText(const std::string&) override {}
    SamplingMode Mode() override { return SamplingMode::Period; }
    SamplingUnit Unit() override { return SamplingUnit::Base; }
    void ClearUnits() override {}
    void AddUnit(const std::string&) override {}
    void SelectUnit(SamplingUnit) override {}
    void SetLabelText(LabelId, const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    void SetProgressMax(int) override {}
    void SetProgressPosition(int position) override { benchmark::DoNotOptimize(position); }
    void SetScrollMax(int) override {}
    int ScrollPosition() override { return 0; }
    int ZoomPosition() override { return zoom; }
    bool ChannelShown(int) override { return true; }
    std::string ChannelNote(int) override { return {}; }
    void SetChannelNote(int, const std::string&) override {}
    Canvas& Image() override { return *picture; }
    void DisableConnectButton() override {}
    void EnableConnectButton() override {}
    std::string DecimalSeparator() override { return "."; }
};

// Every sample toggles every channel: the most segments a redraw can have.
inline void FillToggling(SampleArray& samples)
{
    for (int i = 0; i < SAMPLE_COUNT; ++i)
        samples[i] = (i & 1) ? 0xFF : 0x00;
}

// The median of a benchmark's own per-step timings (reported as counters).
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What a bare waveform view draws from: the capture on screen, the setting and the marker.
struct ViewParts {
    ScreenCapture screen;
    SamplingState setting;
    MarkerState marker;
    int& MarkerX = marker.MarkerX;

    // Samples that change at every sample on every channel, on screen as a read-back puts them.
    void ShowToggling()
    {
        SampleArray samples{};
        FillToggling(samples);
        PutSamples(screen, samples);
    }
};
