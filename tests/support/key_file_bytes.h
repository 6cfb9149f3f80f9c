// Key files that lie, for tests of a database file that opens from its key
// file: a row moved to another place in the file, with the key file's
// checksum made good again, so that open() takes the key file as it stands.
#ifndef TESTS_SUPPORT_KEY_FILE_BYTES_H
#define TESTS_SUPPORT_KEY_FILE_BYTES_H

#include <string.h>

#include <vector>

// Makes the key file's last four bytes, a CRC-32 of all before them, good.
inline void FixKeyFileCrc(std::vector<unsigned char>& keys)
{
    unsigned long crc = 0xFFFFFFFFUL;
    for (size_t i = 0; i + 4 < keys.size(); ++i) {
        crc ^= keys[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320UL ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFUL;
    for (int i = 0; i < 4; ++i)
        keys[keys.size() - 4 + i] = (unsigned char)(crc >> (8 * i));
}

// Points the row of object `id`, whose record lies at `offset` (the object's
// mark), at `to`; FALSE when the key file holds no such row. A row is the
// object's ID, its record's offset and length.
inline bool MoveKeyFileRow(std::vector<unsigned char>& keys, unsigned long id,
                           unsigned long offset, unsigned long to)
{
    std::vector<unsigned char> row(8);
    for (int i = 0; i < 4; ++i) {
        row[i] = (unsigned char)(id >> (8 * i));
        row[4 + i] = (unsigned char)(offset >> (8 * i));
    }
    for (size_t at = 0; at + 12 <= keys.size(); ++at) {
        if (memcmp(&keys[at], &row[0], 8) != 0)
            continue;
        for (int i = 0; i < 4; ++i)
            keys[at + 4 + i] = (unsigned char)(to >> (8 * i));
        FixKeyFileCrc(keys);
        return true;
    }
    return false;
}

// Where the entries of the first index on `tag` lie in a key file: the
// offset of their count, which 20-byte rows follow (key length, the key's
// first eight bytes, where a longer key lies, object ID); FALSE when the
// file does not parse so far. The file: nine words (the last the number of
// indexes), three per index (class, tag, value type), the directory (a
// class count; per class its ID, its indexes' count and places, its
// objects' count and 12-byte rows), then per index its entry count, the
// bytes of its long keys, its rows and its long keys.
inline bool KeyFileIndexAt(const std::vector<unsigned char>& keys, unsigned long tag, size_t* at)
{
    auto get = [&keys](size_t p) -> unsigned long {
        return p + 4 > keys.size() ? 0 : keys[p] | keys[p + 1] << 8 | keys[p + 2] << 16 |
                                             (unsigned long)keys[p + 3] << 24;
    };
    const unsigned long indexes = get(32);
    size_t p = 36, wanted = indexes;
    for (unsigned long i = 0; i < indexes; ++i, p += 12)
        if (get(p + 4) == tag && wanted == indexes)
            wanted = i;
    const unsigned long classes = get(p);
    p += 4;
    for (unsigned long c = 0; c < classes && p < keys.size(); ++c) {
        p += 8 + 4 * get(p + 4);
        p += 4 + 12 * get(p);
    }
    for (unsigned long i = 0; i < indexes && p + 8 <= keys.size(); ++i) {
        if (i == wanted) {
            *at = p;
            return true;
        }
        p += 8 + 20 * get(p) + get(p + 4);
    }
    return false;
}

#endif
