#pragma once
// The plain values a run is set up with and gives back, shared by the programs and their decoder
// process: the programs write them into a request and read them out of the run's records, the
// decoder process the other way round (DecodeProtocol.h, DecodeRecords.h).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One decoder of a stack, as the user set it up.
struct DecoderSetup {
    std::string id;                             // "uart"
    std::map<std::string, std::string> options;  // option id -> value as typed; unset options keep their default
    std::map<std::string, int> channels;         // channel id -> capture channel index 0.. (bottom decoder only)

    friend bool operator==(const DecoderSetup&, const DecoderSetup&) = default;
};

struct Annotation {
    std::uint64_t start = 0;  // first sample
    std::uint64_t end = 0;    // sample after the last, as the decoder gives it
    std::string instance;     // "uart-1": the decoder instance, as sigrok-cli names it
    std::string decoder;      // "uart"
    int annotationClass = 0;  // index into DecoderInfo::annotations
    int row = -1;             // index into DecoderInfo::rows; -1 for none
    std::vector<std::string> texts;  // longest first

    friend bool operator==(const Annotation&, const Annotation&) = default;
};
