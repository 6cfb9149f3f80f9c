// The byte string, base64 and quoted-printable, the tokenizers, the date
// parser, calendar arithmetic, the random draw and the zone rules.
#include <mail/codecs.h>

#include <gtest/gtest.h>

#include <string>

#include "dw_text.h"

namespace {

// A DwString made from another with an offset and a length refers into the same bytes. The checks
// then show that edits on a copy never reach the source, and they trace one chain of edits:
// replacing the six bytes of "header" with "From", dropping the added "!" and putting "X-" in
// front gives "X-From: value\r\nmore".
TEST(DwStringTest, SubstringsShareUntilChanged)
{
    DwString whole("header: value\r\nmore");
    // Offset 8 skips "header: ", which is eight bytes, and length 5 covers "value", so the view
    // ends just before the CR.
    DwString part(whole, 8, 5);
    EXPECT_EQ(part.data(), whole.data() + 8) << "a substring is a view";
    EXPECT_STREQ(part.c_str(), "value") << "c_str ends the view with a NUL of its own";
    EXPECT_EQ(Text(whole), "header: value\r\nmore") << "the source is untouched";
    DwString copy(whole);
    copy.append("!");
    EXPECT_EQ(Text(whole), "header: value\r\nmore");
    EXPECT_EQ(Text(copy), "header: value\r\nmore!");
    copy.replace(0, 6, "From", 4);
    copy.erase(copy.length() - 1);
    copy.insert(0, DwString("X-"));
    EXPECT_EQ(Text(copy), "X-From: value\r\nmore");
    // In "X-From: value\r\nmore", "value" starts at 8 because "X-From: " is eight bytes, the CR
    // comes right after it at 8 + 5 = 13, and the only colon is at 6.
    EXPECT_EQ(copy.find("value"), 8u);
    EXPECT_EQ(copy.find_first_of("\r\n"), 13u);
    EXPECT_EQ(copy.find_last_of(":"), 6u);
    EXPECT_TRUE(DwString("Content-TYPE").EqualsNoCase("content-type"));
    // The explicit length makes the embedded NUL and the 'b' after it part of the string.
    DwString bytes("a\0b", 3);
    EXPECT_EQ(bytes.length(), 3u);
    // Two default strings made one after the other still get distinct serial numbers, so the
    // number tells instances apart, not contents.
    EXPECT_NE(DwString().SerialNumber(), DwString().SerialNumber());
}

// Appending the bytes that follow a view only lengthens it; anything else
// copies, and a write never reaches the strings sharing the buffer.
TEST(DwStringTest, AppendingWhatFollowsKeepsTheView)
{
    DwString whole("Subject: hi\r\nTo: x\r\n");
    // name views "Subject", the first seven bytes. The two appends that follow add exactly the
    // bytes that come next in whole: ": " at offsets 7 and 8, then the view of "hi" at offset 9.
    DwString name(whole, 0, 7);
    name.append(": ");
    name.append(DwString(whole, 9, 2));
    EXPECT_EQ(name.data(), whole.data()) << "still a view";
    EXPECT_EQ(Text(name), "Subject: hi");
    // "!" does not match the '\r' that follows "hi" in whole, so this append must copy into a
    // buffer of name's own.
    name.append("!");
    EXPECT_NE(name.data(), whole.data());
    EXPECT_EQ(Text(name), "Subject: hi!");
    EXPECT_EQ(Text(whole), "Subject: hi\r\nTo: x\r\n");

    DwString view(whole, 0, 7);
    // Writing through MutableData must not reach whole, as the check on whole[0] shows;
    // ReserveOnCopy is called before that first write.
    view.ReserveOnCopy(4096);
    view.MutableData()[0] = 's';
    EXPECT_EQ(Text(view), "subject");
    EXPECT_EQ(whole[0], 'S');
    // Growing past the view's length fills with NUL bytes, so "subject" plus two zeros gives the
    // nine bytes checked. Shrinking to 3 then still gives a terminated "sub" from c_str.
    view.resize(9);
    EXPECT_EQ(Text(view), std::string("subject\0\0", 9));
    view.resize(3);
    EXPECT_STREQ(view.c_str(), "sub");
    // 3u << 20 is 3 * 1,048,576 bytes. Assigning an empty string drops this buffer, and the next
    // string of the same size is expected at the same address.
    DwString large(3u << 20, 'x');
    const char* reused = large.data();
    large = DwString();
    DwString again(3u << 20, 'y');
    EXPECT_EQ(again.data(), reused) << "a freed large buffer is used again";
}

// Every encoded form ends with CRLF, even for empty input. 57 bytes make exactly 76 characters (57
// / 3 * 4), one full line, so they end with that line's break plus the closing one. 58 bytes spill
// one byte into a second line, padded to four characters with "==".
TEST(Base64, EncodesInLinesOf76)
{
    const std::string kLine76(76, 'A');
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", "\r\n"},
        {"a", "YQ==\r\n"},
        {"ab", "YWI=\r\n"},
        {"abc", "YWJj\r\n"},
        {std::string(57, '\0'), kLine76 + "\r\n\r\n"},
        {std::string(58, '\0'), kLine76 + "\r\nAA==\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.length());
        DwString bytes(c.bytes.data(), c.bytes.length());
        EXPECT_EQ(Text(DwEncodeBase64(bytes)), c.text);
        // errors starts true, so the check after decoding shows that the decoder cleared it.
        bool errors = true;
        EXPECT_EQ(Text(DwDecodeBase64(DwString(c.text.c_str()), &errors)), c.bytes);
        EXPECT_FALSE(errors);
    }
    // (char)(i * 7) wraps modulo 256. The 1000 bytes cover many byte values, span many
    // 76-character lines, and leave a remainder of one byte, since 1000 = 333 * 3 + 1.
    std::string all;
    for (int i = 0; i < 1000; ++i)
        all += (char)(i * 7);
    DwString bytes(all.data(), all.length());
    EXPECT_EQ(Text(DwDecodeBase64(DwEncodeBase64(bytes))), all);
}

// Line breaks, tabs, spaces and missing padding are skipped without error. A '*' outside the
// alphabet is skipped but flags errors. Decoding stops at the first '=', so "ZZZZ" after it is
// ignored. A lone 'Y' holds six bits, less than a byte, so it gives nothing and flags errors.
TEST(Base64, DecodingSkipsBreaksAndMarksStrangers)
{
    const bool kClean = false, kErrors = true;
    struct Case {
        const char* text;
        const char* bytes;
        bool errors;
    } cases[] = {
        {"YW\r\nJj\tZA =", "abcd", kClean},
        {"YW*Jj", "abc", kErrors},
        {"YWJjZA", "abcd", kClean},
        {"YWJj=ZZZZ", "abc", kClean},
        {"Y", "", kErrors},
    };
    for (const Case& c : cases) {
        // errors starts as the opposite of the expected value, so a decoder that never writes it
        // fails the check.
        bool errors = !c.errors;
        EXPECT_EQ(Text(DwDecodeBase64(c.text, &errors)), c.bytes) << c.text;
        EXPECT_EQ(errors, c.errors) << c.text;
    }
}

// Cases: both =3D and =3d decode, so hex digits may be in either case. "=\r\n" is a soft break
// that vanishes, a bare LF becomes CRLF, and blanks before a line end are dropped. Raw 8-bit bytes
// pass through. A non-hex digit yields the byte ('G' * 16 + 1) % 256 and flags errors. A final
// "=A" keeps the 'A' and flags errors. Decoding stops cleanly at an embedded NUL.
TEST(QuotedPrintable, Decodes)
{
    const bool kClean = false, kErrors = true;
    struct Case {
        std::string text;
        std::string bytes;
        bool errors;
    } cases[] = {
        {"a=3D=3d b", "a== b", kClean},
        {"soft=\r\nbreak\r\n", "softbreak\r\n", kClean},
        {"lf only\nnext", "lf only\r\nnext", kClean},
        {"trailing  \t\r\n", "trailing\r\n", kClean},
        {"raw \xe9\xe8 8-bit", "raw \xe9\xe8 8-bit", kClean},
        {"=E9t=E9", "\xe9t\xe9", kClean},
        {"bad=G1", std::string("bad") + (char)(('G' * 16 + 1) % 256), kErrors},
        {"end=A", "endA", kErrors},
        {std::string("stops\0here", 10), "stops", kClean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool errors = !c.errors;
        // Building the DwString with its length lets the case with an embedded NUL reach the
        // decoder whole.
        EXPECT_EQ(Text(DwDecodeQuotedPrintable(DwString(c.text.data(), c.text.length()), &errors)),
                  c.bytes);
        EXPECT_EQ(errors, c.errors);
    }
}

// Walks the tokenizer until it reports kTkNull, writing each token as its numeric type, a colon
// and its text, followed by a space. A wrong type or a wrong token split therefore shows up in one
// printed string.
std::string TokenList(DwTokenizer& t)
{
    std::string list;
    for (; t.Type() != kTkNull; t.Advance())
        list += std::to_string((int)t.Type()) + ":" + Text(t.Token()) + " ";
    return list;
}

// In the RFC 822 case, a quoted string with an escaped quote is one token, a bracketed domain
// literal is one token, and a comment keeps its nested parentheses and escaped ')' in one token.
// An unclosed quote gives type -1 and runs to the end. The RFC 1521 tokenizer gives '/', ';' and
// '=' as tokens of their own, and keeps "a.b" whole where the RFC 822 one splits at the dot.
TEST(Tokenizers, Rfc822AndRfc1521)
{
    struct Case {
        bool mime;
        const char* text;
        const char* tokens;
    } cases[] = {
        {false, "\"A \\\" B\" <a.b@[1.2.3.4]> (c (nested) \\) x)",
         "4:\"A \\\" B\" 1:< 2:a 1:. 2:b 1:@ 5:[1.2.3.4] 1:> 3:(c (nested) \\) x) "},
        {false, "x \"open", "2:x -1:\"open "},
        {true, "text/plain; charset=\"us-ascii\" (c)",
         "7:text 6:/ 7:plain 6:; 7:charset 6:= 4:\"us-ascii\" 3:(c) "},
        {true, "a.b/c", "7:a.b 6:/ 7:c "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.mime) {
            DwRfc1521Tokenizer t(c.text);
            EXPECT_EQ(TokenList(t), c.tokens);
        } else {
            DwRfc822Tokenizer t(c.text);
            EXPECT_EQ(TokenList(t), c.tokens);
        }
    }
    // Stripped removes only the enclosing quotes; the backslash escape inside is kept.
    DwRfc822Tokenizer quoted("\"a\\\"b\"");
    EXPECT_EQ(Text(quoted.Stripped()), "a\\\"b");
}

// A numeric zone +0200 gives 120 minutes and no name. Year 98 becomes 1998, missing seconds become
// 0, and EST gives -300. Comments anywhere are skipped and month names match in any case. A
// trailing comment after -0130 becomes the zone name, with -(60 + 30) = -90 minutes. An unknown
// month, hour 25 and empty text all fail.
TEST(Dates, ParsesRfc822Dates)
{
    const bool kValid = true, kInvalid = false;
    struct Case {
        const char* text;
        bool valid;
        int year, month, day, hour, minute, second, zone;
        const char* zoneName;
    } cases[] = {
        {"Tue, 1 Jan 1998 10:20:30 +0200", kValid, 1998, 1, 1, 10, 20, 30, 120, ""},
        {"1 Feb 98 07:08 EST", kValid, 1998, 2, 1, 7, 8, 0, -300, "EST"},
        {"(c) 5 mar (x) 2001 23:59:59 -0130 (Local)", kValid, 2001, 3, 5, 23, 59, 59, -90,
         "Local"},
        {"Sun, 31 Dec 2023 00:00:00 GMT", kValid, 2023, 12, 31, 0, 0, 0, 0, "GMT"},
        {"31 Foo 2023 00:00:00 GMT", kInvalid},
        {"31 Dec 2023 25:00:00 GMT", kInvalid},
        {"", kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DwDateParts p;
        // The invalid rows leave their numbers zero and zoneName null, so they must stop here
        // before any field is compared.
        ASSERT_EQ(DwParseDate(c.text, p), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(p.year, c.year);
        EXPECT_EQ(p.month, c.month);
        EXPECT_EQ(p.day, c.day);
        EXPECT_EQ(p.hour, c.hour);
        EXPECT_EQ(p.minute, c.minute);
        EXPECT_EQ(p.second, c.second);
        EXPECT_EQ(p.zoneMinutes, c.zone);
        EXPECT_EQ(Text(p.zoneName), c.zoneName);
    }
}

// Each Julian day is converted both ways. Folding y * 10000 + m * 100 + d into one number, such as
// 20000229, makes a failure print the whole date at once.
TEST(Calendar, JulianDaysSecondsAndDraws)
{
    const long kJulian1970 = 2440588;
    struct Case {
        int year, month, day;
        long julian;
    } cases[] = {{1970, 1, 1, kJulian1970}, {2000, 2, 29, 2451604}, {1858, 11, 17, 2400001}};
    for (const Case& c : cases) {
        EXPECT_EQ(DwJulianDay(c.year, c.month, c.day), c.julian);
        int y, m, d;
        DwFromJulianDay(c.julian, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
    }
    // From the table, 2000-02-29 is day 2451604, so 1 January 2000 is 59 days earlier, at 2451545.
    // That is 10957 days after kJulian1970, and 10957 * 86400 + 12 * 3600 = 946728000.
    EXPECT_EQ(DwSecondsSince1970(2000, 1, 1, 12, 0, 0), 946728000);
    // The minimal-standard generator's published check: the 10,000th draw
    // from seed 1.
    long seed = 1;
    for (int i = 0; i < 10000; ++i)
        DwRandomDraw(seed);
    EXPECT_EQ(seed, 1043618065);
    // Two draws in a row from the process-wide generator must differ, so it keeps state between
    // calls.
    EXPECT_NE(DwProcessRandomDraw(), DwProcessRandomDraw());
}

// Zone rules as GetTimeZoneInformation gives them, evaluated for a moment.
TEST(Zones, DaylightSavingFromTheRules)
{
    TIME_ZONE_INFORMATION central = {};
    // With Bias and DaylightBias both -60, standard time is 60 minutes east of UTC and daylight
    // time 120, the offsets the cases expect.
    central.Bias = -60;
    central.DaylightBias = -60;
    // Last Sunday of March 02:00 to last Sunday of October 03:00.
    central.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    central.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    // The names are stored as wide strings, which is the form TIME_ZONE_INFORMATION holds; 32 is
    // the size of those arrays in characters.
    MultiByteToWideChar(CP_ACP, 0, "CET", -1, central.StandardName, 32);
    MultiByteToWideChar(CP_ACP, 0, "CEST", -1, central.DaylightName, 32);
    // In 2024 the switches fall on 31 March and 27 October, and each transition case sits one
    // second to either side. At 00:59:59 UTC in October it is 02:59:59 local daylight time, just
    // before the 03:00 return. With known false the rules are ignored, so even July gives 60 and
    // no name.
    const bool kKnown = true;
    struct Case {
        long long when;
        bool known;
        int offset;
        const char* name;
    } cases[] = {
        {DwSecondsSince1970(2024, 1, 15, 12, 0, 0), kKnown, 60, "CET"},
        {DwSecondsSince1970(2024, 7, 15, 12, 0, 0), kKnown, 120, "CEST"},
        {DwSecondsSince1970(2024, 3, 31, 0, 59, 59), kKnown, 60, "CET"},   // 01:59:59 local
        {DwSecondsSince1970(2024, 3, 31, 1, 0, 0), kKnown, 120, "CEST"},   // 03:00 local
        {DwSecondsSince1970(2024, 10, 27, 0, 59, 59), kKnown, 120, "CEST"},
        {DwSecondsSince1970(2024, 10, 27, 1, 0, 0), kKnown, 60, "CET"},
        {DwSecondsSince1970(2024, 7, 15, 12, 0, 0), !kKnown, 60, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        int offset;
        DwString name;
        DwZoneAt(central, c.known, (time_t)c.when, offset, name);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(Text(name), c.name);
    }
}

TEST(System, LocalHostNameIsCutToTheBuffer)
{
    // cut has room for three characters and a NUL, so the name must come back as its first three
    // characters, terminated.
    char full[256], cut[4];
    DwLocalHostName(full, sizeof full);
    DwLocalHostName(cut, sizeof cut);
    EXPECT_GT(strlen(full), 0u);
    EXPECT_EQ(std::string(cut), std::string(full).substr(0, 3));
}

}  // namespace
