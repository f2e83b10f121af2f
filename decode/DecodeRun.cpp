/*
 * Decodes a capture by starting one decoder process per run, writing it the request header and
 * then the samples in frames, and reading its record lines back both while writing and afterwards.
 * DecodeStream forwards to Run, which owns the child process, the result and a RunReader; the
 * reader turns records into annotations, progress, errors and import state, and flags any line
 * that is no record. Feed must come before Finish, which ends the samples, reads until the process
 * ends, stops, is cancelled or hangs importing a decoder, then picks the failure from what it read
 * and how the process exited.
 */
#include "DecodeRun.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ChildProcess.h"
#include "DecodeHelperPlace.h"
#include "DecodeProtocol.h"
#include "DecodeRecords.h"
#include "DecoderLoading.h"
#include "SplitFields.h"

namespace {

namespace protocol = decode_protocol;

// How often a run looks at its cancel flag while the decoder process is silent.
constexpr int CANCEL_POLL_MS = 50;

std::string Who(const std::vector<DecoderSetup>& stack)
{
    // Any decoder of the stack may be the one that failed: ["uart","midi"] gives "protocol decoder
    // 'uart' or one stacked on it".
    if (stack.empty())
        return "the protocol decoder";
    return "protocol decoder '" + stack[0].id + "'" + (stack.size() > 1 ? " or one stacked on it" : "");
}

// A line of the decoder process's output as a message can show it: its start, in ASCII, any other
// byte as '?'.
std::string Shown(std::string_view line)
{
    // At most 60 bytes are shown, with "..." inside the quotes when the line is longer; bytes
    // below 0x20 and from 0x7f up become '?', so binary or UTF-8 text shows as question marks.
    constexpr std::size_t SHOWN = 60;
    std::string shown;
    for (const char c : line.substr(0, SHOWN))
        shown.push_back(static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f ? '?' : c);
    return "'" + shown + (line.size() > SHOWN ? "...'" : "'");
}

// The annotations, progress and messages of a run, line by line. A line that is no record of a
// run means the output was corrupted (a decoder wrote into it): nothing after it can be trusted.
class RunReader {
public:
    RunReader(DecodeResult& result, const DecodeControl& control) : result_(result), control_(control) {}

    // False when the run is to stop here (cancelled, or the caller wants no more annotations).
    bool Line(std::string_view line)
    {
        std::optional<protocol::RunRecord> record = protocol::ParseRecord(line);
        if (!record)
            return Broken(line);
        // The visit picks the Take overload for the record's type; a cancel check follows every
        // record, so cancelling is seen after each annotation.
        const bool goOn = std::visit([&](auto& r) { return Take(std::move(r), line); }, *record);
        return goOn && !Cancelled();
    }

    // Why the output of the decoder process could not be read, "" while it could.
    const std::string& BrokenBy() const { return broken_; }

