// ConsoleDatabase: an in-memory object database on an "RPC Stream" location
// of its own, as the console's documents, pages and scratch reads hold one.
// It is empty and open read-write from construction and closed with the
// object; ServerConnection's loads replace its objects, its stores send them.
#pragma once

#include <model/object_stream.h>

class ConsoleDatabase
{
public:
    ConsoleDatabase()
    {
        m_database.setLocation(&m_location);
        CNeoLock lock;
        ResetImage(&m_database);
    }
    ~ConsoleDatabase() { m_database.close(FALSE); }
    ConsoleDatabase(const ConsoleDatabase&) = delete;
    ConsoleDatabase& operator=(const ConsoleDatabase&) = delete;

    CNeoDatabase* get() { return &m_database; }
    CNeoDatabase* operator->() { return &m_database; }
    // The object of a class (or subclass) with the ID, referenced, or NULL.
    CPPersistBase* Find(NeoClassID classID, NeoID id)
    {
        return CPPersistBase::FindByID(&m_database, classID, id);
    }

private:
    CNeoMemLocation m_location;
    CNeoDatabase m_database;
};
