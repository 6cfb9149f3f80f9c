/*
 * Provides an in-memory backing for database images and a fingerprint of stored client data.
 * MemoryFile is a growable heap buffer with a position, a length and a capacity.
 * MemoryContainerStream reads and writes that buffer at the stream mark fMark, and CNeoMemLocation
 * hands out such streams. The free functions fill an image, reset it, load it from bytes or take
 * its bytes; each reopens the image read-write on a stream. ClientContent writes the class, ID and
 * client fields of every stored object, in ID order, into a stream that only hashes them into two
 * 64-bit values.
 */
#include <model/object_stream.h>

#include <algorithm>
#include <memory>
#include <string.h>
#include <vector>

MemoryFile::MemoryFile(unsigned long growBy)
    : m_growBy(growBy), m_position(0), m_capacity(0), m_length(0), m_buffer(NULL),
      m_ownsBuffer(TRUE)
{
}

MemoryFile::~MemoryFile()
{
    if (m_buffer)
        Close();
}

BYTE* MemoryFile::Alloc(unsigned long size)
{
    return static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size));
}

BYTE* MemoryFile::Realloc(BYTE* block, unsigned long size)
{
    return static_cast<BYTE*>(HeapReAlloc(GetProcessHeap(), 0, block, size));
}

void MemoryFile::Memcpy(BYTE* target, const BYTE* source, unsigned long count)
{
    memcpy(target, source, count);
}

void MemoryFile::Free(BYTE* block)
{
    HeapFree(GetProcessHeap(), 0, block);
}

void MemoryFile::GrowFile(unsigned long length)
{
    if (length <= m_capacity)
        return;
    // Close sets m_growBy to 0, so a closed file throws here instead of growing.
    if (m_growBy == 0)
        throw new CMemFileException;
    // Whole steps of grow-by from the current capacity: at least enough for
    // the length, and double the capacity when that fits in 32 bits, so that
    // a file written piece by piece is copied a few times, not once a step.
    const unsigned long long kLimit = 0xFFFFFFFFULL;
    unsigned long long needed =
        m_capacity + ((unsigned long long)length - m_capacity + m_growBy - 1) / m_growBy * m_growBy;
    if (needed > kLimit)
        throw new CMemFileException;
    unsigned long long doubled = 2ULL * m_capacity;
    unsigned long capacity = (unsigned long)(doubled > needed && doubled <= kLimit ? doubled : needed);
    // m_buffer and m_capacity change only after the allocation succeeds, so on failure the file
    // keeps its old buffer and contents.
    BYTE* buffer = m_buffer ? Realloc(m_buffer, capacity) : Alloc(capacity);
    if (!buffer)
        throw new CMemFileException;
    m_buffer = buffer;
    m_capacity = capacity;
}

unsigned long MemoryFile::GetPosition() const
{
    return m_position;
}

long MemoryFile::Seek(long offset, int origin)
{
    long long base;
    // Origins 0, 1 and 2 count from the start, the current position and the end; any other origin
    // returns -1 and leaves the position unchanged.
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = m_length; break;
    default: return -1;
    }
    long long position = base + offset;
    // A position past the length is allowed; reads there return 0, and a later Write raises the
    // length up to it.
    if (position < 0 || position > 0xFFFFFFFFLL)
        return -1;
    m_position = (unsigned long)position;
    return (long)m_position;
}

void MemoryFile::SetLength(unsigned long length)
{
    // The buffer only ever grows. Shrinking the length keeps the capacity and pulls the position
    // back so it never lies past the end.
    GrowFile(length);
    if (m_position > length)
        m_position = length;
    m_length = length;
}

unsigned long MemoryFile::Read(void* buffer, unsigned long count)
{
    if (count == 0 || m_position >= m_length)
        return 0;
    // A read near the end is cut short; the caller gets the count actually copied.
    if (count > m_length - m_position)
        count = m_length - m_position;
    Memcpy(static_cast<BYTE*>(buffer), m_buffer + m_position, count);
    m_position += count;
    return count;
}

