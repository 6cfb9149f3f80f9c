// Errors, formats, fixed strings and the streams records are read from and
// written to.
#include <zqdb32/zqdb32.h>

#include <string.h>

CNeoException::CNeoException(Code code, const CString& text, DWORD osError)
    : fCode(code), fText(text), fOSError(osError)
{
}

// A nonzero OS error is appended as " (system error N)", and the text is cut to fit maxLength
// including its terminator. Without a buffer the method answers FALSE, but any help context is
// still set to 0.
BOOL CNeoException::GetErrorMessage(LPTSTR buffer, UINT maxLength, PUINT helpContext)
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxLength == 0)
        return FALSE;
    CString text = fText;
    if (fOSError) {
        CString os;
        os.Format(" (system error %lu)", (unsigned long)fOSError);
        text += os;
    }
    lstrcpynA(buffer, text, maxLength);
    return TRUE;
}

// Both helpers throw heap-allocated exceptions, so a catcher must call Delete on what it catches,
// as replaceWithBeside does.
void CNeoException::Failure(DWORD osError, const char* text)
{
    throw new CNeoException(kIO, text, osError);
}

void CNeoException::Throw(Code code, const CString& text, DWORD osError)
{
    throw new CNeoException(code, text, osError);
}

// ---------------------------------------------------------------------------
CNeoFormat::CNeoFormat(short kind, long, short, short, short, short, short, short, short, short,
                       short)
    : fKind(kind)
{
}

CNeoFormat* NeoLibraryFormat(short kind)
{
    static CNeoFormat kind0(0, 0x500, 1, 1, 1, 1, 16, 6, 4, 4, 4);
    static CNeoFormat kind1(1, 0x500, 1, 1, 1, 1, 16, 6, 4, 4, 4);
    // Only kinds 0 and 1 exist; any other kind gives NULL.
    return kind == 0 ? &kind0 : kind == 1 ? &kind1 : NULL;
}

CNeoFormat* NeoGetFormat(short kind)
{
    // An application object may substitute its own formats by overriding GetFormat; without one
    // the library's formats are used.
    return gNeoApp ? gNeoApp->GetFormat(kind) : NeoLibraryFormat(kind);
}

CNeoString::CNeoString(const char* text)
{
    *this = text;
}

CNeoString& CNeoString::operator=(const char* text)
{
    // At most 255 characters, cut like lstrcpynA, without its call.
    size_t length = text ? strnlen(text, sizeof fText - 1) : 0;
    if (length)
        memcpy(fText, text, length);
    fText[length] = 0;
    return *this;
}

int CNeoString::getLength() const
{
    return (int)strlen(fText);
}

bool CNeoString::operator==(const CNeoString& other) const
{
    return strcmp(fText, other.fText) == 0;
}

// ---------------------------------------------------------------------------
// Typed operations. Numbers are stored least significant byte first.
CNeoStream::CNeoStream() : fMark(0), fFormat(NULL)
{
}

CNeoStream::~CNeoStream()
{
}

short CNeoStream::getFormatKind() const
{
    // A stream with no format counts as kind 1.
    return fFormat ? fFormat->getKind() : 1;
}

void CNeoStream::readBytes(void* buffer, unsigned long count, NeoTag)
{
    readChunk(buffer, count);
}

void CNeoStream::writeBytes(const void* buffer, unsigned long count, NeoTag)
{
    writeChunk(buffer, count);
}

unsigned long CNeoStream::readULong(NeoTag)
{
    unsigned char b[4];
    readChunk(b, 4);
    // The top byte is widened to unsigned long before the shift, because shifting a value of 0x80
    // or more by 24 as an int would overflow. Example: the bytes 01 02 00 00 give 513.
    return b[0] | (b[1] << 8) | (b[2] << 16) | ((unsigned long)b[3] << 24);
}

void CNeoStream::writeULong(unsigned long value, NeoTag)
{
    unsigned char b[4] = {(unsigned char)value, (unsigned char)(value >> 8),
                          (unsigned char)(value >> 16), (unsigned char)(value >> 24)};
    writeChunk(b, 4);
}

// IDs, booleans and longs all travel as the same 4-byte word, so a long of -1 is written as FF FF
// FF FF.
NeoID CNeoStream::readID(NeoTag tag) { return (NeoID)readULong(tag); }
void CNeoStream::writeID(NeoID id, NeoTag tag) { writeULong((unsigned long)id, tag); }
BOOL CNeoStream::readBoolean(NeoTag tag) { return (BOOL)readULong(tag); }
void CNeoStream::writeBoolean(BOOL value, NeoTag tag) { writeULong((unsigned long)value, tag); }
long CNeoStream::readLong(NeoTag tag) { return (long)readULong(tag); }
void CNeoStream::writeLong(long value, NeoTag tag) { writeULong((unsigned long)value, tag); }

char CNeoStream::readChar(NeoTag)
{
    char c;
    readChunk(&c, 1);
    return c;
}

void CNeoStream::writeChar(char value, NeoTag)
{
    writeChunk(&value, 1);
}

