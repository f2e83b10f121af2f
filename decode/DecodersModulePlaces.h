#pragma once
// Where this build's programs look for the protocol decoder module (modules/ProgramModule.h).
#include "ProgramModule.h"

// This build's places, as CMake configured them.
const ModulePlaces& BuiltDecodersModulePlaces();
