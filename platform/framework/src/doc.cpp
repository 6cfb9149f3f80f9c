/*
 * Holds the document/view core: documents keep their view lists and do file I/O, templates create
 * documents with frames and views, and the application routes New, Open and save-all through its
 * templates. A document closes itself when its last view goes and deletes itself when
 * m_bAutoDelete is set; several steps clear that flag for a while so destroying or building frames
 * does not close it halfway. Templates learn of documents through AddDocument and RemoveDocument,
 * called from CreateNewDocument and the document destructor, so a multi-document list or
 * single-document pointer tracks live documents. Names and file extensions come from one
 * newline-separated resource string read by GetDocString.
 */
#include <framework/framework.h>

#include <vector>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace
{
// Shows the message of a failed open or save, falling back to lpszDefault.
void ReportFileError(CException* e, LPCTSTR lpszDefault)
{
    TCHAR szMessage[512];
    // The default is used when there is no exception or it gives no text; both paths fit 512
    // TCHARs with the terminator.
    if (e == NULL || !e->GetErrorMessage(szMessage, 512))
        lstrcpyn(szMessage, lpszDefault, 512);
    AfxMessageBox(szMessage, MB_ICONEXCLAMATION);
}
}  // namespace

// ---------------------------------------------------------------- CDocument

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() : m_bAutoDelete(TRUE), m_pDocTemplate(NULL), m_bModified(FALSE)
{
}

