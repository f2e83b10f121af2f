#pragma once
// One JSON object for --json, built key by key in the order the manual page lists the keys.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonObject {
public:
    JsonObject& Add(std::string_view key, std::string_view text);
    JsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
    JsonObject& Add(std::string_view key, double number);
    JsonObject& Add(std::string_view key, long long number);
    JsonObject& Add(std::string_view key, int number) { return Add(key, static_cast<long long>(number)); }
    JsonObject& Add(std::string_view key, bool value);
    JsonObject& AddNull(std::string_view key);
    JsonObject& Add(std::string_view key, const JsonObject& object);
    JsonObject& Add(std::string_view key, const std::vector<std::string>& texts);
    JsonObject& Add(std::string_view key, const std::vector<JsonObject>& objects);

    // "{...}" on one line.
    std::string Text() const { return "{" + members_ + "}"; }

private:
    JsonObject& Raw(std::string_view key, const std::string& value);
    std::string members_;
};
