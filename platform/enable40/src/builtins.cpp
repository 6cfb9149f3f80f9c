// The built-in functions: strings, numbers, dates, conversions, arrays,
// files and objects.
#include "interpreter.h"

#include <math.h>
#include <string.h>

#include <algorithm>

namespace script
{

namespace
{

// Each built-in gets a pointer to its first argument and the argument count; every function reads
// past the minimum count in its table entry only after checking the count it was given.
typedef Value* Args;

std::string Str(const Value& v)
{
    // Null reads as an empty string, and any other value goes through ToString. Functions that
    // must return Null for a Null argument test IsNullArg before they call this.
    return v.Target().type == kNull ? std::string() : ToString(v);
}

// A 1-based position argument.
size_t Position(const Value& v)
{
    // Callers subtract 1 to get an index, so position 1 maps to index 0. Anything below 1 fails
    // with kErrInvalidCall before it could wrap around as a size_t.
    long p = ToLong(v);
    if (p < 1)
        Fail(kErrInvalidCall);
    return (size_t)p;
}

long Count(const Value& v)
{
    // A negative count fails. Zero is allowed and gives an empty result in Left, Mid and the like.
    long n = ToLong(v);
    if (n < 0)
        Fail(kErrInvalidCall);
    return n;
}

// A count of characters for a new string.
long Length(const Value& v)
{
    long n = Count(v);
    // Checks that n characters stay within the interpreter's string length limit before a string
    // of that size is built.
    CheckStringLength((size_t)n);
    return n;
}

bool IsNullArg(const Value& v)
{
    return v.Target().type == kNull;
}

std::string Upper(std::string s)
{
    // Converts the copy in place with the Windows buffer conversion. The length does not change.
    CharUpperBuffA(&s[0], (DWORD)s.size());
    return s;
}

std::string LowerText(std::string s)
{
    CharLowerBuffA(&s[0], (DWORD)s.size());
    return s;
}

// Compare mode argument: 0 binary, 1 text.
bool TextCompare(Args a, int count, int at)
{
    // a[at] is read only when the call passed that many arguments. Any value other than 1 means a
    // binary, case-sensitive comparison.
    return count > at && ToLong(a[at]) == 1;
}

// The text as a comparison sees it: lower case when it ignores case. Loops
// that search one text fold it once, not at each search.
std::string Folded(const std::string& text, bool ignoreCase)
{
    // The folded copy keeps the length, so an index found in it points at the same characters in
    // the original text.
    return ignoreCase ? LowerText(text) : text;
}

// ---- strings
Value Len(Interpreter&, Args a, int)
{
    if (IsNullArg(a[0]))
        return Value::Null();
    // Null in gives Null out. Otherwise the result is the byte length of the text form, so
    // Len(123) is 3.
    return Value::Int((long)Str(a[0]).size());
}
Value Left(Interpreter&, Args a, int)
{
    if (IsNullArg(a[0]))
        return Value::Null();
    // substr clamps to the string's length, so Left("abc", 10) is "abc".
    return Value::Str(Str(a[0]).substr(0, Count(a[1])));
}
Value Right(Interpreter&, Args a, int)
{
    if (IsNullArg(a[0]))
        return Value::Null();
    std::string s = Str(a[0]);
    // Clamping n keeps s.size() - n from going below zero: Right("abc", 5) takes all 3 characters.
    size_t n = std::min((size_t)Count(a[1]), s.size());
    return Value::Str(s.substr(s.size() - n));
}
Value Mid(Interpreter&, Args a, int count)
{
    if (IsNullArg(a[0]))
        return Value::Null();
    std::string s = Str(a[0]);
    size_t start = Position(a[1]) - 1;
    // A start past the end gives an empty string rather than an error: Mid("abc", 5) is "".
    if (start >= s.size())
        return Value::Str("");
    // Without a length the rest of the string is taken. substr clamps an oversized length.
    size_t n = count > 2 ? (size_t)Count(a[2]) : std::string::npos;
    return Value::Str(s.substr(start, n));
}
Value InStr(Interpreter&, Args a, int count)
{
    // InStr([start,] text, part [, compare])
    int at = 0;
    size_t start = 0;
    // With three or more arguments the first one is the start position. The text and the part
    // shift one place, so the compare mode sits at index 3.
    if (count >= 3) {
        start = Position(a[0]) - 1;
        at = 1;
    }
    if (IsNullArg(a[at]) || IsNullArg(a[at + 1]))
        return Value::Null();
    std::string text = Str(a[at]), part = Str(a[at + 1]);
    // Only a start beyond the end returns 0 early. A start exactly at the end still reaches find.
    if (start > text.size())
        return Value::Int(0);
    bool ignoreCase = TextCompare(a, count, at + 2);
    size_t found = Folded(text, ignoreCase).find(Folded(part, ignoreCase), start);
    // find returns a 0-based index. For example, InStr(4, "abcabc", "c") searches from index 3,
    // finds index 5 and returns 6. No match returns 0.
    return Value::Int(found == std::string::npos ? 0 : (long)found + 1);
}
Value InStrRev(Interpreter&, Args a, int count)
{
    std::string text = Str(a[0]), part = Str(a[1]);
    // A start of -1, or no start at all, searches from the end. Otherwise the 1-based start
    // becomes the last index where a match may begin. For example, InStrRev("abcabc", "b") finds
    // index 4 and returns 5.
    size_t from = count > 2 && ToLong(a[2]) != -1 ? Position(a[2]) - 1 : std::string::npos;
    bool ignoreCase = TextCompare(a, count, 3);
    size_t found = Folded(text, ignoreCase).rfind(Folded(part, ignoreCase), from);
    return Value::Int(found == std::string::npos ? 0 : (long)found + 1);
}
Value UCase(Interpreter&, Args a, int)
{
    return IsNullArg(a[0]) ? Value::Null() : Value::Str(Upper(Str(a[0])));
}
Value LCase(Interpreter&, Args a, int)
{
    return IsNullArg(a[0]) ? Value::Null() : Value::Str(LowerText(Str(a[0])));
}
Value Trimmed(Args a, bool left, bool right)
{
    // Only the space character is removed, not tabs. b and e close in from the two ends and the
    // text between them is returned, so an all-space string becomes empty.
    if (IsNullArg(a[0]))
        return Value::Null();
    std::string s = Str(a[0]);
    size_t b = 0, e = s.size();
    while (left && b < e && s[b] == ' ')
        ++b;
    while (right && e > b && s[e - 1] == ' ')
        --e;
    return Value::Str(s.substr(b, e - b));
}
Value Trim(Interpreter&, Args a, int) { return Trimmed(a, true, true); }
Value LTrim(Interpreter&, Args a, int) { return Trimmed(a, true, false); }
Value RTrim(Interpreter&, Args a, int) { return Trimmed(a, false, true); }
Value Replace(Interpreter&, Args a, int count)
{
    std::string text = Str(a[0]), find = Str(a[1]), with = Str(a[2]);
    // start is the 0-based index of the optional 1-based fourth argument. A limit of -1 replaces
    // every match and 0 replaces none.
    size_t start = count > 3 ? Position(a[3]) - 1 : 0;
    long limit = count > 4 ? ToLong(a[4]) : -1;
    bool ignoreCase = TextCompare(a, count, 5);
    // The text before the start is copied first so that result and text share indices during the
    // loop. The final substr(start) cuts that prefix away again.
    std::string result = text.substr(0, std::min(start, text.size()));
    // An empty find replaces nothing and returns the text from the start on. A start at or past
    // the end gives "".
    if (find.empty() || start >= text.size())
        return Value::Str(start >= text.size() ? "" : text.substr(start));
    // Matches are found in the folded copies, but pieces are copied from the original text, so
    // unmatched characters keep their case.
    std::string searched = Folded(text, ignoreCase), sought = Folded(find, ignoreCase);
    size_t at = start;
    while (limit != 0) {
        size_t found = searched.find(sought, at);
        if (found == std::string::npos)
            break;
        // Each append is checked against the string length limit before it happens, so an
        // overflowing result fails instead of growing.
        CheckStringLength(result.size() + (found - at) + with.size());
        result.append(text, at, found - at) += with;
        at = found + find.size();
        if (limit > 0)
            --limit;
    }
    CheckStringLength(result.size() + (text.size() - at));
    result.append(text, at, std::string::npos);
    // Example: Replace("aXbXc", "X", "-", 3) starts at index 2, finds X at index 3, builds "aXb-c"
    // and returns the text from index 2, which is "b-c".
    return Value::Str(result.substr(start));
}
Value Space(Interpreter&, Args a, int)
{
    return Value::Str(std::string(Length(a[0]), ' '));
}
Value StringOf(Interpreter&, Args a, int)
{
    const Value& c = a[1].Target();
    // A string argument supplies its first character, and an empty string fails. Any other value
    // is taken as a character code, truncated to char.
    char ch = c.type == kString ? (c.Text().empty() ? (Fail(kErrInvalidCall), ' ') : c.Text()[0])
                                : (char)ToLong(c);
    return Value::Str(std::string(Length(a[0]), ch));
}
Value Chr(Interpreter&, Args a, int)
{
    long code = ToLong(a[0]);
    // Codes outside 0 to 255 fail, and each valid code makes a one-byte string.
    if (code < 0 || code > 255)
        Fail(kErrInvalidCall);
    return Value::Str(std::string(1, (char)code));
}
Value Asc(Interpreter&, Args a, int)
{
    std::string s = Str(a[0]);
    if (s.empty())
        Fail(kErrInvalidCall);
    // The first byte is read as unsigned, so characters above 127 give 128 to 255 rather than
    // negative codes.
    return Value::Int((unsigned char)s[0], kInteger);
}
Value StrComp(Interpreter&, Args a, int count)
{
    if (IsNullArg(a[0]) || IsNullArg(a[1]))
        return Value::Null();
    std::string x = Str(a[0]), y = Str(a[1]);
    bool ignoreCase = TextCompare(a, count, 2);
    int c = Folded(x, ignoreCase).compare(Folded(y, ignoreCase));
    // The sign of compare is mapped to -1, 0 or 1 as an Integer.
    return Value::Int(c < 0 ? -1 : c > 0, kInteger);
}
Value StrReverse(Interpreter&, Args a, int)
{
    std::string s = Str(a[0]);
    // Reverses bytes, not multibyte characters.
    std::reverse(s.begin(), s.end());
    return Value::Str(s);
}
Value Split(Interpreter&, Args a, int count)
{
    std::string text = Str(a[0]);
    // The delimiter defaults to one space and the limit to -1, which means no limit.
    std::string delimiter = count > 1 ? Str(a[1]) : " ";
    long limit = count > 2 ? ToLong(a[2]) : -1;
    ArrayData* array = new ArrayData;
    Value result = Value::Array(array);
    // Empty text yields an array with no elements, so its bounds are 0 to -1.
    if (!text.empty()) {
        bool ignoreCase = TextCompare(a, count, 3);
        std::string searched = Folded(text, ignoreCase), sought = Folded(delimiter, ignoreCase);
        size_t at = 0;
        // A limit of 1, or an empty delimiter, leaves the whole text as the single element. Any
        // other positive limit counts down once per split until it reaches 1. For example,
        // Split("a,b,c", ",", 2) gives "a" and "b,c".
        while (limit != 1 && !delimiter.empty()) {
            size_t found = searched.find(sought, at);
            if (found == std::string::npos)
                break;
            CheckArrayElements((long long)array->items.size() + 1);
            array->items.push_back(Value::Str(text.substr(at, found - at)));
            at = found + delimiter.size();
            if (limit > 0)
                --limit;
        }
        // Whatever follows the last delimiter is always the final element, so "a," gives "a" and
        // "".
        array->items.push_back(Value::Str(text.substr(at)));
    }
    // The array has one dimension, lower bound 0, and as many elements as were produced.
    array->lower.push_back(0);
    array->counts.push_back((long)array->items.size());
    return result;
}
Value Join(Interpreter&, Args a, int count)
{
    const Value& v = a[0].Target();
    // Only one-dimensional arrays are joined. Anything else is a type mismatch.
    if (v.type != kArray || v.arr->counts.size() != 1)
        Fail(kErrTypeMismatch);
    std::string delimiter = count > 1 ? Str(a[1]) : " ";
    std::string result;
    for (size_t k = 0; k < v.arr->items.size(); ++k) {
        std::string item = Str(v.arr->items[k]);
        // The size is checked before appending, and the delimiter is counted only from the second
        // item on.
        CheckStringLength(result.size() + (k ? delimiter.size() : 0) + item.size());
        if (k)
            result += delimiter;
        result += item;
    }
    return Value::Str(result);
}

// ---- numbers
Value Abs(Interpreter&, Args a, int)
{
    const Value& v = a[0].Target();
    if (v.type == kNull)
        return Value::Null();
    // Integer and Long keep their type, and Negate does the sign change for them. Other values
    // become a Double through fabs.
    if (v.type == kInteger || v.type == kLong)
        return v.i < 0 ? Negate(v) : v;
    return Value::Real(fabs(ToDouble(v)));
}
Value IntOf(Interpreter&, Args a, int)
{
    const Value& v = a[0].Target();
    // Int rounds down and Fix rounds toward zero: Int(-2.5) is -3 and Fix(-2.5) is -2. Integer
    // kinds come back unchanged in both.
    if (v.type == kInteger || v.type == kLong)
        return v;
    return Value::Real(floor(ToDouble(v)));
}
Value Fix(Interpreter&, Args a, int)
{
    const Value& v = a[0].Target();
    if (v.type == kInteger || v.type == kLong)
        return v;
    return Value::Real(trunc(ToDouble(v)));
}
Value Sgn(Interpreter&, Args a, int)
{
    double d = ToDouble(a[0]);
    // The sign of the double value, as an Integer of -1, 0 or 1.
    return Value::Int(d < 0 ? -1 : d > 0, kInteger);
}
Value Sqr(Interpreter&, Args a, int)
{
    double d = ToDouble(a[0]);
    // Negative arguments fail. Zero gives 0.
    if (d < 0)
        Fail(kErrInvalidCall);
    return Value::Real(sqrt(d));
}
Value Round(Interpreter&, Args a, int count)
{
    double d = ToDouble(a[0]);
    long places = count > 1 ? ToLong(a[1]) : 0;
    // nearbyint under the default rounding mode rounds halves to even: Round(2.5) gives 2 and
    // Round(3.5) gives 4.
    double scale = pow(10.0, (double)places);
    double r = nearbyint(d * scale) / scale;
    // An Integer or Long with no places comes back unchanged and keeps its type. The computed r is
    // not used in that case.
    if (places == 0 && (a[0].Target().type == kInteger || a[0].Target().type == kLong))
        return a[0].Target();
    return Value::Real(r);
}
Value Exp(Interpreter&, Args a, int) { return Value::Real(exp(ToDouble(a[0]))); }
Value Log(Interpreter&, Args a, int)
{
    double d = ToDouble(a[0]);
    // Zero and negative values fail.
    if (d <= 0)
        Fail(kErrInvalidCall);
    return Value::Real(log(d));
}
Value Sin(Interpreter&, Args a, int) { return Value::Real(sin(ToDouble(a[0]))); }
Value Cos(Interpreter&, Args a, int) { return Value::Real(cos(ToDouble(a[0]))); }
Value Tan(Interpreter&, Args a, int) { return Value::Real(tan(ToDouble(a[0]))); }
Value Atn(Interpreter&, Args a, int) { return Value::Real(atan(ToDouble(a[0]))); }
Value Hex(Interpreter&, Args a, int)
{
    char text[16];
    // The long is converted to unsigned before formatting, so a negative value prints as the
    // unsigned value of the same bits, with no minus sign.
    snprintf(text, sizeof text, "%lX", (unsigned long)ToLong(a[0]));
    return Value::Str(text);
}
Value Oct(Interpreter&, Args a, int)
{
    char text[16];
    snprintf(text, sizeof text, "%lo", (unsigned long)ToLong(a[0]));
    return Value::Str(text);
}
Value Rnd(Interpreter& in, Args a, int count)
{
    // A zero argument repeats the last number without advancing the state.
    if (count && ToDouble(a[0]) == 0)
        return Value::Real(in.randomSeed, kSingle);
    // A linear congruential generator over 24 bits.
    unsigned long state = (unsigned long)(in.randomSeed * 16777216.0);
    // The state is the seed scaled to 24 bits (2^24 is 16777216). The masked result divided by
    // 2^24 stays in [0, 1) and becomes the next seed.
    state = (state * 1140671485UL + 12820163UL) & 0xFFFFFF;
    in.randomSeed = state / 16777216.0;
    return Value::Real(in.randomSeed, kSingle);
}
Value Randomize(Interpreter& in, Args a, int count)
{
    // Without an argument, the system tick count seeds the generator.
    double seed = count ? ToDouble(a[0]) : (double)GetTickCount();
    // fmod maps any seed into [0, 1). For example, 1000 gives 1000 * 0.000123 + 0.1 = 0.223.
    in.randomSeed = fmod(fabs(seed) * 0.000123 + 0.1, 1.0);
    return Value();
}

// ---- conversions and tests
Value CInt(Interpreter&, Args a, int) { return Coerce(a[0], kInteger); }
Value CLng(Interpreter&, Args a, int) { return Coerce(a[0], kLong); }
Value CDbl(Interpreter&, Args a, int) { return Coerce(a[0], kDouble); }
Value CSng(Interpreter&, Args a, int) { return Coerce(a[0], kSingle); }
Value CStr(Interpreter&, Args a, int) { return Coerce(a[0], kString); }
Value CBool(Interpreter&, Args a, int) { return Coerce(a[0], kBoolean); }
Value CDate(Interpreter&, Args a, int) { return Coerce(a[0], kDate); }
Value Val(Interpreter&, Args a, int)
{
    std::string s = Str(a[0]);
    std::string digits;
    // Spaces and tabs anywhere in the text are dropped before parsing, so Val("1 2") reads 12.
    for (char c : s)
        if (c != ' ' && c != '\t')
            digits += c;
    const char* end;
    // The result is always a Double, whatever ReadNumber reads.
    return Value::Real(ReadNumber(digits.c_str(), &end));
}
Value StrOf(Interpreter&, Args a, int)
{
    std::string s = ToString(a[0]);
    // A nonnegative number gets a leading space where a minus sign would go: Str(5) is " 5" and
    // Str(-5) is "-5".
    if (ToDouble(a[0]) >= 0)
        s = " " + s;
    return Value::Str(s);
}
Value IsNumeric(Interpreter&, Args a, int)
{
    const Value& v = a[0].Target();
    double d;
    // Empty counts as numeric. A string counts only when ParseNumber accepts it.
    return Value::Bool(v.IsNumeric() || v.type == kEmpty ||
                       (v.type == kString && ParseNumber(v.Text(), &d)));
}
Value IsDate(Interpreter&, Args a, int)
{
    const Value& v = a[0].Target();
    if (v.type == kDate)
        return Value::Bool(true);
    if (v.type != kString)
        return Value::Bool(false);
    // A ScriptError from ToDate means the string is not a date. Other exceptions pass through.
    try {
        ToDate(v);
        return Value::Bool(true);
    } catch (ScriptError&) {
        return Value::Bool(false);
    }
}
Value IsEmpty(Interpreter&, Args a, int) { return Value::Bool(a[0].Target().type == kEmpty); }
Value IsNull(Interpreter&, Args a, int) { return Value::Bool(a[0].Target().type == kNull); }
Value IsObject(Interpreter&, Args a, int) { return Value::Bool(a[0].Target().type == kObject); }
Value IsArray(Interpreter&, Args a, int) { return Value::Bool(a[0].Target().type == kArray); }
Value TypeName(Interpreter&, Args a, int) { return Value::Str(TypeNameOf(a[0])); }
Value VarType(Interpreter&, Args a, int)
{
    const Value& v = a[0].Target();
    // An array reports the array flag combined with Variant (8204). Every other value reports its
    // own type code as it is.
    if (v.type == kArray)
        return Value::Int(VT_ARRAY | VT_VARIANT, kInteger);
    return Value::Int(v.type, kInteger);
}

// ---- arrays
const ArrayData& ArrayArg(const Value& v)
{
    // The argument is dereferenced first, and anything that is not an array is a type mismatch.
    if (v.Target().type != kArray)
        Fail(kErrTypeMismatch);
    return *v.Target().arr;
}
size_t Dimension(const ArrayData& array, Args a, int count)
{
    // The dimension argument is 1-based and defaults to 1. Zero, or more than the array's number
    // of dimensions, fails with a subscript error.
    long d = count > 1 ? ToLong(a[1]) : 1;
    if (d < 1 || (size_t)d > array.counts.size())
        Fail(kErrSubscript);
    return (size_t)d - 1;
}
Value UBound(Interpreter&, Args a, int count)
{
    const ArrayData& array = ArrayArg(a[0]);
    size_t d = Dimension(array, a, count);
    // The upper bound is the lower bound plus the count minus one. Lower bound 0 with 3 elements
    // gives 2, and an empty array gives -1.
    return Value::Int(array.lower[d] + array.counts[d] - 1);
}
Value LBound(Interpreter&, Args a, int count)
{
    const ArrayData& array = ArrayArg(a[0]);
    return Value::Int(array.lower[Dimension(array, a, count)]);
}
Value ArrayOf(Interpreter&, Args a, int count)
{
    ArrayData* array = new ArrayData;
    // Each argument is copied through Target, so a variable passed in contributes its value, not a
    // reference to it.
    for (int k = 0; k < count; ++k)
        array->items.push_back(a[k].Target());
    array->lower.push_back(0);
    array->counts.push_back(count);
    return Value::Array(array);
}

// ---- dates
SYSTEMTIME TimeOf(const Value& v)
{
    SYSTEMTIME t = {};
    // ToDate converts the argument first. A date that the system time conversion rejects fails
    // with kErrInvalidCall.
    if (!VariantTimeToSystemTime(ToDate(v), &t))
        Fail(kErrInvalidCall);
    return t;
}
Value DateValueOf(const SYSTEMTIME& t)
{
    double d = 0;
    SystemTimeToVariantTime(const_cast<SYSTEMTIME*>(&t), &d);
    return Value::Real(d, kDate);
}
Value Now(Interpreter&, Args, int)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Milliseconds are dropped, so Now is always a whole second.
    t.wMilliseconds = 0;
    return DateValueOf(t);
}
Value Today(Interpreter&, Args, int)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Midnight of today: the date with no time fraction.
    t.wHour = t.wMinute = t.wSecond = t.wMilliseconds = 0;
    return DateValueOf(t);
}
Value TimeNow(Interpreter&, Args, int)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    // A fraction of a day with no date part: 06:00:00 gives 21600 / 86400 = 0.25.
    double d = (t.wHour * 3600 + t.wMinute * 60 + t.wSecond) / 86400.0;
    return Value::Real(d, kDate);
}
Value Timer(Interpreter&, Args, int)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Seconds since midnight, with the milliseconds as the fraction.
    return Value::Real(t.wHour * 3600.0 + t.wMinute * 60 + t.wSecond + t.wMilliseconds / 1000.0,
                       kSingle);
}
Value Year(Interpreter&, Args a, int) { return Value::Int(TimeOf(a[0]).wYear, kInteger); }
Value Month(Interpreter&, Args a, int) { return Value::Int(TimeOf(a[0]).wMonth, kInteger); }
Value Day(Interpreter&, Args a, int) { return Value::Int(TimeOf(a[0]).wDay, kInteger); }
Value Hour(Interpreter&, Args a, int) { return Value::Int(TimeOf(a[0]).wHour, kInteger); }
Value Minute(Interpreter&, Args a, int) { return Value::Int(TimeOf(a[0]).wMinute, kInteger); }
Value Second(Interpreter&, Args a, int) { return Value::Int(TimeOf(a[0]).wSecond, kInteger); }
// wDayOfWeek counts from Sunday as 0, so Sunday becomes 1.
Value Weekday(Interpreter&, Args a, int) { return Value::Int(TimeOf(a[0]).wDayOfWeek + 1, kInteger); }
Value DateSerial(Interpreter&, Args a, int)
{
    // Months and days out of range roll over into the next unit.
    long year = ToLong(a[0]), month = ToLong(a[1]), day = ToLong(a[2]);
    // Month 13 adds one year and becomes 1. Month 0 subtracts one year and becomes 12. Month -11
    // subtracts one year and becomes 1.
    year += (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
    month = ((month - 1) % 12 + 12) % 12 + 1;
    SYSTEMTIME t = {};
    t.wYear = (WORD)year;
    t.wMonth = (WORD)month;
    t.wDay = 1;
    double d = 0;
    if (!SystemTimeToVariantTime(&t, &d))
        Fail(kErrInvalidCall);
    // The day is added to the first of the month, so day 0 is the last day of the previous month
    // and day 32 of January is February 1.
    return Value::Real(d + day - 1, kDate);
}
Value TimeSerial(Interpreter&, Args a, int)
{
    double seconds = ToLong(a[0]) * 3600.0 + ToLong(a[1]) * 60.0 + ToLong(a[2]);
    return Value::Real(seconds / 86400.0, kDate);
}
double IntervalDays(const std::string& unit)
{
    // The length of one unit in days. "d", "y" and "w" all count as one day, and an unknown unit
    // gives 0, which both callers turn into kErrInvalidCall.
    std::string u = LowerText(unit);
    if (u == "d" || u == "y" || u == "w")
        return 1;
    if (u == "ww")
        return 7;
    if (u == "h")
        return 1.0 / 24;
    if (u == "n")
        return 1.0 / 1440;
    if (u == "s")
        return 1.0 / 86400;
    return 0;
}
Value DateAdd(Interpreter& in, Args a, int)
{
    std::string unit = LowerText(Str(a[0]));
    long n = ToLong(a[1]);
    double date = ToDate(a[2]);
    // Year, quarter and month units move the month through DateSerial. The day offset and the time
    // fraction of the original date are then added back.
    if (unit == "yyyy" || unit == "q" || unit == "m") {
        SYSTEMTIME t = TimeOf(a[2]);
        // For example, "q" with n 2 adds 6 months.
        long months = unit == "yyyy" ? n * 12 : unit == "q" ? n * 3 : n;
        Value args[3] = {Value::Int(t.wYear), Value::Int(t.wMonth + months), Value::Int(1)};
        double first = DateSerial(in, args, 3).d;
        double fraction = date - floor(date);
        // The original day is added to the first of the new month, so a day past that month's end
        // rolls into the next month.
        return Value::Real(first + t.wDay - 1 + fraction, kDate);
    }
    double days = IntervalDays(unit);
    if (days == 0)
        Fail(kErrInvalidCall);
    return Value::Real(date + n * days, kDate);
}
Value DateDiff(Interpreter&, Args a, int)
{
    std::string unit = LowerText(Str(a[0]));
    SYSTEMTIME x = TimeOf(a[1]), y = TimeOf(a[2]);
    // Calendar units compare the calendar fields only: from December 31 to January 1 is one year.
    if (unit == "yyyy")
        return Value::Int(y.wYear - x.wYear);
    if (unit == "m")
        return Value::Int((y.wYear - x.wYear) * 12 + y.wMonth - x.wMonth);
    if (unit == "q")
        return Value::Int((y.wYear - x.wYear) * 4 + (y.wMonth - 1) / 3 - (x.wMonth - 1) / 3);
    double days = IntervalDays(unit);
    if (days == 0)
        Fail(kErrInvalidCall);
    double from = ToDate(a[1]), to = ToDate(a[2]);
    // Day-sized units count whole calendar days, ignoring the times, and then divide. For example,
    // "ww" across 10 days gives 10 / 7, truncated to 1.
    if (days >= 1)
        return Value::Int((long)((floor(to) - floor(from)) / days));
    // Hours, minutes and seconds use the full difference, rounded to the nearest unit.
    return Value::Int((long)nearbyint((to - from) / days));
}

// ---- files and objects
Value EndOfFile(Interpreter& in, Args a, int)
{
    Interpreter::OpenFile& f = in.File(ToLong(a[0]));
    // Peeks one character and pushes it back, so the next read still sees it.
    int c = fgetc(f.file);
    if (c == EOF)
        return Value::Bool(true);
    ungetc(c, f.file);
    return Value::Bool(false);
}
Value FreeFile(Interpreter& in, Args, int)
{
    // Returns the first number from 1 to 511 that is not among the interpreter's open files. When
    // all are taken, the call fails.
    for (long n = 1; n <= 511; ++n)
        if (!in.files.count(n))
            return Value::Int(n, kInteger);
    Fail(kErrTooManyFiles);
}
Value CreateObject(Interpreter&, Args a, int)
{
    std::string progId = Str(a[0]);
    BSTR wide = Wide(progId);
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(wide, &clsid);
    // The BSTR is freed right after the ProgID lookup; only the CLSID is used afterwards.
    SysFreeString(wide);
    IDispatch* object = NULL;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, NULL, CLSCTX_SERVER, IID_IDispatch, (void**)&object);
    if (FAILED(hr))
        Fail(kErrCannotCreateObject, ErrorDescription(kErrCannotCreateObject) + ": '" + progId + "'");
    return Value::Object(object);
}
Value GetObject(Interpreter&, Args a, int count)
{
    std::string path = count > 0 ? Str(a[0]) : "";
    std::string progId = count > 1 ? Str(a[1]) : "";
    IDispatch* object = NULL;
    HRESULT hr = E_FAIL;
    // A path is bound through CoGetObject. Otherwise a ProgID finds an already running instance
    // through GetActiveObject. With neither, hr stays E_FAIL and the call fails.
    if (!path.empty()) {
        BSTR wide = Wide(path);
        hr = CoGetObject(wide, NULL, IID_IDispatch, (void**)&object);
        SysFreeString(wide);
    } else if (!progId.empty()) {
        BSTR wide = Wide(progId);
        CLSID clsid;
        hr = CLSIDFromProgID(wide, &clsid);
        SysFreeString(wide);
        IUnknown* unknown = NULL;
        if (SUCCEEDED(hr))
            hr = GetActiveObject(clsid, NULL, &unknown);
        if (SUCCEEDED(hr)) {
            // The running object is asked for IDispatch, and then its IUnknown reference is
            // released.
            hr = unknown->QueryInterface(IID_IDispatch, (void**)&object);
            unknown->Release();
        }
    }
    if (FAILED(hr) || !object)
        Fail(kErrCannotCreateObject, ErrorDescription(kErrCannotCreateObject) + ": '" +
                                         (path.empty() ? progId : path) + "'");
    return Value::Object(object);
}

