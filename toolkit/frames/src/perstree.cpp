/*
 * Holds a named tree of nodes, each with its own string key/value pairs and child list, and moves
 * it to and from storage through an SECPTNStrategy. Integers and booleans are kept as text, and
 * byte blocks as letters; blocks past the piece length are split into numbered piece keys plus a
 * count key. Save walks the tree depth first, writing each node's pairs and child names under its
 * path. Load reads them back and rebuilds children through each node's embedded SECPTNFactory,
 * which owns and deletes the objects it creates. A node must be through Create before it accepts
 * values or children.
 */
#include <frames/perstree.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNCREATE(SECPersistentTreeNode, CObject)

namespace
{
// Binary text longer than this is stored in pieces of this many letters.
const int kBinaryPieceLetters = 250;
// A split block under key K is stored as K_BinCount, holding the piece count, and as K_BinVal0,
// K_BinVal1 and so on, holding the letters.
const char kBinCountSuffix[] = "_BinCount";
const char kBinValueSuffix[] = "_BinVal";

// For key "Bar" and piece 2 this gives "Bar_BinVal2".
CString PieceKey(LPCTSTR lpszKey, int nPiece)
{
    CString strKey;
    strKey.Format("%s%s%d", lpszKey, kBinValueSuffix, nPiece);
    return strKey;
}

// Two letters per byte, low nibble first: 'A' + nibble.
CString BytesToLetters(const BYTE* pData, UINT nBytes)
{
    CString strLetters;
    // Each byte becomes two letters from 'A' to 'P'. For example 0x3C gives 'M' for its low nibble
    // 12 and 'D' for its high nibble 3, so "MD".
    LPTSTR p = strLetters.GetBufferSetLength((int)nBytes * 2);
    for (UINT i = 0; i < nBytes; ++i)
    {
        p[2 * i] = (char)('A' + (pData[i] & 15));
        p[2 * i + 1] = (char)('A' + (pData[i] >> 4));
    }
    strLetters.ReleaseBuffer((int)nBytes * 2);
    return strLetters;
}

// The bytes of the letters, or FALSE when a letter is outside 'A'..'P'.
// A trailing odd letter is ignored.
BOOL LettersToBytes(const CString& strLetters, CByteArray& bytes)
{
    int nBytes = strLetters.GetLength() / 2;
    bytes.SetSize(nBytes);
    for (int i = 0; i < nBytes; ++i)
    {
        // Decoding reverses it: "MD" gives low 12 and high 3, so 3 * 16 + 12 = 60. On FALSE the
        // array keeps its full size, with only the bytes before the bad letter set.
        int low = strLetters[2 * i] - 'A', high = strLetters[2 * i + 1] - 'A';
        if (low < 0 || low > 15 || high < 0 || high > 15)
            return FALSE;
        bytes[i] = (BYTE)(high * 16 + low);
    }
    return TRUE;
}
}  // namespace

SECPTNFactory::~SECPTNFactory()
{
    // Deletes each object the factory created and still lists. A node deleted elsewhere without
    // DeleteNode would leave a stale pointer here.
    for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
        delete (CObject*)m_objects.GetNext(pos);
}

CObject* SECPTNFactory::CreateObject(CRuntimeClass* pClass)
{
    // An object is recorded for later deletion only when creation succeeded; a NULL class gives
    // NULL.
    CObject* pObject = pClass != NULL ? pClass->CreateObject() : NULL;
    if (pObject != NULL)
        m_objects.AddTail(pObject);
    return pObject;
}

