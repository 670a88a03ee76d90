/*
 * Exercises what TVTransfer does to the bytes in its Buffer without a network: stripping a begin
 * and end frame, inflating, and XOR with a repeating key. The pipeline tests run LoadResource,
 * Inflate and Descramble in that order, each step working on what the one before left in Buffer.
 * Expected results come from literal rows, from fixture files, or from data the tests compute or
 * pack themselves.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "data/TVDataUnit.h"
#include "data/TVPackUnit.h"
#include "data/TVTransferUnit.h"
#include "platform/resources/PlatformResources.h"

using namespace std::string_literals;

namespace {

const std::string kTestKey = "TestKeyPhrase16!";

// Binary mode keeps the bytes exactly as stored. A missing file is recorded as a failure, but the
// caller still goes on with an empty string.
std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(AWC_FIXTURES_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

// One row: the Buffer before the call, the result expected from UnwrapFrame, and the Buffer
// expected afterwards, which is the whole input again when no frame was found.
struct FrameCase {
  std::string buffer;
  bool framed;
  std::string inner;
};

// A failing row names its case instead of showing the bytes of the struct.
static void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.buffer) << (c.framed ? " framed, inner " : " not framed, left ")
      << testing::PrintToString(c.inner);
}

class UnwrapFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(UnwrapFrameTest, Markers) {
  TVTransfer transfer;
  transfer.Buffer = GetParam().buffer;
  EXPECT_EQ(transfer.UnwrapFrame("AirwaveConsole", "AirwaveConsole"), GetParam().framed);
  EXPECT_EQ(transfer.Buffer, GetParam().inner);
}

// A frame counts only if its markers stand at the very start and very end in exact case, so a
// leading space, a byte order mark, a trailing line end or capitals leave Buffer untouched. An end
// marker inside the content stays, as only the last one is removed. The s suffix keeps the zero
// byte that a plain literal would end at.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnwrapFrameTest,
    testing::Values(FrameCase{"AirwaveConsole:BeginAirwaveConsole:End", true, ""},
                    FrameCase{"AirwaveConsole:Beginx\0yAirwaveConsole:End"s, true, "x\0y"s},
                    FrameCase{"AirwaveConsole:BeginaAirwaveConsole:EndbAirwaveConsole:End", true,
                              "aAirwaveConsole:Endb"},
                    FrameCase{" AirwaveConsole:BeginxAirwaveConsole:End", false,
                              " AirwaveConsole:BeginxAirwaveConsole:End"},
                    FrameCase{"\xEF\xBB\xBF"
                              "AirwaveConsole:BeginxAirwaveConsole:End",
                              false,
                              "\xEF\xBB\xBF"
                              "AirwaveConsole:BeginxAirwaveConsole:End"},
                    FrameCase{"AirwaveConsole:BeginxAirwaveConsole:End\r\n", false,
                              "AirwaveConsole:BeginxAirwaveConsole:End\r\n"},
                    FrameCase{"AirwaveConsole:BeginxAIRWAVECONSOLE:END", false,
                              "AirwaveConsole:BeginxAIRWAVECONSOLE:END"},
                    FrameCase{"AirwaveConsole:Begin", false, "AirwaveConsole:Begin"},
                    FrameCase{"", false, ""}));

TEST(TVTransferTest, UnwrapFrameWithOverlappingMarkers) {
  TVTransfer transfer;
  transfer.Buffer = "X:BeginX:End";
  EXPECT_TRUE(transfer.UnwrapFrame("X", "X"));
  EXPECT_EQ(transfer.Buffer, "");
  // The markers are 8 and 9 characters long but the text has only 12, so they share the 5 of
  // "Begin". The length left between them would be 12 - 8 - 9 = -5, which has to come out as empty
  // content.
  transfer.Buffer = "AB:Begin:End";
  EXPECT_TRUE(transfer.UnwrapFrame("AB", "Begin"));  // "Begin:End" overlaps "AB:Begin"
  EXPECT_EQ(transfer.Buffer, "");
}

TEST(TVTransferTest, XorWithKey) {
  std::string text = "unchanged";
  TVTransfer::XorWithKey("", kTestKey, text);
  EXPECT_EQ(text, "");
  // Zero bytes XORed with the key give the key itself, so the first 16 results spell it out. The
  // 17th wraps round to the key's first letter: 'T' with 1 gives 'U'. Applying the same key again
  // restores the data.
  const std::string data = std::string(16, '\0') + "\x01";
  TVTransfer::XorWithKey(data, kTestKey, text);
  EXPECT_EQ(text.size(), 17u);
  EXPECT_EQ(text.substr(0, 16), kTestKey);
  EXPECT_EQ(text[16], static_cast<char>(kTestKey[0] ^ 1));
  std::string back;
  TVTransfer::XorWithKey(text, kTestKey, back);
  EXPECT_EQ(back, data);
  EXPECT_THROW(TVTransfer::XorWithKey("data", "", text), std::invalid_argument);
}

// Long data goes through the whole-block path; keys of any length repeat byte by byte.
TEST(TVTransferTest, XorWithKeyMatchesByteByByteOnLongData) {
  std::string data;
  // As 131 is odd, the products run through all 256 byte values before they repeat.
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 131 % 256);
  // The key lengths are 16, 1, 3 and 601. None but 1 divides 5000, so the data also ends in the
  // middle of a key: 312 rounds of 16 leave 8 bytes over.
  for (const std::string& key :
       {kTestKey, std::string("k"), std::string("abc"), std::string(600, '\x5A') + "q"}) {
    std::string expected = data;
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] = static_cast<char>(expected[i] ^ key[i % key.size()]);
    std::string text;
    TVTransfer::XorWithKey(data, key, text);
    EXPECT_EQ(text, expected) << key.size();
  }
}

TEST(TVTransferTest, PackedCatalogPipeline) {
  platform::RegisterResource("DATA_TEST_PACKED", Fixture("packed-catalog.bin"));
  TVTransfer transfer;
  std::string text;
  transfer.LoadResource("DATA_TEST_PACKED", text);
  EXPECT_EQ(text, Fixture("packed-catalog.bin"));
  transfer.Inflate();
  transfer.Descramble(kTestKey, text);
  EXPECT_EQ(
      text,
      "___begin_Pop/Rock\r\n0\r\nOldies\r\n1\r\n80s\r\n2\r\nDisco\r\n___end\r\n___begin_News\r\n___end");
  // Descramble has left the plain text in Buffer as well as in text, so the catalog can be read
  // from there. Its lines pair up as key and value, which puts Disco under "2", and the group is
  // found despite the different case.
  const TVArr3Ptr catalog = TVDataMng().ReadText(transfer.Buffer);
  EXPECT_EQ(catalog->GetGroup("pop/rock")->GetValue("2"), "Disco");
  platform::UnregisterResource("DATA_TEST_PACKED");
  // Once unregistered, the name must no longer resolve, which also keeps the resource from
  // reaching later tests.
  EXPECT_THROW(transfer.LoadResource("DATA_TEST_PACKED", text), platform::EResourceNotFound);
}

// The packed catalogs are read with Buffer itself as each step's text; the result must be the same
// as through a text of the caller's own.
TEST(TVTransferTest, PackedCatalogPipelineIntoBufferItself) {
  platform::RegisterResource("DATA_TEST_PACKED_IN_PLACE", Fixture("packed-catalog.bin"));
  TVTransfer separate;
  std::string text;
  separate.LoadResource("DATA_TEST_PACKED_IN_PLACE", text);
  separate.Inflate();
  separate.Descramble(kTestKey, text);

  TVTransfer inPlace;
  inPlace.LoadResource("DATA_TEST_PACKED_IN_PLACE", inPlace.Buffer);
  EXPECT_EQ(inPlace.Buffer, Fixture("packed-catalog.bin"));
  inPlace.Inflate();
  // Source and destination are the same string here, so an implementation that cleared its output
  // before reading its input would lose the data.
  inPlace.Descramble(kTestKey, inPlace.Buffer);
  EXPECT_EQ(inPlace.Buffer, text);
  platform::UnregisterResource("DATA_TEST_PACKED_IN_PLACE");
}

TEST(TVTransferTest, InflateEdges) {
  const std::string packed = Fixture("packed-catalog.bin");
  std::string full;
  {
    TVTransfer transfer;
    transfer.Buffer = packed;
    transfer.Inflate();
    full = transfer.Buffer;
    ASSERT_FALSE(full.empty());
  }
  TVTransfer transfer;
  transfer.Inflate();
  EXPECT_EQ(transfer.Buffer, "");

  // Bytes after the end of the stream are ignored rather than reported as damage.
  transfer.Buffer = packed + "trailing bytes";
  transfer.Inflate();
  EXPECT_EQ(transfer.Buffer, full);

  // Cut short: whatever was decoded before the input ran out, a prefix of the whole.
  for (std::size_t keep : {std::size_t{2}, std::size_t{40}, packed.size() - 4, packed.size() - 1}) {
    transfer.Buffer = packed.substr(0, keep);
    transfer.Inflate();
    EXPECT_EQ(full.compare(0, transfer.Buffer.size(), transfer.Buffer), 0) << keep;
    // Losing up to four bytes at the end costs no decoded data, so the last two cuts must still
    // give the full text.
    if (keep >= packed.size() - 4) {
      EXPECT_EQ(transfer.Buffer, full) << keep;
    }
  }
}

TEST(TVTransferTest, InflateOfDamagedStreamsIsADecompressionError) {
  // The last input is the start of a gzip header, which has to be refused rather than taken for a
  // stream cut short. Its explicit length keeps the final zero byte.
  for (const std::string& bad : {Fixture("bad-checksum.bin"), Fixture("damaged-block.bin"),
                                 std::string("plain text"), std::string("\x1f\x8b\x08\x00", 4)}) {
    TVTransfer transfer;
    transfer.Buffer = bad;
    EXPECT_THROW(transfer.Inflate(), EDecompressError);
  }
}

// A small stream can inflate a thousandfold; with a limit, output past it is refused, not kept.
TEST(TVTransferTest, InflateWithALimitRefusesOutputPastIt) {
  constexpr std::size_t kLimit = 1024 * 1024;
  struct Case {
    std::size_t inflatedBytes;
    bool fits;
  };
  // The rows sit on both sides of the limit: exactly 1 MiB fits and one byte more does not. The
  // last row would inflate to 128 MiB.
  const Case cases[] = {{0, true}, {kLimit, true}, {kLimit + 1, false}, {128 * kLimit, false}};
  for (const Case& c : cases) {
    TVTransfer transfer;
    transfer.Buffer = TVPack::Compress(std::string(c.inflatedBytes, '\0'));
    if (c.fits) {
      transfer.Inflate(kLimit);
      EXPECT_EQ(transfer.Buffer.size(), c.inflatedBytes);
    } else {
      EXPECT_THROW(transfer.Inflate(kLimit), EDecompressError) << c.inflatedBytes;
    }
  }
}

TEST(TVTransferTest, InflatesBeyondOnePiece) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  TVTransfer transfer;
  transfer.Buffer = TVPack::Compress(big);
  transfer.Inflate();
  // Comparing all 300000 bytes catches a piece of output that was lost or repeated on the way.
  EXPECT_EQ(transfer.Buffer, big);
}
