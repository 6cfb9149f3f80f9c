// Toolbar buttons: the objects an SECCustomToolBar (toolbar.h) holds, each
// with its own place, size, style word, painting and mouse behaviour.
//
// GUARANTEES
// - Sizes: a plain button is its image size + 7 each way (23 x 22 with
//   16 x 15 images), a separator (image width + 8) / 3 wide; a text button
//   its text measured in the toolbar's menu font + (10, 6); the caption
//   buttons three system caption parts.
// - Painting goes through one SECBtnDrawContext off screen and is copied
//   to the target only where the target's clip shows the button: classic
//   look raised (highlight/frame, face/shadow), pressed or checked sunk by
//   one pixel; the cool look flat, raised only while hot. Disabled images
//   are embossed in highlight and shadow, checked ones sit on the dither,
//   indeterminate ones are shadowed on the dither. A wrapped separator,
//   and any separator in the classic look, is a gap.
// - Presses: a disabled button takes none; a release inside gives the
//   command id, outside 0. A check box toggles on a release inside, on
//   every button of its id on every toolbar of the manager. A drop-down
//   button sends only TBN_DROPDOWN, a text menu button only asks its
//   toolbar to drop its menu; caption buttons post their WM_SYSCOMMAND to
//   the active MDI child.
//
// OWNERSHIP
// - A toolbar owns its buttons; a button never owns its toolbar.
#pragma once

#include <framework/framework.h>

#include <commctrl.h>

class SECCustomToolBar;
class SECBtnDrawContext;
class SECStdBtn;

// Style bits: the low word the button type, the high word its state.
#define TBBS_SEPARATOR 0x00000001
#define TBBS_CHECKBOX 0x00000002
#define TBBS_DROPDOWN 0x00000008
#define TBBS_CHECKED 0x00010000
#define TBBS_PRESSED 0x00020000
#define TBBS_DISABLED 0x00040000
#define TBBS_HIDDEN 0x00080000
#define TBBS_INDETERMINATE 0x00100000
#define TBBS_WRAPPED 0x00200000
#define TBBS_CUSTOMSELECTED 0x01000000  // selected in customize mode
#define TBBS_HOT 0x02000000             // under the mouse in the cool look
#define TBBS_VCENTER 0x20000000         // centred in a taller row
#define TBBS_NOAUTODISABLE 0x10000000   // never disabled for lack of a handler

// Style change codes of ApplyStyleChange: data[0] bits to set, data[1] bits to clear.
const int kBtnStyleChange = 1;

// A button kind's creation function; one static record per kind.
struct SECBtnClass
{
    SECStdBtn* (*pfnCreate)();
    SECStdBtn* CreateButton() const;  // NULL when the kind cannot be made
};

// Memory DCs, the dither brush and the bitmaps every button of a toolbar
// (or of a manager's toolbars) is painted with.
class SECBtnDrawContext
{
public:
    // Throws CResourceException when a DC or the brush cannot be made.
    SECBtnDrawContext();
    ~SECBtnDrawContext();
    SECBtnDrawContext(const SECBtnDrawContext&) = delete;
    SECBtnDrawContext& operator=(const SECBtnDrawContext&) = delete;

    // The 0x55/0xAA pattern in button face and highlight; rebuilt on
    // WM_SYSCOLORCHANGE (after g_sysColors).
    void RebuildDitherBrush();
    // Selects an off-screen button bitmap and a mask of cx x cy; FALSE when
    // they cannot be made.
    BOOL BeginPaint(int cx, int cy);
    void EndPaint();
    // Selects hBitmap into the image DC (kept until the next image or EndPaint).
    void SelectImage(HBITMAP hBitmap);

    CDC m_dcMask;    // monochrome
    CDC m_dcImage;   // the image strip of the button being painted
    CDC m_dcButton;  // the button being painted, at (0, 0)
    CBrush m_brDither;

private:
    HBITMAP m_hButton = NULL;
    HBITMAP m_hMask = NULL;
    HGDIOBJ m_hOldButton = NULL;
    HGDIOBJ m_hOldMask = NULL;
    HGDIOBJ m_hOldImage = NULL;
    HBITMAP m_hImage = NULL;
    CSize m_size;
};

