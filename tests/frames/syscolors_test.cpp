// The system colour cache: the Windows-4 flag and border metrics, and a
// refresh after the system colours change.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include "frame_fixture.h"

#include <vector>

namespace
{
// The cases expect a major version of 3 to give FALSE with a border of 1, and versions 4 and 6 to
// give TRUE with a border of 2.
TEST(SysColorCacheTest, BorderMetricsFollowTheMajorVersion)
{
    const struct
    {
        DWORD dwVersion;  // as GetVersion answers: major in the low byte
        BOOL bWin4;
        int nBorder;
    } cases[] = {
        { 0x0A0A0003, FALSE, 1 },  // 3.10
        { 0x08003303, FALSE, 1 },  // 3.51
        { 0x05650004, TRUE, 2 },   // 4.0
        { 0x1DB10106, TRUE, 2 },   // 6.1, what Wine says
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dwVersion);
        EXPECT_EQ(c.bWin4, SECSysColorCache::IsWin4(c.dwVersion));
        EXPECT_EQ(c.nBorder, SECSysColorCache::BorderFor(c.bWin4));
    }
    // The global cache was filled from the running system, so its flag and borders must agree with
    // IsWin4 and BorderFor on the real GetVersion.
    EXPECT_EQ(SECSysColorCache::IsWin4(::GetVersion()), g_sysColors.m_bWin4);
    EXPECT_EQ(SECSysColorCache::BorderFor(g_sysColors.m_bWin4), g_sysColors.m_cxBorder);
    EXPECT_EQ(g_sysColors.m_cxBorder, g_sysColors.m_cyBorder);
    // LoadCursor with a NULL instance returns the shared system cursor, the same handle on every
    // call, so a plain handle comparison works.
    EXPECT_EQ(::LoadCursor(NULL, IDC_ARROW), g_sysColors.m_hcurArrow);
}

// A frame that refreshes the cache when the system colours change.
class ColorFrame : public CFrameWnd
{
public:
    // Counts WM_SYSCOLORCHANGE deliveries. The colour test waits until it turns positive.
    int m_nChanges = 0;
    // The cache is refreshed before the base class handles the message, so by the time the count
    // rises the cache already holds the new colours.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SYSCOLORCHANGE)
        {
            ++m_nChanges;
            g_sysColors.UpdateSysColors();
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(SysColorCacheTest, AColourChangeReachesEveryCachedColour)
{
    // Each system colour index is paired with a pointer to the cache field expected to mirror it,
    // so one loop checks every cached colour.
    const struct
    {
        int nIndex;
        COLORREF SECSysColorCache::*pField;
    } fields[] = {
        { COLOR_BTNFACE, &SECSysColorCache::m_clrBtnFace },
        { COLOR_BTNSHADOW, &SECSysColorCache::m_clrBtnShadow },
        { COLOR_BTNHIGHLIGHT, &SECSysColorCache::m_clrBtnHilite },
        { COLOR_WINDOWFRAME, &SECSysColorCache::m_clrWindowFrame },
        { COLOR_3DLIGHT, &SECSysColorCache::m_clr3DLight },
        { COLOR_3DDKSHADOW, &SECSysColorCache::m_clr3DDkShadow },
        { COLOR_WINDOWTEXT, &SECSysColorCache::m_clrWindowText },
        { COLOR_WINDOW, &SECSysColorCache::m_clrWindow },
        { COLOR_HIGHLIGHT, &SECSysColorCache::m_clrHighlight },
        { COLOR_HIGHLIGHTTEXT, &SECSysColorCache::m_clrHighlightText },
    };
    std::vector<int> indexes;
    std::vector<COLORREF> before, changed;
    for (const auto& f : fields)
    {
        indexes.push_back(f.nIndex);
        before.push_back(::GetSysColor(f.nIndex));
        EXPECT_EQ(before.back(), g_sysColors.*f.pField) << f.nIndex;
        // The new colour is built from the index, so each field gets a distinct value and a field
        // read from the wrong index shows. COLOR_BTNFACE (15) becomes RGB(25, 185, 105).
        changed.push_back(RGB(10 + f.nIndex, 200 - f.nIndex, 7 * f.nIndex));
    }
    HCURSOR hArrow = g_sysColors.m_hcurArrow;
    ColorFrame* pFrame = MakeFrame<ColorFrame>();

    // SetSysColors tells every top-level window.
    ASSERT_TRUE(::SetSysColors((int)indexes.size(), indexes.data(), changed.data()));
    // SettleUntil pumps messages until the frame has seen at least one colour change.
    EXPECT_TRUE(SettleUntil([&] { return pFrame->m_nChanges > 0; }));
    for (size_t i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(changed[i], g_sysColors.*fields[i].pField) << indexes[i];
    EXPECT_EQ(hArrow, g_sysColors.m_hcurArrow) << "the cursors keep their handles";

    ::SetSysColors((int)indexes.size(), indexes.data(), before.data());
    g_sysColors.UpdateSysColors();
    EXPECT_EQ(before[0], g_sysColors.m_clrBtnFace);
    pFrame->DestroyWindow();
}
}  // namespace