SECPersistentTreeNode* SECPTNFactory::CreateNode(LPCTSTR lpszName, SECPersistentTreeNode* pParent,
                                                 CRuntimeClass* pClass)
{
    // No class means a plain SECPersistentTreeNode; a class not derived from it is refused with
    // NULL.
    if (pClass == NULL)
        pClass = RUNTIME_CLASS(SECPersistentTreeNode);
    if (!pClass->IsDerivedFrom(RUNTIME_CLASS(SECPersistentTreeNode)))
        return NULL;
    SECPersistentTreeNode* pNode = (SECPersistentTreeNode*)CreateObject(pClass);
    // A node whose Create reports any flag, such as a duplicate child name under pParent, is
    // deleted again and NULL is returned.
    if (pNode != NULL && pNode->Create(lpszName, pParent) != 0)
    {
        DeleteNode(pNode);
        return NULL;
    }
    return pNode;
}

BOOL SECPTNFactory::DeleteNode(SECPersistentTreeNode* pNode)
{
    // Only nodes this factory created and still lists are deleted. Any other pointer, or NULL,
    // gives FALSE and is left alone.
    POSITION pos = pNode != NULL ? m_objects.Find(pNode) : NULL;
    if (pos == NULL)
        return FALSE;
    m_objects.RemoveAt(pos);
    delete pNode;
    return TRUE;
}

SECPersistentTreeNode::SECPersistentTreeNode() : m_pParent(NULL), m_children(10), m_pairs(10), m_bCreated(FALSE)
{
}

SECPersistentTreeNode::~SECPersistentTreeNode()
{
    for (POSITION pos = m_pairs.GetHeadPosition(); pos != NULL;)
        delete (SECPersTreeNodeKeyValuePair*)m_pairs.GetNext(pos);
    // The embedded factory then deletes the children that Load made.
}

DWORD SECPersistentTreeNode::Create(LPCTSTR lpszName, SECPersistentTreeNode* pParent)
{
    // Problems are gathered as flags, so an already created node given no name returns
    // kPTNAlreadyCreated | kPTNNoName.
    DWORD dwResult = 0;
    if (m_bCreated)
        dwResult |= kPTNAlreadyCreated;
    if (lpszName == NULL || *lpszName == '\0')
        dwResult |= kPTNNoName;
    if (dwResult != 0)
        return dwResult;
    // Name and parent are set before the parent accepts the child. When AddChild refuses, they
    // stay set while m_bCreated stays FALSE, and a later Create may try again.
    m_strName = lpszName;
    m_pParent = pParent;
    if (pParent != NULL)
    {
        DWORD dwAdded = pParent->AddChild(this);
        // Any parent refusal other than a duplicate name, such as a parent not yet created, is
        // reported as kPTNFailed.
        if (dwAdded != 0)
            return (dwAdded & kPTNChildExists) ? kPTNChildExists : kPTNFailed;
    }
    m_bCreated = TRUE;
    return 0;
}

DWORD SECPersistentTreeNode::SetKeyValue(LPCTSTR lpszKey, int nValue, BOOL bOverwrite)
{
    char text[16];
    // Sixteen characters hold any 32-bit int in decimal with its sign and terminator.
    snprintf(text, sizeof text, "%d", nValue);
    return SetKeyValue(lpszKey, text, bOverwrite);
}

DWORD SECPersistentTreeNode::SetKeyValue(LPCTSTR lpszKey, LPCTSTR lpszValue, BOOL bOverwrite)
{
    // All failures are collected as flags before anything changes; overwriting an existing key
    // needs bOverwrite.
    SECPersTreeNodeKeyValuePair* pPair = FindKeyValuePair(lpszKey);
    DWORD dwResult = 0;
    if (!m_bCreated)
        dwResult |= kPTNNotCreated;
    if (lpszKey == NULL || *lpszKey == '\0')
        dwResult |= kPTNEmptyKey;
    if (pPair != NULL && !bOverwrite)
        dwResult |= kPTNKeyExists;
    if (dwResult != 0)
        return dwResult;
    // A NULL value overwrites with an empty string.
    if (pPair != NULL)
        pPair->m_strValue = lpszValue != NULL ? lpszValue : "";
    else
        m_pairs.AddTail(new SECPersTreeNodeKeyValuePair(lpszKey, lpszValue));

    // The value replaces a block stored split under the key.
    CString strCountKey = CString(lpszKey) + kBinCountSuffix;
    int nPieces = 0;
    // When the key also had a split block, its count key and all its piece keys are removed. A
    // later binary read then finds this text instead of the old pieces.
    if (GetKeyValue(strCountKey, nPieces) == 0)
    {
        RemoveKey(strCountKey);
        RemovePieces(lpszKey, 0, nPieces);
    }
    return 0;
}

