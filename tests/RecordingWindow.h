#pragma once
// A window that records what the logic does to it. Like the real toolkit, replacing
// the entry's text raises its change event only when the text really changes, and
// lowering the scroll bar's maximum below its position moves the position and raises
// the scroll bar's change event.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "WindowOps.h"

struct CanvasOp {
    enum Kind { Fill, PenWidth, PenColor, MoveTo, LineTo } kind;
    int x = 0, y = 0;      // point, or left/top of a fill; width for PenWidth
    int x2 = 0, y2 = 0;    // right/bottom of a fill
    Rgb color = 0;         // PenColor, Fill
    bool operator==(const CanvasOp&) const = default;
};

class RecordingCanvas final : public Canvas {
public:
    int width = 500;
    int height = 273;
    std::vector<CanvasOp> ops;

    int Width() const override { return width; }
    int Height() const override { return height; }
    void FillRect(int l, int t, int r, int b, Rgb c) override { ops.push_back({CanvasOp::Fill, l, t, r, b, c}); }
    void SetPenWidth(int w) override { ops.push_back({CanvasOp::PenWidth, w}); }
    void SetPenColor(Rgb c) override { ops.push_back({CanvasOp::PenColor, 0, 0, 0, 0, c}); }
    void MoveTo(int x, int y) override { ops.push_back({CanvasOp::MoveTo, x, y}); }
    void LineTo(int x, int y) override { ops.push_back({CanvasOp::LineTo, x, y}); }
};

class RecordingWindow final : public WindowOps {
public:
    using Message = std::pair<std::string, std::string>;  // text, caption

    // --- what the logic did ---
    std::vector<Message> messages;
    std::vector<std::string> log;
    std::map<LabelId, std::string> labels{{LabelId::Label1, "采样总时长为："}};
    std::vector<std::string> units{"us", "ms"};
    int progressMax = 100;
    std::vector<int> progressPositions;
    bool connectEnabled = true;
    int entryChangeEvents = 0;
    int scrollChangeEvents = 0;
    RecordingCanvas canvas;

    // --- controls the operator sets ---
    std::string entry = "0.66";
    int mode = 0;
    int unit = 0;
    int scrollMax = 100;
    int scrollPos = 0;
    int zoom = 5;
    bool channels[8] = {true, true, true, true, true, true, true, true};
    std::string notes[8];
    std::string separator = ".";

    // Change events, wired by the test to the logic's handlers.
    std::function<void()> onEntryChanged;
    std::function<void()> onScrollChanged;
    // Called for every message box, while it is "open".
    std::function<void(const Message&)> onMessage;

    // The operator types into the entry: raises the change event like any text change.
    void Type(const std::string& text) { SetEntryText(text); }
    // The operator moves the scroll bar.
    void Scroll(int position)
    {
        position = std::clamp(position, 0, scrollMax);
        if (position == scrollPos)
            return;
        scrollPos = position;
        RaiseScrollChanged();
    }
    int progressPosition() const { return progressPositions.empty() ? 0 : progressPositions.back(); }

    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.emplace_back(text, caption);
        if (onMessage)
            onMessage(messages.back());
    }
    void AppendLog(const std::string& line) override { log.push_back(line); }
    std::string EntryText() override { return entry; }
    void SetEntryText(const std::string& text) override
    {
        if (text == entry)
            return;
        entry = text;
        ++entryChangeEvents;
        if (onEntryChanged)
            onEntryChanged();
    }
    // The controls' indices, as the tests set them (any index, -1 for an empty unit list).
    SamplingMode Mode() override { return static_cast<SamplingMode>(mode); }
    SamplingUnit Unit() override { return static_cast<SamplingUnit>(unit); }
    void ClearUnits() override
    {
        units.clear();
        unit = -1;
    }
    void AddUnit(const std::string& u) override { units.push_back(u); }
    void SelectUnit(SamplingUnit u) override { unit = static_cast<int>(u); }
    void SetLabelText(LabelId label, const std::string& text) override { labels[label] = text; }
    void SetProgressMax(int maximum) override { progressMax = maximum; }
    void SetProgressPosition(int position) override { progressPositions.push_back(position); }
    void SetScrollMax(int maximum) override
    {
        scrollMax = maximum;
        if (scrollPos > maximum) {
            scrollPos = maximum;
            RaiseScrollChanged();
        }
    }
    int ScrollPosition() override { return scrollPos; }
    int ZoomPosition() override { return zoom; }
    bool ChannelShown(int channel) override { return channels[channel - 1]; }
    std::string ChannelNote(int channel) override { return notes[channel - 1]; }
    void SetChannelNote(int channel, const std::string& text) override { notes[channel - 1] = text; }
    Canvas& Image() override { return canvas; }
    void DisableConnectButton() override { connectEnabled = false; }
    void EnableConnectButton() override { connectEnabled = true; }
    std::string DecimalSeparator() override { return separator; }

private:
    void RaiseScrollChanged()
    {
        ++scrollChangeEvents;
        if (onScrollChanged)
            onScrollChanged();
    }
};
