// The installed decoders, described from libsigrokdecode's own records.
#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <set>

#include "SrdDecoders.h"
#include "SrdLibrary.h"
#include "VariantText.h"

namespace srd_decoders {
namespace {

// A null string from the library reads as empty, so fields it leaves unset become "".
std::string Text(const char* s) { return s ? s : ""; }

// Copies each string of the list in order; a null list gives an empty vector.
std::vector<std::string> Strings(const GSList* list)
{
    std::vector<std::string> out;
    for (const GSList* l = list; l; l = l->next)
        out.push_back(Text(static_cast<const char*>(l->data)));
    return out;
}

// Appends rather than replaces, so one DecoderInfo can take the required list and then the
// optional one, each entry marked by `required`.
void AddChannels(std::vector<DecoderChannel>& out, const GSList* list, bool required)
{
    for (const GSList* l = list; l; l = l->next) {
        const auto* ch = static_cast<const srd_channel*>(l->data);
        out.push_back({Text(ch->id), Text(ch->name), Text(ch->desc), required});
    }
}

}  // namespace

// Copies the library's record into the programs' own types, so nothing returned points into
// libsigrokdecode. Channels come required first, then optional.
DecoderInfo Describe(const srd_decoder& dec)
{
    DecoderInfo info;
    info.id = Text(dec.id);
    info.name = Text(dec.name);
    info.longName = Text(dec.longname);
    info.desc = Text(dec.desc);
    info.inputs = Strings(dec.inputs);
    info.outputs = Strings(dec.outputs);
    AddChannels(info.channels, dec.channels, true);
    AddChannels(info.channels, dec.opt_channels, false);
    for (const GSList* l = dec.options; l; l = l->next) {
        const auto* o = static_cast<const srd_decoder_option*>(l->data);
        // With no default in the library's record, the option stays a String with an empty
        // default; otherwise both its type and its default text come from that default's variant.
        DecoderOption option{Text(o->id), Text(o->desc), OptionType::String, "", {}};
        if (o->def) {
            option.type = VariantOptionType(o->def);
            option.defaultValue = VariantText(o->def);
        }
        for (const GSList* v = o->values; v; v = v->next)
            option.values.push_back(VariantText(static_cast<GVariant*>(v->data)));
        info.options.push_back(std::move(option));
    }
    for (const GSList* l = dec.annotations; l; l = l->next) {
        // Each annotation entry is a string array; its first two strings are kept, in that order.
        auto** pair = static_cast<char**>(l->data);
        info.annotations.push_back({Text(pair[0]), Text(pair[1])});
    }
    for (const GSList* l = dec.annotation_rows; l; l = l->next) {
        const auto* r = static_cast<const srd_decoder_annotation_row*>(l->data);
        AnnotationRow row{Text(r->id), Text(r->desc), {}};
        for (const GSList* c = r->ann_classes; c; c = c->next)
            row.classes.push_back(GPOINTER_TO_INT(c->data));
        info.rows.push_back(std::move(row));
    }
    return info;
}

DescribedDecoders Installed(const std::vector<std::string>& leftOut, const std::function<void(const std::string&)>& loading)
{
    if (Outcome started = srd_library::Start(); !started.Ok())
        return Failure{std::move(started.error)};
    DescribedDecoders listed;
    std::vector<DecoderInfo>& all = listed.decoders;
    // One decoder at a time, as the library's own load_all goes through its search path, each
    // said before it is loaded: the program that waits knows which one hangs, and asks again
    // without it. One that fails to load is left out of the list, the others still load.
    const std::set<std::string> skipped(leftOut.begin(), leftOut.end());
    // A new list of directories; it is freed below together with each path string.
    GSList* paths = srd_searchpaths_get();
    for (const GSList* p = paths; p; p = p->next) {
        GDir* dir = g_dir_open(static_cast<const char*>(p->data), 0, nullptr);
        if (!dir)
            continue;
        while (const gchar* entry = g_dir_read_name(dir)) {
            const std::string id = entry;
            // Names starting with '.' or '_' are passed over, as are those the caller left out.
            if (skipped.contains(id) || id.starts_with('.') || id.starts_with('_'))
                continue;
            loading(id);
            // The result is not checked: a decoder that fails is simply absent from
            // srd_decoder_list below.
            srd_library::Load(id);
        }
        g_dir_close(dir);
    }
    g_slist_free_full(paths, g_free);
    // Drops the errors of failed loads, so that a later call's TakeLog does not report them as its
    // own cause.
    srd_library::TakeLog();
    for (const GSList* l = srd_decoder_list(); l; l = l->next)
        all.push_back(Describe(*static_cast<const srd_decoder*>(l->data)));
    // Directory order is arbitrary, so the list is sorted by id.
    std::ranges::sort(all, {}, &DecoderInfo::id);
    return listed;
}

DescribedDecoders Described(const std::vector<std::string>& ids, const std::function<void(const std::string&)>& loading)
{
    if (Outcome started = srd_library::Start(); !started.Ok())
        return Failure{std::move(started.error)};
    DescribedDecoders described;
    for (const std::string& id : ids) {
        loading(id);
        // Load returns an already loaded decoder as is, so an id asked for twice is described
        // twice.
        if (const srd_library::LoadedDecoder loaded = srd_library::Load(id); loaded.Ok())
            described.decoders.push_back(Describe(*loaded.decoder));
        else
            described.missing.emplace_back(id, loaded.error);
    }
    return described;
}

}  // namespace srd_decoders