// ---------------------------------------------------------------------------
CNeoBufferStream::CNeoBufferStream(CNeoFormat* format) : fData(NULL), fLength(0)
{
    fFormat = format;
}

// Read mode keeps a pointer to the caller's bytes without copying them, so they must outlive the
// stream; writeChunk refuses such a stream.
CNeoBufferStream::CNeoBufferStream(const void* data, unsigned long length, CNeoFormat* format)
    : fData(static_cast<const unsigned char*>(data)), fLength(length)
{
    fFormat = format;
}

const unsigned char* CNeoBufferStream::data() const
{
    return fData ? fData : (fOwned.empty() ? NULL : &fOwned[0]);
}

unsigned long CNeoBufferStream::length() const
{
    return fData ? fLength : (unsigned long)fOwned.size();
}

void CNeoBufferStream::clear()
{
    fOwned.clear();
    fMark = 0;
}

void CNeoBufferStream::reserve(long length)
{
    if (length > 0)
        fOwned.reserve((unsigned long)length);
}

// Checking count against size minus mark, after checking that the mark is inside the data, cannot
// wrap. Example: size 10, mark 8, count 4 gives 4 > 2 and throws.
void CNeoBufferStream::readChunk(void* buffer, unsigned long count)
{
    unsigned long size = length();
    if (fMark > size || count > size - fMark)
        CNeoException::Throw(CNeoException::kEndOfStream, "A record reads past its end");
    if (count)
        memcpy(buffer, data() + fMark, count);
    fMark += count;
}

void CNeoBufferStream::writeChunk(const void* buffer, unsigned long count)
{
    if (fData)
        CNeoException::Throw(CNeoException::kBadArgument, "A read-only stream was written");
    // A sum smaller than the mark means the unsigned addition wrapped.
    if (fMark + count < fMark)
        CNeoException::Throw(CNeoException::kBadArgument, "A record is too large");
    // Writing below the current end overwrites in place; only writes past the end grow the buffer.
    if (fMark + count > fOwned.size())
        fOwned.resize(fMark + count);
    if (count)
        memcpy(&fOwned[fMark], buffer, count);
    fMark += count;
}

// ---------------------------------------------------------------------------
CNeoContainerStream::CNeoContainerStream(CNeoDatabase* database) : fDatabase(database)
{
}

CNeoContainerStream::~CNeoContainerStream()
{
}

// The file is set to the new length, written from offset 0 and flushed, in that order; subclasses
// may override this.
void CNeoContainerStream::replaceImage(const void* bytes, unsigned long length)
{
    setLength(length, TRUE);
    setMark(0);
    writeChunk(bytes, length);
    flush();
}

// ---------------------------------------------------------------------------
NeoFileFaultHook gNeoFileFault = NULL;