DWORD SECPersistentTreeNode::SetKeyValue(LPCTSTR lpszKey, bool bValue, BOOL bOverwrite)
{
    // Stored as the text True or False; the bool reader compares without regard to case.
    return SetKeyValue(lpszKey, bValue ? "True" : "False", bOverwrite);
}

DWORD SECPersistentTreeNode::SetKeyValue(LPCTSTR lpszKey, const BYTE* pData, UINT nBytes, BOOL bOverwrite)
{
    // Null data is refused before the other checks. Otherwise a node not yet created and an empty
    // key are reported together as flags.
    if (pData == NULL)
        return kPTNNoData;
    if (!m_bCreated || lpszKey == NULL || *lpszKey == '\0')
        return (m_bCreated ? 0 : kPTNNotCreated) | (lpszKey == NULL || *lpszKey == '\0' ? kPTNEmptyKey : 0);
    // For example, 300 bytes give 600 letters, above the 250-letter limit, so they are split; 125
    // bytes or fewer are stored as one text value.
    CString strLetters = BytesToLetters(pData, nBytes);
    // Stored whole, as text: that drops what an earlier, longer block left.
    if (strLetters.GetLength() <= kBinaryPieceLetters)
        return SetKeyValue(lpszKey, (LPCTSTR)strLetters, bOverwrite);

    // The pieces an earlier, longer block left beyond this one's go.
    CString strCountKey = CString(lpszKey) + kBinCountSuffix;
    int nOldPieces = 0;
    GetKeyValue(strCountKey, nOldPieces);
    // Rounds up: 600 letters give (600 + 249) / 250 = 3 pieces, the last holding 100 letters.
    int nPieces = (strLetters.GetLength() + kBinaryPieceLetters - 1) / kBinaryPieceLetters;
    // The count is written first; if that fails, no piece is written.
    DWORD dwResult = SetKeyValue(strCountKey, nPieces, TRUE);
    if (dwResult != 0)
        return dwResult;
    for (int i = 0; i < nPieces; ++i)
        SetKeyValue(PieceKey(lpszKey, i), (LPCTSTR)strLetters.Mid(i * kBinaryPieceLetters, kBinaryPieceLetters), TRUE);
    // With 3 new pieces over 5 old ones this removes pieces 3 and 4; with fewer old pieces the
    // range is empty.
    RemovePieces(lpszKey, nPieces, nOldPieces);
    return 0;
}

DWORD SECPersistentTreeNode::GetKeyValue(LPCTSTR lpszKey, CString& strValue, LPCTSTR lpszDefault)
{
    // The default is set first, so a missing key leaves it in strValue alongside kPTNKeyNotFound.
    strValue = lpszDefault;
    SECPersTreeNodeKeyValuePair* pPair = FindKeyValuePair(lpszKey);
    if (pPair == NULL)
        return kPTNKeyNotFound;
    strValue = pPair->m_strValue;
    return 0;
}

DWORD SECPersistentTreeNode::GetKeyValue(LPCTSTR lpszKey, int& nValue, int nDefault)
{
    long lValue;
    // Read through the long version and narrowed to int; text that is not a number reads as 0, as
    // atol gives.
    DWORD dwResult = GetKeyValue(lpszKey, lValue, nDefault);
    nValue = (int)lValue;
    return dwResult;
}

