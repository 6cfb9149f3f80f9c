// Persistent tree: result codes, typed values as text, binary values in
// pieces, and a tree saved to a store and loaded back.
#include <frames/perstree.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// A store kept in memory, by path ("Root/Child/Leaf").
class MemoryStrategy : public SECPTNStrategy
{
public:
    // One saved node: its children's names in the order they were written, and its keys and values
    // as two parallel vectors. WriteValue always grows both vectors together, so ReadNode can pair
    // them by index.
    struct Record
    {
        std::vector<std::string> childNames, keys, values;
    };

    // Joins the path from tail to head with '/'. A path lists the node first and the root last, as
    // GetPath shows, so the key reads root first: Deep's path gives "DockState/Bar-1/Deep".
    static std::string Key(const CStringList& path)
    {
        std::string key;
        for (POSITION pos = path.GetTailPosition(); pos != NULL;)
        {
            key += path.GetPrev(pos);
            if (pos != NULL)
                key += "/";
        }
        return key;
    }
    // Starting a node replaces any record under that path, so saving the same tree twice doesn't
    // pile up duplicate keys or children.
    BOOL BeginNode(const CStringList& path) override
    {
        m_records[Key(path)] = Record();
        return TRUE;
    }
    // Each call appends, keeping the order in which the node writes its pairs; operator[] creates
    // the record if BeginNode was not called first.
    BOOL WriteValue(const CStringList& path, const CString& strKey, const CString& strValue) override
    {
        m_records[Key(path)].keys.push_back((LPCTSTR)strKey);
        m_records[Key(path)].values.push_back((LPCTSTR)strValue);
        return TRUE;
    }
    // Appends in list order; the load test later checks this vector and extends it.
    BOOL WriteChildNames(const CStringList& path, const CStringList& childNames) override
    {
        for (POSITION pos = childNames.GetHeadPosition(); pos != NULL;)
            m_records[Key(path)].childNames.push_back((LPCTSTR)childNames.GetNext(pos));
        return TRUE;
    }
    // Appends to the caller's lists without clearing them. An unknown path returns FALSE, which is
    // how Load fails for a node that was never saved.
    BOOL ReadNode(const CStringList& path, CStringList& childNames, CStringList& keys, CStringList& values) override
    {
        auto found = m_records.find(Key(path));
        if (found == m_records.end())
            return FALSE;
        for (const std::string& name : found->second.childNames)
            childNames.AddTail(name.c_str());
        for (size_t i = 0; i < found->second.keys.size(); ++i)
        {
            keys.AddTail(found->second.keys[i].c_str());
            values.AddTail(found->second.values[i].c_str());
        }
        return TRUE;
    }

    // Public so tests can read what Save wrote and add entries before Load.
    std::map<std::string, Record> m_records;
};

// The node's pairs as "key=value" in list order.
std::vector<std::string> Pairs(const SECPersistentTreeNode& node)
{
    std::vector<std::string> pairs;
    // GetNextKeyValuePair gives the pair at pos and moves pos on, so the loop ends when pos
    // reaches NULL after the last pair.
    for (POSITION pos = node.GetFirstKeyPosition(); pos != NULL;)
    {
        auto* pPair = node.GetNextKeyValuePair(pos);
        pairs.push_back(std::string(pPair->m_strKey) + "=" + std::string(pPair->m_strValue));
    }
    return pairs;
}

