// zqdb32: the object database of Vantorel.
//
// WHAT A DATABASE FILE GUARANTEES
// - Commits are atomic and durable, at one flush (FlushFileBuffers) each. A
//   commit appends the changed objects as one block that carries its own
//   checksummed commit record (offset, sequence number, length, checksum of
//   the body) and flushes. Two checksummed header slots hold checkpoints:
//   how far the log is known to reach. They are written when the file is
//   created or compacted, when IDs are reserved, at close(), and every
//   256 KB of log (then inside a commit's own flush). A file grows by whole
//   steps of 256 KB of zeros, written with the commit that needs them, so
//   that most commits write inside the file; open finds the end of the log
//   from the blocks themselves, and close() cuts the file back to it.
//   Whenever the process or the machine dies, reopening gives exactly the
//   last commit whose flush completed, or the one that was being written if
//   all of it reached the disk; never a mix, and never a file that will not
//   open: a last block cut off while it was written is dropped, and the next
//   commit overwrites it. Files that end with their log open as before.
// - A commit that fails (its exception: a write, a flush or the growth of the
//   file refused) leaves the database as if it had not been called: its
//   changes stay pending in memory for the next commit, and the file holds,
//   after a reopen, the commit before it or, if its block reached the disk
//   whole before the failure, this one; never a mix. A compaction that
//   fails fails no commit: the commit's block is appended to the log as
//   without one, and the compaction is tried again once the log has grown
//   by another 64 KB, then by twice the growth each failed try waited for
//   (each try reads every record). A compaction whose new file has replaced
//   the old one is done, also where the new file cannot be opened again at
//   once: the next read or write opens it. A failed ID reservation hands
//   out no ID and leaves the file as it was.
// - Changes that commits failed to carry to disk can be given up:
//   dropNotOnDisk() cuts the file back to the end of its last block on disk
//   and undoes those of the change calls it is given (see UNDO), so that no
//   later open, commit or close() writes or replays any of them; where the
//   file can be neither cut nor marked and a block of them may lie in it
//   whole (its write was done), it gives up nothing and says so. A block
//   whose write failed is never whole in the file: its growth's zeros are
//   written after it.
// - A damaged file (bad header slots, a file shorter than its checkpoint, a
//   block before the checkpoint that fails its checksum, a broken block with
//   a valid later commit after it, impossible lengths or unknown classes) is
//   refused by open() with a CNeoException that names the file and the
//   damage. Past the last checkpoint, damage to the last block, or a cut
//   through it, cannot be told from a commit cut off: the file opens with
//   the commits before it, and getDroppedAtOpen() says what it left out, so
//   that the application can report it. The next commit writes zeros over
//   the dropped bytes, so a later open does not report them again.
// - An object ID, once handed out by addObject or getUniqueID, is never handed
//   out again, also after a crash that lost the commit: IDs are reserved in
//   ranges, and a range is on disk before its first ID is used: written
//   by a checkpoint that rides on a commit's flush once half the range
//   before it is used, or, where IDs run out before such a flush
//   completed, by a checkpoint with its own flush.
// - Busy marks live in memory only.
// - Each commit block has a number, one more than the block before it:
//   pendingBlock() names the block that will carry the changes pending now,
//   and durableBlock() the last block whose flush completed, so that a
//   caller can tell when a change it made is on disk, whoever commits it;
//   mayBeGivenUp() tells whether changes that may still be given up touch
//   an object or anything filed under it, and mayBeGivenUpIn() whether they
//   touch an object of a class, so that nothing acts on them, and no reader
//   is told of them, before they are on disk. These, isDirty(), reads of
//   objects and writeCommit() never wait for a flush under way
//   (flushCommit() without gNeoCritical): until that flush completes, its
//   block counts as not on disk.
// - In-memory databases use the same image format; their bytes can be sent
//   and opened elsewhere, and malformed bytes fail with a CNeoException (an
//   image in memory has no torn last commit: every block must be whole).
//
// LIMITS AND COSTS
// - One database in one process opens a file at a time: the file is opened
//   without write sharing, so a second open, from this process or another,
//   fails with a CNeoException (kIO) saying that the file is already open.
// - A file holds at most 4 GB (32-bit offsets); a commit that would pass it
//   fails. open() reads the whole file once, through a read-only view of
//   it, checks the checksum of every commit block and keeps every object it
//   builds in memory, so in a 32-bit process a file of a few hundred MB is
//   the practical limit.
// - Key file: close() of a file of at least 4,096 objects with no change
//   pending writes where each object's record lies and the entries of its
//   indexes beside it (the file's path and ".keys"), once every entry was
//   checked against its object: an object that open() built from its
//   record, or that was built from a key file and gave the keys its rows
//   name (close() builds those not used since open(); where one cannot be
//   read, no key file is written). It is tied to the whole
//   log: the checksum of every commit block, in order, and with them the
//   salt of the image, its length and its last commit number. The next
//   open() takes both from it, without reading the records, when it is
//   whole and was written for exactly the file's log and the registered
//   classes and keys, and its rows hold together (each index's rows in
//   order, each naming an object of a class the index files, each such
//   object once, numbers with keys of four bytes), and then builds each
//   object from its record (kept in view, or read from the file when the
//   system gives no view) when it is first used. A record whose own header does not name the object, its
//   class and its length as the key file does, or that does not read back
//   as its class, is then refused by that find (kDamaged), not by open();
//   keyFileFailed() says so, and close() then deletes the key file, so that
//   opening again reads every record and answers as without it. An object
//   built with other keys than its rows name is filed under its own keys,
//   and keyFileFailed() says so too. Any other
//   key file (also one of a copy of the file that took other commits, or
//   of an older version of the library) is left unused and open() reads
//   every record and builds every object as without one. The checksums of
//   the blocks, and the refusal of unknown classes, are checked either way.
// - An object's record is written whole into its commit's block and read
//   whole; records are not limited below the file's size, but a commit
//   builds its block in memory.
// - CNeoString, string keys and string selections hold at most 255
//   characters: longer texts (kept in an ENeoBlob) are indexed and compared
//   by their first 255.
// - Compaction: when the bytes of replaced and removed records pass those of
//   the current records by more than 64 KB, a commit rewrites the whole
//   file (a new file beside it, flushed, then renamed over the old one);
//   a two-step commit flushes the new file in flushCommit(), without
//   gNeoCritical, and writes its own block into it at the next
//   writeCommit().
// - An object's index keys follow its fields when it is marked changed
//   (setDirty), when a commit writes it and when it is let go after a change
//   made while it was held; fields changed without setDirty are neither
//   written nor searched by their new values.
// - open() files the entries of each index in one sorted list, made at once;
//   entries of later changes are kept beside it, and a listed entry that
//   is erased keeps its place (marked) until the next open.
// - A search goes through the index of its most selective key (of an AND
//   selection, the term whose key has the fewest index entries), reading
//   only the objects under that key; a selection with no indexed key reads
//   every object of the class.
// - purge() walks every object held in memory; an object it drops is read
//   again from the file, one read each, when it is next used.
//
// UNDO
// - setUndoPoint() notes what memory holds; undoToPoint() puts it back for
//   every object marked changed (setDirty), added or removed since, so that
//   a series of changes that failed part way leaves nothing of itself:
//   - a changed object reads its fields again, in place, from the record it
//     had at the point (its last committed record, or, when it was changed
//     already then, a copy of its record taken by setUndoPoint), so that
//     pointers to it stay valid; its index keys follow;
//   - an added object leaves the database as removeObject takes it out; its
//     ID is not handed out again (an ID is never reused);
//   - a removed object comes back, the same object (held meanwhile).
//   Fields changed without setDirty are not put back, and state that the
//   record does not hold (run-time members) is kept. clearUndoPoint() keeps
//   the changes instead. One point at a time; a commit while one is set is
//   refused (kBadArgument), so the records it reads back are the point's.
// - setUndoPoint() copies the record of each object changed and not yet
//   committed; the rest costs nothing until undoToPoint() reads the records
//   of the objects changed since. When such a record cannot be read,
//   undoToPoint() puts back all the others and then throws; that object
//   leaves memory (one still held becomes a free object, as at close()),
//   filed under the keys it had at the point, and is read again from its
//   record when next used: nothing of its changes is left to be committed.
//   An object that is not in memory and whose record cannot be read is put
//   back the same way, without being read.
// - takeUndoPoint() keeps the changes as clearUndoPoint() does, but hands
//   back a record of what undoing them takes, so that changes that commits
//   then fail to carry to disk can still be given up: dropNotOnDisk(records)
//   puts back, newest first, the changes of each record whose block (the
//   one that carries its changes) is not on disk, as undoToPoint() would
//   have at the end of its point. A change that a later point or a commit
//   made to the same objects goes with them; other changes not on disk
//   stay pending for the next commit. Deleting a record lets it go.
//
// OBJECTS IN MEMORY
// - While an object is referenced (use count above 0), findObject returns that
//   same in-memory object.
// - purge() drops only objects that are unreferenced, committed, not busy and
//   whose isPurgeable() allows it, so run-time state kept on an object and
//   unsaved changes are never lost to the cache.
//
// IGNORED PARAMETERS
// Calls keep the parameters their callers pass, but the library uses none of
// these: the `reserved` ones everywhere; the CNeoFormat version and p1..p9;
// CNeoMetaClass's tag and addKey's flag; the `deep` of addObject,
// removeObject, findObject, getIterator and FindByParent (searches always
// take subclasses, removals never take children); commit's flag and
// transaction; setDirty's `how` and open's `access` (pass kNeoChanged and
// kNeoReadWrite); CNeoDatabase::fSetting; the tag of every stream operation.
//
// TEST HOOK
// gNeoFileFault (below) lets a test fail any single step of the file layer,
// a read of the file included, and refuse the view of a file that open()
// asks for.
//
// LOCKING (see gNeoCritical below)
#ifndef ZQDB32_ZQDB32_H
#define ZQDB32_ZQDB32_H

