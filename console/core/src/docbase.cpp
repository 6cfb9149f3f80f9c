/*
 * Keeps a registry of open documents keyed by type and ID, a process-wide navigator, and a map
 * from document type to template. CDocumentBase adds the save, close and exit-question steps that
 * documents share. A document registers under its key, tells the navigator when it is stored or
 * closed, and leaves the registry in its destructor. During exit, AskExitQuestion stores each
 * answer, so the later SaveAsAnswered and close act on it without asking again.
 */
#include <console/docbase.h>

#include <console/server_connection.h>

#include <model/persist_base.h>

#include <map>

IMPLEMENT_DYNCREATE(CDocumentBase, CDocument)

namespace
{
DocumentNavigator* gNavigator = NULL;

// The open documents, in registration order.
CPtrList& Registry()
{
    static CPtrList registry(10);
    return registry;
}

// A linear search that returns the first document whose type and ID both match, or NULL.
POSITION FindPosition(long type, long id)
{
    for (POSITION at = Registry().GetHeadPosition(); at != NULL;) {
        POSITION current = at;
        CDocumentBase* document = static_cast<CDocumentBase*>(Registry().GetNext(at));
        if (document->GetType() == type && document->GetID() == id)
            return current;
    }
    return NULL;
}
}  // namespace

void SetDocumentNavigator(DocumentNavigator* navigator)
{
    gNavigator = navigator;
}

DocumentNavigator* GetDocumentNavigator()
{
    return gNavigator;
}

namespace
{
std::map<long, CMultiDocTemplate*> gTemplates;
}

void SetDocumentTemplate(long type, CMultiDocTemplate* pTemplate)
{
    // A later call for the same type replaces the earlier template.
    gTemplates[type] = pTemplate;
}

CMultiDocTemplate* GetDocumentTemplate(long type)
{
    auto at = gTemplates.find(type);
    return at == gTemplates.end() ? NULL : at->second;
}

void ForgetDocumentTemplates()
{
    gTemplates.clear();
}

CDocumentBase* FindDocument(long type, long id)
{
    POSITION at = FindPosition(type, id);
    return at ? static_cast<CDocumentBase*>(Registry().GetAt(at)) : NULL;
}

CDocumentBase* RegisterDocument(CDocumentBase* document, long type, long id)
{
    // The key is set even when the document is refused, and the document already registered under
    // that key is returned for the caller to use.
    document->SetKey(type, id);
    if (CDocumentBase* registered = FindDocument(type, id))
        return registered;
    Registry().AddTail(document);
    return document;
}

void UnregisterDocument(long type, long id)
{
    if (POSITION at = FindPosition(type, id))
        Registry().RemoveAt(at);
}

void RefreshAllDocuments()
{
    // A refresh may close its document: walk a copy.
    CPtrList documents;
    documents.AddTail(&Registry());
    for (POSITION at = documents.GetHeadPosition(); at != NULL;) {
        CDocumentBase* document = static_cast<CDocumentBase*>(documents.GetNext(at));
        // Skips any document that an earlier refresh closed and so took out of the registry.
        if (Registry().Find(document))
            document->Refresh();
    }
}

int GetDocumentCount()
{
    return (int)Registry().GetCount();
}

CDocumentBase* GetDocumentAt(int index)
{
    // Indexes follow registration order, and an index out of range gives NULL.
    POSITION at = Registry().FindIndex(index);
    return at ? static_cast<CDocumentBase*>(Registry().GetAt(at)) : NULL;
}

// ---------------------------------------------------------------------------
CDocumentBase::CDocumentBase()
    : m_nType(0), m_nID(0), m_bTitleSet(FALSE), m_hFrameWnd(NULL), m_pDatabase(NULL),
      m_bClosing(FALSE), m_bMayClose(TRUE), m_bNew(TRUE), m_pOwnerBatchDoc(NULL),
      m_nExitAnswer(0)
{
}

CDocumentBase::~CDocumentBase()
{
    // Only this document leaves the registry: another one registered under
    // the same key (RegisterDocument refused this one) stays.
    if (POSITION at = Registry().Find(this))
        Registry().RemoveAt(at);
    // The document owns its database.
    delete m_pDatabase;
}

void CDocumentBase::MakeDatabase()
{
    if (m_pDatabase == NULL)
        m_pDatabase = new ConsoleDatabase;
}

void CDocumentBase::UpdateNavigatorPart(CPPersistBase* object)
{
    const NeoClassID classID = object->getClassID();
    // Only objects of class kClassProcessExe or kClassBatchLink are passed on, and only when a
    // navigator is set.
    if ((classID == kClassProcessExe || classID == kClassBatchLink) && gNavigator)
        gNavigator->UpdatePartItem(object, m_nType, m_nID);
}

