#include <server/commit_group.h>
#include <server/server_client.h>

#include <service/remote_call.h>

#include <algorithm>
#include <vector>

namespace {

// The longest a commit waits for calls that were coming when it was
// decided: a body that takes longer only delays the answers of the others.
const DWORD kGatherLimitMs = 50;
// Between two tries of a commit that the disk refused.
const DWORD kRetryMs = 500;

struct SectionLock {
    explicit SectionLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~SectionLock() { LeaveCriticalSection(&m_section); }
    CRITICAL_SECTION& m_section;
};

}  // namespace

CommitGroup::CommitGroup(DWORD diskWaitMs)
    : m_database(NULL), m_diskWaitMs(diskWaitMs), m_gathered(CreateEventA(NULL, FALSE, FALSE, NULL)),
      m_wake(CreateEventA(NULL, FALSE, FALSE, NULL)), m_coming(0), m_ended(0), m_leading(false),
      m_gathering(false), m_stopped(false), m_lastFailure(0), m_waiting(NULL), m_answered(0)
{
    InitializeCriticalSection(&m_section);
}

CommitGroup::~CommitGroup()
{
    DeleteCriticalSection(&m_section);
    CloseHandle(m_gathered);
    CloseHandle(m_wake);
}

void CommitGroup::SetDatabase(CNeoDatabase* database)
{
    SectionLock lock(m_section);
    m_database = database;
    m_stopped = false;
    m_lastFailure = 0;
}

int CommitGroup::Coming() const
{
    SectionLock lock(m_section);
    return m_coming;
}

unsigned long CommitGroup::Answered() const
{
    SectionLock lock(m_section);
    return m_answered;
}

bool CommitGroup::AwaitAnswer(unsigned long seen, DWORD arrivedAt)
{
    HANDLE answer = CreateEventA(NULL, FALSE, FALSE, NULL);
    SectionLock lock(m_section);
    m_readers.push_back(answer);
    bool answered;
    for (;;) {
        answered = m_stopped || m_answered != seen;
        const DWORD waited = GetTickCount() - arrivedAt;
        if (answered || waited >= m_diskWaitMs)
            break;
        LeaveCriticalSection(&m_section);
        WaitForSingleObject(answer, m_diskWaitMs - waited);
        EnterCriticalSection(&m_section);
    }
    m_readers.erase(std::find(m_readers.begin(), m_readers.end(), answer));
    CloseHandle(answer);
    return answered;
}

void CommitGroup::Stop(long status)
{
    SectionLock lock(m_section);
    m_stopped = true;
    if (m_lastFailure == 0)
        m_lastFailure = status;
    if (!GiveUp())
        Answer(m_database->durableBlock(), kStatusOutcomeUnknown);
    SetEvent(m_wake);
    for (HANDLE reader : m_readers)
        SetEvent(reader);
}

bool CommitGroup::GiveUp()
{
    if (!m_waiting)
        return true;
    std::vector<CNeoUndoRecord*> records;
    for (Change* call = m_waiting; call; call = call->m_next)
        records.push_back(call->m_undo);
    unsigned long durable;
    try {
        durable = m_database->dropNotOnDisk(records);
    } catch (CNeoException* e) {
        // The file could not be cut back: an open could still bring the
        // changes back. A database that is not open any more keeps nothing.
        const bool closed = e->getCode() == CNeoException::kNotOpen;
        e->Delete();
        if (!closed)
            return false;
        durable = m_database->durableBlock();
    }
    Answer(durable, m_lastFailure);
    return true;
}

DWORD CommitGroup::UntilWaitedLongEnough() const
{
    const DWORD now = GetTickCount();
    DWORD until = INFINITE;
    for (const Change* call = m_waiting; call; call = call->m_next) {
        const DWORD waited = now - call->m_arrivedAt;
        until = std::min(until, waited >= m_diskWaitMs ? 0 : m_diskWaitMs - waited);
    }
    return until;
}

