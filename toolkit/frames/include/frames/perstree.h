// SECPersistentTreeNode: a tree of named nodes, each holding an ordered list
// of key/value pairs whose values are text, written to and read from any
// store of named sections through a storage strategy (SECPTNStrategy).
//
// GUARANTEES
// - Results are bit codes, 0 for success; several failed checks of one call
//   come back together (a node not created and an empty key: 2 | 8 = 10).
// - A key keeps its place in the list when its value is replaced, and
//   appears once.
// - Typed values are stored as text: integers in decimal, booleans as "True"
//   or "False" (read back TRUE when the text upper-cased is "TRUE"), bytes as
//   two letters 'A'..'P' each, low nibble first. Binary text longer than 250
//   letters is stored split: the pieces (250 letters each but the last)
//   under "<key>_BinVal0", "<key>_BinVal1", ..., their count under
//   "<key>_BinCount". A 125-byte block is stored whole, a 126-byte block in
//   two pieces. Writing a block, or a plain value, drops the pieces and
//   count left by an earlier, longer block under the same key, so the read
//   gives what was written last.
// - Reading a block fails with kPTNFailed, and hands out no buffer, when a
//   piece is missing or a letter is outside 'A'..'P': the bytes never come
//   back shifted or altered. A trailing odd letter is ignored.
// - Save writes this node and all its descendants, every child even after
//   one failed, and is TRUE only when all of them saved. Load reads this
//   node's values and children by name; a child whose name is taken is
//   skipped.
//
// OWNERSHIP
// - A node belongs to the factory that created it: its parent's embedded
//   factory when Load made it, else the caller's. Destroying a node deletes
//   its pairs and everything its own factory created; its list of children
//   only refers to them. Binary reads hand out a buffer that the caller
//   frees with delete[].
//
// LIMITS
// - GUI-thread objects; no lock. Pairs and children are only added, except
//   the stale pieces of a binary value.
#pragma once

#include <framework/framework.h>

class SECPersistentTreeNode;

// Result bits of the tree's operations.
enum : DWORD
{
    kPTNAlreadyCreated = 1,
    kPTNNotCreated = 2,
    kPTNNoName = 4,        // empty node name, or no child node given
    kPTNEmptyKey = 8,
    kPTNKeyExists = 16,    // and overwriting was not allowed
    kPTNChildExists = 32,
    kPTNKeyNotFound = 64,
    kPTNNoData = 128,      // no data pointer for a binary value
    kPTNBinaryToText = 256,
    kPTNFailed = 65535,    // the parent refused the node, or stored text is no binary value
};

// The store behind Save and Load. Paths list node names leaf first, up to the root.
class SECPTNStrategy
{
public:
    virtual ~SECPTNStrategy() {}
    virtual BOOL BeginNode(const CStringList& path) = 0;
    virtual BOOL WriteValue(const CStringList& path, const CString& strKey, const CString& strValue) = 0;
    virtual BOOL WriteChildNames(const CStringList& path, const CStringList& childNames) = 0;
    // The child names, keys and values (in the order of the keys) written for path.
    virtual BOOL ReadNode(const CStringList& path, CStringList& childNames, CStringList& keys,
                          CStringList& values) = 0;
};

// Creates nodes (or any dynamically creatable objects) and owns them.
class SECPTNFactory
{
public:
    SECPTNFactory() : m_objects(10) {}
    virtual ~SECPTNFactory();

    CObject* CreateObject(CRuntimeClass* pClass);
    // A created node (Create with the name and parent), or NULL when Create failed.
    SECPersistentTreeNode* CreateNode(LPCTSTR lpszName, SECPersistentTreeNode* pParent = NULL,
                                      CRuntimeClass* pClass = NULL);
    // FALSE when the node is NULL or not made by this factory.
    BOOL DeleteNode(SECPersistentTreeNode* pNode);

private:
    CPtrList m_objects;

