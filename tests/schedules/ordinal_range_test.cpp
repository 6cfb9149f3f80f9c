// Ordinal range lists: parsing within bounds, merging in list order, the
// ordinal text, and the masks of a schedule period.
#include <schedules/ordinal_range.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const long kMinutes = 59, kHours = 23, kDaysOfMonth = 31, kDaysOfYear = 366;

TEST(OrdinalRangeList, ParsesMergesAndFormats)
{
    struct {
        const char* text;
        long low, high;
        const char* formatted;
        int ranges;
    } cases[] = {
        {"1,2,3", 1, kDaysOfMonth, "1st-3rd", 1},
        {"3,2,1", 1, kDaysOfMonth, "2nd-3rd, 1st", 2},  // adjacent below: kept apart
        {"1-10,5-12", 1, kDaysOfMonth, "1st-12th", 1},
        {"1-3,15", 1, kDaysOfMonth, "1st-3rd, 15th", 2},
        {"", 1, kDaysOfMonth, "", 0},
        {"abc", 1, kDaysOfMonth, "", 0},
        {"0", 1, kDaysOfMonth, "1st-31st", 1},  // out of bounds: the whole month
        {"99", 0, kMinutes, "0th-59th", 1},     // every minute
        {"50-99", 0, kMinutes, "50th-59th", 1},
        {"12th, 13th", 1, kDaysOfMonth, "12th-13th", 1},
        {"1st-3rd, 15th", 1, kDaysOfMonth, "1st-3rd, 15th", 2},
        {"11,12,13,21,22,23,111", 1, kDaysOfYear, "11th-13th, 21st-23rd, 111st", 3},
        {"5,5", 0, kHours, "5th", 1},
        {"2-4,3", 0, kHours, "2nd-4th", 1},       // a value inside a range
        {"2-5,4-7", 0, kHours, "2nd-5th, 4th-7th", 2},  // equal spans that overlap
        {"1-3,4", 0, kHours, "1st-4th", 1},         // continues the range
        {"1-3,4-5", 0, kHours, "1st-3rd, 4th-5th", 2},  // a range that follows stays apart
        {",,7,,-,", 0, kHours, "7th", 1},
        {"3-1", 0, kHours, "1st-3rd", 1},
        {"4294967297", 0, kHours, "0th-23rd", 1},  // beyond a long
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        COrdinalRangeList list;
        EXPECT_EQ(list.Set(c.text, c.low, c.high), 0);
        EXPECT_STREQ(list.Format(), c.formatted);
        EXPECT_EQ(list.GetRangeCount(), c.ranges);
    }
}

// The parse widens an out-of-bounds value to the whole range; the first
// such value as typed is still found, for the wizard to name it.
TEST(OrdinalRangeList, FindsTheFirstValueOutOfBounds)
{
    const char* const kNone = "";
    struct {
        const char* text;
        long low, high;
        const char* found;  // as typed
    } cases[] = {
        {"75", 0, kMinutes, "75"},
        {"0,15,30-35", 0, kMinutes, kNone},
        {"50-99", 0, kMinutes, "99"},
        {"1,15,40", 1, kDaysOfMonth, "40"},
        {"0", 1, kDaysOfMonth, "0"},
        {"8,24,30", 0, kHours, "24"},  // the first in text order
        {"366", 1, kDaysOfYear, kNone},
        {"367", 1, kDaysOfYear, "367"},
        {"4294967297", 0, kHours, "4294967297"},  // beyond a long
        {"1, 99999999999 th", 0, kHours, "99999999999"},
        {"abc", 0, kHours, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        COrdinalRangeList list;
        list.Set(c.text, c.low, c.high);
        CString typed;
        EXPECT_EQ(list.FindOutOfBounds(&typed), *c.found != '\0');
        EXPECT_STREQ(typed, c.found);
    }
}

TEST(OrdinalRangeList, KeepsTheTokensBetweenCommas)
{
    COrdinalRangeList list;
    list.Set("1-3, ,x,15,", 1, kDaysOfMonth);
    std::vector<std::string> tokens;
    for (POSITION pos = list.GetTokens().GetHeadPosition(); pos;)
        tokens.push_back((const char*)list.GetTokens().GetNext(pos));
    EXPECT_EQ(tokens, (std::vector<std::string>{"1-3", "15"}));
    // A second Set replaces everything.
    list.Set("4", 1, kDaysOfMonth);
    EXPECT_EQ(list.GetTokens().GetCount(), 1);
    EXPECT_STREQ(list.Format(), "4th");
}

TEST(OrdinalRangeList, MasksRoundTripThroughText)
{
    struct {
        const char* text;
        long low, high;
        int size;
        std::vector<int> bits;
    } cases[] = {
        {"0,15,59", 0, kMinutes, 8, {0, 15, 59}},
        {"22-23", 0, kHours, 3, {22, 23}},
        {"1-2,31", 1, kDaysOfMonth, 46, {1, 2, 31}},
        {"365-366", 1, kDaysOfYear, 46, {365, 366}},
        {"60", 0, 100, 2, {}},  // past the buffer: left out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        COrdinalRangeList list;
        list.Set(c.text, c.low, c.high);
        unsigned char mask[47];
        memset(mask, 0xFF, sizeof mask);
        list.ToBitmap(mask, c.size);
        std::vector<int> bits;
        for (int v = 0; v < c.size * 8; ++v)
            if ((mask[v / 8] >> (v % 8)) & 1)
                bits.push_back(v);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(mask[c.size], 0xFF);  // nothing written past the size

        CString text = "x,";
        COrdinalRangeList::BitmapToText(text, mask, c.size * 8 - 1);
        COrdinalRangeList back;
        back.Set(text, c.low, c.high);
        if (!c.bits.empty()) {
            EXPECT_STREQ(back.Format(), list.Format());
        }
    }
    unsigned char minutes[8] = {0x05};
    CString text;
    COrdinalRangeList::BitmapToText(text, minutes, kMinutes);
    EXPECT_STREQ(text, "0,2,");
}

}  // namespace