#include <framework/framework.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

typedef long NeoID;             // 32-bit object ID; 0 = not yet stored
typedef long NeoClassID;        // 32-bit class ID
typedef unsigned long NeoTag;   // 32-bit field tag
typedef unsigned long NeoType;  // type code of getValue / setValue

const NeoTag kNeoNullTag = 'null';
const NeoTag kNeoParentTag = 'ppar';

// Type codes of getValue / setValue.
const NeoType kNeoLongType = 0x6c6f6e67;    // 'long': signed 32-bit
const NeoType kNeoULongType = 0x756c7e67;   // unsigned 32-bit
const NeoType kNeoStringType = 0x70737472;  // 'pstr': a CNeoString

// Value types of index keys (CNeoMetaClass::addKey).
enum { kNeoStringKey = -6, kNeoLongKey = -7, kNeoULongKey = -8 };

// The `how` of CNeoPersist::setDirty: the mark every caller gives. The
// library ignores the value: an object is changed or it is not.
const short kNeoChanged = 2;
// The `access` of CNeoDatabase::open: read and write. The library ignores
// the value: a database is always opened to read and write.
const unsigned long kNeoReadWrite = 0xC0000000;

// Class IDs known to the library itself.
const NeoClassID kNeoPersistID = 1;
const NeoClassID kNeoContainerLocationID = -39;

class CNeoDatabase;
class CNeoPersist;
class CNeoStream;
class CNeoUndoRecord;

// ---------------------------------------------------------------------------
// Errors: every failure of the library is thrown as a CNeoException pointer
// (delete it with Delete()).
class CNeoException : public CException {
public:
    enum Code {
        kIO = 1,        // the operating system refused a read or write (osError)
        kDamaged,       // the image is not a valid database
        kTruncated,     // the image ends before its last commit
        kUnknownClass,  // a class ID without a registered metaclass
        kDuplicateID,   // addObject with an ID that the database already holds
        kNotOpen,       // an operation on a closed database
        kEndOfStream,   // a read past the end of a stream
        kBadArgument    // a call the library cannot carry out (named in the text)
    };
    CNeoException(Code code, const CString& text, DWORD osError = 0);
    virtual BOOL GetErrorMessage(LPTSTR buffer, UINT maxLength, PUINT helpContext = NULL);
    Code getCode() const { return fCode; }
    DWORD getOSError() const { return fOSError; }
    const CString& getText() const { return fText; }

    // Throws a CNeoException carrying a system error code and a text.
    [[noreturn]] static void Failure(DWORD osError, const char* text);
    [[noreturn]] static void Throw(Code code, const CString& text, DWORD osError = 0);

private:
    Code fCode;
    CString fText;
    DWORD fOSError;
};

// ---------------------------------------------------------------------------
// LOCK MODEL
// gNeoCritical is the one recursive lock around every database call, from
// any thread; the library's public operations take it themselves.
// - A database thread (CNeoThreadMFC) holds it while it runs and releases it
//   completely (all recursion levels) only where it sleeps or yields.
// - A remote-procedure routine that uses a database holds it for its whole
//   duration (the servers' ThreadMediatorGuard).
// - An outgoing remote call made while holding it must be wrapped in a
//   CNeoCriticalRelease: the peer may call back into this process, and that
//   call needs the lock. Code that releases it must check again what it read
//   before the release.
// - Lock order: gNeoCritical before any manager's own lock; no manager lock
//   is held across an outgoing call.
//
// gNeoCritical is constant-initialised and sets itself up on first use, so
// objects that register themselves during static initialisation can use it
// whatever the order of initialisation; it is never torn down.
class CNeoCritical {
public:
    constexpr CNeoCritical() : fSection{}, fState(0), fOwner(0), fDepth(0) {}
    void enter();
    void leave();
    BOOL isHeldByMe() const;
    // Leaves every recursion level held by the calling thread; returns how
    // many there were (0 when it did not hold the lock).
    int releaseAll();
    // Enters the lock again as often as releaseAll() left it.
    void reacquire(int depth);

private:
    void setUp();

    CRITICAL_SECTION fSection;
    LONG fState;  // 0 new, 1 being set up, 2 ready (changed with interlocked calls)
    DWORD fOwner;
    int fDepth;
};
extern CNeoCritical gNeoCritical;

