// The node's picture and ports: icon resources and files made into two
// pictures, and the ports' shared dot image.
#include <batch/batch_nodes.h>
#include <batch/batch_resources.h>

#include <shellapi.h>

// Builds a node's picture from an icon, either a built-in icon resource picked by the node's kind
// or the first icon of a file the person chooses, and keeps it as two device-independent pictures,
// a mask and a color image. Both ways of making a picture end in TakeIcon, which sets m_bPrepared,
// so Draw and Serialize fall back to the resource only while nothing has been taken yet. A loaded
// diagram takes its pictures back from the archive instead. The ports share one dot bitmap and its
// mask in static members, loaded once by a port constructor.
IMPLEMENT_SERIAL(CBatchNodePort, CGoPort, 1)
IMPLEMENT_SERIAL(CBatchNodeIcon, CGoObject, VERSIONABLE_SCHEMA | 1)

UINT BatchIconResource(int nKind)
{
    // The kind indexes this table: kind 0 picks IDI_SCRIPT_STEP and kind 3 picks
    // IDI_DIRECTORY_TRIGGER.
    static const UINT kResources[] = { IDI_SCRIPT_STEP, IDI_PROCESS_STEP, IDI_SCHEDULE_TRIGGER,
                                       IDI_DIRECTORY_TRIGGER };
    // A kind outside 0 to 3 gives 0, which PrepareFromResource treats as no icon, so kind 4 or -1
    // leaves the node without a picture.
    return nKind >= 0 && nKind < (int)(sizeof kResources / sizeof kResources[0]) ? kResources[nKind] : 0;
}

// ---------------------------------------------------------------------------
CBatchNodePort::CBatchNodePort()
{
    LoadSharedImages();
}

CBatchNodePort::CBatchNodePort(int x, int y, int nStyle, int nToSpot, int nFromSpot)
    : CGoPort(x, y, nStyle, nToSpot, nFromSpot)
{
    LoadSharedImages();
}

void CBatchNodePort::LoadSharedImages()
{
    // The first port to load the bitmaps succeeds, and every later port finds them here and shares
    // them.
    if (s_pImages != NULL)
        return;
    CBitmap* pImages = new CBitmap;
    CBitmap* pMask = new CBitmap;
    // The two bitmaps are kept together or not at all. If either fails to load, both are freed and
    // the statics stay as they were, so the next port made tries again.
    if (!pImages->LoadBitmap(IDB_NODE_PORT) || !pMask->LoadBitmap(IDB_NODE_PORT_MASK))
    {
        delete pImages;
        delete pMask;
        return;
    }
    s_pImages = pImages;
    delete s_pMask;
    s_pMask = pMask;
}

// ---------------------------------------------------------------------------
CBatchNodeIcon::CBatchNodeIcon(int x, int y, int cx, int cy, int nKind)
    : CGoObject(CPoint(x, y), CSize(cx, cy)), m_nKind(nKind)
{
}

void CBatchNodeIcon::Serialize(CArchive& ar)
{
    CGoObject::Serialize(ar);
    if (ar.IsStoring())
    {
        // A node that was never drawn has no picture yet, so one is made from its resource on a
        // screen DC before writing.
        if (!m_bPrepared)
        {
            CWindowDC screen(NULL);
            PrepareFromResource(&screen);
        }
        // An empty picture cannot be written: SECDib throws.
        m_color.Serialize(ar);
        m_mask.Serialize(ar);
        return;
    }
    // Reads the schema stored for this versionable class. The two pictures then follow in the same
    // order they were written.
    ar.GetObjectSchema();
    m_color.Serialize(ar);
    m_mask.Serialize(ar);
    // Pictures read from the archive count as prepared, so Draw keeps them rather than reloading
    // the resource.
    m_bPrepared = TRUE;
}

BOOL CBatchNodeIcon::TakeIcon(CDC* pDC, HICON hIcon)
{
    ICONINFO info = {};
    // GetIconInfo gives the caller its own bitmaps, so the icon is destroyed at once, whether or
    // not the call worked.
    BOOL bDone = ::GetIconInfo(hIcon, &info);
    ::DestroyIcon(hIcon);
    if (!bDone)
        return FALSE;
    // Any handles still attached are released before the new ones are attached.
    m_bmColor.DeleteObject();
    m_bmMask.DeleteObject();
    m_bmColor.Attach(info.hbmColor);
    m_bmMask.Attach(info.hbmMask);
    // A monochrome icon has no color bitmap, because its mask holds both halves, so it is refused
    // here.
    bDone = info.hbmColor != NULL && m_color.CreateFromBitmap(pDC, &m_bmColor) &&
            m_mask.CreateFromBitmap(pDC, &m_bmMask);
    // The GDI bitmaps are freed on success and on failure alike, so none stays attached between
    // calls.
    m_bmColor.DeleteObject();
    m_bmMask.DeleteObject();
    if (!bDone)
        return FALSE;
    m_bPrepared = TRUE;
    return TRUE;
}

