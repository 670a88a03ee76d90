#include "data/TVDataUnit.h"

#include <array>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "data/TVLineCursorUnit.h"
#include "platform/resources/PlatformResources.h"

namespace {

constexpr std::string_view kBeginMarker = "___begin_";
constexpr std::string_view kEndMarker = "___end";
// The root and at most this many nested groups above it.
constexpr int kMaxNesting = 10;

// One read of block text. Lines outside the format are handled so that the tree stays sound: an
// end line while only the root is open is ignored; a group that would nest deeper than
// kMaxNesting is skipped with everything inside it, up to its own end line; an empty line where a
// name line or marker is expected is skipped.
//
// The pairs of each open table are gathered as views into the input and added when the table is
// closed (or at the end), so that each table's lines are allocated once at their final size.
class BlockReader {
 public:
  TVArr3Ptr Read(std::string_view bytes) {
    auto root = std::make_shared<TVArr3>();
    open_[0].table = root.get();
    TVLineCursor cursor(bytes);
    std::string_view line;
    std::string_view next;
    bool have_line = cursor.Next(line);
    // The last line is never looked at on its own; it can only be the value of the line before.
    while (have_line && cursor.Next(next)) {
      if (line.starts_with(kBeginMarker)) {
        Begin(line.substr(kBeginMarker.size()));
      } else if (line.starts_with(kEndMarker)) {
        End();
      } else if (!line.empty()) {
        if (skipped_levels_ == 0) open_[top_].Gather(line, next);
        have_line = cursor.Next(line);
        continue;
      }
      line = next;
    }
    for (int level = 0; level <= top_; ++level) open_[level].Flush();
    return root;
  }

 private:
  void Begin(std::string_view name) {
    if (skipped_levels_ > 0 || top_ == kMaxNesting) {
      ++skipped_levels_;
      return;
    }
    auto group = std::make_shared<TVArr3>();
    TVArr3* raw = group.get();
    open_[top_].table->AddGroup(std::string(name), std::move(group));
    open_[++top_].table = raw;
  }

  void End() {
    if (skipped_levels_ > 0) {
      --skipped_levels_;
    } else if (top_ > 0) {
      open_[top_--].Flush();
    }
  }

  struct OpenTable {
    TVArr3* table = nullptr;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    std::size_t bytes = 0;

    void Gather(std::string_view name, std::string_view value) {
      pairs.emplace_back(name, value);
      bytes += name.size() + value.size();
    }
    void Flush() {
      table->ReserveValues(static_cast<int>(pairs.size()), bytes);
      for (const auto& [name, value] : pairs) table->AddText(name, value);
      pairs.clear();
      bytes = 0;
    }
  };

  std::array<OpenTable, kMaxNesting + 1> open_{};
  int top_ = 0;
  long long skipped_levels_ = 0;
};

}  // namespace

TVArr3Ptr TVDataMng::ReadResource(const std::string& name) {
  return BlockReader().Read(platform::LoadRCData(name));
}

TVArr3Ptr TVDataMng::ReadText(const std::string& text) { return BlockReader().Read(text); }

TVArr3Ptr TVDataMng::ReadStream(std::istream& stream) {
  const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return BlockReader().Read(bytes);
}
