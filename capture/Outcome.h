#pragma once
// The one way an operation that can fail tells how it ended: `error` is empty when it was done, and
// otherwise one line that says why (in English, without the file's name: each front end words its
// own text around it). Results that carry more derive from it and are built through Failed(), never
// by braces, so that a value cannot land in the wrong field.
#include <string>
#include <utility>

struct Outcome {
    std::string error;

    bool Ok() const { return error.empty(); }
};

// A result of type R that failed for `why`.
template <typename R>
R Failed(std::string why)
{
    R result;
    result.error = std::move(why);
    return result;
}
