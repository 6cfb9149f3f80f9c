// A DwString's bytes as a std::string, for comparisons the tests print.
#ifndef TESTS_MAIL_DW_TEXT_H
#define TESTS_MAIL_DW_TEXT_H

#include <mail/dwstring.h>

#include <string>

inline std::string Text(const DwString& s)
{
    return std::string(s.data(), s.length());
}

#endif
