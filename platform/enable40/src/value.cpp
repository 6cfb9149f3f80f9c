/*
 * Implements the runtime side of script values: reference counting and freeing of the shared
 * string, object and array payloads, conversions between values and numbers, text, dates and COM
 * VARIANTs and SAFEARRAYs, the arithmetic, comparison and logical operators, and the raising of
 * script errors as ScriptError exceptions. Conversion helpers work on Target(), and most failures
 * go through Fail, so callers see one exception type. Freeing an array either happens at once,
 * iteratively over nested arrays, or is deferred to a per-thread list installed with
 * SetDyingArrays, whose holder must later free what it collects. Number texts are parsed and
 * printed the same way on every machine, with dates in a fixed locale.
 */
#include "value.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

namespace script
{

namespace
{

// Texts of numbers and dates follow one fixed locale, whatever the machine's.
const LCID kTextLocale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

}  // namespace

// Converts in two passes: the first call only measures the bytes needed in the ANSI code page, and
// the second fills the string. The length comes from SysStringLen, so embedded zero characters are
// kept. A null BSTR gives an empty string.
std::string Narrow(BSTR text)
{
    if (!text)
        return std::string();
    int length = SysStringLen(text);
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, NULL, 0, NULL, NULL);
    std::string result(bytes, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &result[0], bytes, NULL, NULL);
    return result;
}

// Measures, allocates and fills in two passes, as Narrow does. The caller owns the returned BSTR
// and must free it with SysFreeString, as ToDate does.
BSTR Wide(const std::string& text)
{
    int chars = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), NULL, 0);
    BSTR result = SysAllocStringLen(NULL, chars);
    MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), result, chars);
    return result;
}

namespace
{

// Integer results keep the narrowest type that holds them, as the
// language's arithmetic does.
Value IntegerResult(long long v, VType a, VType b)
{
    // A result is Integer only when both operands were Integer or Boolean and it fits. With
    // Integer operands, 32767 + 1 gives 32768 as Long, and a Long 2147483647 * 2 gives a Double.
    if ((a == kInteger || a == kBoolean) && (b == kInteger || b == kBoolean) && v >= -32768 &&
        v <= 32767)
        return Value::Int((long)v, kInteger);
    if (v >= -2147483647LL - 1 && v <= 2147483647LL)
        return Value::Int((long)v, kLong);
    return Value::Real((double)v);
}

// Boolean counts as integral because its value is held in i, like the integer types.
bool IsIntegral(VType t)
{
    return t == kInteger || t == kLong || t == kBoolean;
}

// The operand of arithmetic: numbers stay, Empty is 0, strings are parsed.
Value Numeric(const Value& v)
{
    // Boolean becomes an Integer of the same i, so arithmetic on it yields numbers. Null passes
    // through for the caller to handle. A numeric string becomes a Double, so "5" + 1 gives the
    // Double 6.
    switch (v.type) {
    case kInteger:
    case kLong:
    case kDouble:
    case kSingle:
    case kDate:
    case kNull:
        return v;
    case kBoolean:
        return Value::Int(v.i, kInteger);
    case kEmpty:
        return Value::Int(0, kInteger);
    case kString: {
        double d;
        if (!ParseNumber(v.Text(), &d))
            Fail(kErrTypeMismatch);
        return Value::Real(d);
    }
    case kObject:
        Fail(v.obj ? kErrTypeMismatch : kErrObjectNotSet);
    default:
        Fail(kErrTypeMismatch);
    }
}

long RoundToLong(double d, double low, double high)
{
    // Under the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives
    // 4. The negated range test also fails for NaN, because every comparison with NaN is false.
    double r = nearbyint(d);  // banker's rounding (the default mode)
    if (!(r >= low && r <= high))
        Fail(kErrOverflow);
    return (long)r;
}

}  // namespace

// Never returns: it throws a ScriptError that carries the number's standard description.
void Fail(long number)
{
    throw ScriptError{number, ErrorDescription(number)};
}

void Fail(long number, const std::string& description)
{
    throw ScriptError{number, description};
}

// Called before a string is built, so that an oversized result raises a script error instead of
// being allocated.
void CheckStringLength(size_t length)
{
    if (length > kMaxStringLength)
        Fail(kErrOutOfStringSpace, "Out of string space: a string holds at most " +
                                       std::to_string(kMaxStringLength) + " characters");
}

[[noreturn]] static void FailArraySize()
{
    Fail(kErrOutOfMemory,
         "Out of memory: an array holds at most " + std::to_string(kMaxArrayElements) + " elements");
}

void CheckArrayElements(long long count)
{
    if (count > (long long)kMaxArrayElements)
        FailArraySize();
}

