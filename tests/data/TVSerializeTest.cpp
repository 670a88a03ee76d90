#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "data/TVSerializeUnit.h"
#include "platform/dialogs/PlatformDialogs.h"

namespace {

// Records the message boxes shown while it lives instead of showing them. A reader that shows
// far more than any input here calls for is looping, so the read is ended there by an exception.
class MessageRecorder {
 public:
  static constexpr std::size_t kMostMessages = 1000;

  MessageRecorder()
      : previous_(platform::SetMessageSink([this](platform::MessageBoxKind, const std::string& text) {
          messages.push_back(text);
          if (messages.size() > kMostMessages)
            throw std::runtime_error("the reader shows message after message");
        })) {}
  ~MessageRecorder() { platform::SetMessageSink(previous_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  std::vector<std::string> messages;

 private:
  platform::MessageSink previous_;
};

// The map as text: its lines in order, each child after the line that names it as name{...}.
std::string Dump(const TVArr* map) {
  if (!map) return "none";
  std::string out;
  for (int i = 0; i < map->Values().Count(); ++i) {
    const std::string name(map->Values().NameAt(i));
    out += std::string(map->Values().LineAt(i)) + ";";
    for (const auto& child : map->Children()) {
      if (child->Name() == name && map->GetChild(name) == child.get())
        out += name + "{" + Dump(child.get()) + "}";
    }
  }
  return out;
}

TVArr3Ptr Pairs(std::initializer_list<std::pair<std::string, std::string>> pairs) {
  auto table = std::make_shared<TVArr3>();
  for (const auto& [name, value] : pairs) table->AddValue(name, value);
  return table;
}

struct ReadCase {
  std::string text;
  std::string map;
  std::vector<std::string> messages;
};

// A failing row names its case instead of showing the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class UnserializeTest : public testing::TestWithParam<ReadCase> {};

}  // namespace

TEST(TVSerializeTest, WritesPairsOrGroups) {
  TVSerialize serializer;
  EXPECT_EQ(serializer.Serialize(*Pairs({{"name", "guest"}, {"ver", "1.102"}}), "a"),
            "a:2;k:4;name;s:5;guest;k:3;ver;s:5;1.102;");
  EXPECT_EQ(serializer.Serialize(TVArr3(), "a"), "a:0;");
  EXPECT_EQ(serializer.Serialize(*Pairs({{"note", ""}}), "a"), "a:1;k:4;note;s:0;;");
  EXPECT_EQ(serializer.Serialize(*Pairs({{"", "v"}}), "a"), "a:1;k:0;;s:1;v;");
  EXPECT_EQ(serializer.Serialize(*Pairs({{"x", "1"}}), "s"), "");
  EXPECT_EQ(serializer.Serialize(*Pairs({{"x", "1"}}), ""), "");

  TVArr3 grouped;
  grouped.AddValue("dropped", "because groups exist");
  grouped.AppendGroup(Pairs({{"x", "1"}}));
  grouped.AddGroup("n\xC3\xA9", TVArr3Ptr(Pairs({})));
  EXPECT_EQ(serializer.Serialize(grouped, "a"), "a:2;k:1;0;a:1;k:1;x;s:1;1;k:3;n\xC3\xA9;a:0;");
}

TEST(TVSerializeTest, RawBytesAndLongValuesRoundTrip) {
  const std::string awkward("semi;colon\r\nline:a:1;\0\xFF", 24);
  const std::string longValue(70000, 'v');
  MessageRecorder recorder;
  TVSerialize serializer;
  const std::string text =
      serializer.Serialize(*Pairs({{"a", awkward}, {"long", longValue}, {"z", "end"}}), "a");
  const std::unique_ptr<TVArr> map = serializer.Unserialize(text);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetValue("a"), awkward);
  EXPECT_EQ(map->GetValue("long"), longValue);
  EXPECT_EQ(map->GetValue("z"), "end");
  EXPECT_TRUE(recorder.messages.empty());
}

TEST_P(UnserializeTest, Map) {
  MessageRecorder recorder;
  const std::unique_ptr<TVArr> map = TVSerialize().Unserialize(GetParam().text);
  EXPECT_EQ(Dump(map.get()), GetParam().map) << GetParam().text;
  EXPECT_EQ(recorder.messages, GetParam().messages) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnserializeTest,
    testing::Values(
        ReadCase{"a:0;", "none", {}}, ReadCase{"", "none", {}}, ReadCase{"s:1;x;", "none", {}},
        ReadCase{"k:1;m;a:1;k:1;x;s:1;1;", "none", {}}, ReadCase{"i:5;a:1;k:1;x;s:1;1;", "none", {}},
        ReadCase{"a:2;k:4;name;s:5;guest;k:3;ver;s:5;1.102;", "name=guest;ver=1.102;", {}},
        ReadCase{"a:2;k:1;x;s:1;1;", "x=1;", {}}, ReadCase{"a:1;k:1;x;s:1;1;k:1;y;s:1;2;", "x=1;", {}},
        ReadCase{"a:2;k:1;x;s:1;1;k:1;x;s:1;2;", "x=2;", {}},
        ReadCase{"a:3;k:1;y;s:1;1;k:1;x;s:1;2;k:1;y;s:1;3;", "x=2;y=3;", {}},  // replaced moves last
        ReadCase{"a:1;k:1;m;a:0;", "", {}}, ReadCase{"a:2;k:1;n;i:5;k:1;x;s:1;1;", "x=1;", {}},
        ReadCase{"a:1;k:4;list;a:2;k:1;0;s:1;p;k:1;1;s:1;q;", "list=0;list{0=p;1=q;}", {}},
        ReadCase{"a:1;k:1;0;a:1;k:1;x;s:1;1;", "0=0;0{x=1;}", {}},
        ReadCase{"a:2;a:1;k:1;x;s:1;1;k:1;y;s:1;2;", "=0;{x=1;y=2;}", {}},  // map without a key
        ReadCase{"a:1;k:0;;s:1;v;", "", {}},                                // empty key drops the value
        ReadCase{"a:1;k:5;short", "", {}}, ReadCase{"a:1;k:1;x;s:9;abc", "x=abc;", {}},
        ReadCase{"abc", "none", {"fuck!2", "fuck!"}}, ReadCase{"a:1;k:1;x;s:3", "x=;", {"fuck!2", "fuck!"}},
        ReadCase{";a:1;", "none", {"fuck!2", "fuck!"}}, ReadCase{"a:x;k:1;x;s:1;1;", "none", {"fuck!"}},
        ReadCase{"a:1;k:1;x;s:-1;1;", "x=;", {"fuck!"}}, ReadCase{"a;", "none", {"fuck!"}},
        // Counts and lengths beyond 32 bits are malformed headers.
        ReadCase{"a:4294967297;k:1;x;s:1;1;", "none", {"fuck!"}},
        ReadCase{"a:1;k:1;x;s:99999999999;abc;", "x=;", {"fuck!"}},
        ReadCase{"a:1;k:1;x;s:00000000003;abc;", "x=abc;", {}},
        // A header that consumes nothing, under a count that would read it again and again.
        ReadCase{"a:2147483647;x", "", {"fuck!2", "fuck!"}},
        ReadCase{"a:644444442;k:1;x;s:1;1;z", "x=1;", {"fuck!2", "fuck!"}},
        ReadCase{"a:1;k:1;m;a:2147483647;k:1;x;s:1;1;?", "m=0;m{x=1;}", {"fuck!2", "fuck!"}}));

// Each level of nesting is two nested reads; far past the reader's limit it stops instead of
// exhausting the stack, and what it read stays.
TEST(TVSerializeTest, DeepNestingStopsReading) {
  std::string maps;
  std::string keys;
  for (int i = 0; i < 200000; ++i) {
    maps += "a:1;k:1;m;";
    keys += "k:1;k;";
  }
  maps += "a:1;k:1;x;s:1;1;";
  MessageRecorder recorder;
  const std::unique_ptr<TVArr> nested = TVSerialize().Unserialize(maps);
  ASSERT_NE(nested, nullptr);
  EXPECT_NE(nested->GetChild("m"), nullptr);
  const std::unique_ptr<TVArr> keyChain = TVSerialize().Unserialize("a:1;" + keys + "s:1;v;");
  ASSERT_NE(keyChain, nullptr);
  EXPECT_EQ(keyChain->Values().Count(), 0);
  EXPECT_TRUE(recorder.messages.empty());
}