    SECPTNFactory(const SECPTNFactory&) = delete;
    SECPTNFactory& operator=(const SECPTNFactory&) = delete;
};

class SECPersistentTreeNode : public CObject
{
    DECLARE_DYNCREATE(SECPersistentTreeNode)
public:
    class SECPersTreeNodeKeyValuePair : public CObject
    {
    public:
        SECPersTreeNodeKeyValuePair(const CString& strKey, const CString& strValue)
            : m_strKey(strKey), m_strValue(strValue)
        {
        }
        CString m_strKey;
        CString m_strValue;
    };

    SECPersistentTreeNode();
    ~SECPersistentTreeNode() override;

    virtual DWORD Create(LPCTSTR lpszName, SECPersistentTreeNode* pParent = NULL);
    virtual DWORD SetKeyValue(LPCTSTR lpszKey, int nValue, BOOL bOverwrite = TRUE);
    virtual DWORD SetKeyValue(LPCTSTR lpszKey, LPCTSTR lpszValue, BOOL bOverwrite = TRUE);
    virtual DWORD SetKeyValue(LPCTSTR lpszKey, bool bValue, BOOL bOverwrite = TRUE);
    virtual DWORD SetKeyValue(LPCTSTR lpszKey, const BYTE* pData, UINT nBytes, BOOL bOverwrite = TRUE);
    // Each read first sets the out value to the default.
    virtual DWORD GetKeyValue(LPCTSTR lpszKey, CString& strValue, LPCTSTR lpszDefault = "");
    virtual DWORD GetKeyValue(LPCTSTR lpszKey, int& nValue, int nDefault = 0);
    virtual DWORD GetKeyValue(LPCTSTR lpszKey, long& lValue, long lDefault = 0);
    virtual DWORD GetKeyValue(LPCTSTR lpszKey, bool& bValue, bool bDefault = false);
    // *ppData is NULL, or a new buffer of *pnBytes bytes that the caller frees with delete[].
    virtual DWORD GetKeyValue(LPCTSTR lpszKey, BYTE** ppData, UINT* pnBytes);
    virtual BOOL Save(SECPTNStrategy* pStrategy);
    virtual BOOL Load(SECPTNStrategy* pStrategy);
    virtual DWORD AddChild(SECPersistentTreeNode* pChild);

    CString GetName() const { return m_strName; }
    SECPersistentTreeNode* GetParent() const { return m_pParent; }
    BOOL IsCreated() const { return m_bCreated; }
    // Matches byte for byte (case counts); NULL for an empty name or none.
    SECPersistentTreeNode* FindChild(LPCTSTR lpszName) const;
    SECPersTreeNodeKeyValuePair* FindKeyValuePair(LPCTSTR lpszKey) const;
    // This node's name, then its parent's, up to the root.
    void GetPath(CStringList& path) const;
    // The pairs in order (key, value).
    int GetKeyCount() const { return m_pairs.GetCount(); }
    POSITION GetFirstKeyPosition() const { return m_pairs.GetHeadPosition(); }
    SECPersTreeNodeKeyValuePair* GetNextKeyValuePair(POSITION& pos) const
    {
        return (SECPersTreeNodeKeyValuePair*)m_pairs.GetNext(pos);
    }
    int GetChildCount() const { return m_children.GetCount(); }
    POSITION GetFirstChildPosition() const { return m_children.GetHeadPosition(); }
    SECPersistentTreeNode* GetNextChild(POSITION& pos) const { return (SECPersistentTreeNode*)m_children.GetNext(pos); }

private:
    // Removes the pair of the key, when there is one.
    void RemoveKey(const CString& strKey);
    // Removes the pieces nFirst to nEnd - 1 of a block stored split under the key.
    void RemovePieces(LPCTSTR lpszKey, int nFirst, int nEnd);

    CString m_strName;
    SECPersistentTreeNode* m_pParent;
    SECPTNFactory m_factory;
    CPtrList m_children;
    CPtrList m_pairs;
    BOOL m_bCreated;
};
