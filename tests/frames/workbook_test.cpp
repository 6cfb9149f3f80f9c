// The workbook: tab widths from the client's width, hidden and removed
// sheets, shortened titles with their tooltips, a click on a tab, a bar
// floated in the main window as a sheet, and the picture of four sheets.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include "dock_fixture.h"
#include "frame_fixture.h"
#include "frames_test_resources.h"
#include "picture.h"
#include "require.h"

#include <memory>

namespace
{
// Height of the client area in every Book; the picture test checks that the client ends more than
// a tab strip's height above it.
const int kBookHeight = 300;
// Wide enough to be shortened in a 700-pixel book; the tooltip test expects it back whole.
const LPCTSTR kLongTitle = TEXT("Nightly warehouse reconciliation batch");

// A workbook whose MDI client is cxClient pixels wide.
struct Book
{
    SECWorkbook* pBook;

    // The frame is created at an arbitrary size and then resized. CalcWindowRect turns the wanted
    // client rectangle, cxClient by kBookHeight, into a window size, and RecalcLayout lays the
    // client out again at that size. The first test asserts that the width comes out exact.
    explicit Book(int cxClient)
    {
        pBook = new SECWorkbook;
        REQUIRE_TRUE(pBook->Create(NULL, TEXT("Workbook"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 200, 200)));
        CRect rect(0, 0, cxClient, kBookHeight);
        pBook->CalcWindowRect(&rect);
        pBook->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
        pBook->RecalcLayout();
    }
    ~Book()
    {
        // A test may already have destroyed the window, so DestroyWindow runs only on a live
        // handle.
        if (::IsWindow(pBook->m_hWnd))
            pBook->DestroyWindow();
    }
    SECWorksheet* AddSheet(LPCTSTR lpszTitle)
    {
        auto* pSheet = new SECWorksheet;
        // A failed load is reported, but the test goes on adding sheets.
        EXPECT_TRUE(pSheet->LoadFrame(IDR_DOC_FIRST, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, pBook));
        pSheet->SetWindowText(lpszTitle);
        // Each new sheet is activated, so the last one added is the active one, and its tab shifts
        // by half of kActiveOverlap.
        pSheet->ActivateFrame();
        return pSheet;
    }
    void AddSheets(int nCount)
    {
        for (int i = 0; i < nCount; i++)
        {
            CString title;
            // Titles count from 1, so index 0 is "Sheet 1".
            title.Format(TEXT("Sheet %d"), i + 1);
            AddSheet(title);
        }
    }
    // The sheet's tab outline's left edge and its middle point.
    int TabLeft(SECWorksheet* pSheet)
    {
        POINT p[7];
        int nCount = 0;
        // -1 stands for a sheet with no tab outline, for example a hidden one; the tests compare
        // against it.
        return pBook->GetTabPolygon(pSheet, p, nCount) ? p[0].x : -1;
    }
    CPoint TabMiddle(SECWorksheet* pSheet)
    {
        POINT p[7];
        int nCount = 0;
        EXPECT_TRUE(pBook->GetTabPolygon(pSheet, p, nCount));
        // x lies halfway between outline points 0 and 5 and y halfway between points 0 and 3, so a
        // click or hit test there lands inside the tab.
        return CPoint((p[0].x + p[5].x) / 2, (p[0].y + p[3].y) / 2);
    }
};
}  // namespace

TEST(SECWorkbookTest, TabsShareTheClientUpToTheirWidestWidth)
{
    const struct
    {
        int cxClient;
        int nSheets;
        int nTabWidth;
    } cases[] = { { 700, 10, 70 }, { 700, 3, 90 }, { 700, 1, 90 }, { 350, 5, 71 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nSheets << " sheets in " << c.cxClient);
        Book book(c.cxClient);
        // The expected widths assume the Book constructor sized the client to exactly cxClient.
        ASSERT_EQ(c.cxClient, book.pBook->GetClientFrameRect().Width());
        book.AddSheets(c.nSheets);
        EXPECT_EQ(c.nTabWidth, book.pBook->GetTabWidth());
        for (int i = 0; i < c.nSheets; i++)
        {
            SECWorksheet* pSheet = book.pBook->GetSheet(i);
            EXPECT_EQ(i, pSheet->m_nTabIndex);
            // The active tab's outline starts kActiveOverlap / 2 left of its slot. With three
            // sheets at 90 and the last active, that sheet's left is 180 - kActiveOverlap / 2.
            int nShift = book.pBook->GetActiveIndex() == i ? SECWorkbook::kActiveOverlap / 2 : 0;
            // Tabs sit back to back, with slot i starting at i * width: three sheets at 90 start
            // at 0, 90 and 180.
            EXPECT_EQ(i * c.nTabWidth - nShift, book.TabLeft(pSheet));
        }
    }
}

