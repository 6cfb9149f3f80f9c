// A source view for the editor benchmarks: a line document (tests/editor's)
// holding a text, shown in a frame of its own with the keyboard focus.
#ifndef BENCH_EDITOR_BENCH_VIEW_H
#define BENCH_EDITOR_BENCH_VIEW_H

#include <editor/source_view_wnd.h>
#include <line_doc.h>

#include <string>

class BenchView
{
public:
    BenchView(const std::string& text, const CRect& rect)
    {
        doc.m_bAutoDelete = FALSE;
        LoadLines(doc, text);
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CSourceViewMfc);
        context.m_pCurrentDoc = &doc;
        pFrame = new CFrameWnd;
        pFrame->Create(NULL, TEXT("Source view"), WS_OVERLAPPEDWINDOW, rect, NULL, NULL, 0, &context);
        pView = static_cast<CSourceViewMfc*>(CWnd::FromHandlePermanent(::GetDlgItem(*pFrame, AFX_IDW_PANE_FIRST)));
        pFrame->InitialUpdateFrame(&doc, TRUE);
        pView->SetFocus();
        pView->UpdateWindow();
    }
    ~BenchView() { pFrame->DestroyWindow(); }

    // Replaces the document's lines with the text's, which end at LF or
    // CR LF; a text that ends with a line break has an empty last line.
    static void LoadLines(CLineDoc& lines, const std::string& text)
    {
        lines.m_lines.clear();
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.m_lines.push_back(text.substr(start, (end > start && text[end - 1] == '\r' ? end - 1 : end) - start));
        lines.m_lines.push_back(text.substr(start));
        lines.m_flags.assign(lines.m_lines.size(), 0);
        lines.RescanLines(0, lines.GetLineCount());
    }
    BenchView(const BenchView&) = delete;
    BenchView& operator=(const BenchView&) = delete;

    CLineDoc doc;
    CFrameWnd* pFrame;
    CSourceViewMfc* pView;
};

#endif