CDocument::~CDocument()
{
    // Views outliving their document must not call back into it.
    for (POSITION pos = GetFirstViewPosition(); pos != NULL;)
        GetNextView(pos)->m_pDocument = NULL;
    // The template forgets the document, taking it off any list it keeps.
    if (m_pDocTemplate != NULL)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    CPtrList frames;
    GetFrames(frames);
    // Every frame that shows a view of the document redraws its caption.
    for (POSITION pos = frames.GetHeadPosition(); pos != NULL;)
        ((CFrameWnd*)frames.GetNext(pos))->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName;
    // Without bAddToMRU only the path changes; the title and recent-file list stay as they are.
    if (!bAddToMRU)
        return;
    CString name = m_strPathName;
    // The title is what follows the last '\\' or '/': "C:\\docs/a.txt" gives "a.txt", and a name
    // with no separator gives -1 and the whole path.
    int nSlash = name.ReverseFind('\\');
    if (name.ReverseFind('/') > nSlash)
        nSlash = name.ReverseFind('/');
    SetTitle(name.Mid(nSlash + 1));
    if (AfxGetApp() != NULL)
        AfxGetApp()->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView)
{
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    POSITION pos = m_viewList.Find(pView);
    // A view that is not in this document's list leaves everything unchanged.
    if (pos == NULL)
        return;
    m_viewList.RemoveAt(pos);
    pView->m_pDocument = NULL;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // When the last view is gone and auto-delete is on, the document closes and may delete itself,
    // so nothing after it may touch members.
    if (m_viewList.IsEmpty() && m_bAutoDelete)
    {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    CPtrList frames;
    GetFrames(frames);
    const int nFrames = (int)frames.GetCount();
    int nWindow = 0;
    for (POSITION pos = frames.GetHeadPosition(); pos != NULL;)
    {
        CFrameWnd* pFrame = (CFrameWnd*)frames.GetNext(pos);
        // Frames are numbered 1 to n only when two or more show the document: three frames get 1,
        // 2 and 3; once two close, the last one gets 0.
        const int nNumber = nFrames > 1 ? ++nWindow : 0;
        // Only frames whose number changed redraw their titles.
        if (pFrame->m_nWindow == nNumber)
            continue;
        pFrame->m_nWindow = nNumber;
        pFrame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    for (POSITION pos = GetFirstViewPosition(); pos != NULL;)
    {
        CView* pView = GetNextView(pos);
        // The sender made the change and is skipped.
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::GetFrames(CPtrList& frames) const
{
    for (POSITION pos = GetFirstViewPosition(); pos != NULL;)
    {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        // A frame with several views is listed once; views without a frame are skipped.
        if (pFrame != NULL && frames.Find(pFrame) == NULL)
            frames.AddTail(pFrame);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    CFile file;
    CFileException fileError;
    // A failed open happens before anything is cleared, so the current contents survive.
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fileError))
    {
        ReportFileError(&fileError, TEXT("The file could not be opened."));
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE);  // stays set when reading fails half-way
    try
    {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
        ar.Close();
    }
    catch (CException* e)
    {
        // Contents from a partial read are discarded.
        DeleteContents();
        ReportFileError(e, TEXT("The file could not be read."));
        e->Delete();
        return FALSE;
    }
    // Cleared only after the whole read succeeded.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    CFile file;
    CFileException fileError;
    // modeCreate empties an existing file before it is written.
    if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &fileError))
    {
        ReportFileError(&fileError, TEXT("The file could not be saved."));
        return FALSE;
    }
    try
    {
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
        ar.Close();
        file.Close();
    }
    catch (CException* e)
    {
        ReportFileError(e, TEXT("The file could not be saved."));
        e->Delete();
        return FALSE;  // the document stays modified
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Destroying the frames destroys the views, which would close the
    // document again when it is the last one: hold that off.
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    CPtrList frames;
    GetFrames(frames);
    for (POSITION pos = frames.GetHeadPosition(); pos != NULL;)
    {
        CFrameWnd* pFrame = (CFrameWnd*)frames.GetNext(pos);
        // Each frame gets PreCloseFrame before it is destroyed.
        PreCloseFrame(pFrame);
        pFrame->DestroyWindow();
    }
    // Restored only after all frames are gone.
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    // delete this comes last; nothing may follow it.
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString prompt = TEXT("Save changes to ") + m_strTitle + TEXT("?");
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION))
    {
    // Cancel stops the close; Yes continues only if the save works; No drops the changes and lets
    // the close go on.
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
    CPtrList frames;
    GetFrames(frames);
    for (POSITION pos = frames.GetHeadPosition(); pos != NULL;)
    {
        // Another frame still showing the document means no prompt; only its last frame asks to
        // save.
        if (frames.GetNext(pos) != pFrame)
            return TRUE;  // another frame still shows the document
    }
    return SaveModified();
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    CString path = lpszPathName != NULL ? CString(lpszPathName) : CString();
    // With no path, a save dialog asks for one, its default extension being filterExt without its
    // first character.
    if (path.IsEmpty())
    {
        CString ext;
        if (m_pDocTemplate != NULL)
            m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt);
        CFileDialog dialog(FALSE, ext.IsEmpty() ? NULL : (LPCTSTR)ext + 1,
                           m_strPathName.IsEmpty() ? m_strTitle : m_strPathName,
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        path = dialog.GetPathName();
    }
    if (!OnSaveDocument(path))
        return FALSE;
    // With bReplace FALSE a copy is written and the document keeps its path and title.
    if (bReplace)
        SetPathName(path);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    // A new document, or one whose file is read-only, asks for a name.
    DWORD dwAttributes = m_strPathName.IsEmpty() ? 0 : ::GetFileAttributes(m_strPathName);
    BOOL bReadOnly = dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return DoSave(m_strPathName.IsEmpty() || bReadOnly ? NULL : (LPCTSTR)m_strPathName);
}

void CDocument::OnFileClose()
{
    if (SaveModified())
        OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(NULL);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // When the document has no handler, its template gets a turn.
    return m_pDocTemplate != NULL && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---------------------------------------------------------------- CDocTemplate

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass), m_nIDResource(nIDResource)
{
    // The same resource ID also names the frame's resources and, for multi-document templates, the
    // menu and accelerators.
    m_strDocStrings.LoadString(nIDResource);
}

CDocTemplate::~CDocTemplate()
{
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString.Empty();
    int nStart = 0;
    // Skips index newlines, counting fields from 0: for "A\nB\nC", index 2 gives "C". FALSE when
    // the field is missing or empty.
    for (int i = 0; i < index; ++i)
    {
        nStart = m_strDocStrings.Find('\n', nStart);
        if (nStart < 0)
            return FALSE;
        ++nStart;
    }
    int nEnd = m_strDocStrings.Find('\n', nStart);
    rString = nEnd < 0 ? m_strDocStrings.Mid(nStart) : m_strDocStrings.Mid(nStart, nEnd - nStart);
    return !rString.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = NULL;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* pObject = m_pDocClass != NULL ? m_pDocClass->CreateObject() : NULL;
    CDocument* pDoc = DYNAMIC_DOWNCAST(CDocument, pObject);
    // A failed creation or a class that is not a CDocument is deleted and gives NULL.
    if (pDoc == NULL)
    {
        delete pObject;
        return NULL;
    }
    // AddDocument is virtual, so the subclass also files the document in its own list.
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    CCreateContext context;
    // The context carries the document, view class and template into LoadFrame.
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* pObject = m_pFrameClass != NULL ? m_pFrameClass->CreateObject() : NULL;
    CFrameWnd* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, pObject);
    if (pFrame == NULL)
    {
        delete pObject;
        return NULL;
    }
    // A frame whose window cannot be made deletes itself (PostNcDestroy).
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL, &context))
        return NULL;
    return pFrame;
}

