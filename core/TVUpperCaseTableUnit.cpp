#include "core/TVUpperCaseTableUnit.h"

#include <array>
#include <cstdint>

namespace {

struct UpperCasePair {
  char32_t from;
  char32_t to;
};

// Written by cmake/UpperCaseTable.cmake in ascending order of code points.
constexpr UpperCasePair kUpperCasePairs[] = {
#include "TVUpperCaseData.inc"
};

// The pairs become a two-stage table, built by the compiler: the blocks of 128 code points that
// hold a mapping each get a row of differences to the upper-case form, and every other block
// shares "none". A lookup is then two loads instead of a search.
constexpr unsigned kBlockBits = 7;
constexpr char32_t kBlockSize = char32_t{1} << kBlockBits;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr std::size_t kBlockCount = (kLastCodePoint >> kBlockBits) + 1;

constexpr std::size_t CountMappedBlocks() {
  std::size_t count = 0;
  char32_t last_block = ~char32_t{0};
  for (const UpperCasePair& pair : kUpperCasePairs) {
    if (pair.from >> kBlockBits != last_block) ++count;
    last_block = pair.from >> kBlockBits;
  }
  return count;
}
constexpr std::size_t kMappedBlocks = CountMappedBlocks();
static_assert(kMappedBlocks < 255, "block numbers must fit the first stage's bytes");

struct UpperCaseTables {
  // 0 for a block without mappings, else 1 + its row in differences.
  std::array<std::uint8_t, kBlockCount> row_of_block{};
  std::array<std::array<std::int32_t, kBlockSize>, kMappedBlocks> differences{};
};

// A code point beyond Unicode would index outside the arrays, which stops the compilation.
constexpr UpperCaseTables BuildTables() {
  UpperCaseTables tables;
  std::size_t rows = 0;
  for (const UpperCasePair& pair : kUpperCasePairs) {
    std::uint8_t& row = tables.row_of_block[pair.from >> kBlockBits];
    if (row == 0) row = static_cast<std::uint8_t>(++rows);
    tables.differences[row - 1][pair.from & (kBlockSize - 1)] =
        static_cast<std::int32_t>(pair.to) - static_cast<std::int32_t>(pair.from);
  }
  return tables;
}
constexpr UpperCaseTables kTables = BuildTables();

}  // namespace

char32_t SimpleUpperCase(char32_t c) {
  if (c > kLastCodePoint) return c;
  const std::uint8_t row = kTables.row_of_block[c >> kBlockBits];
  if (row == 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) +
                               kTables.differences[row - 1][c & (kBlockSize - 1)]);
}