BOOL CBatchNodeIcon::PrepareFromResource(CDC* pDC)
{
    UINT nResource = BatchIconResource(m_nKind);
    if (nResource == 0)
        return FALSE;
    // LR_DEFAULTSIZE loads the icon at the system's default icon size; only a script step adds
    // LR_VGACOLOR.
    UINT nFlags = LR_DEFAULTSIZE | (m_nKind == kBatchIconScriptStep ? LR_VGACOLOR : 0);
    HICON hIcon = (HICON)::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nResource), IMAGE_ICON, 0, 0, nFlags);
    return hIcon != NULL && TakeIcon(pDC, hIcon);
}

BOOL CBatchNodeIcon::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    // A node whose resource cannot be loaded draws nothing but still returns TRUE, so the rest of
    // the diagram draws.
    if (!m_bPrepared && !PrepareFromResource(pDC))
        return TRUE;
    CSize size = GetSize();
    struct Layer
    {
        SECDib* pImage;
        DWORD dwRop;
    } layers[] = { { &m_mask, SRCAND }, { &m_color, SRCINVERT } };
    for (const Layer& layer : layers)
    {
        CPalette* pPalette = layer.pImage->GetPalette();
        // A picture's palette, when it has one, is selected only for that picture's draw, and the
        // old palette is put back.
        CPalette* pOld = pPalette != NULL ? pDC->SelectPalette(pPalette, FALSE) : NULL;
        layer.pImage->StretchDraw(pDC, m_rect.left, m_rect.top, size.cx, -size.cy, 0, 0, layer.pImage->GetWidth(),
                                  layer.pImage->GetHeight(), NULL, NULL, DIB_RGB_COLORS, layer.dwRop);
        if (pPalette != NULL)
            pDC->SelectPalette(pOld, FALSE);
    }
    return TRUE;
}

BOOL CBatchNodeIcon::SetIconFile(LPCTSTR lpszPath)
{
    HICON hIcon = NULL;
    // Only the first icon of the file is taken, at the large size. A count of 0 means the file
    // holds no icon.
    if (::ExtractIconEx(lpszPath, 0, &hIcon, NULL, 1) == 0 || hIcon == NULL)
        return FALSE;
    // A DC of the main window prepared as the node's view draws it.
    int nZoom = 100;
    // The zoom comes from the node's own view, else from the document's first view, and otherwise
    // stays 100.
    if (CGoView* pView = DYNAMIC_DOWNCAST(CGoView, m_pView))
        nZoom = pView->GetZoom();
    else if (m_pDocument != NULL)
    {
        POSITION pos = m_pDocument->GetFirstViewPosition();
        if (CGoView* pDocView = pos != NULL ? DYNAMIC_DOWNCAST(CGoView, m_pDocument->GetNextView(pos)) : NULL)
            nZoom = pDocView->GetZoom();
    }
    CWindowDC dc(AfxGetMainWnd());
    GoGlobals().PrepareDC(&dc, FALSE, nZoom);
    if (!TakeIcon(&dc, hIcon))
        return FALSE;
    Invalidate(TRUE);
    // The picture is stored with the diagram: without the mark a close
    // would not ask, and the new icon would be lost.
    if (m_pDocument != NULL)
        m_pDocument->SetModifiedFlag(TRUE);
    return TRUE;
}

void CBatchNodeIcon::SelectIcon()
{
    TCHAR szProgram[MAX_PATH] = {};
    ::GetModuleFileName(NULL, szProgram, MAX_PATH);
    CString strFolder = szProgram;
    // For a program at C:\App\console.exe this gives C:\App\Icon Library. With no backslash in the
    // path, ReverseFind gives -1 and the folder is just "Icon Library".
    strFolder = strFolder.Left(strFolder.ReverseFind('\\') + 1) + TEXT("Icon Library");
    // The process's current folder stays where it was: the other file
    // dialogs (a script's Import and Export) open there, not in the icons.
    CFileDialog dialog(TRUE, NULL, TEXT("*.ico"), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR,
                       TEXT("Icon Files (*.ico)|*.ico||"), AfxGetMainWnd());
    dialog.m_ofn.lpstrTitle = TEXT("Select Icon");
    dialog.m_ofn.lpstrInitialDir = strFolder;
    // Cancel returns quietly, and so does a file that yields an icon; only a chosen file without
    // one reaches the message.
    if (dialog.DoModal() != IDOK || SetIconFile(dialog.GetPathName()))
        return;
    CString message;
    message.Format(TEXT("%s holds no icon, so the picture stays as it was. Choose an icon file (.ico)."),
                   (LPCTSTR)dialog.GetPathName());
    AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
}
