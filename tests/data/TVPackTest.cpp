// What the service and the catalog tool pack comes back through the program's own unpacking steps.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/TVArrUnit3.h"
#include "data/TVPackUnit.h"
#include "data/TVSerializeUnit.h"
#include "data/TVTransferUnit.h"

using namespace std::string_literals;

namespace {

const std::string kTestKey = "TestKeyPhrase16!";

std::string EveryByteValue() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes + "\0\0end"s;
}

// Bytes that do not compress, so the packed form spans many of Inflate's pieces.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(16);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

struct PackCase {
  const char* what;
  std::string text;
};

void PrintTo(const PackCase& c, std::ostream* out) { *out << c.what; }

class TVPackRoundTrip : public testing::TestWithParam<PackCase> {};

TEST_P(TVPackRoundTrip, UnpackGivesThePackedTextBack) {
  const std::string& text = GetParam().text;
  const std::string packed = TVPack::Pack(text, kTestKey);
  EXPECT_TRUE(TVPack::LooksPacked(packed));
  EXPECT_EQ(TVPack::Unpack(packed, kTestKey), text);
  EXPECT_EQ(TVPack::Pack(text, kTestKey), packed);  // the same text always packs to the same bytes
}

// Scrambled first, then compressed: inflating alone gives the scrambled text.
TEST_P(TVPackRoundTrip, ScramblesBeforeCompressing) {
  const std::string& text = GetParam().text;
  TVTransfer transfer;
  transfer.Buffer = TVPack::Pack(text, kTestKey);
  transfer.Inflate();
  std::string scrambled;
  TVTransfer::XorWithKey(text, kTestKey, scrambled);
  EXPECT_EQ(transfer.Buffer, scrambled);
}

// The start-up check's steps on a framed reply: unwrap, inflate within the reply limit, descramble.
TEST_P(TVPackRoundTrip, FramedPayloadUnpacksThroughTheServiceChecksSteps) {
  const std::string& text = GetParam().text;
  TVTransfer transfer;
  transfer.Buffer = TVPack::Frame(TVPack::Pack(text, kTestKey));
  ASSERT_TRUE(transfer.UnwrapFrame(kFrameName, kFrameName));
  transfer.Inflate(kMaxInflatedReplyBytes);
  std::string unpacked;
  transfer.Descramble(kTestKey, unpacked);
  EXPECT_EQ(unpacked, text);
}

INSTANTIATE_TEST_SUITE_P(Texts, TVPackRoundTrip,
                         testing::Values(PackCase{"empty", ""}, PackCase{"small", "0\r\nRock\r\n___end"},
                                         PackCase{"every_byte_value", EveryByteValue()},
                                         PackCase{"large", RandomBytes(3 * 1000 * 1000)}),
                         [](const testing::TestParamInfo<PackCase>& test) { return test.param.what; });

TEST(TVPackTest, FrameWritesTheMarkersOfTheName) {
  EXPECT_EQ(TVPack::Frame("x\0y"s), "AirwaveConsole:Beginx\0yAirwaveConsole:End"s);
  EXPECT_EQ(TVPack::Frame("", "Other"), "Other:BeginOther:End");
}

TEST(TVPackTest, PackedReplyReadsBackAsTheTable) {
  TVArr3 table;
  table.AddValue("name", "guest");
  table.AddValue("note", "a;b\r\n");
  TVTransfer transfer;
  transfer.Buffer = TVPack::PackReply(table, kTestKey);
  ASSERT_TRUE(transfer.UnwrapFrame(kFrameName, kFrameName));
  transfer.Inflate();
  std::string text;
  transfer.Descramble(kTestKey, text);
  const auto map = TVSerialize().Unserialize(text);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetValue("name"), "guest");
  EXPECT_EQ(map->GetValue("note"), "a;b\r\n");
}

TEST(TVPackTest, BlockTextDoesNotLookPacked) {
  for (const std::string& text : {""s, "x"s, "___begin_Rock\r\n"s, "0\r\nOldies\r\n"s, "\x78"s}) {
    EXPECT_FALSE(TVPack::LooksPacked(text)) << text;
  }
}

}  // namespace
