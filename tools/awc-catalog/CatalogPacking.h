// The packed form of a catalog: the block text scrambled with the key phrase, then compressed
// into one zlib stream. Unpacking runs the program's own steps (Inflate, then Descramble).
#pragma once

#include <string>

namespace awc::catalog {

std::string Pack(const std::string& text, const std::string& key);
// Throws EDecompressError when packed is no valid zlib stream.
std::string Unpack(const std::string& packed, const std::string& key);
// Whether bytes begin with a zlib stream header (deflate, no preset dictionary, valid check
// bits). Block text, which begins with a marker or a name line, practically never does.
bool LooksPacked(const std::string& bytes);

}  // namespace awc::catalog
