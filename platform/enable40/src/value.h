// Values of the script language: a small variant with reference-counted
// strings and arrays. Arrays have value semantics through copy on write.
#ifndef ENABLE40_VALUE_H
#define ENABLE40_VALUE_H

#include <windows.h>
#include <oaidl.h>

#include <stdint.h>
#include <string>
#include <vector>

namespace script
{

// Value types; the numbers are the automation variant types they map to.
// kVariant is a declared type only: "any type".
enum VType : uint8_t {
    kEmpty = VT_EMPTY,
    kNull = VT_NULL,
    kInteger = VT_I2,
    kLong = VT_I4,
    kSingle = VT_R4,
    kDouble = VT_R8,
    kDate = VT_DATE,
    kString = VT_BSTR,
    kObject = VT_DISPATCH,
    kBoolean = VT_BOOL,
    kVariant = VT_VARIANT,
    kArray = 0x40,  // an array value; its element type lives in the array
    kRef = 0x41     // a ByRef parameter slot: points at the caller's value
};

// Run-time error numbers.
enum ErrorNumber {
    kErrInvalidCall = 5,
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrSubscript = 9,
    kErrArrayLocked = 10,
    kErrDivisionByZero = 11,
    kErrTypeMismatch = 13,
    kErrOutOfStringSpace = 14,
    kErrOutOfStack = 28,
    kErrSubNotDefined = 35,
    kErrBadFileNumber = 52,
    kErrFileNotFound = 53,
    kErrBadFileMode = 54,
    kErrFileAlreadyOpen = 55,
    kErrInputPastEnd = 62,
    kErrTooManyFiles = 67,
    kErrObjectNotSet = 91,
    kErrInvalidNull = 94,
    kErrCannotCreateObject = 429,
    kErrObjectRequired = 424,
    kErrNoSuchMember = 438,
    kErrWrongArgumentCount = 450,
    kErrNotEnumerable = 451,
};

// A run-time error as it travels up to an On Error handler or out of the
// run; number is Err.Number (an HRESULT for automation errors).
struct ScriptError {
    long number;
    std::string description;
    int line = 0;  // set where a statement first sees it
};
[[noreturn]] void Fail(long number);
[[noreturn]] void Fail(long number, const std::string& description);
std::string ErrorDescription(long number);

// The largest string and array a script can make; beyond them a script
// gets error 14 or 7 before anything is allocated.
const size_t kMaxStringLength = 16 * 1024 * 1024;
const size_t kMaxArrayElements = 16 * 1024 * 1024;
void CheckStringLength(size_t length);
void CheckArrayElements(long long count);
// The number of elements of an array with these dimension sizes (each at
// least 0), checked against kMaxArrayElements.
size_t ElementCount(const std::vector<long>& counts);

struct ArrayData;
// While a script runs, an array whose last reference goes is put on the
// running interpreter's list rather than freed at once: a release of
// millions of nested arrays takes seconds, and the interpreter frees the
// list in slices between its yields. Sets the list for this thread (none:
// arrays are freed at once) and returns the one set before.
std::vector<ArrayData*>* SetDyingArrays(std::vector<ArrayData*>* list);

struct StringData {
    long refs;
    std::string text;
};

class Value
{
public:
    Value() : type(kEmpty), bits(0) {}
    Value(const Value& other) : type(other.type), refDeclared(other.refDeclared), bits(other.bits)
    {
        AddRef();
    }
    Value(Value&& other) noexcept
        : type(other.type), refDeclared(other.refDeclared), bits(other.bits)
    {
        other.type = kEmpty;
    }
    ~Value() { Release(); }
    Value& operator=(const Value& other)
    {
        if (this != &other) {
            Value copy(other);
            Swap(copy);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        Swap(other);
        return *this;
    }
    void Swap(Value& other)
    {
        std::swap(type, other.type);
        std::swap(refDeclared, other.refDeclared);
        std::swap(bits, other.bits);
    }

    static Value Int(long v, VType t = kLong)
    {
        Value r;
        r.type = t;
        r.i = v;
        return r;
    }
    static Value Bool(bool v) { return Int(v ? -1 : 0, kBoolean); }
    static Value Real(double v, VType t = kDouble)
    {
        Value r;
        r.type = t;
        r.d = v;
        return r;
    }
    static Value Str(std::string text);
    static Value Null()
    {
        Value r;
        r.type = kNull;
        return r;
    }
    static Value Object(IDispatch* object);  // takes a new reference
    static Value Nothing() { return Object(NULL); }
    static Value Array(ArrayData* array);    // takes the array's reference
    static Value Reference(Value* target, VType declared)
    {
        Value r;
        r.type = kRef;
        r.refDeclared = declared;
        r.ref = target;
        return r;
    }

    VType type;
    VType refDeclared = kVariant;  // kRef: the declared type of the target
    union {
        long i;  // kInteger, kLong, kBoolean (-1 / 0)
        double d;  // kSingle, kDouble, kDate
        StringData* s;
        IDispatch* obj;  // NULL is Nothing
        ArrayData* arr;
        Value* ref;
        uint64_t bits;
    };

    bool IsNumeric() const
    {
        return type == kInteger || type == kLong || type == kDouble || type == kSingle ||
               type == kBoolean || type == kDate;
    }
    const std::string& Text() const { return s->text; }
    // Follows a ByRef slot.
    Value& Target() { return type == kRef ? *ref : *this; }
    const Value& Target() const { return type == kRef ? *ref : *this; }

private:
    void AddRef();
    void Release();
    static void DeleteArray(ArrayData* array);
};

struct ArrayData {
    long refs = 1;
    VType elementType = kVariant;
    std::vector<long> lower;   // per dimension
    std::vector<long> counts;  // per dimension
    std::vector<Value> items;  // first dimension varies fastest
    // Elements passed by reference to calls under way, which hold pointers
    // into `items`: while above 0 the array keeps its storage (no ReDim,
    // Erase of a dynamic array or replacement: error 10) and stays with
    // `owner`, the variable whose elements were passed. It is shared as any
    // array is; before it changes, the others that hold it get a copy
    // (Interpreter::OwnArray), so that it is copied only when it changes.
    long locks = 0;
    Value* owner = nullptr;
    bool fixedSize = false;  // Dim a(n): ReDim refuses it
};
// An unshared, unlocked copy of an array.
ArrayData* CopyArray(const ArrayData& array);
// Whether the value is the variable that holds a held array (ArrayData::
// owner): it may be neither replaced nor re-dimensioned.
inline bool HoldsHeldArray(const Value& v)
{
    return v.type == kArray && v.arr->locks && v.arr->owner == &v;
}

// Text between the script (ANSI) and automation (BSTR).
std::string Narrow(BSTR text);
BSTR Wide(const std::string& text);

// Conversions; each fails with kErrTypeMismatch (or kErrOverflow) where the
// value does not convert.
double ToDouble(const Value& v);
long ToLong(const Value& v);
long ToInteger(const Value& v);
bool ToBool(const Value& v);
double ToDate(const Value& v);
std::string ToString(const Value& v);
// Reads a decimal number (sign, digits, fraction, exponent) at `text` as
// strtod does, in time that grows only with its length: digits past the
// first 40 significant ones, more than a double can tell apart, are left
// out. `end` receives where the number ends, `text` when there is none.
double ReadNumber(const char* text, const char** end);
// Parses a number from text as CDbl does; false when the text is no number.
bool ParseNumber(const std::string& text, double* value);
// A value converted to a declared type (kVariant: unchanged).
Value Coerce(const Value& v, VType declared);
// The initial value of a variable of a declared type.
Value DefaultValue(VType declared);
// Automation variants, both ways. ToVariant makes an owned copy.
// `depth` counts the arrays around the value; arrays nested more than
// kMaxArrayNesting deep fail with error 28 rather than recurse further.
const int kMaxArrayNesting = 100;
void ToVariant(const Value& v, VARIANT* out, int depth = 0);
Value FromVariant(const VARIANT& v);
// A SAFEARRAY of the array's elements with the given element type (VT_BSTR,
// VT_I4, VT_VARIANT, ...), and back (an array value).
SAFEARRAY* ToSafeArray(const ArrayData& array, VARTYPE elementType, int depth = 0);
Value FromSafeArray(SAFEARRAY* safe, VType elementType);

// Operators.
enum BinaryOp {
    kAdd, kSubtract, kMultiply, kDivide, kIntDivide, kModulo, kPower, kConcat,
    kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual,
    kAnd, kOr, kXor, kEqv, kImp, kIs
};
Value Binary(BinaryOp op, const Value& a, const Value& b);
Value Negate(const Value& v);
Value Not(const Value& v);
// -1, 0, 1 (Null compares with nothing: the caller checks first).
int Compare(const Value& a, const Value& b);
// The type name of TypeName().
std::string TypeNameOf(const Value& v);

}  // namespace script

#endif
