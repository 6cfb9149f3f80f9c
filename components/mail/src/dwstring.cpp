// The shared-buffer byte string.
#include <mail/dwstring.h>

// winsock2.h first: the library's sources compile as one unit, and its
// socket layer needs winsock2.h before windows.h.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <new>
#include <stdlib.h>
#include <string.h>

// One heap block shared by every string that views it. references counts those strings, and
// Release frees the block when the count reaches zero. Each string keeps its own start and length,
// so the bytes after a view's end may belong to a longer text.
struct DwString::Buffer {
    size_t capacity;
    long references;
    char* bytes;
};

namespace {

// Each constructor takes the next value for mSerial; assignment leaves a string's serial
// unchanged.
std::atomic<unsigned long> gSerial(0);

const size_t kMinCapacity = 16;

// Returns the smallest power of two, from 16 up, that exceeds needed, which leaves a byte for the
// NUL. For example, needed 15 gives 16, needed 16 gives 32 and needed 200 gives 256. Because
// capacities come only in these sizes, a freed large block often matches a later request exactly.
size_t RoundCapacity(size_t needed)
{
    size_t capacity = kMinCapacity;
    while (capacity < needed + 1)
        capacity *= 2;
    return capacity;
}

// Freed large buffers kept for reuse: fresh memory costs a page fault per
// page on first touch, which dominates copying of large texts.
const size_t kCachedMinimum = 1 << 20;
const size_t kCachedTotal = 160u << 20;
const int kCachedSlots = 16;

// A fixed table of freed blocks of at least 1 MiB, holding up to 160 MiB in total and guarded by a
// spin lock on busy. A slot is empty when its bytes pointer is NULL.
struct LargeBufferCache {
    volatile LONG busy = 0;  // held only for a few instructions
    char* bytes[kCachedSlots] = {};
    size_t capacity[kCachedSlots] = {};
    size_t total = 0;

    void Lock()
    {
        // Spins until the exchange finds busy at 0, giving up the rest of the time slice on each
        // miss. Take and Keep unlock by exchanging busy back to 0.
        while (InterlockedExchange(&busy, 1))
            Sleep(0);
    }

    char* Take(size_t wanted)
    {
        // Hands out a cached block only when its capacity equals wanted exactly, emptying the slot
        // and lowering the total. NULL means the caller must allocate.
        char* found = NULL;
        Lock();
        for (int i = 0; i < kCachedSlots && !found; ++i)
            if (bytes[i] && capacity[i] == wanted) {
                found = bytes[i];
                bytes[i] = NULL;
                total -= wanted;
            }
        InterlockedExchange(&busy, 0);
        return found;
    }

    // False when the cache is full: the caller frees the buffer.
    bool Keep(char* block, size_t size)
    {
        // Stores the block in the first empty slot whose addition keeps the running total within
        // kCachedTotal; otherwise the cache is left unchanged.
        bool kept = false;
        Lock();
        for (int i = 0; i < kCachedSlots && !kept; ++i)
            if (!bytes[i] && total + size <= kCachedTotal) {
                bytes[i] = block;
                capacity[i] = size;
                total += size;
                kept = true;
            }
        InterlockedExchange(&busy, 0);
        return kept;
    }
};

LargeBufferCache gLargeBuffers;

char* AllocateBytes(size_t capacity)
{
    // Small requests always go to malloc; large ones try the cache first. A NULL result means
    // malloc failed, which NewBuffer turns into bad_alloc.
    char* bytes = capacity >= kCachedMinimum ? gLargeBuffers.Take(capacity) : NULL;
    return bytes ? bytes : (char*)malloc(capacity);
}

void FreeBytes(char* bytes, size_t capacity)
{
    // The capacity passed must be the one the block was allocated with, since Take later matches
    // on it.
    if (capacity < kCachedMinimum || !gLargeBuffers.Keep(bytes, capacity))
        free(bytes);
}

char LowerAscii(char c)
{
    // Folds only A to Z; every other byte, including those above 127, passes through unchanged.
    return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
}

}  // namespace

