// batch_nodes: the nodes of a batch diagram. Each step and each trigger item
// of a batch is drawn as a node: an icon with four link ports around it, the
// object's name under it and, for a start step, a red "START STEP" mark at
// the bottom. A node finds its stored object through the diagram key, which
// is the node's user value (CGoObject::GetUserValue).
//
// GUARANTEES
// - A node made by Create at (x, y) has its top-left at (x, y); from top to
//   bottom it shows the top port, the icon (left and right ports at its
//   sides), the name, the bottom port (under the name, so links leave below
//   the text) and the start mark. SetLabelText lays the parts out again.
// - Archives: store order is load order; storing, loading and storing again
//   gives the same bytes. The icon's two pictures (colour and mask) are
//   stored with it, so a chosen icon comes back without its file.
// - Loading checks that the eight part references name children listed by
//   the node itself, of the right classes, the bitmap reference being null;
//   any other archive throws CArchiveException (and the document that loads
//   it is left empty, see diagram.h). A node never points at a part it does
//   not own.
// - An icon never drawn yet is prepared (its resource turned into the two
//   pictures) before it is stored, so a new node can be stored at once.
//
// RECORDS (archive layouts)
//   CBatchDiagramNode (3)  CGoArea; object references label, left port, top
//                          port, right port, bottom port, icon, bitmap
//                          (always null), start mark (all children)
//   CBatchProcNode (3), CBatchTriggerNode (3)
//                          CBatchDiagramNode only
//   CBatchNodePort (1)     CGoPort only
//   CBatchNodeIcon (1, versionable)
//                          CGoObject; colour picture, mask picture (each as
//                          the SECDib archive form); the kind is not stored
//
// USE
// - The program links console_batch, whose resources (icons, port images,
//   the nodes' popup menus) come with it.
// - The batch document derives from CGoDocument and IBatchNodeHost: a node
//   reaches the host through its document (GetHost). Without a host a double
//   click does nothing, and a right click selects the node and shows its
//   menu with the optional item greyed.
#pragma once

#include <diagram/diagram.h>
#include <frames/dib.h>

// Icon kinds of a node; each selects the icon resource of the same index in
// BatchIconResource.
enum BatchIconKind
{
    kBatchIconScriptStep = 0,
    kBatchIconProcessStep = 1,
    kBatchIconScheduleTrigger = 2,
    kBatchIconDirectoryTrigger = 3,
};
// The icon resource of a kind (0 for a kind out of range).
UINT BatchIconResource(int nKind);

// Stored classes of the parts a node stands for.
enum BatchPartClass
{
    kBatchClassScriptStep = 31,
    kBatchClassProcessStep = 32,
    kBatchClassDirectoryTrigger = 35,
    kBatchClassScheduleTrigger = 36,
};

// The picture sizes of the node's parts.
const int kBatchIconSize = 100;   // the icon, logical units
const int kBatchPortImage = 10;   // the port image, pixels
extern const TCHAR kStartStepText[];  // "  START STEP  "

class CBatchDiagramNode;

// What a node needs of the batch document that holds it. The batch document
// implements it; a node finds it with dynamic_cast on its CGoDocument.
class IBatchNodeHost
{
public:
    virtual ~IBatchNodeHost() {}
    // The stored class (BatchPartClass) of the part with the diagram key;
    // 0 when the batch has none.
    virtual int GetPartClass(LONG nDiagramKey) = 0;
    // Makes the node the selection of the document's active batch view.
    virtual void SelectNode(CBatchDiagramNode* pNode) = 0;
    // Runs the part's property sheet under the title; on OK (TRUE) the part
    // is updated (navigator item, open script window) and strName holds its
    // name. FALSE on Cancel or when the part is gone.
    virtual BOOL RunPartProperties(LONG nDiagramKey, int nClass, LPCTSTR lpszTitle, CString& strName) = 0;
    // Opens or activates the script window of a server-script step.
    virtual void OpenScriptStep(LONG nDiagramKey) = 0;
    // Opens or activates the schedule window of a schedule trigger's copy.
    virtual void OpenSchedule(LONG nDiagramKey) = 0;
};

// ---------------------------------------------------------------------------
// CBatchNodePort: one of a node's four link points, drawn as a 10 x 10 dot
// (bitmaps 203 and 204, loaded into the library's shared port strips by the
// first port made while the strips are empty).
class CBatchNodePort : public CGoPort
{
    DECLARE_SERIAL(CBatchNodePort)
public:
    CBatchNodePort();
    CBatchNodePort(int x, int y, int nStyle, int nToSpot, int nFromSpot);

    BOOL HasPortImage() const override { return TRUE; }
    // 10 x 10 for style 0, the only style the console uses.
    int GetImageWidth() const override { return GetStyle() == 0 ? kBatchPortImage : 0; }
    int GetImageHeight() const override { return GetStyle() == 0 ? kBatchPortImage : 0; }

    // Fills the shared port strips from the resources when they are empty.
    static void LoadSharedImages();
};

// ---------------------------------------------------------------------------
// CBatchNodeIcon: the node's picture, kept as a colour and a mask picture
// and drawn as an icon is (mask with SRCAND, colour with SRCINVERT).
class CBatchNodeIcon : public CGoObject
{
    DECLARE_SERIAL(CBatchNodeIcon)
public:
    CBatchNodeIcon() {}
    CBatchNodeIcon(int x, int y, int cx, int cy, int nKind);

