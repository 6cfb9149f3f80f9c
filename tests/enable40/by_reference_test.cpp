// Arguments by reference as automation objects and the extension call-back
// see them: a small IDispatch object of the test records what arrives and
// changes it, and the script sees the change.
#include "script_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const DISPID kTake = 1;

std::string Narrow(BSTR text)
{
    std::string result;
    for (UINT k = 0; text && k < SysStringLen(text); ++k)
        result += (char)text[k];
    return result;
}

// Probe.Take(args...): records each argument's type and contents, then
// replaces a string array with ("x", "y", "z"), a long array with (7, 8), a
// long with its double and a Variant with the text "taken". It counts the
// references taken to it.
class Probe : public IDispatch
{
public:
    std::vector<VARTYPE> types;
    std::vector<std::string> seen;
    long addRefs = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            return S_OK;
        }
        *out = NULL;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        ++addRefs;
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        if (_wcsicmp(names[0], L"Take") != 0)
            return DISP_E_UNKNOWNNAME;
        ids[0] = kTake;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override
    {
        if (id != kTake)
            return DISP_E_MEMBERNOTFOUND;
        for (UINT k = params->cArgs; k-- > 0;) {
            HRESULT hr = Take(params->rgvarg[k]);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

private:
    HRESULT Take(VARIANT& arg)
    {
        types.push_back(arg.vt);
        if (arg.vt == (VT_BYREF | VT_ARRAY | VT_BSTR)) {
            SAFEARRAY* safe = *arg.pparray;
            BSTR* items = NULL;
            SafeArrayAccessData(safe, (void**)&items);
            std::string text;
            for (ULONG k = 0; k < safe->rgsabound[0].cElements; ++k)
                text += Narrow(items[k]) + ";";
            SafeArrayUnaccessData(safe);
            seen.push_back(text);
            SafeArrayDestroy(safe);
            SAFEARRAYBOUND bound = {3, 0};
            *arg.pparray = SafeArrayCreate(VT_BSTR, 1, &bound);
            const wchar_t* const replacement[] = {L"x", L"y", L"z"};
            for (LONG k = 0; k < 3; ++k) {
                BSTR item = SysAllocString(replacement[k]);
                SafeArrayPutElement(*arg.pparray, &k, item);
                SysFreeString(item);
            }
        } else if (arg.vt == (VT_BYREF | VT_ARRAY | VT_I4)) {
            SAFEARRAY* safe = *arg.pparray;
            if (!safe || SafeArrayGetDim(safe) != 1) {
                seen.push_back("no one-dimensional array");
                return E_INVALIDARG;
            }
            seen.push_back(std::to_string(safe->rgsabound[0].cElements) + " longs");
            SafeArrayDestroy(safe);
            SAFEARRAYBOUND bound = {2, 0};
            *arg.pparray = SafeArrayCreate(VT_I4, 1, &bound);
            LONG values[] = {7, 8};
            for (LONG k = 0; k < 2; ++k)
                SafeArrayPutElement(*arg.pparray, &k, &values[k]);
        } else if (arg.vt == (VT_BYREF | VT_I4)) {
            seen.push_back(std::to_string(*arg.plVal));
            *arg.plVal *= 2;
        } else if (arg.vt == (VT_BYREF | VT_VARIANT)) {
            seen.push_back(arg.pvarVal->vt == VT_BSTR ? Narrow(arg.pvarVal->bstrVal) : "not text");
            VariantClear(arg.pvarVal);
            arg.pvarVal->vt = VT_BSTR;
            arg.pvarVal->bstrVal = SysAllocString(L"taken");
        } else {
            seen.push_back("other");
        }
        return S_OK;
    }
};

Probe* gProbe;

// The test's extension functions: "GetProbe" answers the probe; "Echo"
// records the argument types it gets and answers their count; "AddRefs"
// answers the references taken to the probe so far.
std::vector<VARTYPE> gEchoTypes;

long __stdcall Extension(EngineHandle, const char* name, DISPPARAMS* args, VARIANT* result)
{
    if (_stricmp(name, "GetProbe") == 0) {
        result->vt = VT_DISPATCH;
        result->pdispVal = gProbe;
        gProbe->AddRef();
        return 0;
    }
    if (_stricmp(name, "AddRefs") == 0) {
        result->vt = VT_I4;
        result->lVal = gProbe->addRefs;
        return 0;
    }
    if (_stricmp(name, "Echo") == 0) {
        for (UINT k = args->cArgs; k-- > 0;)
            gEchoTypes.push_back(args->rgvarg[k].vt);
        result->vt = VT_I4;
        result->lVal = (LONG)args->cArgs;
        return 0;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// Runs a script that hands its variables to the probe: its output, and the
// types and contents the probe saw.
void ExpectProbeRun(const char* source, const std::string& output,
                    const std::vector<VARTYPE>& types, const std::vector<std::string>& seen)
{
    Probe probe;
    gProbe = &probe;
    ScriptRunner runner;
    EngineSetExtensionCallback(runner.handle, Extension);
    long result = runner.CompileAndRun(source);
    EXPECT_EQ(ResultName(kEngineOK), ResultName(result)) << runner.FirstErrorText();
    EXPECT_EQ(output, runner.Output());
    EXPECT_EQ(types, probe.types);
    EXPECT_EQ(seen, probe.seen);
}

TEST(ByReference, TypedArraysTravelAsTypedSafeArraysAndComeBack)
{
    ExpectProbeRun("Set p = GetProbe()\n"
                   "Dim names(1) As String\nnames(0) = \"a\" : names(1) = \"b\"\n"
                   "p.Take names\nPrint Join(names, \",\"), UBound(names)\n"
                   "Dim ids() As Long\nReDim ids(4)\np.Take ids\nPrint ids(0) + ids(1), UBound(ids)\n"
                   "Dim count As Long\ncount = 21\np.Take count\nPrint count",
                   "x,y,z\t2|15\t1|42",
                   {VT_BYREF | VT_ARRAY | VT_BSTR, VT_BYREF | VT_ARRAY | VT_I4, VT_BYREF | VT_I4},
                   {"a;b;", "5 longs", "21"});
}

TEST(ByReference, ArraysNeverSizedPassAsEmptyTypedArraysTheCalleeFills)
{
    ExpectProbeRun(
        "Set p = GetProbe()\n"
        "Dim ids() As Long\np.Take ids\nPrint UBound(ids), ids(0) + ids(1)\n"
        "Sub Names()\n Dim names() As String\n p.Take names\n Print Join(names, \",\")\nEnd Sub\n"
        "Names\n"
        "Erase ids\np.Take ids\nPrint UBound(ids)",
        "1\t15|x,y,z|1",
        {VT_BYREF | VT_ARRAY | VT_I4, VT_BYREF | VT_ARRAY | VT_BSTR, VT_BYREF | VT_ARRAY | VT_I4},
        {"0 longs", "", "0 longs"});
}

// An array one of whose elements a procedure has by reference keeps its
// storage: it takes the callee's elements in place, and refuses a new shape.
TEST(ByReference, AnArrayHeldByACallTakesTheCalleesElementsInPlace)
{
    ExpectProbeRun("Set p = GetProbe()\nDim names(2) As String\nDim ids(4) As Long\n"
                   "Sub Hold(x)\n p.Take names\n Print x, Join(names, \",\")\nEnd Sub\n"
                   "Sub HoldIds(x)\n On Error Resume Next\n p.Take ids\n"
                   " Print Err.Number, UBound(ids), x\nEnd Sub\n"
                   "names(1) = \"b\"\nHold names(1)\nids(1) = 21\nHoldIds ids(1)",
                   "y\tx,y,z|10\t4\t21",
                   {VT_BYREF | VT_ARRAY | VT_BSTR, VT_BYREF | VT_ARRAY | VT_I4},
                   {";b;;", "5 longs"});
}

// An element passed to an object is passed as a variable is: by reference,
// with its array's type, and what the object stores is in the element; in
// its own parentheses it is a value. Its array is held until the call
// returns, also while the later arguments are read.
TEST(ByReference, AnElementPassesToAnObjectAsItself)
{
    ExpectProbeRun("Set p = GetProbe()\n"
                   "Dim ids(2) As Long\nids(1) = 21\np.Take ids(1)\nPrint ids(1)\n"
                   "Dim v(1)\nv(1) = \"old\"\np.Take v(1)\nPrint v(1)\n"
                   "p.Take (ids(1))\nPrint ids(1)\n"
                   "Dim w()\nReDim w(1)\nw(0) = 5\n"
                   "Function Grow()\n ReDim Preserve w(3)\n Grow = 1\nEnd Function\n"
                   "On Error Resume Next\np.Take w(0), Grow()\nPrint Err.Number, UBound(w), w(0)\n"
                   "On Error GoTo 0\nReDim Preserve w(3)\nPrint UBound(w)",
                   "42|taken|42|10\t1\t5|3",
                   {VT_BYREF | VT_I4, VT_BYREF | VT_VARIANT, VT_I4},
                   {"21", "old", "other"});
}

// A held array read whole (UBound, a ByVal argument, a copy kept in a
// variable) is not copied: the objects in it gain no reference. It is copied
// once, for the copy kept, when the array changes through the element the
// call holds, and the copy keeps what it had.
TEST(ByReference, ReadingAHeldArrayCopiesNothingUntilItChanges)
{
    ExpectProbeRun("Set p = GetProbe()\nDim a()\nReDim a(3)\n"
                   "For k = 1 To 3 : Set a(k) = p : Next\na(0) = \"first\"\n"
                   "Function Last(ByVal arr)\n Last = UBound(arr)\nEnd Function\n"
                   "Sub ScanAll(x, arr)\n before = AddRefs()\n i = 0\n"
                   " Do While i <= UBound(arr)\n  n = Last(arr) : b = arr\n  i = i + 1\n Loop\n"
                   " Print AddRefs() - before\n before = AddRefs()\n x = \"changed\"\n"
                   " Print AddRefs() - before, b(0), arr(0)\nEnd Sub\n"
                   "ScanAll a(0), a\nPrint a(0)",
                   "0|3\tfirst\tchanged|changed", {}, {});
}

TEST(ByReference, TheExtensionCallBackGetsVariablesByReferenceWithTheirOwnTypes)
{
    gEchoTypes.clear();
    ScriptRunner runner;
    EngineSetExtensionCallback(runner.handle, Extension);
    long result = runner.CompileAndRun(
        "small = CInt(-1)\nbig = 100000\ntext = \"t\"\nDim none() As Long\n"
        "Print Echo(small, big, text, 5, \"lit\", none)\nPrint Unknown(1)");
    EXPECT_EQ(ResultName(kEngineRuntimeError), ResultName(result));
    EXPECT_EQ("6", runner.Output());
    std::vector<VARTYPE> expected = {VT_BYREF | VT_I2, VT_BYREF | VT_I4, VT_BYREF | VT_BSTR, VT_I2,
                                     VT_BSTR, VT_BYREF | VT_ARRAY | VT_I4};
    EXPECT_EQ(expected, gEchoTypes);
    // The call-back's error code is the run-time error.
    EXPECT_EQ("3:6", runner.Errors());
}

// A variable in its own parentheses passes as a value, without Call too.
TEST(ByReference, AVariableInItsOwnParenthesesPassesAsAValue)
{
    gEchoTypes.clear();
    ScriptRunner runner;
    EngineSetExtensionCallback(runner.handle, Extension);
    long result = runner.CompileAndRun("small = CInt(-1)\ntext = \"t\"\n"
                                       "Echo (small)\nx = Echo((text), small)");
    EXPECT_EQ(ResultName(kEngineOK), ResultName(result)) << runner.FirstErrorText();
    std::vector<VARTYPE> expected = {VT_I2, VT_BSTR, VT_BYREF | VT_I2};
    EXPECT_EQ(expected, gEchoTypes);
}

}  // namespace
