#pragma once
// tavrel-cli compare GOLDEN NEW: two captures compared as a test bench does, edge by edge on the
// channels both have (or those --channels names), or by their decoded annotations with -P.
// Exit 0 when they are alike, EXIT_DIFFERENT when not. Edge by edge the files stream past and
// only their edges are kept; the decoders get held samples.
#include "CliContext.h"

int RunCompare(CliContext& cli);