// Returns the product of the dimension counts, so counts 3 and 4 give 12. For integers, total *
// count exceeds the limit exactly when total exceeds limit / count rounded down, which is why the
// test is exact. A zero count skips the test and makes the product 0. An empty list gives 1.
size_t ElementCount(const std::vector<long>& counts)
{
    size_t total = 1;
    for (long count : counts) {
        // Checked before it multiplies, so that the product never wraps.
        if (count && total > kMaxArrayElements / (size_t)count)
            FailArraySize();
        total *= (size_t)count;
    }
    return total;
}

// Looks the number up in the table one entry at a time. A number not in the table gets the text
// "Error " followed by the number.
std::string ErrorDescription(long number)
{
    static const struct {
        long number;
        const char* text;
    } texts[] = {
        {kErrInvalidCall, "Invalid procedure call or argument"},
        {kErrOverflow, "Overflow"},
        {kErrOutOfMemory, "Out of memory"},
        {kErrSubscript, "Subscript out of range"},
        {kErrArrayLocked, "This array is fixed or temporarily locked"},
        {kErrDivisionByZero, "Division by zero"},
        {kErrTypeMismatch, "Type mismatch"},
        {kErrOutOfStringSpace, "Out of string space"},
        {kErrOutOfStack, "Out of stack space"},
        {kErrSubNotDefined, "Sub or Function not defined"},
        {kErrBadFileNumber, "Bad file name or number"},
        {kErrFileNotFound, "File not found"},
        {kErrBadFileMode, "Bad file mode"},
        {kErrFileAlreadyOpen, "File already open"},
        {kErrInputPastEnd, "Input past end of file"},
        {kErrTooManyFiles, "Too many files"},
        {kErrObjectNotSet, "Object variable not set"},
        {kErrInvalidNull, "Invalid use of Null"},
        {kErrCannotCreateObject, "ActiveX component can't create object"},
        {kErrObjectRequired, "Object required"},
        {kErrNoSuchMember, "Object doesn't support this property or method"},
        {kErrWrongArgumentCount, "Wrong number of arguments or invalid property assignment"},
        {kErrNotEnumerable, "Object not a collection"},
    };
    for (const auto& t : texts)
        if (t.number == number)
            return t.text;
    char text[64];
    snprintf(text, sizeof text, "Error %ld", number);
    return text;
}

// ---------------------------------------------------------------------------

Value Value::Str(std::string text)
{
    // The new payload starts with one reference, which the returned Value holds.
    Value r;
    r.type = kString;
    r.s = new StringData{1, std::move(text)};
    return r;
}

// Takes no reference of its own: the Value adopts one the caller already holds. FromVariant passes
// the pointer that QueryInterface returned with its reference.
Value Value::Object(IDispatch* object)
{
    Value r;
    r.type = kObject;
    r.obj = object;
    return r;
}

Value Value::Array(ArrayData* array)
{
    Value r;
    r.type = kArray;
    r.arr = array;
    return r;
}

// Records one more holder of a shared payload. Scalar types carry no payload, so nothing happens
// for them, and a Nothing object is skipped.
void Value::AddRef()
{
    switch (type) {
    case kString:
        ++s->refs;
        break;
    case kObject:
        if (obj)
            obj->AddRef();
        break;
    case kArray:
        ++arr->refs;
        break;
    default:
        break;
    }
}

// Resets the counters that the copy constructor took from the source, so the copy starts with one
// holder, unlocked and without an owner, whatever the state of the source.
ArrayData* CopyArray(const ArrayData& array)
{
    ArrayData* copy = new ArrayData(array);
    copy->refs = 1;
    copy->locks = 0;
    copy->owner = nullptr;
    return copy;
}

// Drops this holder's reference and frees the payload at zero. Setting the type to Empty
// afterwards means a second Release of the same Value leaves the payload alone.
void Value::Release()
{
    switch (type) {
    case kString:
        if (--s->refs == 0)
            delete s;
        break;
    case kObject:
        if (obj)
            obj->Release();
        break;
    case kArray:
        if (--arr->refs == 0)
            DeleteArray(arr);
        break;
    default:
        break;
    }
    type = kEmpty;
}

namespace
{
// Kept per thread, so deferral set up on one thread does not catch arrays released on another.
thread_local std::vector<ArrayData*>* tDyingArrays = nullptr;
}  // namespace

// Returns the previous list so the caller can put it back when done, which lets deferrals nest.
// Passing null turns deferral off.
std::vector<ArrayData*>* SetDyingArrays(std::vector<ArrayData*>* list)
{
    std::vector<ArrayData*>* before = tDyingArrays;
    tDyingArrays = list;
    return before;
}