DWORD SECPersistentTreeNode::GetKeyValue(LPCTSTR lpszKey, long& lValue, long lDefault)
{
    lValue = lDefault;
    CString strValue;
    DWORD dwResult = GetKeyValue(lpszKey, strValue);
    if (dwResult == 0)
        lValue = atol(strValue);
    return dwResult;
}

DWORD SECPersistentTreeNode::GetKeyValue(LPCTSTR lpszKey, bool& bValue, bool bDefault)
{
    // Only TRUE, in any letter case, reads as true. Any other stored text reads as false and still
    // returns 0.
    bValue = bDefault;
    CString strValue;
    DWORD dwResult = GetKeyValue(lpszKey, strValue);
    if (dwResult == 0)
    {
        strValue.MakeUpper();
        bValue = strValue == "TRUE";
    }
    return dwResult;
}

DWORD SECPersistentTreeNode::GetKeyValue(LPCTSTR lpszKey, BYTE** ppData, UINT* pnBytes)
{
    // *ppData is cleared here, so it stays NULL on each failure after this check.
    if (ppData == NULL || pnBytes == NULL)
        return kPTNNoData;
    *ppData = NULL;
    CString strLetters;
    int nPieces = 0;
    // A count key means the block is split. Its pieces are joined in order, and a missing piece
    // fails the whole read.
    if (GetKeyValue(CString(lpszKey) + kBinCountSuffix, nPieces) == 0)
    {
        for (int i = 0; i < nPieces; ++i)
        {
            SECPersTreeNodeKeyValuePair* pPiece = FindKeyValuePair(PieceKey(lpszKey, i));
            if (pPiece == NULL)
                return kPTNFailed;
            strLetters += pPiece->m_strValue;
        }
    }
    else
    {
        DWORD dwResult = GetKeyValue(lpszKey, strLetters);
        if (dwResult != 0)
            return dwResult;
    }
    CByteArray bytes;
    // An empty stored text also counts as failure.
    if (strLetters.IsEmpty() || !LettersToBytes(strLetters, bytes))
        return kPTNFailed;
    *ppData = new BYTE[bytes.GetSize()];
    for (int i = 0; i < bytes.GetSize(); ++i)
        (*ppData)[i] = bytes[i];
    *pnBytes = (UINT)bytes.GetSize();
    return 0;
}

BOOL SECPersistentTreeNode::Save(SECPTNStrategy* pStrategy)
{
    if (!m_bCreated || pStrategy == NULL)
        return FALSE;
    // The path lists this node first and the root last, as GetPath builds it.
    CStringList path, childNames;
    GetPath(path);
    for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
        childNames.AddTail(((SECPersistentTreeNode*)m_children.GetNext(pos))->m_strName);

    // Each node is written as BeginNode, then its pairs in insertion order, then its child names.
    // Its children are then saved depth first.
    pStrategy->BeginNode(path);
    for (POSITION pos = m_pairs.GetHeadPosition(); pos != NULL;)
    {
        SECPersTreeNodeKeyValuePair* pPair = (SECPersTreeNodeKeyValuePair*)m_pairs.GetNext(pos);
        pStrategy->WriteValue(path, pPair->m_strKey, pPair->m_strValue);
    }
    pStrategy->WriteChildNames(path, childNames);

    BOOL bAllSaved = TRUE;
    // A failing child does not stop its siblings; the result is FALSE if any node in the subtree
    // failed.
    for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
        if (!((SECPersistentTreeNode*)m_children.GetNext(pos))->Save(pStrategy))
            bAllSaved = FALSE;
    return bAllSaved;
}

