// Edit actions on column blocks, built by the source view on the buffer's
// actions: each performs one piece per block line and undoes them as one
// step. Positions of later block lines come from the view's tab expansion
// at the time of the first Do; redo replays the recorded pieces.
//
// Guarantees: a block action that fails part-way undoes the pieces it had
// done before it reports the failure, so a failed action leaves the text as
// it was (and, like every failed action, no history entry).
#pragma once

#include <editor/source_buffer.h>

#include <string>
#include <vector>

class CSourceView;

// Pastes a column block: each line of the text goes to the display column
// of the first position, on consecutive lines. Text after the last line
// break is not inserted.
class CColumnInsertAction : public CSourceAction
{
public:
    CColumnInsertAction(CSourceView* pView, SourcePos pos, const char* pszText);
    ~CColumnInsertAction() override;
    // The first line replaces the range from the position up to end.
    void SetReplaceEnd(SourcePos end);
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

protected:
    std::vector<CSourceAction*> m_pieces;
    SourcePos m_pos;
    SourcePos m_replaceEnd;
    BOOL m_bReplace;
    std::string m_text;  // until the first Do
    BOOL m_bDone;        // the pieces are recorded
    CSourceView* m_pView;
};

// An action on the lines of a column block between two corners: its first
// Do performs one piece per line (DoLines), a later Do replays them, Undo
// takes them back.
class CColumnBlockAction : public CSourceAction
{
public:
    ~CColumnBlockAction() override;
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

protected:
    CColumnBlockAction(CSourceView* pView, SourcePos start, SourcePos end);
    // Performs and records the pieces; on failure leaves none done.
    virtual BOOL DoLines(CSourceBuffer* pBuffer) = 0;
    // The character indexes of the block's left and right edges on a line.
    int LeftIndex(int nLine) const;
    int RightIndex(int nLine) const;

    std::vector<CSourceAction*> m_pieces;
    SourcePos m_start;
    SourcePos m_end;

private:
    CSourceView* m_pView;  // NULL once performed
    int m_nLeft;           // the block's display columns, set by the first Do
    int m_nRight;
};

// Deletes a column block, line by line from the last.
class CColumnDeleteAction : public CColumnBlockAction
{
public:
    CColumnDeleteAction(CSourceView* pView, SourcePos start, SourcePos end);

protected:
    BOOL DoLines(CSourceBuffer* pBuffer) override;
};

// Replace All within a column block: the find state's matches (searching
// down) that lie wholly inside the block's display columns, line by line;
// the text outside the block stays. Error 6 when the block holds none.
class CColumnReplaceAllAction : public CColumnBlockAction
{
public:
    CColumnReplaceAllAction(CSourceView* pView, const SourceFindState& state, const char* pszReplace,
                            SourcePos start, SourcePos end);

protected:
    BOOL DoLines(CSourceBuffer* pBuffer) override;

private:
    SourceFindState m_state;
    std::string m_strFind;
    std::string m_strReplace;
};

// A block paste that first performs a preceding action (the deletion of a
// block moved within the document): one undo step for the move, and no text
// lost when the paste fails (CDropPrecedingAction).
class CColumnDropAction : public CColumnInsertAction
{
public:
    using CColumnInsertAction::CColumnInsertAction;
    // Takes ownership of pAction.
    void SetPrecedingAction(CSourceAction* pAction, BOOL bAlreadyDone = FALSE)
    {
        m_preceding.Set(pAction, bAlreadyDone);
    }
    BOOL Do(CSourceBuffer* pBuffer) override;
    void Undo(CSourceBuffer* pBuffer) override;

private:
    CDropPrecedingAction m_preceding;
};
