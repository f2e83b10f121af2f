/*
 * Turns one decoder run into display rows and answers which annotations of a row may reach a range
 * of samples. Rows are matched to the store's annotation kinds by decoder and row index.
 * Annotations whose kind matches no row are dropped, as are rows left without annotations. Each
 * row's `longest` bounds how far back a range lookup must start.
 */
#include "DecodedRows.h"

#include <algorithm>
#include <array>

std::pair<std::size_t, std::size_t> DecodedRow::Around(std::uint64_t first, std::uint64_t end) const
{
    const auto startOf = [this](std::uint32_t i) { return store->Start(i); };
    // An annotation that starts more than the longest one before the range ends before it.
    const std::uint64_t from = first > longest ? first - longest : 0;
    const auto begin = std::ranges::lower_bound(annotations, from, {}, startOf);
    // stop is the first annotation starting at or after `end`; no annotation from there on can
    // reach into the range.
    const auto stop = std::ranges::lower_bound(begin, annotations.end(), end, {}, startOf);
    return {static_cast<std::size_t>(begin - annotations.begin()), static_cast<std::size_t>(stop - annotations.begin())};
}

std::vector<DecodedRow> DecodedRowsOf(const DecoderRun& run)
{
    std::vector<DecodedRow> rows(run.rows.size());
    if (!run.annotations)
        return {};
    const AnnotationStore& store = *run.annotations;
    // Each kind of annotation to its row, found once rather than per annotation.
    std::vector<int> rowOfKind;
    for (const AnnotationStore::Kind& k : store.Kinds()) {
        const auto it = std::ranges::find_if(
            run.rows, [&](const DecodedRowName& r) { return r.decoder == k.decoder && r.row == k.row; });
        rowOfKind.push_back(it == run.rows.end() ? -1 : static_cast<int>(it - run.rows.begin()));
    }
    for (std::size_t i = 0; i < store.Size(); ++i) {
        const int r = rowOfKind[store.KindIndex(i)];
        if (r < 0)
            continue;
        DecodedRow& row = rows[static_cast<std::size_t>(r)];
        row.annotations.push_back(static_cast<std::uint32_t>(i));
        // The min makes an end before its start count as length 0 rather than a huge unsigned
        // value.
        row.longest = std::max(row.longest, store.End(i) - std::min(store.Start(i), store.End(i)));
    }
    std::vector<DecodedRow> shown;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        DecodedRow& row = rows[r];
        if (row.annotations.empty())
            continue;
        row.runId = run.id;
        row.label = QString::fromStdString(run.rows[r].decoder + ": " + run.rows[r].desc);
        row.runLabel = QString::fromStdString(run.label);
        row.store = run.annotations;
        // Decoders give an annotation when it ends, so a long one may come after shorter ones
        // that start later.
        const auto byStart = [&store](std::uint32_t a, std::uint32_t b) { return store.Start(a) < store.Start(b); };
        // Sorts only when needed; the sort is stable, so equal starts keep the store's order.
        if (!std::ranges::is_sorted(row.annotations, byStart))
            std::ranges::stable_sort(row.annotations, byStart);
        shown.push_back(std::move(row));
    }
    return shown;
}

QColor AnnotationColor(int annotationClass)
{
    static constexpr std::array<QRgb, 10> PALETTE = {0xfff7a35c, 0xff8bc34a, 0xff64b5f6, 0xffba68c8, 0xffffd54f,
                                                     0xff4db6ac, 0xffe57373, 0xffa1887f, 0xff90a4ae, 0xfff06292};
    const auto n = static_cast<int>(PALETTE.size());
    // The double modulo also maps negative classes into the palette: -1 gives the last colour.
    return QColor::fromRgb(PALETTE[static_cast<std::size_t>(((annotationClass % n) + n) % n)]);
}
