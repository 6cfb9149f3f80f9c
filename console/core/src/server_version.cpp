#include <console/server_version.h>

#include <model/object_stream.h>

void ServerVersion::Take(CNeoDatabase* database, NeoID id)
{
    CNeoLock lock;
    CNeoRef<CPPersistBase> object(CPPersistBase::FindByID(database, kClassPersistBase, id));
    m_known = object.get() != NULL;
    m_name = m_known ? object->GetName() : CString();
    m_content = m_known ? ClientContent(database, id) : std::string();
}
