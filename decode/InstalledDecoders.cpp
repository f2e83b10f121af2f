// The catalog of DecoderCatalog.h, as the decoder process lists it: the whole list once per
// process when it is asked for (the window's decoder list), and single decoders on their own
// before that (the CLI needs only those it is given, and the decoder process loads only them).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "ChildProcess.h"
#include "DecodeHelperPlace.h"
#include "DecodeProtocol.h"
#include "DecodeRecords.h"
#include "DecoderCatalog.h"
#include "DecoderLoading.h"

namespace {

namespace protocol = decode_protocol;

// A decoder whose import takes longer than DECODER_LOAD_BOUND is taken to hang: it is left out, and
// the decoders are asked for again without it. The library's own start (Python's) has a bound of its own.
constexpr auto START_BOUND = std::chrono::seconds(30);
// A decoder folder of hanging decoders is not retried for ever.
constexpr std::size_t MOST_LEFT_OUT = 8;

struct Listing {
    std::vector<DecoderInfo> decoders;
    std::vector<protocol::MissingDecoder> missing;
    std::string error;                // the decoder process could not list them
    std::vector<std::string> leftOut;  // one line for each decoder that hung or crashed while it loaded
    bool stopped = false;              // given up on the caller's word: nothing was learnt
};

// One decoder process: every installed decoder but those in `skip` when ids is empty, else those.
// *culprit is the decoder it was loading when it went silent past the bound or crashed, and why.
Listing AskOnce(const std::vector<std::string>& ids, const std::vector<std::string>& skip,
                protocol::MissingDecoder* culprit, const std::atomic<bool>* stop)
{
    Listing listing;
    std::vector<std::string> args{ids.empty() ? protocol::CATALOG : protocol::DESCRIBE, std::to_string(getpid())};
    args.insert(args.end(), ids.empty() ? skip.begin() : ids.begin(), ids.empty() ? skip.end() : ids.end());
    StartedProcess started = ChildProcess::Start(DecodeHelper(), args);
    if (!started.Ok()) {
        listing.error = std::move(started.error);
        return listing;
    }
    const std::unique_ptr<ChildProcess> child = std::move(started.process);
    child->CloseInput();
    std::string text;
    std::string loading;
    auto deadline = std::chrono::steady_clock::now() + START_BOUND;
    const auto keep = [&](std::string_view line) {
        const std::optional<protocol::RunRecord> record = protocol::ParseRecord(line);
        if (const auto* told = record ? std::get_if<protocol::LoadingRecord>(&*record) : nullptr) {
            loading = told->decoder;
            deadline = std::chrono::steady_clock::now() + DECODER_LOAD_BOUND;
        } else {
            text.append(line);
            text.push_back('\n');
        }
        return true;
    };
    ChildProcess::Output output = ChildProcess::Output::More;
    while (output == ChildProcess::Output::More && std::chrono::steady_clock::now() < deadline &&
           !(stop && stop->load()))
        output = child->ReadLines(100, keep);
    if (output != ChildProcess::Output::End) {
        child->Kill();
        child->Wait();
        if (stop && stop->load())
            listing.stopped = true;
        else if (output == ChildProcess::Output::Overlong)
            listing.error = "the decoder process wrote a record longer than " +
                            std::to_string(ChildProcess::MAX_LINE_BYTES >> 20) + " MB";
        else if (!loading.empty())
            *culprit = {loading, DecoderHangLine(loading)};
        else
            listing.error = "the decoder process gave no list of decoders within " +
                            std::to_string(START_BOUND.count()) + " s";
        return listing;
    }
    const ChildProcess::Exit exit = child->Wait();
    protocol::ParsedCatalog parsed = protocol::ParseCatalog(text);
    listing.error = parsed.error;
    listing.missing = std::move(parsed.missing);
    if (exit.signal != 0 && !parsed.Ok() && !loading.empty()) {
        // A decoder whose import crashes the process is left out as one that hangs is.
        *culprit = {loading, DecoderCrashLine(loading, exit.signal)};
        return {};
    }
    if (exit.signal != 0)
        listing.error = "the decoder process crashed while it listed the decoders: it was ended by " +
                        SignalName(exit.signal) + (loading.empty() ? "" : " while it loaded '" + loading + "'");
    else if (parsed.Ok() && exit.code != 0)
        listing.error = "the decoder process ended with exit status " + std::to_string(exit.code);
    if (!listing.error.empty()) {
        // What it said on its standard error, when it says why.
        if (const std::string why = child->FirstErrorLine(); !why.empty())
            listing.error += ": " + why;
        listing.missing.clear();
        return listing;
    }
    listing.decoders = std::move(parsed.decoders);
    std::ranges::sort(listing.decoders, {}, &DecoderInfo::id);
    return listing;
}

// Every installed decoder when ids is empty, else those; a decoder that hangs or crashes while it
// loads is left out and named, and the others are asked for again.
Listing Ask(std::vector<std::string> ids, const std::atomic<bool>* stop = nullptr)
{
    std::vector<std::string> skip;
    std::vector<protocol::MissingDecoder> culprits;
    const auto named = [&](Listing listing) {
        for (const auto& [id, why] : culprits)
            listing.leftOut.push_back(why);
        std::ranges::sort(listing.leftOut);
        // Asked for by name, they are missing, with the reason.
        listing.missing.insert(listing.missing.end(), culprits.begin(), culprits.end());
        return listing;
    };
    for (;;) {
        protocol::MissingDecoder culprit;
        Listing listing = AskOnce(ids, skip, &culprit, stop);
        if (culprit.first.empty())
            return named(std::move(listing));
        if (skip.size() >= MOST_LEFT_OUT) {
            listing.error = culprit.second + ", nor did others before it";
            return named(std::move(listing));
        }
        skip.push_back(culprit.first);
        culprits.push_back(culprit);
        // Described on their own, those asked for are asked again without it.
        if (!ids.empty()) {
            std::erase(ids, culprit.first);
            if (ids.empty())
                return named({});
        }
    }
}

std::string NotInstalled(const std::string& id) { return "protocol decoder '" + id + "' is not installed or does not load"; }

class Catalog {
public:
    const Listing& All()
    {
        std::lock_guard lock(mutex_);
        return *AllLocked(nullptr);
    }