namespace {

// Writes all of `count` bytes at the file pointer. A file system that takes
// a write only in part (it is full) is given the rest; one that takes
// nothing at all is full (ERROR_DISK_FULL), whatever else it said.
BOOL WriteWhole(HANDLE file, const void* bytes, unsigned long count)
{
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    for (unsigned long left = count; left > 0;) {
        DWORD done = 0;
        if (!WriteFile(file, at, left, &done, NULL))
            return FALSE;
        if (done == 0) {
            SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        at += done;
        left -= done;
    }
    return TRUE;
}

}  // namespace

BOOL CNeoFileStream::allowed(const char* step)
{
    // When a fault hook is set, it is asked once per step by name; a nonzero answer becomes the
    // last error and makes that step fail as if the system call had.
    DWORD error = gNeoFileFault ? gNeoFileFault(step) : 0;
    if (error)
        SetLastError(error);
    return error == 0;
}

// The stream starts closed; the first read, write, length query or resize opens the file.
CNeoFileStream::CNeoFileStream(CNeoDatabase* database, const char* path)
    : CNeoContainerStream(database), fPath(path), fFile(INVALID_HANDLE_VALUE)
{
}

CNeoFileStream::~CNeoFileStream()
{
    close();
}

// fail must run right after the failing call, since it reads GetLastError. A zero error becomes
// ERROR_GEN_FAILURE, so the exception always carries a system code.
void CNeoFileStream::fail(const char* what)
{
    DWORD error = GetLastError();
    CString text;
    text.Format("%s: %s", (const char*)fPath, what);
    throw new CNeoException(CNeoException::kIO, text, error ? error : ERROR_GEN_FAILURE);
}

void CNeoFileStream::open(BOOL create)
{
    if (isOpen())
        return;
    // No write sharing: while this handle is open, every other attempt to
    // open the file for writing, a database's included, fails.
    fFile = CreateFileA(fPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                        create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (fFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        fail("the database file is already open (one database in one process at a time)");
    if (fFile == INVALID_HANDLE_VALUE)
        fail("the database file cannot be opened");
}

// Returns NULL when the hook refuses the step or either call fails. A length of 0 maps the whole
// current file, and the caller must unmap the view.
const unsigned char* CNeoFileStream::mapView(unsigned long length)
{
    if (!allowed("map"))
        return NULL;
    HANDLE mapping = CreateFileMappingA(fFile, NULL, PAGE_READONLY, 0, length, NULL);
    if (mapping == NULL)
        return NULL;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, length);
    CloseHandle(mapping);  // the view keeps the mapping
    return static_cast<const unsigned char*>(view);
}

// Reads and writes move the file pointer, then transfer: all of it happens
// under the library lock, so the pointer is this stream's alone. (An offset
// passed in an OVERLAPPED would save the seek but, under Wine, costs a round
// trip to the wineserver on every transfer, ten times the transfer itself.)
BOOL CNeoFileStream::seekToMark()
{
    LARGE_INTEGER at;
    at.QuadPart = fMark;
    return SetFilePointerEx(fFile, at, NULL, FILE_BEGIN);
}

void CNeoFileStream::readChunk(void* buffer, unsigned long count)
{
    if (!isOpen())
        open(FALSE);
    DWORD done = 0;
    if (count && (!allowed("read") || !seekToMark() || !ReadFile(fFile, buffer, count, &done, NULL) ||
                  done != count)) {
        // A short read that set no error is reported as ERROR_HANDLE_EOF, so fail still has a
        // cause to show.
        if (done != count && GetLastError() == 0)
            SetLastError(ERROR_HANDLE_EOF);
        fail("the database file cannot be read");
    }
    // A count of 0 transfers nothing but still opens the file.
    fMark += count;
}

void CNeoFileStream::writeChunk(const void* buffer, unsigned long count)
{
    // Writing may create the file, whereas reading requires it to exist.
    if (!isOpen())
        open(TRUE);
    if (count && (!allowed("write") || !seekToMark() || !WriteWhole(fFile, buffer, count)))
        fail("the database file cannot be written");
    fMark += count;
}

unsigned long CNeoFileStream::getLength()
{
    if (!isOpen())
        open(FALSE);
    DWORD high = 0;
    DWORD low = GetFileSize(fFile, &high);
    // INVALID_FILE_SIZE is also a valid low word, so only the presence of an error marks failure.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        fail("the size of the database file cannot be read");
    if (high)
        CNeoException::Throw(CNeoException::kDamaged, fPath + ": the file is larger than 4 GB");
    return low;
}

void CNeoFileStream::setLength(unsigned long length, BOOL resize)
{
    // With resize FALSE this is a no-op. Otherwise the file is cut or extended to exactly length
    // bytes, and the file pointer is left there, which seekToMark later overrides.
    if (!resize)
        return;
    if (!isOpen())
        open(TRUE);
    LONG high = 0;
    if (!allowed("resize") ||
        (SetFilePointer(fFile, (LONG)length, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
         GetLastError() != NO_ERROR))
        fail("the database file cannot be resized");
    if (!SetEndOfFile(fFile))
        fail("the database file cannot be resized");
}

void CNeoFileStream::flush()
{
    // A closed stream has nothing to flush and succeeds.
    if (isOpen() && (!allowed("flush") || !FlushFileBuffers(fFile)))
        fail("the database file cannot be flushed to disk");
}

void CNeoFileStream::close()
{
    if (isOpen()) {
        CloseHandle(fFile);
        fFile = INVALID_HANDLE_VALUE;
    }
}

void CNeoFileStream::replaceImage(const void* bytes, unsigned long length)
{
    // Write the whole new image beside the file, make it durable, then rename
    // it over the old one: a crash at any point leaves one of the two whole.
    writeBeside(bytes, length);
    replaceWithBeside();
}

void CNeoFileStream::discardBeside()
{
    // The result is ignored, so a missing ".new" file is not an error.
    DeleteFileA(fPath + ".new");
}

void CNeoFileStream::writeBeside(const void* bytes, unsigned long length)
{
    CString temporary = fPath + ".new";
    // CREATE_ALWAYS truncates any ".new" left behind by an earlier attempt, and no sharing keeps
    // others out while it is written.
    HANDLE file = CreateFileA(temporary, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        fail("the compacted database file cannot be created");
    BOOL ok = allowed("write new") && WriteWhole(file, bytes, length) && allowed("flush new") &&
              FlushFileBuffers(file);
    // The error is saved before CloseHandle, which may overwrite it, and restored for fail after
    // the partial file is deleted.
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) {
        DeleteFileA(temporary);
        SetLastError(error);
        fail("the compacted database file cannot be written");
    }
}

void CNeoFileStream::replaceWithBeside()
{
    CString temporary = fPath + ".new";
    DWORD error;
    // The handle was opened without delete sharing, so it must be closed before the rename can
    // replace the file.
    close();
    if (!allowed("rename") ||
        !MoveFileExA(temporary, fPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // On failure the partial ".new" file is removed and the old file is reopened, so the
        // stream stays usable before the exception is thrown.
        error = GetLastError();
        DeleteFileA(temporary);
        open(FALSE);
        SetLastError(error);
        fail("the compacted database file cannot replace the old one");
    }
    // The new file is the database now: where it cannot be opened at once,
    // the next read or write opens it (and fails itself if it still cannot).
    try {
        open(FALSE);
    } catch (CNeoException* e) {
        e->Delete();
    }
}
