#pragma once
// What this program records about a capture beyond what the field's formats hold: the
// operator's period, the time base, when it was read back, which chunks failed and where the
// pattern it was captured for holds. The
// .sr metadata and the VCD header both carry these keys, so a file opened again gives back
// the capture as it was, with nothing guessed. Keys and values hold no white space.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LogicData.h"

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// None for data without a rate: the other keys go only with the period.
KeyValues CaptureKeys(const LogicData& data);

// Takes the keys into the data; its sampling is set only when the keys are present. Returns false
// when none of them is present (a file of another tool); throws std::runtime_error with a one-line
// reason when one is malformed.
bool ApplyCaptureKeys(const std::map<std::string, std::string>& keys, LogicData& data);

// A double written so that reading it back gives the same double, in any locale.
std::string ExactNumber(double value);
