// Key files that lie, for tests of a database file that opens from its key
// file: a row moved to another place in the file, with the key file's
// checksum made good again, so that open() takes the key file as it stands.
#ifndef TESTS_SUPPORT_KEY_FILE_BYTES_H
#define TESTS_SUPPORT_KEY_FILE_BYTES_H

#include <string.h>

#include <vector>

// Points the row of object `id`, whose record lies at `offset` (the object's
// mark), at `to`; FALSE when the key file holds no such row. A row is the
// object's ID, its record's offset and length; the last four bytes of the
// key file are a CRC-32 of all before them.
inline bool MoveKeyFileRow(std::vector<unsigned char>& keys, unsigned long id,
                           unsigned long offset, unsigned long to)
{
    auto put = [&keys](size_t at, unsigned long value) {
        for (int i = 0; i < 4; ++i)
            keys[at + i] = (unsigned char)(value >> (8 * i));
    };
    std::vector<unsigned char> row(8);
    for (int i = 0; i < 4; ++i) {
        row[i] = (unsigned char)(id >> (8 * i));
        row[4 + i] = (unsigned char)(offset >> (8 * i));
    }
    for (size_t at = 0; at + 12 <= keys.size(); ++at) {
        if (memcmp(&keys[at], &row[0], 8) != 0)
            continue;
        put(at + 4, to);
        unsigned long crc = 0xFFFFFFFFUL;
        for (size_t i = 0; i + 4 < keys.size(); ++i) {
            crc ^= keys[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xEDB88320UL ^ (crc >> 1) : crc >> 1;
        }
        put(keys.size() - 4, crc ^ 0xFFFFFFFFUL);
        return true;
    }
    return false;
}

#endif