// Holds gNeoCritical for the lifetime of the scope.
class CNeoLock {
public:
    CNeoLock() { gNeoCritical.enter(); }
    ~CNeoLock() { gNeoCritical.leave(); }
    CNeoLock(const CNeoLock&) = delete;
    CNeoLock& operator=(const CNeoLock&) = delete;
};

// ---------------------------------------------------------------------------
// Memory for a database's own bookkeeping (its directory, cache, index and
// change lists): blocks of up to 256 bytes are cut from 64 KB chunks and
// reused once given back, instead of one call to the process heap each,
// which under Wine costs about a microsecond and would outweigh all other
// work of opening a large file. Chunks stay with the process for reuse.
// Safe from any thread, under any lock (the pool's own lock is held only
// inside these calls).
void* NeoPoolTake(size_t size);
void NeoPoolGive(void* block, size_t size);

template <class T>
struct CNeoPoolAllocator {
    typedef T value_type;
    CNeoPoolAllocator() {}
    template <class U>
    CNeoPoolAllocator(const CNeoPoolAllocator<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(NeoPoolTake(count * sizeof(T))); }
    void deallocate(T* block, size_t count) { NeoPoolGive(block, count * sizeof(T)); }
    template <class U>
    bool operator==(const CNeoPoolAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const CNeoPoolAllocator<U>&) const { return false; }
};

template <class T>
using CNeoPoolSet = std::set<T, std::less<T>, CNeoPoolAllocator<T>>;
template <class K, class V>
using CNeoPoolMap = std::map<K, V, std::less<K>, CNeoPoolAllocator<std::pair<const K, V>>>;
template <class K, class V>
using CNeoPoolHashMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>,
                                           CNeoPoolAllocator<std::pair<const K, V>>>;

// The focus databases: the source and the target of a copy between databases.
// Code that changes them restores them afterwards.
extern CNeoDatabase* gNeoDatabase;
extern CNeoDatabase* gNeoTargetDatabase;

// Releases gNeoCritical completely for the lifetime of the scope (around an
// outgoing remote call or a wait) and takes it back afterwards, restoring the
// focus databases, which other threads may have changed meanwhile.
class CNeoCriticalRelease {
public:
    CNeoCriticalRelease();
    ~CNeoCriticalRelease();
    CNeoCriticalRelease(const CNeoCriticalRelease&) = delete;
    CNeoCriticalRelease& operator=(const CNeoCriticalRelease&) = delete;

private:
    int fDepth;
    CNeoDatabase* fDatabase;
    CNeoDatabase* fTarget;
};

// ---------------------------------------------------------------------------
// A database thread. Either it starts a new thread that runs `routine(data)`
// while holding gNeoCritical, or (routine NULL) it stands for an existing
// thread that borrows it, as remote-procedure threads do.
typedef UINT (*NeoThreadProc)(void* data);

class CNeoThreadMFC {
public:
    CNeoThreadMFC(HANDLE thread, DWORD threadID, NeoThreadProc routine, void* data,
                  long reserved1, long reserved2);
    virtual ~CNeoThreadMFC();

    // The database thread object of the calling thread, or NULL.
    static CNeoThreadMFC* FThread();

    // Makes this object the calling thread's database thread, and undoes it.
    void handleSwapIn();
    void handleSwapOut();
    // Re-initialises a pooled object for another borrowing thread.
    void RecycleInit(HANDLE thread, DWORD threadID, long reserved);

    // Sleeps with gNeoCritical released; yield() lets other threads run.
    void sleep(DWORD milliseconds);
    void yield();

    // The OS thread handle of a started thread (NULL for a borrowed one).
    HANDLE getHandle() const { return fOwnsHandle ? fThread : NULL; }
    DWORD getThreadID() const { return fThreadID; }

private:
    static DWORD WINAPI Start(void* self);

    HANDLE fThread;
    DWORD fThreadID;
    BOOL fOwnsHandle;
    NeoThreadProc fRoutine;
    void* fData;
    CNeoThreadMFC* fPrevious;  // the thread object that handleSwapIn replaced
};

// ---------------------------------------------------------------------------
// Formats: a format's kind decides which fields a record carries (kind 1
// carries fields that kind 0 does not). Databases and object streams are
// written in kind 1 unless told otherwise.
class CNeoFormat {
public:
    CNeoFormat(short kind, long version, short p1, short p2, short p3, short p4, short p5,
               short p6, short p7, short p8, short p9);
    short getKind() const { return fKind; }
    void setKind(short kind) { fKind = kind; }

private:
    short fKind;
};

// A fixed string of at most 255 characters, carried by value.
class CNeoString {
public:
    CNeoString(const char* text = "");
    CNeoString& operator=(const char* text);
    operator const char*() const { return fText; }
    int getLength() const;
    bool operator==(const CNeoString& other) const;

private:
    char fText[256];
};

// ---------------------------------------------------------------------------
// Streams: typed reads and writes at the stream's mark. Each operation takes
// the field's tag; records are positional, so the tag is not stored.
class CNeoStream {
public:
    CNeoStream();
    virtual ~CNeoStream();

    // Raw transfer at the mark; the mark advances. Reading past the end
    // throws CNeoException kEndOfStream.
    virtual void readChunk(void* buffer, unsigned long count) = 0;
    virtual void writeChunk(const void* buffer, unsigned long count) = 0;

    unsigned long getMark() const { return fMark; }
    void setMark(unsigned long mark) { fMark = mark; }
    CNeoFormat* getFormat() const { return fFormat; }
    void setFormat(CNeoFormat* format) { fFormat = format; }
    short getFormatKind() const;

    void readBytes(void* buffer, unsigned long count, NeoTag tag = kNeoNullTag);
    void writeBytes(const void* buffer, unsigned long count, NeoTag tag = kNeoNullTag);
    NeoID readID(NeoTag tag);
    void writeID(NeoID id, NeoTag tag);
    BOOL readBoolean(NeoTag tag);
    void writeBoolean(BOOL value, NeoTag tag);
    long readLong(NeoTag tag);
    void writeLong(long value, NeoTag tag);
    unsigned long readULong(NeoTag tag);
    void writeULong(unsigned long value, NeoTag tag);
    char readChar(NeoTag tag);
    void writeChar(char value, NeoTag tag);

protected:
    unsigned long fMark;
    CNeoFormat* fFormat;
};

// A stream over bytes in memory: it grows as it is written, or reads a fixed
// range that it does not own. Used to write records and to clone objects.
class CNeoBufferStream : public CNeoStream {
public:
    explicit CNeoBufferStream(CNeoFormat* format);
    CNeoBufferStream(const void* data, unsigned long length, CNeoFormat* format);
    virtual void readChunk(void* buffer, unsigned long count);
    virtual void writeChunk(const void* buffer, unsigned long count);
    const unsigned char* data() const;
    unsigned long length() const;
    // Empties a written stream for the next record, keeping its storage.
    void clear();
    // Makes room for a record of `length` bytes (an object's getFileLength;
    // nothing when not positive), so that writing it takes one allocation
    // instead of one at each doubling: under Wine each costs a walk of the
    // heap's free blocks, long once many objects live.
    void reserve(long length);

private:
    std::vector<unsigned char> fOwned;
    const unsigned char* fData;  // the fixed range being read, or NULL
    unsigned long fLength;
};