CString CDocTemplate::GetDefaultName() const
{
    CString name;
    // A missing or empty docName field falls back to "Untitled".
    if (!GetDocString(name, docName))
        name = TEXT("Untitled");
    return name;
}

CFrameWnd* CDocTemplate::CreateFrameFor(CDocument* pDoc)
{
    // Until its frame stands, the document must not close itself.
    BOOL bAutoDelete = pDoc->m_bAutoDelete;
    pDoc->m_bAutoDelete = FALSE;
    CFrameWnd* pFrame = CreateNewFrame(pDoc, NULL);
    // Restored once the frame exists or failed, so a later last-view removal closes the document
    // as usual.
    pDoc->m_bAutoDelete = bAutoDelete;
    return pFrame;
}

BOOL CDocTemplate::NewOrOpen(CDocument* pDoc, LPCTSTR lpszPathName)
{
    // A NULL path makes a new untitled document.
    if (lpszPathName == NULL)
    {
        SetDefaultTitle(pDoc);
        return pDoc->OnNewDocument();
    }
    if (!pDoc->OnOpenDocument(lpszPathName))
        return FALSE;
    // The path is set only after the read succeeded.
    pDoc->SetPathName(lpszPathName);
    return TRUE;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified()
{
    for (POSITION pos = GetFirstDocPosition(); pos != NULL;)
    {
        // Stops at the first document whose prompt was cancelled.
        if (!GetNextDoc(pos)->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    for (POSITION pos = GetFirstDocPosition(); pos != NULL;)
        GetNextDoc(pos)->OnCloseDocument();  // the document leaves the list
}

// ---------------------------------------------------------------- CMultiDocTemplate

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_hMenuShared(NULL),
      m_hAccelTable(NULL), m_nUntitledCount(0)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    // The shared menu is loaded only when a menu resource with the ID exists.
    if (::FindResource(hInst, MAKEINTRESOURCE(nIDResource), RT_MENU) != NULL)
        m_hMenuShared = ::LoadMenu(hInst, MAKEINTRESOURCE(nIDResource));
    m_hAccelTable = ::LoadAccelerators(hInst, MAKEINTRESOURCE(nIDResource));
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    while (!m_docList.IsEmpty())
        delete (CDocument*)m_docList.GetHead();  // the destructor takes it off the list
    // Menu and accelerators are released after the documents.
    if (m_hMenuShared != NULL)
        ::DestroyMenu(m_hMenuShared);
    if (m_hAccelTable != NULL)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_docList.AddTail(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (POSITION pos = m_docList.Find(pDoc))
        m_docList.RemoveAt(pos);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDoc = CreateNewDocument();
    if (pDoc == NULL)
        return NULL;
    CFrameWnd* pFrame = CreateFrameFor(pDoc);
    if (pFrame == NULL)
    {
        // No view exists yet, so the document is deleted directly.
        delete pDoc;
        return NULL;
    }
    if (!NewOrOpen(pDoc, lpszPathName))
    {
        // Destroying the frame removes the last view, which deletes the document.
        pFrame->DestroyWindow();
        return NULL;
    }
    // The frame is shown only after the document is ready.
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDoc)
{
    TCHAR szNumber[16];
    // The counter only grows, so closing a document does not free its number: the first two new
    // documents get the default name followed by 1 and 2.
    wsprintf(szNumber, TEXT("%u"), ++m_nUntitledCount);
    pDoc->SetTitle(GetDefaultName() + szNumber);
}

// ---------------------------------------------------------------- CSingleDocTemplate

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass), m_pOnlyDoc(NULL)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // Deleting runs the document's destructor, whose RemoveDocument call clears m_pOnlyDoc.
    delete m_pOnlyDoc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    // A single-document template keeps only the latest document.
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = NULL;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDoc = m_pOnlyDoc;
    CFrameWnd* pFrame = NULL;
    BOOL bCreated = FALSE;
    if (pDoc != NULL)
    {
        // The existing document is reused, and the user may cancel the switch at the save prompt.
        if (!pDoc->SaveModified())
            return NULL;
        POSITION pos = pDoc->GetFirstViewPosition();
        if (pos != NULL)
            pFrame = pDoc->GetNextView(pos)->GetParentFrame();
    }
    else
    {
        pDoc = CreateNewDocument();
        if (pDoc == NULL)
            return NULL;
        bCreated = TRUE;
    }
    if (pFrame == NULL)
    {
        pFrame = CreateFrameFor(pDoc);
        if (pFrame == NULL)
        {
            // Only a document made in this call is deleted.
            if (bCreated)
                delete pDoc;
            return NULL;
        }
        // bCreated is TRUE when the document or the frame is new; a new document has no views, so
        // its frame is new as well.
        bCreated = TRUE;
    }
    if (!NewOrOpen(pDoc, lpszPathName))
    {
        // A new frame goes with its document; a reused one keeps the
        // document, emptied by the failed open.
        if (bCreated)
            pFrame->DestroyWindow();
        return NULL;
    }
    CWinThread* pThread = AfxGetThread();
    // A new frame becomes the thread's main window if there is none yet.
    if (bCreated && pThread != NULL && pThread->m_pMainWnd == NULL)
        pThread->m_pMainWnd = pFrame;
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDoc)
{
    pDoc->SetTitle(GetDefaultName());
}

// ---------------------------------------------------------------- CWinApp

BOOL CWinApp::SaveAllModified()
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos != NULL;)
    {
        // Stops at the first template whose save prompt was cancelled.
        if (!GetNextDocTemplate(pos)->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos != NULL;)
        GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    CString name(lpszFileName);
    CDocTemplate* pChosen = NULL;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos != NULL;)
    {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        CString ext;
        // The first template is the fallback; the first one whose filterExt ends the name,
        // ignoring case, with the name longer, wins: a filterExt of ".abc" takes "notes.ABC".
        if (pChosen == NULL)
            pChosen = pTemplate;
        if (pTemplate->GetDocString(ext, CDocTemplate::filterExt) && name.GetLength() > ext.GetLength() &&
            name.Right(ext.GetLength()).CompareNoCase(ext) == 0)
        {
            pChosen = pTemplate;
            break;
        }
    }
    return pChosen != NULL ? pChosen->OpenDocumentFile(lpszFileName) : NULL;
}