int DwStrncasecmp(const char* a, size_t aLength, const char* b, size_t bLength)
{
    // Compares the common prefix case-folded and as unsigned bytes, then the shorter text sorts
    // first. For example, "abc" against "ABD" gives -1 at the third byte, and "ab" against "ABC"
    // gives -1 on length. Embedded NULs compare like any other byte.
    size_t n = aLength < bLength ? aLength : bLength;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = (unsigned char)LowerAscii(a[i]), y = (unsigned char)LowerAscii(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

DwString::DwString() : mBuffer(NULL), mSerial(++gSerial), mStart(0), mLength(0), mCapacityHint(0)
{
    // Every string starts with a buffer of its own (RoundCapacity(0) is 16), so mBuffer is not
    // NULL after construction and data() points at a NUL-terminated empty text.
    Own(0);
}

DwString::DwString(const char* text) : DwString()
{
    if (text)
        append(text, strlen(text));
}

DwString::DwString(const char* bytes, size_t length) : DwString()
{
    append(bytes, length);
}

DwString::DwString(const DwString& other, size_t pos, size_t length)
    : mBuffer(other.mBuffer), mSerial(++gSerial), mStart(0), mLength(0), mCapacityHint(0)
{
    // Shares other's buffer instead of copying. pos and length are clamped to other's text, so a
    // pos past the end gives an empty view at the end. The byte after the view is generally not a
    // NUL; c_str deals with that.
    if (pos > other.mLength)
        pos = other.mLength;
    if (length > other.mLength - pos)
        length = other.mLength - pos;
    ++mBuffer->references;
    mStart = other.mStart + pos;
    mLength = length;
}

DwString::DwString(size_t count, char byte) : DwString()
{
    append(count, byte);
}

// Copying only raises the buffer's reference count.
DwString::DwString(const DwString& other) : DwString(other, 0, npos) {}

DwString::~DwString()
{
    Release();
}

void DwString::Release()
{
    // Drops this string's reference and frees the block and its header when that reference was the
    // last. mBuffer is left NULL, so the caller must install another buffer before the string is
    // used again.
    if (mBuffer && --mBuffer->references == 0) {
        FreeBytes(mBuffer->bytes, mBuffer->capacity);
        delete mBuffer;
    }
    mBuffer = NULL;
}

DwString::Buffer* DwString::NewBuffer(size_t capacity)
{
    // The new buffer starts with one reference, owned by the caller, and an empty NUL-terminated
    // text.
    Buffer* buffer = new Buffer;
    buffer->capacity = capacity;
    buffer->references = 1;
    buffer->bytes = AllocateBytes(capacity);
    if (!buffer->bytes) {
        delete buffer;
        throw std::bad_alloc();
    }
    buffer->bytes[0] = 0;
    return buffer;
}

void DwString::Own(size_t capacity)
{
    // Makes this string the sole owner of a buffer with room for capacity bytes after mStart plus
    // a NUL, keeping the current text. If it already is, nothing changes. Otherwise the target is
    // the largest of capacity, mLength and mCapacityHint. An unshared buffer with a leading gap is
    // reused by sliding the text to the front; otherwise a rounded new buffer receives a copy.
    if (mBuffer && mBuffer->references == 1 && mStart + capacity < mBuffer->capacity)
        return;
    size_t wanted = capacity > mLength ? capacity : mLength;
    if (wanted < mCapacityHint)
        wanted = mCapacityHint;
    if (mBuffer && mBuffer->references == 1 && mStart > 0 && wanted < mBuffer->capacity) {
        memmove(mBuffer->bytes, mBuffer->bytes + mStart, mLength);
        mStart = 0;
        mBuffer->bytes[mLength] = 0;
        return;
    }
    size_t newCapacity = RoundCapacity(wanted);
    Buffer* buffer = NewBuffer(newCapacity);
    if (mBuffer) {
        memcpy(buffer->bytes, mBuffer->bytes + mStart, mLength);
        buffer->bytes[mLength] = 0;
    }
    // Release must come after the copy, because the old bytes are read from the block it may free.
    Release();
    mBuffer = buffer;
    mStart = 0;
}

DwString& DwString::operator=(const DwString& other)
{
    // When both strings already share the buffer, including self-assignment, only the view changes
    // and no reference count moves.
    if (this == &other || mBuffer == other.mBuffer) {
        mStart = other.mStart;
        mLength = other.mLength;
        return *this;
    }
    ++other.mBuffer->references;
    Release();
    mBuffer = other.mBuffer;
    mStart = other.mStart;
    mLength = other.mLength;
    return *this;
}

DwString& DwString::operator=(const char* text)
{
    return assign(text, text ? strlen(text) : 0);
}

DwString& DwString::assign(const char* bytes, size_t length)
{
    // `bytes` may point into this string's own buffer.
    DwString copy(bytes, length);
    return *this = copy;
}

DwString& DwString::append(const DwString& other)
{
    // An empty string just takes a share of other. When other's view begins exactly where this one
    // ends in the same buffer, as with two adjacent substrings of one text, the view is widened
    // without copying.
    if (mLength == 0) {
        *this = other;
        return *this;
    }
    if (other.mBuffer == mBuffer && other.mStart == mStart + mLength) {
        mLength += other.mLength;
        return *this;
    }
    DwString keep(other);  // `other` may be this string
    return append(keep.data(), keep.mLength);
}

bool DwString::ExtendOver(const char* bytes, size_t length)
{
    // Widens the view in place when the buffer is shared and already holds exactly these bytes
    // right after the view, with room left for the NUL. For example, a substring viewing "abc" of
    // "abcdef" that appends "de" becomes "abcde" with no copy. An unshared buffer always falls
    // through to the copying path.
    if (mBuffer->references == 1 || mStart + mLength + length >= mBuffer->capacity ||
        memcmp(mBuffer->bytes + mStart + mLength, bytes, length) != 0)
        return false;
    mLength += length;
    return true;
}

DwString& DwString::append(const char* bytes, size_t length)
{
    if (length == 0 || ExtendOver(bytes, length))
        return *this;
    // Bytes that lie inside this buffer are copied out first, because growing below may move or
    // free them.
    if (mBuffer && bytes >= mBuffer->bytes && bytes < mBuffer->bytes + mBuffer->capacity) {
        DwString copy(bytes, length);
        return append(copy.data(), length);
    }
    size_t needed = mLength + length;
    // needed must fit after mStart with one byte left for the NUL. For example, an unshared
    // 100-byte text appending 10 bytes asks Own for 200, which RoundCapacity makes 256. A shared
    // buffer is replaced by one sized for needed alone, so 110 rounds to 128.
    if (!(mBuffer->references == 1 && mStart + needed < mBuffer->capacity)) {
        // Grow geometrically so that repeated appends stay linear.
        size_t room = needed;
        if (mBuffer->references == 1 && room < 2 * mLength)
            room = 2 * mLength;
        Own(room);
    }
    memcpy(mBuffer->bytes + mStart + mLength, bytes, length);
    mLength = needed;
    mBuffer->bytes[mStart + mLength] = 0;
    return *this;
}

DwString& DwString::append(const char* text)
{
    return append(text, text ? strlen(text) : 0);
}

DwString& DwString::append(size_t count, char byte)
{
    if (count == 0)
        return *this;
    // Always goes through Own, which also detaches a shared buffer before memset writes into it.
    Own(mLength + count);
    memset(mBuffer->bytes + mStart + mLength, byte, count);
    mLength += count;
    mBuffer->bytes[mStart + mLength] = 0;
    return *this;
}

DwString& DwString::insert(size_t pos, const DwString& other)
{
    DwString keep(other);
    return replace(pos, 0, keep.data(), keep.mLength);
}

DwString& DwString::erase(size_t pos, size_t length)
{
    return replace(pos, length, "", 0);
}

DwString& DwString::replace(size_t pos, size_t length, const char* bytes, size_t count)
{
    // Clamps pos and length to the text, copies the insertion out, detaches and grows the buffer,
    // then shifts the tail and writes the insertion. For example, "hello" with replace(1, 3, "EY",
    // 2) moves "o" from offset 4 to 3 and gives "hEYo".
    if (pos > mLength)
        pos = mLength;
    if (length > mLength - pos)
        length = mLength - pos;
    DwString insertion(bytes, count);  // `bytes` may point into this string
    size_t newLength = mLength - length + count;
    // Own keeps room for at least the old length, so the tail is still in place to be moved when a
    // shorter result detaches a shared buffer.
    Own(newLength);
    char* base = mBuffer->bytes + mStart;
    memmove(base + pos + count, base + pos + length, mLength - pos - length);
    memcpy(base + pos, insertion.data(), count);
    mLength = newLength;
    base[mLength] = 0;
    return *this;
}

void DwString::reserve(size_t capacity)
{
    Own(capacity);
}

void DwString::resize(size_t length)
{
    // Shrinking only narrows the view; the NUL is written only when no other string can see that
    // byte. Growing pads with NUL bytes.
    if (length <= mLength) {
        mLength = length;
        if (mBuffer->references == 1)
            mBuffer->bytes[mStart + mLength] = 0;
        return;
    }
    append(length - mLength, '\0');
}

char* DwString::MutableData()
{
    // Detaches first, so writes through the returned pointer are not seen by other strings that
    // shared the buffer.
    Own(mLength);
    return mBuffer->bytes + mStart;
}

DwString DwString::substr(size_t pos, size_t length) const
{
    return DwString(*this, pos, length);
}

const char* DwString::data() const
{
    return mBuffer->bytes + mStart;
}

const char* DwString::c_str() const
{
    // For an unshared buffer, Own may leave the bytes where they are, and the NUL is then written
    // directly after the view.
    if (mBuffer->bytes[mStart + mLength] != 0) {
        // A view into a larger text: take a copy that can end with a NUL.
        DwString* self = const_cast<DwString*>(this);
        self->Own(mLength);
        mBuffer->bytes[mStart + mLength] = 0;
    }
    return data();
}

size_t DwString::find(char byte, size_t pos) const
{
    if (pos >= mLength)
        return npos;
    const char* found = (const char*)memchr(data() + pos, byte, mLength - pos);
    return found ? (size_t)(found - data()) : npos;
}

size_t DwString::find(const char* bytes, size_t pos, size_t length) const
{
    // An empty needle matches at pos when pos is within the text. Otherwise memchr on the needle's
    // first byte jumps between candidate starts and memcmp confirms each one. Only starts with
    // length bytes left are scanned: with mLength 10 and length 3, the candidates are 0 to 7.
    if (length == 0)
        return pos <= mLength ? pos : npos;
    const char* base = data();
    while (pos + length <= mLength) {
        const char* first = (const char*)memchr(base + pos, bytes[0], mLength - pos - length + 1);
        if (!first)
            return npos;
        pos = first - base;
        if (memcmp(first, bytes, length) == 0)
            return pos;
        ++pos;
    }
    return npos;
}

size_t DwString::find(const char* text, size_t pos) const
{
    return find(text, pos, strlen(text));
}

size_t DwString::find_first_of(const char* set, size_t pos) const
{
    // A NUL byte in the text never counts as a match, because strchr would find the set's own
    // terminator. find_first_not_of likewise treats NUL as outside the set.
    for (size_t i = pos; i < mLength; ++i)
        if (data()[i] && strchr(set, data()[i]))
            return i;
    return npos;
}

size_t DwString::find_first_not_of(const char* set, size_t pos) const
{
    for (size_t i = pos; i < mLength; ++i)
        if (!data()[i] || !strchr(set, data()[i]))
            return i;
    return npos;
}

size_t DwString::find_last_of(const char* set, size_t pos) const
{
    // Scans backward from pos, or from the last byte when pos is at or past the end, so npos as
    // pos searches the whole text.
    if (mLength == 0)
        return npos;
    size_t i = pos < mLength ? pos : mLength - 1;
    for (;; --i) {
        if (data()[i] && strchr(set, data()[i]))
            return i;
        if (i == 0)
            return npos;
    }
}

int DwString::compare(const DwString& other) const
{
    // Uses memcmp on the common prefix, so a nonzero result may be any sign-carrying value; equal
    // prefixes fall back to -1, 0 or 1 by length.
    size_t n = mLength < other.mLength ? mLength : other.mLength;
    int result = memcmp(data(), other.data(), n);
    if (result)
        return result;
    return mLength == other.mLength ? 0 : (mLength < other.mLength ? -1 : 1);
}

bool DwString::EqualsNoCase(const char* text) const
{
    return DwStrncasecmp(data(), mLength, text, strlen(text)) == 0;
}

bool operator==(const DwString& a, const DwString& b)
{
    return a.compare(b) == 0;
}

bool operator==(const DwString& a, const char* b)
{
    // Compares bytes exactly over the C string's strlen length, so a DwString with an embedded NUL
    // never equals it.
    size_t n = strlen(b);
    return a.length() == n && memcmp(a.data(), b, n) == 0;
}

bool operator<(const DwString& a, const DwString& b)
{
    return a.compare(b) < 0;
}

DwString operator+(const DwString& a, const DwString& b)
{
    // result starts as a share of a's buffer; append detaches it only when it has to write.
    DwString result(a);
    result.append(b);
    return result;
}