// The stream that holds a database's whole image: a file, or memory.
class CNeoContainerStream : public CNeoStream {
public:
    explicit CNeoContainerStream(CNeoDatabase* database);
    virtual ~CNeoContainerStream();

    virtual unsigned long getLength() = 0;
    // Records the length; with resize the storage is cut or grown to it.
    virtual void setLength(unsigned long length, BOOL resize) = 0;
    virtual void refreshLength() {}
    virtual BOOL isOpen() { return TRUE; }
    // Makes what was written durable (a file flushes to disk).
    virtual void flush() {}
    virtual void close() {}
    // Replaces the whole image at once (compaction). A file writes a new file
    // beside it and renames it over the old one, so a crash keeps one of the
    // two whole; the default rewrites the storage in place.
    virtual void replaceImage(const void* bytes, unsigned long length);
    // Identifies the kind of stream to the library.
    virtual unsigned long identify() { return 0x55000000; }

    CNeoDatabase* getDatabase() const { return fDatabase; }

protected:
    CNeoDatabase* fDatabase;
};

// TEST HOOK: when set, a database file asks it before each step that changes
// the disk ("write", "flush", "resize", and a compaction's "write new",
// "flush new" and "rename") and before each read of the file ("read"); a
// non-zero answer fails that step as if the operating system had refused it
// with that error code (the step throws CNeoException kIO). It is also
// asked before a view of the file is made ("map"), where a non-zero answer
// gives no view, as when the system has no room for one. NULL, the default,
// in programs.
typedef DWORD (*NeoFileFaultHook)(const char* step);
extern NeoFileFaultHook gNeoFileFault;

// A database file on disk.
class CNeoFileStream : public CNeoContainerStream {
public:
    CNeoFileStream(CNeoDatabase* database, const char* path);
    virtual ~CNeoFileStream();
    // Opens the file (creating it when asked); throws kIO on failure.
    void open(BOOL create);
    virtual void readChunk(void* buffer, unsigned long count);
    virtual void writeChunk(const void* buffer, unsigned long count);
    virtual unsigned long getLength();
    virtual void setLength(unsigned long length, BOOL resize);
    virtual BOOL isOpen() { return fFile != INVALID_HANDLE_VALUE; }
    virtual void flush();
    virtual void close();
    virtual void replaceImage(const void* bytes, unsigned long length);
    // replaceImage() in two steps: the new image written beside the file
    // and flushed (this touches neither the open file nor its mark), then
    // renamed over it; discardBeside() deletes a new image not put in place.
    void writeBeside(const void* bytes, unsigned long length);
    void replaceWithBeside();
    void discardBeside();
    const CString& getPath() const { return fPath; }
    // A read-only view of the file's first `length` bytes (give it back with
    // UnmapViewOfFile), or NULL when the system refuses one. While it lives
    // the file cannot be cut shorter.
    const unsigned char* mapView(unsigned long length);

private:
    [[noreturn]] void fail(const char* what);
    BOOL seekToMark();
    // FALSE, with the hook's error as the last error, when gNeoFileFault fails the step.
    static BOOL allowed(const char* step);
    CString fPath;
    HANDLE fFile;
};

// ---------------------------------------------------------------------------
// Class registry. One metaclass per persistent class, registered at program
// start; a class's members are its objects and those of every class whose
// chain of super IDs leads to it.
typedef CNeoPersist* (*NeoFactory)();

class CNeoMetaClass {
public:
    CNeoMetaClass(NeoClassID id, NeoClassID superID, const char* name, NeoFactory factory,
                  long reserved, NeoTag tag);
    ~CNeoMetaClass();
    static CNeoMetaClass* GetMetaClass(NeoClassID id);
    static std::vector<CNeoMetaClass*> GetAll();
    // Changes whenever a class is registered or unregistered, so that what a
    // database derives from the registry is derived again.
    static unsigned long GetRegistryVersion();

    // Adds an index on a tag for this class and its subclasses; valueType is
    // kNeoStringKey, kNeoLongKey or kNeoULongKey. Databases opened afterwards
    // keep the index.
    void addKey(long valueType, NeoTag tag, long reserved, BOOL flag);

    NeoClassID getID() const { return fID; }
    NeoClassID getSuperID() const { return fSuperID; }
    const char* getName() const { return fName; }
    CNeoPersist* create() const;
    // True when `id` is this class or one of its ancestors.
    BOOL isKindOf(NeoClassID id) const;

    struct Key {
        long valueType;
        NeoTag tag;
    };
    const std::vector<Key>& getKeys() const { return fKeys; }

private:
    NeoClassID fID;
    NeoClassID fSuperID;
    CString fName;
    NeoFactory fFactory;
    std::vector<Key> fKeys;
};

// ---------------------------------------------------------------------------
// Fields kept inside a record.

// A block of bytes with its length; texts are stored without terminator.
class ENeoBlob {
public:
    ENeoBlob();
    ENeoBlob(const ENeoBlob& other);
    ENeoBlob& operator=(const ENeoBlob& other);

    const void* getBlob() const { return fBytes.empty() ? NULL : &fBytes[0]; }
    unsigned long getLength() const { return (unsigned long)fBytes.size(); }
    BOOL isEmpty() const { return fBytes.empty(); }
    void setBlob(const void* bytes, unsigned long length);
    void empty() { fBytes.clear(); }

    // The text of the blob, at most maxLength characters (-1: all of it).
    CString getText(int maxLength = -1) const;
    void setText(const char* text);

    void readObject(CNeoStream* stream, NeoTag tag);
    void writeObject(CNeoStream* stream, NeoTag tag) const;
    long getFileLength() const { return 4 + (long)fBytes.size(); }

private:
    std::vector<unsigned char> fBytes;
};

// A list of the IDs of objects of one class (with subclasses), kept in the
// owner's record; the parts themselves are looked up in the owner's database.
class ENeoPartMgr {
public:
    ENeoPartMgr(CNeoPersist* owner, NeoClassID partClass);

    long getCount() const { return (long)fIDs.size(); }
    NeoID getPartID(long index) const;
    BOOL contains(NeoID id) const;
    // The part at index as a referenced object (unrefer it), or NULL when the
    // index is out of range or the object no longer exists.
    CNeoPersist* getPart(long index) const;
    void addPart(NeoID id);
    // Removes the first entry with the ID; FALSE when there was none.
    BOOL removePart(NeoID id);
    void removeAll() { fIDs.clear(); }
    void copyFrom(const ENeoPartMgr& other) { fIDs = other.fIDs; }

    void readObject(CNeoStream* stream, NeoTag tag);
    void writeObject(CNeoStream* stream, NeoTag tag) const;
    long getFileLength() const { return 4 + 4 * (long)fIDs.size(); }

private:
    CNeoPersist* fOwner;
    NeoClassID fPartClass;
    std::vector<NeoID> fIDs;
};

// ---------------------------------------------------------------------------
// Persistent objects.
//
// A new object has use count 1 (its creator's reference). refer() adds a
// reference, unrefer() drops one; an object that is in no database is
// deleted when its count drops below 1, one in a database stays in the
// database's cache. Objects returned by findObject, iterators and part lists
// are referenced for the caller, who unrefers them when done.
class CNeoPersist : public CObject {
public:
    CNeoPersist();
    virtual ~CNeoPersist();

