// Registry access: values written through SECRegistry as the registry itself
// and "reg query" see them, key paths, statuses, multi-string reads and
// deletion of key trees.
#include <frames/registry.h>
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <functional>
#include <string>

#include "processes.h"

namespace
{
// Parent of each test process's own key below HKEY_CURRENT_USER.
const char kTestsKey[] = "Software\\Vantorel tests";

// A key of its own below HKEY_CURRENT_USER for each test process, deleted at the end.
class RegistryTest : public testing::Test
{
protected:
    // The process id keeps parallel test processes apart. The delete clears anything an earlier
    // run left under the same name.
    void SetUp() override
    {
        m_key = std::string(kTestsKey) + "\\frames-" + std::to_string(::GetCurrentProcessId());
        ::SHDeleteKeyA(HKEY_CURRENT_USER, m_key.c_str());
    }
    // SHDeleteKeyA removes the key together with all its subkeys.
    void TearDown() override { ::SHDeleteKeyA(HKEY_CURRENT_USER, m_key.c_str()); }

    // The key's value as the registry gives it.
    BOOL PlainRead(const char* name, DWORD& type, std::string& data)
    {
        HKEY hKey;
        // Opens the test key afresh, independent of any SECRegistry object.
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return FALSE;
        char buffer[256];
        // On input this is the buffer's capacity; on output it is the number of bytes the value
        // holds. Every value these tests write fits within 256 bytes.
        DWORD size = sizeof buffer;
        LONG status = ::RegQueryValueExA(hKey, name, NULL, &type, (LPBYTE)buffer, &size);
        ::RegCloseKey(hKey);
        // On failure, data is left empty rather than holding the buffer's leftover bytes.
        data.assign(buffer, status == ERROR_SUCCESS ? size : 0);
        return status == ERROR_SUCCESS;
    }

