/*
 * Measures a number at the start of script text and tells whether a word is rem.
 * ScriptNumberLength reads either &H hex digits with an optional closing & or decimal digits with
 * an optional fraction and exponent, and reports through real whether a fraction or exponent was
 * read. Both scans go through SkipWhile, and reads past length see a NUL.
 */
#include <scripts/script_reading.h>

#include <ctype.h>
#include <string.h>

namespace
{
size_t SkipWhile(const char* text, size_t at, size_t length, int (*is)(int))
{
    while (at < length && is((unsigned char)text[at]))
        ++at;
    return at;
}
}  // namespace

size_t ScriptNumberLength(const char* text, size_t length, bool* real)
{
    auto at = [&](size_t i) { return i < length ? text[i] : '\0'; };
    if (real != nullptr)
        *real = false;
    if (at(0) == '&' && (at(1) == 'H' || at(1) == 'h')) {
        size_t end = SkipWhile(text, 2, length, isxdigit);
        return at(end) == '&' ? end + 1 : end;
    }
    if (!isdigit((unsigned char)at(0)) && !(at(0) == '.' && isdigit((unsigned char)at(1))))
        return 0;
    size_t end = SkipWhile(text, 0, length, isdigit);
    bool isReal = false;
    if (at(end) == '.') {
        isReal = true;
        end = SkipWhile(text, end + 1, length, isdigit);
    }
    if (at(end) == 'e' || at(end) == 'E') {
        size_t exponent = end + 1;
        if (at(exponent) == '+' || at(exponent) == '-')
            ++exponent;
        // An e with no digit after it is not part of the number: "12e+" gives length 2, and real
        // stays false.
        if (isdigit((unsigned char)at(exponent))) {
            isReal = true;
            end = SkipWhile(text, exponent, length, isdigit);
        }
    }
    if (real != nullptr)
        *real = isReal;
    return end;
}

bool IsScriptRem(const char* word, size_t length)
{
    return length == 3 && _strnicmp(word, "rem", 3) == 0;
}