    // A new free object of the same class with every stored field and the ID.
    virtual CNeoPersist* clone();
    virtual NeoClassID getClassID() const { return kNeoPersistID; }
    CNeoDatabase* getDatabase() const { return fDatabase; }

    // The stored record. The library's own part of a record is empty.
    virtual long getFileLength(const CNeoFormat* format) const;
    virtual void readObject(CNeoStream* stream, NeoTag tag);
    virtual void writeObject(CNeoStream* stream, NeoTag tag);

    // Values by tag: TRUE when the object answers the tag; `value` points to
    // a long, an unsigned long or a CNeoString as the type code says.
    virtual BOOL getValue(NeoTag tag, NeoType type, void* value) const;
    virtual BOOL setValue(NeoTag tag, NeoType type, const void* value);

    // Hooks the database calls when the object is added, removed and before
    // it is written by a commit.
    virtual void add(CNeoDatabase* database);
    virtual void remove(CNeoDatabase* database);
    virtual void commit(CNeoDatabase* database);
    // Takes the stored fields of another copy of the same object and marks
    // this one changed.
    virtual void update(const CNeoPersist* other);
    // FALSE keeps the object in memory while unreferenced (run-time state).
    virtual BOOL isPurgeable() const { return TRUE; }

    NeoID getID() const { return fID; }
    void setID(NeoID id);
    long getMark() const { return fMark; }

    void refer();
    void unrefer();
    short getUseCount() const { return fUseCount; }

    // Marks the object changed, so that the next commit writes it, and files
    // it under its current index keys. `how` is ignored (kNeoChanged).
    void setDirty(short how = kNeoChanged);
    BOOL isDirty() const { return fDirty; }

    void setBusy() { fBusy = TRUE; }
    void setUnbusy() { fBusy = FALSE; }
    BOOL isBusy() const { return fBusy; }

    // Converts a 32-bit value between type codes; FALSE for an unknown pair.
    static BOOL ConvertType(const void* source, NeoType sourceType, void* target,
                            NeoType targetType);

private:
    friend class CNeoDatabase;
    NeoID fID;
    long fMark;
    short fUseCount;
    BOOL fDirty;
    BOOL fBusy;
    CNeoDatabase* fDatabase;
};

// Holds one reference to a persistent object and lets it go when the scope
// ends, also when an exception passes.
template <class T>
class CNeoRef {
public:
    explicit CNeoRef(T* object = NULL) : fObject(object) {}
    ~CNeoRef()
    {
        if (fObject)
            fObject->unrefer();
    }
    CNeoRef(const CNeoRef&) = delete;
    CNeoRef& operator=(const CNeoRef&) = delete;
    T* get() const { return fObject; }
    T* operator->() const { return fObject; }
    explicit operator bool() const { return fObject != NULL; }
    // Hands the reference over to the caller.
    T* release()
    {
        T* object = fObject;
        fObject = NULL;
        return object;
    }

private:
    T* fObject;
};

// The objects a search appended (each referenced once); they are let go
// together when the list ends.
class CNeoFoundObjects : public CObArray {
public:
    CNeoFoundObjects() {}
    ~CNeoFoundObjects() { releaseAll(); }
    CNeoFoundObjects(const CNeoFoundObjects&) = delete;
    CNeoFoundObjects& operator=(const CNeoFoundObjects&) = delete;
    // Lets every object go and empties the list.
    void releaseAll();
    template <class T>
    T* at(int index) const
    {
        return static_cast<T*>(GetAt(index));
    }
};

// The base of the application's persistent classes, with run-time class
// information of the framework.
class CNeoPersistMFC : public CNeoPersist {
    DECLARE_DYNAMIC(CNeoPersistMFC)
};

// The storage location of a database (a file or memory). Locations are
// persistent objects of class -39 so that they can be stored like others.
class CNeoContainerLocation : public CNeoPersistMFC {
public:
    virtual NeoClassID getClassID() const { return kNeoContainerLocationID; }
    // A new stream over the location for the database.
    virtual CNeoContainerStream* createStream(CNeoDatabase* database) = 0;
    virtual BOOL isEqual(const CNeoContainerLocation* other) const;
    virtual CString getName() const = 0;
    virtual void removeFile() = 0;
};

// A database file at a path.
class CNeoFileLocation : public CNeoContainerLocation {
public:
    explicit CNeoFileLocation(const char* path);
    virtual CNeoContainerStream* createStream(CNeoDatabase* database);
    virtual CString getName() const { return fPath; }
    virtual void removeFile();

private:
    CString fPath;
};

// ---------------------------------------------------------------------------
// Selections: which objects a search returns.
class CNeoSelect {
public:
    virtual ~CNeoSelect() {}
    virtual BOOL matches(const CNeoPersist* object) const = 0;
    // A tag and key value that every match carries, so that an index on the
    // tag can answer the selection.
    struct Key {
        NeoTag tag;
        long keyType;  // kNeoStringKey, kNeoLongKey or kNeoULongKey
        std::string value;
    };
    // Appends every key the selection can be answered by (none by default).
    virtual void getKeys(std::vector<Key>& keys) const {}
    // The one ID this selection can match, when it names one.
    virtual BOOL getSingleID(NeoID& id) const { return FALSE; }
};

class CNeoIDSelect : public CNeoSelect {
public:
    explicit CNeoIDSelect(NeoID id) : fID(id) {}
    virtual BOOL matches(const CNeoPersist* object) const { return object->getID() == fID; }
    virtual BOOL getSingleID(NeoID& id) const { id = fID; return TRUE; }
private:
    NeoID fID;
};

class CNeoLongSelect : public CNeoSelect {
public:
    CNeoLongSelect(NeoTag tag, long value) : fTag(tag), fValue(value) {}
    virtual BOOL matches(const CNeoPersist* object) const;
    virtual void getKeys(std::vector<Key>& keys) const;
private:
    NeoTag fTag;
    long fValue;
};

class CNeoULongSelect : public CNeoSelect {
public:
    CNeoULongSelect(NeoTag tag, unsigned long value) : fTag(tag), fValue(value) {}
    virtual BOOL matches(const CNeoPersist* object) const;
    virtual void getKeys(std::vector<Key>& keys) const;
private:
    NeoTag fTag;
    unsigned long fValue;
};

class CNeoStringSelect : public CNeoSelect {
public:
    CNeoStringSelect(NeoTag tag, const char* value) : fTag(tag), fValue(value) {}
    virtual BOOL matches(const CNeoPersist* object) const;
    virtual void getKeys(std::vector<Key>& keys) const;
private:
    NeoTag fTag;
    CNeoString fValue;
};

// Objects of a class and its subclasses.
class CNeoClassSelect : public CNeoSelect {
public:
    explicit CNeoClassSelect(NeoClassID classID) : fClassID(classID) {}
    virtual BOOL matches(const CNeoPersist* object) const;
private:
    NeoClassID fClassID;
};

