#pragma once
// Work over many independent items shared between the processor's cores: a long recording's
// summary and its measurements take a tenth of a second each on one core, which the operator
// waits for when a file opens. Short work stays on the calling thread, where a thread would cost
// more than it saves.
#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// Calls work(first, end) over consecutive parts of [0, count), on up to four threads when each
// part has at least `fewestPerThread` items; the calling thread takes the first part and returns
// when all are done. `work` must touch nothing that another part touches.
template <typename Work>
void ShareWork(std::size_t count, std::size_t fewestPerThread, Work&& work)
{
    const std::size_t cores = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    const std::size_t parts = std::clamp<std::size_t>(count / std::max<std::size_t>(fewestPerThread, 1), 1, std::min<std::size_t>(cores, 4));
    if (parts <= 1) {
        work(std::size_t{0}, count);
        return;
    }
    const auto begin = [&](std::size_t part) { return count * part / parts; };
    std::vector<std::jthread> helpers;
    helpers.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part)
        helpers.emplace_back([&work, first = begin(part), end = begin(part + 1)] { work(first, end); });
    work(std::size_t{0}, begin(1));
}
