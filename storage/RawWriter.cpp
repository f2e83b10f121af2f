// The samples as the field's tools give them ("sigrok-cli -O binary"): one unit per sample, its
// bytes little-endian, bit n = channel n + 1. A capture of the analyzer is its 32768 bytes.
#include "FileFormat.h"

namespace {

class RawStream final : public LogicStreamWriter {
public:
    std::string Begin(const LogicData&, ByteSink&) override { return std::string(); }
    std::string Units(std::span<const std::uint8_t> units, ByteSink& sink) override
    {
        return sink.Write({reinterpret_cast<const char*>(units.data()), units.size()}) ? std::string()
                                                                                        : std::string(SINK_FAILED);
    }
    std::string End(ByteSink&) override { return std::string(); }
};

}  // namespace

std::unique_ptr<LogicStreamWriter> RawStreamWriter() { return std::make_unique<RawStream>(); }

std::string WriteRaw(const LogicData& data, ByteSink& sink) { return WriteWhole(*RawStreamWriter(), data, sink); }
