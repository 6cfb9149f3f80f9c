#include <server/commit_group.h>

#include <service/remote_call.h>

namespace {

// The longest a commit waits for calls that were coming when it was
// decided: a body that takes longer only delays the answers of the others.
const DWORD kGatherLimitMs = 50;

struct SectionLock {
    explicit SectionLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~SectionLock() { LeaveCriticalSection(&m_section); }
    CRITICAL_SECTION& m_section;
};

}  // namespace

CommitGroup::CommitGroup()
    : m_database(NULL), m_gathered(CreateEventA(NULL, FALSE, FALSE, NULL)), m_coming(0), m_ended(0),
      m_leading(false), m_gathering(false), m_waiting(NULL)
{
    InitializeCriticalSection(&m_section);
}

CommitGroup::~CommitGroup()
{
    DeleteCriticalSection(&m_section);
    CloseHandle(m_gathered);
}

int CommitGroup::Coming() const
{
    SectionLock lock(m_section);
    return m_coming;
}

CommitGroup::Change::Change(CommitGroup& group)
    : m_group(group), m_event(CreateEventA(NULL, FALSE, FALSE, NULL)), m_ticket(0), m_done(false),
      m_status(0), m_next(NULL)
{
    SectionLock lock(m_group.m_section);
    ++m_group.m_coming;
}

CommitGroup::Change::~Change()
{
    {
        SectionLock lock(m_group.m_section);
        if (m_ticket == 0) {
            --m_group.m_coming;
            if (m_group.m_gathering)
                SetEvent(m_group.m_gathered);
        }
    }
    CloseHandle(m_event);
}

void CommitGroup::Change::BodyDone()
{
    SectionLock lock(m_group.m_section);
    if (m_ticket != 0)
        return;
    --m_group.m_coming;
    m_ticket = ++m_group.m_ended;
    m_next = m_group.m_waiting;
    m_group.m_waiting = this;
    if (m_group.m_gathering)
        SetEvent(m_group.m_gathered);
}

long CommitGroup::Change::WaitOnDisk()
{
    if (m_ticket == 0)
        return 0;
    SectionLock lock(m_group.m_section);
    while (!m_done) {
        if (!m_group.m_leading) {
            m_group.Lead();
            continue;
        }
        LeaveCriticalSection(&m_group.m_section);
        WaitForSingleObject(m_event, INFINITE);
        EnterCriticalSection(&m_group.m_section);
    }
    return m_status;
}

void CommitGroup::Lead()
{
    m_leading = true;
    // Calls on their way to the lock now end their bodies first.
    const unsigned long gathered = m_ended + m_coming;
    const DWORD start = GetTickCount();
    while (m_coming > 0 && m_ended < gathered) {
        DWORD waited = GetTickCount() - start;
        if (waited >= kGatherLimitMs)
            break;
        m_gathering = true;
        LeaveCriticalSection(&m_section);
        WaitForSingleObject(m_gathered, kGatherLimitMs - waited);
        EnterCriticalSection(&m_section);
        m_gathering = false;
    }
    LeaveCriticalSection(&m_section);
    // Tickets are given under the library lock: every call up to `covered`
    // has its changes in memory when the commit's block is written. The
    // block is flushed after the lock is left, so that other calls run
    // their bodies meanwhile.
    unsigned long covered = 0;
    unsigned long block = 0;
    long status = MediatedCall(
        [&] {
            {
                SectionLock lock(m_section);
                covered = m_ended;
            }
            block = m_database->writeCommit();
        },
        [] {});
    if (status == 0) {
        auto flush = [&] { m_database->flushCommit(block); };
        status = RunGuardedBody(flush);
    }
    EnterCriticalSection(&m_section);
    // A commit that could not even start answers every call waiting now.
    if (covered == 0)
        covered = m_ended;
    m_leading = false;
    for (Change** link = &m_waiting; *link;) {
        Change* call = *link;
        if (call->m_ticket > covered) {
            link = &call->m_next;
            continue;
        }
        *link = call->m_next;
        call->m_done = true;
        call->m_status = status;
        SetEvent(call->m_event);
    }
    // A call still waiting leads the next commit.
    if (m_waiting)
        SetEvent(m_waiting->m_event);
}
