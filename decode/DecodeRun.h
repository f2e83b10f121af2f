#pragma once
// Runs a stack of protocol decoders over a capture at its real sample rate and collects the
// annotations, or hands them on as they come. Each run is a decoder process of its own
// (tavrel-decode, decode/DecodeProtocol.h), the only one that loads libsigrokdecode and Python:
// it is killed when the run is cancelled, and a decoder that crashes takes only it down. Safe to
// call from any thread; the thread waits for the run.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <memory>
#include <span>

#include "Capture.h"
#include "DecodeTypes.h"
#include "LogicData.h"
#include "Outcome.h"

struct DecodeControl {
    // Checked at least every 50 ms and after each annotation; once it is set the decoder process
    // is killed and the run ends.
    const std::atomic<bool>* cancel = nullptr;
    // Samples fed so far and in all, after each chunk.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Each annotation as it comes, in the order the decoders gave it; when set, the result keeps
    // none. Returning false ends the run as cancelled.
    std::function<bool(Annotation&&)> annotation;
    std::uint64_t chunkSamples = 4096;
};

// How a run that did not go to its end without error failed.
enum class DecodeFailure {
    None,
    CannotStart,  // the decoder process could not be started
    Decoder,      // the set-up was refused or a decoder stopped with an error
    Crashed,      // the decoder process ended by a signal or without saying why
};

// How a run ended: error says why a run failed; a cancelled run has no error but is not Ok() either.
struct DecodeResult : Outcome {
    DecodeResult() = default;
    std::vector<Annotation> annotations;  // in the order the decoders gave them (none with control.annotation)
    // Everything the decoder library logged with the error (a Python traceback), line by line.
    std::string details;
    bool cancelled = false;
    // The set-up (decoders, options, channels, annotations shown) was refused before any sample.
    bool refused = false;
    DecodeFailure failure = DecodeFailure::None;
    int signal = 0;  // what ended a crashed decoder process, 0 when none did

    bool Ok() const { return Outcome::Ok() && !cancelled; }
};

// What the samples of a run are.
struct SampleLayout {
    std::uint64_t rateHz = 0;        // 0: not known; the decoders are given no rate
    std::size_t unitSize = 1;        // bytes a sample takes, 1..8
    int channelCount = CHANNEL_COUNT;  // logic channels in a sample, 1..unitSize*8
    std::uint64_t totalSamples = 0;  // for progress only; 0 when not known
};

// The shape and rate (Hz; 0 when unknown) libsigrokdecode is given for the data.
SampleLayout LayoutOf(const LogicData& data);

// A stack as the command line gives it (-P and -A of sigrok-cli), read by the decoder process
// itself against the capture's channel names as ParseDecoderStack and ParseAnnotationFilter read
// it: no other process has to describe the decoders first, and only the annotations shown cross
// back. A set-up that is not understood ends the run with the parsers' message (refused).
struct StackText {
    std::string decoders;  // -P
    std::string shown;     // -A; empty: every annotation
    std::vector<std::string> channelNames;
};

// A run fed with samples as they are read, so that a capture of any length is decoded in memory
// that does not grow with it: Feed() the units in order, then Finish(). Annotations, progress and
// cancelling go through the control as for RunDecoders.
class DecodeStream {
public:
    DecodeStream(const SampleLayout& layout, const std::vector<DecoderSetup>& stack, const DecodeControl& control = {});
    DecodeStream(const SampleLayout& layout, const StackText& stack, const DecodeControl& control = {});
    ~DecodeStream();
    DecodeStream(const DecodeStream&) = delete;
    DecodeStream& operator=(const DecodeStream&) = delete;

    // The next samples, whole units. False once the run takes no more: it failed, ended, or was
    // cancelled; Finish() says which.
    bool Feed(std::span<const std::uint8_t> units);
    // The end of the samples: waits for the decoders to finish with them.
    DecodeResult Finish();

private:
    class Run;
    std::unique_ptr<Run> run_;
};

// Every sample and channel of the data; a channel index is one of data.channelNames. stack[0]
// reads the samples; each further decoder reads the one below it.
DecodeResult RunDecoders(const LogicData& data, const std::vector<DecoderSetup>& stack,
                         const DecodeControl& control = {});
DecodeResult RunDecoders(const LogicData& data, const StackText& stack, const DecodeControl& control = {});
