// ZQProcess.Control through IDispatch by name: processes listed, named and
// killed, with outcomes in the retval and GetLastError.
#include <gtest/gtest.h>

#include <algorithm>

#include "automation.h"
#include "components.h"
#include "processes.h"
#include "script_runner.h"

namespace {

// kNullArray is the retval when the by-ref array pointer holds null.
const int kSuccess = 0;
const int kNullArray = 1;
const int kInvalidParameter = ERROR_INVALID_PARAMETER;  // what opening a missing id gives
// Raised as run-time errors 1001 and 1002.
const HRESULT kTypeMismatch = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 1001);
// Kill ends the process with exit code 1. The sleeper itself would end with 0.
const DWORD kKilledExitCode = 1;
// No process is expected to have this id. It is 2147483632 in decimal, the value the VBScript test
// passes to Kill.
const int kMissingProcessId = 0x7FFFFFF0;

class ProcessControl : public ::testing::Test {
protected:
    // Registers the DLL at index 0 of AllComponents once for the suite.
    static void SetUpTestSuite() { ASSERT_EQ(0, Regsvr32(AllComponents()[0].dll, false)); }
    void SetUp() override
    {
        CoInitialize(nullptr);
        // The child's module list is read by name, so wait until it runs its
        // own code: right after CreateProcess its loader may not have begun.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        // The event is manual-reset, starts unsignalled and is inheritable. The sleeper gets its
        // handle value as a decimal argument and sets it once running.
        HANDLE started = CreateEventA(&inherit, TRUE, FALSE, nullptr);
        STARTUPINFOA startup = {sizeof startup};
        std::string commandLine = "\"" + ProgramBesideMe("sleeper.exe") + "\" " +
                                  std::to_string(uintptr_t(started));
        // bInheritHandles is TRUE, so the handle value on the command line is valid in the child.
        ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &child_));
        // Waits up to 10 seconds for the child to signal that it is running its own code.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started, 10000));
        CloseHandle(started);
        control_ = new Automation(L"ZQProcess.Control");
        ASSERT_NE(nullptr, control_->get());
    }
    void TearDown() override
    {
        delete control_;
        // Ends the child in case a test left it running. The handles are closed either way.
        TerminateProcess(child_.hProcess, 0);
        CloseHandle(child_.hProcess);
        CloseHandle(child_.hThread);
        CoUninitialize();
    }

    // EnumProcesses into `array`: the ids, or none when the retval is not 0.
    std::vector<LONG> Enumerate(SAFEARRAY*& array, CallResult& result)
    {
        VARIANT arg;
        // The array is passed by reference, so EnumProcesses can replace the caller's SAFEARRAY.
        // The caller still owns and destroys whatever it holds afterwards.
        V_VT(&arg) = VT_BYREF | VT_ARRAY | VT_I4;
        V_ARRAYREF(&arg) = &array;
        control_->Call(L"EnumProcesses", {arg}, result);
        std::vector<LONG> ids;
        // An HRESULT failure, a nonzero retval or a null array all give an empty list.
        if (result.hr != S_OK || result.Int() != kSuccess || !array)
            return ids;
        // Whatever shape was passed in, the result is one-dimensional with lower bound 0.
        EXPECT_EQ(1, SafeArrayGetDim(array));
        LONG lower = -1, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        EXPECT_EQ(0, lower);
        for (LONG i = lower; i <= upper; ++i) {
            LONG id = 0;
            SafeArrayGetElement(array, &i, &id);
            ids.push_back(id);
        }
        return ids;
    }

    std::string LastError()
    {
        CallResult text;
        control_->Call(L"GetLastError", {}, text, DISPATCH_PROPERTYGET);
        return text.Text();
    }

    PROCESS_INFORMATION child_ = {};
    Automation* control_ = nullptr;
};

TEST_F(ProcessControl, ListsEveryProcessIntoTheCallersArrayReshaped)
{
    // A two-dimensional array with other bounds and data of its own.
    SAFEARRAYBOUND bounds[2] = {{3, 5}, {2, 1}};
    // Two dimensions, of 3 elements from index 5 and 2 elements from index 1. Enumerate then
    // checks the array came back as a 0-based vector.
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    CallResult result;
    std::vector<LONG> ids = Enumerate(array, result);
    ASSERT_EQ(S_OK, result.hr);
    EXPECT_EQ(kSuccess, result.Int());
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), LONG(GetCurrentProcessId())));
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), LONG(child_.dwProcessId)));
    SafeArrayDestroy(array);

    // A null array pointer is not an exception: hr is S_OK and the retval is kNullArray.
    SAFEARRAY* none = nullptr;
    Enumerate(none, result);
    EXPECT_EQ(S_OK, result.hr);
    EXPECT_EQ(kNullArray, result.Int());
}

