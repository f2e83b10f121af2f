#pragma once
// Tests only: the sigrok session module is loaded from this file instead of where the program
// looks for it. Call before the first save or open of a .sr file; the module is loaded once per
// process.
#include <filesystem>

void LoadSigrokSessionModuleFromForTests(const std::filesystem::path& file);
