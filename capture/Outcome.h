#pragma once
// The one way an operation that can fail tells how it ended: `error` is empty when it was done, and
// otherwise one line that says why (in English, without the file's name: each front end words its
// own text around it). Results that carry more derive from it, and a failed one is built as a
// Failure, never by braces, so that a value cannot land in the wrong field.
#include <string>

struct Outcome {
    std::string error;

    bool Ok() const { return error.empty(); }
};

// Returned where a result is expected, it becomes that result, failed for `why`:
// `return Failure{"cannot read the archive"};`
struct Failure {
    std::string why;

    template <typename R>
    operator R() const
    {
        R result;
        result.error = why;
        return result;
    }
};
