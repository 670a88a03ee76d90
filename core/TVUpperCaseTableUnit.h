// Unicode's simple upper-case mapping, generated at build time from Unicode's own character data
// (UnicodeData.txt). Folding thereby gives the same answer on every machine and system, whatever
// locales the C library has.
#pragma once

// The simple upper-case form of code point c; c itself when it has none (also outside Unicode).
char32_t SimpleUpperCase(char32_t c);
