// CSchedFormDoc: the document of a schedule window. It edits one schedule
// template (CPSchedule, class 23) and its periods (CPScheduleItem, the
// schedule's children), either on its own or inside a batch document.
//
// GUARANTEES
// - Standalone (opened from the navigator or New Schedule): the document
//   works in its own database. A save sends the ids of the deleted periods
//   that exist on the server, then the whole database, then reads the
//   schedule back; when any of these calls fails it says so, keeps what was
//   not sent and stays modified, and returns FALSE. A schedule that the
//   server no longer has (another console deleted it) is stored again only
//   when the person says so.
// - Embedded (opened from a batch diagram for a schedule trigger's copy):
//   the document works in the owner batch document's database, reached
//   through EmbeddingOwner. A save only marks the owner modified, hands the
//   ids of deleted periods that exist on the server to the owner's pending
//   deletions, and moves the snapshot of the schedule and its periods
//   forward. Closing with No puts the schedule and its periods back as the
//   snapshot has them (the state of the last save, or of the opening):
//   deleted periods come back, edited ones are restored, added ones go.
// - A period added here carries run-instance 1 (as every stored period)
//   and the new-object flag 1 until the server has it: deleting it before a
//   save sends nothing to the server.
// - Nothing is stored without an ID from the server: a period it gives
//   none is not added (said); a new schedule it gave none at the opening
//   asks again at its first save, which stops (said) when it gets none.
//
// LIMITS
// - GUI thread only.
#pragma once

#include <console/docbase.h>

#include <model/schedule.h>

// The hints of the document's UpdateAllViews: rebuild every row, append
// the row of one period (given as the hint object).
enum ScheduleHint { kHintNone = 0, kHintRebuild = 1, kHintAppend = 2 };

class CSchedFormDoc : public CDocumentBase
{
    DECLARE_DYNCREATE(CSchedFormDoc)
public:
    CSchedFormDoc();
    ~CSchedFormDoc() override;

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    void AttachEmbedded(BOOL bEmbedded, long id) override;
    void CloseEmbedded() override;
    void SetAsideChanges() override;
    void TakeBackChanges() override;
    long GetObjectClassID() override;
    long GetObjectID() override;

    // The database the schedule lives in: the document's own, or the owner
    // batch document's when embedded.
    CNeoDatabase* GetDatabase() override;
    BOOL IsEmbedded() const { return m_bEmbedded; }
    CPSchedule* GetSchedule() const { return m_pSchedule; }

    // Rebuilds the item array from the database: the schedule's periods.
    // Their count.
    int CollectItems();
    // The period at index of the last CollectItems, or NULL.
    CPScheduleItem* GetItem(int index) const;
    // Files a new period under the schedule, taking over the caller's
    // reference; the views are told (hint 0). FALSE, the period let go and
    // the failure said, when the server gives it no ID.
    BOOL AddItem(CPScheduleItem* item);
    // Removes the period from the database, remembering what the next save
    // must tell the server (or the owner).
    void DeleteItem(CPScheduleItem* item);

    // The ids the next standalone save deletes on the server.
    const CDWordArray& GetRemovedIDs() const { return m_removedIDs; }

protected:
    afx_msg void OnFileSave();
    DECLARE_MESSAGE_MAP()

private:
    EmbeddingOwner* Owner() const;
    BOOL SaveStandalone();
    // Gives a new schedule that has none the server's ID, and its periods
    // the schedule's; FALSE (said) when the server gives none.
    BOOL TakeScheduleID();
    void SaveEmbedded();
    // The snapshot: free copies of the schedule and of its periods.
    void TakeSnapshot();
    void RestoreSnapshot();
    // Lets go the snapshot and the periods deleted while embedded.
    void DropSnapshot();
    void ReleaseRemovedItems();
    // Free copies of the schedule and of its periods, in place of those
    // given, and their release.
    void TakeCopies(CPSchedule*& schedule, CObArray& periods);
    static void DropCopies(CPSchedule*& schedule, CObArray& periods);
    // Makes the schedule and its periods in the database those of the
    // copies: each period is updated, or added again when it is missing,
    // and one that is not among them goes. The views are rebuilt.
    void PutBack(CPSchedule* schedule, const CObArray& periods);

    CNeoFoundObjects m_items;   // CPScheduleItem*, referenced
    CDWordArray m_removedIDs;   // standalone: deleted periods the server has
    CPtrList m_removedItems;    // embedded: deleted periods, referenced
    CPSchedule* m_pSchedule;    // referenced
    CPSchedule* m_pSnapshot;    // embedded: a free clone of the schedule
    CObArray m_periodSnapshots; // embedded: free clones of its periods
    CPSchedule* m_pSetAside;    // embedded: the schedule as changed, set aside
    CObArray m_setAsidePeriods; // and its periods
    BOOL m_bEmbedded;
};
