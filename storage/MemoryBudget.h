#pragma once
// How much memory the samples of a file may take when they are held: half of what the machine has
// free now (the rest is for the window's copies of them, the filter's and the writers'), and
// within the address space the process may still take (ulimit -v). A file beyond it is refused
// with one line before its samples are read, instead of ending the program out of memory.
#include <cstdint>
#include <string>

// The bytes of samples that may be held now.
std::uint64_t MemoryForSamples();

// Why samples of `bytes` are not held within `budget`.
std::string MemoryRefusal(std::uint64_t bytes, std::uint64_t budget);

// What a reader says when memory ran out all the same.
inline constexpr const char* OUT_OF_MEMORY = "out of memory while reading the file";
