// Source views for the editor's view tests: a frame holding one view (or a
// splitter of two) over an in-memory source document, driven by keystroke
// scripts and mouse messages at display cells, and painted into memory.
#pragma once

#include "line_doc.h"

#include <editor/source_view_wnd.h>

#include <picture.h>
#include <recorder.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A frame with one source view, or with a splitter of two source views
// side by side, over one CLineDoc; the view's client area has a known size.
class EditorHost
{
public:
    enum Layout
    {
        kOneView,
        kSourceSplitter,  // CSourceSplitterWnd, two panes
        kPlainSplitter,   // CSplitterWnd, two panes
    };
    explicit EditorHost(const std::string& text = "", CSize client = CSize(400, 240), Layout layout = kOneView,
                        CRuntimeClass* pViewClass = RUNTIME_CLASS(CSourceViewMfc));
    ~EditorHost();

    CSourceViewMfc* View(int nPane = 0) const { return m_views[nPane]; }
    // Gives the view the keyboard focus (the test holds the foreground lock).
    void Focus(int nPane = 0);
    // Plays a keystroke script on the focused view: characters are typed;
    // {Left} {Right} {Up} {Down} {Home} {End} {PgUp} {PgDn} {Del} {Ins} {Esc}
    // are keys, {BS} {Tab} {Enter} characters; a leading + holds Shift and
    // ^ Ctrl ({+Right}, {^End}, {+Tab}). {Click c l} clicks display cell
    // (c, l) ({+Click c l} with Shift), {DblClick c l} double-clicks it,
    // {Drag c0 l0 c1 l1} drags from cell (c0, l0) to (c1, l1) and
    // {Block c0 l0 c1 l1} drags a column block with Alt. Cells left of
    // column 0 lie in the margin.
    void Type(const char* pszScript, int nPane = 0);
    // The client point of the middle of display cell (column, line).
    CPoint Cell(int nColumn, int nLine, int nPane = 0) const;
    // Replaces the document's text (lines split at "\n") without telling
    // the views; history and line flags cleared.
    void SetText(const std::string& text);
    // Paints the view's client area into a 32-bit memory picture.
    Picture Render(int nPane = 0) const;

    CLineDoc doc;
    CFrameWnd* m_pFrame;
    CSplitterWnd* m_pSplitter;

private:
    std::vector<CSourceViewMfc*> m_views;
};

// Draws into a 32-bit memory picture of the size through a memory DC.
Picture RenderPicture(CSize size, const std::function<void(CDC*)>& draw);

// A view coloured by the user's table, as the script window's view is.
class TableView : public CSourceViewMfc
{
    DECLARE_DYNCREATE(TableView)
public:
    CTokenStyle* GetTokenStyle(int nToken) override
    {
        return nToken >= 0 && nToken < g_tokenStyles.GetSize() ? &g_tokenStyles[nToken] : NULL;
    }
    CTokenStyle* GetDefaultStyle() override { return &g_tokenStyles[0]; }
};

// Captures message box texts and types while it lives (answering OK).
class ErrorBoxes
{
public:
    ErrorBoxes();
    ~ErrorBoxes();
    std::vector<std::string> Take();
    UINT LastType() const;

private:
    AFX_MESSAGEBOX_HANDLER m_pfnOld;
};

// Positions printed in failures.
std::string Describe(SourcePos p);
SourcePos Pos(int nCol, int nLine);
