/*
 * Tests the diagram text object: how it measures itself and keeps its aligned side, how resize
 * handles set its font height, when a small text draws as a line, its font selection during a
 * drawing pass, its stored fields, and its in-place editor. Most tests build texts through one
 * helper and add them to a recorded document or a view host. They then check sizes, recorded view
 * hints, rendered pixels or stored bytes. The recorder's hints are read with Take(), which also
 * empties the record, so each check sees only the hints raised since the last call.
 */
#include "diagram_fixture.h"

namespace
{
// Places the text at (1000, -100) with a NULL face name and normal weight; alignment, multi-line
// flag, wrap width and font height come from the caller.
CGoText* MakeText(LPCTSTR lpszText, int nAlignment, BOOL bMultiLine = FALSE, int nWrap = 0, int nHeight = 50)
{
    return new CGoText(1000, -100, nWrap, nHeight, lpszText, NULL, FW_NORMAL, FALSE, FALSE, nAlignment, bMultiLine,
                       TRUE);
}

// The three texts differ only in alignment, so the same longer string shows which side each one
// keeps fixed.
TEST(DiagramText, ATextMeasuresItselfAndKeepsItsAlignedSide)
{
    RecordedDocument recorded;
    CGoText* pLeft = MakeText(TEXT("Job"), kGoAlignLeft);
    CGoText* pCentre = MakeText(TEXT("Job"), kGoAlignCenter);
    CGoText* pRight = MakeText(TEXT("Job"), kGoAlignRight);
    // A NULL face name falls back to Arial.
    EXPECT_EQ(CString(TEXT("Arial")), pLeft->GetFaceName()) << "no face given";
    for (CGoText* pText : { pLeft, pCentre, pRight })
        recorded.doc.AddObjectTail(pText);
    CSize small = pLeft->GetSize();
    EXPECT_GT(small.cx, 0);
    EXPECT_GT(small.cy, 0);
    // Anchors are captured while the text is still short, so each is compared after the size
    // grows.
    const CPoint anchors[] = { pLeft->GetAnchorPoint(), pCentre->GetAnchorPoint(), pRight->GetAnchorPoint() };

    // Naming the left text makes its hints appear as "hint:left" strings; the Take() that follows
    // discards the hints already raised.
    recorded.view.Name(pLeft, "left");
    recorded.view.Take();
    pLeft->SetText(TEXT("Job"));
    EXPECT_TRUE(recorded.view.Take().empty()) << "the same text changes nothing";

    int i = 0;
    for (CGoText* pText : { pLeft, pCentre, pRight })
    {
        SCOPED_TRACE(i);
        pText->SetText(TEXT("A much longer job name"));
        EXPECT_GT(pText->GetSize().cx, small.cx);
        // A left text keeps its left anchor and a right text its right, within one unit of
        // rounding; a centred text keeps its centre.
        EXPECT_LE(std::abs(pText->GetAnchorPoint().x - anchors[i].x), 1) << "the aligned side stays";
        i++;
    }
    std::vector<std::string> hints = recorded.view.Take();
    // Hints 6 and 7 hide and then show the selection handles, which redraws them around the new
    // box.
    EXPECT_NE(hints.end(), std::find(hints.begin(), hints.end(), "6:left")) << "handles follow the new size";
    EXPECT_NE(hints.end(), std::find(hints.begin(), hints.end(), "7:left"));
}

// A text whose box a test may set without the text measuring itself.
class BoxedText : public CGoText
{
public:
    using CGoText::CGoText;
    // The sizing bit makes SetBoundingRect take the rectangle as given instead of measuring the
    // text. Clearing it afterwards lets later changes measure again; the cast keeps the complement
    // within a WORD.
    void SetBox(const CRect& rect)
    {
        m_wStyle |= kGoTextSizing;
        SetBoundingRect(rect);
        m_wStyle &= (WORD)~kGoTextSizing;
    }
};

TEST(DiagramText, ResizingSetsTheHeightOfALine)
{
    BoxedText text(0, 0, 300, 40, TEXT("one two three"), NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft, TRUE, TRUE);
    // A font height of 40 gives 37 units per line, so three lines make the box 111 high.
    text.SetBox(CRect(0, 0, 300, -111));  // three lines of 37 (the font height less 3)
    CRect tracking = text.GetBoundingRect();
    Canvas canvas(10, 10);
    // Dragging the bottom-centre handle to -222 asks for a 222-high box; shared over the three
    // lines this gives 74.
    EXPECT_FALSE(text.DoResize(canvas.DC(), NULL, tracking, 100, -222, kGoSpotBottomCenter, WM_MOUSEMOVE, 60, 60));
    EXPECT_EQ(74, text.GetFontHeight()) << "222 over three lines";
    // A single-line text takes the height itself, never below 12.
    CGoText* pSingle = MakeText(TEXT("one"), kGoAlignLeft);
    tracking = pSingle->GetBoundingRect();
    // Dragging the bottom to 5 units below the top asks for a height of 5, which is raised to the
    // floor of 12.
    pSingle->DoResize(canvas.DC(), NULL, tracking, 1000, tracking.top - 5, kGoSpotBottomCenter, WM_MOUSEMOVE, 60, 60);
    EXPECT_EQ(12, pSingle->GetFontHeight());
    // The corner handles only mark.
    pSingle->DoResize(canvas.DC(), NULL, tracking, 2000, -2000, kGoSpotBottomRight, WM_MOUSEMOVE, 60, 60);
    EXPECT_EQ(12, pSingle->GetFontHeight());
    delete pSingle;
}

TEST(DiagramText, BelowFortyPercentASmallTextIsALine)
{
    RecordedDocument recorded;
    for (int height : { 60, 120 })
    {
        SCOPED_TRACE(height);
        CGoText* pText = MakeText(TEXT("WWWWWW"), kGoAlignLeft, FALSE, 0, height);
        pText->SetLocation(100, -100);
        recorded.doc.AddObjectTail(pText);
        // The canvas and the drawing pass both use 30 % zoom. Resetting the pass to NULL at 100
        // afterwards keeps the next iteration and later tests outside it.
        Canvas canvas(200, 100, 30);
        recorded.doc.SetDrawingView(&recorded.view, 30);
        pText->Draw(canvas.DC());
        recorded.doc.SetDrawingView(NULL, 100);
        // A line is one pixel high at the middle; text fills more rows.
        CRect device = pText->GetBoundingRect();
        canvas.DC()->LPtoDP(&device);
        // The mapped rectangle is normalised so the row and column loops run from the smaller
        // coordinate to the larger.
        device.NormalizeRect();
        int nDarkRows = 0;
        // Counts rows holding any non-white pixel; the inner loop stops at the first dark one.
        for (int y = device.top; y < device.bottom; y++)
        {
            bool bDark = false;
            for (int x = device.left; x < device.right && !bDark; x++)
                bDark = canvas.PixelAt(x, y) != RGB(255, 255, 255);
            nDarkRows += bDark;
        }
        if (height == 60)
            EXPECT_EQ(1, nDarkRows);
        else
            EXPECT_GT(nDarkRows, 2);
        delete pText;
    }
}

TEST(DiagramText, EachTextDrawsInItsOwnFontWhicheverFontsCameBefore)
{
    RecordedDocument recorded;
    CGoText* pText = MakeText(TEXT("Wide"), kGoAlignLeft, FALSE, 0, 80);
    pText->SetLocation(20, -20);
    recorded.doc.AddObjectTail(pText);
    Canvas alone(300, 100), afterOthers(300, 100);
    // The font that the fresh canvas's DC starts with, used to check that drawing restores it.
    const HGDIOBJ hFont = ::GetCurrentObject(*alone.DC(), OBJ_FONT);
    pText->Draw(alone.DC());
    EXPECT_EQ(hFont, ::GetCurrentObject(*alone.DC(), OBJ_FONT)) << "a text drawn alone puts the font back";

    // In a view's drawing pass fonts stay selected from text to text; more
    // fonts than the texts keep at hand come first.
    const int kOtherFonts = 20;
    std::vector<CGoText*> others;
    // Inside a view's drawing pass each of the 20 texts, with heights 30 to 49, leaves its own
    // font selected.
    recorded.doc.SetDrawingView(&recorded.view, 100);
    for (int i = 0; i < kOtherFonts; i++)
    {
        others.push_back(MakeText(TEXT("Wide"), kGoAlignLeft, FALSE, 0, 30 + i));
        recorded.doc.AddObjectTail(others.back());
        others.back()->Draw(afterOthers.DC());
    }
    // Clearing removes the other texts' pixels, so only the last text's drawing is compared with
    // the one drawn alone.
    afterOthers.Clear();
    pText->Draw(afterOthers.DC());
    recorded.doc.SetDrawingView(NULL, 100);
    int nDiffering = 0;
    for (int y = 0; y < alone.Height(); y++)
        for (int x = 0; x < alone.Width(); x++)
            nDiffering += alone.PixelAt(x, y) != afterOthers.PixelAt(x, y);
    // Identical pixels mean the text selected its own 80-high font and not whichever font was left
    // selected.
    EXPECT_EQ(0, nDiffering);
}

TEST(DiagramText, SignedFieldsComeBackAsStored)
{
    CGoText* pText = MakeText(TEXT("x"), kGoAlignRight, TRUE, 200);
    // A weight of -1 and a right alignment check that negative and enumerated values survive the
    // round trip.
    pText->SetWeight(-1);
    pText->SetBkMode(TRANSPARENT);
    Bytes bytes = StoreObject(pText);
    CGoText* pLoaded = static_cast<CGoText*>(LoadObject(bytes, RUNTIME_CLASS(CGoText)));
    EXPECT_EQ(-1, pLoaded->GetWeight());
    EXPECT_EQ(kGoAlignRight, pLoaded->GetAlignment());
    EXPECT_EQ(200, pLoaded->GetWrapWidth());
    EXPECT_TRUE(pLoaded->GetBoundingRect() == pText->GetBoundingRect()) << "loading does not measure";
    // Storing the loaded copy gives the same bytes, so no field changes on loading.
    EXPECT_EQ(bytes, StoreObject(pLoaded));
    delete pLoaded;
    delete pText;
}

TEST(DiagramText, TheEditorEndsWithEnterOrEscape)
{
    ViewHost host;
    CGoText* pText = MakeText(TEXT("Before"), kGoAlignLeft);
    pText->SetLocation(100, -100);
    host.doc.AddObjectTail(pText);
    CGoText* pMulti = MakeText(TEXT("Two\r\nlines"), kGoAlignLeft, TRUE, 400);
    pMulti->SetLocation(100, -400);
    host.doc.AddObjectTail(pMulti);
    struct Case
    {
        const char* name;
        CGoText* pText;
        UINT nChar;
        bool bEnds;
        CString result;
    } cases[] = {
        { "Escape puts the text back", pText, VK_ESCAPE, true, TEXT("Before") },
        { "Enter keeps the new text", pText, VK_RETURN, true, TEXT("After") },
        { "Enter stays in a multi-line text", pMulti, VK_RETURN, false, TEXT("After") },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPoint at = c.pText->GetSpotLocation(kGoSpotCenter);
        // A double-click at the centre opens the in-place editor over the text.
        host.Mouse(WM_LBUTTONDBLCLK, at.x, at.y);
        CGoTextEdit* pEditor = host.View()->GetEditor();
        ASSERT_NE(nullptr, pEditor);
        EXPECT_EQ(kGoEditorID, (UINT)pEditor->GetDlgCtrlID());
        EXPECT_FALSE(c.pText->IsVisible()) << "the editor stands in its place";
        pEditor->SetWindowText(TEXT("After"));
        // The last argument is a repeat count of 1, as for a single key press.
        pEditor->SendMessage(WM_CHAR, c.nChar, 1);
        EXPECT_EQ(c.bEnds, host.View()->GetEditor() == NULL);
        if (!c.bEnds)
            host.View()->EndEdit();
        EXPECT_TRUE(c.pText->IsVisible());
        // Find is used because a multi-line Enter may leave a line break around "After".
        EXPECT_NE(-1, c.pText->GetText().Find(c.result)) << c.pText->GetText();
        // Restores the text so the next case starts from "Before".
        c.pText->SetText(TEXT("Before"));
    }
}
// Closing the view while its editor is open ends the edit: the typed text
// is kept, the text shows again, and deleting it later reaches neither the
// editor nor the view.
TEST(DiagramText, ClosingTheViewEndsItsEdit)
{
    ViewHost host;
    CGoText* pText = MakeText(TEXT("Before"), kGoAlignLeft);
    pText->SetLocation(100, -100);
    host.doc.AddObjectTail(pText);
    CPoint at = pText->GetSpotLocation(kGoSpotCenter);
    host.Mouse(WM_LBUTTONDBLCLK, at.x, at.y);
    CGoTextEdit* pEditor = host.View()->GetEditor();
    ASSERT_NE(nullptr, pEditor);
    pEditor->SetWindowText(TEXT("After"));
    // The view is destroyed with the editor still open and the text changed.
    host.View()->DestroyWindow();
    EXPECT_EQ(nullptr, pText->GetEditor());
    EXPECT_TRUE(pText->IsVisible());
    EXPECT_EQ(CString(TEXT("After")), pText->GetText());
    delete pText;
    // Deleting the text takes it out of the document.
    EXPECT_EQ(0, host.doc.GetObjectCount());
}
}  // namespace
