/*
 * Turns the items of a host window's popup menus into owner-drawn items and draws them with an
 * image, a check mark or an embossed disabled look, beside the label and its accelerator. On each
 * WM_INITMENUPOPUP, ConvertPopup gives every eligible item an SECBmpMenuItemInfo that keeps its
 * text and mnemonic, and stores that info's address as the item data. Measuring, drawing and
 * mnemonic lookups take an item as their own only when its data equals one of those addresses.
 * PurgeStaleItems drops the infos of vanished menus and items, RebuildItems makes the items plain
 * again, and TrackPopup lends a temporary plug-in to a context menu's owner. The colours in
 * g_menuColors and the one letter hook are shared by every plug-in on the thread.
 */
#include <frames/bmpmenu.h>
#include <frames/framebase.h>

#include <oscalls/oscalls.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <tchar.h>
#include <vector>

IMPLEMENT_DYNAMIC(SECBmpMenuItemInfo, CObject)
IMPLEMENT_DYNAMIC(SECBmpMenuPlugIn, SECWndPlugIn)

namespace
{
// Labels are read into a buffer one longer than this, so a longer label is stored cut to this many
// characters.
const int kMaxItemText = 256;
const int kImageBoxPadding = 4;   // the box is the small image plus this
// The gap kept free at the right of the text rectangle; the right-aligned accelerator ends here.
const int kAccelRightMargin = 23;
const int kWidthExtra = 30;       // box padding, left shift, column, text gap and the right margin
const DWORD kRopMaskPattern = 0xB8074A;     // pattern where the mask is 0
const DWORD kRopPatternOnMask = 0xE20746;   // pattern where the mask is 1
// System bitmaps (OBM_MNARROW, OBM_CHECK).
const UINT kSystemMenuArrow = 32739;
const UINT kSystemCheck = 32760;

// The colours all bitmap menus paint with, loaded with the first plug-in
// and again on WM_SYSCOLORCHANGE.
struct MenuColors
{
    COLORREF text, highlightText, grayText, menu, highlight, shadow, hilite, face;
    void Load()
    {
        text = ::GetSysColor(COLOR_MENUTEXT);
        highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        grayText = ::GetSysColor(COLOR_GRAYTEXT);
        menu = ::GetSysColor(COLOR_MENU);
        highlight = ::GetSysColor(COLOR_HIGHLIGHT);
        shadow = ::GetSysColor(COLOR_BTNSHADOW);
        hilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        face = ::GetSysColor(COLOR_BTNFACE);
    }
};
// One copy for the process: the constructor and OnSysColorChange of any plug-in reload it for all
// of them.
MenuColors g_menuColors;

// The item at nPos with the fields of fMask; FALSE when it cannot be read.
BOOL ReadItem(HMENU hMenu, int nPos, UINT fMask, MENUITEMINFO& mii)
{
    // Reads by position, not by command id.
    mii.cbSize = sizeof mii;
    mii.fMask = fMask;
    return ::GetMenuItemInfo(hMenu, nPos, TRUE, &mii);
}

bool IsSystemCommand(UINT nID)
{
    // Covers the SC_ range of window-menu commands; such items are never converted.
    return nID >= 0xF000 && nID < 0xFF00;
}

// The menu font of the system, bold or not.
BOOL CreateSystemMenuFont(CFont& font, BOOL bBold)
{
    NONCLIENTMETRICS metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return FALSE;
    // Only the weight changes, so the bold font has the same face and size as the plain one.
    if (bBold)
        metrics.lfMenuFont.lfWeight = FW_BOLD;
    font.DeleteObject();
    return font.CreateFontIndirect(&metrics.lfMenuFont);
}

CSize BitmapSize(HBITMAP hBitmap)
{
    BITMAP bitmap = {};
    ::GetObject(hBitmap, sizeof bitmap, &bitmap);
    return CSize(bitmap.bmWidth, bitmap.bmHeight);
}

// A 16 x 15 monochrome bitmap, white but for a round dot in rows 4 to 8.
BOOL CreateRadioDot(CBitmap& bitmap)
{
    // Each byte is one row of the dot's pattern, for rows 4 to 8 of the bitmap.
    static const BYTE kDotRows[] = { 0x06, 0x0F, 0x0F, 0x0F, 0x06 };
    WORD rows[15];
    for (int y = 0; y < 15; ++y)
    {
        // Shifting by 6 moves a pattern byte into the middle bits of the 16-pixel row; other rows
        // have no dot.
        WORD dot = (y >= 4 && y <= 8) ? (WORD)(kDotRows[y - 4] << 6) : 0;
        // Inverted so that the dot's pixels are 0 (black) on a background of 1s (white).
        WORD bits = (WORD)~dot;
        // A monochrome row keeps its leftmost pixel in the high bit of its first byte, so the two
        // bytes of the little-endian WORD are swapped; 16 pixels also fill exactly one
        // word-aligned row.
        rows[y] = (WORD)((bits >> 8) | (bits << 8));  // rows are big-endian bytes
    }
    return bitmap.CreateBitmap(16, 15, 1, 1, rows);
}

// The label as the item shows it: "&&" is one '&', and the '&' that marks
// the mnemonic goes; nMnemonic is the mnemonic's index in it, -1 for none.
CString ShownLabel(const CString& strLabel, int& nMnemonic)
{
    CString shown;
    nMnemonic = -1;
    // Example: "Save &&As &File" gives "Save &As File" with nMnemonic 9, the 'F'; only the first
    // single '&' marks the mnemonic.
    for (LPCTSTR p = strLabel; *p != '\0'; ++p)
    {
        if (*p == '&')
        {
            // A lone '&' at the end of the label is dropped.
            if (*++p == '\0')
                break;
            if (*p != '&' && nMnemonic < 0)
                nMnemonic = shown.GetLength();
        }
        shown += *p;
    }
    return shown;
}

// The label with its mnemonic underlined, vertically centred in rect. Each
// character goes where the DC measures it and the underline spans the
// mnemonic's measured place: the platform draws a whole string with its own
// glyph advances, which may fall short of what it measures, and an underline
// placed by measuring then sat a letter to the right far into a long label.
void DrawLabel(CDC* pDC, const CRect& rect, const CString& strLabel)
{
    int nMnemonic = -1;
    CString shown = ShownLabel(strLabel, nMnemonic);
    int nLength = shown.GetLength();
    if (nLength == 0)
        return;
    // ends receives the cumulative width up to and including each character, and advances the
    // width of each one alone.
    std::vector<int> ends(nLength), advances(nLength);
    int nFit = 0;
    SIZE size = {};
    ::GetTextExtentExPoint(pDC->GetSafeHdc(), shown, nLength, INT_MAX, &nFit, ends.data(), &size);
    // Example: ends {7, 14, 20} give advances {7, 7, 6}, which ExtTextOut then uses for the
    // character positions.
    for (int i = 0; i < nLength; ++i)
        advances[i] = ends[i] - (i > 0 ? ends[i - 1] : 0);
    TEXTMETRIC tm = {};
    pDC->GetTextMetrics(&tm);
    // Centres the text cell vertically; the line goes one pixel below the baseline.
    int y = rect.top + (rect.Height() - tm.tmHeight) / 2;
    pDC->ExtTextOut(rect.left, y, ETO_CLIPPED, &rect, shown, nLength, advances.data());
    if (nMnemonic < 0)
        return;
    // A pixel short of the next character, so that neighbours' lines never join.
    CRect line(rect.left + (nMnemonic > 0 ? ends[nMnemonic - 1] : 0), y + tm.tmAscent + 1,
               rect.left + ends[nMnemonic] - 1, y + tm.tmAscent + 2);
    // Clipped to rect, so a mnemonic past the right edge draws no line outside the item.
    line.IntersectRect(&line, &rect);
    CBrush brush(pDC->GetTextColor());
    pDC->FillRect(&line, &brush);
}

// A window whose context menu a plug-in of its own draws while it is up.
struct PopupOwner
{
    CWnd* pOwner;
    SECBmpMenuPlugIn* pPlugIn;
};
// Identifies this subclass on the owner, so that it can be removed without touching any other
// subclass the window has.
const UINT_PTR kPopupOwnerSubclass = 0x5EC1;

LRESULT CALLBACK PopupOwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    // Messages go to the plug-in first; what it leaves goes on to the window's next procedure.
    PopupOwner* pOwner = (PopupOwner*)data;
    return SECWndPlugIn::HostWindowProc(pOwner->pOwner, pOwner->pPlugIn, message, wParam, lParam,
                                        [&] { return ::DefSubclassProc(hWnd, message, wParam, lParam); });
}

