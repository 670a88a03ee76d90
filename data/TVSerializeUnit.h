// TVSerialize: writer and reader of the length-prefixed serialized value format of service
// messages ("a:N;" maps, "k:L;" keys, "s:L;" strings).
#pragma once

#include <memory>
#include <string>

#include "core/TVArrUnit.h"
#include "core/TVArrUnit3.h"

class TVSerialize {
 public:
  // The serialized table when kind is "a"; the empty text for any other kind.
  std::string Serialize(const TVArr3& table, const std::string& kind);
  // The top-level map, or nullptr when the text gives none.
  std::unique_ptr<TVArr> Unserialize(const std::string& text);
};
