#include "StaticTextCache.h"

namespace {
// Kept texts are dropped when this many gather (a long session of zooming).
constexpr int MOST_KEPT_TEXTS = 512;
}  // namespace

const QStaticText& StaticTextCache::operator()(const QString& text)
{
    auto found = texts_.find(text);
    if (found != texts_.end())
        return *found;
    if (texts_.size() >= MOST_KEPT_TEXTS)
        texts_.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    return *texts_.insert(text, laidOut);
}
