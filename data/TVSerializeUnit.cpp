#include "data/TVSerializeUnit.h"

#include "core/TVCommonUnit.h"
#include "platform/dialogs/PlatformDialogs.h"

namespace {

// Nested calls of the reader (two per map level: the key's value, then the map's entries). Past
// this the rest of the text is dropped, so hostile nesting cannot exhaust the stack.
constexpr int kMaxReadDepth = 256;

void AppendItem(std::string& out, char type, std::string_view bytes) {
  out += type;
  out += ':';
  out += std::to_string(bytes.size());
  out += ';';
  out.append(bytes);
  out += ';';
}

// A count or length: plain digits whose value fits a 32-bit signed integer. Larger values are
// malformed headers like any other, rather than errors that end the reading.
bool ReadNumber(const std::string& digits, int& number) {
  number = 0;
  if (!TVCommon::IsDigits(digits)) return false;
  const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
  const std::string_view value = std::string_view(digits).substr(significant);
  if (value.size() > 10 || (value.size() == 10 && value > "2147483647")) return false;
  number = TVCommon::ToInt(digits);
  return true;
}

// The first length bytes of text, then length + 1 bytes (the item and its terminator) removed.
// Lengths above 65535 are taken whole, the way the writer wrote them.
std::string TakeBytes(std::string_view& text, int length) {
  const std::size_t size = static_cast<std::size_t>(length);
  std::string bytes(text.substr(0, size));
  text.remove_prefix(std::min(text.size(), size + 1));
  return bytes;
}

}  // namespace

std::string TVSerialize::Serialize(const TVArr3& table, const std::string& kind) {
  if (kind != "a") return {};
  std::string out;
  WriteTable(table, out);
  return out;
}

void TVSerialize::WriteTable(const TVArr3& table, std::string& out) {
  out += "a:";
  if (table.GroupCount() > 0) {
    out += std::to_string(table.GroupCount());
    out += ';';
    for (int i = 0; i < table.GroupCount(); ++i) {
      const TVArr3Ptr group = table.GroupAt(i);
      AppendItem(out, 'k', group->Name());
      WriteTable(*group, out);
    }
    return;
  }
  out += std::to_string(table.ValueCount());
  out += ';';
  for (int i = 0; i < table.ValueCount(); ++i) {
    AppendItem(out, 'k', table.ValueNameAt(i));
    AppendItem(out, 's', table.ValueAt(i));
  }
}

std::unique_ptr<TVArr> TVSerialize::Unserialize(const std::string& text) {
  std::string_view rest(text);
  ReadResult result = ReadEntries(rest, nullptr, 0, {}, 0);
  return std::move(result.created);
}

TVSerialize::ReadResult TVSerialize::ReadEntries(std::string_view& text, TVArr* map, int count,
                                                 const std::string& key, int depth) {
  ReadResult result{map, nullptr};
  if (depth >= kMaxReadDepth) {
    text = {};
    return result;
  }
  const int passes = count == 0 ? 1 : count;
  // A pass over empty text does nothing, so the passes end with the text.
  for (int pass = 0; pass < passes && !text.empty(); ++pass) {
    const std::size_t size_before = text.size();
    const char type = text.front();
    // p: 1-based position of the first ";", 0 when there is none.
    const std::size_t semicolon = text.find(';');
    const std::size_t p = semicolon == std::string_view::npos ? 0 : semicolon + 1;
    if (p < 2) platform::ShowMessage("fuck!2");
    const std::string digits(p > 3 ? text.substr(2, p - 3) : std::string_view());
    int number = 0;
    if (!ReadNumber(digits, number)) platform::ShowMessage("fuck!");
    text.remove_prefix(p);

    // A map item of 0 entries creates no map.
    if (type == 'a' && number > 0) {
      auto fresh = std::make_unique<TVArr>();
      TVArr* created = fresh.get();
      if (result.current) {
        result.current->AttachChild(key, std::move(fresh));
      } else {
        result.created = std::move(fresh);
      }
      result.current = created;
      ReadEntries(text, created, number, {}, depth + 1);
    } else if (type == 'k') {
      const std::string entry_key = TakeBytes(text, number);
      ReadEntries(text, result.current, 1, entry_key, depth + 1);
    } else if (type == 's') {
      const std::string value = TakeBytes(text, number);
      if (!key.empty() && result.current) result.current->SetValue(key, value);
    }
    // A header without ";" and of another type consumes nothing: every later pass would read the
    // same bytes again (showing both messages each time), so the unreadable rest is dropped.
    if (text.size() == size_before) text = {};
  }
  return result;
}
