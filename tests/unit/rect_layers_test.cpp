// Pictures as layers of filled rectangles, filled into pixels.
#include <gtest/gtest.h>

#include <vector>

#include "RectLayers.h"

TEST(RectLayers, RectanglesThatGoOnJoinAndEmptyOnesAreLeftOut)
{
    RectLayers layers;
    layers.Begin(1);
    layers.Add({0, 0, 2, 1});
    layers.Add({2, 0, 5, 1});  // goes on: joined
    layers.Add({6, 0, 7, 1});  // a gap
    layers.Add({7, 1, 8, 2});  // other rows
    layers.Add({3, 3, 3, 9});  // empty
    ASSERT_EQ(layers.Layers().size(), 1u);
    EXPECT_EQ(layers.Layers()[0].rects,
              (std::vector<PixelRect>{{0, 0, 5, 1}, {6, 0, 7, 1}, {7, 1, 8, 2}}));

    // A new picture starts with no layers; a new layer with no rectangles.
    layers.Clear();
    EXPECT_TRUE(layers.Layers().empty());
    layers.Begin(2);
    EXPECT_TRUE(layers.Layers()[0].rects.empty());
}

TEST(RectLayers, FillDrawsLaterLayersOverEarlierOnesWithinThePicture)
{
    // 40 x 3 pixels in rows of 44: the last four of each row are not the picture's. Rectangles
    // narrower and wider than the runs filled pixel by pixel.
    constexpr int kWidth = 40, kHeight = 3, kStride = 44;
    std::vector<std::uint32_t> pixels(kStride * kHeight, 0);
    RectLayers layers;
    layers.Begin(1);
    layers.Add({-5, -5, 50, 50});
    layers.Begin(2);
    layers.Add({1, 1, 3, 2});
    layers.Add({5, 1, 37, 3});
    FillLayers({pixels.data(), kStride, kWidth, kHeight}, layers.Layers());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kStride; ++x) {
            const bool second = (y == 1 && x >= 1 && x < 3) || (y >= 1 && x >= 5 && x < 37);
            const std::uint32_t want = x >= kWidth ? 0 : second ? 2 : 1;
            ASSERT_EQ(pixels[y * kStride + x], want) << x << "," << y;
        }
}
