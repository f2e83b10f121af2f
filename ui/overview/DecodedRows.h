#pragma once
// The decoder runs on screen laid out as the overview's rows under the traces: one row per
// annotation row of a decoder that has annotations, each with its annotations sorted by start so
// that a drawing looks up only the visible ones.
#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ScreenModel.h"

struct DecodedRow {
    int runId = 0;
    QString label;     // "uart: RX data"
    QString runLabel;  // "uart (RX=D3)": the run's, as its tooltip
    std::shared_ptr<const AnnotationStore> store;
    std::vector<std::uint32_t> annotations;  // indices into the store, by start sample
    std::uint64_t longest = 0;               // the length of the longest annotation, in samples

    // The part of `annotations` that may reach into the samples [first, end): every annotation in
    // those samples is in it, and a few around them may be too.
    std::pair<std::size_t, std::size_t> Around(std::uint64_t first, std::uint64_t end) const;
};

// The rows of one run, in its decoders' order and their rows' order.
std::vector<DecodedRow> DecodedRowsOf(const DecoderRun& run);

// The fill of an annotation's box, one of a fixed palette by its class.
QColor AnnotationColor(int annotationClass);