BOOL SECPersistentTreeNode::Load(SECPTNStrategy* pStrategy)
{
    if (!m_bCreated || pStrategy == NULL)
        return FALSE;
    CStringList path, childNames, keys, values;
    GetPath(path);
    // The strategy fills the child names and parallel key and value lists for this path. Pairs are
    // matched by position and stop at the shorter list.
    if (!pStrategy->ReadNode(path, childNames, keys, values))
        return FALSE;
    POSITION posValue = values.GetHeadPosition();
    for (POSITION pos = keys.GetHeadPosition(); pos != NULL && posValue != NULL;)
    {
        const CString& strKey = keys.GetNext(pos);
        // Loaded values overwrite same-named keys already in memory, and the count and piece keys
        // of split blocks come back as ordinary pairs.
        SetKeyValue(strKey, (LPCTSTR)values.GetNext(posValue), TRUE);
    }
    for (POSITION pos = childNames.GetHeadPosition(); pos != NULL;)
    {
        // Children are made through this node's factory, which owns them. A name already among the
        // children makes CreateNode return NULL, and that child is skipped. Child load results are
        // not checked, so TRUE only reflects this node's own read.
        SECPersistentTreeNode* pChild = m_factory.CreateNode(childNames.GetNext(pos), this);
        if (pChild != NULL)
            pChild->Load(pStrategy);
    }
    return TRUE;
}

DWORD SECPersistentTreeNode::AddChild(SECPersistentTreeNode* pChild)
{
    if (!m_bCreated)
        return kPTNNotCreated;
    // A NULL child is reported as kPTNNoName.
    if (pChild == NULL)
        return kPTNNoName;
    // Sibling names are unique and compared with case.
    if (FindChild(pChild->m_strName) != NULL)
        return kPTNChildExists;
    m_children.AddTail(pChild);
    return 0;
}

SECPersistentTreeNode* SECPersistentTreeNode::FindChild(LPCTSTR lpszName) const
{
    if (lpszName == NULL || *lpszName == '\0')
        return NULL;
    for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
    {
        SECPersistentTreeNode* pChild = (SECPersistentTreeNode*)m_children.GetNext(pos);
        if (strcmp(pChild->m_strName, lpszName) == 0)
            return pChild;
    }
    return NULL;
}

SECPersistentTreeNode::SECPersTreeNodeKeyValuePair* SECPersistentTreeNode::FindKeyValuePair(LPCTSTR lpszKey) const
{
    // Keys are matched exactly, case included; an empty or NULL key never matches.
    if (lpszKey == NULL || *lpszKey == '\0')
        return NULL;
    for (POSITION pos = m_pairs.GetHeadPosition(); pos != NULL;)
    {
        SECPersTreeNodeKeyValuePair* pPair = (SECPersTreeNodeKeyValuePair*)m_pairs.GetNext(pos);
        if (strcmp(pPair->m_strKey, lpszKey) == 0)
            return pPair;
    }
    return NULL;
}

void SECPersistentTreeNode::GetPath(CStringList& path) const
{
    // For a node C under B under root A, the list is C, B, A.
    path.RemoveAll();
    for (const SECPersistentTreeNode* pNode = this; pNode != NULL; pNode = pNode->m_pParent)
        path.AddTail(pNode->m_strName);
}

void SECPersistentTreeNode::RemovePieces(LPCTSTR lpszKey, int nFirst, int nEnd)
{
    // Removes piece keys from nFirst up to but not including nEnd; absent pieces are passed over
    // by RemoveKey.
    for (int i = nFirst; i < nEnd; ++i)
        RemoveKey(PieceKey(lpszKey, i));
}

void SECPersistentTreeNode::RemoveKey(const CString& strKey)
{
    for (POSITION pos = m_pairs.GetHeadPosition(); pos != NULL;)
    {
        // The position is kept before GetNext moves on, so RemoveAt gets this pair's own node;
        // only the first match is removed.
        POSITION posPair = pos;
        SECPersTreeNodeKeyValuePair* pPair = (SECPersTreeNodeKeyValuePair*)m_pairs.GetNext(pos);
        if (pPair->m_strKey == strKey)
        {
            m_pairs.RemoveAt(posPair);
            delete pPair;
            return;
        }
    }
}
