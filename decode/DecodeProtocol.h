#pragma once
// What the programs and their decoder process, tavrel-decode, say to each other. The decoder
// process is the only one that loads libsigrokdecode (and with it Python); it is started for one
// request and ends after it.
//
//   tavrel-decode catalog PARENT_PID [ID...] the installed decoders but these, then "end"
//   tavrel-decode describe PARENT_PID ID...  the same for these decoders only (quicker: the
//                                            others are not loaded), then "end"
//   tavrel-decode run PARENT_PID             decodes the request on its standard input
//
// PARENT_PID is the program that starts it: the decoder process ends with it.
//
// Every message is one line of fields in the wire format of DecodeWire.h, the first field naming
// the record.
//
// The run request (standard input), in this order; the samples follow as they are read, so a
// capture of any length crosses in memory that does not grow with it:
//   rate RATE_HZ                   0: the decoders are given no rate (a file without one)
//   chunk SAMPLES                  samples fed to the decoders at a time
//   unit BYTES CHANNELS            bytes a sample takes (1..8), logic channels in it (1..64)
//   total SAMPLES                  samples expected, for progress only (0: not known)
//   decoder ID                     bottom first; each further one reads the one below
//   option ID VALUE                of the decoder above, as typed
//   channel ID INDEX               of the bottom decoder: capture channel 0..CHANNELS-1
// or, instead of the decoder lines, the stack as the command line gives it, understood by the
// decoder process itself, so that no catalog process has to describe the decoders first:
//   names NAME...                  the capture's channel names, channel 0 first
//   stack TEXT                     as -P takes it: "uart:rx=RX:baudrate=9600,midi"
//   shown TEXT                     as -A takes it; only the annotations it shows are written
//   samples                        the last line of the header; then any number of frames:
//   units COUNT                    followed by COUNT samples of BYTES bytes each, bit n of a
//                                  sample (bit n % 8 of its byte n / 8) being channel n
//   end                            after the last frame
//
// What a run writes (standard output), as it happens, are the records of DecodeRecords.h, "end"
// last. Exit status 0 after a run without error, 1 after "error"; anything else is a crash.
//
// The catalog (standard output): first, as each decoder is loaded, the record "loading ID" of
// DecodeRecords.h, so that the program can tell which one hangs and ask again without it (the
// program takes these out of the text before ParseCatalog); then one block per installed (or
// asked for) decoder:
//   decoder ID NAME LONGNAME DESC
//   inputs ID...         outputs ID...
//   channel ID NAME DESC required|optional
//   option ID DESC string|integer|float DEFAULT ALLOWED...
//   class ID DESC
//   row ID DESC CLASS...
//   missing ID WHY                  a decoder asked for that does not load, and the library's reason
//   end
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DecodeTypes.h"
#include "DecodeWire.h"
#include "DecoderCatalog.h"
#include "Outcome.h"

namespace decode_protocol {

inline constexpr const char* CATALOG = "catalog";
inline constexpr const char* DESCRIBE = "describe";
inline constexpr const char* RUN = "run";

// The header of a run request: what the samples are and what decodes them.
struct RunRequest {
    std::uint64_t rateHz = 0;
    std::uint64_t chunkSamples = 4096;
    std::size_t unitSize = 1;
    int channelCount = 8;
    std::uint64_t totalSamples = 0;
    std::vector<DecoderSetup> stack;
    // The stack as text (when stack is empty), with the names it maps by.
    std::vector<std::string> channelNames;
    std::string stackText;
    std::string shownText;

    friend bool operator==(const RunRequest&, const RunRequest&) = default;
};
std::string EncodeRunRequest(const RunRequest& request);
// The line before a frame of `count` samples, and the line after the last frame.
std::string EncodeFrameStart(std::uint64_t count);
inline constexpr std::string_view SAMPLES_END = "end\n";
// The most bytes one frame may hold: the decoder process holds one frame at a time.
inline constexpr std::uint64_t MAX_FRAME_BYTES = std::uint64_t{16} << 20;

// Reads a run request as it arrives: its header, then its samples frame by frame.
class RunRequestReader {
public:
    // Reads up to `max` bytes into `into`: how many, 0 at the end of the input.
    using Read = std::function<std::size_t(char* into, std::size_t max)>;
    explicit RunRequestReader(Read read) : read_(std::move(read)) {}

    struct Request : Outcome {
        Request() = default;
        RunRequest header;
    };
    // Failed when the input is no request.
    Request Header();
    struct Frame : Outcome {
        Frame() = default;
        bool end = false;  // the samples have ended: this frame holds none
    };
    // The next frame's samples, whole units only, into `samples`; failed when the input is cut
    // short or is no frame.
    Frame Next(std::size_t unitSize, std::string& samples);

private:
    std::optional<std::string> Line();
    bool Bytes(std::size_t count, std::string& into);
    bool Fill();

    Read read_;
    std::string buffer_;
    std::size_t at_ = 0;
};

// A decoder asked for that does not load: its id, and why in one line.
using MissingDecoder = std::pair<std::string, std::string>;

std::string EncodeCatalog(const std::vector<DecoderInfo>& decoders, const std::vector<MissingDecoder>& missing = {});
// The decoders of a catalog, and those that were asked for and do not load; failed when the text
// is no catalog (or not a whole one).
struct ParsedCatalog : Outcome {
    ParsedCatalog() = default;
    std::vector<DecoderInfo> decoders;
    std::vector<MissingDecoder> missing;
};
ParsedCatalog ParseCatalog(std::string_view text);

}  // namespace decode_protocol
