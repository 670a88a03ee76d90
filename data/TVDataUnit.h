// TVDataMng: reads catalog block text (named groups of name/value line pairs) into TVArr3 tables.
#pragma once

#include <istream>
#include <string>

#include "core/TVArrUnit3.h"

class TVDataMng {
 public:
  // The program's RCDATA resource of that name; throws platform::EResourceNotFound.
  TVArr3Ptr ReadResource(const std::string& name);
  TVArr3Ptr ReadText(const std::string& text);
  // Reads from the stream's position to its end; never returns nullptr.
  TVArr3Ptr ReadStream(std::istream& stream);
};
