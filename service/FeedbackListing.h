// The listing that "awc-service --list" prints: a header line, then one line per stored message.
#pragma once

#include <string>

#include "service/FeedbackStore.h"

namespace awc::service {

// Tab, line feed, carriage return and "\" as \t, \n, \r and \\; other control bytes as \xHH. Other
// bytes pass, so UTF-8 text stays readable while no stored text can break a line or drive a terminal.
std::string EscapeForListing(const std::string& text);

std::string FeedbackListingHeader();
// id, time, address, ver, name, email, comment, separated by tabs.
std::string FormatFeedbackLine(const StoredFeedback& row);

}  // namespace awc::service
