/*
 * Checks, on image bytes built in memory, that type and sides are read from a file's header and
 * that a logo is kept or refused by its sides and its size in bytes. Three tables drive three
 * parameterised tests. The tables cut or overwrite the output of the fixture builders at fixed
 * offsets, so they depend on the byte layout those builders produce.
 */
#include <gtest/gtest.h>

#include <string>

#include "stations/LogoImage.h"
#include "tests/stations/LogoFixtures.h"

namespace {

using namespace logo_fixtures;
using awc::stations::ImageType;

struct HeaderCase {
  const char* name;
  std::string bytes;
  ImageType type;
  std::uint32_t width;
  std::uint32_t height;
};

class ReadImageHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// The ASSERT ends the test on an empty result, because the lines after it dereference the
// optional.
TEST_P(ReadImageHeaderTest, ReadsTheTypeAndSidesFromTheHeader) {
  const HeaderCase& c = GetParam();
  const auto header = awc::stations::ReadImageHeader(c.bytes);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->type, c.type);
  EXPECT_EQ(header->width, c.width);
  EXPECT_EQ(header->height, c.height);
}

// Unequal sides such as 1000 by 1001 show up a swap of width and height. 70000 does not fit in 16
// bits and must still be read, since the logo bounds belong to CheckLogo. For icons the largest
// entry counts: 16, 48 and 32 give 48. An entry side of 0 means 256, but a PNG inside is measured
// by its own header, hence 512 in the last row.
INSTANTIATE_TEST_SUITE_P(
    EachType, ReadImageHeaderTest,
    ::testing::Values(
        HeaderCase{"Png", Png(300, 200), ImageType::kPng, 300, 200},
        HeaderCase{"PngLargerThanALogo", Png(70000, 2), ImageType::kPng, 70000, 2},
        HeaderCase{"Gif", Gif(48, 32), ImageType::kGif, 48, 32},
        HeaderCase{"GifOlder", "GIF87a" + Le16(640) + Le16(480) + "\0\0\0", ImageType::kGif, 640, 480},
        HeaderCase{"JpegBaseline", Jpeg(120, 90), ImageType::kJpeg, 120, 90},
        HeaderCase{"JpegProgressiveAfterFillBytes", Jpeg(1000, 1001, true), ImageType::kJpeg, 1000, 1001},
        HeaderCase{"WebpLossy", WebpLossy(400, 300), ImageType::kWebp, 400, 300},
        HeaderCase{"WebpLossless", WebpLossless(16383, 1), ImageType::kWebp, 16383, 1},
        HeaderCase{"WebpExtended", WebpExtended(5000, 64), ImageType::kWebp, 5000, 64},
        HeaderCase{"IcoLargestBitmap", Ico({{16, "bitmap"}, {48, "bitmap"}, {32, "bitmap"}}), ImageType::kIco,
                   48, 48},
        HeaderCase{"IcoSideZeroIs256", Ico({{0, "bitmap"}}), ImageType::kIco, 256, 256},
        HeaderCase{"IcoWithPngInside", Ico({{16, "bitmap"}, {0, Png(512, 512)}}), ImageType::kIco, 512, 512}),
    logo_fixtures::CaseName<HeaderCase>);

struct RefusedCase {
  const char* name;
  std::string bytes;
};

class RefusedImageTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImageTest, IsNoImage) {
  EXPECT_EQ(awc::stations::ReadImageHeader(GetParam().bytes), std::nullopt);
}

// The offsets follow the formats. A PNG has 8 signature bytes, a 4-byte length and the chunk type
// at 12, so 20 bytes keep the width and lose the height. A lossy WebP has its start code at 23, a
// lossless one its signature at 20. A one-image icon has 22 bytes of directory, so 25 bytes leave
// 3 of the image's 6.
INSTANTIATE_TEST_SUITE_P(
    NotImages, RefusedImageTest,
    ::testing::Values(RefusedCase{"Empty", ""}, RefusedCase{"Html", kHtmlPage},
                      RefusedCase{"SvgWithScript", kSvgWithScript},
                      RefusedCase{"PngCutInItsHeader", Png(16, 16).substr(0, 20)},
                      RefusedCase{"PngWithoutIhdrFirst", Png(16, 16).replace(12, 4, "gAMA")},
                      RefusedCase{"PngOfWidthZero", Png(0, 16)}, RefusedCase{"GifCutShort", "GIF89a\x10"},
                      RefusedCase{"JpegWithScanBeforeFrame", "\xFF\xD8\xFF\xDA" + Be16(2) + "\xFF\xC0" +
                                                                 Be16(11) + "\x08" + Be16(16) + Be16(16) +
                                                                 "\1\1\x11"},
                      RefusedCase{"JpegCutBeforeItsFrame", Jpeg(16, 16).substr(0, 30)},
                      RefusedCase{"JpegWithAZeroLengthSegment", "\xFF\xD8\xFF\xE0" + Be16(0) + "\xFF\xC0"},
                      RefusedCase{"WebpOfAnUnknownChunk", Riff("VP8Z" + Le32(10) + std::string(10, '\0'))},
                      RefusedCase{"WebpLossyWithoutStartCode", WebpLossy(16, 16).replace(23, 3, "abc")},
                      RefusedCase{"WebpLosslessWithoutSignature", WebpLossless(16, 16).replace(20, 1, "x")},
                      RefusedCase{"IcoWithoutImages", Ico({})},
                      RefusedCase{"Cursor", Ico({{32, "bitmap"}}, 2)},
                      RefusedCase{"IcoWhoseImageLiesBeyondTheFile", Ico({{32, "bitmap"}}).substr(0, 25)},
                      RefusedCase{"IcoWithADamagedPngInside", Ico({{0, Png(64, 64).substr(0, 16)}})}),
    logo_fixtures::CaseName<RefusedCase>);

struct LogoCase {
  const char* name;
  std::string bytes;
  bool kept;
};

class CheckLogoTest : public ::testing::TestWithParam<LogoCase> {};

TEST_P(CheckLogoTest, KeepsOnlyImagesWithinTheBounds) {
  EXPECT_EQ(awc::stations::CheckLogo(GetParam().bytes).has_value(), GetParam().kept);
}

// The zeros go after the image, so the header at the front reads as before.
std::string PaddedTo(std::string bytes, std::size_t size) {
  bytes.resize(size, '\0');
  return bytes;
}

// Each limit is tried at its last allowed value and one past it: 1024 and 1025 for a side,
// kMaxLogoBytes and one more for the file. The icon's entry says 0, which is 256 and within
// bounds, so its refusal has to come from the 2000 by 2000 PNG inside.
INSTANTIATE_TEST_SUITE_P(
    Bounds, CheckLogoTest,
    ::testing::Values(LogoCase{"LargestSides", Png(1024, 1024), true},
                      LogoCase{"TooWide", Png(1025, 1), false},
                      LogoCase{"TooTall", WebpLossless(1, 1025), false},
                      LogoCase{"TwoThousandSquare", Png(2000, 2000), false},
                      LogoCase{"IcoWithALargePngInside", Ico({{0, Png(2000, 2000)}}), false},
                      LogoCase{"LargestFile", PaddedTo(Gif(16, 16), awc::stations::kMaxLogoBytes), true},
                      LogoCase{"FileOneByteTooLarge", PaddedTo(Gif(16, 16), awc::stations::kMaxLogoBytes + 1),
                               false},
                      LogoCase{"Svg", kSvgWithScript, false}),
    logo_fixtures::CaseName<LogoCase>);

}  // namespace
