#include "AnnotationDiff.h"

#include <cmath>
#include <cstddef>

namespace {

// How far ahead a run is searched for the annotation that brings both back in step.
constexpr std::size_t RESYNC_LOOKAHEAD = 64;

bool Alike(const DecodedLine& a, const DecodedLine& b, double tolerance)
{
    return a.row == b.row && a.text == b.text && std::abs(a.start - b.start) <= tolerance + 1e-9;
}

}  // namespace

std::vector<DiffLine> DiffAnnotations(const std::vector<DecodedLine>& golden, const std::vector<DecodedLine>& found,
                                      double tolerance)
{
    // Every annotation of both, marked: walked in step, and where they part, the nearest annotation
    // ahead in either run that the other one has now says which lines are left out or extra.
    std::vector<DiffLine> all;
    std::size_t i = 0, j = 0;
    while (i < golden.size() || j < found.size()) {
        if (i < golden.size() && j < found.size() && Alike(golden[i], found[j], tolerance)) {
            all.push_back({' ', golden[i]});
            ++i, ++j;
            continue;
        }
        std::size_t skipGolden = 0, skipFound = 0;
        for (std::size_t k = 1; k <= RESYNC_LOOKAHEAD && skipGolden == 0 && skipFound == 0; ++k) {
            if (i + k < golden.size() && j < found.size() && Alike(golden[i + k], found[j], tolerance))
                skipGolden = k;
            else if (j + k < found.size() && i < golden.size() && Alike(golden[i], found[j + k], tolerance))
                skipFound = k;
        }
        if (skipGolden == 0 && skipFound == 0)
            skipGolden = i < golden.size() ? 1 : 0, skipFound = j < found.size() ? 1 : 0;
        for (; skipGolden > 0; --skipGolden)
            all.push_back({'-', golden[i++]});
        for (; skipFound > 0; --skipFound)
            all.push_back({'+', found[j++]});
    }
    // The differences with one line of context each side.
    std::vector<DiffLine> listing;
    std::size_t shownUpTo = 0;  // the lines before it are listed or left out
    for (std::size_t k = 0; k < all.size(); ++k) {
        const bool changed = all[k].mark != ' ';
        const bool nearChange = (k > 0 && all[k - 1].mark != ' ') || (k + 1 < all.size() && all[k + 1].mark != ' ');
        if (!changed && !nearChange)
            continue;
        if (!listing.empty() && k > shownUpTo)
            listing.push_back({'@', {}});
        listing.push_back(all[k]);
        shownUpTo = k + 1;
    }
    return listing;
}
