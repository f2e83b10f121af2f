#pragma once
// Tests only: the decoder module is loaded from this file instead of where the program looks for
// it. Call before the first use of any decoder; the module is loaded once per process.
#include <filesystem>

void LoadDecodersModuleFromForTests(const std::filesystem::path& file);