void MemoryFile::Write(const void* buffer, unsigned long count)
{
    if (count == 0)
        return;
    // This makes sure position plus count fits in 32 bits before GrowFile is asked for it.
    if (count > 0xFFFFFFFFUL - m_position)
        throw new CMemFileException;
    GrowFile(m_position + count);
    Memcpy(m_buffer + m_position, static_cast<const BYTE*>(buffer), count);
    m_position += count;
    // Writing inside the data overwrites bytes and leaves the length as it is.
    if (m_position > m_length)
        m_length = m_position;
}

void MemoryFile::Abort()
{
    Close();
}

void MemoryFile::Flush()
{
}

void MemoryFile::Close()
{
    m_growBy = 0;
    m_position = 0;
    m_capacity = 0;
    m_length = 0;
    // A buffer the file does not own is only dropped, never freed.
    if (m_buffer && m_ownsBuffer)
        Free(m_buffer);
    m_buffer = NULL;
}

// ---------------------------------------------------------------------------
MemoryContainerStream::MemoryContainerStream(CNeoDatabase* database)
    : CNeoContainerStream(database), m_file(1024), m_length(0)
{
}

void MemoryContainerStream::readChunk(void* buffer, unsigned long count)
{
    // The file position is set from fMark on every call, so the mark alone decides where reading
    // happens. A read that cannot fill count throws and leaves fMark unchanged.
    if (m_file.Seek((long)fMark, 0) == -1 || m_file.Read(buffer, count) != count)
        CNeoException::Throw(CNeoException::kEndOfStream, "An image reads past its end");
    fMark += count;
}

void MemoryContainerStream::writeChunk(const void* buffer, unsigned long count)
{
    if (m_file.Seek((long)fMark, 0) == -1)
        CNeoException::Throw(CNeoException::kBadArgument, "An image is written past 4 GB");
    m_file.Write(buffer, count);
    fMark += count;
}

void MemoryContainerStream::setLength(unsigned long length, BOOL resize)
{
    // m_length records the requested length; the file itself is resized only when resize is TRUE.
    m_length = length;
    if (resize)
        m_file.SetLength(length);
}

void MemoryContainerStream::close()
{
    m_file.Close();
}

// ---------------------------------------------------------------------------
CNeoMemLocation::CNeoMemLocation() : m_value(0), m_name("RPC Stream"), m_fresh(1)
{
}

CNeoPersist* CNeoMemLocation::Create()
{
    return new CNeoMemLocation;
}

long CNeoMemLocation::getFileLength(const CNeoFormat* format) const
{
    // The extra byte is the char m_value that writeObject writes between the base record and the
    // blob.
    return CNeoContainerLocation::getFileLength(format) + m_blob.getFileLength() + 1;
}

void CNeoMemLocation::readObject(CNeoStream* stream, NeoTag tag)
{
    CNeoContainerLocation::readObject(stream, tag);
    m_value = stream->readChar(tag);
    m_blob.readObject(stream, tag);
    // m_fresh is cleared once the location has been read from a stream.
    m_fresh = 0;
}

void CNeoMemLocation::writeObject(CNeoStream* stream, NeoTag tag)
{
    CNeoContainerLocation::writeObject(stream, tag);
    stream->writeChar(m_value, tag);
    m_blob.writeObject(stream, tag);
}

CNeoContainerStream* CNeoMemLocation::createStream(CNeoDatabase* database)
{
    return new MemoryContainerStream(database);
}

void CNeoMemLocation::removeFile()
{
    // m_name is deleted as a file on disk, and a failure is reported with the system error code.
    if (!DeleteFileA(m_name))
        CNeoException::Failure(GetLastError(), "File delete failed!");
}

// ---------------------------------------------------------------------------
// Images open read-write and are created when empty.
static void OpenImage(CNeoDatabase* image, CNeoContainerStream* stream)
{
    // The image is closed before it is given the new stream, so it never holds two streams at
    // once.
    image->close();
    image->setStream(stream);
    image->fSetting = 2;
    image->open(kNeoReadWrite, TRUE);
}

void ResetImage(CNeoDatabase* image)
{
    // The image starts over on an empty memory stream made by its location.
    OpenImage(image, image->getLocation()->createStream(image));
}