CommitGroup::Change::Change(CommitGroup& group)
    : m_group(group), m_event(CreateEventA(NULL, FALSE, FALSE, NULL)), m_arrivedAt(GetTickCount()),
      m_ended(false), m_undo(NULL), m_block(0), m_done(false), m_status(0), m_next(NULL)
{
    SectionLock lock(m_group.m_section);
    ++m_group.m_coming;
}

CommitGroup::Change::~Change()
{
    {
        SectionLock lock(m_group.m_section);
        if (!m_ended) {
            --m_group.m_coming;
            if (m_group.m_gathering)
                SetEvent(m_group.m_gathered);
        }
    }
    // Outside the section: letting the record go takes the library lock.
    delete m_undo;
    CloseHandle(m_event);
}

void CommitGroup::Change::BodyDone()
{
    // Under the library lock: any commit from now on writes these changes,
    // in the block the record names.
    if (m_ended)
        return;
    CNeoUndoRecord* undo = m_group.m_database->takeUndoPoint();
    SectionLock lock(m_group.m_section);
    m_undo = undo;
    m_ended = true;
    m_block = undo->block();
    --m_group.m_coming;
    ++m_group.m_ended;
    m_next = m_group.m_waiting;
    m_group.m_waiting = this;
    if (m_group.m_gathering)
        SetEvent(m_group.m_gathered);
}

long CommitGroup::Change::WaitOnDisk()
{
    if (!m_ended)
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

void CommitGroup::Answer(unsigned long durable, long others)
{
    const unsigned long before = m_answered;
    for (Change** link = &m_waiting; *link;) {
        Change* call = *link;
        bool onDisk = call->m_block <= durable;
        if (!onDisk && others == 0) {
            link = &call->m_next;
            continue;
        }
        *link = call->m_next;
        call->m_done = true;
        call->m_status = onDisk ? 0 : others;
        SetEvent(call->m_event);
        ++m_answered;
    }
    if (m_answered != before)
        for (HANDLE reader : m_readers)
            SetEvent(reader);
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
    for (;;) {
        LeaveCriticalSection(&m_section);
        // The block is written under the library lock, after every body that
        // ended so far, and flushed after the lock is left, so that other
        // calls run their bodies meanwhile. Once the group has stopped it
        // writes nothing.
        bool written = false;
        unsigned long block = 0;
        long status = MediatedCall(
            [&] {
                {
                    SectionLock lock(m_section);
                    if (m_stopped)
                        return;
                }
                block = m_database->writeCommit();
                written = true;
            },
            [] {});
        if (written) {
            auto flush = [&] { m_database->flushCommit(block); };
            status = RunGuardedBody(flush);
        }
        const unsigned long durable = m_database->durableBlock();
        EnterCriticalSection(&m_section);
        if (!m_stopped)
            m_lastFailure = status;
        Answer(durable);
        if (status == 0 || m_stopped || !m_waiting)
            break;
        if (UntilWaitedLongEnough() == 0) {
            // The disk has refused them for the disk wait: they are answered
            // with its failure, and nothing of them is left; where the file
            // cannot be cut back, they wait on.
            bool answered = false;
            LeaveCriticalSection(&m_section);
            MediatedCall(
                [&] {
                    SectionLock lock(m_section);
                    answered = m_stopped || GiveUp();
                },
                [] {});
            EnterCriticalSection(&m_section);
            if (answered)
                break;
        }
        // The disk refused it: the calls wait, and it is made again, at the
        // latest as the disk wait of the call that waits longest ends.
        const DWORD until = UntilWaitedLongEnough();
        const DWORD retry = until == 0 ? kRetryMs : std::min(kRetryMs, until);
        LeaveCriticalSection(&m_section);
        WaitForSingleObject(m_wake, retry);
        EnterCriticalSection(&m_section);
    }
    m_leading = false;
    // A call still waiting leads the next commit.
    if (m_waiting)
        SetEvent(m_waiting->m_event);
}