// The menu open on this thread that takes the keys: the one shown last, a
// submenu over its parent; NULL when none is shown.
BOOL CALLBACK FindShownMenu(HWND hWnd, LPARAM lParam)
{
    // Eight characters hold "#32768", the menu window class; a longer class name is cut to seven
    // characters and so still differs.
    TCHAR szClass[8] = TEXT("");
    ::GetClassName(hWnd, szClass, _countof(szClass));
    if (_tcscmp(szClass, TEXT("#32768")) != 0 || !::IsWindowVisible(hWnd))
        return TRUE;
    *(HMENU*)lParam = (HMENU)::SendMessage(hWnd, MN_GETHMENU, 0, 0);
    // FALSE stops the enumeration at the first visible menu window, the topmost in the thread's
    // window order.
    return FALSE;
}

HMENU ShownMenu()
{
    HMENU hMenu = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindShownMenu, (LPARAM)&hMenu);
    return hMenu;
}

// Where the platform's menus run the first item with a typed letter
// themselves (MenuLetterCalls), the plug-in whose host's menu is open sees
// the letters first, through this message filter, while its menu loop runs.
HHOOK g_hLetterHook = NULL;
// Set only while g_hLetterHook is installed; the plug-in that installed the hook.
SECBmpMenuPlugIn* g_pLetterTaker = NULL;

LRESULT CALLBACK TakeLetter(int nCode, WPARAM wParam, LPARAM lParam)
{
    const MSG* pMsg = (const MSG*)lParam;
    // Only typed characters inside a menu loop; returning nonzero keeps the message from reaching
    // the menu.
    if (nCode == MSGF_MENU && g_pLetterTaker != NULL && (pMsg->message == WM_CHAR || pMsg->message == WM_SYSCHAR) &&
        g_pLetterTaker->SelectSharedLetter((TCHAR)pMsg->wParam))
        return TRUE;
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}

// The position among matches (ascending) after nHighlighted, round to the first.
int NextMatch(const std::vector<int>& matches, int nHighlighted)
{
    auto next = std::find_if(matches.begin(), matches.end(), [&](int i) { return i > nHighlighted; });
    // Example: matches {1, 4, 7} with item 4 highlighted give 7, with 7 give 1, with none (-1)
    // give 1. matches must not be empty.
    return next != matches.end() ? *next : matches[0];
}