void CopyIntoImage(CNeoImageWriter* image, CNeoDatabase* source, CPPersistBase* object,
                   BOOL withholdPasswords)
{
    // The source becomes the global database for the copy and is put back when focus leaves scope.
    CFocusDatabases focus(source, NULL);
    CopyTarget target(image, withholdPasswords);
    // WriteToImage returns FALSE when the image already holds the object; its children are then
    // not copied again.
    if (target.WriteToImage(object, FALSE))
        object->CopyChildren(target, source, object->getID());
}

const BYTE* GetImageBytes(CNeoDatabase* image, unsigned long* length)
{
    // The commit puts the current records into the memory file first. The pointer returned points
    // into the stream's own buffer and is valid only until that buffer grows or is closed.
    image->commit(FALSE, TRUE, NULL);
    MemoryFile& file = static_cast<MemoryContainerStream*>(image->getStream())->GetMemoryFile();
    *length = file.GetLength();
    return file.GetBuffer();
}

void LoadImage(CNeoDatabase* image, const void* bytes, unsigned long length)
{
    // The unique_ptr deletes the stream if writing throws; the image takes it over only after the
    // bytes are in.
    std::unique_ptr<MemoryContainerStream> stream(new MemoryContainerStream(image));
    // Sizing the file first lets the single writeChunk fill it without growing the buffer again.
    stream->setLength(length, TRUE);
    stream->setMark(0);
    stream->writeChunk(bytes, length);
    OpenImage(image, stream.release());
}

namespace
{
// A stream that keeps only the fingerprint of what is written to it.
class FingerprintStream : public CNeoStream
{
public:
    explicit FingerprintStream(CNeoFormat* format)
    {
        fFormat = format;
        m_print.first = 0xcbf29ce484222325ULL;
        m_print.second = 0x84222325cbf29ce4ULL;
    }
    virtual void readChunk(void*, unsigned long)
    {
        // The stream is write-only; any read throws.
        CNeoException::Throw(CNeoException::kBadArgument, "A fingerprint was read");
    }
    virtual void writeChunk(const void* buffer, unsigned long count)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
        unsigned long long first = m_print.first, second = m_print.second;
        for (unsigned long i = 0; i < count; ++i) {
            // Each byte is xored into both lanes, and each lane is multiplied by its own constant,
            // so the two 64-bit values follow different paths over the same bytes.
            first = (first ^ bytes[i]) * 0x100000001b3ULL;
            second = (second ^ bytes[i]) * 0x9e3779b97f4a7c15ULL;
        }
        m_print.first = first;
        m_print.second = second;
        // fMark counts the bytes written; Finish mixes it into both lanes, so inputs that differ
        // only in length still give different prints.
        fMark += count;
    }
    Fingerprint Finish() const
    {
        return {Mixed(m_print.first ^ fMark), Mixed(m_print.second + fMark)};
    }

private:
    static unsigned long long Mixed(unsigned long long value)
    {
        // The shift-xor-multiply rounds spread every input bit over the whole 64-bit result.
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
        value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
        return value ^ (value >> 31);
    }

    Fingerprint m_print;
};
}  // namespace

Fingerprint ClientContent(CNeoDatabase* database, NeoID unnamed)
{
    CNeoFoundObjects found;
    database->findObject(kClassPersistBase, NULL, TRUE, NULL, &found);
    std::vector<CPPersistBase*> objects;
    for (int i = 0; i < found.GetSize(); ++i)
        objects.push_back(found.at<CPPersistBase>(i));
    // Sorting by ID makes the print independent of the order in which findObject returns the
    // objects.
    std::sort(objects.begin(), objects.end(),
              [](const CPPersistBase* a, const CPPersistBase* b) { return a->getID() < b->getID(); });
    FingerprintStream content(NeoGetFormat(1));
    for (CPPersistBase* object : objects) {
        // Class and ID come before the fields, so two objects with equal field values still give
        // different prints.
        content.writeULong((unsigned long)object->getClassID(), kObjectTag);
        content.writeID(object->getID(), kObjectTag);
        object->GetStoredFields().ForEach([&](const StoredField& field) {
            // Only client fields count, and the name of the object whose ID is unnamed is left
            // out, so renaming that object alone leaves the print unchanged.
            if (field.IsClientField() && !(object->getID() == unnamed && field.tag == kTagName))
                field.Write(object, &content, kObjectTag);
        });
    }
    return content.Finish();
}