void CDocumentBase::SetDefaultTitle(const char* name)
{
    CString title;
    // Each call takes the next number from the server connection; for example, the name Batch and
    // the number 7 give the title Batch 7.
    title.Format("%s %d", name, (int)gServerConnection->NextDocumentNumber());
    SetTitle(title);
}

void CDocumentBase::SetObject(CPPersistBase*, long type, long id)
{
    m_nType = type;
    m_nID = id;
    // A document opened on a stored object has no automatic title to hide:
    // the object's name, which comes next, is its caption.
    m_bTitleSet = TRUE;
}

BOOL CDocumentBase::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    MakeDatabase();
    // A new document starts modified, so closing it asks whether to save.
    SetModifiedFlag(TRUE);
    m_bNew = TRUE;
    return TRUE;
}

BOOL CDocumentBase::OnOpenDocument(LPCTSTR)
{
    MakeDatabase();
    m_bNew = FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocumentBase::OnSaveDocument(LPCTSTR)
{
    m_bNew = FALSE;
    const long storedID = GetObjectID();
    if (gNavigator)
        gNavigator->SetItemId(m_nType, m_nID, storedID);
    m_nID = storedID;
    // A window opened from a batch diagram stores nothing itself.
    if (gNavigator && m_pOwnerBatchDoc == NULL)
        gNavigator->ObjectStored(m_nType, m_nID, GetTitle());
    return TRUE;
}

void CDocumentBase::LeaveNavigator()
{
    if (gNavigator == NULL)
        return;
    gNavigator->RemoveAllPartItems(m_nType, m_nID);
    // The document's own item is also removed if the document was neither opened nor saved.
    if (m_bNew)
        gNavigator->RemoveItem(m_nType, m_nID);
}

void CDocumentBase::OnCloseDocument()
{
    if (IsModified()) {
        switch (AskSaveChanges(MB_YESNOCANCEL)) {
        case IDCANCEL:
            // m_bMayClose set to FALSE tells the caller that the close was refused, and the
            // document stays open.
            m_bMayClose = FALSE;
            m_bClosing = FALSE;
            return;
        case IDYES:
            m_bClosing = TRUE;
            if (!OnSaveDocument(NULL)) {
                // A failed or cancelled save keeps the document and its work.
                m_bClosing = FALSE;
                m_bMayClose = FALSE;
                return;
            }
            break;
        default:
            m_bClosing = TRUE;
            OnChangesDiscarded();
            break;
        }
        m_bMayClose = TRUE;
    }
    LeaveNavigator();
    CDocument::OnCloseDocument();
}

int CDocumentBase::AskSaveChanges(UINT buttons)
{
    // A stored exit answer stands in for the prompt, so a document asked during exit is not asked
    // again when it closes.
    if (m_nExitAnswer != 0)
        return m_nExitAnswer;
    return AfxMessageBox("Save changes to " + GetTitle(), buttons | MB_ICONQUESTION);
}

BOOL CDocumentBase::AskExitQuestions()
{
    return !IsModified() || AskExitQuestion();
}

BOOL CDocumentBase::AskExitQuestion()
{
    const int answer = AskSaveChanges(MB_YESNOCANCEL);
    if (answer == IDCANCEL)
        return FALSE;
    m_nExitAnswer = answer;
    return TRUE;
}

// Only a stored Yes saves; No, or no stored answer at all, lets the exit go on.
BOOL CDocumentBase::SaveAsAnswered()
{
    if (m_nExitAnswer != IDYES)
        return TRUE;
    if (!OnSaveDocument(NULL))
        return FALSE;
    // Saved: the close that follows stores nothing again.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocumentBase::SetTitleText(const CString& title)
{
    SetTitle(title);
    m_serverVersion.Renamed(title);
}

void CDocumentBase::SetTitle(LPCTSTR lpszTitle)
{
    // While m_bTitleSet is FALSE the call is swallowed, so the first title the framework sets is
    // never shown. Every call repaints the main window.
    if (m_bTitleSet)
        CDocument::SetTitle(lpszTitle);
    m_bTitleSet = TRUE;
    if (CWnd* main = AfxGetMainWnd())
        main->Invalidate();
}

void CDocumentBase::ActivateFrame()
{
    // Only the first view's frame is activated, and a document without views does nothing.
    POSITION at = GetFirstViewPosition();
    if (at == NULL)
        return;
    if (CFrameWnd* frame = GetNextView(at)->GetParentFrame())
        frame->ActivateFrame();
}
