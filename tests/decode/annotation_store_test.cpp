// The decoder window's compact store: what goes in comes out (texts of every kind, instances,
// classes, rows), and it keeps the first annotations up to its bounds, of count and of text.
#include <gtest/gtest.h>

#include "AnnotationStore.h"

namespace {

Annotation Make(std::uint64_t start, std::string instance, int cls, int row, std::vector<std::string> texts)
{
    const std::string decoder = instance.substr(0, instance.rfind('-'));
    return {start, start + 10, std::move(instance), decoder, cls, row, std::move(texts)};
}

TEST(AnnotationStore, GivesBackWhatItKeeps)
{
    const std::vector<Annotation> given = {
        Make(0, "uart-1", 0, 0, {"Start bit", "Start", "S"}),
        Make(5, "uart-1", 0, 0, {}),
        Make(7, "uart-1", 0, 0, {""}),
        Make(9, "uart-1", 2, -1, {"", "x"}),
        Make(UINT64_MAX - 10, "i2c-1", 7, 1, {"中文 text, with\ttab and\nnewline"}),
        Make(12, "uart-1", 0, 0, {"again"}),
    };
    AnnotationStore store;
    for (const Annotation& a : given)
        EXPECT_TRUE(store.Add(a));
    ASSERT_EQ(store.Size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store.At(i), given[i]);
        EXPECT_EQ(store.FirstText(i), given[i].texts.empty() ? "" : given[i].texts[0]);
    }
    // One kind per instance, class and row, numbered as they first come.
    ASSERT_EQ(store.Kinds().size(), 3u);
    EXPECT_EQ(store.KindIndex(5), 0u);
    EXPECT_EQ(store.KindOf(4).instance, "i2c-1");
    EXPECT_FALSE(store.Full());
}

TEST(AnnotationStore, KeepsTheFirstUpToItsBoundsOfCountAndText)
{
    AnnotationStore store;  // the window's bound
    const Annotation a = Make(1, "spi-1", 3, 1, {"0x5A"});
    std::size_t kept = 0;
    while (store.Add(a))
        ++kept;
    EXPECT_EQ(kept, AnnotationStore::MAX_ANNOTATIONS);
    EXPECT_GE(kept, 1'000'000u);
    EXPECT_TRUE(store.Full());
    EXPECT_EQ(store.Size(), kept);
    EXPECT_FALSE(store.Add(Make(2, "spi-1", 3, 1, {})));

    AnnotationStore bytes(100, 20);  // 20 bytes of text: two texts of 9 and their ends
    EXPECT_TRUE(bytes.Add(Make(0, "a-1", 0, 0, {"123456789"})));
    EXPECT_TRUE(bytes.Add(Make(1, "a-1", 0, 0, {"123456789"})));
    EXPECT_FALSE(bytes.Add(Make(2, "a-1", 0, 0, {"1"})));
    EXPECT_TRUE(bytes.Full());
    // Once full, nothing more is kept, not even what would still fit.
    EXPECT_FALSE(bytes.Add(Make(3, "a-1", 0, 0, {})));
    EXPECT_EQ(bytes.Size(), 2u);
}

}  // namespace
