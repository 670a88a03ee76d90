/*
 * Feeds block text to TVDataMng and compares the resulting tree, flattened by Dump, with an
 * expected string. Lines are read as a name followed by its value, while begin and end markers
 * open and close groups. Most inputs are rows of ReadTextTest; the separate tests cover depth
 * limits and the stream and resource entry points.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "data/TVDataUnit.h"
#include "platform/resources/PlatformResources.h"

namespace {

// The tree as text: pairs as name=value, groups as name{...}, in list order.
std::string Dump(const TVArr3& table) {
  std::string out;
  // Pairs come out before groups whatever their order in the input: in "nested groups", 1=out
  // follows B in the text but precedes it here.
  for (int i = 0; i < table.ValueCount(); ++i) {
    out += table.ValueNameAt(i) + "=" + table.ValueAt(i) + ";";
  }
  for (int i = 0; i < table.GroupCount(); ++i) {
    out += table.GroupNameAt(i) + "{" + Dump(*table.GroupAt(i)) + "}";
  }
  return out;
}

std::string Read(const std::string& text) { return Dump(*TVDataMng().ReadText(text)); }

struct BlockCase {
  const char* what;
  std::string text;
  std::string tree;
};

// A failing row names its case instead of showing the bytes of the struct.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.what; }

class ReadTextTest : public testing::TestWithParam<BlockCase> {};

}  // namespace

TEST_P(ReadTextTest, Tree) { EXPECT_EQ(Read(GetParam().text), GetParam().tree) << GetParam().what; }

// Markers count just where a name is expected: after the name "0", the first ___end is its value
// and the second closes G. A prefix is enough to match, so ___endless closes too. A name or begin
// line with nothing after it is dropped, yet a group already opened survives without its end line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextTest,
    testing::Values(
        BlockCase{"empty input", "", ""}, BlockCase{"one line", "0", ""},
        BlockCase{"pairs before any group", "0\r\nOldies\r\n1\r\n80s", "0=Oldies;1=80s;"},
        BlockCase{"group", "___begin_Pop/Rock\r\n0\r\nOldies\r\n___end", "Pop/Rock{0=Oldies;}"},
        BlockCase{"final begin line", "0\r\nx\r\n___begin_News", "0=x;"},
        BlockCase{"final name line", "0\r\nx\r\n1", "0=x;"},
        BlockCase{"empty final group", "___begin_News\r\n___end", "News{}"},
        BlockCase{"value that looks like a marker", "___begin_G\r\n0\r\n___end\r\n___end", "G{0=___end;}"},
        BlockCase{"___endless closes", "___begin_G\r\n___endless\r\n0\r\nx\r\n", "0=x;G{}"},
        BlockCase{"near markers are names", "___begin\r\na\r\n__x\r\nb\r\n", "___begin=a;__x=b;"},
        BlockCase{"empty group name", "___begin_\r\n0\r\nx\r\n___end", "{0=x;}"},
        BlockCase{"same name twice", "___begin_G\r\n___end\r\n___begin_G\r\n0\r\nx\r\n___end", "G{}G{0=x;}"},
        BlockCase{"CR, LF and CR LF", "a\rb\nc\r\nd", "a=b;c=d;"},
        BlockCase{"LF CR leaves an empty line", "a\n\rb\r\nc", "a=;b=c;"},
        BlockCase{"zero byte ends the input", std::string("a\r\nb\0\r\nc\r\nd", 11), "a=b;"},
        BlockCase{"line end at the very end", "a\r\nb\r\n", "a=b;"},
        BlockCase{"nested groups", "___begin_A\r\n___begin_B\r\n0\r\nin\r\n___end\r\n1\r\nout\r\n___end",
                  "A{1=out;B{0=in;}}"},
        BlockCase{"unclosed groups are kept", "___begin_A\r\n___begin_B\r\n0\r\nx\r\n___begin_C",
                  "A{B{0=x;}}"},
        // Inputs outside the format.
        BlockCase{"stray end line at the root", "___end\r\n0\r\nx\r\n___begin_G\r\n___end\r\n", "0=x;G{}"},
        BlockCase{"empty line where a name is expected", "\r\n0\r\nx\r\n\r\n\r\n1\r\ny", "0=x;1=y;"},
        BlockCase{"empty line ahead of a marker", "___begin_G\r\n\r\n___end\r\n0\r\nx\r\n", "0=x;G{}"}));

// Ten nested groups fit; an eleventh is dropped with everything inside it, and reading goes on in
// the tenth after the dropped group's end line.
TEST(TVDataMngTest, NestingPastTenSkipsTheTooDeepGroup) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "___begin_" + std::to_string(i) + "\r\n";
  // The skipped part has to count its own nesting: the first ___end closes 12, so lost2 is still
  // inside 11, and the second closes 11. Then kept=z lands in 10.
  text += "___begin_11\r\nlost\r\nx\r\n___begin_12\r\n___end\r\nlost2\r\ny\r\n___end\r\nkept\r\nz\r\n";
  for (int i = 1; i <= 10; ++i) text += "___end\r\n";
  text += "root\r\nr";
  EXPECT_EQ(Read(text), "root=r;1{2{3{4{5{6{7{8{9{10{kept=z;}}}}}}}}}}");
}

TEST(TVDataMngTest, DeepNestingAndManyStrayEndsStayInsideTheStack) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "___begin_g\r\n";
  // Twice as many ends as begins: the surplus arrives at the root and must not climb above it, or
  // 0=x would be misplaced.
  for (int i = 0; i < 200000; ++i) text += "___end\r\n";
  text += "0\r\nx";
  const TVArr3Ptr root = TVDataMng().ReadText(text);
  EXPECT_EQ(root->GetValue("0"), "x");
  EXPECT_EQ(root->GroupCount(), 1);
}

TEST(TVDataMngTest, ReadStreamStartsAtTheStreamPosition) {
  std::istringstream stream("skipped\r\n0\r\nx");
  std::string first;
  // Consumes the first line. A reader that rewound would pair "skipped" with "0" and give
  // "skipped=0;".
  std::getline(stream, first);
  EXPECT_EQ(Dump(*TVDataMng().ReadStream(stream)), "0=x;");
}

TEST(TVDataMngTest, ReadResourceReadsTheNamedResource) {
  platform::RegisterResource("DATA_TEST_CATALOG", "___begin_G\r\n0\r\nx\r\n___end");
  EXPECT_EQ(Dump(*TVDataMng().ReadResource("DATA_TEST_CATALOG")), "G{0=x;}");
  // Removes the test's registration and sets up the failing lookup below.
  platform::UnregisterResource("DATA_TEST_CATALOG");
  try {
    TVDataMng().ReadResource("DATA_TEST_CATALOG");
    FAIL() << "no error";
  } catch (const platform::EResourceNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource DATA_TEST_CATALOG not found");
  }
}
