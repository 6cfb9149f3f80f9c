// What a console window read of its object from the server.
#pragma once

#include <model/object_stream.h>

#include <vector>

// What a window read of an object and its parts from the server (its name,
// ClientContent, model/object_stream.h, and the IDs of the object and its
// parts), so that its next save can tell whether another client has stored
// the object since, and which parts were added there.
class ServerVersion
{
public:
    ServerVersion() : m_known(FALSE), m_content{0, 0} {}
    // The object `id` with its parts, just read into `database`.
    void Take(CNeoDatabase* database, NeoID id);
    // A rename of the object on the server that the window has taken.
    void Renamed(const CString& name) { m_name = name; }
    // FALSE until something was taken (a new object).
    BOOL IsKnown() const { return m_known; }
    // The same object as this read.
    BOOL IsSameAs(const ServerVersion& other) const
    {
        return m_name == other.m_name && m_content == other.m_content;
    }
    // TRUE when the read held the object or part `id`.
    BOOL Holds(NeoID id) const;

private:
    BOOL m_known;
    CString m_name;
    Fingerprint m_content;
    std::vector<NeoID> m_ids;  // ascending
};
