// SECBmpMenuPlugIn: the window plug-in (plugin.h) that makes a frame's menus
// owner-drawn, with the command images of a bitmap manager (bmpmgr.h)
// beside the commands.
//
// GUARANTEES
// - Each popup is converted as it opens (WM_INITMENUPOPUP, and again after
//   the host's own processing): every string item that is not a separator,
//   bitmap, system command (0xF000-0xFEFF) or item owner-drawn by other code
//   becomes owner-drawn, its item data an SECBmpMenuItemInfo with the id,
//   the text and the mnemonic (the lower-cased character after the first
//   '&'). Items owner-drawn by other code are remembered by id and never
//   converted, measured or drawn; system menus are left alone.
// - An item is the text's width plus the small image width plus 30 pixels
//   wide, and as high as the text, at least SM_CYMENU and the small image
//   height plus 4. It shows, from the left: a box with the command's small
//   image (embossed when disabled, on a dither when checked and not
//   selected, in a sunken edge when checked, a raised one when selected), or
//   without an image the item's check bitmap; the label with its mnemonic
//   underlined, each character where the DC measures it and the underline
//   under the mnemonic; the accelerator (after a tab) right-aligned 23
//   pixels from the right edge; the default item in bold.
// - WM_MENUCHAR: a character that is the mnemonic of one converted item
//   executes it (MNC_EXECUTE); of several, selects the first one after the
//   highlighted item (MNC_SELECT); of none, the system decides. Where the
//   platform's menus run the first item with a typed letter themselves
//   (MenuLetterCalls), the plug-in takes a letter that several items of
//   its open menu share before the menu does, while the host's menu loop
//   runs, and highlights the next of them in the same way: a shared letter
//   never runs an item.
// - Colour and setting changes reload the colours, fonts and images and
//   measure the items again; infos of items that changed or menus that are
//   gone are dropped at the host's idle update (WM_IDLEUPDATECMDUI).
// - Destroying the plug-in turns every converted item of the menus that
//   still exist back into the string item it was, with its text.
// - TrackPopup tracks a context menu for any window (a view) as
//   CMenu::TrackPopupMenu does, the window getting its messages and
//   commands; where the window's top-level frame has bitmap menus, a plug-in
//   of the same kind and images sees the window's menu messages while the
//   popup is up, so that it looks and answers its keys as the frame's menus
//   do. Its items are string items again once it returns.
//
// OWNERSHIP
// - The plug-in owns the item infos and holds a reference to its bitmap
//   manager.
#pragma once

#include <frames/bmpmgr.h>
#include <frames/plugin.h>

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

// The toolkit's check-mark bitmap resource (the system's check without it).
#define IDB_SEC_MENUCHECK 20525

class SECBmpMenuItemInfo : public CObject
{
    DECLARE_DYNAMIC(SECBmpMenuItemInfo)
public:
    SECBmpMenuItemInfo(UINT nID, const CString& strText);

    // The lower-cased character after the first '&' ("&&" is a plain '&'), 0 when none.
    static TCHAR MnemonicOf(const CString& strText);

    UINT m_nID;
    CString m_strText;  // with its '&' and the accelerator after a tab
    TCHAR m_cMnemonic;
};

class SECBmpMenuPlugIn : public SECWndPlugIn
{
    DECLARE_DYNAMIC(SECBmpMenuPlugIn)
public:
    // The menus seen and the infos made for their items.
    struct SECBmpMenuInfo
    {
        HMENU hMenu = NULL;
        std::vector<std::unique_ptr<SECBmpMenuItemInfo>> items;
    };

    // bCustomMarks: radio items show the toolkit's dot and checked items
    // the toolkit's check mark.
    explicit SECBmpMenuPlugIn(BOOL bCustomMarks = TRUE);
    ~SECBmpMenuPlugIn() override;