    // nullptr when *stop was set before the list was read.
    const Listing* All(const std::atomic<bool>& stop)
    {
        std::lock_guard lock(mutex_);
        return AllLocked(&stop);
    }

    FoundDecoder Find(const std::string& id)
    {
        std::lock_guard lock(mutex_);
        if (!all_)
            DescribeLocked({id});
        if (all_) {
            const auto it = std::ranges::lower_bound(all_->decoders, id, {}, &DecoderInfo::id);
            if (it != all_->decoders.end() && it->id == id)
                return FoundDecoder(&*it);
        }
        if (const auto it = described_.find(id); it != described_.end())
            return FoundDecoder(it->second.get());
        if (const auto it = missing_.find(id); it != missing_.end())
            return Failure{it->second};
        if (all_ && !all_->error.empty())
            return Failure{all_->error};
        if (!all_ && !lastError_.empty())
            return Failure{lastError_};
        return Failure{NotInstalled(id)};
    }

    void Describe(const std::vector<std::string>& ids)
    {
        std::lock_guard lock(mutex_);
        DescribeLocked(ids);
    }

private:
    const Listing* AllLocked(const std::atomic<bool>* stop)
    {
        if (!all_) {
            Listing listing = Ask({}, stop);
            if (listing.stopped)
                return nullptr;
            all_ = std::move(listing);
        }
        return &*all_;
    }

    // Describes those of ids that are not yet known, with one decoder process.
    void DescribeLocked(const std::vector<std::string>& ids)
    {
        std::vector<std::string> unknown;
        for (const std::string& id : ids)
            if (!id.empty() && !described_.contains(id) && !missing_.contains(id) &&
                std::ranges::find(unknown, id) == unknown.end())
                unknown.push_back(id);
        if (all_ || unknown.empty())
            return;
        Listing listing = Ask(unknown);
        lastError_ = listing.error;
        for (DecoderInfo& d : listing.decoders) {
            const std::string id = d.id;
            described_[id] = std::make_unique<DecoderInfo>(std::move(d));
        }
        for (auto& [id, why] : listing.missing)
            missing_[id] = why.empty() ? NotInstalled(id) : why;
    }

    std::mutex mutex_;
    // Listed once per process, by the first thread that asks; the list never changes after.
    std::optional<Listing> all_;
    // Decoders described on their own before the whole list; kept, so that what FindDecoder
    // returned stays valid.
    std::map<std::string, std::unique_ptr<DecoderInfo>> described_;
    std::map<std::string, std::string> missing_;
    std::string lastError_;  // why the decoder process could not describe the last decoders asked for
};

Catalog& TheCatalog()
{
    static Catalog catalog;
    return catalog;
}

}  // namespace

const std::vector<DecoderInfo>& InstalledDecoders() { return TheCatalog().All().decoders; }

FoundDecoder FindDecoder(const std::string& id) { return TheCatalog().Find(id); }

void DescribeDecoders(const std::vector<std::string>& ids) { TheCatalog().Describe(ids); }

Outcome InstalledDecodersListed()
{
    if (std::string error = TheCatalog().All().error; !error.empty())
        return Failure{std::move(error)};
    return {};
}

bool ListInstalledDecoders(const std::atomic<bool>& stop) { return TheCatalog().All(stop) != nullptr; }

std::vector<std::string> DecodersLeftOut() { return TheCatalog().All().leftOut; }
