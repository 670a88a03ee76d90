#include <gtest/gtest.h>

#include "catalog/HttpUrl.h"

namespace {

using awc::catalog::ParseHttpUrl;

TEST(HttpUrl, SplitsWellFormedAddresses) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
  };
  const Case cases[] = {
      {"http://radio.example/live.mp3", "http", "radio.example", 80, "/live.mp3"},
      {"HTTPS://Radio.Example:8443", "https", "radio.example", 8443, "/"},
      {"http://127.0.0.1:8000/a%20b?x=1&y=2#top", "http", "127.0.0.1", 8000, "/a%20b"},
      {"http://[::1]:9000/s", "http", "[::1]", 9000, "/s"},
      {"https://tv.example/ssai/event/GI-9cp_bT8K/master.m3u8?a=b~c", "https", "tv.example", 443,
       "/ssai/event/GI-9cp_bT8K/master.m3u8"},
  };
  for (const auto& c : cases) {
    const auto url = ParseHttpUrl(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
}

TEST(HttpUrl, RejectsMalformedAddresses) {
  const char* cases[] = {
      "",
      "radio.example/live.mp3",             // no scheme
      "ftp://radio.example/x",              // other scheme
      "http:/radio.example",                // one slash
      "http:///stream",                     // no host
      "http://radio example/x",             // blank in host
      "http://radio.example/live stream",   // blank in path
      "http://radio.example/caf\xC3\xA9",   // raw non-ASCII
      "http://radio.example/%zz",           // broken escape
      "http://radio.example/%4",            // short escape
      "http://radio.example:0/",            // port out of range
      "http://radio.example:65536/",        // port out of range
      "http://radio.example:/",             // empty port
      "http://user:secret@radio.example/",  // credentials
      "http://-radio.example/",             // host begins with a hyphen
      "http://radio.example/a\"b",          // quote
      "http://radio.example/a#b#c",         // second fragment mark
  };
  for (const char* url : cases) EXPECT_FALSE(ParseHttpUrl(url)) << url;
}

}  // namespace
