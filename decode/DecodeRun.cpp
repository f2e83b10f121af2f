#include "DecodeRun.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "ChildProcess.h"
#include "DecodeHelperPlace.h"
#include "DecodeProtocol.h"

namespace {

namespace protocol = decode_protocol;

// How often a run looks at its cancel flag while the decoder process is silent.
constexpr int CANCEL_POLL_MS = 50;

std::string Who(const std::vector<DecoderSetup>& stack)
{
    return "protocol decoder '" + stack[0].id + "'" + (stack.size() > 1 ? " or one stacked on it" : "");
}

// The annotations, progress and messages of a run, line by line.
class RunReader {
public:
    RunReader(DecodeResult& result, const DecodeControl& control) : result_(result), control_(control) {}

    // False when the run is to stop here (cancelled, or the caller wants no more annotations).
    bool Line(std::string_view line)
    {
        std::vector<std::string> f = protocol::SplitLine(line);
        const std::string& tag = f[0];
        if (tag == "ann" && f.size() >= 6) {
            const auto n = protocol::ParseUnsigned(f[1]);
            if (!n || *n >= instances_.size())
                return true;
            Annotation a;
            a.start = protocol::ParseUnsigned(f[2]).value_or(0);
            a.end = protocol::ParseUnsigned(f[3]).value_or(0);
            a.instance = instances_[*n].first;
            a.decoder = instances_[*n].second;
            a.annotationClass = static_cast<int>(protocol::ParseSigned(f[4]).value_or(0));
            a.row = static_cast<int>(protocol::ParseSigned(f[5]).value_or(-1));
            a.texts.assign(std::make_move_iterator(f.begin() + 6), std::make_move_iterator(f.end()));
            if (control_.annotation) {
                if (!control_.annotation(std::move(a)))
                    return !(stopped_ = true);
            } else {
                result_.annotations.push_back(std::move(a));
            }
        } else if (tag == "progress" && f.size() == 3) {
            if (control_.progress)
                control_.progress(protocol::ParseUnsigned(f[1]).value_or(0), protocol::ParseUnsigned(f[2]).value_or(0));
        } else if (tag == "instance" && f.size() == 4) {
            const auto n = protocol::ParseUnsigned(f[1]);
            if (n && *n < 64) {
                instances_.resize(std::max<std::size_t>(instances_.size(), *n + 1));
                instances_[*n] = {f[2], f[3]};
            }
        } else if (tag == "error" && f.size() == 2) {
            if (result_.error.empty())
                result_.error = f[1];
        } else if (tag == "detail" && f.size() == 2) {
            result_.details += f[1] + "\n";
        } else if (tag == "end") {
            ended_ = true;
        }
        return !Cancelled();
    }

    bool Cancelled() const { return control_.cancel && control_.cancel->load(); }
    bool Ended() const { return ended_; }
    // The caller wanted no more annotations.
    bool Stopped() const { return stopped_; }

private:
    DecodeResult& result_;
    const DecodeControl& control_;
    std::vector<std::pair<std::string, std::string>> instances_;  // instance id, decoder id
    bool ended_ = false;
    bool stopped_ = false;
};

}  // namespace

std::uint64_t DecodeSampleRate(const Capture& capture)
{
    return static_cast<std::uint64_t>(std::llround(capture.SampleRateHz()));
}

DecodeResult RunDecoders(const Capture& capture, const std::vector<DecoderSetup>& stack, const DecodeControl& control)
{
    DecodeResult result;
    if (stack.empty()) {
        result.error = "no protocol decoder was chosen";
        result.failure = DecodeFailure::Decoder;
        return result;
    }
    const protocol::RunRequest request{
        DecodeSampleRate(capture), std::max<std::uint64_t>(control.chunkSamples, 1), stack,
        std::string(reinterpret_cast<const char*>(capture.samples.data()), capture.samples.size())};
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(
        DecodeHelper(), {protocol::RUN, std::to_string(getpid())}, protocol::EncodeRunRequest(request), result.error);
    if (!child) {
        result.failure = DecodeFailure::CannotStart;
        return result;
    }

    RunReader reader(result, control);
    const auto line = [&](std::string_view l) { return reader.Line(l); };
    bool atEnd = false;
    while (!reader.Stopped() && !reader.Cancelled() && !atEnd)
        atEnd = child->ReadLines(CANCEL_POLL_MS, line) == ChildProcess::Output::End;
    if (!atEnd) {
        child->Kill();
        child->Wait();
        result.cancelled = true;
        return result;
    }
    const ChildProcess::Exit exit = child->Wait();
    if (exit.signal != 0) {
        result.failure = DecodeFailure::Crashed;
        result.signal = exit.signal;
        result.error = Who(stack) + " crashed: its process was ended by " + SignalName(exit.signal);
        result.details = child->ErrorOutput();
    } else if (!result.error.empty()) {
        result.failure = DecodeFailure::Decoder;
    } else if (exit.code != 0 || !reader.Ended()) {
        result.failure = DecodeFailure::Crashed;
        result.error = "the decoder process ended with exit status " + std::to_string(exit.code) +
                       " before the end of the run";
        if (const std::string why = child->FirstErrorLine(); !why.empty())
            result.error += ": " + why;
        result.details = child->ErrorOutput();
    }
    return result;
}
