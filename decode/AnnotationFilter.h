#pragma once
// Which annotations are shown, as sigrok-cli's -A selects them: "uart=rx-data:tx-data,i2c".
// A name is an annotation class first, else a row (all its classes); a decoder without names
// shows all of its classes. Without a selection every decoder of the stack is shown.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DecodeRun.h"

struct AnnotationFilter {
    bool all = true;
    // When not all: decoder id -> the classes shown; an empty set shows all of them.
    std::map<std::string, std::set<int>> shown;

    bool Shows(const Annotation& a) const;
};

struct ParsedFilter {
    AnnotationFilter filter;
    std::string error;
};

// An empty selection shows everything.
ParsedFilter ParseAnnotationFilter(const std::string& selection);
