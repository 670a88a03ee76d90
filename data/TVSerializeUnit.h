// TVSerialize: writer and reader of the length-prefixed serialized value format of service
// messages ("a:N;" maps, "k:L;" keys, "s:L;" strings).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/TVArrUnit.h"
#include "core/TVArrUnit3.h"

class TVSerialize {
 public:
  // The serialized table when kind is "a"; the empty text for any other kind.
  std::string Serialize(const TVArr3& table, const std::string& kind);
  // The top-level map, or nullptr when the text gives none. A malformed item header shows a
  // message box (platform::ShowMessage, plain kind, on the calling thread) and reading goes on once
  // it returns: a header without ";" or starting with it shows "fuck!2"; a count or length that is
  // not plain digits up to 2147483647 (an empty one too, so also after "fuck!2") shows "fuck!" and
  // counts as 0. Reading resumes after the header; a header that consumed nothing drops the rest of
  // the text, as does nesting past the depth limit, which shows nothing.
  std::unique_ptr<TVArr> Unserialize(const std::string& text);

 private:
  struct ReadResult {
    TVArr* current;                  // the current map after the last pass
    std::unique_ptr<TVArr> created;  // a map made here with no map to attach it to
  };

  // Reads count items (0 standing for 1) from the front of text into map, the values under key.
  // depth counts the calls that enclose this one.
  static ReadResult ReadEntries(std::string_view& text, TVArr* map, int count, const std::string& key,
                                int depth);
  static void WriteTable(const TVArr3& table, std::string& out);
};
