// Reading an application/x-www-form-urlencoded request body.
#pragma once

#include <map>
#include <string>

namespace awc::service {

// Field name -> value, both decoded ("+" is a blank, %XX a byte; a "%" without two hex digits stays
// as it is). A name given twice keeps its first value; a part without "=" has the empty value.
std::map<std::string, std::string> ParseFormFields(const std::string& body);

}  // namespace awc::service
