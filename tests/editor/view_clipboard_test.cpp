// Copy, cut and paste of stream and column selections through the real
// clipboard, and the Edit commands' enabled states.
#include "view_fixture.h"

namespace
{
std::string ClipboardText(HWND hOwner)
{
    std::string text;
    if (!::OpenClipboard(hOwner))
        return "(clipboard closed)";
    if (HGLOBAL hText = ::GetClipboardData(CF_TEXT))
    {
        text = (const char*)::GlobalLock(hText);
        ::GlobalUnlock(hText);
    }
    ::CloseClipboard();
    return text;
}

void SetClipboardText(HWND hOwner, const char* pszText)
{
    ASSERT_TRUE(::OpenClipboard(hOwner));
    ::EmptyClipboard();
    if (pszText != NULL)
    {
        HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE, strlen(pszText) + 1);
        strcpy((char*)::GlobalLock(hText), pszText);
        ::GlobalUnlock(hText);
        ::SetClipboardData(CF_TEXT, hText);
    }
    ::CloseClipboard();
}

bool ColumnFormatOnClipboard()
{
    return ::IsClipboardFormatAvailable(::RegisterClipboardFormatA("SourceViewColText")) != 0;
}

class UpdateProbe : public CCmdUI
{
public:
    void Enable(BOOL bOn) override { m_enabled = bOn; }
    int m_enabled = -1;
};

int Enabled(CCmdTarget* pTarget, UINT nID)
{
    UpdateProbe probe;
    probe.m_nID = nID;
    probe.DoUpdate(pTarget, FALSE);
    return probe.m_enabled;
}

// A block over a tab's cells: its tab line gives an empty block line.
const char kBlockText[] = "abcdef\n\tgh\nijklmn\nop";

TEST(SourceViewClipboard, ColumnBlockCopiesAndPastesLineByLine)
{
    EditorHost host(kBlockText);
    host.Focus();
    CSourceViewMfc* pView = host.View();
    host.Type("{Block 1 0 3 2}");
    ASSERT_TRUE(pView->IsColumnMode());
    EXPECT_TRUE(pView->Copy());
    // Every block line ends with one CR LF; the column format marks the block.
    EXPECT_EQ("bc\r\n\r\njk\r\n", ClipboardText(pView->m_hWnd));
    EXPECT_TRUE(ColumnFormatOnClipboard());

    // Pasted at display column 2 of line 2, each line lands at column 2 of
    // the next lines, past the document's end too.
    pView->MoveCaret(2, 2, FALSE);
    EXPECT_TRUE(pView->Paste());
    EXPECT_EQ("abcdef\n\tgh\nijbcklmn\nop\n  jk", host.doc.Text());
    // One undo step takes the whole block back.
    host.doc.Undo();
    EXPECT_EQ(kBlockText, host.doc.Text());

    // Cut removes the block it copied.
    host.Type("{Block 1 0 3 2}");
    EXPECT_TRUE(pView->Cut());
    EXPECT_EQ("adef\n\tgh\nilmn\nop", host.doc.Text());
    EXPECT_FALSE(pView->HasSelection());
}