// The bitmap menu plug-in of the window's top-level frame, or NULL.
SECBmpMenuPlugIn* FramePlugInOf(CWnd* pWnd)
{
    CWnd* pTop = pWnd->GetTopLevelParent();
    SECWndPlugIn* pPlugIn = NULL;
    // The top-level window is tried as an MDI frame of the toolkit first, then as a plain frame;
    // any other window gives NULL.
    if (auto* pMDIFrame = dynamic_cast<SECFrameBase<CMDIFrameWnd>*>(pTop))
        pPlugIn = pMDIFrame->GetPlugIn();
    else if (auto* pFrame = dynamic_cast<SECFrameBase<CFrameWnd>*>(pTop))
        pPlugIn = pFrame->GetPlugIn();
    return DYNAMIC_DOWNCAST(SECBmpMenuPlugIn, pPlugIn);
}
}  // namespace

// ---------------------------------------------------------------- item info

SECBmpMenuItemInfo::SECBmpMenuItemInfo(UINT nID, const CString& strText)
    : m_nID(nID), m_strText(strText), m_cMnemonic(MnemonicOf(strText))
{
}

TCHAR SECBmpMenuItemInfo::MnemonicOf(const CString& strText)
{
    // Only the part before the tab counts, so an accelerator's letters are never taken as the
    // mnemonic.
    int nTab = strText.Find('\t');
    int nMnemonic = -1;
    CString shown = ShownLabel(nTab < 0 ? strText : strText.Left(nTab), nMnemonic);
    // Lowercased, so comparisons in ItemsWithMnemonic and OnMenuChar ignore case; 0 when there is
    // no mnemonic.
    return nMnemonic < 0 ? 0 : (TCHAR)_totlower((_TUCHAR)shown[nMnemonic]);
}

// ---------------------------------------------------------------- plug-in

BEGIN_MESSAGE_MAP(SECBmpMenuPlugIn, SECWndPlugIn)
    ON_WM_INITMENUPOPUP()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_MESSAGE(WM_MENUCHAR, OnMenuChar)
    ON_MESSAGE(WM_ENTERMENULOOP, OnEnterMenuLoop)
    ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_WM_SYSCOLORCHANGE()
    ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

SECBmpMenuPlugIn::SECBmpMenuPlugIn(BOOL bCustomMarks) : m_bCustomMarks(bCustomMarks), m_pBmpMgr(NULL)
{
    // Reloaded each time a plug-in is made, so a new plug-in always paints with the current system
    // colours.
    g_menuColors.Load();
    if (bCustomMarks)
    {
        // If the dot cannot be made, the system's menu arrow bitmap is used for radio items
        // instead.
        if (!CreateRadioDot(m_radioDot))
            m_radioDot.Attach(::LoadBitmap(NULL, MAKEINTRESOURCE(kSystemMenuArrow)));
        m_checkMark.Attach(::LoadBitmap(AfxFindResourceHandle(MAKEINTRESOURCE(IDB_SEC_MENUCHECK), RT_BITMAP),
                                        MAKEINTRESOURCE(IDB_SEC_MENUCHECK)));
    }
    // Covers both a plug-in without custom marks and a check bitmap that failed to load: the
    // system check mark is used.
    if (m_checkMark.GetSafeHandle() == NULL)
        m_checkMark.Attach(::LoadBitmap(NULL, MAKEINTRESOURCE(kSystemCheck)));
}

SECBmpMenuPlugIn::~SECBmpMenuPlugIn()
{
    // Releases the letter hook if this plug-in holds it, so the hook never points at a destroyed
    // plug-in.
    OnExitMenuLoop(0, 0);
    // Puts each converted item back to plain text before the infos its item data points at are
    // freed.
    RebuildItems(TRUE);
    m_menus.clear();
    if (m_pBmpMgr != NULL)
        m_pBmpMgr->Release();
}

BOOL SECBmpMenuPlugIn::TrackPopup(CMenu* pPopup, UINT nFlags, int x, int y, CWnd* pOwner)
{
    // Without an owner window or a plug-in on its frame, the menu is shown as the platform draws
    // it.
    SECBmpMenuPlugIn* pFramePlugIn = pOwner != NULL && pOwner->GetSafeHwnd() != NULL ? FramePlugInOf(pOwner) : NULL;
    if (pFramePlugIn == NULL)
        return pPopup->TrackPopupMenu(nFlags, x, y, pOwner);
    // The owner's WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM and
    // WM_MENUCHAR reach a plug-in of the frame's kind first, as the frame's
    // do; it gives the items back their strings when it goes.
    SECBmpMenuPlugIn plugIn(pFramePlugIn->m_bCustomMarks);
    // Same marks and images as the frame's plug-in, so the context menu looks like the frame's
    // menus.
    plugIn.SetBitmapManager(pFramePlugIn->m_pBmpMgr);
    plugIn.Attach(pOwner);
    PopupOwner owner = { pOwner, &plugIn };
    const HWND hOwner = pOwner->m_hWnd;
    // owner and plugIn live on this stack frame; TrackPopupMenu runs the menu modally, and the
    // subclass is removed before both go out of scope.
    BOOL bHooked = ::SetWindowSubclass(hOwner, PopupOwnerProc, kPopupOwnerSubclass, (DWORD_PTR)&owner);
    BOOL bResult = pPopup->TrackPopupMenu(nFlags, x, y, pOwner);
    // If the owner was destroyed while the menu was up, its subclass went with the window and
    // nothing is left to remove.
    if (bHooked && ::IsWindow(hOwner))
        ::RemoveWindowSubclass(hOwner, PopupOwnerProc, kPopupOwnerSubclass);
    return bResult;
}

