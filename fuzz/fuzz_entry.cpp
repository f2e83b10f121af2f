// What the operator may type into the sampling entry, in either mode and unit, through
// the live check and "设置采样参数", against the emulated analyzer.
//
// Input: byte 0 bit 0 = mode, bit 1 = unit, bit 2 = comma separator; the rest is the text.
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "TestRig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 256)
        return 0;
    TestRig rig;
    rig.Connect();
    rig.window.mode = data[0] & 1;
    rig.window.unit = (data[0] >> 1) & 1;
    rig.window.separator.assign(1, (data[0] & 4) ? ',' : '.');
    const std::string text(data + 1, data + size);

    rig.window.Type(text);
    // A rejected entry is cleared, which runs the live check once more; nothing nests deeper.
    FUZZ_CHECK(rig.window.messages.size() <= 2);
    FUZZ_CHECK(rig.window.entryChangeEvents <= 2);

    const std::string typed = rig.window.entry;
    const std::size_t messagesBefore = rig.window.messages.size();
    rig.logic.sampling.ApplySampling();

    const double period = rig.logic.setting.SamplePeriodUs;
    if (rig.window.log.empty()) {
        // Refused: nothing stored, nothing sent.
        FUZZ_CHECK(period == INITIAL_PERIOD_US);
        FUZZ_CHECK(rig.analyzer.Requests().empty());
    } else {
        FUZZ_CHECK(rig.window.log.size() == 1);
        FUZZ_CHECK(period >= 0.16 && period <= 43520);
        FUZZ_CHECK(!rig.analyzer.Requests().empty());
        for (const WireRequest& r : rig.analyzer.Requests()) {
            FUZZ_CHECK(r.bmRequestType == 0xC0 && r.bRequest == REQ_SET_TIMEBASE && r.wLength == 4);
            const int code = r.wValue >> 8;
            FUZZ_CHECK(code >= 1 && code <= 7);
        }
        FUZZ_CHECK(rig.analyzer.SamplePeriodUs() > 0);
        FUZZ_CHECK(rig.window.entry == typed);
    }
    FUZZ_CHECK(rig.window.messages.size() - messagesBefore <= 2);
    return 0;
}