namespace
{
// Control ID of the list box in the chooser dialog.
const int kNewTypeList = 100;

// Asks which kind of document to make: the templates' file-new names in a
// list, the first one chosen. Its template is built in memory.
class CNewTypeDlg : public CDialog
{
public:
    explicit CNewTypeDlg(const std::vector<CDocTemplate*>& templates) : m_templates(templates)
    {
        // The header is written first, saying three items follow.
        AppendDialog(TEXT("New"), 3);
        AppendItem(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 7, 7, 120, 60,
                   kNewTypeList, 0x0083, TEXT(""));
        AppendItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 134, 7, 50, 14, IDOK, 0x0080, TEXT("OK"));
        AppendItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 134, 25, 50, 14, IDCANCEL, 0x0080, TEXT("Cancel"));
        // The template is a pointer into m_words, which must stay unchanged while the dialog
        // exists, so every Append call comes before this.
        InitModalIndirect((LPCDLGTEMPLATE)m_words.data(), AfxGetMainWnd());
    }
    // Set by OnOK; NULL when the dialog was cancelled.
    CDocTemplate* m_pChosen = NULL;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (size_t i = 0; i < m_templates.size(); ++i)
        {
            CString name;
            m_templates[i]->GetDocString(name, CDocTemplate::fileNewName);
            SendDlgItemMessage(kNewTypeList, LB_ADDSTRING, 0, (LPARAM)(LPCTSTR)name);
        }
        // The first entry starts selected, so OK works at once.
        SendDlgItemMessage(kNewTypeList, LB_SETCURSEL, 0);
        return TRUE;
    }
    void OnOK() override
    {
        int nChosen = (int)SendDlgItemMessage(kNewTypeList, LB_GETCURSEL);
        // LB_ERR (-1), with nothing selected, gives NULL.
        m_pChosen = nChosen >= 0 && nChosen < (int)m_templates.size() ? m_templates[nChosen] : NULL;
        CDialog::OnOK();
    }