// Objects that every term matches. The selection owns the terms added to it.
class CNeoAndSelect : public CNeoSelect {
public:
    CNeoAndSelect() {}
    virtual ~CNeoAndSelect();
    void addTerm(CNeoSelect* term, long reserved = -1);
    virtual BOOL matches(const CNeoPersist* object) const;
    virtual void getKeys(std::vector<Key>& keys) const;
    virtual BOOL getSingleID(NeoID& id) const;
private:
    std::vector<CNeoSelect*> fTerms;
};

// ---------------------------------------------------------------------------
// Walks the objects of a class (with subclasses) that a selection matches, in
// ID order. Objects added or removed meanwhile are seen or skipped as the
// walk reaches them. The iterator owns its selection.
class CNeoIndexIterator {
public:
    CNeoIndexIterator(CNeoDatabase* database, NeoClassID classID, CNeoSelect* select = NULL);
    ~CNeoIndexIterator();
    // Each returns a referenced object (unrefer it) or NULL at the end.
    CNeoPersist* first();
    CNeoPersist* currentObject();
    CNeoPersist* nextObject();

private:
    // The next ID of the class above the current one, or 0.
    NeoID nextOfClass();

    CNeoDatabase* fDatabase;
    NeoClassID fClassID;
    CNeoSelect* fSelect;
    NeoID fCurrent;  // 0 before the first object
    // A walk over a class without subclasses keeps its place in the class's
    // list while no object joins or leaves a class and no class is registered.
    const CNeoPoolSet<NeoID>* fList;  // NULL when the place is not kept
    CNeoPoolSet<NeoID>::const_iterator fAt;
    unsigned long fMembership, fRegistry;
};

// Children by parent ID ('ppar').
class CNeoOffspring {
public:
    static void FindByParent(CNeoDatabase* database, NeoClassID classID, NeoID parentID,
                             BOOL deep, CObArray* found, long reserved = -1);
};

// What open() left out of a file: the bytes after the last whole commit
// that were not zeros, a commit cut off or damaged while it was written.
struct CNeoDroppedTail {
    unsigned long offset;    // where they start: the end of the log kept
    unsigned long bytes;     // how many; 0 when nothing was dropped
    unsigned long sequence;  // the commit they held: one after the last kept
};

// ---------------------------------------------------------------------------
// The database.
class CNeoDatabase {
public:
    CNeoDatabase();
    virtual ~CNeoDatabase();

    // The library's 16-bit setting that applications give before opening.
    short fSetting;

    // Where the image lives. The location is not owned; the stream is.
    void setLocation(CNeoContainerLocation* location) { fLocation = location; }
    CNeoContainerLocation* getLocation() const { return fLocation; }
    void setStream(CNeoContainerStream* stream);
    CNeoContainerStream* getStream() const { return fStream; }
    // Gives the database a fresh empty stream from its location (closing it).
    void reset();

    // For a file location: whether the file exists, and creating it empty.
    BOOL existsOnDisk();
    void create();

    // Reads the image; an empty image with create set starts an empty
    // database. Throws CNeoException when the image is damaged. `access` is
    // ignored (kNeoReadWrite).
    void open(unsigned long access = kNeoReadWrite, BOOL create = TRUE);
    // What the last open() dropped from the end of the file (see the top of
    // this file); bytes is 0 when it dropped nothing.
    const CNeoDroppedTail& getDroppedAtOpen() const { return fDropped; }
    // TRUE when, since open(), an object that open() left to be built from
    // the key file was refused when it was first used (kDamaged): its record
    // is not the one the key file names, or it does not read back. close()
    // then deletes the key file instead of writing one, so that the next
    // open() reads every record: it answers as the database does without
    // the key file, or refuses the file when the record itself is damaged.
    BOOL keyFileFailed() const { return fKeyFileFailed; }
    // Forgets every object (uncommitted changes are lost); objects that are
    // still referenced become free objects.
    void close(BOOL reserved = FALSE);
    BOOL isOpen() const { return fOpen; }

    // The format of new images (kind 1 unless set before open).
    void setFormatKind(short kind) { fNewKind = kind; }
    CNeoFormat* getFormat() const { return fFormat; }

    void addObject(CNeoPersist* object, BOOL deep = TRUE, void* reserved = NULL);
    void removeObject(CNeoPersist* object, BOOL deep = TRUE);
    // The `deep` and `reserved` parameters here and below are ignored.
    // Without `found`: the first match in ID order, referenced, or NULL.
    // With `found`: every match is appended, each referenced once, and the
    // first of them is returned (no further reference), or NULL.
    CNeoPersist* findObject(NeoClassID classID, CNeoSelect* select, BOOL deep = TRUE,
                            void* reserved = NULL, CObArray* found = NULL, long reserved2 = -1);
    // A new iterator (delete it); it owns the selection.
    CNeoIndexIterator* getIterator(NeoClassID classID, CNeoSelect* select, BOOL reserved = FALSE,
                                   BOOL deep = TRUE, long reserved2 = -1);
    // Writes every changed, added and removed object as one atomic commit
    // (all three parameters are ignored); on failure see the top of this file.
    void commit(BOOL reserved = FALSE, BOOL flag = TRUE, void* transaction = NULL);
    // A commit in two steps, so that no thread holds gNeoCritical while the
    // disk flushes. writeCommit() (under gNeoCritical) neither flushes nor
    // waits for a flush: while a block is not on disk yet (its flush under
    // way, not made yet, or failed, when it writes the block again first),
    // or another thread holds the flush, it writes nothing and returns the
    // last block's number; else it writes every pending change as one commit
    // block, as commit() does, but leaves it unflushed: its changes are no
    // longer pending, and the returned number names the block (with nothing
    // pending, the last block). The caller flushes the block it is given
    // with flushCommit(), without gNeoCritical, and asks again until the
    // block its changes needed (pendingBlock() as it made them) is on disk.
    // A commit(), ID reservation or close() first flushes a block still
    // unflushed, under the lock, so at most one block is ever unflushed and
    // a crash keeps the log whole. flushCommit(block) may run without
    // gNeoCritical: it returns once the block is on disk, flushing it when
    // no flush has carried it yet (and the file as dropNotOnDisk() cut it).
    // A failed flush throws (kIO, its system error) to its caller and to
    // every flushCommit() of that block or later until writeCommit(), a
    // commit(), ID reservation or close(), under the lock, has written the
    // block again: no block is reported on disk on the strength of a flush
    // made after one that failed. Until then isDirty() is TRUE. A block that
    // dropNotOnDisk() gave up is never flushed: its flushCommit() throws
    // (kIO).
    unsigned long writeCommit();
    void flushCommit(unsigned long block);
    // TRUE while a block is written and not on disk, and no flush of it has
    // failed, or a compaction's new file awaits its flush: a flushCommit()
    // may be carrying it to disk now, and dropNotOnDisk() would wait for
    // that flush.
    BOOL awaitsFlush() const;
    // Commits what is pending, then rewrites the file with only its current
    // records at once (as a compaction does): no byte of a replaced or
    // removed record is left in it, for a value that must not stay readable.
    // A failure throws as a commit's or a compaction's does.
    void commitAndCompact();
    // Reserves `count` new IDs and returns the first.
    NeoID getUniqueID(long count = 1);
    // The index on a tag for a class (declared on it or an ancestor), or -1.
    long getTagIndex(NeoClassID classID, NeoTag tag) const;
    // TRUE while there are changes that no commit has written yet, or a
    // block whose flush failed.
    BOOL isDirty() const;
    // Drops up to `amount` objects from memory (see the top of this file).
    void purge(long amount);
    // Commit block numbers (see the top of this file).
    unsigned long pendingBlock() const;
    unsigned long durableBlock() const;
    // Undo of the changes made since a point (see the top of this file).
    void setUndoPoint();
    void undoToPoint();
    void clearUndoPoint();
    // Ends the point keeping its changes, as clearUndoPoint() does, and
    // returns what undoing them takes (delete it when no longer needed).
    CNeoUndoRecord* takeUndoPoint();
    // Gives up the changes that no flush has carried to disk: cuts the file
    // back to the end of its last block on disk (where the system refuses
    // that, zeros go over the header of a block there; the next flush
    // carries the cut, none is made here), then undoes the
    // changes of the records whose block is not on disk, newest first, and
    // makes every other change of an unflushed block pending again. Where
    // the system refuses both the cut and the zeros, a block was written
    // there whole, and it is one that an open would replay (or cannot be
    // read), it throws (kIO) and gives up nothing. Returns durableBlock():
    // the records up to it were on disk and are left as they are. No undo
    // point may be set (kBadArgument).
    unsigned long dropNotOnDisk(const std::vector<CNeoUndoRecord*>& records);
    // TRUE while a change that a record of takeUndoPoint() names, to the
    // object or to one filed under it ('ppar'), or under one of those, at
    // any depth (where it is filed now or was filed at the point), is in no
    // block on disk: dropNotOnDisk() may still undo it. An object above a
    // changed one that cannot be read counts as filed above it.
    BOOL mayBeGivenUp(NeoID id);
    // TRUE while such a change adds, changes or removes an object of the
    // class (or a subclass).
    BOOL mayBeGivenUpIn(NeoClassID classID) const;