// Deterministic bytes: byte i is (i * 37 + 11) mod 256, so the first three are 11, 48 and 85.
// Blocks of different lengths share a prefix, and a read-back can be compared byte for byte.
std::vector<BYTE> Block(size_t size)
{
    std::vector<BYTE> block(size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (BYTE)(i * 37 + 11);
    return block;
}

// Failed calls return a DWORD code rather than a BOOL. A call that fails two checks expects a
// different code than either check alone: 10 for the uncreated node with an empty key, against 2
// for adding a child to that node.
TEST(PersistentTreeTest, CodesReportEveryFailedCheck)
{
    SECPTNFactory factory;
    SECPersistentTreeNode loose;
    SECPersistentTreeNode* pRoot = factory.CreateNode("Root");
    ASSERT_NE(nullptr, pRoot);
    ASSERT_NE(nullptr, factory.CreateNode("Child", pRoot));
    // This is the value that the later non-overwriting write must leave in place; it is checked
    // after the table.
    pRoot->SetKeyValue("Key", "old");
    BYTE* pData = NULL;
    UINT nBytes = 0;
    SECPersistentTreeNode twice, unnamed, sameName;
    // Created once here, so the table's Create("") fails both as a second Create and for the empty
    // name.
    twice.Create("Twice");
    // Each code comes from a call made while the array is built. Braced initialisers run in order,
    // so later cases see what earlier ones did, such as unnamed's failed Create before it is added
    // as a child.
    struct
    {
        const char* name;
        DWORD code;
        DWORD expected;
    } const cases[] = {
        { "value on a node not created, empty key", loose.SetKeyValue("", "v"), 10 },
        { "existing key without overwriting", pRoot->SetKeyValue("Key", "new", FALSE), 16 },
        { "created twice, then with no name", twice.Create(""), 5 },
        { "no name", unnamed.Create(""), 4 },
        { "a child's name taken", sameName.Create("Child", pRoot), 32 },
        { "child of a node not created", loose.AddChild(&unnamed), 2 },
        { "no child", pRoot->AddChild(NULL), 4 },
        { "missing key", pRoot->GetKeyValue("Missing", &pData, &nBytes), 64 },
        { "no data", pRoot->SetKeyValue("Bytes", (const BYTE*)NULL, 4u), 128 },
        { "binary of a node not created", loose.SetKeyValue("", Block(300).data(), 300u), 10 },
        { "text that is no binary value", pRoot->GetKeyValue("Key", &pData, &nBytes), 65535 },
    };
    // Codes are compared exactly, so a call that also reported an unexpected check would fail
    // here.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.code) << c.name;
    CString value;
    // The refused overwrite left the old text.
    EXPECT_EQ(0u, pRoot->GetKeyValue("Key", value));
    EXPECT_EQ(CString("old"), value);
    // The failed binary read of a text value left the out pointer null, so nothing needs freeing.
    EXPECT_EQ(nullptr, pData);
    // The name Child is still taken, and sameName's failed Create added nothing, so the root keeps
    // its one child.
    EXPECT_EQ(nullptr, factory.CreateNode("Child", pRoot));
    EXPECT_EQ(1, pRoot->GetChildCount());
}

// Numbers and booleans are kept as text: ints in decimal, booleans as True and False.
TEST(PersistentTreeTest, TypedValuesAreStoredAsTextAndReadBack)
{
    SECPersistentTreeNode node;
    ASSERT_EQ(0u, node.Create("Node"));
    node.SetKeyValue("Int", -42);
    node.SetKeyValue("Bool", true);
    node.SetKeyValue("Off", false);
    node.SetKeyValue("Int", 1234567);  // replaced in place
    // Keys named after their values, to show which texts read back as true.
    for (const char* text : { "true", "TRUE", "1", "yes" })
        node.SetKeyValue(text, text);
    // Replacing Int kept its first place; the other pairs follow in insertion order.
    EXPECT_EQ((std::vector<std::string>{ "Int=1234567", "Bool=True", "Off=False", "true=true", "TRUE=TRUE", "1=1",
                                         "yes=yes" }),
              Pairs(node));
    int n = 0;
    long l = 0;
    EXPECT_EQ(0u, node.GetKeyValue("Int", n));
    EXPECT_EQ(1234567, n);
    EXPECT_EQ(0u, node.GetKeyValue("Int", l));
    EXPECT_EQ(1234567L, l);
    // A missing key returns 64 and also stores the given default, 9, in the out value.
    EXPECT_EQ(64u, node.GetKeyValue("Missing", n, 9));
    EXPECT_EQ(9, n);
    struct
    {
        const char* key;
        bool value;
    } const booleans[] = { { "Bool", true }, { "Off", false }, { "true", true }, { "TRUE", true }, { "1", false },
                           { "yes", false } };
    // Each read starts from the opposite value, so a pass proves the read wrote it. The expected
    // results show that "true" in any case reads as true, while "1" and "yes" read as false.
    for (const auto& b : booleans)
    {
        bool value = !b.value;
        EXPECT_EQ(0u, node.GetKeyValue(b.key, value)) << b.key;
        EXPECT_EQ(b.value, value) << b.key;
    }
}

// Each byte becomes two letters. Up to 125 bytes (250 letters) sit under the key itself. Larger
// values get a Buttons_BinCount pair followed by Buttons_BinVal0, 1, and so on, each piece holding
// at most 250 letters.
TEST(PersistentTreeTest, BinaryValuesOver250LettersAreStoredInPieces)
{
    // For example, 126 bytes make 252 letters, split 250 + 2, and 600 bytes make 1200 letters,
    // split into four pieces of 250 and one of 200.
    struct
    {
        size_t bytes;
        std::vector<int> pieceLetters;  // empty: stored under the key itself
    } const cases[] = {
        { 1, {} },
        { 125, {} },
        { 126, { 250, 2 } },
        { 600, { 250, 250, 250, 250, 200 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        SECPersistentTreeNode node;
        node.Create("Node");
        std::vector<BYTE> block = Block(c.bytes);
        ASSERT_EQ(0u, node.SetKeyValue("Buttons", block.data(), (UINT)block.size()));
        std::vector<std::string> pairs = Pairs(node);
        if (c.pieceLetters.empty())
        {
            ASSERT_EQ(1u, pairs.size());
            // The single pair is "Buttons=" (8 characters) plus two letters per byte, so 125 bytes
            // give 8 + 250 = 258.
            EXPECT_EQ(8 + 2 * c.bytes, pairs[0].size());
        }
        else
        {
            ASSERT_EQ(1 + c.pieceLetters.size(), pairs.size());
            // The count pair comes first and gives the number of pieces.
            EXPECT_EQ("Buttons_BinCount=" + std::to_string(c.pieceLetters.size()), pairs[0]);
            for (size_t i = 0; i < c.pieceLetters.size(); ++i)
            {
                size_t equals = pairs[1 + i].find('=');
                EXPECT_EQ("Buttons_BinVal" + std::to_string(i), pairs[1 + i].substr(0, equals));
                // The letters after the first '=' give the piece's length.
                EXPECT_EQ(c.pieceLetters[i], (int)(pairs[1 + i].size() - equals - 1));
            }
        }
        BYTE* pData = NULL;
        UINT nBytes = 0;
        // Reading under the plain key reassembles the pieces into one array, which the test frees
        // with delete[].
        ASSERT_EQ(0u, node.GetKeyValue("Buttons", &pData, &nBytes));
        EXPECT_EQ(block, std::vector<BYTE>(pData, pData + nBytes));
        delete[] pData;
    }
}

// Each byte is written as 'A' plus its low nibble, then 'A' plus its high nibble. So 0x1F gives P
// (15) then B (1), and 0xA5 gives F (5) then K (10).
TEST(PersistentTreeTest, BinaryLettersLowNibbleFirst)
{
    SECPersistentTreeNode node;
    node.Create("Node");
    const BYTE bytes[] = { 0x00, 0x1F, 0xF0, 0xA5 };
    node.SetKeyValue("Bytes", bytes, 4u);
    CString text;
    // Reading a binary value as a string returns its letters unchanged.
    node.GetKeyValue("Bytes", text);
    EXPECT_EQ(CString("AAPBAPFK"), text);
}

// A 300-byte block takes 600 letters in three pieces of 250, 250 and 100. Each case then spoils
// one pair, and the read must fail with 65535 rather than return bytes from the wrong place.
TEST(PersistentTreeTest, DamagedOrStaleBinaryValuesNeverComeBackShifted)
{
    std::vector<BYTE> block = Block(300);
    struct
    {
        const char* name;
        const char* key;     // changed after a 300-byte block is written
        const char* value;   // NULL: the pair is removed by writing a plain value over the count
        DWORD code;
    } const cases[] = {
        { "piece missing", "Buttons_BinCount", "4", 65535 },
        { "letter past P", "Buttons_BinVal1", "QA", 65535 },
        { "lower-case letter", "Buttons_BinVal0", "aA", 65535 },
        { "count alone", "Buttons_BinCount", "0", 65535 },
        { "text over the block", "Buttons", "plain text", 65535 },
    };
    // A count of 4 against three stored pieces, a letter past P, a lower-case letter, a count of
    // 0, and plain text written over the key each make the value unreadable.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SECPersistentTreeNode node;
        node.Create("Node");
        ASSERT_EQ(0u, node.SetKeyValue("Buttons", block.data(), (UINT)block.size()));
        node.SetKeyValue(c.key, c.value);
        // Starts non-null so that the check below proves a failed read sets the pointer to null.
        BYTE* pData = (BYTE*)1;
        UINT nBytes = 0;
        EXPECT_EQ(c.code, node.GetKeyValue("Buttons", &pData, &nBytes));
        EXPECT_EQ(nullptr, pData);
    }

    // A shorter block after a longer one: the read gives the last one written.
    for (size_t later : { (size_t)10, (size_t)130 })
    {
        SECPersistentTreeNode node;
        node.Create("Node");
        node.SetKeyValue("Buttons", block.data(), (UINT)block.size());
        std::vector<BYTE> shorter = Block(later);
        // Block(later) is a prefix of the longer block; changing its first byte keeps a stale read
        // from matching by chance.
        shorter[0] = 0xEE;
        ASSERT_EQ(0u, node.SetKeyValue("Buttons", shorter.data(), (UINT)shorter.size()));
        BYTE* pData = NULL;
        UINT nBytes = 0;
        ASSERT_EQ(0u, node.GetKeyValue("Buttons", &pData, &nBytes));
        EXPECT_EQ(shorter, std::vector<BYTE>(pData, pData + nBytes)) << later;
        delete[] pData;
        // 10 bytes fit under the key alone, so the old count and pieces must be gone. 130 bytes
        // need 260 letters, which means two pieces plus the count.
        EXPECT_EQ(later > 125 ? 3 : 1, node.GetKeyCount()) << later;
    }
}

// Save hands each node to the strategy under its path. Load, called on a node that has the root's
// name, reads the records back under the same paths.
TEST(PersistentTreeTest, SavedTreeLoadsBackWithItsValuesAndChildrenInOrder)
{
    SECPTNFactory factory;
    SECPersistentTreeNode* pRoot = factory.CreateNode("DockState");
    SECPersistentTreeNode* pBar0 = factory.CreateNode("Bar-0", pRoot);
    SECPersistentTreeNode* pBar1 = factory.CreateNode("Bar-1", pRoot);
    SECPersistentTreeNode* pDeep = factory.CreateNode("Deep", pBar1);
    pRoot->SetKeyValue("Bars", 2);
    pRoot->SetKeyValue("ScreenCX", 1024);
    pBar0->SetKeyValue("Visible", true);
    std::vector<BYTE> block = Block(200);
    // 200 bytes make 400 letters, so this node saves a count and two pieces.
    pBar1->SetKeyValue("Buttons", block.data(), (UINT)block.size());
    pDeep->SetKeyValue("Name", "deep value");

    CStringList path;
    // GetPath puts the node at the head and the root at the tail.
    pDeep->GetPath(path);
    ASSERT_EQ(3, path.GetCount());
    EXPECT_EQ(CString("Deep"), path.GetHead());
    EXPECT_EQ(CString("DockState"), path.GetTail());
    // The list is refilled rather than appended to, so the root's own path has one entry.
    pRoot->GetPath(path);
    EXPECT_EQ(1, path.GetCount());

    MemoryStrategy store;
    ASSERT_TRUE(pRoot->Save(&store));
    EXPECT_EQ((std::vector<std::string>{ "Bar-0", "Bar-1" }), store.m_records["DockState"].childNames);
    // A second child of a taken name is skipped on loading.
    store.m_records["DockState"].childNames.push_back("Bar-0");

    SECPersistentTreeNode loaded;
    // Load finds the records by this node's path, so its name must match the saved root's.
    loaded.Create("DockState");
    ASSERT_TRUE(loaded.Load(&store));
    EXPECT_EQ(Pairs(*pRoot), Pairs(loaded));
    // Two children, not three: the duplicate Bar-0 added to the record was skipped.
    ASSERT_EQ(2, loaded.GetChildCount());
    // Each row pairs an original node with its loaded counterpart, found by name.
    const SECPersistentTreeNode* pNodes[][2] = { { pBar0, loaded.FindChild("Bar-0") },
                                                 { pBar1, loaded.FindChild("Bar-1") },
                                                 { pDeep, loaded.FindChild("Bar-1")->FindChild("Deep") } };
    for (auto& nodes : pNodes)
    {
        ASSERT_NE(nullptr, nodes[1]);
        EXPECT_EQ(Pairs(*nodes[0]), Pairs(*nodes[1])) << std::string(nodes[0]->GetName());
    }
    // Child names are matched case-sensitively.
    EXPECT_EQ(nullptr, loaded.FindChild("bar-0"));

    SECPersistentTreeNode notSaved;
    notSaved.Create("Nothing");
    // No record exists under Nothing, so ReadNode returns FALSE and Load fails.
    EXPECT_FALSE(notSaved.Load(&store));
    EXPECT_FALSE(pRoot->Save(NULL));
}

// A factory deletes a node only if it created it; a null node fails, and so does creating a node
// with an empty name.
TEST(PersistentTreeTest, FactoryDeletesOnlyItsOwnNodes)
{
    SECPTNFactory factory, other;
    SECPersistentTreeNode* pNode = factory.CreateNode("Node");
    // other did not create pNode, so it refuses to delete it.
    EXPECT_FALSE(other.DeleteNode(pNode));
    EXPECT_FALSE(factory.DeleteNode(NULL));
    EXPECT_TRUE(factory.DeleteNode(pNode));
    EXPECT_EQ(nullptr, factory.CreateNode(""));
}
}  // namespace
