// The database: image format, commits, the object cache, indexes and searches.
//
// IMAGE FORMAT (all numbers little-endian, 32-bit unless noted)
//   [0, 512)     header slot 0
//   [512, 1024)  header slot 1
//   [1024, end)  the log: commit blocks, one per commit, in commit order
// Header slot (a checkpoint): magic 0x42445A51, version 2, format kind, slot
//   sequence, salt, end of the log it vouches for, sequence of the last
//   commit block before that end, first ID not yet reserved, CRC-32 of the
//   eight words before it. The valid slot with the higher sequence holds; a
//   new checkpoint goes into the other one, so a torn slot write leaves the
//   old one.
// Commit block: a header of magic 0x54494D43, the block's own offset, commit
//   sequence (one more than the block before), payload length, CRC-32 of the
//   payload, CRC-32 of the salt and those five words; then the payload:
//   records of
//     byte 1 (object): ID, class ID, record length, the object's record;
//     byte 2 (removal): ID.
//   A later record of an ID replaces an earlier one.
// A commit writes its block at the end of the log and flushes once; when the
// block passes the end of a file, the file grows to the next 256 KB step with
// zeros written after the block (close() cuts them off again). Header
// slots are written at checkpoints: creating, compacting, reserving IDs and
// closing (each with its flush), and when the log has grown by 256 KB since
// the last one, when the commit carries a checkpoint for the commit before
// it (already on disk) in its own flush. Opening replays the blocks up to
// the checkpoint, which must all be whole, then reads on while blocks are
// whole and in sequence. A broken block there, or zeros, end the log: a
// broken block is the last commit, cut off while it was written, and is
// dropped (the next commit overwrites it) -
// unless a valid block header follows it, which only damage can leave. The salt (random per image) and the offset keep a block
// header stored inside a record, or left from an earlier image, from
// passing for a real one.
//
// KEY FILE
// close() of a file of at least kKeyFileObjects objects with nothing
// pending writes its directory and the entries of every index to a file
// beside it (its path and ".keys"):
//   the log it was written for: magic 0x59454B5A, version 2, the image's
//     salt, the end of the log, the sequence of its last commit and the
//     CRC-32 of every block's header checksum in log order (each covers its
//     block's payload checksum); then the first free ID and the number of
//     objects;
//   the indexes: their number, and per index its class ID, tag and value type;
//   the directory: the number of classes, and per class its ID, the number
//     and places (in the list above) of the indexes that file it, its number
//     of objects and per object, in ID order, its ID, record offset and
//     record length;
//   per index: its number of entries, the bytes of its long keys, each
//     entry in index order (key length, the key's first eight bytes padded
//     with zeros, the offset of a key of more than eight bytes in the long
//     keys, object ID), then the long keys;
//   last a CRC-32 of all before it.
// Opening still checks the checksum of every block; when the key file is
// whole and was written for exactly this log and these indexes, the
// directory and the indexes are taken from it, in a list each, instead of
// from the records, and each object is built from its record when it is
// first used, not at open, after its row was checked against the record's
// own header (ID, class, length). Any other key file is left unused: the
// open then reads every record and builds every object as without one.
// Key files of version 1, written before, are such others.
#include <zqdb32/zqdb32.h>

#include <algorithm>
#include <immintrin.h>
#include <iterator>
#include <limits.h>
#include <stdint.h>
#include <string.h>

namespace {

const unsigned long kHeaderMagic = 0x42445A51;
const unsigned long kBlockMagic = 0x54494D43;
const unsigned long kVersion = 2;
const unsigned long kSlotSize = 512;
const unsigned long kDataStart = 1024;
const unsigned long kSlotWords = 9;
const unsigned long kBlockHeader = 24;
const unsigned long kObjectRecordHeader = 13;
const unsigned long kRemovalRecord = 5;
const long kIDReserve = 1024;       // IDs reserved on disk at a time
const unsigned long kCompactSlack = 65536;
const unsigned long kCompactRetryMost = 1UL << 30;  // the longest wait after failed compactions
const unsigned long kCompactWindow = 1024 * 1024;  // compaction reads the file this much at a time
const unsigned long kCheckpointBytes = 256 * 1024;  // log grown since the last checkpoint
const unsigned long kFileGrowth = 256 * 1024;       // a file grows by whole steps of zeros
// Objects filed under one another deeper than this form a loop.
const int kMostFilingDepth = 64;
// The key file beside a database file (see KEY FILE above).
const unsigned long kKeyFileMagic = 0x59454B5A;
const unsigned long kKeyFileVersion = 2;
const size_t kKeyFileObjects = 4096;  // fewer objects open in a few milliseconds anyway
const char kKeyFileSuffix[] = ".keys";

// Holds a critical section for the lifetime of the scope.
class SectionHold {
public:
    explicit SectionHold(CRITICAL_SECTION& section) : fSection(section), fHeld(true)
    {
        EnterCriticalSection(&fSection);
    }
    // Holds it only where it is free at once: see held().
    SectionHold(CRITICAL_SECTION& section, bool onlyIfFree)
        : fSection(section), fHeld(onlyIfFree ? TryEnterCriticalSection(&section) != FALSE : true)
    {
        if (!onlyIfFree)
            EnterCriticalSection(&fSection);
    }
    ~SectionHold()
    {
        if (fHeld)
            LeaveCriticalSection(&fSection);
    }
    bool held() const { return fHeld; }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;

private:
    CRITICAL_SECTION& fSection;
    bool fHeld;
};

// CRC-32 (reflected, polynomial 0xEDB88320). Eight bytes a step from
// tables; on processors with carry-less multiplication, runs of 64 bytes and
// more are folded sixteen bytes at a time instead, with the same result.
uint32_t Crc32Tables(const unsigned char* data, size_t length, uint32_t c)
{
    static uint32_t table[8][256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            table[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int t = 1; t < 8; ++t)
                table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
        ready = true;
    }
    for (; length >= 8; data += 8, length -= 8) {
        uint32_t low = c ^ (data[0] | (data[1] << 8) | (data[2] << 16) | ((uint32_t)data[3] << 24));
        c = table[7][low & 0xFF] ^ table[6][(low >> 8) & 0xFF] ^ table[5][(low >> 16) & 0xFF] ^
            table[4][low >> 24] ^ table[3][data[4]] ^ table[2][data[5]] ^ table[1][data[6]] ^
            table[0][data[7]];
    }
    for (; length > 0; ++data, --length)
        c = table[0][(c ^ *data) & 0xFF] ^ (c >> 8);
    return c;
}

#define CRC_FOLD_TARGET __attribute__((target("pclmul,sse2")))

CRC_FOLD_TARGET inline __m128i Load16(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// a times k (low halves, and high halves) added to b: a moved forward by
// the distance k stands for, onto b.
CRC_FOLD_TARGET inline __m128i Fold(__m128i a, __m128i k, __m128i b)
{
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

// Folds `length` bytes (at least 64, a multiple of 16) into the running
// value c: four lanes of 16 bytes folded 64 bytes ahead, merged into one,
// then reduced to 32 bits (Barrett). The constants are powers of x modulo
// the polynomial, bit-reflected.
CRC_FOLD_TARGET uint32_t Crc32Folded(const unsigned char* data, size_t length, uint32_t c)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i x1 = _mm_xor_si128(Load16(data), _mm_cvtsi32_si128((int)c));
    __m128i x2 = Load16(data + 16);
    __m128i x3 = Load16(data + 32);
    __m128i x4 = Load16(data + 48);
    data += 64;
    length -= 64;
    for (; length >= 64; data += 64, length -= 64) {
        x1 = Fold(x1, k1k2, Load16(data));
        x2 = Fold(x2, k1k2, Load16(data + 16));
        x3 = Fold(x3, k1k2, Load16(data + 32));
        x4 = Fold(x4, k1k2, Load16(data + 48));
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    for (; length >= 16; data += 16, length -= 16)
        x1 = Fold(x1, k3k4, Load16(data));
    // 128 bits to 64.
    __m128i x2r = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2r);
    // Barrett reduction to 32 bits.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(x1, 4));
}

bool CanFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return can;
}

unsigned long Crc32(const unsigned char* data, size_t length, unsigned long crc = 0)
{
    uint32_t c = (uint32_t)crc ^ 0xFFFFFFFFU;
    if (length >= 64 && CanFold()) {
        size_t folded = length & ~(size_t)15;
        c = Crc32Folded(data, folded, c);
        data += folded;
        length -= folded;
    }
    return Crc32Tables(data, length, c) ^ 0xFFFFFFFFU;
}

void Put32(std::vector<unsigned char>& out, unsigned long value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(value >> (8 * i)));
}

void Set32(unsigned char* p, unsigned long value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(value >> (8 * i));
}

unsigned long Get32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned long)p[3] << 24);
}

struct Slot {
    bool valid;
    unsigned long kind, sequence, salt, end, commitSequence, idLimit;
};

Slot ReadSlot(const unsigned char* p)
{
    Slot slot = {};
    unsigned long words[kSlotWords];
    for (unsigned long i = 0; i < kSlotWords; ++i)
        words[i] = Get32(p + 4 * i);
    slot.valid = words[0] == kHeaderMagic && words[1] == kVersion &&
                 words[8] == Crc32(p, 4 * 8) && words[2] <= 1;
    slot.kind = words[2];
    slot.sequence = words[3];
    slot.salt = words[4];
    slot.end = words[5];
    slot.commitSequence = words[6];
    slot.idLimit = words[7];
    return slot;
}

std::vector<unsigned char> SlotBytes(unsigned long kind, unsigned long sequence, unsigned long salt,
                                     unsigned long end, unsigned long commitSequence,
                                     NeoID idLimit)
{
    std::vector<unsigned char> slot;
    Put32(slot, kHeaderMagic);
    Put32(slot, kVersion);
    Put32(slot, kind);
    Put32(slot, sequence);
    Put32(slot, salt);
    Put32(slot, end);
    Put32(slot, commitSequence);
    Put32(slot, (unsigned long)idLimit);
    Put32(slot, Crc32(&slot[0], slot.size()));
    return slot;
}

// The checksum of a block header's first five words, seeded with the salt.
unsigned long BlockHeaderCrc(unsigned long salt, const unsigned char* header)
{
    unsigned char seed[4] = {(unsigned char)salt, (unsigned char)(salt >> 8),
                             (unsigned char)(salt >> 16), (unsigned char)(salt >> 24)};
    return Crc32(header, 20, Crc32(seed, 4));
}

// Fills in the header of a block whose payload follows it.
void WriteBlockHeader(unsigned char* block, unsigned long salt, unsigned long offset,
                      unsigned long sequence, unsigned long payloadLength)
{
    const unsigned long words[5] = {kBlockMagic, offset, sequence, payloadLength,
                                    Crc32(block + kBlockHeader, payloadLength)};
    for (int i = 0; i < 5; ++i)
        Set32(block + 4 * i, words[i]);
    Set32(block + 20, BlockHeaderCrc(salt, block));
}

std::vector<unsigned char> BlockBytes(unsigned long salt, unsigned long offset,
                                      unsigned long sequence,
                                      const std::vector<unsigned char>& payload)
{
    std::vector<unsigned char> block(kBlockHeader + payload.size());
    if (!payload.empty())
        memcpy(&block[kBlockHeader], &payload[0], payload.size());
    WriteBlockHeader(&block[0], salt, offset, sequence, (unsigned long)payload.size());
    return block;
}

// The checksum of a log with one more block: a CRC-32 of every block's
// header checksum in log order, 0 for an empty log.
unsigned long ChainBlock(unsigned long logCheck, const unsigned char* blockHeader)
{
    return Crc32(blockHeader + 20, 4, logCheck);
}

// Moves the next free ID past an added object's ID; TRUE when that leaves
// the reserved range, which must then be reserved (up to `next`) first.
bool MovesPastReserve(NeoID id, NeoID& next, NeoID limit)
{
    if (id < next)
        return false;
    next = id + 1;
    return next > limit;
}

// A block header that belongs at `at` in an image with this salt.
bool ValidBlockHeader(const unsigned char* image, unsigned long length, unsigned long at,
                      unsigned long salt)
{
    if (length < kBlockHeader || at > length - kBlockHeader)
        return false;
    const unsigned char* p = &image[at];
    return Get32(p) == kBlockMagic && Get32(p + 4) == at && Get32(p + 20) == BlockHeaderCrc(salt, p);
}

unsigned long NewSalt()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (unsigned long)(now.LowPart ^ now.HighPart ^ (GetCurrentProcessId() << 16) ^ GetTickCount());
}

// The four bytes of a number, or the characters of a string.
bool KeyOf(const CNeoPersist* object, NeoTag tag, long valueType, std::string& key)
{
    if (valueType == kNeoStringKey) {
        CNeoString text;
        if (!object->getValue(tag, kNeoStringType, &text))
            return false;
        key = (const char*)text;
        return true;
    }
    unsigned long value = 0;
    NeoType type = valueType == kNeoLongKey ? kNeoLongType : kNeoULongType;
    if (!object->getValue(tag, type, &value))
        return false;
    key.assign(reinterpret_cast<const char*>(&value), 4);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The bookkeeping pool: free lists of blocks in steps of 16 bytes.
namespace {

const size_t kPoolStep = 16;
const size_t kPoolLargest = 256;
const size_t kPoolChunk = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};
FreeBlock* gPoolFree[kPoolLargest / kPoolStep + 1];
unsigned char* gPoolChunk;  // the unused rest of the newest chunk
size_t gPoolLeft;
// A lock of its own, held for a few instructions and calling nothing, so
// that objects can be made and dropped under any other lock.
volatile LONG gPoolBusy = 0;

struct PoolLock {
    PoolLock()
    {
        while (InterlockedExchange(&gPoolBusy, 1))
            Sleep(0);
    }
    // A plain store releases the lock: x86 keeps stores in order, and the
    // built-in stops the compiler moving the pool's writes past it.
    ~PoolLock() { __atomic_store_n(&gPoolBusy, 0, __ATOMIC_RELEASE); }
};

}  // namespace