// The screen rectangle of the button whose command is being sent.
class SECBtnCommandSource
{
public:
    void AddRef() { ++m_nRefs; }
    void Release()
    {
        if (--m_nRefs == 0)
            delete this;
    }
    CRect m_rect;
    BOOL m_bActive = FALSE;  // only while the command is sent

private:
    int m_nRefs = 1;
};

// What a button's Notify sends with WM_NOTIFY: the platform's toolbar
// record, then the button's index in its toolbar (-1: none) and two words.
struct SECBtnNotifyRecord
{
    NMTOOLBAR tb;
    int nIndex;
    UINT_PTR a, b;
    DWORD dwZero;
};

class SECStdBtn
{
public:
    enum Kind { kPlain = 0, kTextMenu = 3, kCaptionMenu = 4, kCaption = 5 };

    SECStdBtn();
    virtual ~SECStdBtn() {}
    SECStdBtn(const SECStdBtn&) = delete;
    SECStdBtn& operator=(const SECStdBtn&) = delete;

    virtual void OnOrientationChange(DWORD dwBits) { (void)dwBits; }
    virtual void SetStyle(UINT nStyle) { m_nStyle = nStyle; }
    virtual UINT GetStyle() const { return m_nStyle; }
    virtual BOOL HasStyle(UINT nBits) const { return (m_nStyle & nBits) == nBits; }
    virtual void SetPos(int x, int y)
    {
        m_x = x;
        m_y = y;
    }
    virtual void Invalidate(BOOL bErase = FALSE);
    // Attaches to the toolbar and sizes the button; params are the button
    // map's words (NULL: none).
    virtual void Setup(SECCustomToolBar* pToolBar, const UINT_PTR* pParams);
    virtual BOOL IsDraggable() const { return TRUE; }
    virtual void Draw(CDC* pDC, SECBtnDrawContext& context);
    // TRUE when the press is tracked until PressEnd or PressAbort.
    virtual BOOL PressStart(int x, int y);
    virtual void PressTrack(int x, int y);
    virtual void PressAbort();
    // The command to send, or 0.
    virtual UINT PressEnd(int x, int y);
    virtual void OnBarStyleChange(DWORD dwNewStyle) { (void)dwNewStyle; }
    virtual INT_PTR ToolHit(CPoint point, TOOLINFO* pTI) const;
    virtual void ApplyStyleChange(int nCode, const UINT* pData);
    virtual void RecalcSize();
    // Extra bytes saved with the button in a toolbar's state.
    virtual void SaveExtra(BYTE& nLength, BYTE*& pBytes) const
    {
        nLength = 0;
        pBytes = NULL;
    }
    virtual void RestoreExtra(BYTE nLength, const BYTE* pBytes)
    {
        (void)nLength;
        (void)pBytes;
    }
    // WM_NOTIFY to the toolbar's owner: an NMTOOLBAR for this button with
    // its index, a, b and 0 after it; the owner's answer.
    virtual LRESULT Notify(int nCode, UINT_PTR a, UINT_PTR b);
    // Face, borders and image in the button context at (x, y, cx, cy);
    // leaves there the rectangle inside the borders. nImageWidth -1: the
    // toolbar's.
    virtual void PaintFrame(SECBtnDrawContext& context, BOOL bIgnorePressed, int& x, int& y, int& cx, int& cy,
                            int nImageWidth);
    virtual void PaintDisabled(SECBtnDrawContext& context, int x, int y, int cx, int cy);
    virtual void PaintChecked(SECBtnDrawContext& context, int x, int y, int cx, int cy);
    virtual void PaintMixed(SECBtnDrawContext& context, int x, int y, int cx, int cy);
    virtual void PaintCustomizeMark(CDC* pDC);
    virtual void SelectImage(SECBtnDrawContext& context);
    // TRUE for a separator (painted or left as a gap).
    virtual BOOL PaintSeparator(CDC* pDC);
    virtual void PaintState(SECBtnDrawContext& context);
    virtual void BlitImage(int x, int y, int cx, int cy, SECBtnDrawContext& context, int sx, int sy);
    virtual void PaintTransparent(CDC* pDC, SECBtnDrawContext& context);
    virtual void PaintSelection(CDC* pDC);
    virtual void BlitToTarget(CDC* pDC, SECBtnDrawContext& context);
    virtual const SECBtnClass* GetButtonClass() const;

