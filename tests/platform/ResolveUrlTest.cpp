/*
 * Pins how a reference joins its base: dot segments, a borrowed scheme, an absolute reference, and
 * empty text for a bad base.
 */
#include <gtest/gtest.h>

#include "platform/http/ResolveUrl.h"

namespace {

TEST(ResolveUrl, AddressesResolveAsABrowserWould) {
  EXPECT_EQ(platform::ResolveUrl("http://h/a/b/c.m3u8", "../d.ts"), "http://h/a/d.ts");
  EXPECT_EQ(platform::ResolveUrl("http://h/a/c.m3u8", "//other/x"), "http://other/x");
  EXPECT_EQ(platform::ResolveUrl("http://h/a/c.m3u8", "https://s/y"), "https://s/y");
  EXPECT_EQ(platform::ResolveUrl("not an address", "x"), "");
}

}  // namespace
