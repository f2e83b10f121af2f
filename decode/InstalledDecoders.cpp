// The catalog of DecoderCatalog.h, as the decoder process lists it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "decode/ChildProcess.h"
#include "decode/DecodeHelperPlace.h"
#include "decode/DecodeProtocol.h"
#include "decode/DecoderCatalog.h"

namespace {

namespace protocol = decode_protocol;

// A catalog that takes longer than this is given up: a decoder that hangs while it is imported
// must not hold a window that opens its decoder list.
constexpr auto CATALOG_TIMEOUT = std::chrono::seconds(60);

struct Catalog {
    std::vector<DecoderInfo> decoders;
    std::string error;
};

Catalog FetchCatalog()
{
    Catalog catalog;
    std::unique_ptr<ChildProcess> child =
        ChildProcess::Start(DecodeHelper(), {protocol::CATALOG, std::to_string(getpid())}, "", catalog.error);
    if (!child)
        return catalog;
    std::string text;
    const auto keep = [&](std::string_view line) {
        text.append(line);
        text.push_back('\n');
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + CATALOG_TIMEOUT;
    bool atEnd = false;
    while (!atEnd && std::chrono::steady_clock::now() < deadline)
        atEnd = child->ReadLines(100, keep) == ChildProcess::Output::End;
    if (!atEnd) {
        child->Kill();
        catalog.error = "the decoder process gave no list of decoders within " +
                        std::to_string(CATALOG_TIMEOUT.count()) + " s";
        return catalog;
    }
    const ChildProcess::Exit exit = child->Wait();
    std::optional<std::vector<DecoderInfo>> parsed = protocol::ParseCatalog(text, catalog.error);
    if (exit.signal != 0)
        catalog.error = "the decoder process crashed while it listed the decoders: it was ended by " +
                        SignalName(exit.signal);
    else if (parsed && exit.code != 0)
        catalog.error = "the decoder process ended with exit status " + std::to_string(exit.code);
    if (parsed && catalog.error.empty())
        catalog.decoders = std::move(*parsed);
    // The first line of what it said on its standard error, when it says why.
    if (!catalog.error.empty()) {
        const std::string& said = child->ErrorOutput();
        const std::size_t start = said.find_first_not_of('\n');
        if (start != std::string::npos)
            catalog.error += ": " + said.substr(start, said.find('\n', start) - start);
    }
    std::ranges::sort(catalog.decoders, {}, &DecoderInfo::id);
    return catalog;
}

// Listed once per process, by the first thread that asks; any other waits for it.
const Catalog& TheCatalog()
{
    static const Catalog catalog = FetchCatalog();
    return catalog;
}

}  // namespace

const std::vector<DecoderInfo>& InstalledDecoders() { return TheCatalog().decoders; }

const DecoderInfo* FindDecoder(const std::string& id, std::string* error)
{
    const Catalog& catalog = TheCatalog();
    if (!catalog.error.empty()) {
        if (error)
            *error = catalog.error;
        return nullptr;
    }
    const auto it = std::ranges::lower_bound(catalog.decoders, id, {}, &DecoderInfo::id);
    if (it != catalog.decoders.end() && it->id == id)
        return &*it;
    if (error)
        *error = "protocol decoder '" + id + "' is not installed or does not load";
    return nullptr;
}

std::string DecoderCatalogError() { return TheCatalog().error; }