    bool Cancelled() const { return control_.cancel && control_.cancel->load(); }
    // The decoder being imported, while one is; empty otherwise.
    const std::string& Loading() const { return loading_; }
    // Its import has taken longer than the bound: it hangs.
    bool LoadHangs() const
    {
        // Only between a loading record and its loaded record; the time counts from the last
        // loading record.
        return !loading_.empty() && std::chrono::steady_clock::now() - loadingSince_ > DECODER_LOAD_BOUND;
    }
    bool Ended() const { return ended_; }
    // The caller wanted no more annotations.
    bool Stopped() const { return stopped_; }

private:
    // Each record into the result; false when the run is to stop here.
    bool Take(protocol::AnnotationRecord&& r, std::string_view line)
    {
        // An annotation must name a place an instance record has filled; resize leaves gaps as
        // empty pairs, so an empty instance id means none was given.
        if (r.place >= instances_.size() || instances_[r.place].first.empty())
            return Broken(line);
        Annotation a{r.start, r.end, instances_[r.place].first, instances_[r.place].second, r.annotationClass, r.row,
                     std::move(r.texts)};
        // Without a callback the annotations gather in the result; with one, the result keeps
        // none.
        if (!control_.annotation) {
            result_.annotations.push_back(std::move(a));
            return true;
        }
        // The callback's false sets stopped_ and stops the run; Finish then kills the process and
        // marks the run cancelled unless its output had already ended.
        if (!control_.annotation(std::move(a)))
            return !(stopped_ = true);
        return true;
    }
    bool Take(protocol::ProgressRecord&& r, std::string_view)
    {
        if (control_.progress)
            control_.progress(r.done, r.total);
        return true;
    }
    bool Take(protocol::InstanceRecord&& r, std::string_view line)
    {
        // A place of 64 or more is corrupt output; the bound also keeps resize small. Place 2
        // first grows the list to 3, leaving 0 and 1 empty until their records come.
        if (r.place >= 64)
            return Broken(line);
        instances_.resize(std::max<std::size_t>(instances_.size(), r.place + 1));
        instances_[r.place] = {std::move(r.instance), std::move(r.decoder)};
        return true;
    }
    bool Take(protocol::ErrorRecord&& r, std::string_view)
    {
        // Only the first error is kept; later ones are dropped.
        if (result_.error.empty())
            result_.error = std::move(r.why);
        return true;
    }
    bool Take(protocol::RefusedRecord&& r, std::string_view)
    {
        if (result_.error.empty())
            result_.error = std::move(r.why);
        // Marks the set-up refused even when an earlier error already holds the message.
        result_.refused = true;
        return true;
    }
    bool Take(protocol::LoadingRecord&& r, std::string_view)
    {
        // Starts the hang clock; a second loading before its loaded restarts it for the new
        // decoder.
        loading_ = std::move(r.decoder);
        loadingSince_ = std::chrono::steady_clock::now();
        return true;
    }
    bool Take(protocol::LoadedRecord&&, std::string_view)
    {
        loading_.clear();
        return true;
    }
    bool Take(protocol::DetailRecord&& r, std::string_view)
    {
        // Each detail line is joined with a newline, so details reads as the library's log.
        result_.details += r.line + "\n";
        return true;
    }
    bool Take(protocol::EndRecord&&, std::string_view line)
    {
        // A second end means the output is corrupted.
        if (ended_)
            return Broken(line);
        // The assignment yields true: the run reads on until the process closes its output.
        return ended_ = true;
    }

    bool Broken(std::string_view line)
    {
        // Only the last unreadable line is kept in the message; every such line stops the run.
        broken_ = "the decoder process wrote a line that is no record of a run: " + Shown(line);
        return !(stopped_ = true);
    }

    DecodeResult& result_;
    const DecodeControl& control_;
    std::vector<std::pair<std::string, std::string>> instances_;  // instance id, decoder id
    bool ended_ = false;
    bool stopped_ = false;
    std::string broken_;
    std::string loading_;
    std::chrono::steady_clock::time_point loadingSince_;
};

}  // namespace

SampleLayout LayoutOf(const LogicData& data)
{
    // The rate is rounded to whole Hz: 12.5e6 gives 12500000, and any rate below 0.5 Hz gives 0,
    // which the decoders are given as no rate.
    return {static_cast<std::uint64_t>(std::llround(data.SampleRateHz())), data.unitSize, data.ChannelCount(),
            data.SampleCount()};
}

namespace {

// The decoders a stack's text names, bottom first, for messages about the run.
std::vector<DecoderSetup> NamedIn(const StackText& text)
{
    std::vector<DecoderSetup> named;
    // "uart:rx=RX:baudrate=9600,midi" gives "uart" and "midi"; an entry without ':' is kept whole.
    // These ids serve the crash message only.
    for (const std::string& entry : SplitFields(text.decoders, ','))
        named.push_back({entry.substr(0, entry.find(':')), {}, {}});
    return named;
}

}  // namespace

