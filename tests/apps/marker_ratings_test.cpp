#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "host/marker_ratings.h"
#include "kestro/backends/graphics/png_jpeg_codec.h"

namespace kestro::test {

namespace {

TEST(MarkerRatings, AKeptRatingBelongsToThePicturesPixelsSoAChangedPictureIsRatedAgain) {
    const auto page = backends::graphics::LoadImageFile(std::filesystem::path(KESTRO_SOURCE_DIR) /
                                                        "content/program/markers/page1.jpg");
    ASSERT_TRUE(page);
    host::MarkerRatings ratings;
    const auto first = ratings.Rate(*page);
    EXPECT_GE(first.score, 4);
    // The same size, every pixel grey: nothing for the recogniser to hold on to.
    auto flat = std::make_shared<engine::Texture>(*page);
    std::fill(flat->pixels().begin(), flat->pixels().end(), std::uint8_t{128});
    EXPECT_EQ(ratings.Rate(*flat).score, 0);
    EXPECT_EQ(ratings.Rate(*page).score, first.score);
    EXPECT_EQ(ratings.Rate(*page).found, first.found);

    // Two copies of one page look alike; the page beside the grey one does not.
    EXPECT_EQ(ratings.LookAlikes({page, page}).size(), 2u);
    EXPECT_TRUE(ratings.LookAlikes({page, flat}).empty());
}

}  // namespace

}  // namespace kestro::test