void SECBmpMenuPlugIn::SetBitmapManager(SECBmpMgr* pManager)
{
    if (pManager != NULL)
    {
        // The new manager gets its reference before the old one is released, so setting the same
        // manager again never drops it to zero.
        pManager->AddRef();
        pManager->SetKeepBoth(TRUE);
    }
    if (m_pBmpMgr != NULL)
        m_pBmpMgr->Release();
    m_pBmpMgr = pManager;
}

BOOL SECBmpMenuPlugIn::CreateMenuFont()
{
    return CreateSystemMenuFont(m_menuFont, FALSE);
}

BOOL SECBmpMenuPlugIn::CreateBoldMenuFont()
{
    return CreateSystemMenuFont(m_boldMenuFont, TRUE);
}

CSize SECBmpMenuPlugIn::SmallImageSize() const
{
    // 16 x 15 when no bitmap manager is set.
    return m_pBmpMgr != NULL ? m_pBmpMgr->GetSmallSize() : CSize(16, 15);
}

CBrush* SECBmpMenuPlugIn::DitherBrush()
{
    // In colour, so that painting through a mask leaves the DC's text and
    // background colours to the mask.
    if (m_ditherBrush.GetSafeHandle() == NULL)
    {
        DWORD pixels[8 * 8];
        for (int i = 0; i < 8 * 8; ++i)
        {
            // A checkerboard: a pixel uses hilite when its row plus column is odd, else face
            // (pixel 0 is face, pixels 1 and 8 hilite).
            COLORREF c = ((i / 8 + i % 8) % 2) ? g_menuColors.hilite : g_menuColors.face;
            // GetR/GetB are swapped because a 32-bit pixel in memory is blue in the low byte, red
            // in the third.
            pixels[i] = RGB(GetBValue(c), GetGValue(c), GetRValue(c));  // 0x00RRGGBB
        }
        CBitmap pattern;
        if (pattern.CreateBitmap(8, 8, 1, 32, pixels))
            m_ditherBrush.CreatePatternBrush(&pattern);
    }
    return &m_ditherBrush;
}

// ------------------------------------------------------------- conversion

const SECBmpMenuPlugIn::SECBmpMenuInfo* SECBmpMenuPlugIn::GetMenuInfo(HMENU hMenu) const
{
    auto found = m_menus.find(hMenu);
    return found != m_menus.end() ? found->second.get() : NULL;
}

SECBmpMenuItemInfo* SECBmpMenuPlugIn::FindInfo(HMENU hMenu, ULONG_PTR itemData) const
{
    auto found = m_menus.find(hMenu);
    // Item data 0 is never one of ours, and an unknown menu has no infos.
    if (found == m_menus.end() || itemData == 0)
        return NULL;
    // The data is matched against the addresses this menu owns rather than cast, so foreign item
    // data is never dereferenced.
    for (const auto& pInfo : found->second->items)
    {
        if ((ULONG_PTR)pInfo.get() == itemData)
            return pInfo.get();
    }
    return NULL;
}

SECBmpMenuItemInfo* SECBmpMenuPlugIn::FindAnyInfo(ULONG_PTR itemData) const
{
    // Used where the menu handle is unknown: a menu's WM_MEASUREITEM names no menu.
    for (const auto& menu : m_menus)
    {
        if (SECBmpMenuItemInfo* pInfo = FindInfo(menu.first, itemData))
            return pInfo;
    }
    return NULL;
}

void SECBmpMenuPlugIn::ConvertPopup(HMENU hMenu, UINT, BOOL bSysMenu)
{
    // Window menus and handles that are no longer menus are left alone.
    if (bSysMenu || !::IsMenu(hMenu))
        return;
    // The map entry is made on first sight of a menu and reused on later openings.
    std::unique_ptr<SECBmpMenuInfo>& pMenuInfo = m_menus[hMenu];
    if (!pMenuInfo)
    {
        pMenuInfo.reset(new SECBmpMenuInfo);
        pMenuInfo->hMenu = hMenu;
    }
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        TCHAR szText[kMaxItemText + 1] = {};
        MENUITEMINFO mii = {};
        mii.dwTypeData = szText;
        mii.cch = kMaxItemText + 1;
        // Items that cannot be read, or whose command id another drawer owns, are skipped.
        if (!ReadItem(hMenu, i, MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STRING, mii) || IsForeignID(mii.wID))
            continue;
        // An owner-drawn item that matches none of this menu's infos by id belongs to someone
        // else; its id is recorded as foreign so that its measuring and drawing are left to its
        // owner.
        if (mii.fType & MFT_OWNERDRAW)
        {
            bool bOurs = std::any_of(pMenuInfo->items.begin(), pMenuInfo->items.end(),
                                     [&](const std::unique_ptr<SECBmpMenuItemInfo>& p) { return p->m_nID == mii.wID; });
            if (!bOurs)
                m_foreignIDs.insert(mii.wID);
            continue;
        }
        // Bitmap items, separators and window-menu commands stay as the platform draws them.
        if ((mii.fType & (MFT_BITMAP | MFT_SEPARATOR)) || IsSystemCommand(mii.wID))
            continue;
        std::unique_ptr<SECBmpMenuItemInfo> pInfo(new SECBmpMenuItemInfo(mii.wID, szText));
        MENUITEMINFO owner = {};
        owner.cbSize = sizeof owner;
        owner.fMask = MIIM_FTYPE | MIIM_DATA;
        // The item keeps its other type bits (radio check, breaks) and only gains the owner-draw
        // bit.
        owner.fType = mii.fType | MFT_OWNERDRAW;
        owner.dwItemData = (ULONG_PTR)pInfo.get();
        // If the item cannot be changed, the info is freed here and the item stays plain.
        if (::SetMenuItemInfo(hMenu, i, TRUE, &owner))
            pMenuInfo->items.push_back(std::move(pInfo));
    }
}

