// Path utility: the folder part of a path, with or without its drive.
#include <frames/filesystem.h>
#include <gtest/gtest.h>

namespace
{
TEST(FileSystemTest, GetPathKeepsUpToTheLastBackslash)
{
    struct
    {
        const char* path;
        const char* withDrive;
        const char* withoutDrive;
    } const cases[] = {
        { "C:\\Dir\\Sub\\file.exe", "C:\\Dir\\Sub\\", "\\Dir\\Sub\\" },
        { "C:\\Dir\\Sub\\", "C:\\Dir\\Sub\\", "\\Dir\\Sub\\" },
        { "file.exe", "", "" },
        { "C:/Dir/file.exe", "", "" },
        { "\\\\server\\share\\f", "\\\\server\\share\\", "\\\\server\\share\\" },
        { "", "", "" },
    };
    SECFileSystem fileSystem;
    for (const auto& c : cases)
    {
        // With TRUE, "C:\Dir\Sub\file.exe" gives "C:\Dir\Sub\", and with FALSE it gives
        // "\Dir\Sub\". Only backslashes count as separators, so "C:/Dir/file.exe" gives "" both
        // ways.
        EXPECT_EQ(CString(c.withDrive), fileSystem.GetPath(c.path, TRUE)) << c.path;
        EXPECT_EQ(CString(c.withoutDrive), fileSystem.GetPath(c.path, FALSE)) << c.path;
    }
}
}  // namespace
