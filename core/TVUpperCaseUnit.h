// Letter-case folding for names that are compared without regard to case. Texts are UTF-8 byte
// strings: every valid UTF-8 sequence is replaced by its Unicode simple upper-case form (so é/É,
// ü/Ü and я/Я fold alike); bytes that are not part of a valid sequence stay as they are and
// therefore compare byte for byte.
#pragma once

#include <string>
#include <string_view>

std::string UpperCaseText(std::string_view text);