void SECBmpMenuPlugIn::PurgeStaleItems()
{
    for (auto it = m_menus.begin(); it != m_menus.end();)
    {
        HMENU hMenu = it->first;
        // A destroyed menu's infos are freed with its map entry.
        if (!::IsMenu(hMenu))
        {
            it = m_menus.erase(it);
            continue;
        }
        // The item data of every owner-drawn item still in the menu; infos not among them belong
        // to removed or replaced items.
        std::set<ULONG_PTR> shown;
        int nCount = ::GetMenuItemCount(hMenu);
        for (int i = 0; i < nCount; ++i)
        {
            MENUITEMINFO mii = {};
            if (ReadItem(hMenu, i, MIIM_FTYPE | MIIM_DATA, mii) && (mii.fType & MFT_OWNERDRAW))
                shown.insert(mii.dwItemData);
        }
        auto& items = it->second->items;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const std::unique_ptr<SECBmpMenuItemInfo>& p) {
                                       return shown.count((ULONG_PTR)p.get()) == 0;
                                   }),
                    items.end());
        ++it;
    }
}

void SECBmpMenuPlugIn::RebuildItems(BOOL bRestore)
{
    for (const auto& menu : m_menus)
    {
        HMENU hMenu = menu.first;
        if (!::IsMenu(hMenu))
            continue;
        int nCount = ::GetMenuItemCount(hMenu);
        for (int i = 0; i < nCount; ++i)
        {
            MENUITEMINFO mii = {};
            if (!ReadItem(hMenu, i, MIIM_FTYPE | MIIM_DATA, mii) || !(mii.fType & MFT_OWNERDRAW))
                continue;
            // Only items whose data is an info of this menu, and not of a foreign id, are changed.
            SECBmpMenuItemInfo* pInfo = FindInfo(hMenu, mii.dwItemData);
            if (pInfo == NULL || IsForeignID(pInfo->m_nID))
                continue;
            MENUITEMINFO plain = {};
            plain.cbSize = sizeof plain;
            plain.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_DATA;
            plain.fType = mii.fType & ~MFT_OWNERDRAW;
            // With bRestore the item gets back its label; otherwise an empty string, since it is
            // made owner-drawn again just below.
            plain.dwTypeData = const_cast<LPTSTR>(bRestore ? (LPCTSTR)pInfo->m_strText : TEXT(""));
            plain.dwItemData = 0;
            ::SetMenuItemInfo(hMenu, i, TRUE, &plain);
            if (bRestore)
                continue;
            // mii still holds the item's owner-draw type and its info's address, so the item is
            // owner-drawn again and keeps its info.
            mii.fMask = MIIM_FTYPE | MIIM_DATA;
            ::SetMenuItemInfo(hMenu, i, TRUE, &mii);
        }
    }
}

// ------------------------------------------------------------- messages

void SECBmpMenuPlugIn::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    // Converts before the host's own handling; OnHostMessageDone converts again after it.
    ConvertPopup(pPopupMenu->GetSafeHmenu(), nIndex, bSysMenu);
}

void SECBmpMenuPlugIn::OnHostMessageDone(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Items the host's command-UI update added or renamed are converted too.
    if (message == WM_INITMENUPOPUP)
        ConvertPopup((HMENU)wParam, LOWORD(lParam), (BOOL)HIWORD(lParam));
}