    // Number of objects of the class (with subclasses).
    long countObjects(NeoClassID classID) const;
    // Objects currently held in memory.
    long cachedCount() const { return (long)fCache.size(); }

private:
    friend class CNeoPersist;
    friend class CNeoIndexIterator;
    friend class CNeoUndoRecord;
    struct Entry;
    struct Index;
    struct ClassInfo;

    void requireOpen() const;
    void forgetAll();
    void loadImage();
    void startEmpty();
    // The object, from the cache or read from its record; NULL when the
    // database holds no such ID.
    CNeoPersist* load(NeoID id);
    // Reads an object that is not in the cache from its record (`record`:
    // the record's bytes when the caller has them) and caches it.
    CNeoPersist* read(NeoID id, Entry* entry, const unsigned char* record);
    // The `length` bytes of a record at `offset`, and the `ahead` bytes
    // before them: in the view where it holds them, else read from the file
    // into `bytes`. NULL when there is nothing to read.
    const unsigned char* recordBytes(unsigned long offset, unsigned long length,
                                     unsigned long ahead, std::vector<unsigned char>& bytes);
    CNeoPersist* cached(NeoID id) const;
    BOOL classMatches(NeoClassID objectClass, NeoClassID query) const;
    // What the registry says about a class, derived once per registry version.
    const ClassInfo& classInfo(NeoClassID classID) const;
    void collect(NeoClassID classID, CNeoSelect* select, NeoID after, std::vector<NeoID>& ids,
                 BOOL firstOnly);
    void indexObject(NeoID id, CNeoPersist* object);
    void unindexObject(NeoID id);
    // Takes an ID out of the directory and its indexes, without its object.
    void forgetEntry(NeoID id);
    // An object's key under each index that files it.
    typedef std::vector<std::pair<Index*, std::string>, CNeoPoolAllocator<std::pair<Index*, std::string>>>
        IndexKeys;
    IndexKeys keysOf(NeoClassID classID, const CNeoPersist* object) const;
    void writeCheckpoint(unsigned long end, NeoID idLimit = 0);
    // Builds and writes the block of the pending changes at the end of the
    // log, unflushed; nothing is recorded as committed when it throws.
    struct Block;
    void writeBlock(Block& block);
    // Brings the directory up to date with a block that was written, noting
    // in it what it replaced.
    void noteWritten(Block& block);
    // With fFlushLock held: flushes an unflushed block, writing it again
    // first after a failed flush (that needs gNeoCritical too).
    void settleLog();
    // With both locks held: makes the file end with its log on disk (see
    // dropNotOnDisk()), else throws with memory as it was.
    void cutFileToDisk();
    // Whether an open would replay a block at `at` (TRUE when it cannot be
    // read).
    bool blockLiesAt(unsigned long at);
    // With both locks held: makes the changes of an unflushed block pending
    // again; the log on disk is all there is.
    void takeBackUnflushed();
    // With fFlushLock held: flushes the unflushed block.
    void flushUnflushed();
    // With both locks held: writes the unflushed block again after its
    // flush failed, so that the next flush can carry it.
    void writeUnflushedAgain();
    // IDs reserved by the checkpoint that rode on a block's completed flush
    // may be handed out.
    void takeReservedAhead();
    void compactIfWasteful();
    // The key file beside a database file (empty for other streams),
    // filling the directory and the indexes from it at open (FALSE when it
    // is missing or not for this log and layout, both then left empty) and
    // writing it at close.
    CString keyFilePath() const;
    bool fillFromKeyFile();
    bool fillFrom(const unsigned char* bytes, size_t size);
    // Whether close() is to write a key file, once every row is checked.
    bool keyFileDue() const;
    // Builds each object whose rows came from the key file and were not
    // checked since (a wrong one sets keyFileFailed()); TRUE when a key file
    // is due and every row was checked.
    bool checkKeyRows();
    // Writes the key file when `checked`, else deletes it.
    void writeKeyFile(bool checked);
    void reserveIDs(NeoID upTo);
    void compact();
    // A compaction of a database file in three steps, so that its flush
    // runs without gNeoCritical: built under it (buildCompaction()), its new
    // file written and flushed by flushCommit(), put in place by the next
    // writeCommit(), which writes no block meanwhile. Any other operation
    // that writes the file drops it first (dropCompaction()).
    struct Compaction;
    Compaction* buildCompaction();
    // With both locks held, the compaction's image in the file's place: the
    // log, its checkpoint and the records' places are the image's.
    void takeCompaction(const Compaction& compaction);
    // With both locks held: puts the compaction under way in place, or,
    // where its new file failed, lets it go and tries again later.
    void finishCompaction();
    void dropCompaction();
    // Whether the log has grown wasteful enough to be compacted.
    bool compactionDue() const;
    // A compaction failed: the next is tried after twice the growth.
    void compactionFailed();
    // Copies each record's stored bytes to its offset in `payload`.
    void readRecordsInto(std::vector<std::pair<Entry*, unsigned long>> records,
                         std::vector<unsigned char>& payload);
    void noteReferenced(CNeoPersist* object, BOOL referenced);
    CString describe() const;

    CNeoContainerLocation* fLocation;
    CNeoContainerStream* fStream;
    CNeoFormat* fFormat;
    short fNewKind;
    BOOL fOpen;

