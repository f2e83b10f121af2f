/*
 * Converts option values between GVariant and text in both directions. VariantOptionType maps a
 * variant's type to an OptionType: int64 to Integer, double to Float, anything else to String.
 * VariantText renders a variant as text. VariantFromText parses text into a new variant of a
 * chosen OptionType and refuses text that is not wholly a value of it. Doubles go through to_chars
 * and from_chars, so they print and parse the same in every locale.
 */
#include "VariantText.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

OptionType VariantOptionType(GVariant* value)
{
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64))
        return OptionType::Integer;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE))
        return OptionType::Float;
    // Every other type, including int32 or boolean variants, is treated as String.
    return OptionType::String;
}

std::string VariantText(GVariant* value)
{
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return g_variant_get_string(value, nullptr);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64))
        return std::to_string(g_variant_get_int64(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE)) {
        // Independent of the C locale: the window may run in a comma locale.
        char text[64];
        // With no format given, to_chars writes the shortest text that reads back as the same
        // double, so 0.5 becomes "0.5", never "0,5".
        const auto r = std::to_chars(text, text + sizeof text, g_variant_get_double(value));
        return std::string(text, r.ptr);
    }
    // Other types fall back to GVariant's own text form, without type annotations. The printed
    // string is newly allocated, so it is copied and then freed.
    gchar* printed = g_variant_print(value, FALSE);
    std::string text = printed;
    g_free(printed);
    return text;
}

std::optional<GVariant*> VariantFromText(OptionType type, const std::string& text)
{
    switch (type) {
    case OptionType::String:
        return g_variant_new_string(text.c_str());
    case OptionType::Integer: {
        // Base 0 as sigrok-cli reads it: 0x10 and 010 are numbers too.
        char* end = nullptr;
        // strtoll sets errno only on overflow, so it is cleared first to keep a stale ERANGE from
        // rejecting good text.
        errno = 0;
        const long long v = std::strtoll(text.c_str(), &end, 0);
        // Empty text leaves end on the terminating '\0' and would read as 0, so it is refused
        // separately. Text such as "12k" stops end at 'k' and is refused.
        if (text.empty() || *end != '\0' || errno == ERANGE)
            return std::nullopt;
        return g_variant_new_int64(v);
    }
    case OptionType::Float: {
        double v = 0;
        const char* last = text.data() + text.size();
        const auto r = std::from_chars(text.data(), last, v);
        // from_chars takes "1e3" as 1000 but refuses leading whitespace, a '+' sign and any
        // trailing characters.
        if (text.empty() || r.ec != std::errc() || r.ptr != last)
            return std::nullopt;
        return g_variant_new_double(v);
    }
    }
    // Reached only for a type value that none of the cases above handles.
    return std::nullopt;
}
