// CBatchLogFrame: the run-log window's MDI child. Its client is split in
// two rows: on top the list of runs (150 pixels wide) beside the run's
// diagram; below the instances pane (hidden until a step or link is
// clicked) beside the properties pane. The upper row is 150 pixels high
// (at least 30). The panes are shown once the frame is shown and active;
// they cover its client, which the frame never erases.
#pragma once

#include <runlog/log_splitter.h>

#include <frames/mdiframe.h>

class CBatchLogFrame : public SECMDIChildWnd
{
    DECLARE_DYNCREATE(CBatchLogFrame)
public:
    CBatchLogFrame() {}

    CLogSplitter& GetOuterSplitter() { return m_outer; }
    CLogSplitter& GetUpperSplitter() { return m_upper; }
    CLogSplitter& GetLowerSplitter() { return m_lower; }
    // Shows and activates the frame, then its panes.
    void ActivateFrame(int nCmdShow = -1) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    CLogSplitter m_outer;
    CLogSplitter m_lower;
    CLogSplitter m_upper;
    DECLARE_MESSAGE_MAP()
};
