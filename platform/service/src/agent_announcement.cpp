/*
 * Packs an announcement into a fixed-size record and reads it back: four bytes of kind, lowest
 * byte first, then the computer name, zero-padded. Kind 2 encodes as 02 00 00 00.
 */
#include <service/agent_announcement.h>

#include <string.h>

void AgentAnnouncement::Encode(AnnouncementKind kind, const char* computerName,
                               BYTE record[kRecordBytes])
{
    memset(record, 0, kRecordBytes);
    LONG value = kind;
    for (int i = 0; i < 4; ++i)
        record[i] = (BYTE)(value >> (8 * i));
    strncpy((char*)record + 4, computerName, kNameBytes - 1);
}

// Only a message of exactly kRecordBytes is accepted; the name ends at its first NUL or after
// kNameBytes bytes.
BOOL AgentAnnouncement::Decode(const BYTE* message, DWORD length, LONG* kind,
                               std::string* computerName)
{
    if (length != (DWORD)kRecordBytes)
        return FALSE;
    DWORD value = 0;
    for (int i = 0; i < 4; ++i)
        value |= (DWORD)message[i] << (8 * i);
    *kind = (LONG)value;
    const char* name = (const char*)message + 4;
    computerName->assign(name, strnlen(name, kNameBytes));
    return TRUE;
}
