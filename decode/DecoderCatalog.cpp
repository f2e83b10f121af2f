/*
 * Lookups over a decoder's description, each a linear scan.
 */
#include "DecoderCatalog.h"

#include <algorithm>

int DecoderInfo::RowOfClass(int annotationClass) const
{
    // A class listed in several rows gets the first.
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (std::ranges::find(rows[r].classes, annotationClass) != rows[r].classes.end())
            return static_cast<int>(r);
    return -1;
}

bool DecoderInfo::ReadsSamples() const { return std::ranges::find(inputs, "logic") != inputs.end(); }
