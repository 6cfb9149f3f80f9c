/*
 * Checks that each control shape hosts a native Windows control of the expected class as a child
 * of the view, placed inside the shape, visible, with the shape's text, and destroyed with the
 * shape. It also checks that the window follows moves and live resizes, that mouse transparency
 * switches the hit test, and that archiving writes only the base object record. ViewHost supplies
 * the view at 100 % zoom that every pixel constant assumes.
 */
#include "diagram_fixture.h"

namespace
{
// 200 x 100 pixels at (10, 10) at 100 % (32 pixels make 100 units).
const CRect kControlRect(31, -31, 656, -344);
const CRect kShapePixels(10, 10, 210, 110);
// The hosted window starts one pixel in from the shape's left and top and is four pixels narrower
// and shorter: 196 x 96 against 200 x 100.
const CRect kWindowPixels(11, 11, 207, 107);  // 196 x 96

// GetWindowRect gives screen coordinates, so they are converted to the parent's client coordinates
// before being compared with the device pixel constants.
CRect ClientRectOf(CWnd* pWindow, CWnd* pParent)
{
    CRect rect;
    pWindow->GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    return rect;
}

std::string ClassOf(CWnd* pWindow)
{
    char name[32] = "";
    ::GetClassNameA(pWindow->GetSafeHwnd(), name, sizeof(name));
    return name;
}

TEST(DiagramControl, EachKindHostsItsSystemControlOnePixelInsideTheShape)
{
    // textIsWindowText is false for combo and list boxes, so their window text is not checked;
    // staticId marks the one kind expected to carry dialog id 0xFFFF.
    struct Case
    {
        CRuntimeClass* pClass;
        const char* className;
        bool textIsWindowText;
        bool staticId;
    };
    const Case cases[] = {
        { RUNTIME_CLASS(CGoButton), "Button", true, false },
        { RUNTIME_CLASS(CGoStatic), "Static", true, true },
        { RUNTIME_CLASS(CGoEdit), "Edit", true, false },
        { RUNTIME_CLASS(CGoComboBox), "ComboBox", false, false },
        { RUNTIME_CLASS(CGoListBox), "ListBox", false, false },
    };
    ViewHost host;
    CGoView* pView = host.View();
    // Guards the mapping that kShapePixels and kWindowPixels rest on, so a different zoom or
    // scroll position fails here and not in every case.
    ASSERT_TRUE(CRect(host.Device(kControlRect.left, kControlRect.top), host.Device(kControlRect.right, kControlRect.bottom)) ==
                kShapePixels);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        CGoControl* pShape = static_cast<CGoControl*>(c.pClass->CreateObject());
        pShape->SetBoundingRect(kControlRect);
        pShape->SetText(TEXT("Run now"));
        host.doc.AddObjectTail(pShape);
        CWnd* pWindow = pShape->GetControlWindow();
        ASSERT_NE(nullptr, pWindow);
        EXPECT_EQ(c.className, ClassOf(pWindow));
        EXPECT_EQ(pView, pWindow->GetParent());
        EXPECT_EQ(pView, pShape->GetHostView());
        EXPECT_TRUE(ClientRectOf(pWindow, pView) == kWindowPixels);
        DWORD dwStyle = pWindow->GetStyle();
        EXPECT_EQ((DWORD)(WS_CHILD | WS_VISIBLE), dwStyle & (WS_CHILD | WS_VISIBLE));
        if (c.textIsWindowText)
        {
            CString text;
            pWindow->GetWindowText(text);
            EXPECT_EQ(CString(TEXT("Run now")), text);
        }
        if (c.staticId)
        {
            EXPECT_EQ(0xFFFF, ::GetDlgCtrlID(pWindow->GetSafeHwnd()));
        }
        HWND hWnd = pWindow->GetSafeHwnd();
        // The handle is kept before deletion because pWindow no longer names a live window
        // afterwards; IsWindow then shows the shape destroyed its control.
        delete pShape;
        EXPECT_FALSE(::IsWindow(hWnd));
    }
}

