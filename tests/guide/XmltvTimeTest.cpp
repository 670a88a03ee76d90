/*
 * Checks how ParseXmltvTime turns an XMLTV time into a moment in UTC, or into nothing if it cannot
 * be read. One comparison serves four tables: offsets, shifts over a day or month, shortened times
 * and unreadable text. Expected moments come from At where they fall in March 2024 and are built
 * from chrono types elsewhere.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "guide/XmltvTime.h"
#include "tests/guide/GuideTestSupport.h"

namespace {

using guide::ParseXmltvTime;
using guide_test::At;

struct TimeCase {
  std::string_view text;
  // Empty when the text has to be refused; an empty optional equals only another empty one, so a
  // wrongly accepted text fails.
  std::optional<std::chrono::sys_seconds> moment;  // in UTC
};

class XmltvTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(XmltvTimeTest, NamesTheMomentInUtc) { EXPECT_EQ(ParseXmltvTime(GetParam().text), GetParam().moment); }

// The offset is taken away from the written time: 12:00 +0530 is 06:30 and 12:00 -0500 is 17:00.
// The colon, the minutes of the offset and the space before it may be left out, and white space
// around the whole is ignored.
INSTANTIATE_TEST_SUITE_P(
    Offsets, XmltvTimeTest,
    ::testing::Values(
        TimeCase{"20240309120000 +0000", At(9, 12)}, TimeCase{"20240309120000 +0100", At(9, 11)},
        TimeCase{"20240309120000 -0500", At(9, 17)}, TimeCase{"20240309120000 +0530", At(9, 6, 30)},
        TimeCase{"20240309120000 +05:30", At(9, 6, 30)}, TimeCase{"20240309120000 +01", At(9, 11)},
        TimeCase{"20240309120000+0100", At(9, 11)}, TimeCase{"20240309120000 Z", At(9, 12)},
        TimeCase{"20240309120000 UTC", At(9, 12)}, TimeCase{"20240309120000 GMT", At(9, 12)},
        // Without an offset the time is UTC.
        TimeCase{"20240309120000", At(9, 12)}, TimeCase{" 20240309120000 \n", At(9, 12)}));

// 00:30 +0100 on the 10th falls on the 9th at 23:30, and midnight +0100 on 1 March falls on 29
// February at 23:00, 2024 being a leap year.
INSTANTIATE_TEST_SUITE_P(AcrossMidnightAndMonths, XmltvTimeTest,
                         ::testing::Values(TimeCase{"20240310003000 +0100", At(9, 23, 30)},
                                           TimeCase{"20240309233000 -0200", At(10, 1, 30)},
                                           TimeCase{"20240301000000 +0100", At(1, 0) - std::chrono::hours(1)},
                                           TimeCase{"20240229120000",
                                                    std::chrono::sys_days{std::chrono::year{2024} / 2 / 29} +
                                                        std::chrono::hours(12)},
                                           TimeCase{"19700101000000 +0000", std::chrono::sys_seconds{}}));

// Fields left off the end count as zero, so 2024030912 is 12:00 and 20240309 is midnight; an
// offset may still follow a shortened time.
INSTANTIATE_TEST_SUITE_P(ShortForms, XmltvTimeTest,
                         ::testing::Values(TimeCase{"202403091230 +0100", At(9, 11, 30)},
                                           TimeCase{"2024030912", At(9, 12)}, TimeCase{"20240309", At(9, 0)},
                                           TimeCase{"20240309123005", At(9, 12, 30, 5)},
                                           // A leap second is the first second of the next minute.
                                           TimeCase{"20240309235960", At(10, 0)}));

// A field must be whole, so the ninth digit of 202403091 spoils it. Days are checked against the
// calendar: 29 February is refused in 2023 but read in 2024 above. Zone names other than those
// accepted above are not guessed, as CET shows.
INSTANTIATE_TEST_SUITE_P(
    Unreadable, XmltvTimeTest,
    ::testing::Values(TimeCase{"", std::nullopt}, TimeCase{"tomorrow", std::nullopt},
                      TimeCase{"2024-03-09 12:00", std::nullopt}, TimeCase{"202403091", std::nullopt},
                      TimeCase{"20240230120000", std::nullopt}, TimeCase{"20230229120000", std::nullopt},
                      TimeCase{"20241309120000", std::nullopt}, TimeCase{"20240309250000", std::nullopt},
                      TimeCase{"20240309126100", std::nullopt}, TimeCase{"20240309120000 CET", std::nullopt},
                      TimeCase{"20240309120000 +2500", std::nullopt},
                      TimeCase{"20240309120000 +01000", std::nullopt},
                      TimeCase{"20240309120000 + 0100", std::nullopt}));

}  // namespace
