/*
 * Defines FUZZ_CHECK, which prints the failed condition with its file and line to stderr and
 * aborts.
 */
#pragma once
// A broken invariant stops the fuzzer with the input that broke it.
#include <cstdio>
#include <cstdlib>

// The do/while(0) wrapper makes the macro one statement, so it works after an unbraced if followed
// by else.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