TEST(SourceViewClipboard, StreamAndPlainTextPastes)
{
    EditorHost host("abcd\nefgh");
    host.Focus();
    CSourceViewMfc* pView = host.View();
    struct Case
    {
        const char* pszName;
        const char* pszSelect;  // script that selects (or places the caret)
        const char* pszClipboard;
        const char* pszExpected;
    } cases[] = {
        { "at the caret", "{Right}", "X\r\nY", "aX\nYbcd\nefgh" },
        { "over a stream selection", "{Right}{+Right}{+Down}", "XY", "aXYgh" },
        // A plain text over a column block replaces the stream range
        // between the block's corners.
        { "over a column block", "{Block 1 0 3 1}", "XY", "aXYh" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        host.SetText("abcd\nefgh");
        pView->MoveCaret(0, 0, FALSE);
        host.Type(c.pszSelect);
        SetClipboardText(pView->m_hWnd, c.pszClipboard);
        EXPECT_TRUE(pView->Paste());
        EXPECT_EQ(c.pszExpected, host.doc.Text());
        EXPECT_FALSE(pView->HasSelection());
    }
    // A stream copy puts plain text only.
    host.SetText("abcd\nefgh");
    pView->MoveCaret(2, 0, FALSE);
    host.Type("{+Down}");
    EXPECT_TRUE(pView->Copy());
    EXPECT_EQ("cd\r\nef", ClipboardText(pView->m_hWnd));
    EXPECT_FALSE(ColumnFormatOnClipboard());
}

// Paste and drop read another program's text up to its NUL or its block's
// end, whichever comes first. (Wine's clipboard ends every text it hands
// out inside its block; another system need not.)
TEST(SourceViewClipboard, ATextEndsAtItsNulOrItsBlocksEnd)
{
    const struct
    {
        const char* pszBytes;
        size_t nSize;
        const char* pszText;
    } cases[] = {
        { "XYZW", 4, "XYZW" },
        { "XY\0ZW", 5, "XY" },
    };
    for (const auto& c : cases)
    {
        HGLOBAL hBlock = ::GlobalAlloc(GMEM_MOVEABLE, c.nSize);
        char* pLocked = (char*)::GlobalLock(hBlock);
        memcpy(pLocked, c.pszBytes, c.nSize);
        EXPECT_EQ(c.pszText, CSourceView::TextOfBlock(hBlock, pLocked));
        ::GlobalUnlock(hBlock);
        ::GlobalFree(hBlock);
    }
}

// Paste takes another program's text whose block ends without a NUL up to
// the block's end. The block is shrunk from a longer one, so that the bytes
// after its end are text too: a read that looked for the NUL would take
// them. Wine writes a NUL into the last byte of a text block it is given and
// hands the same block back to this process, so the test puts its last
// letter back before the paste, as another program's block would have it.
TEST(SourceViewClipboard, PasteStopsAtTheEndOfABlockWithoutNul)
{
    const size_t kWritten = 64;
    const size_t kBlock = 4;
    EditorHost host("abcd");
    host.Focus();
    CSourceViewMfc* pView = host.View();
    ASSERT_TRUE(::OpenClipboard(pView->m_hWnd));
    ::EmptyClipboard();
    HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE, kWritten);
    ASSERT_TRUE(hText != NULL);
    memset(::GlobalLock(hText), 'X', kWritten);
    ::GlobalUnlock(hText);
    HGLOBAL hShrunk = ::GlobalReAlloc(hText, kBlock, GMEM_MOVEABLE);
    ASSERT_TRUE(hShrunk != NULL);
    ASSERT_EQ(kBlock, ::GlobalSize(hShrunk));
    ::SetClipboardData(CF_TEXT, hShrunk);
    HGLOBAL hHandedOut = ::GetClipboardData(CF_TEXT);
    ASSERT_TRUE(hHandedOut != NULL);
    ASSERT_EQ(kBlock, ::GlobalSize(hHandedOut));
    char* pLocked = (char*)::GlobalLock(hHandedOut);
    pLocked[kBlock - 1] = 'X';
    ::GlobalUnlock(hHandedOut);
    ::CloseClipboard();

    pView->MoveCaret(0, 0, FALSE);
    EXPECT_TRUE(pView->Paste());
    EXPECT_EQ("XXXXabcd", host.doc.Text());
}

TEST(SourceViewClipboard, EditCommandsFollowSelectionAndClipboard)
{
    EditorHost host("abcd");
    host.Focus();
    CSourceViewMfc* pView = host.View();
    ErrorBoxes boxes;

    SetClipboardText(pView->m_hWnd, NULL);
    EXPECT_EQ(FALSE, Enabled(pView, ID_EDIT_CUT));
    EXPECT_EQ(FALSE, Enabled(pView, ID_EDIT_COPY));
    EXPECT_EQ(FALSE, Enabled(pView, ID_EDIT_PASTE));
    // Paste with no text on the clipboard, Cut with nothing selected.
    EXPECT_FALSE(pView->Paste());
    EXPECT_FALSE(pView->Cut());
    std::vector<std::string> texts = boxes.Take();
    ASSERT_EQ(2u, texts.size());
    for (const std::string& text : texts)
        EXPECT_EQ(0u, text.find("Clipboard error: ")) << text;
    EXPECT_EQ((UINT)MB_ICONERROR, boxes.LastType() & MB_ICONMASK);
    EXPECT_EQ("abcd", host.doc.Text());

    host.Type("{+Right}");
    EXPECT_EQ(TRUE, Enabled(pView, ID_EDIT_CUT));
    EXPECT_EQ(TRUE, Enabled(pView, ID_EDIT_COPY));
    EXPECT_TRUE(pView->OnCmdMsg(ID_EDIT_CUT, CN_COMMAND, NULL, NULL));
    EXPECT_EQ("bcd", host.doc.Text());
    EXPECT_EQ(TRUE, Enabled(pView, ID_EDIT_PASTE));
    EXPECT_TRUE(pView->OnCmdMsg(ID_EDIT_PASTE, CN_COMMAND, NULL, NULL));
    EXPECT_EQ("abcd", host.doc.Text());
    EXPECT_TRUE(boxes.Take().empty());
}
}  // namespace