class DecodeStream::Run {
public:
    Run(const SampleLayout& layout, const std::vector<DecoderSetup>& stack, const DecodeControl& control)
        : stack_(stack), unitSize_(std::max<std::size_t>(layout.unitSize, 1)), control_(control), reader_(result_, control_)
    {
        // No process is started: child_ stays null, so Feed returns false and Finish returns this
        // error at once.
        if (stack.empty()) {
            result_.error = "no protocol decoder was chosen";
            result_.failure = DecodeFailure::Decoder;
            return;
        }
        Start(Request(layout, stack));
    }

    Run(const SampleLayout& layout, const StackText& text, const DecodeControl& control)
        : stack_(NamedIn(text)), unitSize_(std::max<std::size_t>(layout.unitSize, 1)), control_(control), reader_(result_, control_)
    {
        // The request goes with no decoder lines, so the process reads the text stack itself
        // against the channel names.
        protocol::RunRequest request = Request(layout, {});
        request.channelNames = text.channelNames;
        request.stackText = text.decoders;
        request.shownText = text.shown;
        Start(request);
    }

    bool Feed(std::span<const std::uint8_t> units)
    {
        // Keeps each frame within MAX_FRAME_BYTES: with 3-byte units, 16777216 / 3 gives frames of
        // at most 5592405 units.
        const std::size_t frameUnits = protocol::MAX_FRAME_BYTES / unitSize_;
        // A tail shorter than one unit is not sent.
        while (open_ && units.size() >= unitSize_) {
            const std::size_t count = std::min(units.size() / unitSize_, frameUnits);
            const std::span<const std::uint8_t> frame = units.first(count * unitSize_);
            // The frame's bytes go only after its start line went through; a failed Send clears
            // open_ and ends the loop.
            if (Send(protocol::EncodeFrameStart(count)))
                Send({reinterpret_cast<const char*>(frame.data()), frame.size()});
            units = units.subspan(frame.size());
        }
        return open_;
    }

    DecodeResult Finish()
    {
        // The process never started (empty stack or start failure), so the result already says
        // why.
        if (!child_)
            return std::move(result_);
        // The end line and the closed input tell the process no more samples come, so it can
        // finish and close its output.
        Send(protocol::SAMPLES_END);
        child_->CloseInput();
        const auto line = [&](std::string_view l) { return reader_.Line(l); };
        ChildProcess::Output output = ChildProcess::Output::More;
        // Each ReadLines waits at most 50 ms, so cancelling and a hanging import are seen between
        // reads even while the process is silent.
        while (!reader_.Stopped() && !reader_.Cancelled() && !reader_.LoadHangs() &&
               output == ChildProcess::Output::More)
            output = child_->ReadLines(CANCEL_POLL_MS, line);
        // Checked before the other outcomes, so a hanging import is reported against that decoder
        // rather than as a cancel.
        if (reader_.LoadHangs()) {
            child_->Kill();
            child_->Wait();
            result_.failure = DecodeFailure::Decoder;
            result_.error = DecoderHangLine(reader_.Loading());
            return std::move(result_);
        }
        if (output == ChildProcess::Output::Overlong || !reader_.BrokenBy().empty()) {
            // Its output cannot be read on: the run ends here with what came before.
            child_->Kill();
            child_->Wait();
            result_.failure = DecodeFailure::Crashed;
            result_.error = output == ChildProcess::Output::Overlong
                                ? "the decoder process wrote a record longer than " +
                                      std::to_string(ChildProcess::MAX_LINE_BYTES >> 20) + " MB"
                                : reader_.BrokenBy();
            result_.details = child_->ErrorOutput();
            return std::move(result_);
        }
        // What remains is a stop by the annotation callback or a cancel, neither of them a
        // failure.
        if (output != ChildProcess::Output::End) {
            child_->Kill();
            child_->Wait();
            result_.cancelled = true;
            return std::move(result_);
        }
        const ChildProcess::Exit exit = child_->Wait();
        // A signal during an import puts the blame on the decoder being loaded.
        if (exit.signal != 0 && !reader_.Loading().empty()) {
            result_.failure = DecodeFailure::Decoder;
            result_.error = DecoderCrashLine(reader_.Loading(), exit.signal);
        } else if (exit.signal != 0) {
            result_.failure = DecodeFailure::Crashed;
            result_.signal = exit.signal;
            result_.error = Who(stack_) + " crashed: its process was ended by " + SignalName(exit.signal);
            result_.details = child_->ErrorOutput();
        } else if (!result_.error.empty()) {
            result_.failure = DecodeFailure::Decoder;
        } else if (exit.code != 0 || !reader_.Ended()) {
            // Whatever its exit status, a run without its last record did not go to its end.
            result_.failure = DecodeFailure::Crashed;
            result_.error = "the decoder process ended without finishing the run (exit status " +
                            std::to_string(exit.code) + ")";
            if (const std::string why = child_->FirstErrorLine(); !why.empty())
                result_.error += ": " + why;
            result_.details = child_->ErrorOutput();
        }
        return std::move(result_);
    }

private:
    protocol::RunRequest Request(const SampleLayout& layout, const std::vector<DecoderSetup>& stack) const
    {
        // A chunk of 0 samples would be raised to 1.
        return {layout.rateHz, std::max<std::uint64_t>(control_.chunkSamples, 1), layout.unitSize, layout.channelCount,
                layout.totalSamples, stack, {}, {}, {}};
    }

