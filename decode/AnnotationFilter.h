#pragma once
// Which annotations are shown, as sigrok-cli's -A selects them: "uart=rx-data:tx-data,i2c".
// A name is an annotation class first, else a row (all its classes); a decoder without names
// shows all of its classes. Without a selection every decoder of the stack is shown.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DecodeTypes.h"
#include "DecoderCatalog.h"
#include "Outcome.h"

struct AnnotationFilter {
    bool all = true;
    // When not all: decoder id -> the classes shown; an empty set shows all of them.
    std::map<std::string, std::set<int>> shown;

    bool Shows(const Annotation& a) const { return Shows(a.decoder, a.annotationClass); }
    bool Shows(const std::string& decoder, int annotationClass) const;
};

// Failed when the selection was not understood.
struct ParsedFilter : Outcome {
    ParsedFilter() = default;
    AnnotationFilter filter;
};

// An empty selection shows everything. Each decoder named is looked up (it must be installed).
ParsedFilter ParseAnnotationFilter(const std::string& selection, const DecoderLookup& find);
// The same with the programs' catalog (FindDecoder).
inline ParsedFilter ParseAnnotationFilter(const std::string& selection) { return ParseAnnotationFilter(selection, FindDecoder); }