TEST(DiagramControl, TheWindowFollowsMovesAndLiveResizes)
{
    ViewHost host;
    CGoView* pView = host.View();
    CGoButton* pButton = new CGoButton(kControlRect);
    host.doc.AddObjectTail(pButton);
    CWnd* pWindow = pButton->GetButton();
    ASSERT_NE(nullptr, pWindow);

    // Logical y grows upward, so subtracting 100 moves the shape down; 100 units are 32 pixels at
    // 100 %, hence the 32-pixel offset.
    pButton->SetLocation(kControlRect.left + 100, kControlRect.top - 100);  // 32 pixels right and down
    CRect moved = kWindowPixels;
    moved.OffsetRect(32, 32);
    EXPECT_TRUE(ClientRectOf(pWindow, pView) == moved);

    // Drag the bottom-right handle: the window grows while the button is held.
    pView->GetSelection()->SelectObject(pButton);
    CPoint corner = pButton->GetSpotLocation(kGoSpotBottomRight);
    host.Mouse(WM_LBUTTONDOWN, corner.x, corner.y, MK_LBUTTON);
    host.Mouse(WM_MOUSEMOVE, corner.x + 50, corner.y - 25, MK_LBUTTON);
    host.Mouse(WM_MOUSEMOVE, corner.x + 100, corner.y - 50, MK_LBUTTON);
    CRect dragging = ClientRectOf(pWindow, pView);
    CRect shape = pButton->GetDeviceRect(pView);
    // While the button is still held, the window already tracks the shape and stays four pixels
    // smaller in each direction, as when it was placed.
    EXPECT_EQ(shape.Width() - 4, dragging.Width());
    EXPECT_EQ(shape.Height() - 4, dragging.Height());
    EXPECT_EQ(200 + 32, shape.Width());
    host.Mouse(WM_LBUTTONUP, corner.x + 100, corner.y - 50);
    EXPECT_EQ(corner.x + 100, pButton->GetBoundingRect().right);
    EXPECT_EQ(kGoMouseIdle, pView->GetMouseState());
}

TEST(DiagramControl, AMouseTransparentWindowLetsTheHitTestThrough)
{
    ViewHost host;
    struct Case
    {
        BOOL bTransparent;
        LRESULT hit;
    };
    // Transparency is switched on and then off again, so the last case checks that clearing it
    // restores HTCLIENT.
    const Case cases[] = { { FALSE, HTCLIENT }, { TRUE, HTTRANSPARENT }, { FALSE, HTCLIENT } };
    CGoButton* pButton = new CGoButton(kControlRect);
    CGoListBox* pList = new CGoListBox(CRect(700, -31, 1000, -344));
    host.doc.AddObjectTail(pButton);
    host.doc.AddObjectTail(pList);
    for (const Case& c : cases)
    {
        for (CGoControl* pShape : std::initializer_list<CGoControl*>{ pButton, pList })
        {
            pShape->SetMouseTransparent(c.bTransparent);
            CWnd* pWindow = pShape->GetControlWindow();
            CRect rect;
            pWindow->GetWindowRect(&rect);
            CPoint centre = rect.CenterPoint();
            // The hit test goes straight to the control at the screen coordinates of its centre;
            // the streamed text names the control and setting that failed.
            EXPECT_EQ(c.hit, pWindow->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)))
                << ClassOf(pWindow) << " transparent " << c.bTransparent;
        }
    }
}

TEST(DiagramControl, TheArchiveKeepsOnlyTheObjectRecord)
{
    CGoEdit edit(kControlRect);
    edit.SetText(TEXT("not stored"));
    edit.SetMouseTransparent(TRUE);
    Bytes bytes = StoreObject(&edit);
    CGoObject plain(kControlRect);
    // Only the class name differs: the edit's record is two bytes shorter because CGoEdit has
    // seven characters and CGoObject nine, so neither the text nor the transparency flag was
    // written.
    EXPECT_EQ(StoreObject(&plain).size() + (sizeof("CGoEdit") - sizeof("CGoObject")), bytes.size());
    CGoEdit* pLoaded = static_cast<CGoEdit*>(LoadObject(bytes, RUNTIME_CLASS(CGoEdit)));
    EXPECT_TRUE(pLoaded->GetBoundingRect() == kControlRect);
    // The loaded edit gets back only its rectangle; its text is empty, transparency is off, and
    // outside any document it has no window.
    EXPECT_TRUE(pLoaded->GetText().IsEmpty());
    EXPECT_FALSE(pLoaded->IsMouseTransparent());
    EXPECT_EQ(nullptr, pLoaded->GetControlWindow());
    delete pLoaded;
}
}  // namespace
