// Dock bar layout: rows shared by proportion, the minimum share, expand and
// contract, splitter limits and drags, placeholders and drops. The picture
// build/<arch>/pictures/frames_dock_rows.png shows three bars in two rows.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include "dock_fixture.h"
#include "picture.h"
#include "recorder.h"
#include "require.h"

#include <string>
#include <vector>

namespace
{
// 606 = 1 + 300 + 6 + 299, so two equal bars start at 1 and 307, with the 6-pixel splitter between
// them.
const int kDockWidth = 606;
const int kDockHeight = 500;
// Bars take consecutive ids from here, kFirstID + i.
const UINT kFirstID = 0xE820;
const COLORREF kFills[] = { RGB(0, 128, 255), RGB(0, 160, 64), RGB(220, 120, 0) };

// A toolkit dock bar whose WindowProc logs to the thread's recorder.
class RecordedDockBar : public RecordedWindow<SECDockBar>
{
    // Dynamic creation lets the frame make this class from RUNTIME_CLASS as its dock bar class.
    DECLARE_DYNCREATE(RecordedDockBar)
};
IMPLEMENT_DYNCREATE(RecordedDockBar, SECDockBar)

// A frame 606 pixels wide with nBars toolkit bars in the top dock bar's
// first row.
struct TopRow
{
    // The first bar is docked through the frame; each later one is placed with
    // DockControlBarAtRowColumn(bar, i, 1), so all of them end up in the first row. The
    // constructor ends with a layout so that rectangles and splitters exist before any test reads
    // them.
    explicit TopRow(int nBars)
    {
        pFrame = MakeDockFrame(kDockWidth, kDockHeight, RUNTIME_CLASS(RecordedDockBar));
        pTop = pFrame->Side(AFX_IDW_DOCKBAR_TOP);
        for (int i = 0; i < nBars; ++i)
        {
            bars.push_back(new ColourBar(kFills[i % 3]));
            // Auto-delete makes each bar delete itself when its window is destroyed, so destroying
            // the frame in the destructor frees them too.
            bars[i]->m_bAutoDelete = TRUE;
            REQUIRE_TRUE(bars[i]->CreateIn(pFrame, TEXT("Bar"), 0, kFirstID + i));
            if (i == 0)
                pFrame->DockControlBar(bars[i], AFX_IDW_DOCKBAR_TOP);
            else
                pTop->DockControlBarAtRowColumn(bars[i], i, 1);
        }
        pFrame->RecalcLayout();
    }
    ~TopRow() { pFrame->DestroyWindow(); }
    // Linear search of the dock bar's splitters by kind and bar index, NULL when none matches. The
    // splitter-limit test looks a splitter up again after each layout instead of keeping the old
    // pointer.
    SECDockBar::Splitter* FindSplitter(int nKind, int nBarIndex) const
    {
        for (int i = 0; i < (int)pTop->m_arrSplitters.GetSize(); ++i)
        {
            auto* p = (SECDockBar::Splitter*)pTop->m_arrSplitters[i];
            if (p->m_nKind == nKind && p->m_nBarIndex == nBarIndex)
                return p;
        }
        return NULL;
    }
    DockFrame* pFrame;
    SECDockBar* pTop;
    std::vector<ColourBar*> bars;
};

TEST(DockBarLayoutTest, ARowIsSharedByProportionWithSplittersBetween)
{
    // The minimum share is 18 pixels of the dock bar's width, 18 / 606 ≈ 0.0297.
    const float kMin = 18.0f / kDockWidth;
    const struct
    {
        const char* name;
        std::vector<float> given;      // proportions before the layout
        std::vector<float> expected;   // after it
        // Each bar's expected left and right edges in dock bar client coordinates. For 0.25 and
        // 0.75 the bars get 150 and 449 of the 606: 1 to 151, then a splitter, then 157 to 606. In
        // the third case the two small bars are held at the minimum, and the first bar loses what
        // they gained.
        std::vector<int> lefts, rights;
    } cases[] = {
        { "two equal bars: 300 and the rest, 299", { 1.0f, 1.0f }, { 0.5f, 0.5f }, { 1, 307 }, { 301, 606 } },
        { "shares are scaled to sum to one", { 0.25f, 0.75f }, { 0.25f, 0.75f }, { 1, 157 }, { 151, 606 } },
        { "a share below 18 pixels is held there, the first bar gives it", { 0.98f, 0.01f, 0.01f },
          { 1.0f - 2 * kMin, kMin, kMin }, { 1, 565, 588 }, { 559, 582, 606 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TopRow row((int)c.given.size());
        for (size_t i = 0; i < c.given.size(); ++i)
            row.bars[i]->m_fRowProportion = c.given[i];
        // The layout alone rescales the proportions set by hand above.
        row.pFrame->RecalcLayout();
        for (size_t i = 0; i < c.given.size(); ++i)
        {
            EXPECT_NEAR(c.expected[i], row.bars[i]->m_fRowProportion, 1e-5) << i;
            CRect rect = RectInDockBar(row.bars[i]);
            EXPECT_EQ(c.lefts[i], rect.left) << i;
            EXPECT_EQ(c.rights[i], rect.right) << i;
            if (i + 1 < c.given.size())
            {
                // The splitter after bar i has bar index i + 1 and fills the 6 pixels right of
                // that bar.
                SECDockBar::Splitter* p = row.FindSplitter(SECDockBar::Splitter::kBetweenBars, (int)i + 1);
                ASSERT_TRUE(p != NULL);
                EXPECT_EQ(rect.right, p->m_rect.left);
                EXPECT_EQ(rect.right + 6, p->m_rect.right);
            }
        }
    }
}

TEST(DockBarLayoutTest, ExpandGivesTheOthersTheMinimumAndContractSharesEqually)
{
    // The steps run in order on one row, so each starts from the state the last one left.
    TopRow row(3);
    const float kMin = 18.0f / kDockWidth;
    const struct
    {
        const char* name;
        int nBar, nMode;
        std::vector<float> expected;
        std::vector<BOOL> expanded;
    } steps[] = {
        { "expand the middle bar", 1, 1, { kMin, 1.0f - 2 * kMin, kMin }, { FALSE, TRUE, FALSE } },
        { "expand the last bar", 2, 1, { kMin, kMin, 1.0f - 2 * kMin }, { FALSE, FALSE, TRUE } },
        { "contract it", 2, 0, { 1.0f / 3, 1.0f / 3, 1.0f / 3 }, { FALSE, FALSE, FALSE } },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        // The steps use mode 1 to expand a bar, taking the row except the minimum for each other
        // bar, and 0 to contract it to equal thirds.
        row.pTop->ExpandBar(row.bars[s.nBar], s.nMode);
        row.pFrame->RecalcLayout();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(s.expected[i], row.bars[i]->m_fRowProportion, 1e-5) << i;
            EXPECT_EQ(s.expanded[i], row.pTop->IsBarExpanded(row.bars[i])) << i;
        }
    }
    // With three bars in the row none is alone, and a NULL bar gives FALSE.
    EXPECT_FALSE(row.pTop->IsBarAloneInRow(row.bars[0]));
    EXPECT_FALSE(row.pTop->IsBarAloneInRow(NULL));
}

TEST(DockBarLayoutTest, SplittersKeepBarsAndRowsAboveTheirMinimum)
{
    // Tracking: 24 pixels for each bar on either side of an in-row splitter.
    TopRow row(2);
    SECDockBar::Splitter* pBetween = row.FindSplitter(SECDockBar::Splitter::kBetweenBars, 1);
    ASSERT_TRUE(pBetween != NULL);
    // While tracking, the splitter may go from 24 to 606 - 24 = 582.
    row.pTop->CalcSplitterLimits(pBetween);
    EXPECT_EQ(24, pBetween->m_nMin);
    EXPECT_EQ(kDockWidth - 24, pBetween->m_nMax);

    // Applied: the bar that gave its length keeps the minimum share, 18
    // pixels of the dock bar's width; its length is that share of the row
    // less its splitter (600 x 18 / 606, truncated: 17).
    const float kMin = 18.0f / kDockWidth;
    // Worked out: 600 × 18 / 606 = 17.82, truncated to 17.
    const int kMinLength = (int)((kDockWidth - 6) * kMin);
    const struct
    {
        const char* name;
        int nDelta;
        int nShortBar;
    } moves[] = {
        { "far right", 1000, 1 },
        { "far left", -1000, 0 },
    };
    for (const auto& m : moves)
    {
        SCOPED_TRACE(m.name);
        // Moves of ±1000 overshoot the row; the bar that gave way is held at the minimum share.
        row.pTop->MoveSplitter(pBetween, m.nDelta);
        row.pFrame->RecalcLayout();
        EXPECT_NEAR(kMin, row.bars[m.nShortBar]->m_fRowProportion, 1e-5);
        EXPECT_EQ(kMinLength, RectInDockBar(row.bars[m.nShortBar]).Width());
        pBetween = row.FindSplitter(SECDockBar::Splitter::kBetweenBars, 1);
        ASSERT_TRUE(pBetween != NULL);
    }

    // The row's splitter: the row stays 19 pixels thick and leaves 19 to the view.
    SECDockBar::Splitter* pRowEdge = row.FindSplitter(SECDockBar::Splitter::kRowEdge, 1);
    ASSERT_TRUE(pRowEdge != NULL);
    row.pTop->CalcSplitterLimits(pRowEdge);
    int nThickness = RectInDockBar(row.bars[0]).Height();
    CRect view(0, 0, 0, 0);
    // reposQuery asks for the view's rectangle without moving anything.
    row.pFrame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &view, NULL, TRUE);
    // m_rect.top - nThickness is the row's top, so the minimum keeps the row 19 pixels thick. The
    // maximum stops 19 pixels above the view's bottom, but never above the splitter's own bottom.
    EXPECT_EQ(pRowEdge->m_rect.top - nThickness + 19, pRowEdge->m_nMin);
    EXPECT_EQ(std::max(view.bottom - 19, pRowEdge->m_rect.bottom), pRowEdge->m_nMax);
    EXPECT_EQ(nThickness, pRowEdge->m_rect.top - RectInDockBar(row.bars[0]).top);
}

// Posts the mouse moves and the release of a drag from `from` to `to` (dock
// bar client coordinates), then presses at `from`: the tracking loop takes
// the posted input.
void DragSplitter(SECDockBar* pDockBar, CPoint from, CPoint to)
{
    // The release is posted before the press is sent, because SendMessage returns only when the
    // drag is over.
    pDockBar->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    pDockBar->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    pDockBar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
}

TEST(DockBarLayoutTest, ASplitterDragGivesOneLayoutAtIdle)
{
    TopRow row(2);
    // Idle updates and settling first, so that setup's pending layouts are not counted against the
    // drag.
    AfxIdleUpdateFrames();
    SettleWindows();
    SECDockBar::Splitter* pBetween = row.FindSplitter(SECDockBar::Splitter::kBetweenBars, 1);
    ASSERT_TRUE(pBetween != NULL);
    const int kMove = -100;
    CPoint from = pBetween->m_rect.CenterPoint();

    MessageRecorder recorder;
    row.pFrame->m_nLayouts = 0;
    DragSplitter(row.pTop, from, from + CSize(kMove, 0));
    EXPECT_EQ(0, row.pFrame->m_nLayouts) << "nothing is laid out before idle time";
    // The layout is deferred to idle time, so the counter is read only after these idle passes.
    AfxIdleUpdateFrames();
    AfxIdleUpdateFrames();

    // Of the two messages watched, the dock bar sees only the press and a single WM_SIZEPARENT.
    const std::vector<std::string> expected = { "WM_LBUTTONDOWN", "WM_SIZEPARENT" };
    std::vector<std::string> seen;
    for (const RecordedMessage& m : recorder.Messages())
    {
        if (m.hWnd == row.pTop->m_hWnd && (m.message == WM_LBUTTONDOWN || m.message == WM_SIZEPARENT))
            seen.push_back(MessageRecorder::Name(m.message));
    }
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(1, row.pFrame->m_nLayouts);
    // The first bar shrinks from 300 to 200. The second bar's left edge less the 6-pixel splitter
    // is 1 + 200 = 201, and its right edge stays at 606.
    EXPECT_EQ(300 + kMove, RectInDockBar(row.bars[0]).Width());
    EXPECT_EQ(301 + kMove, RectInDockBar(row.bars[1]).left - 6);
    EXPECT_EQ(kDockWidth, RectInDockBar(row.bars[1]).right);
}

// The drag in flight: at the first timer tick inside the tracking loop the
// frame is pictured, then the message that ends the drag is posted.
struct MidDrag
{
    // Every field is read by the timer callback, which gets no pointer of its own; hence the
    // global below.
    HWND hFrame;
    HWND hDockBar;
    // The message and parameters the callback posts to end the drag.
    UINT nEnd;
    WPARAM wEnd;
    LPARAM lEnd;
    Picture picture;
};
// Set only while the drag runs, and cleared once SendMessage returns.
MidDrag* g_pMidDrag = NULL;

// Takes the frame as it is on the screen mid-drag (a repaint would take the
// tracker away), then ends the drag.
void CALLBACK PictureMidDrag(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    ::KillTimer(NULL, idTimer);
    // A thread timer without a window; it is killed on the first tick so it fires only once,
    // inside the tracking loop's message pump.
    g_pMidDrag->picture = Picture::AsShown(g_pMidDrag->hFrame);
    ::PostMessage(g_pMidDrag->hDockBar, g_pMidDrag->nEnd, g_pMidDrag->wEnd, g_pMidDrag->lEnd);
}

// The tracker is drawn on the frame while the pointer moves and erased when
// the drag ends, however it ends; only a release moves the split.
TEST(DockBarLayoutTest, TheSplitterTrackerIsDrawnDuringTheDragAndErasedAfter)
{
    const int kMove = -100;
    const struct
    {
        const char* name;
        UINT nEnd;
        WPARAM wEnd;
        int nMoved;
    } ends[] = {
        { "released: the bars take the new split", WM_LBUTTONUP, 0, kMove },
        { "Esc: the split stays", WM_KEYDOWN, VK_ESCAPE, 0 },
        { "right button: the split stays", WM_RBUTTONDOWN, MK_RBUTTON, 0 },
    };
    for (const auto& e : ends)
    {
        SCOPED_TRACE(e.name);
        TopRow row(2);
        AfxIdleUpdateFrames();
        SettleWindows();
        SECDockBar::Splitter* pBetween = row.FindSplitter(SECDockBar::Splitter::kBetweenBars, 1);
        ASSERT_TRUE(pBetween != NULL);
        // The drag goes 100 pixels left of the splitter's centre.
        const CPoint from = pBetween->m_rect.CenterPoint(), to = from + CSize(kMove, 0);
        // Where the tracker is drawn, in the frame window's picture.
        CRect frameRect, tracker(pBetween->m_rect);
        row.pFrame->GetWindowRect(&frameRect);
        tracker.OffsetRect(kMove, 0);
        row.pTop->ClientToScreen(&tracker);
        tracker.OffsetRect(-frameRect.TopLeft());
        const Picture before = Picture::AsShown(row.pFrame->m_hWnd);

        MidDrag mid = { row.pFrame->m_hWnd, row.pTop->m_hWnd, e.nEnd, e.wEnd, MAKELPARAM(to.x, to.y), Picture() };
        g_pMidDrag = &mid;
        row.pTop->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        // A thread timer of 10 ms, set before the press, so it fires while SendMessage is still
        // inside the drag.
        ASSERT_NE(0u, ::SetTimer(NULL, 0, 10, PictureMidDrag));
        row.pTop->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        g_pMidDrag = NULL;
        const Picture after = Picture::AsShown(row.pFrame->m_hWnd);

        ASSERT_FALSE(mid.picture.Empty());
        // Pixels around the tracker's place that differ from the picture before.
        auto changed = [&](const Picture& picture) {
            int nChanged = 0;
            for (int y = tracker.top; y < tracker.bottom; ++y)
            {
                for (int x = tracker.left - 2; x < tracker.right + 2; ++x)
                    nChanged += before.At(x, y) != picture.At(x, y);
            }
            return nChanged;
        };
        // At least one changed pixel per row of the tracker.
        EXPECT_GE(changed(mid.picture), tracker.Height()) << "the tracker is drawn";
        if (e.nEnd == WM_LBUTTONUP)
        {
            EXPECT_NE("", mid.picture.SavePng("frames_dock_splitter_drag"));
        }
        // Only the drags that keep the split are checked for leftovers; a release moves the bars
        // into that place.
        if (e.nMoved == 0)
        {
            EXPECT_EQ(0, changed(after)) << "pixels left of the tracker";
        }
        AfxIdleUpdateFrames();
        // After the idle layout the first bar is 200 wide when released, and still 300 otherwise.
        EXPECT_EQ(300 + e.nMoved, RectInDockBar(row.bars[0]).Width());
    }
}

TEST(DockBarLayoutTest, PlaceholdersDropsAndEmptyDockBars)
{
    TopRow row(3);
    SECDockBar* pTop = row.pTop;
    ColourBar* pMiddle = row.bars[1];
    // The middle bar's slot in the dock bar's array, which its placeholder keeps.
    const int nIndex = pTop->FindBar(pMiddle);

    // Out to the left edge and back without a rectangle: its old place.
    row.pFrame->DockControlBar(pMiddle, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(-1, pTop->FindBar(pMiddle));
    EXPECT_TRUE(CDockBar::IsPlaceholder(pTop->m_arrBars[nIndex]));
    // Docked without a rectangle, it goes back to the placeholder's slot.
    row.pFrame->DockControlBar(pMiddle, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(nIndex, pTop->FindBar(pMiddle));
    EXPECT_EQ(3, pTop->GetDockedCount());
    row.pFrame->RecalcLayout();

    // Dropped with its rectangle centred on its own place: it stays.
    CRect rect;
    pMiddle->GetWindowRect(&rect);
    // The drop rectangle is the bar's own window rectangle.
    row.pFrame->DockControlBar(pMiddle, pTop, &rect);
    row.pFrame->RecalcLayout();
    EXPECT_EQ(nIndex, pTop->FindBar(pMiddle));
    CRect after;
    pMiddle->GetWindowRect(&after);
    EXPECT_EQ(rect, after);

    // A bar without an id leaves no placeholder, which would read as a row end.
    ColourBar* pNoID = new ColourBar;
    pNoID->m_bAutoDelete = TRUE;
    // Id 0: the bar that would leave no placeholder.
    ASSERT_TRUE(pNoID->CreateIn(row.pFrame, TEXT("No id"), 0, 0));
    // It takes the middle bar's slot, as the next check shows.
    pTop->DockControlBarAtRowColumn(pNoID, 1, 1);
    ASSERT_EQ(nIndex, pTop->FindBar(pNoID));
    row.pFrame->DockControlBar(pNoID, AFX_IDW_DOCKBAR_LEFT);
    // After the id-less bar leaves, the three bars sit in consecutive slots, nIndex - 1 to nIndex
    // + 1, with no row end between them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nIndex - 1 + i, pTop->FindBar(row.bars[i])) << "still one row";

    // Hidden, every bar: the dock bar has no thickness.
    for (ColourBar* pBar : row.bars)
        row.pFrame->ShowControlBar(pBar, FALSE, FALSE);
    EXPECT_EQ(0, RectInFrame(pTop, row.pFrame).Height());
}

TEST(DockBarLayoutTest, ADroppedBarGoesToTheRowUnderItsCentre)
{
    // Four drop places for the third bar; the expected orders below show each bar docked by the
    // frame starting a row of its own.
    enum Where { kGapBetweenRows, kBelowTheRows, kRightOfTheSecondBar, kOwnPlace };
    const struct
    {
        const char* name;
        Where where;
        std::vector<int> order;  // the bars' numbers in array order, 0 for a row end
    } cases[] = {
        { "between two rows: a new row there", kGapBetweenRows, { 0, 1, 0, 3, 0, 2, 0 } },
        { "below every row: a new last row", kBelowTheRows, { 0, 1, 0, 2, 0, 3, 0 } },
        { "on a row, past its bar: after it in that row", kRightOfTheSecondBar, { 0, 1, 0, 2, 3, 0 } },
        { "on its own place: left where it is", kOwnPlace, { 0, 1, 0, 2, 0, 3, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DockFrame* pFrame = MakeDockFrame(kDockWidth, kDockHeight);
        SECDockBar* pTop = pFrame->Side(AFX_IDW_DOCKBAR_TOP);
        ColourBar* bars[3];
        for (int i = 0; i < 3; ++i)
        {
            bars[i] = new ColourBar(kFills[i]);
            bars[i]->m_bAutoDelete = TRUE;
            ASSERT_TRUE(bars[i]->CreateIn(pFrame, TEXT("Bar"), 0, kFirstID + i));
            // Every bar is 40 pixels thick docked horizontally, the same height as the drop
            // rectangle.
            bars[i]->m_szDockHorz.cy = 40;
            pFrame->DockControlBar(bars[i], AFX_IDW_DOCKBAR_TOP);
        }
        // The third bar leaves for the left edge and is dropped back, or is
        // dropped where it is.
        if (c.where != kOwnPlace)
            pFrame->DockControlBar(bars[2], AFX_IDW_DOCKBAR_LEFT);
        pFrame->RecalcLayout();
        CRect first, second, third;
        bars[0]->GetWindowRect(&first);
        bars[1]->GetWindowRect(&second);
        bars[2]->GetWindowRect(&third);
        CSize size(100, 40);
        // For example, for the gap case the drop centre lies halfway between the first bar's
        // bottom and the second bar's top, at the first bar's horizontal centre. The other centres
        // are: 30 below the second bar, 10 right of the third bar's own place, or 10 right of the
        // second bar's centre.
        CPoint centre = c.where == kGapBetweenRows ? CPoint(first.CenterPoint().x, (first.bottom + second.top) / 2)
                        : c.where == kBelowTheRows ? CPoint(first.CenterPoint().x, second.bottom + 30)
                        : c.where == kOwnPlace     ? third.CenterPoint() + CSize(10, 0)
                                                   : CPoint(second.CenterPoint().x + 10, second.CenterPoint().y);
        // A 100 by 40 rectangle centred on that point.
        CRect drop(centre - CSize(size.cx / 2, size.cy / 2), size);
        pFrame->DockControlBar(bars[2], pTop, &drop);
        if (c.where == kOwnPlace)
        {
            CRect after;
            bars[2]->GetWindowRect(&after);
            EXPECT_EQ(third, after);
        }

        // Lists the array as numbers: 1 to 3 for the bars, 0 for a NULL entry (a row end). Entries
        // with no docked bar that are not NULL, such as placeholders, are skipped.
        std::vector<int> order;
        for (int i = 0; i < (int)pTop->m_arrBars.GetSize(); ++i)
        {
            CControlBar* pBar = pTop->GetDockedControlBar(i);
            int nNumber = 0;
            for (int k = 0; k < 3; ++k)
                nNumber = pBar == bars[k] ? k + 1 : nNumber;
            if (pBar != NULL || pTop->m_arrBars[i] == NULL)
                order.push_back(nNumber);
        }
        EXPECT_EQ(c.order, order);
        pFrame->DestroyWindow();
    }
}

TEST(DockBarLayoutTest, TheDragOutlineShowsTheShareTheBarWouldGet)
{
    TopRow row(2);
    ColourBar* pDragged = new ColourBar;
    pDragged->m_bAutoDelete = TRUE;
    // The dragged bar sits on the left dock bar, outside the top row.
    ASSERT_TRUE(pDragged->CreateIn(row.pFrame, TEXT("Dragged"), 0, kFirstID + 5, CBRS_ALIGN_LEFT));
    row.pFrame->DockControlBar(pDragged, AFX_IDW_DOCKBAR_LEFT);
    row.pFrame->RecalcLayout();
    CRect first, dockBar;
    row.bars[0]->GetWindowRect(&first);
    row.pTop->GetWindowRect(&dockBar);
    const int nRowThickness = first.Height();

    // The mouse holds the rectangle by its top left corner, which stays put.
    const CSize kDragSize(100, 50);
    const struct
    {
        const char* name;
        CPoint mouse;
        CRect expected;
    } steps[] = {
        { "over the row: half of it (proportion 1 beside 0.5 and 0.5), as thick as the row",
          first.CenterPoint(), CRect(first.CenterPoint(), CSize(kDockWidth / 2, nRowThickness)) },
        { "along the same row: the last outline follows the mouse", first.CenterPoint() + CSize(15, 5),
          CRect(first.CenterPoint() + CSize(15, 5), CSize(kDockWidth / 2, nRowThickness)) },
        { "under the rows: a new row as long as the dock bar", CPoint(first.left + 40, first.bottom + 20),
          CRect(dockBar.left, first.bottom + 20, dockBar.right, first.bottom + 20 + kDragSize.cy) },
    };
    // Each call updates these three, so later steps are measured from where the earlier ones left
    // the outline.
    int nLastRow = -1;
    CRect lastOutline;
    CPoint lastPoint;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        CRect drag(s.mouse, kDragSize);
        // Over the row, the bar's proportion of 1 beside 0.5 and 0.5 gets half the row: 606 / 2 =
        // 303 pixels, at the mouse.
        EXPECT_EQ(s.expected, row.pTop->CalcDragOutline(pDragged, drag, s.mouse, nLastRow, lastOutline, lastPoint));
    }
}

TEST(DockBarLayoutTest, ThreeBarsInTwoRowsArePictured)
{
    DockFrame* pFrame = MakeDockFrame(kDockWidth, 400);
    SECDockBar* pTop = pFrame->Side(AFX_IDW_DOCKBAR_TOP);
    const DWORD kLook = CBRS_EX_FLATLOOK | CBRS_EX_GRIPPER | CBRS_EX_GRIPPER_CLOSE | CBRS_EX_GRIPPER_EXPAND;
    std::vector<ColourBar*> bars;
    for (int i = 0; i < 3; ++i)
    {
        bars.push_back(new ColourBar(kFills[i]));
        bars[i]->m_bAutoDelete = TRUE;
        ASSERT_TRUE(bars[i]->CreateIn(pFrame, TEXT("Bar"), kLook, kFirstID + i));
        // 60 pixels thick, so the fill inside the borders and gripper is large enough to sample.
        bars[i]->m_szDockHorz.cy = 60;
    }
    pFrame->DockControlBar(bars[0], AFX_IDW_DOCKBAR_TOP);
    // The second bar joins the first bar's row; the third, docked through the frame, starts a row
    // of its own.
    pTop->DockControlBarAtRowColumn(bars[1], 1, 1);
    pFrame->DockControlBar(bars[2], AFX_IDW_DOCKBAR_TOP);
    pFrame->RecalcLayout();
    // The frame and every child are repainted now, so the picture shows painted bars.
    pFrame->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SettleWindows();

    // Two rows: the first two bars side by side, the third under them.
    CRect first = RectInDockBar(bars[0]), second = RectInDockBar(bars[1]), third = RectInDockBar(bars[2]);
    EXPECT_EQ(first.top, second.top);
    EXPECT_GT(second.left, first.right);
    EXPECT_GT(third.top, first.bottom);
    // Alone in its row, the third bar reaches the dock bar's right edge.
    EXPECT_EQ(kDockWidth, third.right);

    CRect frameRect;
    pFrame->GetWindowRect(&frameRect);
    Picture picture = Picture::OfWindow(pFrame->m_hWnd);
    ASSERT_FALSE(picture.Empty());
    for (int i = 0; i < 3; ++i)
    {
        CRect inside;
        bars[i]->GetInsideRect(inside);
        bars[i]->ClientToScreen(&inside);
        // The centre of the part DoPaint fills, in the frame window's picture coordinates.
        CPoint centre = inside.CenterPoint() - frameRect.TopLeft();
        EXPECT_EQ(kFills[i], picture.At(centre.x, centre.y)) << i;
    }
    EXPECT_NE("", picture.SavePng("frames_dock_rows"));
    pFrame->DestroyWindow();
}
}  // namespace