// Each entry holds the script name, the minimum and maximum argument counts, and the function.
// FindBuiltin's linear search ignores case, so table order does not affect which entry it finds.
const Builtin kBuiltins[] = {
    {"Abs", 1, 1, Abs},
    {"Array", 0, kMaxBuiltinArgs, ArrayOf},
    {"Asc", 1, 1, Asc},
    {"Atn", 1, 1, Atn},
    {"CBool", 1, 1, CBool},
    {"CDate", 1, 1, CDate},
    {"CDbl", 1, 1, CDbl},
    {"Chr", 1, 1, Chr},
    {"CInt", 1, 1, CInt},
    {"CLng", 1, 1, CLng},
    {"Cos", 1, 1, Cos},
    {"CreateObject", 1, 2, CreateObject},
    {"CSng", 1, 1, CSng},
    {"CStr", 1, 1, CStr},
    {"Date", 0, 0, Today},
    {"DateAdd", 3, 3, DateAdd},
    {"DateDiff", 3, 3, DateDiff},
    {"DateSerial", 3, 3, DateSerial},
    {"Day", 1, 1, Day},
    {"EOF", 1, 1, EndOfFile},
    {"Exp", 1, 1, Exp},
    {"Fix", 1, 1, Fix},
    {"FreeFile", 0, 0, FreeFile},
    {"GetObject", 0, 2, GetObject},
    {"Hex", 1, 1, Hex},
    {"Hour", 1, 1, Hour},
    {"InStr", 2, 4, InStr},
    {"InStrRev", 2, 4, InStrRev},
    {"Int", 1, 1, IntOf},
    {"IsArray", 1, 1, IsArray},
    {"IsDate", 1, 1, IsDate},
    {"IsEmpty", 1, 1, IsEmpty},
    {"IsNull", 1, 1, IsNull},
    {"IsNumeric", 1, 1, IsNumeric},
    {"IsObject", 1, 1, IsObject},
    {"Join", 1, 2, Join},
    {"LBound", 1, 2, LBound},
    {"LCase", 1, 1, LCase},
    {"Left", 2, 2, Left},
    {"Len", 1, 1, Len},
    {"Log", 1, 1, Log},
    {"LTrim", 1, 1, LTrim},
    {"Mid", 2, 3, Mid},
    {"Minute", 1, 1, Minute},
    {"Month", 1, 1, Month},
    {"Now", 0, 0, Now},
    {"Oct", 1, 1, Oct},
    {"Randomize", 0, 1, Randomize},
    {"Replace", 3, 6, Replace},
    {"Right", 2, 2, Right},
    {"Rnd", 0, 1, Rnd},
    {"Round", 1, 2, Round},
    {"RTrim", 1, 1, RTrim},
    {"Second", 1, 1, Second},
    {"Sgn", 1, 1, Sgn},
    {"Sin", 1, 1, Sin},
    {"Space", 1, 1, Space},
    {"Split", 1, 4, Split},
    {"Sqr", 1, 1, Sqr},
    {"Str", 1, 1, StrOf},
    {"StrComp", 2, 3, StrComp},
    {"String", 2, 2, StringOf},
    {"StrReverse", 1, 1, StrReverse},
    {"Tan", 1, 1, Tan},
    {"Time", 0, 0, TimeNow},
    {"Timer", 0, 0, Timer},
    {"TimeSerial", 3, 3, TimeSerial},
    {"Trim", 1, 1, Trim},
    {"TypeName", 1, 1, TypeName},
    {"UBound", 1, 2, UBound},
    {"UCase", 1, 1, UCase},
    {"Val", 1, 1, Val},
    {"VarType", 1, 1, VarType},
    {"Weekday", 1, 1, Weekday},
    {"Year", 1, 1, Year},
};

}  // namespace

const Builtin* FindBuiltin(const std::string& name)
{
    // A linear, case-insensitive search. It returns a pointer into the static table, or nullptr
    // when the name is not built in.
    for (const Builtin& b : kBuiltins)
        if (_stricmp(b.name, name.c_str()) == 0)
            return &b;
    return nullptr;
}

}  // namespace script
