// TVTransfer: fetches a payload (a named resource or the reply to a form POST) into Buffer and
// unpacks it: strip the reply frame, inflate the zlib stream, undo the key scrambling
// (data/PayloadFormat.h). TVPack (data/TVPackUnit.h) writes what these steps undo.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/PayloadFormat.h"
#include "platform/http/PlatformHttp.h"

// Limits of a service exchange, far above any real reply (a few hundred bytes): a reply body over
// kMaxReplyBytes fails the Post like no reply at all; a payload that inflates past
// kMaxInflatedReplyBytes is a decompression error. Whole exchange: kExchangeDeadlineMs at most.
inline constexpr std::size_t kMaxReplyBytes = 1024 * 1024;
inline constexpr std::size_t kMaxInflatedReplyBytes = 4 * 1024 * 1024;
inline constexpr int kExchangeDeadlineMs = 15000;

class TVTransfer {
 public:
  TVTransfer();

  void SetTimeout(int ms);
  // LoadResource and Descramble leave their result in Buffer and in text; text may be Buffer
  // itself, for a caller that reads only Buffer and wants no copy of a large payload.
  void LoadResource(const std::string& name, std::string& text);
  void Inflate();
  // The same, throwing EDecompressError once the output would pass max_bytes.
  void Inflate(std::size_t max_bytes);
  void Descramble(const std::string& key, std::string& text);
  static void XorWithKey(const std::string& data, const std::string& key, std::string& text);
  // Never fails towards the caller: on any failure Buffer and text keep their contents. Defined in
  // TVTransferPost.cpp, which a build without the HTTP client (AWC_ZLIB_ONLY) leaves out.
  void Post(const std::string& url, const std::vector<std::string>& fields, std::string& text);
  bool UnwrapFrame(const std::string& begin_name, const std::string& end_name);

  platform::HttpClient Http;
  std::string Buffer;
};
