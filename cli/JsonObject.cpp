/*
 * Builds a JSON object as text by appending "key":value members to one string. Each Add formats
 * its value to JSON text and passes it to Raw, which places the commas and returns *this so that
 * calls chain. Nested objects and arrays are built from other JsonObjects' Text().
 */
#include "JsonObject.h"

#include <cmath>
#include <sstream>

#include "SafeText.h"

JsonObject& JsonObject::Raw(std::string_view key, const std::string& value)
{
    // The first member gets no comma before it.
    if (!members_.empty())
        members_ += ',';
    members_ += JsonString(key) + ":" + value;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) { return Raw(key, JsonString(text)); }

JsonObject& JsonObject::Add(std::string_view key, double number)
{
    // JSON has no NaN or infinity, so a non-finite number is written as null.
    if (!std::isfinite(number))
        return AddNull(key);
    std::ostringstream s;
    // 17 significant digits bring a double back exactly when read: 0.1 prints as
    // 0.10000000000000001.
    s.precision(17);
    s << number;
    return Raw(key, s.str());
}

JsonObject& JsonObject::Add(std::string_view key, long long number) { return Raw(key, std::to_string(number)); }

JsonObject& JsonObject::Add(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }

JsonObject& JsonObject::AddNull(std::string_view key) { return Raw(key, "null"); }

JsonObject& JsonObject::Add(std::string_view key, const JsonObject& object) { return Raw(key, object.Text()); }

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& texts)
{
    // An empty vector gives "[]"; each text is quoted through JsonString.
    std::string list;
    for (const std::string& t : texts) {
        if (!list.empty())
            list += ',';
        list += JsonString(t);
    }
    return Raw(key, "[" + list + "]");
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<JsonObject>& objects)
{
    std::string list;
    for (const JsonObject& o : objects) {
        if (!list.empty())
            list += ',';
        list += o.Text();
    }
    return Raw(key, "[" + list + "]");
}