TEST_F(ProcessControl, WrongVariantTypesRaiseTypeMismatch)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 1);
    VARIANT byValue;
    V_VT(&byValue) = VT_ARRAY | VT_I4;
    V_ARRAY(&byValue) = array;
    BSTR text = SysAllocString(L"1");
    // A by-value array, a by-ref BSTR and a plain int. Each raises DISP_E_EXCEPTION carrying
    // kTypeMismatch and the same text.
    VARIANT cases[] = {byValue, BstrRefArg(&text), IntArg(4)};
    for (VARIANT& arg : cases) {
        CallResult result;
        control_->Call(L"EnumProcesses", {arg}, result);
        EXPECT_EQ(DISP_E_EXCEPTION, result.hr) << V_VT(&arg);
        EXPECT_EQ(kTypeMismatch, result.exceptionCode) << V_VT(&arg);
        EXPECT_EQ("Type Mismatch in Parameter. Pass a long array by reference", result.exceptionText);
    }
    // The by-value array's element is still 0, so the refused call wrote nothing into it.
    LONG index = 0, untouched = 0;
    SafeArrayGetElement(array, &index, &untouched);
    EXPECT_EQ(0, untouched);
    SafeArrayDestroy(array);
    SysFreeString(text);
}

TEST_F(ProcessControl, NamesAProcessOrSaysUnknown)
{
    struct Case {
        int processId;
        const char* name;
        bool succeeds;
    } cases[] = {
        {int(child_.dwProcessId), "sleeper.exe", true},
        {kMissingProcessId, "<unknown>", false},
    };
    for (const Case& c : cases) {
        BSTR name = nullptr;
        CallResult result;
        control_->Call(L"GetProcessName", {IntArg(c.processId), BstrRefArg(&name)}, result);
        ASSERT_EQ(S_OK, result.hr);
        // Converted to the ANSI code page so EXPECT_STREQ can compare it with the expected name.
        char text[MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, name, -1, text, sizeof text, nullptr, nullptr);
        EXPECT_STREQ(c.name, text) << c.processId;
        EXPECT_EQ(c.succeeds, result.Int() == kSuccess) << c.processId << ": " << result.Int();
        // GetLastError holds the system text for the retval on success as well as on failure.
        EXPECT_EQ(SystemText(result.Int()), LastError());
        SysFreeString(name);
    }
}

TEST_F(ProcessControl, KillsWithExitCodeOneAndReportsAMissingId)
{
    CallResult missing;
    control_->Call(L"Kill", {IntArg(kMissingProcessId)}, missing);
    // Opening a missing id fails with ERROR_INVALID_PARAMETER, which is 87, as the VBScript test
    // prints.
    EXPECT_EQ(kInvalidParameter, missing.Int());
    EXPECT_EQ(SystemText(kInvalidParameter), LastError());

    CallResult killed;
    control_->Call(L"Kill", {IntArg(int(child_.dwProcessId))}, killed);
    EXPECT_EQ(kSuccess, killed.Int());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child_.hProcess, 10000));
    DWORD exitCode = 0;
    GetExitCodeProcess(child_.hProcess, &exitCode);
    EXPECT_EQ(kKilledExitCode, exitCode);
    // A success leaves the stored error of the failure before it.
    EXPECT_EQ(SystemText(kInvalidParameter), LastError());
}

TEST_F(ProcessControl, BasicScriptListsNamesAndKills)
{
    ScriptRunner runner;
    // ReDim gives the array 3 elements, which EnumProcesses replaces. The five printed values are
    // EnumProcesses' retval, whether the child was found, GetProcessName's retval, the name and
    // Kill's retval.
    std::string script =
        "Dim o As Object\n"
        "Dim ids() As Long\n"
        "ReDim ids(2)\n"
        "Dim name As String\n"
        "Set o = CreateObject(\"ZQProcess.Control\")\n"
        "Print o.EnumProcesses(ids)\n"
        "found = 0\n"
        "For i = 0 To UBound(ids)\n"
        "  If ids(i) = " + std::to_string(child_.dwProcessId) + " Then found = 1\n"
        "Next i\n"
        "Print found\n"
        "Print o.GetProcessName(" + std::to_string(child_.dwProcessId) + ", name)\n"
        "Print name\n"
        "Print o.Kill(" + std::to_string(child_.dwProcessId) + ")\n";
    runner.CompileAndRun(script);
    EXPECT_EQ("", runner.Errors()) << runner.FirstErrorText();
    EXPECT_EQ("0|1|0|sleeper.exe|0", runner.Output());
    // Kill from the script ended the child, so its handle becomes signalled.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child_.hProcess, 10000));
}

TEST_F(ProcessControl, VbScriptSmoke)
{
    std::string output;
    EXPECT_EQ(0, RunVbScript("Set o = CreateObject(\"ZQProcess.Control\")\r\n"
                             "WScript.Echo o.Kill(2147483632)\r\n",
                             output));
    EXPECT_EQ("87\n", output);
}

}  // namespace