void Value::DeleteArray(ArrayData* array)
{
    // While a list is installed the array is only recorded, and its holder frees it later. If the
    // list cannot grow, control falls through and the array is freed here at once.
    if (tDyingArrays) {
        try {
            tDyingArrays->push_back(array);
            return;
        } catch (const std::bad_alloc&) {
            // No room on the list: freed at once below.
        }
    }
    // Arrays nested in arrays (a = Array(a), many times over) are released
    // from a list rather than by recursion, which their depth would overflow,
    // and freed innermost first, as the release while a script runs frees
    // them: outermost first, the platform's heap took over ten times as long
    // (12 s for a chain of 1,000,000). An array that finds no room on the
    // list stays in its item, which releases it when its parent is freed.
    std::vector<ArrayData*> found(1, array);
    // Walks outward breadth first while found keeps growing. An index is used rather than
    // iterators, because push_back may reallocate the vector.
    for (size_t i = 0; i < found.size(); ++i) {
        for (Value& item : found[i]->items) {
            if (item.type != kArray)
                continue;
            // Only a child whose last reference is this item is queued for freeing. A shared child
            // just loses this reference. Either way the item is made Empty, so deleting the parent
            // does not release the child a second time.
            if (item.arr->refs == 1) {
                try {
                    found.push_back(item.arr);
                } catch (const std::bad_alloc&) {
                    continue;
                }
            }
            --item.arr->refs;
            item.type = kEmpty;
        }
    }
    for (auto inner = found.rbegin(); inner != found.rend(); ++inner)
        delete *inner;
}

// ---------------------------------------------------------------------------
// Conversions.

double ReadNumber(const char* text, const char** end)
{
    // Rebuilds the number as a short text: a sign, at most 40 significant digits and a power of
    // ten. strtod then does the rounding, so the digit count never limits the input. For
    // "00123.4500e2", the leading zeros are skipped and kept becomes "1234500". The four fraction
    // digits give a shift of -4, and the exponent brings it to -2, so strtod reads "1234500e-2",
    // which is 12345.
    const int kDigitsKept = 40;
    const long kExponentLimit = 100000;  // past every double's range
    const char* p = text;
    std::string kept;  // sign and significant digits, read as an integer
    if (*p == '+' || *p == '-')
        kept += *p++;
    bool digits = false;
    int significant = 0;
    long shift = 0;  // the power of ten that scales the kept digits
    // Leading zeros of the integer part are skipped. Integer digits past the 40 kept only raise
    // the power of ten, because they still count toward the magnitude.
    for (; isdigit((unsigned char)*p); ++p) {
        digits = true;
        if (significant == 0 && *p == '0')
            continue;
        if (significant < kDigitsKept) {
            kept += *p;
            ++significant;
        } else {
            ++shift;
        }
    }
    // Leading fraction zeros only lower the power of ten. Fraction digits past the 40 kept are
    // dropped, because they no longer change the magnitude.
    if (*p == '.') {
        for (++p; isdigit((unsigned char)*p); ++p) {
            digits = true;
            if (significant == 0 && *p == '0') {
                --shift;
            } else if (significant < kDigitsKept) {
                kept += *p;
                ++significant;
                --shift;
            }
        }
    }
    // No digit was read at all, as in "." or "-". The end is set back to the start so callers can
    // tell that nothing was parsed.
    if (!digits) {
        *end = text;
        return 0;
    }
    // The exponent is taken only when a digit follows it. "1e" therefore reads as 1 with the end
    // left at the 'e', and ParseNumber then rejects the trailing text.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negative = *q == '-';
        if (*q == '+' || *q == '-')
            ++q;
        if (isdigit((unsigned char)*q)) {
            long exponent = 0;
            // Once the exponent passes the limit it stops growing, so accumulating a long run of
            // digits never overflows the long.
            for (; isdigit((unsigned char)*q); ++q)
                if (exponent < kExponentLimit)
                    exponent = exponent * 10 + (*q - '0');
            shift += negative ? -exponent : exponent;
            p = q;
        }
    }
    *end = p;
    // When every digit was zero, kept holds at most a sign, so a '0' is added and strtod gets a
    // valid zero such as "-0e-3".
    if (!significant)
        kept += '0';
    // The clamp keeps the exponent text short. A shift this large still sends strtod to infinity
    // or zero, as the full value would.
    shift = shift > kExponentLimit ? kExponentLimit : shift < -kExponentLimit ? -kExponentLimit : shift;
    kept += "e" + std::to_string(shift);
    return strtod(kept.c_str(), NULL);
}

// The whole text must be one number; only spaces and tabs may surround it. "&H" starts a
// hexadecimal number, and anything else goes to ReadNumber.
bool ParseNumber(const std::string& text, double* value)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '&' && (p[1] == 'H' || p[1] == 'h')) {
        char* end;
        unsigned long long v = strtoull(p + 2, &end, 16);
        if (end == p + 2)
            return false;
        while (*end == ' ' || *end == '\t')
            ++end;
        *value = (double)(long)(unsigned long)v;
        return *end == '\0';
    }
    const char* end;
    *value = ReadNumber(p, &end);
    if (end == p)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

double ToDouble(const Value& v)
{
    // Null raises Invalid use of Null. Integral types are read from i and the others from d. An
    // Empty value gives 0 through Numeric.
    Value n = Numeric(v.Target());
    if (n.type == kNull)
        Fail(kErrInvalidNull);
    return IsIntegral(n.type) ? (double)n.i : n.d;
}

