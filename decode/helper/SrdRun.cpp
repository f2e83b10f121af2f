// A run of a decoder stack through a libsigrokdecode session, its annotations written as they come.
#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <map>
#include <memory>

#include "AnnotationFilter.h"
#include "ChannelMap.h"
#include "DecoderStack.h"
#include "SrdDecoders.h"
#include "SrdLibrary.h"
#include "VariantText.h"

namespace srd_decoders {
namespace {

struct GHashTableDeleter {
    void operator()(GHashTable* t) const { g_hash_table_destroy(t); }
};
using HashTable = std::unique_ptr<GHashTable, GHashTableDeleter>;

HashTable NewVariantTable()
{
    return HashTable(g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                           reinterpret_cast<GDestroyNotify>(g_variant_unref)));
}

std::string Join(const std::vector<std::string>& values)
{
    std::string out;
    for (const std::string& v : values)
        out += (out.empty() ? "" : ", ") + v;
    return out;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// ": " and the first line the library logged, for a message of one line.
std::string FirstLine(const std::vector<std::string>& log)
{
    if (log.empty())
        return "";
    const std::string& first = log.front();
    return ": " + first.substr(0, first.find('\n'));
}

// A message of our own with what the library logged.
std::string WithLog(std::string message) { return message + FirstLine(srd_library::TakeLog()); }

const srd_decoder_option* FindOption(const srd_decoder& dec, const std::string& id)
{
    for (const GSList* l = dec.options; l; l = l->next) {
        const auto* o = static_cast<const srd_decoder_option*>(l->data);
        if (id == o->id)
            return o;
    }
    return nullptr;
}

const srd_channel* FindChannel(const GSList* list, const std::string& id)
{
    for (const GSList* l = list; l; l = l->next) {
        const auto* ch = static_cast<const srd_channel*>(l->data);
        if (id == ch->id)
            return ch;
    }
    return nullptr;
}

// The options of one decoder as libsigrokdecode takes them; an error when one is unknown or
// its value is not one the decoder takes.
HashTable OptionTable(const srd_decoder& dec, const DecoderSetup& setup, std::string& error)
{
    HashTable table = NewVariantTable();
    const std::string who = "protocol decoder " + Quoted(setup.id);
    for (const auto& [id, text] : setup.options) {
        const srd_decoder_option* o = FindOption(dec, id);
        if (!o) {
            error = who + " has no option " + Quoted(id);
            return nullptr;
        }
        const OptionType type = o->def ? VariantOptionType(o->def) : OptionType::String;
        const std::optional<GVariant*> value = VariantFromText(type, text);
        if (!value) {
            error = "option " + Quoted(id) + " of " + who + " needs " +
                    (type == OptionType::Integer ? "a whole number" : "a number") + ", not " + Quoted(text);
            return nullptr;
        }
        g_variant_ref_sink(*value);
        if (o->values) {
            std::vector<std::string> allowed;
            bool found = false;
            for (const GSList* v = o->values; v; v = v->next) {
                auto* candidate = static_cast<GVariant*>(v->data);
                allowed.push_back(VariantText(candidate));
                found = found || g_variant_equal(candidate, *value);
            }
            if (!found) {
                g_variant_unref(*value);
                error = "option " + Quoted(id) + " of " + who + " cannot be " + Quoted(text) +
                        "; it takes " + Join(allowed);
                return nullptr;
            }
        }
        g_hash_table_insert(table.get(), g_strdup(id.c_str()), *value);
    }
    return table;
}

HashTable ChannelTable(const srd_decoder& dec, const DecoderSetup& setup, int channelCount, std::string& error)
{
    HashTable table = NewVariantTable();
    const std::string who = "protocol decoder " + Quoted(setup.id);
    for (const auto& [id, index] : setup.channels) {
        if (!FindChannel(dec.channels, id) && !FindChannel(dec.opt_channels, id)) {
            error = who + " has no channel " + Quoted(id);
            return nullptr;
        }
        // Below 0: unassigned, as the window's "（不接）".
        if (index < 0)
            continue;
        if (index >= channelCount) {
            error = "channel " + Quoted(id) + " of " + who + " is mapped to no channel of the capture";
            return nullptr;
        }
        g_hash_table_insert(table.get(), g_strdup(id.c_str()), g_variant_ref_sink(g_variant_new_int32(index)));
    }
    // A channel left unassigned is never decoded: libsigrokdecode would feed an unmapped decoder
    // channel 0, 1, … of the capture.
    const DecoderInfo info = Describe(dec);
    const std::string missing = UnassignedChannelsMessage(info, FindUnassignedChannels(info, setup.channels));
    if (!missing.empty()) {
        error = missing;
        return nullptr;
    }
    return table;
}

// Where the annotations go: each decoder of the stack by its place, and its rows by class; those
// the filter does not show go nowhere.
struct Collector {
    HelperOutput& out;
    AnnotationFilter filter;
    std::map<const srd_decoder_inst*, std::size_t> place;
    std::map<const srd_decoder*, std::vector<int>> rowOfClass;
};

// A decoder not loaded yet is imported between the records "loading ID" and "loaded ID", each
// written at once, so that the program waiting on this process can bound an import that hangs.
srd_library::LoadedDecoder LoadTold(const std::string& id, HelperOutput& out)
{
    if (srd_decoder* known = srd_decoder_get_by_id(id.c_str()))
        return srd_library::LoadedDecoder(known);
    out.Write(decode_protocol::LoadingRecord{id});
    out.Flush();
    srd_library::LoadedDecoder loaded = srd_library::Load(id);
    out.Write(decode_protocol::LoadedRecord{id});
    out.Flush();
    return loaded;
}

// The descriptions of the decoders a stack's text names, loaded as they are asked for; what it
// returns stays valid as long as it does.
class LoadedDecoders {
public:
    explicit LoadedDecoders(HelperOutput& out) : out_(out) {}

    FoundDecoder Find(const std::string& id)
    {
        if (const auto it = described_.find(id); it != described_.end())
            return FoundDecoder(it->second.get());
        const srd_library::LoadedDecoder loaded = LoadTold(id, out_);
        if (!loaded.Ok())
            return Failure{loaded.error};
        return FoundDecoder(described_.emplace(id, std::make_unique<DecoderInfo>(Describe(*loaded.decoder))).first->second.get());
    }

private:
    HelperOutput& out_;
    std::map<std::string, std::unique_ptr<DecoderInfo>> described_;
};

// The stack and the annotations shown, from the request's text when it has no stack: read as the
// programs read -P and -A, with the decoders loaded here; failed with the parsers' message.
Outcome ReadStackText(const decode_protocol::RunRequest& request, std::vector<DecoderSetup>& stack,
                      AnnotationFilter& filter, HelperOutput& out)
{
    LoadedDecoders loaded(out);
    const DecoderLookup find = [&](const std::string& id) { return loaded.Find(id); };
    ParsedStack parsed = ParseDecoderStack(request.stackText, request.channelNames, find);
    if (!parsed.Ok())
        return Failure{parsed.error};
    ParsedFilter shown = ParseAnnotationFilter(request.shownText, find);
    if (!shown.Ok())
        return Failure{shown.error};
    stack = std::move(parsed.stack);
    filter = std::move(shown.filter);
    return {};
}

std::vector<int> RowsByClass(const srd_decoder& dec)
{
    std::vector<int> rows(g_slist_length(dec.annotations), -1);
    int r = 0;
    for (const GSList* l = dec.annotation_rows; l; l = l->next, ++r) {
        const auto* row = static_cast<const srd_decoder_annotation_row*>(l->data);
        for (const GSList* c = row->ann_classes; c; c = c->next) {
            const int cls = GPOINTER_TO_INT(c->data);
            if (cls >= 0 && cls < static_cast<int>(rows.size()) && rows[cls] < 0)
                rows[cls] = r;
        }
    }
    return rows;
}

// Called from the decoders' threads; the maps are only read once the session runs.
void OnAnnotation(srd_proto_data* pdata, void* data)
{
    const auto* collector = static_cast<const Collector*>(data);
    const auto* pda = static_cast<const srd_proto_data_annotation*>(pdata->data);
    const srd_decoder_inst* di = pdata->pdo->di;
    const auto place = collector->place.find(di);
    const int cls = pda->ann_class;
    if (place == collector->place.end() || !collector->filter.Shows(di->decoder->id, cls))
        return;
    const std::vector<int>& rows = collector->rowOfClass.at(di->decoder);
    const int row = cls >= 0 && cls < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(cls)] : -1;
    decode_protocol::AnnotationRecord record{place->second, pdata->start_sample, pdata->end_sample, cls, row, {}};
    for (char** t = pda->ann_text; t && *t; ++t)
        record.texts.emplace_back(*t);
    collector->out.Write(record);
}

struct SessionDeleter {
    void operator()(srd_session* s) const { srd_session_destroy(s); }
};

}  // namespace

