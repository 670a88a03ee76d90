/*
 * Checks which of a station's two addresses is chosen for playing, and that a station counts as
 * playable exactly when one is chosen.
 */
#include <gtest/gtest.h>

#include "stations/RadioBrowserStation.h"

namespace {

struct AddressCase {
  std::string url;
  std::string url_resolved;
  std::string played;  // empty: not playable
};

class StreamUrlTest : public testing::TestWithParam<AddressCase> {};

TEST_P(StreamUrlTest, PlaysTheResolvedAddressElseTheSubmittedOneAndOnlyWebAddresses) {
  awc::stations::RadioBrowserStation station;
  station.url = GetParam().url;
  station.url_resolved = GetParam().url_resolved;
  EXPECT_EQ(station.StreamUrl(), GetParam().played);
  EXPECT_EQ(station.IsPlayable(), !GetParam().played.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, StreamUrlTest,
    testing::Values(AddressCase{"http://a.example/list.pls", "http://b.example:8000/live",
                                "http://b.example:8000/live"},
                    AddressCase{"https://a.example/live", "", "https://a.example/live"},
                    AddressCase{"HTTP://A.example/live", "", "HTTP://A.example/live"},
                    AddressCase{"", "", ""},
                    // An address the player must never open, from a directory anyone can edit.
                    AddressCase{"file:///etc/passwd", "", ""},
                    AddressCase{"http://a.example/live", "javascript:alert(1)", "http://a.example/live"},
                    AddressCase{"http://", "", ""}));

}  // namespace