long ToLong(const Value& v)
{
    // Integral values are returned without a trip through double. Everything else is rounded half
    // to even within the Long range, so "2.5" gives 2 and 3e9 raises Overflow.
    const Value& t = v.Target();
    if (t.type == kInteger || t.type == kLong || t.type == kBoolean)
        return t.i;
    return RoundToLong(ToDouble(t), -2147483648.0, 2147483647.0);
}

// Rounds within the Integer range: 32767.5 rounds to the even 32768 and so raises Overflow.
long ToInteger(const Value& v)
{
    return RoundToLong(ToDouble(v), -32768.0, 32767.0);
}

bool ToBool(const Value& v)
{
    // "True" and "False" are recognized in any case. Any other string must parse as a number, so
    // "0" is false and "abc" raises Type mismatch.
    const Value& t = v.Target();
    if (t.type == kString) {
        if (_stricmp(t.Text().c_str(), "true") == 0)
            return true;
        if (_stricmp(t.Text().c_str(), "false") == 0)
            return false;
    }
    return ToDouble(t) != 0.0;
}

double ToDate(const Value& v)
{
    const Value& t = v.Target();
    // Texts are parsed by VarDateFromStr in the fixed locale. The BSTR is freed before any Fail,
    // so an error does not leak it. Numbers are taken as the date's serial double.
    if (t.type == kString) {
        BSTR text = Wide(t.Text());
        DATE date = 0;
        HRESULT hr = VarDateFromStr(text, kTextLocale, 0, &date);
        SysFreeString(text);
        if (FAILED(hr))
            Fail(kErrTypeMismatch);
        return date;
    }
    return ToDouble(t);
}

std::string ToString(const Value& v)
{
    // Doubles print with 15 significant digits and Singles with 7, so 0.1 + 0.2 prints as 0.3.
    // Dates are formatted by VarBstrFromDate in the same fixed locale used for parsing. Null
    // raises an error rather than printing.
    const Value& t = v.Target();
    char text[64];
    switch (t.type) {
    case kEmpty:
        return std::string();
    case kNull:
        Fail(kErrInvalidNull);
    case kString:
        return t.Text();
    case kInteger:
    case kLong:
        snprintf(text, sizeof text, "%ld", t.i);
        return text;
    case kBoolean:
        return t.i ? "True" : "False";
    case kSingle:
    case kDouble: {
        snprintf(text, sizeof text, t.type == kSingle ? "%.7G" : "%.15G", t.d);
        // Exponents of two digits at least, as "1E+20" and "1E-05".
        return text;
    }
    case kDate: {
        BSTR wide = NULL;
        if (FAILED(VarBstrFromDate(t.d, kTextLocale, 0, &wide)))
            Fail(kErrTypeMismatch);
        std::string result = Narrow(wide);
        SysFreeString(wide);
        return result;
    }
    default:
        Fail(kErrTypeMismatch);
    }
}

Value Coerce(const Value& source, VType declared)
{
    // Converts a value to a variable's declared type. Variant keeps the value as it is. String
    // reuses an existing string value without building new text. Object accepts only an object
    // value and raises Type mismatch for anything else.
    const Value& v = source.Target();
    switch (declared) {
    case kVariant:
        return v;
    case kInteger:
        return Value::Int(ToInteger(v), kInteger);
    case kLong:
        return Value::Int(ToLong(v), kLong);
    case kSingle:
        return Value::Real((float)ToDouble(v), kSingle);
    case kDouble:
        return Value::Real(ToDouble(v));
    case kDate:
        return Value::Real(ToDate(v), kDate);
    case kString:
        return v.type == kString ? v : Value::Str(ToString(v));
    case kBoolean:
        return Value::Bool(ToBool(v));
    case kObject:
        if (v.type != kObject)
            Fail(kErrTypeMismatch);
        return v;
    default:
        Fail(kErrTypeMismatch);
    }
}

Value DefaultValue(VType declared)
{
    // Gives a freshly declared variable its value: zero of the numeric and date types, an empty
    // String, Nothing for Object, and Empty for Variant and any other type.
    switch (declared) {
    case kInteger:
    case kLong:
    case kBoolean:
        return Value::Int(0, declared);
    case kSingle:
    case kDouble:
    case kDate:
        return Value::Real(0, declared);
    case kString:
        return Value::Str(std::string());
    case kObject:
        return Value::Nothing();
    default:
        return Value();
    }
}

