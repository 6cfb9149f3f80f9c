// Loading mutated source files: every file loads with the lines its bytes
// hold, or fails with its error code; nothing is cut short or read past.
#include "line_doc.h"

#include <mutation_seed.h>
#include <temp_path.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace
{

typedef std::vector<std::string> Lines;

const int kMaxLine = 1024;

// The lines a file holds, worked out apart from the loader: LF ends a line,
// a CR before it goes, a line of kMaxLine characters or more goes on in the
// next line (and when it is exactly filled, its break gives an empty line),
// and a file that ends with a break gets an empty last line.
Lines ExpectedLines(const std::string& bytes, bool& bLong)
{
    Lines lines;
    bLong = false;
    size_t start = 0;
    for (;;)
    {
        size_t end = bytes.find('\n', start);
        bool bBreak = end != std::string::npos;
        std::string line = bytes.substr(start, (bBreak ? end : bytes.size()) - start);
        if (bBreak && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (!bBreak && line.empty())
        {
            lines.push_back("");
            return lines;
        }
        for (size_t from = 0; from < line.size(); from += kMaxLine)
            lines.push_back(line.substr(from, kMaxLine));
        if (line.size() >= (size_t)kMaxLine)
            bLong = true;
        if (bBreak && line.size() % kMaxLine == 0)
            lines.push_back("");
        if (!bBreak)
            return lines;
        start = end + 1;
    }
}

std::string Joined(const Lines& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

const char kScript[] =
    "' Copies the day's files\r\n"
    "Dim count As Integer\r\n"
    "For Each f In Files(\"C:\\In\\*.*\")\r\n"
    "\tcount = count + 1 ' one more\r\n"
    "Next\r\n"
    "If count > 0 Then Print \"copied \" & count\r\n";

std::string Mutate(std::mt19937& random, std::string bytes)
{
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    static const char special[] = {'\0', '\r', '\n', '\x1a', '\t', ' ', '"', '\'', '\xff', '\x80'};
    for (int n = pick(1, 6); n > 0; --n)
    {
        size_t at = bytes.empty() ? 0 : pick(0, (int)bytes.size());
        switch (pick(0, 6))
        {
        case 0:  // a byte changed
            if (at < bytes.size())
                bytes[at] = (char)pick(0, 255);
            break;
        case 1:  // a special byte inserted
            bytes.insert(at, 1, special[pick(0, sizeof(special) - 1)]);
            break;
        case 2:  // a long run, around the maximum line length
            bytes.insert(at, pick(kMaxLine - 3, kMaxLine + 3) * (pick(0, 3) ? 1 : 2), (char)pick('a', 'z'));
            break;
        case 3:  // cut short
            bytes.resize(at);
            break;
        case 4:  // a piece deleted
            bytes.erase(at, pick(1, 40));
            break;
        case 5:  // a piece repeated
            bytes.insert(at, bytes.substr(at, pick(1, 200)));
            break;
        default:  // a break changed into a lone CR or LF
        {
            size_t br = bytes.find("\r\n", at);
            if (br != std::string::npos)
                bytes.erase(br + (pick(0, 1) ? 1 : 0), 1);
        }
        }
    }
    return bytes;
}

TEST(SourceBufferFiles, MutatedFilesLoadOrFailWithTheirCode)
{
    unsigned nSeed = MutationSeed();
    std::mt19937 random(nSeed);
    std::string path = TempPath("mutated.txt");
    std::string savedPath = TempPath("mutated-saved.txt");
    int nLoaded = 0, nWrapped = 0, nCancelled = 0, nFileErrors = 0;
    for (int nFile = 0; nFile < 1000; ++nFile)
    {
        std::string bytes = Mutate(random, kScript);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        SCOPED_TRACE(testing::Message() << "seed " << nSeed << ", file " << nFile);
        CLineDoc doc;
        doc.m_bAcceptLongLines = random() % 2;
        bool bLong;
        Lines expected = ExpectedLines(bytes, bLong);
        if (bytes.find('\0') != std::string::npos)
        {
            EXPECT_THROW(doc.Load(path.c_str()), CSrcFileException);
            EXPECT_EQ(Lines{""}, doc.m_lines);
            ++nFileErrors;
            continue;
        }
        BOOL bLoaded = doc.Load(path.c_str());
        if (bLong && !doc.m_bAcceptLongLines)
        {
            EXPECT_FALSE(bLoaded);
            EXPECT_EQ(3, doc.GetLastErrorCode());
            EXPECT_EQ(Lines{""}, doc.m_lines);
            ++nCancelled;
            continue;
        }
        EXPECT_EQ(!bLong, bLoaded != FALSE);
        EXPECT_EQ(bLong ? 4 : 0, doc.GetLastErrorCode());
        ASSERT_EQ(expected, doc.m_lines);
        ASSERT_TRUE(doc.Save(savedPath.c_str()));
        std::ifstream saved(savedPath, std::ios::binary);
        EXPECT_EQ(Joined(expected), std::string(std::istreambuf_iterator<char>(saved), {}));
        ++(bLong ? nWrapped : nLoaded);
    }
    printf("mutated files (seed %u): %d loaded, %d wrapped, %d cancelled, %d file errors\n", nSeed, nLoaded, nWrapped,
           nCancelled, nFileErrors);
}

}  // namespace
