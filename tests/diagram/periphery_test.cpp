/*
 * Builds one picture of the less common parts of the diagram. It shows a metafile picture, a node
 * holding an anchor with a folded callout, a hosted button and a hosted edit control, and a
 * separate icon view with five items. The diagram view and the icon view are rendered into their
 * own canvases. CopyInto then places both side by side on a grey background. PrintHosted paints
 * each control's window over the diagram, because rendering the view does not draw it. The test
 * checks one pixel of the picture and that the image was saved.
 */
#include "diagram_fixture.h"

namespace
{
// Copies a canvas's pixels into another at a device offset.
void CopyInto(Canvas& target, Canvas& source, int x, int y)
{
    CDC* pTarget = target.DC();
    CDC* pSource = source.DC();
    // Both DCs are saved and then set to MM_TEXT with zero origins, so BitBlt works in plain
    // pixels. Each DC is restored afterwards, so the canvases keep their own mapping.
    int nTarget = pTarget->SaveDC(), nSource = pSource->SaveDC();
    for (CDC* pDC : { pTarget, pSource })
    {
        pDC->SetMapMode(MM_TEXT);
        pDC->SetViewportOrg(0, 0);
        pDC->SetWindowOrg(0, 0);
    }
    pTarget->BitBlt(x, y, source.Width(), source.Height(), pSource, 0, 0, SRCCOPY);
    pTarget->RestoreDC(nTarget);
    pSource->RestoreDC(nSource);
}

// Paints a hosted control's window into the canvas where it sits in its
// view (through a DC of its own size: the system's controls clip to their
// client rectangle in the DC's own coordinates).
void PrintHosted(Canvas& canvas, CGoControl* pShape)
{
    // The control's screen rectangle is turned into coordinates of the host view's client area.
    // These are the canvas pixels where the control sits.
    CWnd* pWindow = pShape->GetControlWindow();
    CRect rect;
    pWindow->GetWindowRect(&rect);
    pShape->GetHostView()->ScreenToClient(&rect);
    Canvas window(rect.Width(), rect.Height());
    CDC* pWindowDC = window.DC();
    pWindowDC->SetMapMode(MM_TEXT);
    pWindowDC->SetViewportOrg(0, 0);
    pWindowDC->SetWindowOrg(0, 0);
    // WM_PRINT paints the frame and WM_PRINTCLIENT paints the client area, both into a canvas the
    // size of the window.
    pWindow->SendMessage(WM_PRINT, (WPARAM)pWindowDC->GetSafeHdc(), PRF_NONCLIENT | PRF_ERASEBKGND);
    pWindow->SendMessage(WM_PRINTCLIENT, (WPARAM)pWindowDC->GetSafeHdc(), PRF_CLIENT | PRF_ERASEBKGND);
    CopyInto(canvas, window, rect.left, rect.top);
}

CGoItem* IconItem(LPCTSTR lpszLabel, COLORREF color)
{
    // The item has a 100 x 100 ellipse as its icon and a centred text label. Neither can be
    // selected by itself.
    CGoEllipse* pIcon = new CGoEllipse(CRect(0, 0, 100, -100));
    pIcon->SetSelectable(FALSE);
    pIcon->SetBrushKind(kGoCustomKind);
    pIcon->SetBrushColor(color);
    CGoText* pLabel = new CGoText(0, 0, 0, 30, lpszLabel, NULL, FW_NORMAL, FALSE, FALSE, kGoAlignCenter, FALSE, FALSE);
    pLabel->SetSelectable(FALSE);
    return new CGoItem(pIcon, pLabel);
}

TEST(DiagramPeriphery, APictureOfAMetafileACalloutHostedControlsAndAnIconView)
{
    std::string path = WriteTempFile("periphery.wmf", MakePlaceableMetafile(MakeWindowsMetafile()));
    ViewHost host(RUNTIME_CLASS(CGoView), CSize(480, 320));
    CGoMetaFile* pPicture = new CGoMetaFile(CRect(50, -50, 550, -300));
    pPicture->SetFileName(path.c_str());
    host.doc.AddObjectTail(pPicture);
    CGoPort* ports[4];
    CGoArea* pNode = AddNode(host.doc, 100, -500, TEXT("Copy"), ports);
    CGoAnchor* pAnchor = new CGoAnchor(CPoint(350, -600));
    host.doc.AddObjectTail(pAnchor);
    pAnchor->MoveInto(pNode);
    CGoCallout* pCallout = new CGoCallout(new CGoCalloutText(700, -450, TEXT("Runs nightly")), pAnchor, kGoBalloonFolded);
    host.doc.AddObjectTail(pCallout);
    CGoButton* pButton = new CGoButton(CRect(800, -60, 1200, -160));
    pButton->SetText(TEXT("Run now"));
    host.doc.AddObjectTail(pButton);
    CGoEdit* pEdit = new CGoEdit(CRect(800, -200, 1400, -290));
    pEdit->SetText(TEXT("\\\\server\\share"));
    host.doc.AddObjectTail(pEdit);

    ViewHost icons(RUNTIME_CLASS(CGoIconView), CSize(240, 320));
    CGoIconView* pIconView = icons.View<CGoIconView>();
    pIconView->SetGridWidth(200);
    pIconView->SetGridHeight(200);
    pIconView->SetItemLayout(CSize(100, 100), kGoSpotBottomCenter, CPoint(0, 30), kGoSpotTopCenter, CPoint(0, -10));
    const struct
    {
        LPCTSTR label;
        COLORREF color;
    } items[] = { { TEXT("Logs"), RGB(220, 180, 60) },   { TEXT("Mail"), RGB(80, 140, 220) },
                  { TEXT("Backup"), RGB(90, 180, 90) }, { TEXT("Report"), RGB(200, 90, 90) },
                  { TEXT("Clean"), RGB(150, 110, 200) } };
    for (const auto& item : items)
        pIconView->AddItem(IconItem(item.label, item.color));

    // The picture is 480 + 8 + 240 = 728 pixels wide. The icon view is copied at x 488, so an
    // 8-pixel grey strip separates the two views.
    Canvas diagram(480, 320), iconView(240, 320), picture(728, 320);
    host.Render(diagram);
    PrintHosted(diagram, pButton);
    PrintHosted(diagram, pEdit);
    icons.Render(iconView);
    picture.Clear(RGB(160, 160, 160));
    CopyInto(picture, diagram, 0, 0);
    CopyInto(picture, iconView, 488, 0);
    EXPECT_EQ(kPictureRed, diagram.LogicalPixel(100, -150));
    EXPECT_NE("", picture.Save("diagram_periphery"));
}
}  // namespace