void ToVariant(const Value& source, VARIANT* out, int depth)
{
    // The VARIANT owns what it holds: a newly allocated BSTR, an added reference to an object, or
    // a new SAFEARRAY. The caller frees it with VariantClear. Empty and unknown types leave the
    // VT_EMPTY that VariantInit set.
    const Value& v = source.Target();
    VariantInit(out);
    switch (v.type) {
    case kEmpty:
        break;
    case kNull:
        out->vt = VT_NULL;
        break;
    case kInteger:
        out->vt = VT_I2;
        out->iVal = (SHORT)v.i;
        break;
    case kLong:
        out->vt = VT_I4;
        out->lVal = v.i;
        break;
    case kBoolean:
        out->vt = VT_BOOL;
        out->boolVal = v.i ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case kSingle:
        out->vt = VT_R4;
        out->fltVal = (float)v.d;
        break;
    case kDouble:
        out->vt = VT_R8;
        out->dblVal = v.d;
        break;
    case kDate:
        out->vt = VT_DATE;
        out->date = v.d;
        break;
    case kString:
        out->vt = VT_BSTR;
        out->bstrVal = Wide(v.Text());
        break;
    case kObject:
        out->vt = VT_DISPATCH;
        out->pdispVal = v.obj;
        if (v.obj)
            v.obj->AddRef();
        break;
    case kArray:
        // Passing depth + 1 counts this level of nesting toward the check at the top of
        // ToSafeArray.
        out->parray = ToSafeArray(*v.arr, VT_VARIANT, depth + 1);
        out->vt = VT_ARRAY | VT_VARIANT;
        break;
    default:
        break;
    }
}

Value FromVariant(const VARIANT& in)
{
    const VARIANT* v = &in;
    // Chains of VARIANTs that point to VARIANTs are followed to the one holding the data. Other
    // by-reference types are read through their pointer by PICK.
    while (v->vt == (VT_BYREF | VT_VARIANT))
        v = v->pvarVal;
    VARTYPE vt = v->vt;
    bool byRef = (vt & VT_BYREF) != 0;
    VARTYPE base = vt & ~VT_BYREF;
    // Arrays of any element type become arrays of Variant. A null SAFEARRAY gives Empty.
    if (base & VT_ARRAY) {
        SAFEARRAY* safe = byRef ? *v->pparray : v->parray;
        return safe ? FromSafeArray(safe, kVariant) : Value();
    }
#define PICK(field) (byRef ? *v->p##field : v->field)
    switch (base) {
    case VT_EMPTY:
        return Value();
    case VT_NULL:
        return Value::Null();
    case VT_I1:
        // Signed and unsigned bytes both fit an Integer. VT_UI2 becomes Long, because 65535 is
        // past the Integer range.
        return Value::Int(byRef ? *v->pcVal : v->cVal, kInteger);
    case VT_UI1:
        return Value::Int(byRef ? *v->pbVal : v->bVal, kInteger);
    case VT_I2:
        return Value::Int(PICK(iVal), kInteger);
    case VT_UI2:
        return Value::Int(PICK(uiVal), kLong);
    case VT_I4:
    case VT_INT:
        return Value::Int(PICK(lVal), kLong);
    case VT_UI4:
    case VT_UINT: {
        unsigned long u = PICK(ulVal);
        // Values above the Long range become Double, so 4000000000 keeps its value.
        return u <= 0x7FFFFFFFUL ? Value::Int((long)u, kLong) : Value::Real(u);
    }
    // 64-bit integers become Double and lose precision past 2^53.
    case VT_I8:
        return Value::Real((double)PICK(llVal));
    case VT_UI8:
        return Value::Real((double)PICK(ullVal));
    case VT_R4:
        return Value::Real(PICK(fltVal), kSingle);
    case VT_R8:
        return Value::Real(PICK(dblVal));
    case VT_CY: {
        CY cy = PICK(cyVal);
        // Currency is a fixed-point integer scaled by 10000, so an int64 of 12345 gives 1.2345.
        return Value::Real(cy.int64 / 10000.0);
    }
    case VT_DATE:
        return Value::Real(PICK(date), kDate);
    case VT_BOOL:
        return Value::Bool(PICK(boolVal) != VARIANT_FALSE);
    case VT_BSTR:
        return Value::Str(Narrow(PICK(bstrVal)));
    case VT_ERROR:
        return Value::Int(PICK(scode), kLong);
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // An IUnknown is asked for IDispatch, and the reference QueryInterface adds is adopted by
        // Value::Object. An object without IDispatch, or a null pointer, gives Nothing.
        IUnknown* unknown = base == VT_DISPATCH ? PICK(pdispVal) : PICK(punkVal);
        IDispatch* dispatch = NULL;
        if (unknown)
            unknown->QueryInterface(IID_IDispatch, (void**)&dispatch);
        return Value::Object(dispatch);
    }
    default: {
        VARIANT converted;
        VariantInit(&converted);
        // Any other type is converted to text by VariantChangeType. If that fails, Type mismatch
        // is raised. VariantClear frees the temporary BSTR.
        if (SUCCEEDED(VariantChangeType(&converted, const_cast<VARIANT*>(v), 0, VT_BSTR))) {
            Value r = Value::Str(Narrow(converted.bstrVal));
            VariantClear(&converted);
            return r;
        }
        Fail(kErrTypeMismatch);
    }
    }
#undef PICK
}

