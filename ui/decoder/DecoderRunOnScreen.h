#pragma once
// A finished decode as the screen model shares it: the stack's label, its decoders' rows and the
// annotations, which the decoder window and the overview read without copying.
#include <memory>
#include <vector>

#include "AnnotationStore.h"
#include "Capture.h"
#include "ChannelMap.h"
#include "ScreenModel.h"

// label: "uart (RX=D3)", the bottom decoder's channels by the names `names` gives them; a stacked
// decoder follows with " > ".
DecoderRun DecoderRunOnScreen(const std::vector<DecoderSetup>& stack, ChannelNameList names,
                              std::shared_ptr<const AnnotationStore> annotations);