    CNeoPoolHashMap<NeoID, Entry*> fEntries;
    std::map<NeoClassID, CNeoPoolSet<NeoID>> fByClass;
    unsigned long fMembership;  // changes whenever fByClass changes
    std::vector<Index*> fIndexes;
    mutable std::unordered_map<NeoClassID, ClassInfo*> fClasses;
    mutable unsigned long fClassesVersion;  // of the registry fClasses was derived from
    CNeoPoolHashMap<NeoID, CNeoPersist*> fCache;
    CNeoPoolSet<NeoID> fChanged;   // added or dirty since the last commit
    CNeoPoolSet<NeoID> fRemoved;   // removed since the last commit, present on disk
    // Objects that are held (use count above 0) and changed since the last
    // commit: their index keys may be older than their fields.
    CNeoPoolSet<CNeoPersist*> fHeldChanged;

    unsigned long fSequence;       // of the last header slot written
    unsigned long fSalt;           // this image's mark in every block header
    unsigned long fCheckpointEnd;  // end of the log as the last header slot gives it
    unsigned long fCommitSequence; // of the last committed block
    unsigned long fCommittedEnd;   // end of the last committed block
    unsigned long fLogCheck;       // of the committed blocks' header checksums (0: none)
    unsigned long fStoredLength;   // of the storage: the log, then zeros or a torn commit
    CNeoDroppedTail fDropped;      // by the last open
    unsigned long fStaleEnd;       // the next commit writes zeros up to here
    // A block was written whole at fCommittedEnd since the log last ended
    // there on disk: an open may replay it until it is cut or overwritten.
    bool fTailWritten;
    // The flush of the log and the block that writeCommit() left unflushed:
    // changed under fFlushLock, taken after gNeoCritical or alone. The two
    // numbers are read without it, and fUnflushed under fBlockLock (taken
    // last, held only to set, drop or copy from it), so that no reader
    // waits for a flush.
    mutable CRITICAL_SECTION fFlushLock;
    mutable CRITICAL_SECTION fBlockLock;
    std::atomic<unsigned long> fDurableSequence;  // blocks up to this one are on disk
    Block* fUnflushed;                            // the block after it, as written, or NULL
    void setUnflushed(Block* block);
    void forgetUnflushed() { setUnflushed(NULL); }
    std::atomic<DWORD> fFlushError;  // of its failed flush, or 0
    bool fCutUnflushed;              // dropNotOnDisk() cut the file since the last flush
    unsigned long fLiveBytes;    // bytes of the records still current
    NeoID fNextID;
    NeoID fIDLimit;              // IDs below this are reserved on disk
    NeoID fIDLimitAhead;         // reserved by the unflushed block's checkpoint, or 0
    bool fKeyFileFailed;  // see keyFileFailed()
    // The log's end below which a compaction that failed is not tried again,
    // and the growth the last failed one was given before that.
    unsigned long fCompactRetryEnd;
    unsigned long fCompactRetryStep;
    Compaction* fCompaction;  // under way, or NULL
    // The undo point: what undoToPoint() puts back, NULL without a point.
    struct UndoPoint;
    UndoPoint* fUndo;
    // The points taken whose changes are in no block on disk and were not
    // given up (under gNeoCritical).
    std::vector<const UndoPoint*> undecidedPoints() const;
    // Points handed out by takeUndoPoint() and not yet deleted, whose
    // record offsets a compaction moves with the records.
    std::set<UndoPoint*> fKept;
    unsigned long fPointsTaken;
    // Before an object's first change since the point: how it was filed
    // then; an object being removed (`removed`) is held until the point ends.
    void noteUndo(NeoID id, CNeoPersist* removed = NULL);
    // Puts back what the point noted; the first record that cannot be read
    // is kept in `unread` (see UNDO at the top of this file).
    void putBack(UndoPoint& point, CNeoException*& unread);
    // Lets the objects the point holds go and forgets the point.
    void dropUndoPoint();
    static void releasePoint(UndoPoint* point);
    void refuseCommitWhileUndoPoint() const;
    // The image as open() read it: a view of the file, kept while objects
    // are built on first use (its bytes up to fImageEnd are the file's).
    void releaseImage();
    const unsigned char* fImage;
    unsigned long fImageEnd;
};

// What undoing the changes of one undo point takes (takeUndoPoint()).
// Deleting it lets go of the objects it holds.
class CNeoUndoRecord {
public:
    ~CNeoUndoRecord();
    CNeoUndoRecord(const CNeoUndoRecord&) = delete;
    CNeoUndoRecord& operator=(const CNeoUndoRecord&) = delete;
    // The commit block that carries its changes (pendingBlock() as its
    // point ended).
    unsigned long block() const;

private:
    friend class CNeoDatabase;
    explicit CNeoUndoRecord(CNeoDatabase::UndoPoint* point) : fPoint(point) {}
    CNeoDatabase::UndoPoint* fPoint;
};

// ---------------------------------------------------------------------------
// Writes the image of an in-memory database straight from objects, without
// making a database: the bytes are those that a new in-memory database gives
// after the same objects were added to it in the same order and it was
// committed once (records in ID order, format kind 1). Each record is written
// when its object is added, so later changes to the object are not seen. The
// writer keeps its buffers from one image to the next.
class CNeoImageWriter {
public:
    CNeoImageWriter();
    // Starts a new, empty image.
    void start();
    // TRUE when an object with the ID was added since start().
    BOOL holds(NeoID id) const;
    // Writes the object's record under its ID, which must be above 0 and not
    // held yet (kBadArgument); its class must be registered (kUnknownClass).
    void add(CNeoPersist* object);
    // The finished image; the bytes stay valid until the next start().
    const unsigned char* finish(unsigned long* length);
    // The same image written into memory of the caller's that holds
    // finishedLength() bytes, without the writer keeping a copy of it.
    unsigned long finishedLength() const;
    void finishInto(unsigned char* image);

private:
    struct Record {
        NeoID id;
        unsigned long offset;  // of the record header in fRecords
        unsigned long length;  // with the header
    };
    void writeSlot();

    CNeoFormat* fFormat;
    unsigned long fSalt;
    unsigned long fSequence;  // of the last header slot written
    NeoID fNextID;
    NeoID fIDLimit;
    std::vector<unsigned char> fHeader;   // both header slots
    std::vector<unsigned char> fRecords;  // record headers and records, as added
    unsigned long fUsed;                  // bytes of fRecords in use
    std::vector<Record> fOrder;
    std::unordered_set<NeoID, std::hash<NeoID>, std::equal_to<NeoID>, CNeoPoolAllocator<NeoID>> fHeld;
    std::vector<unsigned char> fImage;
};

// ---------------------------------------------------------------------------
// The application object of a program that uses the library.
class CNeoAppMFC : public CWinApp {
public:
    explicit CNeoAppMFC(const char* name = NULL);
    virtual ~CNeoAppMFC();
    // The format of a kind (0 or 1); NULL for other kinds.
    virtual CNeoFormat* GetFormat(short kind);
};
extern CNeoAppMFC* gNeoApp;

// The format of a kind, from the application when there is one.
CNeoFormat* NeoGetFormat(short kind);
// The library's own formats of kinds 0 and 1 (NULL for other kinds).
CNeoFormat* NeoLibraryFormat(short kind);

#endif