    std::string m_key;
};

// Each SetValue is checked three ways: the raw type and bytes from the registry API, the line that
// reg query prints, and a read back through SECRegistry.
TEST_F(RegistryTest, ValuesWrittenAreWhatTheRegistryAndRegQuerySee)
{
    // An empty middle string and an empty list show how multi-strings are framed.
    CStringArray three, none;
    three.Add("one");
    three.Add("");
    three.Add("three");
    CByteArray bytes;
    for (BYTE b : { 0x00, 0x7F, 0xA5, 0xFF })
        bytes.Add(b);
    CByteArray noBytes;

    SECRegistry registry;
    ASSERT_TRUE(registry.Connect(HKEY_CURRENT_USER));
    ASSERT_TRUE(registry.CreateKey(m_key.c_str()));
    ASSERT_TRUE(registry.SetValue("Text", CString("a value")));
    ASSERT_TRUE(registry.SetValue("Empty text", CString()));
    ASSERT_TRUE(registry.SetValue("Number", (DWORD)0x12345678));
    ASSERT_TRUE(registry.SetValue("List", three));
    ASSERT_TRUE(registry.SetValue("No list", none));
    ASSERT_TRUE(registry.SetValue("Bytes", bytes));
    ASSERT_TRUE(registry.SetValue("No bytes", noBytes));

    // Strings are stored with their terminating zero, so the 7 letters of "a value" take 8 bytes.
    // A list joins its strings with zeros and ends with one more, so one, empty, three takes 12
    // bytes. An empty string or an empty list is a single zero, numbers are little-endian, and
    // empty binary data is zero bytes.
    struct
    {
        const char* name;
        DWORD type;
        std::string data;
        const char* regLine;  // as "reg query" prints the value
    } const values[] = {
        { "Text", REG_SZ, std::string("a value\0", 8), "    Text    REG_SZ    a value" },
        { "Empty text", REG_SZ, std::string("\0", 1), "    Empty text    REG_SZ    " },
        { "Number", REG_DWORD, std::string("\x78\x56\x34\x12", 4), "    Number    REG_DWORD    0x12345678" },
        { "List", REG_MULTI_SZ, std::string("one\0\0three\0\0", 12), "    List    REG_MULTI_SZ    one\\0\\0three" },
        { "No list", REG_MULTI_SZ, std::string("\0", 1), "    No list    REG_MULTI_SZ    " },
        { "Bytes", REG_BINARY, std::string("\x00\x7F\xA5\xFF", 4), "    Bytes    REG_BINARY    007FA5FF" },
        { "No bytes", REG_BINARY, std::string(), "    No bytes    REG_BINARY    " },
    };
    std::string output;
    // reg query lists every value under the key. Each expected line is searched for together with
    // its newline, so lines that end in spaces, like the empty values, must end right there.
    ASSERT_EQ(0, RunProgram("reg query \"HKCU\\" + m_key + "\"", output));
    for (const auto& value : values)
    {
        SCOPED_TRACE(value.name);
        DWORD type = 0;
        std::string data;
        ASSERT_TRUE(PlainRead(value.name, type, data));
        EXPECT_EQ(value.type, type);
        EXPECT_EQ(value.data, data);
        EXPECT_NE(std::string::npos, output.find(std::string(value.regLine) + "\n")) << output;
    }

    // Read back through the class, after an Open that sizes the buffers.
    ASSERT_TRUE(registry.Open(m_key.c_str()));
    CString text;
    DWORD number = 0;
    CStringArray list;
    CByteArray readBytes;
    EXPECT_TRUE(registry.GetValue("Text", text));
    EXPECT_EQ(CString("a value"), text);
    EXPECT_TRUE(registry.GetValue("Number", number));
    EXPECT_EQ(0x12345678u, number);
    // The list reads back as three strings, the empty middle one included.
    EXPECT_TRUE(registry.GetValue("List", list));
    ASSERT_EQ(3, list.GetSize());
    EXPECT_EQ(CString("three"), list[2]);
    // Reading an empty list replaces the earlier contents and leaves no entries.
    EXPECT_TRUE(registry.GetValue("No list", list));
    EXPECT_EQ(0, list.GetSize());
    EXPECT_TRUE(registry.GetValue("Bytes", readBytes));
    ASSERT_EQ(4, readBytes.GetSize());
    EXPECT_EQ(0xA5, readBytes[2]);
    // All seven values written are counted, the empty ones included.
    EXPECT_EQ(7u, registry.GetValueCount());
}

// Reads must stop at the byte count the registry returns, whether or not the data ends in zeros.
TEST_F(RegistryTest, MultiStringReadsStayWithinTheReturnedBytes)
{
    struct
    {
        const char* name;
        std::string stored;
        std::vector<std::string> read;
    } const cases[] = {
        { "closed", std::string("ab\0cd\0\0", 7), { "ab", "cd" } },
        { "only its zero", std::string("\0", 1), {} },
        { "last string unclosed", std::string("ab\0cd", 5), { "ab", "cd" } },
        { "no zero at all", std::string("abc"), { "abc" } },
        { "one zero short", std::string("ab\0cd\0", 6), { "ab", "cd" } },
    };
    SECRegistry registry;
    ASSERT_TRUE(registry.Connect(HKEY_CURRENT_USER));
    ASSERT_TRUE(registry.CreateKey(m_key.c_str()));
    // A longer value first, so that the read buffer has bytes past each value.
    ASSERT_TRUE(registry.SetValue("long", REG_MULTI_SZ, (const BYTE*)"xxxxxxxxxxxxxxxxxxxx", 20));
    // Each case stores exactly its bytes, with or without terminators.
    for (const auto& c : cases)
        ASSERT_TRUE(registry.SetValue(c.name, REG_MULTI_SZ, (const BYTE*)c.stored.data(), (DWORD)c.stored.size()));
    ASSERT_TRUE(registry.Open(m_key.c_str()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStringArray values;
        // A stale entry that each read must clear.
        values.Add("left over");
        ASSERT_TRUE(registry.GetStringArrayValue(c.name, values));
        // A lone zero reads as no strings, "abc" with no zero reads as one string, and the other
        // cases read as "ab" and "cd".
        ASSERT_EQ(c.read.size(), (size_t)values.GetSize());
        for (size_t i = 0; i < c.read.size(); ++i)
            EXPECT_EQ(CString(c.read[i].c_str()), values[(int)i]);
    }
}

// Open resolves each name from the connected root, not from the key opened before; otherwise the
// second case would look for m_key below m_key. The name is kept exactly as passed, backslashes
// included.
TEST_F(RegistryTest, KeyNamesAreOpenedWithoutTheirTrailingBackslashAndKeptAsGiven)
{
    SECRegistry registry;
    ASSERT_TRUE(registry.Connect(HKEY_CURRENT_USER));
    ASSERT_TRUE(registry.CreateKey((m_key + "\\Child").c_str()));
    struct
    {
        std::string name;
        BOOL opens;
    } const cases[] = {
        { m_key, TRUE },
        { m_key + "\\", TRUE },
        { m_key + "\\Child\\", TRUE },
        { "\\" + m_key, TRUE },
        { "", TRUE },
        { "\\", TRUE },
        { m_key + "\\Missing", FALSE },
    };
    // An empty name or a lone backslash also opens. Only the missing subkey fails, with
    // ERROR_FILE_NOT_FOUND.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.opens, registry.Open(c.name.c_str()));
        if (c.opens)
            EXPECT_EQ(CString(c.name.c_str()), registry.GetKeyName());
        else
            EXPECT_EQ(ERROR_FILE_NOT_FOUND, registry.GetLastStatus());
    }
}

// Each failing call must leave its Win32 status in GetLastStatus. The lambdas run in table order,
// so the first four cases meet an object that has never been connected.
TEST_F(RegistryTest, FailuresLeaveTheirStatus)
{
    SECRegistry registry;
    CString text = "kept";
    CByteArray bytes;
    DWORD number = 7;
    struct
    {
        const char* name;
        std::function<BOOL()> call;
        LONG status;
    } const cases[] = {
        { "null key name", [&] { return registry.Open(NULL); }, ERROR_INVALID_PARAMETER },
        { "null value name", [&] { return registry.SetValue(NULL, CString("x")); }, ERROR_INVALID_PARAMETER },
        { "null data", [&] { return registry.SetValue("x", REG_BINARY, NULL, 0); }, ERROR_INVALID_PARAMETER },
        { "user root of another machine", [&] { return registry.Connect(HKEY_CURRENT_USER, "ELSEWHERE"); },
          ERROR_INVALID_HANDLE },
        { "unknown machine", [&] { return registry.Connect(HKEY_LOCAL_MACHINE, "\\\\NO-SUCH-HOST"); },
          ERROR_BAD_NETPATH },
        { "binary read after CreateKey", [&] {
              // Connects, creates the key and writes a number, then reads it as binary with no
              // Open in between; the read fails with ERROR_MORE_DATA.
              return registry.Connect(HKEY_CURRENT_USER) && registry.CreateKey(m_key.c_str()) &&
                     registry.SetValue("b", (DWORD)1) && registry.GetBinaryValue("b", bytes);
          }, ERROR_MORE_DATA },
        { "missing string", [&] { return registry.GetStringValue("missing", text); }, ERROR_FILE_NOT_FOUND },
        { "missing number", [&] { return registry.GetDoubleWordValue("missing", number); }, ERROR_FILE_NOT_FOUND },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(c.status, registry.GetLastStatus());
    }
    // The failed string read emptied text, while the failed number read left number at 7 and the
    // failed binary read added no bytes.
    EXPECT_EQ(CString(), text);
    EXPECT_EQ(7u, number);
    EXPECT_EQ(0, bytes.GetSize());
}

// Connecting to a local root with an empty machine name gives the root's name and the local
// computer's name, and the open key is the root itself.
TEST_F(RegistryTest, ConnectNamesTheRootAndCloseReleasesItOnce)
{
    struct
    {
        HKEY root;
        const char* name;
    } const roots[] = {
        { HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT" },
        { HKEY_CURRENT_USER, "HKEY_CURRENT_USER" },
        { HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE" },
        { HKEY_USERS, "HKEY_USERS" },
    };
    char computer[MAX_PATH];
    DWORD size = sizeof computer;
    ASSERT_TRUE(::GetComputerNameA(computer, &size));
    for (const auto& root : roots)
    {
        SCOPED_TRACE(root.name);
        SECRegistry registry;
        ASSERT_TRUE(registry.Connect(root.root, ""));
        EXPECT_EQ(CString(root.name), registry.GetRootName());
        EXPECT_EQ(CString(computer), registry.GetComputerName());
        EXPECT_FALSE(registry.IsRemote());
        EXPECT_EQ(registry.GetRootKey(), registry.GetKey());
        // Close clears the root key, the open key and the root name.
        EXPECT_TRUE(registry.Close());
        EXPECT_EQ(NULL, registry.GetRootKey());
        EXPECT_EQ(NULL, registry.GetKey());
        EXPECT_EQ(CString(), registry.GetRootName());
    }
}

// Builds Tree below the test key, with A (holding A1\A11 and A2) and B.
TEST_F(RegistryTest, DeletingKeysTakesTheirSubkeysFirstAndMovesOffADeletedKey)
{
    const std::string tree = m_key + "\\Tree";
    SECRegistry registry;
    ASSERT_TRUE(registry.Connect(HKEY_CURRENT_USER));
    for (const char* path : { "\\A\\A1\\A11", "\\A\\A2", "\\B" })
        ASSERT_TRUE(registry.CreateKey((tree + path).c_str()));
    ASSERT_TRUE(registry.Open(m_key.c_str()));

    EXPECT_FALSE(registry.DeleteKey("Tree"));  // it still has subkeys
    // An empty name is refused even with recursion, leaving ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(registry.DeleteKey("", TRUE));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, registry.GetLastStatus());

    // Recursive deletion removes A11, A1 and A2 before A itself. The name is relative to the open
    // key.
    EXPECT_TRUE(registry.DeleteKey("Tree\\A", TRUE));
    CString name;
    ASSERT_TRUE(registry.Open(tree.c_str()));
    // Only B is left: index 0 gives B, and index 1 reports ERROR_NO_MORE_ITEMS.
    ASSERT_TRUE(registry.EnumerateKeys(0, name));
    EXPECT_EQ(CString("B"), name);
    EXPECT_FALSE(registry.EnumerateKeys(1, name));
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, registry.GetLastStatus());

    // By a path from the root, the key this object has open: it moves to the parent.
    ASSERT_TRUE(registry.Open((tree + "\\B").c_str()));
    EXPECT_TRUE(registry.DeleteKey(("\\" + tree + "\\B").c_str()));
    // The object now has the parent open, named with the leading backslash of the path that was
    // given.
    EXPECT_EQ(CString(("\\" + tree).c_str()), registry.GetKeyName());
    // B was Tree's last subkey.
    EXPECT_EQ(0u, registry.GetSubkeyCount());
    EXPECT_TRUE(registry.DeleteKey(("\\" + tree).c_str(), TRUE));
    // The whole tree is gone.
    EXPECT_FALSE(registry.Open(tree.c_str()));
}
}  // namespace
