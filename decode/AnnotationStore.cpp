/*
 * Stores annotations as fixed-size records, one shared text buffer and a table of kinds. Add
 * measures the texts, checks both bounds, finds or appends the kind through KindFor, and packs the
 * text offset and kind index into one word. The readers unpack that word and take a record's texts
 * as the span up to the next record's offset.
 */
#include "AnnotationStore.h"

#include <algorithm>

AnnotationStore::AnnotationStore(std::size_t maxAnnotations, std::size_t maxTextBytes)
    : maxAnnotations_(maxAnnotations), maxTextBytes_(std::min<std::size_t>(maxTextBytes, std::size_t{1} << 47))
{
}

std::size_t AnnotationStore::KindFor(const Annotation& a)
{
    const auto same = [&](const Kind& k) {
        return k.annotationClass == a.annotationClass && k.row == a.row && k.instance == a.instance;
    };
    // Annotations of one kind tend to come in runs.
    if (lastKind_ < kinds_.size() && same(kinds_[lastKind_]))
        return lastKind_;
    const auto it = std::ranges::find_if(kinds_, same);
    if (it != kinds_.end())
        return lastKind_ = static_cast<std::size_t>(it - kinds_.begin());
    kinds_.push_back({a.instance, a.decoder, a.annotationClass, a.row});
    return lastKind_ = kinds_.size() - 1;
}

bool AnnotationStore::Add(const Annotation& a)
{
    std::size_t bytes = 0;
    for (const std::string& t : a.texts)
        bytes += t.size() + 1;
    // Each text costs its size plus the NUL appended after it. Once one annotation is refused, the
    // store stays full: later, smaller ones are refused too, and the kept annotations are a prefix
    // of the run.
    if (full_ || records_.size() >= maxAnnotations_ || texts_.size() + bytes > maxTextBytes_) {
        full_ = true;
        return false;
    }
    const std::size_t kind = KindFor(a);
    // Only a kind appended just now can exceed the 16-bit mask, so it is removed again. lastKind_
    // may then point past the table, which the size check in KindFor guards against.
    if (kind > KIND_MASK) {
        kinds_.pop_back();
        full_ = true;
        return false;
    }
    records_.push_back({a.start, a.end, (std::uint64_t{texts_.size()} << 16) | kind});
    for (const std::string& t : a.texts) {
        // A NUL ends each text; one inside a text ends it there.
        texts_.append(std::string_view(t).substr(0, t.find('\0')));
        texts_.push_back('\0');
    }
    return true;
}

std::vector<std::string_view> AnnotationStore::Texts(std::size_t i) const
{
    std::vector<std::string_view> texts;
    const std::string_view all = std::string_view(texts_).substr(TextsBegin(i), TextsEnd(i) - TextsBegin(i));
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t nul = all.find('\0', at);
        texts.push_back(all.substr(at, nul - at));
        at = nul + 1;
    }
    return texts;
}

std::string_view AnnotationStore::FirstText(std::size_t i) const
{
    const std::size_t begin = TextsBegin(i);
    if (begin == TextsEnd(i))
        return {};
    const std::string_view rest = std::string_view(texts_).substr(begin);
    return rest.substr(0, rest.find('\0'));
}

Annotation AnnotationStore::At(std::size_t i) const
{
    const Kind& k = KindOf(i);
    Annotation a{Start(i), End(i), k.instance, k.decoder, k.annotationClass, k.row, {}};
    for (const std::string_view t : Texts(i))
        a.texts.emplace_back(t);
    return a;
}
