// TVPack: the writing side of TVTransfer's unpacking steps, for the service and the catalog library,
// which make what the program reads. A catalog is packed (scrambled, then compressed); a service
// reply is a serialized table, packed, then framed between the markers of kFrameName.
#pragma once

#include <string>

#include "core/TVArrUnit3.h"

// The name that frames every service reply: BeginMarker(kFrameName), the packed payload,
// EndMarker(kFrameName).
inline constexpr char kFrameName[] = "AirwaveConsole";

struct TVPack {
  // One zlib stream at the best level, which is fixed so that the same bytes always compress alike.
  static std::string Compress(const std::string& data);
  // Scrambled with key, then compressed: what TVTransfer's Inflate, then Descramble, undo.
  static std::string Pack(const std::string& text, const std::string& key);
  // The reverse of Pack through the steps TVTransfer takes (data/PayloadFormat.h); throws
  // EDecompressError when packed is no valid zlib stream.
  static std::string Unpack(const std::string& packed, const std::string& key);
  // payload between the begin and the end marker of name: what UnwrapFrame(name, name) strips.
  static std::string Frame(const std::string& payload, const std::string& name = kFrameName);
  // The service's reply: table serialized, packed and framed with kFrameName.
  static std::string PackReply(const TVArr3& table, const std::string& key);

  // Whether bytes begin with a zlib stream header (deflate, no preset dictionary, valid check
  // bits). Block text, which begins with a marker or a name line, practically never does.
  static bool LooksPacked(const std::string& bytes);
};
