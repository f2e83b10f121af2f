#pragma once
// A JUnit XML report of one check, as CI servers read it: testsuites / testsuite / testcase, and a
// <failure message="..."> with the difference when the check failed. Written atomically.
#include <optional>
#include <string>

#include "CaptureFiles.h"

struct JunitCase {
    std::string suite;  // "tavrel-cli compare"
    std::string name;   // "golden.sr vs new.sr"
    double seconds = 0;
    std::optional<std::string> failure;  // the one-line message; none when it passed
    std::string details;                 // the failure's text (the listing)
};

std::string JunitXml(const JunitCase& c);
// Writes the report to path whole or not at all.
SaveResult WriteJunitReport(const std::string& path, const JunitCase& c);