void* NeoPoolTake(size_t size)
{
    if (size > kPoolLargest)
        return ::operator new(size);
    size_t step = std::max<size_t>(1, (size + kPoolStep - 1) / kPoolStep);
    PoolLock lock;
    if (FreeBlock* block = gPoolFree[step]) {
        gPoolFree[step] = block->next;
        return block;
    }
    size_t bytes = step * kPoolStep;
    if (gPoolLeft < bytes) {
        gPoolChunk = static_cast<unsigned char*>(::operator new(kPoolChunk));
        gPoolLeft = kPoolChunk;
    }
    void* block = gPoolChunk;
    gPoolChunk += bytes;
    gPoolLeft -= bytes;
    return block;
}

void NeoPoolGive(void* block, size_t size)
{
    if (!block)
        return;
    if (size > kPoolLargest) {
        ::operator delete(block);
        return;
    }
    size_t step = std::max<size_t>(1, (size + kPoolStep - 1) / kPoolStep);
    PoolLock lock;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = gPoolFree[step];
    gPoolFree[step] = freed;
}

struct CNeoDatabase::Entry {
    NeoClassID classID;
    unsigned long offset;  // of the record in the image; 0 until first committed
    unsigned long length;
    IndexKeys keys;        // as indexed now
    bool keysPending;      // filed from the key file; `keys` is set when the object is built

    static void* operator new(size_t size) { return NeoPoolTake(size); }
    static void operator delete(void* block, size_t size) { NeoPoolGive(block, size); }
};

// An index: entries (key value, object ID) in that order. The entries of the
// objects read at open are one sorted list, made in one go; entries inserted
// later go into a tree. An entry of the list that is erased stays, marked,
// until it is inserted again, so that opening a file allocates no node per
// entry. Each entry is in one of the two at most.
struct CNeoDatabase::Index {
    // An entry of the list. Its key's first eight bytes, as a number (zeros
    // past its end), decide most comparisons; a key of at most eight bytes
    // is that number and its length, a longer one is kept in `longKeys`.
    struct Listed {
        uint64_t prefix;
        unsigned long length;
        unsigned long at;  // of a longer key in longKeys
        NeoID id;
        bool erased;
    };
    typedef std::vector<Listed>::iterator ListedAt;

    Index(NeoClassID classID, NeoTag tag, long valueType, size_t number)
        : classID(classID), tag(tag), valueType(valueType), number(number)
    {
    }

    NeoClassID classID;
    NeoTag tag;
    long valueType;
    size_t number;  // its place in fIndexes
    std::vector<Listed> listed;                        // in order, once sorted
    std::vector<char> longKeys;                        // of the list's entries
    CNeoPoolSet<std::pair<std::string, NeoID>> added;  // key value, object ID
    // Per key value: entries added minus listed entries erased, so that a
    // key's count is its share of the list plus this.
    CNeoPoolMap<std::string, long> changes;

    static uint64_t PrefixOf(const char* key, size_t length)
    {
        uint64_t prefix = 0;
        for (size_t i = 0; i < 8; ++i)
            prefix = prefix << 8 | (i < length ? (unsigned char)key[i] : 0);
        return prefix;
    }
    void list(const char* key, size_t length, NeoID id)
    {
        Listed entry = {PrefixOf(key, length), (unsigned long)length, (unsigned long)longKeys.size(), id,
                        false};
        if (length > 8)
            longKeys.insert(longKeys.end(), key, key + length);
        listed.push_back(entry);
    }
    void list(const std::string& key, NeoID id) { list(key.data(), key.size(), id); }
    // The key of a listed entry.
    std::string keyOf(const Listed& entry) const
    {
        if (entry.length > 8)
            return std::string(&longKeys[entry.at], entry.length);
        std::string key(entry.length, '\0');
        for (size_t i = 0; i < entry.length; ++i)
            key[i] = (char)(entry.prefix >> (8 * (7 - i)));
        return key;
    }
    // Calls visit(key, id) for every entry, in index order.
    template <class Visit>
    void forEach(Visit visit) const
    {
        auto l = listed.begin();
        auto a = added.begin();
        for (;;) {
            while (l != listed.end() && l->erased)
                ++l;
            if (l == listed.end() && a == added.end())
                return;
            bool fromList = a == added.end();
            if (!fromList && l != listed.end()) {
                int order = compare(*l, PrefixOf(a->first.data(), a->first.size()), a->first.data(),
                                    a->first.size());
                fromList = order < 0 || (order == 0 && l->id < a->second);
            }
            if (fromList) {
                visit(keyOf(*l), l->id);
                ++l;
            } else {
                visit(a->first, a->second);
                ++a;
            }
        }
    }
    // Bytes compared as unsigned, a key before a longer one it begins.
    int compare(const Listed& entry, uint64_t prefix, const char* key, size_t length) const
    {
        if (entry.prefix != prefix)
            return entry.prefix < prefix ? -1 : 1;
        // Equal prefixes: keys of at most eight bytes differ only in length.
        if (entry.length <= 8 || length <= 8)
            return entry.length == length ? 0 : entry.length < length ? -1 : 1;
        size_t common = std::min<size_t>(entry.length, length) - 8;
        int order = memcmp(&longKeys[entry.at] + 8, key + 8, common);
        if (order != 0)
            return order;
        return entry.length == length ? 0 : entry.length < length ? -1 : 1;
    }
    bool holds(const Listed& entry, const std::string& key) const
    {
        return compare(entry, PrefixOf(key.data(), key.size()), key.data(), key.size()) == 0;
    }
    // The first listed entry at or after (key, id).
    ListedAt listedFrom(const std::string& key, NeoID id)
    {
        const uint64_t prefix = PrefixOf(key.data(), key.size());
        return std::lower_bound(listed.begin(), listed.end(), id, [&](const Listed& entry, NeoID at) {
            int order = compare(entry, prefix, key.data(), key.size());
            return order < 0 || (order == 0 && entry.id < at);
        });
    }
    ListedAt listedEntry(const std::string& key, NeoID id)
    {
        ListedAt at = listedFrom(key, id);
        return at != listed.end() && at->id == id && holds(*at, key) ? at : listed.end();
    }
    void change(const std::string& key, long by)
    {
        auto found = changes.emplace(key, 0).first;
        if ((found->second += by) == 0)
            changes.erase(found);
    }
    void insert(const std::string& key, NeoID id)
    {
        ListedAt at = listedEntry(key, id);
        if (at != listed.end()) {
            if (at->erased) {
                at->erased = false;
                change(key, 1);
            }
            return;
        }
        if (added.emplace(key, id).second)
            change(key, 1);
    }
    void erase(const std::string& key, NeoID id)
    {
        if (added.erase(std::make_pair(key, id))) {
            change(key, -1);
            return;
        }
        ListedAt at = listedEntry(key, id);
        if (at != listed.end() && !at->erased) {
            at->erased = true;
            change(key, -1);
        }
    }
    long countOf(const std::string& key)
    {
        long count = (long)(listedFrom(key, LONG_MAX) - listedFrom(key, LONG_MIN));
        auto found = changes.find(key);
        return found == changes.end() ? count : count + found->second;
    }
    // Calls visit(id) for the IDs under a key above `after`, in ID order,
    // until it answers false.
    template <class Visit>
    void walk(const std::string& key, NeoID after, Visit visit)
    {
        ListedAt l = listedFrom(key, after + 1);
        auto a = added.lower_bound(std::make_pair(key, after + 1));
        for (;;) {
            bool fromList = l != listed.end() && holds(*l, key);
            bool fromTree = a != added.end() && a->first == key;
            NeoID id;
            if (fromList && (!fromTree || l->id < a->second)) {
                id = (l++)->id;
                if (l[-1].erased)
                    continue;
            } else if (fromTree) {
                id = (a++)->second;
            } else {
                return;
            }
            if (!visit(id))
                return;
        }
    }
    // Whether a listed entry comes before another in index order.
    bool before(const Listed& a, const Listed& b) const
    {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        int order = compare(a, b.prefix, b.length > 8 ? &longKeys[b.at] : NULL, b.length);
        return order < 0 || (order == 0 && a.id < b.id);
    }
    // Puts the list in order once it holds the entries read at open.
    void sortListed()
    {
        auto ordered = [&](const Listed& a, const Listed& b) { return before(a, b); };
        if (!std::is_sorted(listed.begin(), listed.end(), ordered))
            std::sort(listed.begin(), listed.end(), ordered);
    }
    // Each listed entry strictly after the one before it.
    bool isInOrder() const
    {
        for (size_t i = 1; i < listed.size(); ++i)
            if (!before(listed[i - 1], listed[i]))
                return false;
        return true;
    }
    // Takes out every entry of an ID, whatever its key.
    void eraseID(NeoID id)
    {
        std::vector<std::string> keys;
        for (const Listed& entry : listed)
            if (entry.id == id && !entry.erased)
                keys.push_back(keyOf(entry));
        for (const auto& a : added)
            if (a.second == id)
                keys.push_back(a.first);
        for (const std::string& key : keys)
            erase(key, id);
    }
};

struct CNeoDatabase::Block {
    std::vector<unsigned char> payload;
    std::vector<std::pair<NeoID, unsigned long>> written;  // ID, offset in payload
    std::vector<unsigned char> bytes;                      // as written, with zeros after it
    unsigned long start, end;
    // What noteWritten() replaced: per written object the offset and length
    // of its record before, the removals it carried, and the log's checksum.
    std::vector<std::pair<unsigned long, unsigned long>> replaced;
    std::vector<NeoID> removed;
    unsigned long logCheckBefore;
};

struct CNeoDatabase::Compaction {
    enum State { kBuilt, kWritten, kFailed };
    // Changed under the flush lock; awaitsFlush() reads it without.
    std::atomic<State> state{kBuilt};
    std::vector<unsigned char> image;
    // Each record moved: its object's ID, and its place before and in the image.
    struct Move {
        NeoID id;
        unsigned long from, to;
    };
    std::vector<Move> moves;
    unsigned long end = 0;       // of the image's log
    unsigned long logCheck = 0;  // of its one block
};

struct CNeoDatabase::UndoPoint {
    // How an object was filed at the point, noted before its first change.
    struct Before {
        bool filed;
        NeoClassID classID;
        unsigned long offset, length;  // of its record on disk
        IndexKeys keys;                // as indexed
        bool keysPending;
        bool changed, removed;         // pending (fChanged, fRemoved)
        CNeoPersist* object;
        bool held;  // removed since: held by the point until it ends
    };
    std::map<NeoID, Before> touched;
    // The records of the objects changed and not committed at the point.
    std::map<NeoID, std::vector<unsigned char>> pending;
    // Once taken: the database (NULL once it closed), the block that carries
    // the changes, the order of taking, and whether it was put back.
    CNeoDatabase* database = NULL;
    unsigned long block = 0;
    unsigned long taken = 0;
    bool putBack = false;
};

struct CNeoDatabase::ClassInfo {
    std::vector<Index*> indexes;      // the indexes that file objects of the class
    std::vector<NeoClassID> members;  // the class and its registered subclasses, sorted
};

CNeoDatabase::CNeoDatabase()
    : fSetting(0), fLocation(NULL), fStream(NULL), fFormat(NULL), fNewKind(1), fOpen(FALSE),
      fMembership(0), fClassesVersion(0), fSequence(0), fSalt(0), fCheckpointEnd(kDataStart),
      fCommitSequence(0), fCommittedEnd(kDataStart), fLogCheck(0), fStoredLength(0), fDropped{0, 0, 0},
      fStaleEnd(0), fTailWritten(false), fDurableSequence(0), fUnflushed(NULL), fFlushError(0),
      fCutUnflushed(false), fLiveBytes(0), fNextID(1), fIDLimit(1), fIDLimitAhead(0), fKeyFileFailed(false),
      fCompactRetryEnd(0), fCompactRetryStep(0), fCompaction(NULL), fUndo(NULL),
      fPointsTaken(0), fImage(NULL), fImageEnd(0)
{
    InitializeCriticalSection(&fFlushLock);
    InitializeCriticalSection(&fBlockLock);
}

CNeoDatabase::~CNeoDatabase()
{
    {
        CNeoLock lock;
        close();
        delete fStream;
        forgetUnflushed();
    }
    DeleteCriticalSection(&fFlushLock);
    DeleteCriticalSection(&fBlockLock);
}

void CNeoDatabase::setUnflushed(Block* block)
{
    Block* dropped;
    {
        SectionHold holding(fBlockLock);
        dropped = fUnflushed;
        fUnflushed = block;
    }
    delete dropped;
}