TEST(SECWorkbookTest, HiddenAndClosedSheetsLeaveNoGap)
{
    Book book(700);
    book.AddSheets(4);
    SECWorksheet* pSecond = book.pBook->GetSheet(1);
    SECWorksheet* pThird = book.pBook->GetSheet(2);
    // Kept so the third tab can be shown moving into the second's slot once the second is hidden.
    int nSecondLeft = book.TabLeft(pSecond);

    // Hiding takes away the tab but not the sheet, and the tabs after it close the gap.
    pSecond->ShowWindow(SW_HIDE);
    EXPECT_EQ(-1, book.TabLeft(pSecond));
    EXPECT_EQ(nSecondLeft, book.TabLeft(pThird));
    pSecond->ShowWindow(SW_SHOW);

    // Destroying renumbers the tabs: the old third sheet becomes index 1, and three sheets in 700
    // pixels still stop at 90.
    pSecond->MDIDestroy();
    ASSERT_EQ(3, book.pBook->GetSheetCount());
    EXPECT_EQ(1, pThird->m_nTabIndex);
    EXPECT_EQ(2, book.pBook->GetSheet(2)->m_nTabIndex);
    EXPECT_EQ(90, book.pBook->GetTabWidth());

    // Closing every sheet keeps the last width: there is nothing to share.
    while (book.pBook->GetSheetCount() > 0)
        book.pBook->GetSheet(0)->MDIDestroy();
    EXPECT_EQ(90, book.pBook->GetTabWidth());
    // Layout and painting also run when no sheet is left to draw a tab for.
    book.pBook->RecalcLayout();
    book.pBook->UpdateWindow();
}

TEST(SECWorkbookTest, LongTitlesLoseOneCharacterPerStepAndGetATooltip)
{
    Book book(700);
    book.AddSheet(TEXT("Short"));
    SECWorksheet* pLong = book.AddSheet(kLongTitle);
    CClientDC dc(book.pBook);
    HFONT hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    // ShortenTitle measures with the font selected into the DC, so the stock GUI font is selected
    // here and the old font is restored afterwards.
    HGDIOBJ hOld = ::SelectObject(dc.m_hDC, hFont);
    // The width of the title's first ten characters, so the whole title cannot fit.
    const int nWidth = dc.GetTextExtent(CString(TEXT("Nightly wa"))).cx;
    CString strShown = SECWorkbook::ShortenTitle(&dc, kLongTitle, nWidth);
    const CString strLong(kLongTitle);
    // At least one kept character plus the three dots.
    ASSERT_GE(strShown.GetLength(), 4);
    EXPECT_EQ(TEXT("..."), strShown.Right(3));
    CString strKept = strShown.Left(strShown.GetLength() - 3);
    // What is kept is a prefix of the title.
    EXPECT_EQ(strLong.Left(strKept.GetLength()), strKept);
    EXPECT_LE(dc.GetTextExtent(strShown).cx, nWidth);
    // One character more would not fit: the steps are of one character.
    EXPECT_GT(dc.GetTextExtent(strLong.Left(strKept.GetLength() + 1) + TEXT("...")).cx, nWidth);
    // A title that fits comes back unchanged.
    EXPECT_EQ(TEXT("Short"), SECWorkbook::ShortenTitle(&dc, TEXT("Short"), nWidth));
    // With a width of one pixel, the three-character title comes back as it is rather than as
    // dots.
    EXPECT_EQ(TEXT("abc"), SECWorkbook::ShortenTitle(&dc, TEXT("abc"), 1));
    ::SelectObject(dc.m_hDC, hOld);

    TOOLINFO ti = { sizeof(TOOLINFO) };
    // At the long tab's middle, the hit test answers 2 and fills ti.lpszText with the full title.
    // The text is then released with free.
    EXPECT_EQ(2, book.pBook->OnToolHitTest(book.TabMiddle(pLong), &ti));
    ASSERT_NE(nullptr, ti.lpszText);
    EXPECT_EQ(strLong, CString(ti.lpszText));
    free(ti.lpszText);
    // The short title's tab answers -1, even when there is no TOOLINFO to fill.
    EXPECT_EQ(-1, book.pBook->OnToolHitTest(book.TabMiddle(book.pBook->GetSheet(0)), NULL));
}