// The elements of an array into a SAFEARRAY's data of the element type.
static void FillSafeArray(const ArrayData& array, VARTYPE elementType, void* data, int depth)
{
    // Copies the items in their stored order, item n into element n, which matches the bounds
    // ToSafeArray sets. Object elements get an added reference for the SAFEARRAY to hold, and a
    // non-object becomes a null pointer. VARIANT elements go through ToVariant at the same depth.
    for (size_t n = 0; n < array.items.size(); ++n) {
        const Value& item = array.items[n];
        switch (elementType) {
        case VT_BSTR:
            ((BSTR*)data)[n] = Wide(ToString(item));
            break;
        case VT_I4:
            ((LONG*)data)[n] = ToLong(item);
            break;
        case VT_I2:
            ((SHORT*)data)[n] = (SHORT)ToInteger(item);
            break;
        case VT_R8:
        case VT_DATE:
            ((double*)data)[n] = ToDouble(item);
            break;
        case VT_R4:
            ((float*)data)[n] = (float)ToDouble(item);
            break;
        case VT_BOOL:
            ((VARIANT_BOOL*)data)[n] = ToBool(item) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_DISPATCH:
            ((IDispatch**)data)[n] = item.type == kObject ? item.obj : NULL;
            if (item.type == kObject && item.obj)
                item.obj->AddRef();
            break;
        default:
            ToVariant(item, &((VARIANT*)data)[n], depth);
            break;
        }
    }
}

SAFEARRAY* ToSafeArray(const ArrayData& array, VARTYPE elementType, int depth)
{
    // The depth check bounds the recursion through ToVariant for arrays nested inside arrays.
    if (depth > kMaxArrayNesting)
        Fail(kErrOutOfStack, "Out of stack space: arrays nested more than " +
                                 std::to_string(kMaxArrayNesting) + " deep");
    size_t dims = array.counts.size();
    // An array never sized travels as one dimension of no elements, which
    // the callee can size and fill.
    std::vector<SAFEARRAYBOUND> bounds(dims ? dims : 1, SAFEARRAYBOUND{0, 0});
    // SAFEARRAY bounds list the last dimension first.
    for (size_t k = 0; k < dims; ++k) {
        bounds[dims - 1 - k].lLbound = array.lower[k];
        // Counts 2 and 3 give bounds that list 3 elements first and then 2.
        bounds[dims - 1 - k].cElements = (ULONG)array.counts[k];
    }
    SAFEARRAY* safe = SafeArrayCreate(elementType, (UINT)bounds.size(), bounds.data());
    // A SAFEARRAY that cannot be created is reported as Type mismatch.
    if (!safe)
        Fail(kErrTypeMismatch);
    void* data = NULL;
    SafeArrayAccessData(safe, &data);
    try {
        FillSafeArray(array, elementType, data, depth);
    } catch (...) {
        SafeArrayUnaccessData(safe);
        SafeArrayDestroy(safe);
        throw;
    }
    SafeArrayUnaccessData(safe);
    return safe;
}

