#pragma once
// The annotations of a run kept compactly, for a window that lists, searches and sorts them: the
// sample numbers of each in one array, every text in one buffer, and its decoder instance, class
// and row as an index into a small table. 24 bytes per annotation besides its texts. It keeps
// up to a bound, which a run may reach: the first annotations are kept, the rest are not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DecodeTypes.h"

class AnnotationStore {
public:
    // At most this many annotations ...
    static constexpr std::size_t MAX_ANNOTATIONS = 1'000'000;
    // ... and this many bytes of their texts.
    static constexpr std::size_t MAX_TEXT_BYTES = std::size_t{256} << 20;

    explicit AnnotationStore(std::size_t maxAnnotations = MAX_ANNOTATIONS, std::size_t maxTextBytes = MAX_TEXT_BYTES);

    // Keeps the annotation; false, keeping nothing, once the store is full.
    bool Add(const Annotation& a);
    // An annotation was refused: the run gave more than the store keeps.
    bool Full() const { return full_; }
    std::size_t Size() const { return records_.size(); }
    std::size_t MaxAnnotations() const { return maxAnnotations_; }

    // What the annotations of one decoder instance, class and row share.
    struct Kind {
        std::string instance;  // "uart-1"
        std::string decoder;   // "uart"
        int annotationClass = 0;
        int row = -1;
    };
    const std::vector<Kind>& Kinds() const { return kinds_; }

    std::uint64_t Start(std::size_t i) const { return records_[i].start; }
    std::uint64_t End(std::size_t i) const { return records_[i].end; }
    std::size_t KindIndex(std::size_t i) const { return records_[i].packed & KIND_MASK; }
    const Kind& KindOf(std::size_t i) const { return kinds_[KindIndex(i)]; }
    // Every text of the annotation, longest first; the first one, empty when it has none.
    std::vector<std::string_view> Texts(std::size_t i) const;
    std::string_view FirstText(std::size_t i) const;
    // The annotation as a run gave it.
    Annotation At(std::size_t i) const;

private:
    static constexpr std::uint64_t KIND_MASK = 0xffff;
    struct Record {
        std::uint64_t start;
        std::uint64_t end;
        std::uint64_t packed;  // where its texts start in texts_ (<< 16), its kind
    };
    std::size_t TextsBegin(std::size_t i) const { return records_[i].packed >> 16; }
    std::size_t TextsEnd(std::size_t i) const { return i + 1 < records_.size() ? TextsBegin(i + 1) : texts_.size(); }
    std::size_t KindFor(const Annotation& a);

    std::size_t maxAnnotations_;
    std::size_t maxTextBytes_;
    std::vector<Record> records_;
    std::string texts_;  // each text followed by a NUL
    std::vector<Kind> kinds_;
    std::size_t lastKind_ = 0;
    bool full_ = false;
};