CString CNeoDatabase::describe() const
{
    if (fLocation)
        return fLocation->getName();
    CNeoFileStream* file = dynamic_cast<CNeoFileStream*>(fStream);
    return file ? file->getPath() : CString("database image");
}

void CNeoDatabase::requireOpen() const
{
    if (!fOpen)
        CNeoException::Throw(CNeoException::kNotOpen, describe() + ": the database is not open");
}

void CNeoDatabase::setStream(CNeoContainerStream* stream)
{
    CNeoLock lock;
    SectionHold flushing(fFlushLock);
    if (fOpen)
        close();
    if (stream != fStream)
        delete fStream;
    fStream = stream;
}

void CNeoDatabase::reset()
{
    CNeoLock lock;
    close();
    if (!fLocation)
        CNeoException::Throw(CNeoException::kBadArgument, "A database without a location was reset");
    setStream(fLocation->createStream(this));
}

BOOL CNeoDatabase::existsOnDisk()
{
    CNeoLock lock;
    CString path = describe();
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void CNeoDatabase::create()
{
    CNeoLock lock;
    if (!fStream && fLocation)
        fStream = fLocation->createStream(this);
    CNeoFileStream* file = dynamic_cast<CNeoFileStream*>(fStream);
    if (file)
        file->open(TRUE);
}

// ---------------------------------------------------------------------------
// Opening and closing

void CNeoDatabase::open(unsigned long, BOOL create)
{
    CNeoLock lock;
    if (fOpen)
        return;
    if (!fStream) {
        if (!fLocation)
            CNeoException::Throw(CNeoException::kBadArgument, "A database without a location was opened");
        fStream = fLocation->createStream(this);
    }
    CNeoFileStream* file = dynamic_cast<CNeoFileStream*>(fStream);
    if (file)
        file->open(create);
    // One index per key registered on a class when the database opens.
    for (CNeoMetaClass* meta : CNeoMetaClass::GetAll())
        for (const CNeoMetaClass::Key& key : meta->getKeys())
            fIndexes.push_back(new Index(meta->getID(), key.tag, key.valueType, fIndexes.size()));
    try {
        if (fStream->getLength() == 0 && create)
            startEmpty();
        else
            loadImage();
    } catch (...) {
        forgetAll();
        throw;
    }
    SectionHold flushing(fFlushLock);
    fDurableSequence = fCommitSequence;
    forgetUnflushed();
    fTailWritten = false;
    fFlushError = 0;
    fCutUnflushed = false;
    fIDLimitAhead = 0;
    fCompactRetryEnd = 0;
    fCompactRetryStep = 0;
    fOpen = TRUE;
}

void CNeoDatabase::startEmpty()
{
    fFormat = NeoGetFormat(fNewKind);
    if (!fFormat)
        CNeoException::Throw(CNeoException::kBadArgument, "The application has no format of that kind");
    fSequence = 1;
    fSalt = NewSalt();
    fCommitSequence = 0;
    fCommittedEnd = fCheckpointEnd = kDataStart;
    fLogCheck = 0;
    fLiveBytes = 0;
    fNextID = 1;
    fIDLimit = 1;
    // The first header goes out in the same write as the rest of the header
    // area, so a crash leaves either an empty file or a valid one.
    std::vector<unsigned char> image(kDataStart, 0);
    std::vector<unsigned char> slot =
        SlotBytes(fFormat->getKind(), fSequence, fSalt, kDataStart, fCommitSequence, fIDLimit);
    std::copy(slot.begin(), slot.end(), image.begin() + (fSequence % 2) * kSlotSize);
    fStream->setLength(0, TRUE);
    fStream->setMark(0);
    fStream->writeChunk(&image[0], kDataStart);
    fStream->flush();
    fStoredLength = kDataStart;
    fDropped = CNeoDroppedTail{kDataStart, 0, 1};
    fStaleEnd = 0;
}

void CNeoDatabase::loadImage()
{
    CString name = describe();
    unsigned long length = fStream->getLength();
    if (length < kDataStart)
        CNeoException::Throw(CNeoException::kDamaged, name + ": not a database (too short)");
    // A file is read through a view of it: no copy, and no new memory to
    // fill, which costs more than the copy.
    CNeoFileStream* file = dynamic_cast<CNeoFileStream*>(fStream);
    fImage = file ? file->mapView(length) : NULL;
    std::vector<unsigned char> copy;
    if (!fImage) {
        copy.resize(length);
        fStream->setMark(0);
        fStream->readChunk(&copy[0], length);
    }
    const unsigned char* image = fImage ? fImage : copy.data();
    Slot a = ReadSlot(&image[0]), b = ReadSlot(&image[kSlotSize]);
    if (!a.valid && !b.valid)
        CNeoException::Throw(CNeoException::kDamaged, name + ": the database header is damaged");
    Slot slot = !b.valid || (a.valid && a.sequence > b.sequence) ? a : b;
    if (slot.end < kDataStart)
        CNeoException::Throw(CNeoException::kDamaged, name + ": the database header is damaged");
    if (slot.end > length) {
        CString text;
        text.Format("%s: the database is truncated (it ends at byte %lu, its checkpoint at %lu)",
                    (const char*)name, length, slot.end);
        CNeoException::Throw(CNeoException::kTruncated, text);
    }
    fFormat = NeoGetFormat((short)slot.kind);
    if (!fFormat)
        CNeoException::Throw(CNeoException::kDamaged, name + ": the database's format is unknown");
    const unsigned long salt = slot.salt;

    unsigned long at = kDataStart;
    auto damaged = [&](const char* what, unsigned long where) {
        CString text;
        text.Format("%s: the database is damaged (%s at byte %lu)", (const char*)name, what, where);
        CNeoException::Throw(CNeoException::kDamaged, text);
    };
    // Why the block at `at` is not a whole block ending by `limit`, or NULL.
    auto broken = [&](unsigned long limit, unsigned long& sequence, unsigned long& payload) -> const char* {
        if (!ValidBlockHeader(image, length, at, salt))
            return "a commit block's header is missing or damaged";
        sequence = Get32(&image[at + 8]);
        payload = Get32(&image[at + 12]);
        if (at + kBlockHeader > limit || payload > limit - at - kBlockHeader)
            return "a commit block runs past the end of the log";
        if (Get32(&image[at + 16]) != Crc32(&image[at + kBlockHeader], payload))
            return "a commit block fails its checksum";
        return NULL;
    };

    // Up to the checkpoint every block must be whole and in sequence. Each
    // block's checksum is checked here; its records are read afterwards,
    // unless the key file already gives where every object is.
    struct Block {
        unsigned long at, payload;
    };
    std::vector<Block> blocks;
    unsigned long sequence = 0, payload = 0, last = 0, logCheck = 0;
    bool first = true;
    while (at < slot.end) {
        if (const char* why = broken(slot.end, sequence, payload))
            damaged(why, at);
        if (!first && sequence != last + 1)
            damaged("a commit block is out of sequence", at);
        blocks.push_back(Block{at, payload});
        first = false;
        last = sequence;
        logCheck = ChainBlock(logCheck, &image[at]);
        at += kBlockHeader + payload;
    }
    if (first)
        last = slot.commitSequence;
    else if (last != slot.commitSequence)
        damaged("the last commit block is not the one the header names", slot.end);
    // Past it, the blocks of later commits, up to one cut off while written.
    const char* why = NULL;
    while (at < length && !(why = broken(length, sequence, payload))) {
        if (sequence != last + 1) {
            why = "a commit block is out of sequence";
            break;
        }
        blocks.push_back(Block{at, payload});
        last = sequence;
        logCheck = ChainBlock(logCheck, &image[at]);
        at += kBlockHeader + payload;
    }
    // Only a file holds commits that a crash cut off; an image in memory
    // (sent from elsewhere) is whole or damaged.
    if (at < length && !file)
        damaged(why, at);
    for (unsigned long p = at; p + kBlockHeader <= length; ++p)
        if (ValidBlockHeader(image, length, p, salt) && (p != at || Get32(&image[p + 8]) != last + 1))
            damaged("a broken commit block is followed by later commits", at);
    // What is dropped: the block its header describes when the header is
    // whole, else every byte up to the last that is not zero.
    unsigned long droppedEnd = at;
    if (ValidBlockHeader(image, length, at, salt)) {
        droppedEnd = length - at - kBlockHeader < Get32(&image[at + 12])
                         ? length
                         : at + kBlockHeader + Get32(&image[at + 12]);
    } else {
        for (unsigned long p = length; p > at; --p)
            if (image[p - 1] != 0) {
                droppedEnd = p;
                break;
            }
    }

    fSequence = slot.sequence;
    fSalt = salt;
    fCheckpointEnd = slot.end;
    fCommitSequence = last;
    fCommittedEnd = at;
    fLogCheck = logCheck;
    fStoredLength = length;
    fDropped = CNeoDroppedTail{at, droppedEnd - at, last + 1};
    fStaleEnd = droppedEnd;
    // IDs of the reserved range may have been handed out by a process that
    // died before its commit: start above the whole range.
    fNextID = (NeoID)slot.idLimit;
    fLiveBytes = 0;
    // With a key file for this log, objects are built when first used, from
    // the bytes kept in view, or read from the file when the system gave no
    // view of it.
    if (fillFromKeyFile()) {
        fIDLimit = fNextID;
        fImageEnd = fImage ? at : 0;
        return;
    }

    // Replay the commit blocks: every record in log order, of which the last
    // of each ID holds (a removal: the ID is gone).
    struct Record {
        NeoID id;
        NeoClassID classID;
        unsigned long offset, length;
        bool removed;
    };
    std::vector<Record> records;
    NeoID highest = 0;
    for (const Block& block : blocks) {
        const unsigned char* p = &image[block.at + kBlockHeader];
        size_t r = 0;
        while (r < block.payload) {
            unsigned long where = block.at + kBlockHeader + (unsigned long)r;
            unsigned char kind = p[r];
            if (block.payload - r < kRemovalRecord)
                damaged("a record is cut short", where);
            NeoID id = (NeoID)Get32(p + r + 1);
            if (kind == 2) {
                records.push_back(Record{id, 0, 0, 0, true});
                r += kRemovalRecord;
            } else if (kind == 1 && block.payload - r >= kObjectRecordHeader) {
                unsigned long size = Get32(p + r + 9);
                if (size > block.payload - r - kObjectRecordHeader)
                    damaged("a record is longer than its block", where);
                if (id <= 0)
                    damaged("a record has an impossible ID", where);
                records.push_back(
                    Record{id, (NeoClassID)Get32(p + r + 5), where + kObjectRecordHeader, size, false});
                highest = std::max(highest, id);
                r += kObjectRecordHeader + size;
            } else {
                damaged("a record has an unknown kind", where);
            }
        }
    }
    // A compacted log holds each ID once, in ID order; otherwise the records
    // of an ID are brought together, still in log order.
    auto byID = [](const Record& a, const Record& b) { return a.id < b.id; };
    if (!std::is_sorted(records.begin(), records.end(), byID))
        std::stable_sort(records.begin(), records.end(), byID);
    size_t current = 0;
    for (size_t i = 0; i < records.size(); ++i)
        if ((i + 1 == records.size() || records[i + 1].id != records[i].id) && !records[i].removed)
            records[current++] = records[i];
    records.resize(current);

    fNextID = std::max(fNextID, highest + 1);
    fIDLimit = fNextID;
    fEntries.reserve(records.size());
    fCache.reserve(records.size());
    std::vector<std::pair<NeoID, Entry*>> loaded;
    loaded.reserve(records.size());
    ++fMembership;
    for (const Record& r : records) {
        Entry* entry = new Entry{r.classID, r.offset, r.length, {}, false};
        fEntries[r.id] = entry;
        CNeoPoolSet<NeoID>& byClass = fByClass[entry->classID];
        byClass.emplace_hint(byClass.end(), r.id);  // records come in ID order
        fLiveBytes += kObjectRecordHeader + r.length;
        loaded.emplace_back(r.id, entry);
    }
    // Read every object once, from the bytes already in memory: this checks
    // every record. Each index lists its entries as they come, in a list
    // made room for at once (for every object of the classes it files), and
    // is put in order at the end.
    std::vector<size_t> room(fIndexes.size());
    for (const auto& byClass : fByClass)
        for (Index* index : classInfo(byClass.first).indexes)
            room[index->number] += byClass.second.size();
    for (Index* index : fIndexes)
        index->listed.reserve(room[index->number]);
    for (const auto& l : loaded) {
        Entry* entry = l.second;
        entry->keys = keysOf(entry->classID, read(l.first, entry, image + entry->offset));
        for (const auto& key : entry->keys)
            key.first->list(key.second, l.first);
    }
    for (Index* index : fIndexes)
        index->sortListed();
    releaseImage();
}

void CNeoDatabase::releaseImage()
{
    if (fImage)
        UnmapViewOfFile(fImage);
    fImage = NULL;
    fImageEnd = 0;
}

CString CNeoDatabase::keyFilePath() const
{
    CNeoFileStream* file = dynamic_cast<CNeoFileStream*>(fStream);
    return file ? file->getPath() + kKeyFileSuffix : CString();
}

bool CNeoDatabase::fillFromKeyFile()
{
    CString path = keyFilePath();
    if (path.IsEmpty())
        return false;
    // Read through a view, as the database file is.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(file, NULL);
    HANDLE mapping = size != INVALID_FILE_SIZE && size >= 4
                         ? CreateFileMappingA(file, NULL, PAGE_READONLY, 0, 0, NULL)
                         : NULL;
    CloseHandle(file);
    if (mapping == NULL)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    CloseHandle(mapping);
    if (bytes == NULL)
        return false;
    bool filled = false;
    try {
        filled = fillFrom(bytes, size);
    } catch (...) {
        UnmapViewOfFile(bytes);
        throw;
    }
    UnmapViewOfFile(bytes);
    if (filled)
        return true;
    // Whatever was filled before the key file fell short is dropped, and
    // open() builds everything from the records.
    for (auto& entry : fEntries)
        delete entry.second;
    fEntries.clear();
    fByClass.clear();
    ++fMembership;
    fLiveBytes = 0;
    for (Index* index : fIndexes) {
        std::vector<Index::Listed>().swap(index->listed);
        std::vector<char>().swap(index->longKeys);
    }
    return false;
}

namespace {

// Reads 32-bit numbers and runs of bytes from a key file; past its end it
// reads zeros and no bytes, and stays failed.
struct KeyReader {
    const unsigned char* at;
    size_t left;
    bool ok;

    const unsigned char* take(size_t count)
    {
        if (!ok || left < count) {
            ok = false;
            return NULL;
        }
        const unsigned char* run = at;
        at += count;
        left -= count;
        return run;
    }
    unsigned long next32()
    {
        const unsigned char* run = take(4);
        return run ? Get32(run) : 0;
    }
    // `count` rows of `size` bytes each.
    const unsigned char* rows(unsigned long count, size_t size)
    {
        if (ok && count > left / size)
            ok = false;
        return take(count * size);
    }
};

const size_t kKeyFileObjectRow = 12;  // ID, offset, length
const size_t kKeyFileEntryRow = 20;   // key length, first eight bytes, offset in the long keys, ID

}  // namespace

bool CNeoDatabase::fillFrom(const unsigned char* bytes, size_t size)
{
    if (Get32(&bytes[size - 4]) != Crc32(bytes, size - 4))
        return false;
    KeyReader in = {bytes, size - 4, true};
    for (unsigned long word : {kKeyFileMagic, kKeyFileVersion, fSalt, fCommittedEnd, fCommitSequence,
                               fLogCheck})
        if (in.next32() != word)
            return false;
    const NeoID nextID = (NeoID)in.next32();
    const unsigned long objects = in.next32();
    if (in.next32() != fIndexes.size())
        return false;
    for (const Index* index : fIndexes)
        if (in.next32() != (unsigned long)index->classID || in.next32() != index->tag ||
            in.next32() != (unsigned long)index->valueType)
            return false;
    if (!in.ok || objects > in.left / kKeyFileObjectRow)
        return false;

    // The directory, a class at a time, each in ID order. Objects of unknown
    // classes are refused at open, as when their records are read.
    // The cache grows with the objects built as they are used.
    fEntries.reserve(objects);
    ++fMembership;
    unsigned long filed = 0;
    NeoID highest = 0;
    for (unsigned long classes = in.next32(); in.ok && classes > 0; --classes) {
        const NeoClassID classID = (NeoClassID)in.next32();
        const std::vector<Index*>& indexes = classInfo(classID).indexes;
        if (in.next32() != indexes.size())
            return false;
        for (const Index* index : indexes)
            if (in.next32() != index->number)
                return false;
        const unsigned long count = in.next32();
        const unsigned char* row = in.rows(count, kKeyFileObjectRow);
        if (!row || count == 0)
            return false;
        if (!CNeoMetaClass::GetMetaClass(classID)) {
            CString text;
            text.Format("%s: object %ld has the unknown class %ld", (const char*)describe(),
                        (long)Get32(row), (long)classID);
            CNeoException::Throw(CNeoException::kUnknownClass, text);
        }
        CNeoPoolSet<NeoID>& members = fByClass[classID];
        NeoID previous = 0;
        for (unsigned long i = 0; i < count; ++i, row += kKeyFileObjectRow) {
            const NeoID id = (NeoID)Get32(row);
            const unsigned long offset = Get32(row + 4), length = Get32(row + 8);
            if (id <= previous || offset < kDataStart || offset > fCommittedEnd ||
                length > fCommittedEnd - offset)
                return false;
            Entry* entry = new Entry{classID, offset, length, {}, true};
            if (!fEntries.emplace(id, entry).second) {
                delete entry;
                return false;
            }
            members.emplace_hint(members.end(), id);
            fLiveBytes += kObjectRecordHeader + length;
            previous = id;
        }
        filed += count;
        highest = std::max(highest, previous);
    }
    if (!in.ok || filed != objects)
        return false;

    // The entries of each index, in index order: a list of whole rows. The
    // rows must hold together: in order, each naming an object of a class
    // the index files, each such object once, numbers with four-byte keys.
    // Each object's keys are checked against its rows when it is built.
    std::vector<size_t> filedBy(fIndexes.size());
    for (const auto& byClass : fByClass)
        for (Index* index : classInfo(byClass.first).indexes)
            filedBy[index->number] += byClass.second.size();
    std::vector<NeoID> ids;
    for (Index* index : fIndexes) {
        const unsigned long count = in.next32(), longBytes = in.next32();
        const unsigned char* row = in.rows(count, kKeyFileEntryRow);
        const unsigned char* longKeys = in.take(longBytes);
        if (!row || !longKeys || count != filedBy[index->number])
            return false;
        index->longKeys.assign(longKeys, longKeys + longBytes);
        index->listed.resize(count);
        ids.clear();
        for (Index::Listed& entry : index->listed) {
            const unsigned long length = Get32(row), at = Get32(row + 12);
            if (length > 8 && (at > longBytes || length > longBytes - at))
                return false;
            if (index->valueType == kNeoStringKey ? length > 255 : length != 4)
                return false;
            uint64_t first8;
            memcpy(&first8, row + 4, 8);
            entry = Index::Listed{__builtin_bswap64(first8), length, at, (NeoID)Get32(row + 16), false};
            auto filed = fEntries.find(entry.id);
            if (filed == fEntries.end())
                return false;
            const std::vector<Index*>& indexes = classInfo(filed->second->classID).indexes;
            if (std::find(indexes.begin(), indexes.end(), index) == indexes.end())
                return false;
            ids.push_back(entry.id);
            row += kKeyFileEntryRow;
        }
        if (!index->isInOrder())
            return false;
        std::sort(ids.begin(), ids.end());
        if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
            return false;
    }
    if (in.left != 0)
        return false;
    fNextID = std::max(fNextID, std::max(nextID, highest + 1));
    return true;
}

bool CNeoDatabase::keyFileDue() const
{
    return !keyFilePath().IsEmpty() && fEntries.size() >= kKeyFileObjects && fChanged.empty() &&
           fRemoved.empty() && fHeldChanged.empty() && !fKeyFileFailed;
}

bool CNeoDatabase::checkKeyRows()
{
    if (!keyFileDue())
        return false;
    // Every row goes out again only once checked against its object: the
    // objects that came from the key file and were not used since are built.
    for (const auto& entry : fEntries) {
        if (!entry.second->keysPending || cached(entry.first))
            continue;
        try {
            read(entry.first, entry.second, NULL);
        } catch (CNeoException* e) {
            // Unread, its row is unchecked.
            e->Delete();
            return false;
        }
        if (fKeyFileFailed)
            return false;
    }
    return true;
}

void CNeoDatabase::writeKeyFile(bool checked)
{
    CString path = keyFilePath();
    if (path.IsEmpty())
        return;
    // A key file left from an earlier state would be refused, and one that
    // led to a record it does not describe is not to be written again; none
    // is better.
    if (!checked || !keyFileDue()) {
        DeleteFileA(path);
        return;
    }
    std::vector<unsigned char> bytes;
    for (unsigned long word : {kKeyFileMagic, kKeyFileVersion, fSalt, fCommittedEnd, fCommitSequence,
                               fLogCheck, (unsigned long)fNextID, (unsigned long)fEntries.size(),
                               (unsigned long)fIndexes.size()})
        Put32(bytes, word);
    for (const Index* index : fIndexes) {
        Put32(bytes, (unsigned long)index->classID);
        Put32(bytes, index->tag);
        Put32(bytes, (unsigned long)index->valueType);
    }
    Put32(bytes, (unsigned long)fByClass.size());
    for (const auto& byClass : fByClass) {
        const std::vector<Index*>& indexes = classInfo(byClass.first).indexes;
        Put32(bytes, (unsigned long)byClass.first);
        Put32(bytes, (unsigned long)indexes.size());
        for (const Index* index : indexes)
            Put32(bytes, (unsigned long)index->number);
        Put32(bytes, (unsigned long)byClass.second.size());
        for (NeoID id : byClass.second) {
            const Entry* entry = fEntries.find(id)->second;
            Put32(bytes, (unsigned long)id);
            Put32(bytes, entry->offset);
            Put32(bytes, entry->length);
        }
    }
    for (const Index* index : fIndexes) {
        const size_t countAt = bytes.size();
        unsigned long count = 0;
        std::vector<unsigned char> longKeys;
        Put32(bytes, 0);
        Put32(bytes, 0);
        index->forEach([&](const std::string& key, NeoID id) {
            unsigned char first8[8] = {};
            memcpy(first8, key.data(), std::min<size_t>(key.size(), 8));
            Put32(bytes, (unsigned long)key.size());
            bytes.insert(bytes.end(), first8, first8 + 8);
            Put32(bytes, key.size() > 8 ? (unsigned long)longKeys.size() : 0);
            Put32(bytes, (unsigned long)id);
            if (key.size() > 8)
                longKeys.insert(longKeys.end(), key.begin(), key.end());
            ++count;
        });
        Set32(&bytes[countAt], count);
        Set32(&bytes[countAt + 4], (unsigned long)longKeys.size());
        bytes.insert(bytes.end(), longKeys.begin(), longKeys.end());
    }
    Put32(bytes, Crc32(&bytes[0], bytes.size()));
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD done = 0;
    BOOL written = WriteFile(file, &bytes[0], (DWORD)bytes.size(), &done, NULL) && done == bytes.size();
    CloseHandle(file);
    if (!written)
        DeleteFileA(path);
}


void CNeoDatabase::forgetAll()
{
    dropUndoPoint();
    for (UndoPoint* point : fKept)
        point->database = NULL;
    fKept.clear();
    releaseImage();
    for (auto& cachedObject : fCache) {
        CNeoPersist* object = cachedObject.second;
        object->fDatabase = NULL;
        if (object->fUseCount < 1)
            delete object;
    }
    fCache.clear();
    for (auto& entry : fEntries)
        delete entry.second;
    fEntries.clear();
    fByClass.clear();
    ++fMembership;
    for (Index* index : fIndexes)
        delete index;
    fIndexes.clear();
    for (auto& info : fClasses)
        delete info.second;
    fClasses.clear();
    fChanged.clear();
    fRemoved.clear();
    fHeldChanged.clear();
    fKeyFileFailed = false;
    fOpen = FALSE;
}

void CNeoDatabase::close(BOOL)
{
    CNeoLock lock;
    SectionHold flushing(fFlushLock);
    dropCompaction();
    const bool checked = fOpen && checkKeyRows();
    // A file in view cannot be cut; every object the view would still give
    // is read from the file after this.
    releaseImage();
    if (fOpen && (fCheckpointEnd != fCommittedEnd || fStoredLength > fCommittedEnd || fCutUnflushed)) {
        // The file ends with its log again, and a checkpoint at the end lets
        // the next open tell a file cut short from a commit cut off. Once
        // an unflushed block is flushed every commit is on disk, so a
        // failure here loses nothing: open reads the log past the
        // checkpoint and stops at the zeros.
        try {
            settleLog();
            if (fStoredLength > fCommittedEnd)
                fStream->setLength(fCommittedEnd, TRUE);
            if (fCheckpointEnd != fCommittedEnd)
                writeCheckpoint(fCommittedEnd);
            fStream->flush();
        } catch (CNeoException* e) {
            e->Delete();
        }
    }
    if (fOpen)
        writeKeyFile(checked);
    forgetAll();
    if (fStream)
        fStream->close();
}

// ---------------------------------------------------------------------------
// Objects in memory

const unsigned char* CNeoDatabase::recordBytes(unsigned long offset, unsigned long length,
                                              unsigned long ahead, std::vector<unsigned char>& bytes)
{
    if (offset + length <= fImageEnd)
        return fImage + offset;
    if (!length && !ahead)
        return NULL;
    // A record of the block that no flush has carried yet is read as the
    // block was written: dropNotOnDisk() may have cut it from the file.
    {
        SectionHold holding(fBlockLock);
        if (fUnflushed && offset - ahead >= fUnflushed->start &&
            offset + length <= fUnflushed->start + fUnflushed->bytes.size()) {
            const unsigned char* from = &fUnflushed->bytes[offset - ahead - fUnflushed->start];
            bytes.assign(from, from + ahead + length);
            return &bytes[ahead];
        }
    }
    bytes.resize(ahead + length);
    fStream->setMark(offset - ahead);
    fStream->readChunk(&bytes[0], ahead + length);
    return &bytes[ahead];
}

CNeoPersist* CNeoDatabase::cached(NeoID id) const
{
    auto found = fCache.find(id);
    return found == fCache.end() ? NULL : found->second;
}

CNeoPersist* CNeoDatabase::load(NeoID id)
{
    if (CNeoPersist* object = cached(id))
        return object;
    auto found = fEntries.find(id);
    return found == fEntries.end() ? NULL : read(id, found->second, NULL);
}

CNeoPersist* CNeoDatabase::read(NeoID id, Entry* entry, const unsigned char* record)
{
    CNeoMetaClass* meta = CNeoMetaClass::GetMetaClass(entry->classID);
    if (!meta) {
        CString text;
        text.Format("%s: object %ld has the unknown class %ld", (const char*)describe(), (long)id,
                    (long)entry->classID);
        CNeoException::Throw(CNeoException::kUnknownClass, text);
    }
    // A record follows its header in its block: where a row of the key file
    // is to be checked against the header, the header is read with it.
    std::vector<unsigned char> bytes;
    if (!record)
        record = recordBytes(entry->offset, entry->length,
                             entry->keysPending ? kObjectRecordHeader : 0, bytes);
    // An object that open() left to be built from a row of the key file: a
    // record that is not the one its row names, or that does not read back,
    // is what reading every record at open would have refused, so the key
    // file is not trusted again (see keyFileFailed()).
    if (entry->keysPending) {
        const unsigned char* header = record - kObjectRecordHeader;
        if (header[0] != 1 || (NeoID)Get32(header + 1) != id ||
            (NeoClassID)Get32(header + 5) != entry->classID || Get32(header + 9) != entry->length) {
            fKeyFileFailed = true;
            CString text;
            text.Format("%s: the record of object %ld is not where the key file %s puts it",
                        (const char*)describe(), (long)id, (const char*)keyFilePath());
            CNeoException::Throw(CNeoException::kDamaged, text);
        }
    }
    CNeoPersist* object = meta->create();
    CNeoBufferStream in(record, entry->length, fFormat);
    bool ok = false;
    try {
        object->readObject(&in, kNeoNullTag);
        ok = in.getMark() == entry->length;
    } catch (CException* e) {
        e->Delete();
    } catch (std::exception&) {
    }
    if (!ok) {
        delete object;
        if (entry->keysPending)
            fKeyFileFailed = true;
        CString text;
        text.Format("%s: the record of object %ld is damaged", (const char*)describe(), (long)id);
        CNeoException::Throw(CNeoException::kDamaged, text);
    }
    object->fID = id;
    object->fMark = (long)entry->offset;
    object->fUseCount = 0;
    object->fDatabase = this;
    fCache[id] = object;
    if (entry->keysPending) {
        entry->keysPending = false;
        IndexKeys keys = keysOf(entry->classID, object);
        // The rows opened with must file it under the keys it has: open()
        // found one row of it in each index that files its class.
        bool asListed = keys.size() == classInfo(entry->classID).indexes.size();
        for (const auto& key : keys) {
            auto listed = key.first->listedEntry(key.second, id);
            asListed = asListed && listed != key.first->listed.end() && !listed->erased;
        }
        if (!asListed) {
            fKeyFileFailed = true;
            for (Index* index : classInfo(entry->classID).indexes)
                index->eraseID(id);
            for (const auto& key : keys)
                key.first->insert(key.second, id);
        }
        entry->keys.swap(keys);
    }
    return object;
}

void CNeoDatabase::noteReferenced(CNeoPersist* object, BOOL referenced)
{
    if (referenced) {
        if (object->fDirty)
            fHeldChanged.insert(object);
        return;
    }
    // Unreferenced after a change made while held: bring its index keys up
    // to date with its fields, since an index search trusts the keys of
    // every object no one holds. An object nobody changed keeps its keys.
    if (fHeldChanged.erase(object))
        indexObject(object->fID, object);
}

const CNeoDatabase::ClassInfo& CNeoDatabase::classInfo(NeoClassID classID) const
{
    unsigned long version = CNeoMetaClass::GetRegistryVersion();
    if (version != fClassesVersion) {
        for (auto& info : fClasses)
            delete info.second;
        fClasses.clear();
        fClassesVersion = version;
    }
    ClassInfo*& info = fClasses[classID];
    if (info)
        return *info;
    info = new ClassInfo;
    if (CNeoMetaClass* meta = CNeoMetaClass::GetMetaClass(classID))
        for (Index* index : fIndexes)
            if (meta->isKindOf(index->classID))
                info->indexes.push_back(index);
    info->members.push_back(classID);
    for (CNeoMetaClass* meta : CNeoMetaClass::GetAll())
        if (meta->getID() != classID && meta->isKindOf(classID))
            info->members.push_back(meta->getID());
    std::sort(info->members.begin(), info->members.end());
    return *info;
}

CNeoDatabase::IndexKeys CNeoDatabase::keysOf(NeoClassID classID, const CNeoPersist* object) const
{
    const std::vector<Index*>& indexes = classInfo(classID).indexes;
    IndexKeys keys;
    keys.reserve(indexes.size());
    for (Index* index : indexes) {
        std::string key;
        if (KeyOf(object, index->tag, index->valueType, key))
            keys.emplace_back(index, std::move(key));
    }
    return keys;
}

void CNeoDatabase::indexObject(NeoID id, CNeoPersist* object)
{
    Entry* entry = fEntries[id];
    IndexKeys keys = keysOf(entry->classID, object);
    if (keys == entry->keys)
        return;
    unindexObject(id);
    for (auto& key : keys)
        key.first->insert(key.second, id);
    entry->keys.swap(keys);
}

void CNeoDatabase::unindexObject(NeoID id)
{
    Entry* entry = fEntries[id];
    for (auto& key : entry->keys)
        key.first->erase(key.second, id);
    entry->keys.clear();
}

BOOL CNeoDatabase::classMatches(NeoClassID objectClass, NeoClassID query) const
{
    if (objectClass == query)
        return TRUE;
    const std::vector<NeoClassID>& members = classInfo(query).members;
    return std::binary_search(members.begin(), members.end(), objectClass);
}

// ---------------------------------------------------------------------------
// Adding, removing and finding

void CNeoDatabase::addObject(CNeoPersist* object, BOOL, void*)
{
    CNeoLock lock;
    requireOpen();
    if (object->fDatabase == this)
        return;
    if (object->fDatabase)
        CNeoException::Throw(CNeoException::kBadArgument,
                             "An object was added to a second database");
    NeoClassID classID = object->getClassID();
    if (!CNeoMetaClass::GetMetaClass(classID)) {
        CString text;
        text.Format("%s: an object of the unregistered class %ld was added",
                    (const char*)describe(), (long)classID);
        CNeoException::Throw(CNeoException::kUnknownClass, text);
    }
    if (object->fID == 0) {
        object->fID = getUniqueID(1);
    } else if (object->fID < 0) {
        CNeoException::Throw(CNeoException::kBadArgument, "An object with a negative ID was added");
    } else if (fEntries.count(object->fID)) {
        CString text;
        text.Format("%s: object %ld is already in the database", (const char*)describe(),
                    (long)object->fID);
        CNeoException::Throw(CNeoException::kDuplicateID, text);
    } else if (MovesPastReserve(object->fID, fNextID, fIDLimit)) {
        reserveIDs(fNextID);
    }
    NeoID id = object->fID;
    noteUndo(id);
    fEntries[id] = new Entry{classID, 0, 0, {}};
    fByClass[classID].insert(id);
    ++fMembership;
    fCache[id] = object;
    object->fDatabase = this;
    // A removal of the same ID earlier in this commit stays in fRemoved: the
    // commit writes it before the new record, and it still holds if the
    // object is removed again before the commit.
    object->setDirty(kNeoChanged);
    object->add(this);
}

void CNeoDatabase::removeObject(CNeoPersist* object, BOOL)
{
    CNeoLock lock;
    requireOpen();
    if (object->fDatabase != this)
        CNeoException::Throw(CNeoException::kBadArgument,
                             "An object was removed from a database that does not hold it");
    object->remove(this);
    NeoID id = object->fID;
    noteUndo(id, object);
    if (fEntries[id]->offset)
        fRemoved.insert(id);
    forgetEntry(id);
    fCache.erase(id);
    fHeldChanged.erase(object);
    object->fDatabase = NULL;
    if (object->fUseCount < 1)
        delete object;
}

void CNeoDatabase::forgetEntry(NeoID id)
{
    Entry* entry = fEntries[id];
    unindexObject(id);
    if (entry->offset)
        fLiveBytes -= kObjectRecordHeader + entry->length;
    ++fMembership;
    auto byClass = fByClass.find(entry->classID);
    byClass->second.erase(id);
    if (byClass->second.empty())
        fByClass.erase(byClass);
    delete entry;
    fEntries.erase(id);
    fChanged.erase(id);
}

void CNeoDatabase::collect(NeoClassID classID, CNeoSelect* select, NeoID after,
                           std::vector<NeoID>& ids, BOOL firstOnly)
{
    auto accept = [&](NeoID id) -> bool {
        auto entry = fEntries.find(id);
        if (id <= after || entry == fEntries.end() || !classMatches(entry->second->classID, classID))
            return false;
        return !select || select->matches(load(id));
    };

    NeoID single;
    if (select && select->getSingleID(single)) {
        if (accept(single))
            ids.push_back(single);
        return;
    }

    // Of the keys the selection offers, the one with the fewest index entries.
    std::vector<CNeoSelect::Key> keys;
    if (select)
        select->getKeys(keys);
    Index* useIndex = NULL;
    const std::string* useKey = NULL;
    const ClassInfo& info = classInfo(classID);
    for (const CNeoSelect::Key& key : keys)
        for (Index* index : info.indexes)
            if (index->tag == key.tag &&
                (index->valueType == kNeoStringKey) == (key.keyType == kNeoStringKey) &&
                (!useIndex || index->countOf(key.value) < useIndex->countOf(*useKey))) {
                useIndex = index;
                useKey = &key.value;
            }
    if (useIndex) {
        const std::string& key = *useKey;
        // Keys are brought up to date whenever an object is marked changed
        // or let go after a change; a changed object that is still held may have changed
        // again since, so it is tested too. Without such objects the index
        // alone answers, read only as far as the first match when one is asked.
        if (fHeldChanged.empty()) {
            useIndex->walk(key, after, [&](NeoID id) {
                if (!accept(id))
                    return true;
                ids.push_back(id);
                return !firstOnly;
            });
            return;
        }
        std::vector<NeoID> candidates;  // in ID order, as the index holds them
        useIndex->walk(key, after, [&](NeoID id) {
            candidates.push_back(id);
            return true;
        });
        for (CNeoPersist* object : fHeldChanged)
            if (object->fID > after)
                candidates.push_back(object->fID);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (NeoID id : candidates)
            if (accept(id)) {
                ids.push_back(id);
                if (firstOnly)
                    return;
            }
        return;
    }

    // No index: walk every class that belongs to the query, in ID order.
    std::vector<std::pair<CNeoPoolSet<NeoID>::const_iterator, CNeoPoolSet<NeoID>::const_iterator>> walks;
    for (NeoClassID member : info.members) {
        auto byClass = fByClass.find(member);
        if (byClass != fByClass.end())
            walks.push_back(std::make_pair(byClass->second.upper_bound(after), byClass->second.end()));
    }
    for (;;) {
        size_t best = walks.size();
        for (size_t i = 0; i < walks.size(); ++i)
            if (walks[i].first != walks[i].second &&
                (best == walks.size() || *walks[i].first < *walks[best].first))
                best = i;
        if (best == walks.size())
            return;
        NeoID id = *walks[best].first++;
        // An ID from a class's own list is of the class and past `after`.
        if (!select || accept(id)) {
            ids.push_back(id);
            if (firstOnly)
                return;
        }
    }
}

CNeoPersist* CNeoDatabase::findObject(NeoClassID classID, CNeoSelect* select, BOOL, void*,
                                      CObArray* found, long)
{
    CNeoLock lock;
    requireOpen();
    std::vector<NeoID> ids;
    collect(classID, select, 0, ids, found == NULL);
    if (ids.empty())
        return NULL;
    CNeoPersist* first = NULL;
    for (NeoID id : ids) {
        CNeoPersist* object = load(id);
        object->refer();
        if (found)
            found->Add(object);
        if (!first)
            first = object;
    }
    return first;
}

CNeoIndexIterator* CNeoDatabase::getIterator(NeoClassID classID, CNeoSelect* select, BOOL, BOOL,
                                              long)
{
    return new CNeoIndexIterator(this, classID, select);
}

long CNeoDatabase::countObjects(NeoClassID classID) const
{
    CNeoLock lock;
    long count = 0;
    for (NeoClassID member : classInfo(classID).members) {
        auto byClass = fByClass.find(member);
        if (byClass != fByClass.end())
            count += (long)byClass->second.size();
    }
    return count;
}

long CNeoDatabase::getTagIndex(NeoClassID classID, NeoTag tag) const
{
    CNeoLock lock;
    CNeoMetaClass* meta = CNeoMetaClass::GetMetaClass(classID);
    long number = 0;
    for (const CNeoMetaClass* m = meta; m; ) {
        for (const CNeoMetaClass::Key& key : m->getKeys()) {
            if (key.tag == tag)
                return number;
            ++number;
        }
        if (m->getSuperID() == m->getID())
            break;
        m = CNeoMetaClass::GetMetaClass(m->getSuperID());
    }
    return -1;
}

// ---------------------------------------------------------------------------
// IDs, commits and compaction

NeoID CNeoDatabase::getUniqueID(long count)
{
    CNeoLock lock;
    requireOpen();
    if (count < 1)
        count = 1;
    NeoID id = fNextID;
    if (id + count > fIDLimit)
        reserveIDs(id + count);
    fNextID = id + count;
    return id;
}

void CNeoDatabase::reserveIDs(NeoID upTo)
{
    // The reservation reaches the disk before any of its IDs is handed out;
    // one that failed reserves nothing.
    SectionHold flushing(fFlushLock);
    dropCompaction();
    settleLog();
    if (upTo <= fIDLimit)
        return;  // reserved ahead by the block that settleLog() flushed
    NeoID previous = fIDLimit;
    fIDLimit = upTo + kIDReserve;
    try {
        writeCheckpoint(fCommittedEnd);
        fStream->flush();
    } catch (...) {
        fIDLimit = previous;
        throw;
    }
}

// Writes a header slot for the log up to `end` (which must be on disk) into
// the older slot, with the IDs reserved up to `idLimit` (0: fIDLimit); the
// caller flushes.
void CNeoDatabase::writeCheckpoint(unsigned long end, NeoID idLimit)
{
    std::vector<unsigned char> slot = SlotBytes(fFormat->getKind(), fSequence + 1, fSalt, end,
                                                fCommitSequence, idLimit ? idLimit : fIDLimit);
    fStream->setMark(((fSequence + 1) % 2) * kSlotSize);
    fStream->writeChunk(&slot[0], (unsigned long)slot.size());
    ++fSequence;
    fCheckpointEnd = end;
}

BOOL CNeoDatabase::isDirty() const
{
    CNeoLock lock;
    return !fChanged.empty() || !fRemoved.empty() || fFlushError != 0;
}

void CNeoDatabase::writeBlock(Block& block)
{
    // Build the whole block first: a failing writeObject leaves the file as it was.
    std::vector<unsigned char>& payload = block.payload;
    for (NeoID id : fRemoved) {
        payload.push_back(2);
        Put32(payload, (unsigned long)id);
    }
    // One buffer for every record: grown afresh for each, it cost a block of
    // many objects most of its time in the heap.
    CNeoBufferStream out(fFormat);
    for (NeoID id : fChanged) {
        CNeoPersist* object = cached(id);
        object->commit(this);
        out.clear();
        object->writeObject(&out, kNeoNullTag);
        payload.push_back(1);
        Put32(payload, (unsigned long)id);
        Put32(payload, (unsigned long)fEntries[id]->classID);
        Put32(payload, out.length());
        block.written.push_back(std::make_pair(id, (unsigned long)payload.size()));
        payload.insert(payload.end(), out.data(), out.data() + out.length());
    }
    unsigned long start = fCommittedEnd;
    std::vector<unsigned char>& bytes = block.bytes;
    bytes = BlockBytes(fSalt, start, fCommitSequence + 1, payload);
    if (start + bytes.size() < start)
        CNeoException::Throw(CNeoException::kIO, describe() + ": the database is full (4 GB)");
    // A file that must grow grows by a whole step of zeros written with the
    // block, so that most commits write inside the file and their flush
    // does not also record a new length. Open finds the log's end from the
    // blocks: zeros are no block.
    unsigned long end = start + (unsigned long)bytes.size();
    unsigned long stored = std::max(fStoredLength, end);
    if (end > fStoredLength && dynamic_cast<CNeoFileStream*>(fStream)) {
        unsigned long long grown = ((unsigned long long)end + kFileGrowth - 1) / kFileGrowth * kFileGrowth;
        stored = (unsigned long)std::min<unsigned long long>(grown, 0xFFFFFFFFULL);
        bytes.resize(stored - start, 0);
    }
    if (fStaleEnd > start + bytes.size())
        bytes.resize(fStaleEnd - start, 0);
    // The block first, then the zeros: a block whose write failed is not
    // whole in the file, so that no open can replay it.
    fStream->setMark(start);
    fStream->writeChunk(&bytes[0], end - start);
    fTailWritten = true;
    if (bytes.size() > end - start)
        fStream->writeChunk(&bytes[end - start], (unsigned long)bytes.size() - (end - start));
    fStoredLength = stored;
    // A checkpoint for the commit before, which is on disk already (no
    // block is written while one is unflushed), rides on this block's flush;
    // so does a reservation of IDs once half of those reserved are used, so
    // that IDs are rarely reserved with a flush of their own. Its IDs are
    // handed out once the flush has completed.
    const bool reserveAhead = fIDLimit - fNextID < kIDReserve / 2;
    if (start - fCheckpointEnd >= kCheckpointBytes || reserveAhead) {
        const NeoID ahead = reserveAhead ? fNextID + kIDReserve : 0;
        writeCheckpoint(start, ahead);
        fIDLimitAhead = ahead;
    }
    block.start = start;
    block.end = end;
}

void CNeoDatabase::noteWritten(Block& block)
{
    block.logCheckBefore = fLogCheck;
    block.removed.assign(fRemoved.begin(), fRemoved.end());
    fCommittedEnd = block.end;
    fLogCheck = ChainBlock(fLogCheck, &block.bytes[0]);
    fStaleEnd = 0;
    fTailWritten = false;
    ++fCommitSequence;
    for (const auto& w : block.written) {
        Entry* entry = fEntries[w.first];
        block.replaced.emplace_back(entry->offset, entry->length);
        if (entry->offset)
            fLiveBytes -= kObjectRecordHeader + entry->length;
        entry->offset = block.start + kBlockHeader + w.second;
        entry->length = Get32(&block.payload[w.second - 4]);
        fLiveBytes += kObjectRecordHeader + entry->length;
        CNeoPersist* object = cached(w.first);
        object->fDirty = FALSE;
        object->fMark = (long)entry->offset;
        indexObject(w.first, object);
    }
    fChanged.clear();
    fRemoved.clear();
    fHeldChanged.clear();
}

void CNeoDatabase::settleLog()
{
    if (!fUnflushed)
        return;
    writeUnflushedAgain();
    flushUnflushed();
}

void CNeoDatabase::takeBackUnflushed()
{
    if (Block* block = fUnflushed) {
        // Each object whose record is still this block's is changed again,
        // with the record it had before as its last on disk. An object kept
        // in memory for it (purge() leaves them) has the block's fields.
        for (size_t i = 0; i < block->written.size(); ++i) {
            const NeoID id = block->written[i].first;
            auto found = fEntries.find(id);
            if (found == fEntries.end() ||
                found->second->offset != block->start + kBlockHeader + block->written[i].second)
                continue;
            Entry* entry = found->second;
            fLiveBytes -= kObjectRecordHeader + entry->length;
            entry->offset = block->replaced[i].first;
            entry->length = block->replaced[i].second;
            if (entry->offset)
                fLiveBytes += kObjectRecordHeader + entry->length;
            fChanged.insert(id);
            if (CNeoPersist* object = cached(id)) {
                object->fDirty = TRUE;
                if (object->fUseCount > 0)
                    fHeldChanged.insert(object);
            }
        }
        for (NeoID id : block->removed)
            if (!fEntries.count(id))
                fRemoved.insert(id);
        fCommittedEnd = block->start;
        fLogCheck = block->logCheckBefore;
        --fCommitSequence;
        forgetUnflushed();
        fIDLimitAhead = 0;
    }
    fFlushError = 0;
    fDurableSequence = fCommitSequence;
}

void CNeoDatabase::cutFileToDisk()
{
    const unsigned long end = fUnflushed ? fUnflushed->start : fCommittedEnd;
    // A file in view cannot be cut: objects not built yet are read from the
    // file after this.
    releaseImage();
    try {
        fStream->setLength(end, TRUE);
        fStoredLength = end;
        fStaleEnd = 0;
        fTailWritten = false;
    } catch (CNeoException* refused) {
        // Where the system refuses the cut, zeros go over the header of a
        // block there, and the next commit writes zeros over the rest.
        try {
            const unsigned long length = fStream->getLength();
            fStaleEnd = std::max(fStaleEnd, length);
            fStoredLength = std::max(fStoredLength, length);
            if (length >= end + kBlockHeader) {
                const unsigned char zeros[kBlockHeader] = {};
                fStream->setMark(end);
                fStream->writeChunk(zeros, kBlockHeader);
                fTailWritten = false;
            }
        } catch (CNeoException* again) {
            again->Delete();
            // Only a block whose write was done can lie there whole.
            if ((fUnflushed || fTailWritten) && blockLiesAt(end))
                throw refused;
        }
        refused->Delete();
    }
    // The cut is as durable as the block it takes away, whose flush did not
    // complete either: the next flush carries it (flushCommit()).
    fCutUnflushed = true;
}

bool CNeoDatabase::blockLiesAt(unsigned long at)
{
    try {
        const unsigned long length = fStream->getLength();
        if (length < at + kBlockHeader)
            return false;
        unsigned char header[kBlockHeader];
        fStream->setMark(at);
        fStream->readChunk(header, kBlockHeader);
        if (Get32(header) != kBlockMagic || Get32(header + 4) != at ||
            Get32(header + 20) != BlockHeaderCrc(fSalt, header))
            return false;
        const unsigned long payload = Get32(header + 12);
        if (payload > length - at - kBlockHeader)
            return false;
        std::vector<unsigned char> body(payload);
        if (payload)
            fStream->readChunk(&body[0], payload);
        return Get32(header + 16) == Crc32(body.data(), payload);
    } catch (CNeoException* e) {
        // Unread, it may be whole.
        e->Delete();
        return true;
    }
}

void CNeoDatabase::flushUnflushed()
{
    try {
        fStream->flush();
    } catch (CNeoException* e) {
        fFlushError = e->getOSError() ? e->getOSError() : ERROR_WRITE_FAULT;
        // What rode on it may not be on disk: writing the block again does
        // not write the checkpoint again.
        fIDLimitAhead = 0;
        throw;
    }
    fFlushError = 0;
    fCutUnflushed = false;
    forgetUnflushed();
    takeReservedAhead();
    ++fDurableSequence;
}

void CNeoDatabase::takeReservedAhead()
{
    fIDLimit = std::max(fIDLimit, fIDLimitAhead);
    fIDLimitAhead = 0;
}

void CNeoDatabase::compactIfWasteful()
{
    if (!compactionDue())
        return;
    // A compaction only saves room: where it cannot be done (no room for
    // the new file, a folder that refuses it), the log goes on as it is.
    // Each try reads every record: the next waits for twice the growth the
    // last one waited for.
    try {
        compact();
    } catch (CNeoException* e) {
        e->Delete();
        compactionFailed();
    }
}

void CNeoDatabase::commit(BOOL, BOOL, void*)
{
    CNeoLock lock;
    requireOpen();
    refuseCommitWhileUndoPoint();
    SectionHold flushing(fFlushLock);
    dropCompaction();
    settleLog();
    if (fChanged.empty() && fRemoved.empty())
        return;
    Block block;
    writeBlock(block);
    try {
        fStream->flush();
    } catch (...) {
        fIDLimitAhead = 0;
        throw;
    }
    // The commit is on disk: bring the directory up to date.
    noteWritten(block);
    fCutUnflushed = false;
    takeReservedAhead();
    fDurableSequence = fCommitSequence;
    compactIfWasteful();
}

unsigned long CNeoDatabase::writeCommit()
{
    CNeoLock lock;
    requireOpen();
    refuseCommitWhileUndoPoint();
    // No flush is waited for or made here: while a flush is under way, or a
    // block awaits its flush, the caller flushes (flushCommit(), without
    // gNeoCritical) and asks again. A block whose flush failed is written
    // again for that.
    SectionHold flushing(fFlushLock, true);
    if (!flushing.held())
        return fCommitSequence;
    writeUnflushedAgain();
    if (fDurableSequence != fCommitSequence)
        return fCommitSequence;
    if (fCompaction) {
        if (fCompaction->state == Compaction::kBuilt)
            return fCommitSequence;  // its new file awaits the caller's flush
        finishCompaction();
    }
    if (fChanged.empty() && fRemoved.empty())
        return fCommitSequence;
    // A compaction comes while every block is on disk. That of a file is
    // flushed by the caller too, and the changes go into the new file.
    if (dynamic_cast<CNeoFileStream*>(fStream) && compactionDue()) {
        try {
            fCompaction = buildCompaction();
            return fCommitSequence;
        } catch (CNeoException* e) {
            e->Delete();
            compactionFailed();
        }
    } else {
        compactIfWasteful();
    }
    std::unique_ptr<Block> block(new Block);
    writeBlock(*block);
    noteWritten(*block);
    setUnflushed(block.release());
    return fCommitSequence;
}

BOOL CNeoDatabase::awaitsFlush() const
{
    CNeoLock lock;
    return (fDurableSequence != fCommitSequence && fFlushError == 0) ||
           (fCompaction && fCompaction->state == Compaction::kBuilt);
}

void CNeoDatabase::writeUnflushedAgain()
{
    if (!fUnflushed || !fFlushError)
        return;
    fStream->setMark(fUnflushed->start);
    fStream->writeChunk(&fUnflushed->bytes[0], (unsigned long)fUnflushed->bytes.size());
    fFlushError = 0;
}

void CNeoDatabase::flushCommit(unsigned long block)
{
    SectionHold flushing(fFlushLock);
    if (fCompaction && fCompaction->state == Compaction::kBuilt) {
        // The new file of a compaction under way; a failure fails no commit.
        try {
            static_cast<CNeoFileStream*>(fStream)->writeBeside(&fCompaction->image[0],
                                                               (unsigned long)fCompaction->image.size());
            fCompaction->state = Compaction::kWritten;
        } catch (CNeoException* e) {
            e->Delete();
            fCompaction->state = Compaction::kFailed;
        }
    }
    if (fCutUnflushed && block <= fDurableSequence) {
        // The file cut back by dropNotOnDisk(): as durable as the disk lets it be.
        fCutUnflushed = false;
        try {
            fStream->flush();
        } catch (CNeoException* e) {
            e->Delete();
        }
    }
    if (block <= fDurableSequence)
        return;
    if (!fUnflushed)
        CNeoException::Throw(CNeoException::kIO,
                             describe() + ": a commit that did not reach the disk was given up",
                             ERROR_WRITE_FAULT);
    if (fFlushError)
        CNeoException::Throw(CNeoException::kIO,
                             describe() + ": the flush of a commit failed; the next commit writes it again",
                             fFlushError);
    flushUnflushed();
}

void CNeoDatabase::commitAndCompact()
{
    CNeoLock lock;
    refuseCommitWhileUndoPoint();
    SectionHold flushing(fFlushLock);
    commit();
    compact();
}

CNeoDatabase::Compaction* CNeoDatabase::buildCompaction()
{
    // One block with every current record, behind a fresh header.
    std::unique_ptr<Compaction> compaction(new Compaction);
    std::vector<unsigned char> payload;
    std::vector<std::pair<Entry*, unsigned long>> moved;
    std::vector<NeoID> ids;
    for (const auto& entry : fEntries)
        if (entry.second->offset)
            ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    for (NeoID id : ids) {
        Entry* entry = fEntries[id];
        payload.push_back(1);
        Put32(payload, (unsigned long)id);
        Put32(payload, (unsigned long)entry->classID);
        Put32(payload, entry->length);
        moved.push_back(std::make_pair(entry, (unsigned long)payload.size()));
        compaction->moves.push_back({id, entry->offset, kDataStart + kBlockHeader + (unsigned long)payload.size()});
        payload.resize(payload.size() + entry->length);
    }
    readRecordsInto(moved, payload);
    // The new header goes where the next header would: the slot after the
    // current one, leaving the other slot empty for the checkpoint after it.
    std::vector<unsigned char>& image = compaction->image;
    image.assign(kDataStart, 0);
    compaction->end = kDataStart + kBlockHeader + (unsigned long)payload.size();
    std::vector<unsigned char> slot =
        SlotBytes(fFormat->getKind(), fSequence + 1, fSalt, compaction->end, fCommitSequence, fIDLimit);
    std::copy(slot.begin(), slot.end(), image.begin() + ((fSequence + 1) % 2) * kSlotSize);
    std::vector<unsigned char> block = BlockBytes(fSalt, kDataStart, fCommitSequence, payload);
    compaction->logCheck = ChainBlock(0, &block[0]);
    image.insert(image.end(), block.begin(), block.end());
    return compaction.release();
}

void CNeoDatabase::takeCompaction(const Compaction& compaction)
{
    // Every block is in the new file, which is on disk.
    fDurableSequence = fCommitSequence;
    forgetUnflushed();
    fFlushError = 0;
    fCutUnflushed = false;
    fStoredLength = (unsigned long)compaction.image.size();
    fStaleEnd = 0;
    fSequence += 1;
    fCommittedEnd = fCheckpointEnd = compaction.end;
    fLogCheck = compaction.logCheck;
    // The records that kept undo points name move with them.
    std::vector<std::pair<unsigned long*, const Entry*>> named;
    for (UndoPoint* point : fKept)
        for (auto& t : point->touched) {
            auto entry = fEntries.find(t.first);
            if (t.second.filed && entry != fEntries.end() && entry->second->offset == t.second.offset)
                named.emplace_back(&t.second.offset, entry->second);
        }
    for (const Compaction::Move& move : compaction.moves) {
        auto entry = fEntries.find(move.id);
        if (entry != fEntries.end() && entry->second->offset == move.from)
            entry->second->offset = move.to;
    }
    for (const auto& n : named)
        *n.first = n.second->offset;
    fCompactRetryEnd = 0;
    fCompactRetryStep = 0;
}

void CNeoDatabase::compact()
{
    dropCompaction();
    std::unique_ptr<Compaction> compaction(buildCompaction());
    // The records move, and a file in view could not be replaced.
    releaseImage();
    fStream->replaceImage(&compaction->image[0], (unsigned long)compaction->image.size());
    takeCompaction(*compaction);
}

bool CNeoDatabase::compactionDue() const
{
    unsigned long garbage = fCommittedEnd - kDataStart - fLiveBytes;
    return garbage > fLiveBytes + kCompactSlack && fCommittedEnd >= fCompactRetryEnd;
}

void CNeoDatabase::compactionFailed()
{
    fCompactRetryStep = fCompactRetryStep ? std::min(fCompactRetryStep * 2, kCompactRetryMost) : kCompactSlack;
    fCompactRetryEnd = fCommittedEnd + std::min(fCompactRetryStep, ULONG_MAX - fCommittedEnd);
}

void CNeoDatabase::finishCompaction()
{
    std::unique_ptr<Compaction> compaction(fCompaction);
    fCompaction = NULL;
    if (compaction->state != Compaction::kWritten) {
        compactionFailed();
        return;
    }
    releaseImage();
    try {
        static_cast<CNeoFileStream*>(fStream)->replaceWithBeside();
    } catch (CNeoException* e) {
        e->Delete();
        compactionFailed();
        return;
    }
    takeCompaction(*compaction);
}

void CNeoDatabase::dropCompaction()
{
    if (!fCompaction)
        return;
    if (fCompaction->state == Compaction::kWritten)
        static_cast<CNeoFileStream*>(fStream)->discardBeside();
    delete fCompaction;
    fCompaction = NULL;
}

void CNeoDatabase::readRecordsInto(std::vector<std::pair<Entry*, unsigned long>> records,
                                   std::vector<unsigned char>& payload)
{
    // In file order, a window of neighbouring records at a time: one read
    // for many records, over at most the garbage between them.
    std::sort(records.begin(), records.end(),
              [](const std::pair<Entry*, unsigned long>& a,
                 const std::pair<Entry*, unsigned long>& b) {
                  return a.first->offset < b.first->offset;
              });
    std::vector<unsigned char> window;
    for (size_t first = 0; first < records.size();) {
        unsigned long start = records[first].first->offset;
        unsigned long end = start + records[first].first->length;
        size_t last = first + 1;
        for (; last < records.size(); ++last) {
            const Entry* next = records[last].first;
            if (next->offset + next->length - start > kCompactWindow)
                break;
            end = std::max(end, next->offset + next->length);
        }
        window.resize(end - start);
        fStream->setMark(start);
        if (!window.empty())
            fStream->readChunk(&window[0], (unsigned long)window.size());
        for (size_t i = first; i < last; ++i) {
            const Entry* entry = records[i].first;
            std::copy(window.begin() + (entry->offset - start),
                      window.begin() + (entry->offset - start + entry->length),
                      payload.begin() + records[i].second);
        }
        first = last;
    }
}

void CNeoDatabase::purge(long amount)
{
    CNeoLock lock;
    unsigned long unflushedStart = ULONG_MAX;
    {
        SectionHold holding(fBlockLock);
        if (fUnflushed)
            unflushedStart = fUnflushed->start;
    }
    std::vector<NeoID> evict;
    for (const auto& c : fCache) {
        if ((long)evict.size() >= amount)
            break;
        CNeoPersist* object = c.second;
        // An object whose record is in a block not yet on disk stays: if
        // the block is given up, the object holds its only copy.
        const unsigned long offset = fEntries[c.first]->offset;
        if (object->fUseCount < 1 && !object->fDirty && !object->fBusy && offset &&
            offset < unflushedStart && object->isPurgeable())
            evict.push_back(c.first);
    }
    for (NeoID id : evict) {
        delete fCache[id];
        fCache.erase(id);
    }
}

unsigned long CNeoDatabase::pendingBlock() const
{
    CNeoLock lock;
    return fChanged.empty() && fRemoved.empty() ? fCommitSequence : fCommitSequence + 1;
}

unsigned long CNeoDatabase::durableBlock() const
{
    return fDurableSequence;
}

std::vector<const CNeoDatabase::UndoPoint*> CNeoDatabase::undecidedPoints() const
{
    std::vector<const UndoPoint*> points;
    for (const UndoPoint* point : fKept)
        if (point->block > fDurableSequence && !point->putBack)
            points.push_back(point);
    return points;
}

BOOL CNeoDatabase::mayBeGivenUp(NeoID id)
{
    CNeoLock lock;
    const std::vector<const UndoPoint*> points = undecidedPoints();
    if (points.empty())
        return FALSE;
    // An object's parent is its key under the parent's index; -1 where it
    // cannot be told.
    auto parentIn = [](const IndexKeys& keys) -> NeoID {
        for (const auto& key : keys)
            if (key.first->tag == kNeoParentTag && key.second.size() == 4)
                return (NeoID)Get32((const unsigned char*)key.second.data());
        return 0;
    };
    // Where an object is filed now, or, removed, where a point noted it.
    auto filedUnder = [&](NeoID child) -> NeoID {
        auto entry = fEntries.find(child);
        if (entry != fEntries.end()) {
            if (entry->second->keysPending) {
                try {
                    load(child);
                } catch (CNeoException* e) {
                    e->Delete();
                    return -1;
                }
            }
            return parentIn(entry->second->keys);
        }
        for (const UndoPoint* point : points) {
            auto noted = point->touched.find(child);
            if (noted != point->touched.end() && noted->second.filed)
                return parentIn(noted->second.keys);
        }
        return 0;
    };
    // Whether `id` is the object or lies above it, at any depth.
    auto reaches = [&](NeoID from) {
        for (int depth = 0; from != 0 && depth < kMostFilingDepth; ++depth) {
            if (from == id || from < 0)
                return true;
            from = filedUnder(from);
        }
        return false;
    };
    for (const UndoPoint* point : points)
        for (const auto& t : point->touched)
            if (reaches(t.first) || (t.second.filed && reaches(parentIn(t.second.keys))))
                return TRUE;
    return FALSE;
}

BOOL CNeoDatabase::mayBeGivenUpIn(NeoClassID classID) const
{
    CNeoLock lock;
    for (const UndoPoint* point : undecidedPoints())
        for (const auto& t : point->touched) {
            if (t.second.filed && classMatches(t.second.classID, classID))
                return TRUE;
            auto entry = fEntries.find(t.first);
            if (entry != fEntries.end() && classMatches(entry->second->classID, classID))
                return TRUE;
        }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Undo

void CNeoDatabase::refuseCommitWhileUndoPoint() const
{
    if (fUndo)
        CNeoException::Throw(CNeoException::kBadArgument,
                             describe() + ": a commit while changes may still be undone");
}

void CNeoDatabase::setUndoPoint()
{
    CNeoLock lock;
    requireOpen();
    if (fUndo)
        CNeoException::Throw(CNeoException::kBadArgument, describe() + ": an undo point is set already");
    std::unique_ptr<UndoPoint> point(new UndoPoint);
    CNeoBufferStream out(fFormat);
    for (NeoID id : fChanged) {
        out.clear();
        cached(id)->writeObject(&out, kNeoNullTag);
        point->pending[id].assign(out.data(), out.data() + out.length());
    }
    fUndo = point.release();
}

void CNeoDatabase::noteUndo(NeoID id, CNeoPersist* removed)
{
    if (!fUndo)
        return;
    auto noted = fUndo->touched.find(id);
    if (noted == fUndo->touched.end()) {
        auto entry = fEntries.find(id);
        UndoPoint::Before before = {false, 0, 0, 0, {}, false, false, fRemoved.count(id) != 0, NULL, false};
        if (entry != fEntries.end()) {
            const Entry* e = entry->second;
            before = {true, e->classID, e->offset, e->length, e->keys, e->keysPending,
                      fChanged.count(id) != 0, fRemoved.count(id) != 0, cached(id), false};
        }
        noted = fUndo->touched.emplace(id, std::move(before)).first;
    }
    UndoPoint::Before& before = noted->second;
    if (removed && removed == before.object && !before.held) {
        ++removed->fUseCount;
        before.held = true;
    }
}

void CNeoDatabase::releasePoint(UndoPoint* point)
{
    for (auto& t : point->touched)
        if (t.second.held)
            t.second.object->unrefer();
    delete point;
}

void CNeoDatabase::dropUndoPoint()
{
    UndoPoint* point = fUndo;
    fUndo = NULL;
    if (point)
        releasePoint(point);
}

void CNeoDatabase::clearUndoPoint()
{
    CNeoLock lock;
    dropUndoPoint();
}

CNeoUndoRecord* CNeoDatabase::takeUndoPoint()
{
    CNeoLock lock;
    if (!fUndo)
        CNeoException::Throw(CNeoException::kBadArgument, describe() + ": no undo point is set");
    std::unique_ptr<CNeoUndoRecord> record(new CNeoUndoRecord(fUndo));
    fUndo = NULL;
    record->fPoint->database = this;
    record->fPoint->block = fChanged.empty() && fRemoved.empty() ? fCommitSequence : fCommitSequence + 1;
    record->fPoint->taken = ++fPointsTaken;
    fKept.insert(record->fPoint);
    return record.release();
}

CNeoUndoRecord::~CNeoUndoRecord()
{
    CNeoLock lock;
    if (fPoint->database)
        fPoint->database->fKept.erase(fPoint);
    CNeoDatabase::releasePoint(fPoint);
}

unsigned long CNeoUndoRecord::block() const
{
    return fPoint->block;
}

void CNeoDatabase::undoToPoint()
{
    CNeoLock lock;
    requireOpen();
    if (!fUndo)
        CNeoException::Throw(CNeoException::kBadArgument, describe() + ": no undo point is set");
    // What is put back is not noted again.
    UndoPoint* point = fUndo;
    fUndo = NULL;
    CNeoException* unread = NULL;
    putBack(*point, unread);
    releasePoint(point);
    if (unread)
        throw unread;
}

unsigned long CNeoDatabase::dropNotOnDisk(const std::vector<CNeoUndoRecord*>& records)
{
    CNeoLock lock;
    requireOpen();
    refuseCommitWhileUndoPoint();
    SectionHold flushing(fFlushLock);
    dropCompaction();
    // Nothing is given up that a later open could bring back: the file ends
    // with its log on disk first, or this throws with memory as it was.
    cutFileToDisk();
    const unsigned long durable = fDurableSequence;
    std::vector<UndoPoint*> points;
    for (CNeoUndoRecord* record : records)
        if (record->fPoint->database == this && record->fPoint->block > durable && !record->fPoint->putBack)
            points.push_back(record->fPoint);
    std::sort(points.begin(), points.end(),
              [](const UndoPoint* a, const UndoPoint* b) { return a->taken > b->taken; });
    // A record that cannot be read leaves its object to be read again: the
    // caller answers for changes that are gone either way.
    CNeoException* unread = NULL;
    for (UndoPoint* point : points) {
        putBack(*point, unread);
        point->putBack = true;
    }
    if (unread)
        unread->Delete();
    takeBackUnflushed();
    return durable;
}

void CNeoDatabase::putBack(UndoPoint& point, CNeoException*& unread)
{
    auto keep = [&](CNeoException* e) {
        if (unread)
            e->Delete();
        else
            unread = e;
    };
    for (auto& t : point.touched) {
        const NeoID id = t.first;
        const UndoPoint::Before& before = t.second;
        // The object filed under the ID now; where its record cannot be read
        // it is not in memory, and only its entry goes.
        CNeoPersist* now = NULL;
        if (fEntries.count(id)) {
            try {
                now = load(id);
            } catch (CNeoException* e) {
                keep(e);
                forgetEntry(id);
            }
        }
        // The object to put back: the same one, held by the point when it was
        // removed since; else the one filed under the ID now, of its class.
        CNeoPersist* object = before.held ? before.object : NULL;
        if (!before.held && before.filed && now && fEntries[id]->classID == before.classID)
            object = now;
        if (now && now != object)
            removeObject(now, TRUE);
        auto pendingAtPoint = [&] {
            if (before.changed)
                fChanged.insert(id);
            else
                fChanged.erase(id);
            if (before.removed)
                fRemoved.insert(id);
            else
                fRemoved.erase(id);
        };
        if (!before.filed) {
            pendingAtPoint();
            continue;
        }
        // Filed as it was then, with the record it had then.
        Entry*& entry = fEntries[id];
        if (!entry) {
            entry = new Entry{before.classID, 0, 0, {}, false};
            fByClass[before.classID].insert(id);
            if (object) {
                fCache[id] = object;
                object->fDatabase = this;
            }
        }
        if (entry->offset)
            fLiveBytes -= kObjectRecordHeader + entry->length;
        entry->offset = before.offset;
        entry->length = before.length;
        if (before.offset)
            fLiveBytes += kObjectRecordHeader + before.length;
        auto pending = point.pending.find(id);
        const bool wasPending = pending != point.pending.end();
        try {
            std::vector<unsigned char> bytes;
            const unsigned char* record = wasPending
                                              ? pending->second.data()
                                              : recordBytes(before.offset, before.length, 0, bytes);
            const unsigned long length = wasPending ? (unsigned long)pending->second.size() : before.length;
            if (object) {
                CNeoBufferStream in(record, length, fFormat);
                object->readObject(&in, kNeoNullTag);
            } else {
                // Not in memory (its entry is new): built as when first used.
                object = read(id, entry, record);
            }
            object->fDirty = wasPending;
            if (!object->fDirty)
                object->fMark = (long)before.offset;
        } catch (CNeoException* e) {
            keep(e);
            // Its changes cannot be put back in place: the object leaves
            // memory and is read again from its record when next used,
            // filed meanwhile under the keys it had at the point.
            if (object && cached(id) == object) {
                fCache.erase(id);
                fHeldChanged.erase(object);
                object->fDatabase = NULL;
                if (object->fUseCount < 1)
                    delete object;
            }
            unindexObject(id);
            for (const auto& key : before.keys)
                key.first->insert(key.second, id);
            entry->keys = before.keys;
            entry->keysPending = before.keysPending;
            pendingAtPoint();
            continue;
        }
        if (object->fDirty && object->fUseCount > 0)
            fHeldChanged.insert(object);
        else
            fHeldChanged.erase(object);
        indexObject(id, object);
        pendingAtPoint();
    }
    ++fMembership;
}

// ---------------------------------------------------------------------------
CNeoIndexIterator::CNeoIndexIterator(CNeoDatabase* database, NeoClassID classID,
                                     CNeoSelect* select)
    : fDatabase(database), fClassID(classID), fSelect(select), fCurrent(0), fList(NULL),
      fMembership(0), fRegistry(0)
{
}

CNeoIndexIterator::~CNeoIndexIterator()
{
    delete fSelect;
}

CNeoPersist* CNeoIndexIterator::first()
{
    fCurrent = 0;
    fList = NULL;
    return nextObject();
}

NeoID CNeoIndexIterator::nextOfClass()
{
    unsigned long registry = CNeoMetaClass::GetRegistryVersion();
    if (fList && fMembership == fDatabase->fMembership && fRegistry == registry)
        return ++fAt == fList->end() ? 0 : *fAt;
    fList = NULL;
    const std::vector<NeoClassID>& members = fDatabase->classInfo(fClassID).members;
    NeoID next = 0;
    for (NeoClassID member : members) {
        auto byClass = fDatabase->fByClass.find(member);
        if (byClass == fDatabase->fByClass.end())
            continue;
        auto found = byClass->second.upper_bound(fCurrent);
        if (found == byClass->second.end() || (next && *found > next))
            continue;
        next = *found;
        if (members.size() == 1) {
            fList = &byClass->second;
            fAt = found;
            fMembership = fDatabase->fMembership;
            fRegistry = registry;
        }
    }
    return next;
}

CNeoPersist* CNeoIndexIterator::currentObject()
{
    CNeoLock lock;
    if (!fCurrent || !fDatabase->fEntries.count(fCurrent))
        return NULL;
    CNeoPersist* object = fDatabase->load(fCurrent);
    object->refer();
    return object;
}

CNeoPersist* CNeoIndexIterator::nextObject()
{
    CNeoLock lock;
    fDatabase->requireOpen();
    NeoID next = 0;
    if (fSelect) {
        std::vector<NeoID> ids;
        fDatabase->collect(fClassID, fSelect, fCurrent, ids, TRUE);
        next = ids.empty() ? 0 : ids[0];
    } else {
        next = nextOfClass();
    }
    if (!next) {
        fCurrent = 0x7FFFFFFF;  // at the end until first()
        fList = NULL;
        return NULL;
    }
    fCurrent = next;
    CNeoPersist* object = fDatabase->load(fCurrent);
    object->refer();
    return object;
}

void CNeoOffspring::FindByParent(CNeoDatabase* database, NeoClassID classID, NeoID parentID,
                                 BOOL deep, CObArray* found, long)
{
    CNeoULongSelect select(kNeoParentTag, (unsigned long)parentID);
    database->findObject(classID, &select, deep, NULL, found);
}

// ---------------------------------------------------------------------------
// An image writer follows what a new in-memory database does: its first
// header slot, the checkpoints its added IDs make it write, and one commit.
namespace {

// Writes a record into the writer's buffer, from `base` on; records are
// written, never read. The buffer only grows, in doubling steps, and is kept
// from one image to the next: `used` says how much of it holds records.
class AppendStream : public CNeoStream {
public:
    AppendStream(std::vector<unsigned char>& bytes, unsigned long& used, unsigned long base,
                 CNeoFormat* format)
        : fBytes(bytes), fUsed(used), fBase(base)
    {
        fFormat = format;
    }
    virtual void readChunk(void*, unsigned long)
    {
        CNeoException::Throw(CNeoException::kBadArgument, "A record being written was read");
    }
    virtual void writeChunk(const void* buffer, unsigned long count)
    {
        unsigned long at = fBase + fMark;
        if (count > 0xFFFFFFFFUL - at)
            CNeoException::Throw(CNeoException::kBadArgument, "An image passed 4 GB");
        unsigned long end = at + count;
        if (end > fBytes.size())
            fBytes.resize(std::max<size_t>(end, 2 * fBytes.size()));
        // Bytes skipped past the end read as zeros, as in a growing file.
        if (at > fUsed)
            memset(&fBytes[fUsed], 0, at - fUsed);
        // Most fields are four bytes: copied inline, not by a library call.
        if (count == 4)
            memcpy(&fBytes[at], buffer, 4);
        else if (count)
            memcpy(&fBytes[at], buffer, count);
        fMark += count;
        fUsed = std::max(fUsed, end);
    }

private:
    std::vector<unsigned char>& fBytes;
    unsigned long& fUsed;
    unsigned long fBase;
};

}  // namespace

CNeoImageWriter::CNeoImageWriter()
    : fFormat(NULL), fSalt(0), fSequence(0), fNextID(1), fIDLimit(1), fUsed(0)
{
}

void CNeoImageWriter::start()
{
    fFormat = NeoGetFormat(1);
    if (!fFormat)
        CNeoException::Throw(CNeoException::kBadArgument, "The application has no format of that kind");
    fSalt = NewSalt();
    fSequence = 1;
    fNextID = 1;
    fIDLimit = 1;
    fHeader.assign(kDataStart, 0);
    writeSlot();
    fUsed = 0;
    fOrder.clear();
    fHeld.clear();
}

void CNeoImageWriter::writeSlot()
{
    std::vector<unsigned char> slot =
        SlotBytes(fFormat->getKind(), fSequence, fSalt, kDataStart, 0, fIDLimit);
    std::copy(slot.begin(), slot.end(), fHeader.begin() + (fSequence % 2) * kSlotSize);
}

BOOL CNeoImageWriter::holds(NeoID id) const
{
    return fHeld.count(id) != 0;
}

void CNeoImageWriter::add(CNeoPersist* object)
{
    CNeoLock lock;
    if (!fFormat)
        CNeoException::Throw(CNeoException::kNotOpen, "An image writer was used before start()");
    NeoID id = object->getID();
    if (id <= 0 || holds(id))
        CNeoException::Throw(CNeoException::kBadArgument,
                             "An object without an ID, or twice, was added to an image");
    NeoClassID classID = object->getClassID();
    if (!CNeoMetaClass::GetMetaClass(classID)) {
        CString text;
        text.Format("an object of the unregistered class %ld was added to an image", (long)classID);
        CNeoException::Throw(CNeoException::kUnknownClass, text);
    }
    const unsigned long offset = fUsed;
    AppendStream header(fRecords, fUsed, offset, fFormat);
    unsigned char words[kObjectRecordHeader] = {1};
    Set32(words + 1, (unsigned long)id);
    Set32(words + 5, (unsigned long)classID);  // the record's length follows once written
    header.writeChunk(words, kObjectRecordHeader);
    try {
        AppendStream out(fRecords, fUsed, offset + kObjectRecordHeader, fFormat);
        object->writeObject(&out, kNeoNullTag);
    } catch (...) {
        fUsed = offset;
        throw;
    }
    unsigned long length = fUsed - offset;
    Set32(&fRecords[offset + 9], length - kObjectRecordHeader);
    fOrder.push_back(Record{id, offset, length});
    fHeld.insert(id);
    if (MovesPastReserve(id, fNextID, fIDLimit)) {
        fIDLimit = fNextID + kIDReserve;
        ++fSequence;
        writeSlot();
    }
}

unsigned long CNeoImageWriter::finishedLength() const
{
    return kDataStart + (fOrder.empty() ? 0 : kBlockHeader + fUsed);
}

void CNeoImageWriter::finishInto(unsigned char* image)
{
    std::copy(fHeader.begin(), fHeader.end(), image);
    if (fOrder.empty())
        return;
    std::sort(fOrder.begin(), fOrder.end(),
              [](const Record& a, const Record& b) { return a.id < b.id; });
    unsigned char* payload = image + kDataStart + kBlockHeader;
    for (const Record& r : fOrder) {
        memcpy(payload, &fRecords[r.offset], r.length);
        payload += r.length;
    }
    WriteBlockHeader(image + kDataStart, fSalt, kDataStart, 1, fUsed);
}

const unsigned char* CNeoImageWriter::finish(unsigned long* length)
{
    *length = finishedLength();
    fImage.resize(*length);
    finishInto(&fImage[0]);
    return &fImage[0];
}