    void Serialize(CArchive& ar) override;
    // Nothing when hidden; prepares the pictures from the kind's icon
    // resource first when they are missing. TRUE.
    BOOL Draw(CDC* pDC) override;

    // Asks for an .ico file ("Select Icon", in the folder "Icon Library"
    // beside the program) and takes its first large icon; a file without
    // one is named in a message, the picture kept. The process's current
    // folder is the same after it.
    virtual void SelectIcon();
    // Takes the first large icon of the file and marks the node's document
    // modified; FALSE (and the picture kept) when the file has none.
    BOOL SetIconFile(LPCTSTR lpszPath);
    // The kind's icon resource made into the two pictures; FALSE when the
    // resource is missing.
    BOOL PrepareFromResource(CDC* pDC);

    int GetKind() const { return m_nKind; }
    BOOL IsPrepared() const { return m_bPrepared; }
    const SECDib& GetColorImage() const { return m_color; }
    const SECDib& GetMaskImage() const { return m_mask; }

private:
    // The icon's bitmaps made into the two pictures; the icon is destroyed.
    BOOL TakeIcon(CDC* pDC, HICON hIcon);

    int m_nKind = kBatchIconProcessStep;
    SECDib m_color;
    SECDib m_mask;
    CBitmap m_bmColor;  // the icon's bitmaps while the pictures are made
    CBitmap m_bmMask;
    BOOL m_bPrepared = FALSE;
};

// ---------------------------------------------------------------------------
// CBatchDiagramNode: what steps and triggers share: icon, ports, name label
// and start mark, their layout and archive.
class CBatchDiagramNode : public CGoArea
{
    DECLARE_SERIAL(CBatchDiagramNode)
public:
    CBatchDiagramNode() {}

    void Serialize(CArchive& ar) override;
    // Shows the properties; TRUE.
    BOOL OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;
    // Consumes the click; TRUE.
    BOOL OnRButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;
    // The part's property sheet; nothing in the common node.
    virtual void ShowProperties() {}
    // The part's own window (script or schedule); nothing in the common node.
    virtual void OpenDetail() {}

    // Makes the parts at logical (x, y) (cx, cy and the text are not used)
    // with the name and the icon kind; the node is selectable, not
    // resizable. The caller sets the user value to the diagram key and
    // hides the start mark unless the step is a start step.
    void Create(int x, int y, int cx, int cy, LPCTSTR lpszText, LPCTSTR lpszName, int nIconKind);
    void LayoutParts();
    void SetLabelText(LPCTSTR lpszText);

    CBatchNodePort* GetLeftPort() const { return m_pLeft; }
    CBatchNodePort* GetTopPort() const { return m_pTop; }
    CBatchNodePort* GetRightPort() const { return m_pRight; }
    CBatchNodePort* GetBottomPort() const { return m_pBottom; }
    CBatchNodeIcon* GetIcon() const { return m_pIcon; }
    CGoText* GetLabel() const { return m_pLabel; }
    CGoText* GetStartMark() const { return m_pStartMark; }
    CPoint GetCreationPoint() const { return m_ptCreation; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
    // The batch document holding the node, or NULL.
    IBatchNodeHost* GetHost() const;
    // The stored class of the node's part, 0 without a host.
    int GetPartClass() const;

protected:
    // The popup menu of a right click: selects the node and tracks the
    // menu's first popup at the pointer, owned by the view, with the item
    // enabled when asked; nothing on a read-only node. TRUE.
    BOOL TrackNodeMenu(UINT nMenuID, UINT nOptionalItem, BOOL bEnableOptional, CPoint ptDevice, CView* pView);
    // The properties under the title for the part's class: selects the
    // node, runs the host's sheet and takes the name on OK.
    void RunProperties(int nClass, LPCTSTR lpszTitle);

private:
    CBatchNodePort* m_pLeft = NULL;
    CBatchNodePort* m_pTop = NULL;
    CBatchNodePort* m_pRight = NULL;
    CBatchNodePort* m_pBottom = NULL;
    CBatchNodeIcon* m_pIcon = NULL;
    CGoBitmap* m_pBitmap = NULL;  // never set; stored as a null reference
    CGoText* m_pLabel = NULL;
    CGoText* m_pStartMark = NULL;
    CPoint m_ptCreation;       // not stored
    BOOL m_bReadOnly = FALSE;  // not stored; the run log sets it
};

// Loads the node popup menu with the optional item enabled or greyed; the
// caller tracks GetSubMenu(0). FALSE when the resource is missing.
BOOL LoadNodeMenu(CMenu& menu, UINT nMenuID, UINT nOptionalItem, BOOL bEnableOptional);

// The node of a step (process or server script).
class CBatchProcNode : public CBatchDiagramNode
{
    DECLARE_SERIAL(CBatchProcNode)
public:
    // "Process Step Properties" or "Server Script Step Properties".
    void ShowProperties() override;
    // The script window of a server-script step; nothing for a process step.
    void OpenDetail() override;
    // Menu 232, Edit Server Script enabled only for a server-script step.
    BOOL OnRButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;
    virtual void SelectIcon();
};

// The node of a trigger item (schedule or directory change).
class CBatchTriggerNode : public CBatchDiagramNode
{
    DECLARE_SERIAL(CBatchTriggerNode)
public:
    // "Directory Change Trigger Properties" or "Schedule Trigger Properties".
    void ShowProperties() override;
    // The schedule window of a schedule trigger.
    void OpenDetail() override;
    // Menu 264, Edit Schedule enabled only for a schedule trigger.
    BOOL OnRButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;
};
