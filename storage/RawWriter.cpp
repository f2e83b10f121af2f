// The samples as the field's tools give them ("sigrok-cli -O binary"): one unit per sample, its
// bytes little-endian, bit n = channel n + 1. A capture of the analyzer is its 32768 bytes.
#include "FileFormat.h"

namespace {

class RawStream final : public LogicStreamWriter {
public:
    Outcome Begin(const LogicData&, ByteSink&) override { return {}; }
    Outcome Units(std::span<const std::uint8_t> units, ByteSink& sink) override
    {
        return SinkTook(sink.Write({reinterpret_cast<const char*>(units.data()), units.size()}));
    }
    Outcome End(ByteSink&) override { return {}; }
};

}  // namespace

std::unique_ptr<LogicStreamWriter> RawStreamWriter() { return std::make_unique<RawStream>(); }

Outcome WriteRaw(const LogicData& data, ByteSink& sink) { return WriteWhole(*RawStreamWriter(), data, sink); }