Value FromSafeArray(SAFEARRAY* safe, VType elementType)
{
    UINT dims = SafeArrayGetDim(safe);
    VARTYPE vt = VT_VARIANT;
    SafeArrayGetVartype(safe, &vt);
    ArrayData* array = new ArrayData;
    // The result holds the new array from the start, so the array goes with it if a later step
    // throws.
    Value result = Value::Array(array);
    array->elementType = elementType;
    for (UINT k = 0; k < dims; ++k) {
        // SafeArrayGetLBound counts dimensions from 1, first one first.
        LONG low = 0, high = -1;
        SafeArrayGetLBound(safe, k + 1, &low);
        SafeArrayGetUBound(safe, k + 1, &high);
        long long count = (long long)high - low + 1;
        CheckArrayElements(count);
        array->lower.push_back(low);
        // A dimension whose upper bound is below its lower bound gets a count of 0 rather than a
        // negative one.
        array->counts.push_back(count < 0 ? 0 : (long)count);
    }
    // A SAFEARRAY with no dimensions gives no items. Otherwise the product of the counts is
    // checked against the element limit.
    size_t total = dims ? ElementCount(array->counts) : 0;
    array->items.resize(total);
    void* data = NULL;
    if (total && SUCCEEDED(SafeArrayAccessData(safe, &data))) {
        try {
            for (size_t n = 0; n < total; ++n) {
                VARIANT item;
                VariantInit(&item);
                // Each element is wrapped as a by-reference VARIANT of the array's type, so
                // FromVariant reads it in place at offset n times the element size. The elements
                // of a VARIANT array are already VARIANTs and are passed directly.
                item.vt = vt | VT_BYREF;
                item.byref = (BYTE*)data + n * SafeArrayGetElemsize(safe);
                array->items[n] = vt == VT_VARIANT ? FromVariant(*(VARIANT*)item.byref)
                                                   : FromVariant(item);
                if (elementType != kVariant)
                    array->items[n] = Coerce(array->items[n], elementType);
            }
        } catch (...) {
            // Unlocks the data before the exception goes on, so the SAFEARRAY is not left locked.
            SafeArrayUnaccessData(safe);
            throw;
        }
        SafeArrayUnaccessData(safe);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Operators.

int Compare(const Value& a, const Value& b)
{
    // Returns -1, 0 or 1. Two strings compare byte by byte, so case matters. A string that is not
    // a number compares as text against the other value's text: "abc" against 5 compares "abc"
    // with "5". A numeric string against a number compares by value, so "10" against 9 gives 1.
    bool aText = a.type == kString, bText = b.type == kString;
    if (aText && bText) {
        int c = a.Text().compare(b.Text());
        return c < 0 ? -1 : c > 0;
    }
    if (aText || bText) {
        // A number and a text: as numbers when the text is one, else as texts.
        double n;
        const Value& text = aText ? a : b;
        if (!ParseNumber(text.Text(), &n)) {
            std::string x = ToString(a), y = ToString(b);
            int c = x.compare(y);
            return c < 0 ? -1 : c > 0;
        }
    }
    // Empty equals an empty text. Against a numeric text it sorts below any non-empty one, so
    // Empty is less than "-5".
    if (a.type == kEmpty && bText)
        return b.Text().empty() ? 0 : -1;
    if (b.type == kEmpty && aText)
        return a.Text().empty() ? 0 : 1;
    // Two integral values compare exactly, without conversion to double. Every other pair compares
    // as doubles.
    if (IsIntegral(a.type) && IsIntegral(b.type))
        return a.i < b.i ? -1 : a.i > b.i;
    double x = ToDouble(a), y = ToDouble(b);
    return x < y ? -1 : x > y;
}

// The order of the tests sets each operator's rules: the integer fast path, Is, concatenation,
// comparisons, string +, Null, the logical operators, then division, power and the remaining
// arithmetic. Booleans are kept off the fast path so that logical operators on two Booleans still
// give a Boolean.
Value Binary(BinaryOp op, const Value& left, const Value& right)
{
    const Value& a = left.Target();
    const Value& b = right.Target();
    // The common case first: two integers.
    if (IsIntegral(a.type) && IsIntegral(b.type) && a.type != kBoolean && b.type != kBoolean) {
        // Works in 64 bits so no result overflows before IntegerResult widens it: Integer 30000 +
        // 30000 gives the Long 60000.
        long long x = a.i, y = b.i;
        switch (op) {
        case kAdd:
            return IntegerResult(x + y, a.type, b.type);
        case kSubtract:
            return IntegerResult(x - y, a.type, b.type);
        case kMultiply:
            return IntegerResult(x * y, a.type, b.type);
        case kLess:
            return Value::Bool(x < y);
        case kLessEqual:
            return Value::Bool(x <= y);
        case kGreater:
            return Value::Bool(x > y);
        case kGreaterEqual:
            return Value::Bool(x >= y);
        case kEqual:
            return Value::Bool(x == y);
        case kNotEqual:
            return Value::Bool(x != y);
        // Division, concatenation and the logical operators leave the fast path for the general
        // rules below.
        default:
            break;
        }
    }
    if (op == kIs) {
        if (a.type != kObject || b.type != kObject)
            Fail(kErrObjectRequired);
        if (!a.obj || !b.obj)
            return Value::Bool(a.obj == b.obj);
        // Compares IUnknown pointers, because two different interface pointers can belong to one
        // object. Nothing Is Nothing is true.
        IUnknown* x = NULL;
        IUnknown* y = NULL;
        a.obj->QueryInterface(IID_IUnknown, (void**)&x);
        b.obj->QueryInterface(IID_IUnknown, (void**)&y);
        bool same = x == y;
        if (x)
            x->Release();
        if (y)
            y->Release();
        return Value::Bool(same);
    }
    if (op == kConcat) {
        // Null counts as an empty text unless both sides are Null, so Null & "a" gives "a". The
        // length is checked before the texts are joined.
        if (a.type == kNull && b.type == kNull)
            return Value::Null();
        std::string text = a.type == kNull ? std::string() : ToString(a);
        std::string tail = b.type == kNull ? std::string() : ToString(b);
        CheckStringLength(text.size() + tail.size());
        return Value::Str(std::move(text += tail));
    }
    // Relies on kEqual through kGreaterEqual being adjacent in BinaryOp. A Null operand makes the
    // comparison Null.
    if (op >= kEqual && op <= kGreaterEqual) {
        if (a.type == kNull || b.type == kNull)
            return Value::Null();
        int c = Compare(a, b);
        switch (op) {
        case kEqual:
            return Value::Bool(c == 0);
        case kNotEqual:
            return Value::Bool(c != 0);
        case kLess:
            return Value::Bool(c < 0);
        case kLessEqual:
            return Value::Bool(c <= 0);
        case kGreater:
            return Value::Bool(c > 0);
        default:
            return Value::Bool(c >= 0);
        }
    }
    // + joins two strings. A string and a number instead add numerically, through Numeric below.
    if (op == kAdd && a.type == kString && b.type == kString) {
        CheckStringLength(a.Text().size() + b.Text().size());
        return Value::Str(a.Text() + b.Text());
    }
    if (a.type == kNull || b.type == kNull)
        return Value::Null();
    // Takes every operator from kAnd onward in BinaryOp. Two Booleans give a Boolean. Otherwise
    // the operands are rounded to Long and combined bit by bit: 12 And 10 gives 8. Imp is computed
    // as ~x | y.
    if (op >= kAnd) {
        bool both = a.type == kBoolean && b.type == kBoolean;
        long x = ToLong(a), y = ToLong(b), r;
        switch (op) {
        case kAnd:
            r = x & y;
            break;
        case kOr:
            r = x | y;
            break;
        case kXor:
            r = x ^ y;
            break;
        case kEqv:
            r = ~(x ^ y);
            break;
        default:
            r = ~x | y;
            break;
        }
        return both ? Value::Bool(r != 0) : Value::Int(r);
    }
    Value x = Numeric(a), y = Numeric(b);
    bool integral = IsIntegral(x.type) && IsIntegral(y.type);
    switch (op) {
    case kIntDivide:
    case kModulo: {
        long p = ToLong(x), q = ToLong(y);
        if (q == 0)
            Fail(kErrDivisionByZero);
        if (p == (-2147483647L - 1) && q == -1)
            Fail(kErrOverflow);
        return IntegerResult(op == kIntDivide ? p / q : p % q, integral ? x.type : kLong,
                             integral ? y.type : kLong);
    }
    case kDivide: {
        // / always gives a Double, so 6 / 3 is the Double 2. A zero divisor raises an error even
        // for 0 / 0.
        double q = ToDouble(y);
        if (q == 0)
            Fail(kErrDivisionByZero);
        return Value::Real(ToDouble(x) / q);
    }
    case kPower:
        return Value::Real(pow(ToDouble(x), ToDouble(y)));
    default:
        break;
    }
    // Integer +, - and * arrive here when an operand was Boolean or Empty and Numeric made it an
    // Integer: Empty + 1 gives the Integer 1.
    if (integral) {
        long long p = x.i, q = y.i;
        return IntegerResult(op == kAdd ? p + q : op == kSubtract ? p - q : p * q, x.type, y.type);
    }
    // A date plus or minus a number stays a date, the difference of two dates is a Double, and a
    // date times a number is a Double.
    double p = ToDouble(x), q = ToDouble(y);
    double r = op == kAdd ? p + q : op == kSubtract ? p - q : p * q;
    // A date plus or minus a number stays a date.
    if ((x.type == kDate) != (y.type == kDate) && op != kMultiply)
        return Value::Real(r, kDate);
    return Value::Real(r);
}

Value Negate(const Value& source)
{
    // Integral values are negated in 64 bits, so negating the Integer -32768 gives the Long 32768.
    // A negated date becomes a Double, and a Single stays a Single.
    const Value& v = source.Target();
    if (v.type == kNull)
        return Value::Null();
    Value n = Numeric(v);
    if (IsIntegral(n.type))
        return IntegerResult(-(long long)n.i, n.type, n.type);
    return Value::Real(-n.d, n.type == kDate ? kDouble : n.type);
}

Value Not(const Value& source)
{
    // A Boolean is negated logically. Any other value is rounded to Long and its bits inverted,
    // with an Integer keeping its type: Not 0 gives -1.
    const Value& v = source.Target();
    if (v.type == kNull)
        return Value::Null();
    if (v.type == kBoolean)
        return Value::Bool(v.i == 0);
    return Value::Int(~ToLong(v), v.type == kInteger ? kInteger : kLong);
}

std::string TypeNameOf(const Value& source)
{
    // An object is named by its own type information (MEMBERID_NIL documents the type itself).
    // Without type information the name is "Object". Every array reports "Variant()" whatever its
    // element type.
    const Value& v = source.Target();
    switch (v.type) {
    case kEmpty:
        return "Empty";
    case kNull:
        return "Null";
    case kInteger:
        return "Integer";
    case kLong:
        return "Long";
    case kSingle:
        return "Single";
    case kDouble:
        return "Double";
    case kDate:
        return "Date";
    case kString:
        return "String";
    case kBoolean:
        return "Boolean";
    case kObject: {
        if (!v.obj)
            return "Nothing";
        ITypeInfo* info = NULL;
        BSTR name = NULL;
        std::string result = "Object";
        if (SUCCEEDED(v.obj->GetTypeInfo(0, 0, &info)) && info) {
            if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, NULL, NULL, NULL)))
                result = Narrow(name);
            SysFreeString(name);
            info->Release();
        }
        return result;
    }
    case kArray:
        return "Variant()";
    default:
        return "Unknown";
    }
}

}  // namespace script
