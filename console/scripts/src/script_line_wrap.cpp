#include <scripts/script_line_wrap.h>
#include <scripts/script_reading.h>

#include <ctype.h>
#include <string.h>

#include <algorithm>

namespace
{

const char* const kCutSuffix[] = {"", "", "\" & _", "", "_"};
const char* const kCutPrefix[] = {"", "'", "\"", "", ""};

enum TokenKind
{
    kWord,
    kNumber,
    kString,
    kSymbol,
    kComment,
};

struct Token
{
    TokenKind kind;
    size_t start, end;  // the line's characters [start, end)
    size_t text;        // a comment's text starts here, after its ' or Rem
};

// The bytes of the character at `at`: a lead byte takes the next one along.
size_t CharLength(const std::string& line, size_t at, UINT codePage)
{
    return at + 1 < line.size() && IsDBCSLeadByteEx(codePage, (BYTE)line[at]) ? 2 : 1;
}

// The line's tokens as the engine reads them; type characters and two-
// character operators are left as symbols of their own.
std::vector<Token> Tokens(const std::string& line, UINT codePage)
{
    std::vector<Token> tokens;
    const size_t n = line.size();
    auto at = [&](size_t i) { return i < n ? line[i] : '\0'; };
    for (size_t i = 0; i < n;) {
        const char c = line[i];
        const size_t start = i;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '\'') {
            tokens.push_back({kComment, start, n, start + 1});
            break;
        } else if (c == '"') {
            for (++i; i < n;) {
                if (line[i] == '"' && at(i + 1) == '"') {
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    break;
                } else {
                    i += CharLength(line, i, codePage);
                }
            }
            tokens.push_back({kString, start, i, 0});
        } else if (const size_t number = ScriptNumberLength(line.c_str() + i, n - i)) {
            i += number;
            tokens.push_back({kNumber, start, i, 0});
        } else if (isalpha((unsigned char)c) || c == '_') {
            while (i < n && (isalnum((unsigned char)line[i]) || line[i] == '_'))
                ++i;
            if (IsScriptRem(line.c_str() + start, i - start)) {
                tokens.push_back({kComment, start, n, i});
                break;
            }
            tokens.push_back({kWord, start, i, 0});
        } else {
            i += CharLength(line, i, codePage);
            tokens.push_back({kSymbol, start, i, 0});
        }
    }
    return tokens;
}

bool IsWord(const std::string& line, const Token& token, const char* word)
{
    return token.kind == kWord && token.end - token.start == strlen(word) &&
           _strnicmp(line.c_str() + token.start, word, token.end - token.start) == 0;
}

// A lone _ continues the statement at the line's end and is passed over
// anywhere else.
bool IsContinuation(const std::string& line, const Token& token)
{
    return IsWord(line, token, "_");
}

bool GoesOn(const std::string& line, const std::vector<Token>& tokens)
{
    return !tokens.empty() && IsContinuation(line, tokens.back());
}

// An operator that binds tighter than &: joining a string operand of it
// with & would change what it applies to.
bool BindsTighterThanJoin(const std::string& line, const Token& token)
{
    return (token.kind == kSymbol && token.end - token.start == 1 && strchr("+-*/\\^", line[token.start])) ||
           IsWord(line, token, "Mod");
}

// Whether the token that ends the statement's text before line `index` binds
// tighter than &: the last of an earlier line that goes on into it.
bool TightBefore(const std::vector<std::string>& lines, size_t index, UINT codePage)
{
    for (size_t k = index; k-- > 0;) {
        const std::vector<Token> tokens = Tokens(lines[k], codePage);
        if (!GoesOn(lines[k], tokens))
            return false;
        for (size_t t = tokens.size() - 1; t-- > 0;)
            if (!IsContinuation(lines[k], tokens[t]))
                return BindsTighterThanJoin(lines[k], tokens[t]);
    }
    return false;
}

// Whether the first token of the statement's text after line `index`, which
// goes on, binds tighter than &.
bool TightAfter(const std::vector<std::string>& lines, size_t index, UINT codePage)
{
    for (size_t k = index + 1; k < lines.size(); ++k) {
        const std::vector<Token> tokens = Tokens(lines[k], codePage);
        for (const Token& token : tokens)
            if (!IsContinuation(lines[k], token))
                return BindsTighterThanJoin(lines[k], token);
        if (!GoesOn(lines[k], tokens))
            return false;
    }
    return false;
}

// Where line `index` may be cut, as the engine reads it: inside a comment,
// inside a string that no arithmetic operator takes, or in code right after
// a blank; never inside a character. cuts[p] is the cut between characters
// p - 1 and p.
std::vector<int> CutsOf(const std::vector<std::string>& lines, size_t index, UINT codePage)
{
    const std::string& line = lines[index];
    const std::vector<Token> tokens = Tokens(line, codePage);
    std::vector<int> cuts(line.size() + 1, kCutNone);
    auto operand = [&](size_t t) {
        size_t before = t, after = t + 1;
        while (before > 0 && IsContinuation(line, tokens[before - 1]))
            --before;
        while (after < tokens.size() && IsContinuation(line, tokens[after]))
            ++after;
        const bool tightBefore = before > 0 ? BindsTighterThanJoin(line, tokens[before - 1])
                                            : TightBefore(lines, index, codePage);
        const bool tightAfter = after < tokens.size() ? BindsTighterThanJoin(line, tokens[after])
                                : GoesOn(line, tokens)  ? TightAfter(lines, index, codePage)
                                                        : false;
        return tightBefore || tightAfter;
    };
    size_t gap = 0;  // where the blanks before the next token start
    for (size_t t = 0; t < tokens.size(); ++t) {
        const Token& token = tokens[t];
        for (size_t p = gap + 1; p <= token.start; ++p)
            if (line[p - 1] == ' ' || line[p - 1] == '\t')
                cuts[p] = kCutStatement;
        gap = token.end;
        if (token.kind == kComment) {
            for (size_t p = token.text; p < line.size(); p += CharLength(line, p, codePage))
                cuts[p] = kCutComment;
        } else if (token.kind == kString && !operand(t)) {
            // Not between the two quotes of a doubled one.
            for (size_t p = token.start + 1; p < token.end;) {
                cuts[p] = kCutString;
                p += line[p] == '"' && p + 1 < token.end ? 2 : CharLength(line, p, codePage);
            }
        }
    }
    for (size_t p = gap + 1; p < line.size(); ++p)
        if (line[p - 1] == ' ' || line[p - 1] == '\t')
            cuts[p] = kCutStatement;
    return cuts;
}

}  // namespace

BOOL WrapScriptLine(const std::vector<std::string>& lines, size_t index, size_t nMax, UINT codePage,
                    std::vector<std::string>& pieces, int& kinds)
{
    const std::string& line = lines[index];
    const std::vector<int> cuts = CutsOf(lines, index, codePage);
    const size_t n = line.size();
    std::string prefix;
    size_t from = 0;
    while (prefix.size() + n - from > nMax) {
        size_t at = 0;
        for (size_t p = std::min(n - 1, from + nMax - prefix.size()); p > from && at == 0; --p)
            if (cuts[p] != kCutNone && prefix.size() + p - from + strlen(kCutSuffix[cuts[p]]) <= nMax)
                at = p;
        if (at == 0)
            return FALSE;
        pieces.push_back(prefix + line.substr(from, at - from) + kCutSuffix[cuts[at]]);
        kinds |= cuts[at];
        prefix = kCutPrefix[cuts[at]];
        from = at;
    }
    pieces.push_back(prefix + line.substr(from));
    return TRUE;
}
