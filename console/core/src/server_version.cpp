/*
 * Looks up an object id under a database lock and records whether it exists, its name and content
 * fingerprint, and the sorted ids the persist-base class search returns, so that Holds can look
 * ids up quickly.
 */
#include <console/server_version.h>

#include <model/object_stream.h>

#include <algorithm>

void ServerVersion::Take(CNeoDatabase* database, NeoID id)
{
    CNeoLock lock;
    CNeoRef<CPPersistBase> object(CPPersistBase::FindByID(database, kClassPersistBase, id));
    m_known = object.get() != NULL;
    m_name = m_known ? object->GetName() : CString();
    m_content = m_known ? ClientContent(database, id) : Fingerprint{0, 0};
    m_ids.clear();
    if (!m_known)
        return;
    CNeoFoundObjects found;
    database->findObject(kClassPersistBase, NULL, TRUE, NULL, &found);
    for (int i = 0; i < found.GetSize(); ++i)
        m_ids.push_back(found.at<CNeoPersist>(i)->getID());
    // Holds relies on this sort for its binary search; when the id is unknown the list stays empty
    // and Holds is FALSE for every id.
    std::sort(m_ids.begin(), m_ids.end());
}

BOOL ServerVersion::Holds(NeoID id) const
{
    return std::binary_search(m_ids.begin(), m_ids.end(), id);
}