    void AttachToolBar(SECCustomToolBar* pToolBar);
    CRect GetRect() const { return CRect(m_x, m_y, m_x + m_cx, m_y + m_cy); }
    BOOL Contains(int x, int y) const { return x >= m_x && x <= m_x + m_cx && y >= m_y && y <= m_y + m_cy; }

    static const SECBtnClass s_class;
    // Set while a button's notification or command is being sent:
    // toolbars then track neither the mouse nor hot buttons.
    static BOOL s_bNotifying;

    UINT m_nID;
    int m_nImage;
    UINT m_nStyle;
    int m_x, m_y;
    int m_cx, m_cy;
    int m_nType;  // Kind
    SECCustomToolBar* m_pToolBar;

protected:
    // The mask of the image's face and highlight pixels (1 bits), for the
    // state paints; white outside the image.
    void CreateMask(SECBtnDrawContext& context, BOOL bDown);
    static void PrepareMaskBlits(CDC& dc);
    // The raised or sunk borders; shrinks rect inside them. TRUE when drawn sunk.
    BOOL PaintBorders(CDC& dc, BOOL bIgnorePressed, CRect& rect);
    CPoint ImageOrigin(BOOL bDown) const;
    CSize ImageSize() const;
};

// A text button that drops a menu (kind 3).
class SECTBMenuBtn : public SECStdBtn
{
public:
    SECTBMenuBtn();
    // params: menu handle, menu position (-1: the menu itself), text, one further word.
    void Setup(SECCustomToolBar* pToolBar, const UINT_PTR* pParams) override;
    BOOL PressStart(int x, int y) override;
    void RecalcSize() override;
    void PaintFrame(SECBtnDrawContext& context, BOOL bIgnorePressed, int& x, int& y, int& cx, int& cy,
                    int nImageWidth) override;
    void SelectImage(SECBtnDrawContext& context) override { (void)context; }
    const SECBtnClass* GetButtonClass() const override;
    // Asks the toolbar to track the menu.
    virtual void DropMenu();
    // The letter after the first '&', lower case; 0 without one.
    virtual TCHAR ExtractMnemonic() const;

    static const SECBtnClass s_class;
    CString m_strText;
    HMENU m_hMenu;
    int m_nMenuPos;
    TCHAR m_chMnemonic;
    UINT_PTR m_nParam;
};

// The active MDI child's icon, dropping its system menu (kind 4).
class SECCapMenuBtn : public SECTBMenuBtn
{
public:
    SECCapMenuBtn();
    BOOL IsDraggable() const override { return FALSE; }
    void RecalcSize() override;
    void PaintFrame(SECBtnDrawContext& context, BOOL bIgnorePressed, int& x, int& y, int& cx, int& cy,
                    int nImageWidth) override;
    const SECBtnClass* GetButtonClass() const override;
    void DropMenu() override;

    static const SECBtnClass s_class;
    HICON m_hIcon;
};

// Minimize, restore and close of the active MDI child (kind 5).
class SECBtnCaption : public SECStdBtn
{
public:
    enum { kVisible = 0x80000, kMinRestoreEnabled = 0x20000, kPartFlag = 0x10000 };
    enum Part { kNone = -1, kMinimize = 0, kRestore = 1, kClose = 2 };

    SECBtnCaption();
    BOOL IsDraggable() const override { return FALSE; }
    void RecalcSize() override;
    BOOL PressStart(int x, int y) override;
    void PressTrack(int x, int y) override;
    void PressAbort() override;
    UINT PressEnd(int x, int y) override;
    void PaintState(SECBtnDrawContext& context) override;
    void SelectImage(SECBtnDrawContext& context) override { (void)context; }
    const SECBtnClass* GetButtonClass() const override;
    // The part under (x, y), kNone.
    int HitPart(int x, int y) const;

    static const SECBtnClass s_class;
    UINT m_nFlags;
    int m_cxPart, m_cyPart;
    int m_nPressedPart;
};
