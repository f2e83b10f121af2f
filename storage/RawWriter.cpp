// The samples as the field's tools give them ("sigrok-cli -O binary"): one unit per sample, its
// bytes little-endian, bit n = channel n + 1. A capture of the analyzer is its 32768 bytes.
#include "FileFormat.h"

std::string WriteRaw(const LogicData& data, ByteSink& sink)
{
    const std::string_view units(reinterpret_cast<const char*>(data.units.data()), data.units.size());
    return sink.Write(units) ? std::string() : std::string(SINK_FAILED);
}