    void Start(const protocol::RunRequest& request)
    {
        // The program's own pid goes along so that the decoder process ends with it.
        StartedProcess started = ChildProcess::Start(DecodeHelper(), {protocol::RUN, std::to_string(getpid())});
        if (!started.Ok()) {
            result_.error = std::move(started.error);
            result_.failure = DecodeFailure::CannotStart;
            return;
        }
        child_ = std::move(started.process);
        open_ = true;
        // The header goes first; the samples follow in later Feed calls.
        Send(protocol::EncodeRunRequest(request));
    }

    // False once the decoder process takes no more: it ended, or the run was stopped.
    bool Send(std::string_view bytes)
    {
        if (!open_)
            return false;
        const auto line = [&](std::string_view l) { return reader_.Line(l); };
        const auto keepGoing = [&] { return !reader_.Cancelled() && !reader_.LoadHangs(); };
        // Send hands over the reader's Line, so records arriving while the bytes are written are
        // taken as they come; anything short of all bytes sent (process ended, cancelled, import
        // hanging) closes the run for writing.
        open_ = child_->Send(bytes, CANCEL_POLL_MS, line, keepGoing) == ChildProcess::Sent::All;
        return open_;
    }

    std::vector<DecoderSetup> stack_;
    std::size_t unitSize_;
    DecodeControl control_;
    DecodeResult result_;
    // Binds references to result_ and control_ in the constructor, so it must stay declared after
    // both.
    RunReader reader_;
    std::unique_ptr<ChildProcess> child_;
    bool open_ = false;
};

DecodeStream::DecodeStream(const SampleLayout& layout, const std::vector<DecoderSetup>& stack, const DecodeControl& control)
    : run_(std::make_unique<Run>(layout, stack, control))
{
}

DecodeStream::DecodeStream(const SampleLayout& layout, const StackText& stack, const DecodeControl& control)
    : run_(std::make_unique<Run>(layout, stack, control))
{
}

DecodeStream::~DecodeStream() = default;

bool DecodeStream::Feed(std::span<const std::uint8_t> units) { return run_->Feed(units); }

DecodeResult DecodeStream::Finish() { return run_->Finish(); }

DecodeResult RunDecoders(const LogicData& data, const std::vector<DecoderSetup>& stack, const DecodeControl& control)
{
    // The result of Feed is not needed here: Finish reports whatever stopped the run.
    DecodeStream stream(LayoutOf(data), stack, control);
    stream.Feed(data.units);
    return stream.Finish();
}

DecodeResult RunDecoders(const LogicData& data, const StackText& stack, const DecodeControl& control)
{
    DecodeStream stream(LayoutOf(data), stack, control);
    stream.Feed(data.units);
    return stream.Finish();
}
