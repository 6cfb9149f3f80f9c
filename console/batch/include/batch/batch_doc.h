// CBatchDoc: the document of a batch diagram window. It holds one batch
// with all its parts (steps, trigger items, links and their conditions,
// the schedule copies of schedule triggers) in the document's own object
// database, and the diagram that draws them. A diagram object and its
// stored object share one integer, the diagram key: the diagram object's
// user value equals the stored object's diagram key.
//
// The batch is read from the server when the window opens and stored back
// whole on save, with the IDs of the parts removed since the last store;
// the batch is checked before each store ("Batch Job Warnings"). The
// navigator's sub-items of the batch follow the database, and the script
// and schedule windows opened from the diagram belong to the document.
#pragma once

#include <batch/batch_nodes.h>

#include <console/docbase.h>

#include <diagram/diagram.h>

class CPBatch;
class CPBatchLink;
class CPPersistBase;
class CPProcessBase;
class CPTriggerItemBase;

class CBatchDoc : public CGoDocument, public IBatchNodeHost, public BatchPartEditor, public EmbeddingOwner
{
    DECLARE_DYNCREATE(CBatchDoc)
public:
    CBatchDoc();
    ~CBatchDoc() override;

    // Document and document-base operations.
    void SetTitle(LPCTSTR lpszTitle) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    long GetObjectClassID() override;
    long GetObjectID() override;
    void SetDefaultTitle(const char* name) override;
    void Refresh() override;

    // What the view, the nodes, the sheets and the embedded windows use.
    CPPersistBase* FindByDiagramKey(LONG nKey);
    CPPersistBase* FindObject(long classID, long id);
    CGoObject* FindDiagramObject(CPPersistBase* object);
    void AddPart(CPTriggerItemBase* trigger);
    void AddStep(CPProcessBase* step);
    void AddLink(CPBatchLink* link);
    BOOL LinkExists(CPPersistBase* from, CPPersistBase* to);
    BOOL DeleteObject(LONG nKey, BOOL bUnused = FALSE);
    CPTriggerItemBase* FirstTrigger();
    CPTriggerItemBase* NextTrigger();
    CPTriggerItemBase* FindTrigger(long id);
    CPProcessBase* FindStep(long unused, long id);
    BOOL DeleteTrigger(long id);
    void SetBatchName(const char* name);
    void SetBatchDescription(const char* text);
    BOOL IsNameUnique(CPPersistBase* object);
    void OnStepPropertiesChanged(CPProcessBase* step);
    void UpdateNavigatorItem(CPPersistBase* object);
    // The next diagram key from the batch's counter (a counter of -1 starts
    // at 1, so its first key is 2).
    LONG NextDiagramKey();

    CPBatch* GetBatch() const { return m_pBatch; }
    // The batch view activated last (set by the view as it activates):
    // nodes are selected there before their sheets open, and the navigator
    // deletes parts through its Delete command.
    CGoGridView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CGoGridView* pView) { m_pActiveView = pView; }

    // IBatchNodeHost
    int GetPartClass(LONG nDiagramKey) override;
    void SelectNode(CBatchDiagramNode* pNode) override;
    BOOL RunPartProperties(LONG nDiagramKey, int nClass, LPCTSTR lpszTitle, CString& strName) override;
    void OpenScriptStep(LONG nDiagramKey) override;
    void OpenSchedule(LONG nDiagramKey) override;

    // BatchPartEditor (the navigator)
    void SelectPart(long classID, long id) override;
    void ShowPartProperties(long classID, long id) override;
    void DeletePart(long classID, long id) override;

    // EmbeddingOwner (the script and schedule windows)
    void ForgetScriptDocument(CPPersistBase* step) override;
    void ForgetScheduleDocument(CPPersistBase* schedule) override;
    void AddPendingDelete(CPPersistBase* object) override;

protected:
    afx_msg void OnFileSave();
    afx_msg void OnSaveAndQueue();
    afx_msg void OnSaveAndExecute();
    afx_msg void OnProperties();
    DECLARE_MESSAGE_MAP()

    CPBatch* m_pBatch;
    CGoGridView* m_pActiveView;
};