    virtual void PurgeStaleItems();
    virtual BOOL CreateMenuFont();
    virtual BOOL CreateBoldMenuFont();
    // A monochrome mask of the image at xSrc in pImageDC: 1 where the image
    // shows the face or the highlight edge colour (its background).
    virtual BOOL CreateImageMask(CDC* pImageDC, CDC* pMaskDC, CBitmap* pMaskBitmap, int nWidth, int nHeight,
                                 int xSrc);
    virtual void PaintCheckedBackground(CDC* pDC, CDC* pMaskDC, CPoint at, CSize size);
    virtual void PaintDisabledImage(CDC* pDC, CDC* pMaskDC, CPoint at, CSize size);
    // The image box of an item; rect is the box.
    virtual void PaintItemImage(LPDRAWITEMSTRUCT lpDIS, CDC* pDC, const CRect& rect, HBITMAP hBitmap, int nIndex,
                                int nWidth, int nHeight);

    void ConvertPopup(HMENU hMenu, UINT nIndex, BOOL bSysMenu);
    // pPopup->TrackPopupMenu (nFlags, x, y, pOwner), drawn as the bitmap
    // menus of pOwner's top-level frame where it has them.
    static BOOL TrackPopup(CMenu* pPopup, UINT nFlags, int x, int y, CWnd* pOwner);
    // Uses pManager's small images (adds a reference, releases the old).
    void SetBitmapManager(SECBmpMgr* pManager);
    SECBmpMgr* GetBitmapManager() const { return m_pBmpMgr; }

    // What the plug-in keeps of hMenu, or NULL.
    const SECBmpMenuInfo* GetMenuInfo(HMENU hMenu) const;
    // The info a converted item of hMenu carries, or NULL.
    SECBmpMenuItemInfo* FindInfo(HMENU hMenu, ULONG_PTR itemData) const;
    BOOL IsForeignID(UINT nID) const { return m_foreignIDs.count(nID) != 0; }
    // In the open menu shown last, when it is one of the plug-in's: where
    // several items have ch as their mnemonic, highlights the first after
    // the highlighted one (round to the first) and answers TRUE; else FALSE.
    BOOL SelectSharedLetter(TCHAR ch);

protected:
    void OnHostMessageDone(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
    afx_msg LRESULT OnMenuChar(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEnterMenuLoop(WPARAM, LPARAM);
    afx_msg LRESULT OnExitMenuLoop(WPARAM, LPARAM);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    afx_msg void OnSysColorChange();
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    DECLARE_MESSAGE_MAP()

private:
    // The positions of hMenu's items whose mnemonic is cKey (lower case):
    // of converted items only, or of every item with a label; *pHighlighted
    // is the highlighted item's position, -1 when none is.
    std::vector<int> ItemsWithMnemonic(HMENU hMenu, TCHAR cKey, BOOL bConvertedOnly, int* pHighlighted) const;
    // The info of a converted item anywhere, or NULL.
    SECBmpMenuItemInfo* FindAnyInfo(ULONG_PTR itemData) const;
    // The bitmap an item without a command image shows, or NULL.
    HBITMAP CheckBitmapFor(HMENU hMenu, UINT nItemID, BOOL bChecked);
    void DrawItemText(CDC* pDC, const CRect& rect, const CString& strLabel, const CString& strAccel, UINT nState);
    CBrush* DitherBrush();
    // The bitmap manager's small image size (16 x 15 without one).
    CSize SmallImageSize() const;
    // Turns the converted items of every live menu back into string items
    // with text (bRestore) or with empty text and then owner-drawn again,
    // so that the system measures them anew.
    void RebuildItems(BOOL bRestore);

    std::unordered_map<HMENU, std::unique_ptr<SECBmpMenuInfo>> m_menus;
    std::set<UINT> m_foreignIDs;
    BOOL m_bCustomMarks;
    SECBmpMgr* m_pBmpMgr;
    CFont m_menuFont;
    CFont m_boldMenuFont;
    CBrush m_ditherBrush;
    CBitmap m_radioDot;
    CBitmap m_checkMark;
};
