#pragma once
// Option values between GVariant and the text a user types. Private to the decoder process.
#include <glib.h>

#include <optional>
#include <string>

#include "DecoderCatalog.h"

OptionType VariantOptionType(GVariant* value);
// "115200", "0.5", "none".
std::string VariantText(GVariant* value);
// A new floating GVariant of the type, or nullopt when the text is no value of it.
std::optional<GVariant*> VariantFromText(OptionType type, const std::string& text);
