#pragma once
// Which annotations are shown, as sigrok-cli's -A selects them: "uart=rx-data:tx-data,i2c".
// A name is an annotation class first, else a row (all its classes); a decoder without names
// shows all of its classes. Without a selection only the top decoder of the stack is shown.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decode/DecodeRun.h"

struct AnnotationFilter {
    // decoder id -> the classes shown; an empty set shows all.
    std::map<std::string, std::set<int>> shown;

    bool Shows(const Annotation& a) const;
};

struct ParsedFilter {
    AnnotationFilter filter;
    std::string error;
};

// selection may be empty: then the filter shows the top decoder of the stack.
ParsedFilter ParseAnnotationFilter(const std::string& selection, const std::vector<DecoderSetup>& stack);
