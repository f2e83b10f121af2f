// The catalog of DecoderCatalog.h, as the decoder process lists it: the whole list once per
// process when it is asked for (the window's decoder list), and single decoders on their own
// before that (the CLI needs only those it is given, and the decoder process loads only them).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "ChildProcess.h"
#include "DecodeHelperPlace.h"
#include "DecodeProtocol.h"
#include "DecoderCatalog.h"

namespace {

namespace protocol = decode_protocol;

// A list that takes longer than this is given up: a decoder that hangs while it is imported
// must not hold a window that opens its decoder list.
constexpr auto LISTING_TIMEOUT = std::chrono::seconds(60);

struct Listing {
    std::vector<DecoderInfo> decoders;
    std::vector<protocol::MissingDecoder> missing;
    std::string error;  // the decoder process could not list them
};

// Every installed decoder when ids is empty, else those.
Listing Ask(const std::vector<std::string>& ids)
{
    Listing listing;
    std::vector<std::string> args{ids.empty() ? protocol::CATALOG : protocol::DESCRIBE, std::to_string(getpid())};
    args.insert(args.end(), ids.begin(), ids.end());
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(DecodeHelper(), args, listing.error);
    if (!child)
        return listing;
    child->CloseInput();
    std::string text;
    const auto keep = [&](std::string_view line) {
        text.append(line);
        text.push_back('\n');
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + LISTING_TIMEOUT;
    bool atEnd = false;
    while (!atEnd && std::chrono::steady_clock::now() < deadline)
        atEnd = child->ReadLines(100, keep) == ChildProcess::Output::End;
    if (!atEnd) {
        child->Kill();
        listing.error = "the decoder process gave no list of decoders within " +
                        std::to_string(LISTING_TIMEOUT.count()) + " s";
        return listing;
    }
    const ChildProcess::Exit exit = child->Wait();
    std::optional<std::vector<DecoderInfo>> parsed = protocol::ParseCatalog(text, listing.error, &listing.missing);
    if (exit.signal != 0)
        listing.error = "the decoder process crashed while it listed the decoders: it was ended by " +
                        SignalName(exit.signal);
    else if (parsed && exit.code != 0)
        listing.error = "the decoder process ended with exit status " + std::to_string(exit.code);
    if (!listing.error.empty()) {
        // What it said on its standard error, when it says why.
        if (const std::string why = child->FirstErrorLine(); !why.empty())
            listing.error += ": " + why;
        listing.missing.clear();
        return listing;
    }
    listing.decoders = std::move(*parsed);
    std::ranges::sort(listing.decoders, {}, &DecoderInfo::id);
    return listing;
}

std::string NotInstalled(const std::string& id) { return "protocol decoder '" + id + "' is not installed or does not load"; }

class Catalog {
public:
    const Listing& All()
    {
        std::lock_guard lock(mutex_);
        return AllLocked();
    }

    const DecoderInfo* Find(const std::string& id, std::string* error)
    {
        std::lock_guard lock(mutex_);
        if (!all_)
            DescribeLocked({id});
        if (all_) {
            const auto it = std::ranges::lower_bound(all_->decoders, id, {}, &DecoderInfo::id);
            if (it != all_->decoders.end() && it->id == id)
                return &*it;
        }
        if (const auto it = described_.find(id); it != described_.end())
            return it->second.get();
        if (error) {
            if (const auto it = missing_.find(id); it != missing_.end())
                *error = it->second;
            else if (all_ && !all_->error.empty())
                *error = all_->error;
            else if (!all_ && !lastError_.empty())
                *error = lastError_;
            else
                *error = NotInstalled(id);
        }
        return nullptr;
    }

    void Describe(const std::vector<std::string>& ids)
    {
        std::lock_guard lock(mutex_);
        DescribeLocked(ids);
    }

private:
    const Listing& AllLocked()
    {
        if (!all_)
            all_ = Ask({});
        return *all_;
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

const DecoderInfo* FindDecoder(const std::string& id, std::string* error) { return TheCatalog().Find(id, error); }

void DescribeDecoders(const std::vector<std::string>& ids) { TheCatalog().Describe(ids); }

std::string DecoderCatalogError() { return TheCatalog().All().error; }
