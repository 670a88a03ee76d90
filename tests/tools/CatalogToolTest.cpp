// The awc-catalog command line, run in-process on string streams.
#include <gtest/gtest.h>

#include <sstream>

#include "awc_build_config.h"
#include "catalog/CatalogResources.h"
#include "data/TVDataUnit.h"
#include "data/TVPackUnit.h"
#include "data/TVTransferUnit.h"
#include "platform/resources/BuiltinResources.h"
#include "platform/resources/PlatformResources.h"
#include "tests/support/TempDir.h"
#include "tools/awc-catalog/CatalogDump.h"
#include "tools/awc-catalog/CatalogTool.h"

namespace {

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

// Runs one command in this process, with input as its standard input, and keeps the exit code and
// both output streams apart so that each can be checked.
ToolRun Tool(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = awc::catalog::RunCatalogTool(args, in, out, err);
  return {code, out.str(), err.str()};
}

// A name line is followed by its value line, and ___begin_ and ___end lines enclose a nested
// table. The last line has no line break, so the round trip also shows that none is added.
const std::string kNested =
    "top\r\nlevel\r\n___begin_Genre\r\n0\r\nRock\r\n___begin_inner\r\nurl\r\nhttp://x/\r\n___end\r\n___end";
const std::string kNestedDump =
    "top = level\n"
    "[Genre]\n"
    "  0 = Rock\n"
    "  [inner]\n"
    "    url = http://x/\n";

class CatalogTool : public testing::Test {
 protected:
  // Once for the whole suite, before any test reads a resource through --builtin or LoadRCData.
  static void SetUpTestSuite() { platform::RegisterBuiltinResources(); }
};

TEST_F(CatalogTool, PackedTextUnpacksThroughTheProgramsSteps) {
  const ToolRun packed = Tool({"pack"}, kNested);
  ASSERT_EQ(packed.code, 0) << packed.err;
  EXPECT_TRUE(TVPack::LooksPacked(packed.out));

  TVTransfer transfer;
  // The steps undo packing in order: Inflate decompresses the buffer in place, then Descramble
  // turns it into text with the key phrase of the build. This checks pack against the program's
  // reader, not only against the tool's own unpack.
  transfer.Buffer = packed.out;
  transfer.Inflate();
  std::string text;
  transfer.Descramble(awc::build::kKeyPhrase, text);
  EXPECT_EQ(text, kNested);

  const ToolRun unpacked = Tool({"unpack"}, packed.out);
  ASSERT_EQ(unpacked.code, 0) << unpacked.err;
  EXPECT_EQ(unpacked.out, kNested);
}

TEST_F(CatalogTool, DumpPrintsPlainAndPackedCatalogsAsATree) {
  // The same dump is expected from plain text, packed text and a file, so dump has to recognise
  // the form by itself.
  EXPECT_EQ(Tool({"dump"}, kNested).out, kNestedDump);
  EXPECT_EQ(Tool({"dump"}, Tool({"pack"}, kNested).out).out, kNestedDump);
  TempDir dir;
  WriteFile(dir.path() / "catalog", kNested);
  EXPECT_EQ(Tool({"dump", (dir.path() / "catalog").string()}).out, kNestedDump);
}

TEST_F(CatalogTool, BadInputFailsWithAClearError) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string error;
  };
  // The damaged inputs start with x\x9c, the first two bytes of a common zlib stream, so they pass
  // as packed and fail only in decompression; plain text gets the other message. The input with a
  // zero byte needs an explicit length, or it would end at that byte.
  const Case cases[] = {
      {{"unpack"}, "___begin_A\r\n___end", "the input is no packed catalog"},
      {{"unpack"}, "x\x9c\x01\x02 damaged", "the input is no valid packed catalog: Decompression error"},
      {{"dump"}, "x\x9c\x01\x02 damaged", "the input is no valid packed catalog: Decompression error"},
      {{"pack"}, "", "nothing to pack: the input is empty"},
      {{"pack"}, std::string("0\r\na\0b", 7), "the input holds a zero byte"},
      {{"pack"}, TVPack::Pack("0\r\na", awc::build::kKeyPhrase), "the input is packed already"},
      {{"dump", "/nonexistent/catalog"}, "", "cannot read /nonexistent/catalog"},
      {{"dump", "--builtin", "NO_SUCH_NAME"}, "", "Resource NO_SUCH_NAME not found"},
      {{"dump", "--builtin"}, "", "dump --builtin needs one resource NAME"},
      {{"unpack", "--builtin", "NO_SUCH_NAME"}, "", "Resource NO_SUCH_NAME not found"},
      {{"list"}, "", "list takes --builtin"},
      {{"check"}, "", "check needs --sources DIR, --resources DIR or --builtin"},
      {{"probe", "--builtin", "--jobs", "0"}, "", "--jobs takes a positive number"},
      {{"probe", "--builtin", "--only", "films"}, "", "unknown probe option --only films"},
      {{"frobnicate"}, "", "unknown command frobnicate"},
      {{}, "", "no command given"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args, c.input);
    // Code 2 means the command could not do its work, unlike the 1 that check and probe return for
    // faults or dead addresses. Nothing may reach the output, so a caller never takes a partial
    // result for a catalog.
    EXPECT_EQ(run.code, 2) << c.error;
    EXPECT_EQ(run.out, "") << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST_F(CatalogTool, ListsAndDumpsTheBuiltinResources) {
  const ToolRun list = Tool({"list", "--builtin"});
  ASSERT_EQ(list.code, 0);
  std::string expected;
  for (const char* name : awc::catalog::kCatalogResources) {
    // The size is that of the resource as stored, so for a packed one it is the packed size.
    expected += std::string(name) + (awc::catalog::IsPackedResource(name) ? "\tpacked\t" : "\tplain\t") +
                std::to_string(platform::LoadRCData(name).size()) + " bytes\n";
  }
  EXPECT_EQ(list.out, expected);

  const ToolRun genres = Tool({"dump", "--builtin", "RADIO_GETGENRES"});
  ASSERT_EQ(genres.code, 0);
  // The first 35 characters are three whole lines (11 + 13 + 10) and one space of the next entry's
  // indent.
  EXPECT_EQ(genres.out.substr(0, 35), "[Pop/Rock]\n  0 = Oldies\n  1 = 80s\n ");

  const std::string generated = ReadFile(std::filesystem::path(AWC_GENERATED_CATALOGS) / "TV_GETALLSTATIONS");
  const auto table = TVDataMng().ReadText(TVPack::Unpack(generated, awc::build::kKeyPhrase));
  // Asked for in lower case on purpose: the lookup must find the same resource as the upper-case
  // name.
  EXPECT_EQ(Tool({"dump", "--builtin", "tv_getallstations"}).out, awc::catalog::DumpTree(*table));

  EXPECT_EQ(Tool({"unpack", "--builtin", "TV_GETALLSTATIONS"}).out,
            TVPack::Unpack(generated, awc::build::kKeyPhrase));
  // This resource comes back exactly as stored, whereas plain text on standard input makes unpack
  // fail.
  EXPECT_EQ(Tool({"unpack", "--builtin", "RADIO_GETGENRES"}).out, platform::LoadRCData("RADIO_GETGENRES"));
}

TEST_F(CatalogTool, CheckExitsWithOneOnFaults) {
  const ToolRun builtin = Tool({"check", "--builtin"});
  EXPECT_EQ(builtin.code, 0);
  // These totals describe the catalogs built into the program, so adding or removing a station or
  // trailer means changing them here.
  EXPECT_EQ(builtin.out,
            "251 radio stations in 58 id groups, 66 TV channels, 6 trailers with 16 files: 0 faults\n");
  EXPECT_EQ(Tool({"check", "--resources", AWC_GENERATED_CATALOGS}).out, builtin.out);

  const ToolRun broken =
      Tool({"check", "--sources", std::string(AWC_FIXTURES_DIR) + "/tools/broken-sources"});
  EXPECT_EQ(broken.code, 1);
  // The colon and space before the number keep a total such as 126 from matching.
  EXPECT_NE(broken.out.find(": 26 faults\n"), std::string::npos) << broken.out;
}

}  // namespace