Outcome Run(const decode_protocol::RunRequest& request, decode_protocol::RunRequestReader& input, HelperOutput& out)
{
    const auto end = [&](const auto& record) -> Outcome {
        out.Write(record);
        out.Write(decode_protocol::EndRecord{});
        return Failure{record.why};
    };
    const auto fail = [&](const std::string& error) { return end(decode_protocol::ErrorRecord{error}); };
    // The set-up is refused before any sample is decoded.
    const auto refuse = [&](const std::string& error) { return end(decode_protocol::RefusedRecord{error}); };
    if (request.stack.empty() && request.stackText.empty())
        return refuse("no protocol decoder was chosen");
    if (const Outcome started = srd_library::Start(); !started.Ok())
        return fail(started.error);
    srd_library::TakeLog();
    Collector collector{out, {}, {}, {}};
    std::vector<DecoderSetup> stack = request.stack;
    if (stack.empty()) {
        if (const Outcome read = ReadStackText(request, stack, collector.filter, out); !read.Ok())
            return refuse(read.error);
    }
    std::string error;

    srd_session* raw = nullptr;
    if (srd_session_new(&raw) != SRD_OK)
        return fail(WithLog("the protocol decoder session could not be made"));
    std::unique_ptr<srd_session, SessionDeleter> session(raw);

    srd_decoder_inst* below = nullptr;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        const DecoderSetup& setup = stack[i];
        const srd_library::LoadedDecoder loaded = LoadTold(setup.id, out);
        if (!loaded.Ok())
            return refuse(loaded.error);
        srd_decoder* dec = loaded.decoder;
        collector.rowOfClass[dec] = RowsByClass(*dec);
        HashTable options = OptionTable(*dec, setup, error);
        if (!options)
            return refuse(error);
        srd_decoder_inst* di = srd_inst_new(session.get(), setup.id.c_str(), options.get());
        if (!di)
            return refuse(WithLog("protocol decoder " + Quoted(setup.id) + " could not be set up"));
        if (i == 0) {
            HashTable channels = ChannelTable(*dec, setup, request.channelCount, error);
            if (!channels)
                return refuse(error);
            if (srd_inst_channel_set_all(di, channels.get()) != SRD_OK)
                return refuse(WithLog("the channels of protocol decoder " + Quoted(setup.id) + " could not be set"));
        } else {
            if (!setup.channels.empty())
                return refuse("protocol decoder " + Quoted(setup.id) + " reads the decoder below it, not channels of the capture");
            if (srd_inst_stack(session.get(), below, di) != SRD_OK)
                return refuse(WithLog("protocol decoder " + Quoted(setup.id) + " cannot be stacked on " +
                                    Quoted(stack[i - 1].id)));
        }
        collector.place[di] = i;
        out.Write(decode_protocol::InstanceRecord{i, di->inst_id, setup.id});
        below = di;
    }

    srd_pd_output_callback_add(session.get(), SRD_OUTPUT_ANN, OnAnnotation, &collector);
    // Without a rate the decoders are given none, as sigrok-cli gives none: those that need one say so.
    if (request.rateHz > 0)
        srd_session_metadata_set(session.get(), SRD_CONF_SAMPLERATE, g_variant_new_uint64(request.rateHz));
    if (srd_session_start(session.get()) != SRD_OK)
        return fail(WithLog("protocol decoder " + Quoted(stack[0].id) + " could not start"));

    // One frame at a time is held; the decoders take it in chunks.
    const std::uint64_t unit = request.unitSize;
    const std::uint64_t chunk = std::max<std::uint64_t>(request.chunkSamples, 1);
    std::uint64_t done = 0;
    bool failed = false;
    std::string frame;
    std::string inputError;
    for (;;) {
        const decode_protocol::RunRequestReader::Frame next = input.Next(request.unitSize, frame);
        if (!next.Ok())
            inputError = next.error;
        if (!next.Ok() || next.end)
            break;
        const auto* samples = reinterpret_cast<const std::uint8_t*>(frame.data());
        const std::uint64_t count = frame.size() / unit;
        for (std::uint64_t at = 0; at < count && !failed; at += chunk) {
            const std::uint64_t end = std::min(count, at + chunk);
            failed = srd_session_send(session.get(), done + at, done + end, samples + at * unit, (end - at) * unit, unit) != SRD_OK;
            if (!failed) {
                const std::uint64_t fed = done + end;
                out.Write(decode_protocol::ProgressRecord{fed, std::max(fed, request.totalSamples)});
                out.Flush();
            }
        }
        if (failed)
            break;
        done += count;
    }
    if (!inputError.empty() && !failed) {
        // The samples were cut short: what was decoded stands, and the run says why it ended.
        session.reset();
        srd_library::TakeLog();
        return fail(inputError);
    }
    // A decoder that raises stops in its own thread; once the session is gone, its log is complete.
    session.reset();
    const std::vector<std::string> log = srd_library::TakeLog();
    std::string message;
    if (failed || !log.empty()) {
        message = "protocol decoder " + Quoted(stack[0].id) + (stack.size() > 1 ? " or one stacked on it" : "") +
                  " stopped with an error" + FirstLine(log);
        out.Write(decode_protocol::ErrorRecord{message});
        for (const std::string& entry : log) {
            std::size_t from = 0;
            for (std::size_t newline; (newline = entry.find('\n', from)) != std::string::npos; from = newline + 1)
                out.Write(decode_protocol::DetailRecord{entry.substr(from, newline - from)});
            if (from < entry.size())
                out.Write(decode_protocol::DetailRecord{entry.substr(from)});
        }
    }
    out.Write(decode_protocol::EndRecord{});
    if (!message.empty())
        return Failure{std::move(message)};
    return {};
}

}  // namespace srd_decoders