TEST(SECWorkbookTest, AClickOnATabActivatesItsSheet)
{
    Book book(700);
    book.AddSheets(3);
    SECWorksheet* pFirst = book.pBook->GetSheet(0);
    // The last sheet added is active, not the first, so the click has something to change.
    ASSERT_NE(pFirst, book.pBook->MDIGetActive());
    CPoint pt = book.TabMiddle(pFirst);
    book.pBook->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    // m_bPressed is set between button down and button up; after the up, the first sheet is
    // active.
    EXPECT_TRUE(pFirst->m_bPressed);
    book.pBook->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_FALSE(pFirst->m_bPressed);
    EXPECT_EQ(pFirst, book.pBook->MDIGetActive());
    EXPECT_EQ(0, book.pBook->GetActiveIndex());
}

// A bar floated in the main window is a sheet with the bar's title; closing
// the sheet hides the bar and takes its tab away, showing the bar brings
// both back.
TEST(SECWorkbookTest, ABarFloatedInTheMainWindowIsASheetThatHidesWhenClosed)
{
    Book book(700);
    book.pBook->EnableDocking(CBRS_ALIGN_ANY);
    book.AddSheets(2);
    ColourBar bar;
    // CBRS_EX_ALLOW_MDI_FLOAT is what lets FloatControlBarInMdiChild place the bar in a sheet.
    ASSERT_TRUE(bar.CreateIn(book.pBook, TEXT("Navigator"), CBRS_EX_ALLOW_MDI_FLOAT, 0xE830));
    book.pBook->DockControlBar(&bar);
    book.pBook->FloatControlBarInMdiChild(&bar, CPoint(-1, -1));
    // DYNAMIC_DOWNCAST gives NULL unless the bar's parent frame is a control-bar worksheet.
    auto* pSheet = DYNAMIC_DOWNCAST(SECControlBarWorksheet, bar.GetParentFrame());
    ASSERT_TRUE(pSheet != NULL);
    EXPECT_TRUE(bar.IsMdiFloating());
    ASSERT_EQ(3, book.pBook->GetSheetCount());
    EXPECT_EQ(pSheet, book.pBook->GetSheet(2));
    EXPECT_EQ(CString(TEXT("Navigator")), book.pBook->GetSheetTitle(pSheet));
    // Adding back the active tab's shift makes the check hold whether or not the new sheet became
    // active: the third slot starts at 2 * 90.
    EXPECT_EQ(2 * 90, book.TabLeft(pSheet) + (book.pBook->GetActiveIndex() == 2 ? SECWorkbook::kActiveOverlap / 2 : 0));

    // Closing this sheet hides it: its window and the sheet count stay, but its tab goes.
    pSheet->SendMessage(WM_CLOSE);
    ASSERT_TRUE(::IsWindow(pSheet->m_hWnd)) << "hidden, not closed";
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_EQ(-1, book.TabLeft(pSheet)) << "no tab while hidden";
    EXPECT_EQ(3, book.pBook->GetSheetCount());

    // Showing the bar again brings back its sheet and its tab.
    book.pBook->ShowControlBar(&bar, TRUE, FALSE);
    EXPECT_TRUE(pSheet->IsWindowVisible());
    EXPECT_NE(-1, book.TabLeft(pSheet));
}

TEST(SECWorkbookTest, PictureOfFourSheets)
{
    // Four tabs of 90 take 360 of the 480 pixels, so the width is still 90.
    Book book(480);
    book.AddSheets(3);
    book.AddSheet(kLongTitle);
    // The second sheet is made active, so the picture shows an active tab that is not the last.
    book.pBook->GetSheet(1)->MDIActivate();
    book.pBook->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SettleWindows();
    Picture picture = Picture::OfWindow(book.pBook->m_hWnd);
    ASSERT_FALSE(picture.Empty());
    EXPECT_NE("", picture.SavePng("frames_workbook"));
    // The strip below the client is button face between the tabs' outlines.
    CRect client = book.pBook->GetClientFrameRect();
    EXPECT_EQ(1, book.pBook->GetActiveIndex());
    EXPECT_EQ(90, book.pBook->GetTabWidth());
    // The client ends higher than kTabHeight above the book's bottom, which leaves room for the
    // strip of tabs below it.
    EXPECT_LT(client.bottom, kBookHeight - SECWorkbook::kTabHeight);
}
