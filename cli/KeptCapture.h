#pragma once
// A capture taken but not written where -o asked (a full disk, a rename the folder refused, a
// standard output that failed) is never thrown away: it is kept in the history, as the window
// keeps every read-back, or else beside the file asked for.
#include <string>

#include "LogicData.h"

struct KeptCapture {
    std::string path;   // where it is now; empty when it could not be kept anywhere
    std::string error;  // why not, then
};
// target is -o's value ("-" for standard output).
KeptCapture KeepUnwrittenCapture(const LogicData& capture, const std::string& target);
