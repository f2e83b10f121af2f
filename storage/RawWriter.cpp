// The samples as the field's tools give them ("sigrok-cli -O binary"): one unit per sample, its
// bytes little-endian, bit n = channel n + 1. A capture of the analyzer is its 32768 bytes.
#include "FileFormat.h"

EncodeResult EncodeRaw(const LogicData& data)
{
    return {std::string(reinterpret_cast<const char*>(data.units.data()), data.units.size()), {}};
}
