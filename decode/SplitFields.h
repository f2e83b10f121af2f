#pragma once
// The fields of sigrok-cli's -P and -A words ("uart:rx=D3:baudrate=115200", "uart=rx-data:tx-data").
#include <sstream>
#include <string>
#include <vector>

// Every field between separators, empty ones included ("a::b:" gives "a", "", "b", "").
inline std::vector<std::string> SplitFields(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// The same without the empty fields.
inline std::vector<std::string> SplitNonEmptyFields(const std::string& text, char separator)
{
    std::vector<std::string> parts = SplitFields(text, separator);
    std::erase(parts, std::string());
    return parts;
}