void SECBmpMenuPlugIn::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMIS)
{
    // Ids recorded as foreign are measured by their owner.
    if (lpMIS->CtlType != ODT_MENU || IsForeignID(lpMIS->itemID))
        return;
    SECBmpMenuItemInfo* pInfo = FindAnyInfo(lpMIS->itemData);
    if (pInfo == NULL)
        return;
    if (m_menuFont.GetSafeHandle() == NULL)
        CreateMenuFont();
    // A screen DC, since measuring happens before any item is drawn.
    CClientDC dc(NULL);
    CFont* pOldFont = dc.SelectObject(&m_menuFont);
    CRect rect(0, 0, 0, 0);
    dc.DrawText(pInfo->m_strText, &rect, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
    dc.SelectObject(pOldFont);
    CSize image = SmallImageSize();
    // Example: a label 60 pixels wide with 16-pixel images gives 60 + 16 + 30 = 106.
    lpMIS->itemWidth = rect.Width() + image.cx + kWidthExtra;
    // The tallest of the text, the system menu bar height and the image box; with 15-pixel images
    // the box is 19.
    lpMIS->itemHeight =
        std::max<int>(rect.Height(), std::max(::GetSystemMetrics(SM_CYMENU), (int)image.cy + kImageBoxPadding));
    // Claimed only for items known to be ours; the rest pass on untouched.
    Consume();
    SetResult(TRUE);
}

HBITMAP SECBmpMenuPlugIn::CheckBitmapFor(HMENU hMenu, UINT nItemID, BOOL bChecked)
{
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_CHECKMARKS | MIIM_FTYPE;
    // Looked up by command id (FALSE), as DRAWITEMSTRUCT gives it.
    if (!::GetMenuItemInfo(hMenu, nItemID, FALSE, &mii))
        return NULL;
    // An unchecked item shows its own unchecked bitmap, which may be NULL, leaving the box plain.
    if (!bChecked)
        return mii.hbmpUnchecked;
    // A checked bitmap set on the item wins over the plug-in's marks.
    if (mii.hbmpChecked != NULL)
        return mii.hbmpChecked;
    if (m_bCustomMarks && (mii.fType & MFT_RADIOCHECK))
        return (HBITMAP)m_radioDot.GetSafeHandle();
    return (HBITMAP)m_checkMark.GetSafeHandle();
}

void SECBmpMenuPlugIn::OnDrawItem(int, LPDRAWITEMSTRUCT lpDIS)
{
    // The same foreign-id rule as OnMeasureItem.
    if (lpDIS->CtlType != ODT_MENU || IsForeignID(lpDIS->itemID))
        return;
    // For menu items, hwndItem carries the menu handle; FindInfo confirms the data belongs to that
    // menu.
    HMENU hMenu = (HMENU)lpDIS->hwndItem;
    SECBmpMenuItemInfo* pInfo = ::IsMenu(hMenu) ? FindInfo(hMenu, lpDIS->itemData) : NULL;
    if (pInfo == NULL)
        return;
    Consume();
    SetResult(TRUE);

    CString strLabel = pInfo->m_strText, strAccel;
    int nTab = strLabel.Find('\t');
    if (nTab >= 0)
    {
        strAccel = strLabel.Mid(nTab + 1);
        strLabel = strLabel.Left(nTab);
    }

    // The manager's image for the command comes first, as index nIndex in a strip of small images;
    // without one, the check bitmap for the item's state is used, as a single image (index 0) at
    // its own size.
    HBITMAP hBitmap = NULL;
    int nIndex = 0;
    CSize image(0, 0);
    if (m_pBmpMgr != NULL && m_pBmpMgr->GetImage(pInfo->m_nID, hBitmap, nIndex, TRUE) && hBitmap != NULL)
        image = m_pBmpMgr->GetSmallSize();
    else if ((hBitmap = CheckBitmapFor(hMenu, lpDIS->itemID, (lpDIS->itemState & ODS_CHECKED) != 0)) != NULL)
    {
        image = BitmapSize(hBitmap);
        nIndex = 0;
    }

    if (m_menuFont.GetSafeHandle() == NULL)
        CreateMenuFont();
    if (m_boldMenuFont.GetSafeHandle() == NULL)
        CreateBoldMenuFont();
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    // Saved and restored around drawing, so the font, colours and background mode chosen here
    // never leak into the menu's DC.
    int nSaved = pDC->SaveDC();
    pDC->SelectObject((lpDIS->itemState & ODS_DEFAULT) ? &m_boldMenuFont : &m_menuFont);
    CRect rect(lpDIS->rcItem);
    rect.left += 1;

    const MenuColors& c = g_menuColors;
    BOOL bSelected = (lpDIS->itemState & ODS_SELECTED) != 0;
    CSize small = SmallImageSize();
    // The image box is as wide as a small image plus padding, whether or not there is an image, so
    // labels line up.
    CRect box(rect.left, rect.top, rect.left + small.cx + kImageBoxPadding, rect.bottom);
    if (hBitmap != NULL)
        PaintItemImage(lpDIS, pDC, box, hBitmap, nIndex, image.cx, image.cy);
    else
        pDC->FillSolidRect(&box, bSelected ? c.highlight : c.menu);

    COLORREF back = bSelected ? c.highlight : c.menu;
    // The one-pixel column right of the box is highlighted only when a selected item has no image;
    // beside an image it stays the menu colour.
    pDC->FillSolidRect(box.right, rect.top, 1, rect.Height(), (bSelected && hBitmap == NULL) ? c.highlight : c.menu);
    pDC->SetBkMode(TRANSPARENT);
    CRect textArea(box.right + 1, rect.top, rect.right, rect.bottom);
    pDC->FillSolidRect(&textArea, back);
    pDC->SetBkColor(back);
    // One pixel in from the column on the left, kAccelRightMargin in from the item's right edge.
    CRect textRect(textArea.left + 1, textArea.top, textArea.right - kAccelRightMargin, textArea.bottom);
    DrawItemText(pDC, textRect, strLabel, strAccel, lpDIS->itemState);
    pDC->RestoreDC(nSaved);
}

void SECBmpMenuPlugIn::DrawItemText(CDC* pDC, const CRect& rect, const CString& strLabel, const CString& strAccel,
                                    UINT nState)
{
    const MenuColors& c = g_menuColors;
    BOOL bSelected = (nState & ODS_SELECTED) != 0;
    auto draw = [&](CRect r) {
        DrawLabel(pDC, r, strLabel);
        if (!strAccel.IsEmpty())
            pDC->DrawText(strAccel, &r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    };
    // Disabled items are embossed: a hilite copy one pixel down and right, then the gray text over
    // it; a selected disabled item skips the copy.
    if (nState & (ODS_DISABLED | ODS_GRAYED))
    {
        if (!bSelected)
        {
            pDC->SetTextColor(c.hilite);
            CRect embossed(rect);
            embossed.OffsetRect(1, 1);
            draw(embossed);
        }
        pDC->SetTextColor(c.grayText);
    }
    else
    {
        pDC->SetTextColor(bSelected ? c.highlightText : c.text);
    }
    draw(rect);
}

void SECBmpMenuPlugIn::PaintItemImage(LPDRAWITEMSTRUCT lpDIS, CDC* pDC, const CRect& rect, HBITMAP hBitmap,
                                      int nIndex, int nWidth, int nHeight)
{
    const MenuColors& c = g_menuColors;
    UINT nState = lpDIS->itemState;
    BOOL bSelected = (nState & ODS_SELECTED) != 0;
    BOOL bDisabled = (nState & (ODS_DISABLED | ODS_GRAYED)) != 0;
    BOOL bChecked = (nState & ODS_CHECKED) != 0;
    // The whole box is cleared first; the raised or sunken edge goes on a band only as tall as a
    // small image plus padding.
    pDC->FillSolidRect(&rect, c.menu);

    CSize small = SmallImageSize();
    // Example: a 21-pixel item with 15-pixel images gives a 19-pixel band starting 1 pixel down.
    int nBand = small.cy + kImageBoxPadding;
    CRect band(rect.left, rect.top + (rect.Height() - nBand) / 2, rect.right, 0);
    band.bottom = band.top + nBand;
    if (bChecked)
        pDC->DrawEdge(&band, BDR_SUNKENOUTER, BF_RECT);
    else if (bSelected && !bDisabled)
        pDC->DrawEdge(&band, BDR_RAISEDINNER, BF_RECT);
    // The image sits one pixel inside the deflated band.
    band.DeflateRect(1, 1);
    CPoint at(band.left + 1, band.top + 1);
    CSize size(nWidth, nHeight);

    CBitmap mask;  // outlives the DC it is selected into
    CDC imageDC, maskDC;
    if (!imageDC.CreateCompatibleDC(pDC) || !maskDC.CreateCompatibleDC(pDC))
        return;
    // hBitmap is not this plug-in's to free, so the DC's old bitmap is selected back before the DC
    // is destroyed.
    HGDIOBJ hOldImage = ::SelectObject(imageDC.GetSafeHdc(), hBitmap);
    // Images lie side by side in the bitmap, so image nIndex starts nIndex widths from the left.
    int xSrc = nIndex * nWidth;
    BOOL bMask = CreateImageMask(&imageDC, &maskDC, &mask, nWidth, nHeight, xSrc);
    // A disabled item shows only the outline from the mask, never the image itself; without a mask
    // it shows nothing.
    if (bDisabled)
    {
        if (bMask)
            PaintDisabledImage(pDC, &maskDC, at, size);
    }
    else
    {
        // A monochrome check bitmap takes the menu's text colour on the menu colour.
        pDC->SetTextColor(c.text);
        pDC->SetBkColor(c.menu);
        // For a monochrome source, 0 bits take the text colour and 1 bits the background colour.
        pDC->BitBlt(at.x, at.y, nWidth, nHeight, &imageDC, xSrc, 0, SRCCOPY);
        // A checked item that is not selected gets the dither where the image shows its
        // background.
        if (bChecked && !bSelected && bMask)
            PaintCheckedBackground(pDC, &maskDC, at, size);
    }
    ::SelectObject(imageDC.GetSafeHdc(), hOldImage);
}

BOOL SECBmpMenuPlugIn::CreateImageMask(CDC* pImageDC, CDC* pMaskDC, CBitmap* pMaskBitmap, int nWidth, int nHeight,
                                       int xSrc)
{
    // The mask has the size of one image; failure leaves the caller without a mask.
    if (!pMaskBitmap->CreateBitmap(nWidth, nHeight, 1, 1, NULL))
        return FALSE;
    pMaskDC->SelectObject(pMaskBitmap);
    // Starts all 1s, so the first copy fully decides every pixel.
    pMaskDC->PatBlt(0, 0, nWidth, nHeight, WHITENESS);
    // Copying colour to monochrome gives 1 where a pixel equals the source's background colour:
    // the first pass marks face pixels.
    pImageDC->SetBkColor(g_menuColors.face);
    pMaskDC->BitBlt(0, 0, nWidth, nHeight, pImageDC, xSrc, 0, SRCCOPY);
    // The second pass ORs in pixels of the hilite colour, so the mask is 1 wherever the image is
    // face or hilite and 0 on its drawing.
    pImageDC->SetBkColor(g_menuColors.hilite);
    pMaskDC->BitBlt(0, 0, nWidth, nHeight, pImageDC, xSrc, 0, SRCPAINT);
    return TRUE;
}

void SECBmpMenuPlugIn::PaintDisabledImage(CDC* pDC, CDC* pMaskDC, CPoint at, CSize size)
{
    // Mask bits of 1 keep the destination, 0 take the brush: the image's
    // outline in the highlight edge colour, 1 pixel down and right, then in
    // the shadow colour.
    pDC->SetTextColor(RGB(0, 0, 0));
    // Black text and white background make the mask's 0 and 1 bits reach the raster operation as
    // all-zero and all-one colours.
    pDC->SetBkColor(RGB(255, 255, 255));
    CBrush hilite(g_menuColors.hilite), shadow(g_menuColors.shadow);
    CBrush* pOld = pDC->SelectObject(&hilite);
    // The hilite copy goes first, so the shadow copy drawn over it leaves it showing only at the
    // lower right.
    pDC->BitBlt(at.x + 1, at.y + 1, size.cx, size.cy, pMaskDC, 0, 0, kRopMaskPattern);
    pDC->SelectObject(&shadow);
    pDC->BitBlt(at.x, at.y, size.cx, size.cy, pMaskDC, 0, 0, kRopMaskPattern);
    pDC->SelectObject(pOld);
}

void SECBmpMenuPlugIn::PaintCheckedBackground(CDC* pDC, CDC* pMaskDC, CPoint at, CSize size)
{
    // The dither of face and highlight edge where the image shows its background.
    pDC->SetTextColor(RGB(0, 0, 0));
    pDC->SetBkColor(RGB(255, 255, 255));
    CBrush* pOld = pDC->SelectObject(DitherBrush());
    // Same mask convention as PaintDisabledImage, with the other raster operation so that the
    // pattern goes where the mask is 1.
    pDC->BitBlt(at.x, at.y, size.cx, size.cy, pMaskDC, 0, 0, kRopPatternOnMask);
    pDC->SelectObject(pOld);
}

std::vector<int> SECBmpMenuPlugIn::ItemsWithMnemonic(HMENU hMenu, TCHAR cKey, BOOL bConvertedOnly,
                                                     int* pHighlighted) const
{
    std::vector<int> matches;
    *pHighlighted = -1;
    // *pHighlighted ends as the last item with MFS_HILITE, -1 when none is.
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        TCHAR szText[kMaxItemText + 1] = {};
        MENUITEMINFO mii = {};
        mii.dwTypeData = szText;
        mii.cch = kMaxItemText + 1;
        if (!ReadItem(hMenu, i, MIIM_FTYPE | MIIM_DATA | MIIM_STATE | MIIM_STRING, mii))
            continue;
        if (mii.fState & MFS_HILITE)
            *pHighlighted = i;
        SECBmpMenuItemInfo* pInfo = (mii.fType & MFT_OWNERDRAW) ? FindInfo(hMenu, mii.dwItemData) : NULL;
        TCHAR cMnemonic = 0;
        // Converted items use their stored mnemonic; with bConvertedOnly FALSE, plain text items
        // are parsed too, while bitmap items, separators and foreign owner-drawn items never
        // match.
        if (pInfo != NULL && !IsForeignID(pInfo->m_nID))
            cMnemonic = pInfo->m_cMnemonic;
        else if (!bConvertedOnly && !(mii.fType & (MFT_OWNERDRAW | MFT_BITMAP | MFT_SEPARATOR)))
            cMnemonic = SECBmpMenuItemInfo::MnemonicOf(szText);
        if (cMnemonic != 0 && cMnemonic == cKey)
            matches.push_back(i);
    }
    return matches;
}

LRESULT SECBmpMenuPlugIn::OnMenuChar(WPARAM wParam, LPARAM lParam)
{
    // The character is lowercased to match the lowercased stored mnemonics.
    TCHAR cKey = (TCHAR)_totlower((_TUCHAR)LOWORD(wParam));
    HMENU hMenu = (HMENU)lParam;
    if (!::IsMenu(hMenu) || cKey == 0)
        return 0;
    int nHighlighted = -1;
    std::vector<int> matches = ItemsWithMnemonic(hMenu, cKey, TRUE, &nHighlighted);
    // No converted item matches: the message is left to the platform's default.
    if (matches.empty())
        return 0;
    Consume();
    // One match runs that item; several move the highlight to the next match after the highlighted
    // one, wrapping round.
    if (matches.size() == 1)
        SetResult(MAKELRESULT(matches[0], MNC_EXECUTE));
    else
        SetResult(MAKELRESULT(NextMatch(matches, nHighlighted), MNC_SELECT));
    return 0;
}

BOOL SECBmpMenuPlugIn::SelectSharedLetter(TCHAR ch)
{
    // The topmost shown menu, which may be a submenu rather than the one that opened the loop.
    HMENU hMenu = ShownMenu();
    TCHAR cKey = (TCHAR)_totlower((_TUCHAR)ch);
    // Only menus this plug-in has converted; others are left to the platform.
    if (hMenu == NULL || m_menus.count(hMenu) == 0 || cKey == 0)
        return FALSE;
    int nHighlighted = -1;
    std::vector<int> matches = ItemsWithMnemonic(hMenu, cKey, FALSE, &nHighlighted);
    // A single match is left to the platform, which runs it itself; only shared letters are taken
    // here.
    if (matches.size() < 2)
        return FALSE;
    ::HiliteMenuItem(m_hWnd, hMenu, NextMatch(matches, nHighlighted), MF_BYPOSITION | MF_HILITE);
    // TRUE makes the hook swallow the character.
    return TRUE;
}

LRESULT SECBmpMenuPlugIn::OnEnterMenuLoop(WPARAM, LPARAM)
{
    // One hook per process, installed only where the platform does not leave shared letters to the
    // owner; a second plug-in entering a menu loop while the hook is up does not take it over.
    if (g_hLetterHook == NULL && !Os<MenuLetterCalls>().LeavesSharedLettersToOwner())
    {
        g_hLetterHook = ::SetWindowsHookEx(WH_MSGFILTER, TakeLetter, NULL, ::GetCurrentThreadId());
        // The taker is set only when the hook was installed, so a failed hook leaves both globals
        // NULL.
        g_pLetterTaker = g_hLetterHook != NULL ? this : NULL;
    }
    return 0;
}

LRESULT SECBmpMenuPlugIn::OnExitMenuLoop(WPARAM, LPARAM)
{
    // Only the plug-in that installed the hook removes it.
    if (g_pLetterTaker == this)
    {
        ::UnhookWindowsHookEx(g_hLetterHook);
        g_hLetterHook = NULL;
        g_pLetterTaker = NULL;
    }
    return 0;
}

LRESULT SECBmpMenuPlugIn::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // Infos whose items were removed or replaced are freed while the application is idle.
    PurgeStaleItems();
    return 0;
}

void SECBmpMenuPlugIn::OnSysColorChange()
{
    g_menuColors.Load();
    // The dither brush is rebuilt from the new colours on its next use.
    m_ditherBrush.DeleteObject();
    if (m_pBmpMgr != NULL)
        m_pBmpMgr->ReloadAll(TRUE);
}

void SECBmpMenuPlugIn::OnSettingChange(UINT, LPCTSTR)
{
    // The fonts are dropped here and made again from the new system metrics on the next measure or
    // draw.
    m_menuFont.DeleteObject();
    m_boldMenuFont.DeleteObject();
    if (m_pBmpMgr != NULL)
        m_pBmpMgr->ReloadAll(TRUE);
    // Purged first, so only items still present are made plain and owner-drawn again by
    // RebuildItems.
    PurgeStaleItems();
    RebuildItems(FALSE);
}
