/*
 * Parses a -A selection into an AnnotationFilter and answers whether an annotation passes it.
 * Entries are comma-separated; each is a decoder id, optionally followed by '=' and
 * colon-separated names. The first unknown decoder or name stops parsing and returns its error.
 */
#include "AnnotationFilter.h"

#include "DecoderCatalog.h"
#include "SplitFields.h"

bool AnnotationFilter::Shows(const std::string& decoder, int annotationClass) const
{
    if (all)
        return true;
    const auto it = shown.find(decoder);
    // A decoder absent from the map is hidden; a decoder present with an empty set shows all of
    // its classes.
    return it != shown.end() && (it->second.empty() || it->second.contains(annotationClass));
}

ParsedFilter ParseAnnotationFilter(const std::string& selection, const DecoderLookup& find)
{
    ParsedFilter parsed;
    parsed.filter.all = selection.empty();
    for (const std::string& entry : SplitNonEmptyFields(selection, ',')) {
        const std::size_t eq = entry.find('=');
        const std::string id = entry.substr(0, eq);
        const FoundDecoder found = find(id);
        if (!found.Ok()) {
            parsed.error = found.error;
            return parsed;
        }
        const DecoderInfo* info = found.info;
        // Creating the entry before any names are read lets a bare id show everything. A repeated
        // id shares the same set, so "uart,uart=rx-data" ends up showing only rx-data.
        std::set<int>& classes = parsed.filter.shown[id];
        if (eq == std::string::npos)
            continue;
        for (const std::string& name : SplitNonEmptyFields(entry.substr(eq + 1), ':')) {
            bool found = false;
            for (std::size_t c = 0; c < info->annotations.size() && !found; ++c)
                if (info->annotations[c].id == name) {
                    classes.insert(static_cast<int>(c));
                    found = true;
                }
            for (std::size_t r = 0; r < info->rows.size() && !found; ++r)
                if (info->rows[r].id == name) {
                    classes.insert(info->rows[r].classes.begin(), info->rows[r].classes.end());
                    found = true;
                }
            if (!found) {
                parsed.error = "protocol decoder '" + id + "' has no annotation class or row '" + name + "'";
                return parsed;
            }
        }
    }
    return parsed;
}
