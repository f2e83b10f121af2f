// A run of a decoder stack through a libsigrokdecode session.
#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <memory>
#include <mutex>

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
    // The table frees its keys with g_free, so every key must be g_strdup'd. It unrefs each value,
    // so every value inserted must carry a full reference of its own.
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
    // With no newline, find returns npos and substr keeps the whole first line.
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
    // The first bad option ends the loop with error set and a null table returned. Values already
    // inserted are released when the table is destroyed.
    for (const auto& [id, text] : setup.options) {
        const srd_decoder_option* o = FindOption(dec, id);
        if (!o) {
            error = who + " has no option " + Quoted(id);
            return nullptr;
        }
        // An option without a default value is parsed as a string, so it keeps the text exactly as
        // typed.
        const OptionType type = o->def ? VariantOptionType(o->def) : OptionType::String;
        const std::optional<GVariant*> value = VariantFromText(type, text);
        if (!value) {
            // Parsing as String never fails, so only Integer and Float options reach this message.
            error = "option " + Quoted(id) + " of " + who + " needs " +
                    (type == OptionType::Integer ? "a whole number" : "a number") + ", not " + Quoted(text);
            return nullptr;
        }
        // The new variant is floating. Sinking it gives the reference that the table takes over,
        // or that the unref below releases.
        g_variant_ref_sink(*value);
        if (o->values) {
            std::vector<std::string> allowed;
            bool found = false;
            for (const GSList* v = o->values; v; v = v->next) {
                auto* candidate = static_cast<GVariant*>(v->data);
                allowed.push_back(VariantText(candidate));
                // The loop keeps going after a match, so that allowed lists every value for the
                // error message.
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

HashTable ChannelTable(const srd_decoder& dec, const DecoderSetup& setup, std::string& error)
{
    HashTable table = NewVariantTable();
    const std::string who = "protocol decoder " + Quoted(setup.id);
    for (const auto& [id, index] : setup.channels) {
        if (!FindChannel(dec.channels, id) && !FindChannel(dec.opt_channels, id)) {
            error = who + " has no channel " + Quoted(id);
            return nullptr;
        }
        // The index must lie in [0, CHANNEL_COUNT); negative indices and indices past the
        // capture's channels are refused.
        if (index < 0 || index >= CHANNEL_COUNT) {
            error = "channel " + Quoted(id) + " of " + who + " is mapped to no channel of the capture";
            return nullptr;
        }
        g_hash_table_insert(table.get(), g_strdup(id.c_str()), g_variant_ref_sink(g_variant_new_int32(index)));
    }
    // Every required channel must be mapped. Optional channels (opt_channels) may be left out.
    for (const GSList* l = dec.channels; l; l = l->next) {
        const auto* ch = static_cast<const srd_channel*>(l->data);
        if (!setup.channels.contains(ch->id)) {
            error = who + " needs its channel " + Quoted(ch->id) + " (" + ch->name + "), which is not mapped";
            return nullptr;
        }
    }
    return table;
}

// The rows of every decoder in the stack, by annotation class; filled before the run.
struct Collector {
    // Guards annotations. OnAnnotation appends under it, and Run takes it again before moving the
    // list out.
    std::mutex mutex;
    std::vector<Annotation> annotations;
    // For each decoder, the row index of each annotation class, or -1 when no row lists that
    // class.
    std::map<const srd_decoder*, std::vector<int>> rowOfClass;
};

std::vector<int> RowsByClass(const srd_decoder& dec)
{
    // Example: rows {0,1} and {1,2} map class 0 to row 0, class 1 to row 0 (the first row wins)
    // and class 2 to row 1.
    std::vector<int> rows(g_slist_length(dec.annotations), -1);
    int r = 0;
    for (const GSList* l = dec.annotation_rows; l; l = l->next, ++r) {
        const auto* row = static_cast<const srd_decoder_annotation_row*>(l->data);
        for (const GSList* c = row->ann_classes; c; c = c->next) {
            // Class numbers are stored in the list as pointer-sized integers. Numbers outside the
            // decoder's class count are skipped.
            const int cls = GPOINTER_TO_INT(c->data);
            if (cls >= 0 && cls < static_cast<int>(rows.size()) && rows[cls] < 0)
                rows[cls] = r;
        }
    }
    return rows;
}

void OnAnnotation(srd_proto_data* pdata, void* data)
{
    auto* collector = static_cast<Collector*>(data);
    const auto* pda = static_cast<const srd_proto_data_annotation*>(pdata->data);
    const srd_decoder_inst* di = pdata->pdo->di;
    Annotation a;
    a.start = pdata->start_sample;
    a.end = pdata->end_sample;
    a.instance = di->inst_id;
    a.decoder = di->decoder->id;
    a.annotationClass = pda->ann_class;
    // ann_text is a null-terminated array, and every string in it is kept.
    for (char** t = pda->ann_text; t && *t; ++t)
        a.texts.emplace_back(*t);
    std::lock_guard lock(collector->mutex);
    const std::vector<int>& rows = collector->rowOfClass[di->decoder];
    // A class with no entry leaves the row at Annotation's default value.
    if (a.annotationClass >= 0 && a.annotationClass < static_cast<int>(rows.size()))
        a.row = rows[static_cast<std::size_t>(a.annotationClass)];
    collector->annotations.push_back(std::move(a));
}

struct SessionDeleter {
    void operator()(srd_session* s) const { srd_session_destroy(s); }
};

}  // namespace

DecodeResult Run(const Capture& capture, const std::vector<DecoderSetup>& stack, const DecodeControl& control)
{
    DecodeResult result;
    if (stack.empty()) {
        result.error = "no protocol decoder was chosen";
        return result;
    }
    // Held until Run returns, so Start, Load and the whole session run under the lock, as the
    // library's state requires.
    auto lock = srd_library::Lock();
    if (!srd_library::Start(&result.error))
        return result;
    // Discards lines logged by earlier calls, so the errors reported here belong to this run.
    srd_library::TakeLog();

    srd_session* raw = nullptr;
    if (srd_session_new(&raw) != SRD_OK) {
        result.error = WithLog("the protocol decoder session could not be made");
        return result;
    }
    // From here on, every early return destroys the session.
    std::unique_ptr<srd_session, SessionDeleter> session(raw);
    Collector collector;

    srd_decoder_inst* below = nullptr;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        const DecoderSetup& setup = stack[i];
        srd_decoder* dec = srd_library::Load(setup.id, &result.error);
        if (!dec)
            return result;
        // Filled before the session starts, so callbacks only look rows up. Two entries of the
        // same decoder share one map entry.
        collector.rowOfClass[dec] = RowsByClass(*dec);
        HashTable options = OptionTable(*dec, setup, result.error);
        if (!options)
            return result;
        srd_decoder_inst* di = srd_inst_new(session.get(), setup.id.c_str(), options.get());
        if (!di) {
            result.error = WithLog("protocol decoder " + Quoted(setup.id) + " could not be set up");
            return result;
        }
        // Only the bottom decoder reads capture channels. Each decoder above reads the output of
        // the instance just below it.
        if (i == 0) {
            HashTable channels = ChannelTable(*dec, setup, result.error);
            if (!channels)
                return result;
            if (srd_inst_channel_set_all(di, channels.get()) != SRD_OK) {
                result.error = WithLog("the channels of protocol decoder " + Quoted(setup.id) + " could not be set");
                return result;
            }
        } else {
            if (!setup.channels.empty()) {
                result.error = "protocol decoder " + Quoted(setup.id) +
                               " reads the decoder below it, not channels of the capture";
                return result;
            }
            // below is the previous iteration's instance, so the stack is built bottom first in
            // the order given.
            if (srd_inst_stack(session.get(), below, di) != SRD_OK) {
                result.error = WithLog("protocol decoder " + Quoted(setup.id) + " cannot be stacked on " +
                                       Quoted(stack[i - 1].id));
                return result;
            }
        }
        below = di;
    }

    srd_pd_output_callback_add(session.get(), SRD_OUTPUT_ANN, OnAnnotation, &collector);
    // The sample rate is set before the session starts, so the decoders have it when they begin.
    srd_session_metadata_set(session.get(), SRD_CONF_SAMPLERATE, g_variant_new_uint64(DecodeSampleRate(capture)));
    if (srd_session_start(session.get()) != SRD_OK) {
        result.error = WithLog("protocol decoder " + Quoted(stack[0].id) + " could not start");
        return result;
    }

    const std::uint64_t total = capture.samples.size();
    // A chunk size of 0 is taken as 1, so the loop always advances.
    const std::uint64_t chunk = std::max<std::uint64_t>(control.chunkSamples, 1);
    bool failed = false;
    // Example: 10000 samples in chunks of 4096 are sent as [0,4096), [4096,8192) and [8192,10000).
    for (std::uint64_t at = 0; at < total && !failed; at += chunk) {
        // Cancellation is checked before each chunk, and only when a flag is supplied. Chunks
        // already sent keep their annotations.
        if (control.cancel && control.cancel->load()) {
            result.cancelled = true;
            srd_session_terminate_reset(session.get());
            break;
        }
        const std::uint64_t end = std::min(total, at + chunk);
        // Sample numbers are absolute. A unit size of 1 means one byte per sample carries every
        // channel.
        failed = srd_session_send(session.get(), at, end, capture.samples.data() + at, end - at, 1) != SRD_OK;
        if (!failed && control.progress)
            control.progress(end, total);
    }
    // A decoder that raises stops in its own thread; once the session is gone, its log is complete.
    session.reset();
    const std::vector<std::string> log = srd_library::TakeLog();
    // Any logged line counts as a failure, even when every send succeeded, because a decoder that
    // raises does not fail the send.
    if (failed || !log.empty()) {
        // Only the bottom decoder is named. With a stack, the message notes that one above it may
        // be the cause.
        result.error = "protocol decoder " + Quoted(stack[0].id) + (stack.size() > 1 ? " or one stacked on it" : "") +
                       " stopped with an error";
        result.error += FirstLine(log);
        for (const std::string& line : log)
            result.details += line + "\n";
    }
    // The session is gone, so no callback can still append while the list is moved out.
    std::lock_guard collected(collector.mutex);
    result.annotations = std::move(collector.annotations);
    return result;
}

}  // namespace srd_decoders