private:
    void AppendText(LPCTSTR lpszText)
    {
        for (LPCTSTR p = lpszText;; ++p)
        {
            // Each character becomes one WORD of the template, the terminating 0 included.
            m_words.push_back((WORD)(BYTE)*p);
            if (*p == 0)
                break;
        }
    }
    void AppendDWord(DWORD dw)
    {
        // The low word goes first.
        m_words.push_back(LOWORD(dw));
        m_words.push_back(HIWORD(dw));
    }
    void AppendDialog(LPCTSTR lpszTitle, WORD nItems)
    {
        // Dialog style, then an extended style of 0.
        AppendDWord(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        AppendDWord(0);
        // Item count, x, y, width and height, then zero words for no menu and no class.
        m_words.insert(m_words.end(), { nItems, 0, 0, 191, 74, 0, 0 });  // position, size, no menu or class
        AppendText(lpszTitle);
        // The point size follows the title because DS_SETFONT is set, with the face name after it.
        m_words.push_back(8);
        AppendText(TEXT("MS Shell Dlg"));
    }
    void AppendItem(DWORD dwStyle, short x, short y, short cx, short cy, WORD nID, WORD nClassAtom, LPCTSTR lpszText)
    {
        // A zero WORD pads to a DWORD boundary when the count of words is odd.
        if (m_words.size() % 2)
            m_words.push_back(0);  // items start on a DWORD
        AppendDWord(dwStyle);
        AppendDWord(0);
        // 0xFFFF says a class atom follows instead of a class name.
        m_words.insert(m_words.end(), { (WORD)x, (WORD)y, (WORD)cx, (WORD)cy, nID, 0xFFFF, nClassAtom });
        AppendText(lpszText);
        m_words.push_back(0);  // no creation data
    }

    std::vector<CDocTemplate*> m_templates;
    std::vector<WORD> m_words;
};
}  // namespace

void CWinApp::OnFileNew()
{
    std::vector<CDocTemplate*> templates;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos != NULL;)
        templates.push_back(GetNextDocTemplate(pos));
    // With no templates nothing happens.
    if (templates.empty())
        return;
    CDocTemplate* pTemplate = templates.front();
    // The chooser appears only when more than one template exists.
    if (templates.size() > 1)
    {
        CNewTypeDlg dlg(templates);
        if (dlg.DoModal() != IDOK || dlg.m_pChosen == NULL)
            return;
        pTemplate = dlg.m_pChosen;
    }
    // A NULL path opens a new untitled document.
    pTemplate->OpenDocumentFile(NULL);
}

void CWinApp::OnFileOpen()
{
    CFileDialog dialog(TRUE, NULL, NULL, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TEXT("All Files (*.*)|*.*||"));
    // Nothing opens when the dialog is cancelled.
    if (dialog.DoModal() == IDOK)
        OpenDocumentFile(dialog.GetPathName());
}
