#include "EmulatedAnalyzer.h"

#include <cerrno>

EmulatedAnalyzer::EmulatedAnalyzer(Clock& clock) : clock_(clock) {}

int EmulatedAnalyzer::HandleControl(std::uint8_t bmRequestType, std::uint8_t bRequest, std::uint16_t wValue,
                                    std::uint16_t wIndex, std::uint8_t*, std::uint16_t wLength)
{
    requests_.push_back({bmRequestType, bRequest, wValue, wIndex, wLength, -EPIPE});
    return -EPIPE;
}
std::uint8_t EmulatedAnalyzer::State() { return 0; }
double EmulatedAnalyzer::SamplePeriodUs() const { return 0; }
void EmulatedAnalyzer::InjectReply(std::size_t, InjectedReply) {}
void EmulatedAnalyzer::UnplugAt(std::size_t) {}
