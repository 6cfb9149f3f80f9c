// The lower row of the run-log window: on the left the "Instances" pane
// (the log items of the step or link clicked in the diagram, one per run
// instance or traversal), on the right the properties of one log item or of
// the run log itself. Each pane is a form with a caption strip, 18 pixels
// of white text on navy, above a report list that fills the rest; a pane
// never scrolls.
//
// GUARANTEES
// - Instances: hints 105 and 106 list the key's items (instance number and
//   start time), select the first and ask the properties pane to show it
//   (hint 101 with the key and instance 1); the instances column is shown.
//   A key without items only sends that hint. Clicking a row shows its
//   item's properties.
// - Properties: hint 101 lists the named rows of the item (rows with an
//   empty name are left out) under "Batch Properties", "Process
//   Properties", "Link Properties" or "Trigger Properties"; steps and links
//   keep the instances column, the log and triggers hide it. Without an
//   item the instances column is hidden and the pane says "No properties
//   exist for this object".
// - Double-clicking a property row opens that row's own full text in the
//   property text viewer (SetPropertyTextViewer); an empty text, or a row
//   without a property, opens nothing.
#pragma once

#include <framework/framework.h>

#include <map>

class CLogSplitter;

// Shows the full text of one property (zqadmin: the Property Viewer).
typedef void (*PropertyTextViewer)(CWnd* pParent, LPCTSTR lpszName, LPCTSTR lpszText);
// The application sets the viewer at start-up; without one a double click
// opens nothing.
void SetPropertyTextViewer(PropertyTextViewer viewer);

// What the two panes share: the caption strip over a list.
class CLogPaneBase : public CFormView
{
    DECLARE_DYNAMIC(CLogPaneBase)
public:
    CListCtrl& GetList() { return *static_cast<CListCtrl*>(CWnd::FromHandle(m_hList)); }
    const CString& GetCaption() const { return m_strCaption; }
    // The splitter whose column 0 is the instances pane.
    CLogSplitter* GetLowerSplitter() const;
    // The form, then its list (made with the form) prepared and placed.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL) override;

    static const int kCaptionHeight = 18;

protected:
    CLogPaneBase(UINT nIDTemplate, UINT nListID);
    // The list's columns, once the form has made the list.
    virtual void PrepareList() = 0;
    // Report list with full-row selection and two left-aligned columns.
    void AddColumns(LPCTSTR lpszFirst, int cxFirst, LPCTSTR lpszSecond, int cxSecond);
    // The list under the strip, for a pane of that size.
    void PlaceList(int cx, int cy);
    void SetCaption(LPCTSTR lpszCaption);
    // The caption's font; NULL draws with the DC's current font.
    virtual CFont* GetCaptionFont() { return NULL; }

    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    UINT m_nListID;
    // The form's list, kept once the form is made: a look-up by its id asks
    // the window system for the form's children each time.
    HWND m_hList;
    CString m_strCaption;
    DECLARE_MESSAGE_MAP()
};

// The item a row stands for: a diagram key and an instance number.
struct LogRowItem
{
    long nKey;
    long nInstance;
};

class CLogBatchScriptProcessView : public CLogPaneBase
{
    DECLARE_DYNCREATE(CLogBatchScriptProcessView)
public:
    CLogBatchScriptProcessView();

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void Fill(long nDiagramKey);
    // The row's item, or NULL.
    const LogRowItem* GetRowItem(int row) const;

protected:
    void PrepareList() override;
    afx_msg void OnListClick(NMHDR* pNotify, LRESULT* pResult);

    std::map<int, LogRowItem> m_rows;
    DECLARE_MESSAGE_MAP()
};

// The property a row stands for: the item's object ID and the row's name.
struct LogRowProperty
{
    long nItemID;
    CString strName;
};

class CLogBatchView : public CLogPaneBase
{
    DECLARE_DYNCREATE(CLogBatchView)
public:
    CLogBatchView();

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void ShowItem(long nDiagramKey, long nInstance);
    // Opens the row's full text in the viewer (a double click on the row).
    void OpenRow(int row);
    const LogRowProperty* GetRowProperty(int row) const;

protected:
    CFont* GetCaptionFont() override { return &m_fontCaption; }
    void PrepareList() override;

    afx_msg void OnListDblClk(NMHDR* pNotify, LRESULT* pResult);

    std::map<int, LogRowProperty> m_rows;
    CFont m_fontCaption;
    DECLARE_MESSAGE_MAP()
};
