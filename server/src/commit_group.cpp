#include <server/batch_scheduler.h>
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
// The longest the group's end waits for its committer, which may be in a
// flush that the disk holds up.
const DWORD kCommitterEndWaitMs = 2000;

struct SectionLock {
    explicit SectionLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~SectionLock() { LeaveCriticalSection(&m_section); }
    CRITICAL_SECTION& m_section;
};

}  // namespace

struct CommitGroup::Waiting {
    HANDLE event = CreateEventA(NULL, FALSE, FALSE, NULL);  // set once decided
    DWORD arrivedAt = 0;
    CNeoUndoRecord* undo = NULL;  // what undoing its changes takes
    unsigned long block = 0;      // the commit block that carries its changes
    std::function<void(bool onDisk)> decided;
    bool done = false;
    long status = 0;
    bool answered = false;  // its call was answered before: the group settles it
    Waiting* next = NULL;   // in the group's list

    // Letting the record go takes the library lock.
    ~Waiting()
    {
        delete undo;
        CloseHandle(event);
    }
};

CommitGroup::CommitGroup(DWORD diskWaitMs)
    : m_database(NULL), m_diskWaitMs(diskWaitMs), m_gathered(CreateEventA(NULL, FALSE, FALSE, NULL)),
      m_wake(CreateEventA(NULL, FALSE, FALSE, NULL)), m_committer(NULL), m_ending(false), m_coming(0),
      m_ended(0), m_gathering(false), m_stopped(false), m_lastFailure(0), m_waiting(NULL), m_decided(0)
{
    InitializeCriticalSection(&m_section);
}

CommitGroup::~CommitGroup()
{
    if (m_committer) {
        {
            SectionLock lock(m_section);
            m_ending = true;
        }
        SetEvent(m_wake);
        // A committer held up by the disk is left to the process's end.
        if (WaitForSingleObject(m_committer, kCommitterEndWaitMs) != WAIT_OBJECT_0)
            return;
        CloseHandle(m_committer);
    }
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
    if (!m_committer)
        m_committer = CreateThread(NULL, 0, CommitterThread, this, 0, NULL);
}

int CommitGroup::Coming() const
{
    SectionLock lock(m_section);
    return m_coming;
}

unsigned long CommitGroup::Decided() const
{
    SectionLock lock(m_section);
    return m_decided;
}

bool CommitGroup::AwaitDecision(unsigned long seen, DWORD arrivedAt)
{
    HANDLE decision = CreateEventA(NULL, FALSE, FALSE, NULL);
    SectionLock lock(m_section);
    m_readers.push_back(decision);
    bool decided;
    for (;;) {
        decided = m_stopped || m_decided != seen;
        const DWORD waited = GetTickCount() - arrivedAt;
        if (decided || waited >= m_diskWaitMs)
            break;
        LeaveCriticalSection(&m_section);
        WaitForSingleObject(decision, m_diskWaitMs - waited);
        EnterCriticalSection(&m_section);
    }
    m_readers.erase(std::find(m_readers.begin(), m_readers.end(), decision));
    CloseHandle(decision);
    return decided;
}

void CommitGroup::Stop(long status)
{
    std::vector<Waiting*> late;
    {
        SectionLock lock(m_section);
        m_stopped = true;
        if (m_lastFailure == 0)
            m_lastFailure = status;
        if (!GiveUp())
            Decide(m_database->durableBlock(), kStatusOutcomeUnknown);
        late.swap(m_late);
        SetEvent(m_wake);
        for (HANDLE reader : m_readers)
            SetEvent(reader);
    }
    SettleLate(late, true);
}

bool CommitGroup::GiveUp()
{
    if (!m_waiting)
        return true;
    std::vector<CNeoUndoRecord*> records;
    for (Waiting* change = m_waiting; change; change = change->next)
        records.push_back(change->undo);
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
    Decide(durable, m_lastFailure);
    return true;
}

DWORD CommitGroup::UntilWaitedLongEnough() const
{
    const DWORD now = GetTickCount();
    DWORD until = INFINITE;
    for (const Waiting* change = m_waiting; change; change = change->next) {
        const DWORD waited = now - change->arrivedAt;
        until = std::min(until, waited >= m_diskWaitMs ? 0 : m_diskWaitMs - waited);
    }
    return until;
}

void CommitGroup::WaitReleased(HANDLE event, DWORD milliseconds)
{
    LeaveCriticalSection(&m_section);
    WaitForSingleObject(event, milliseconds);
    EnterCriticalSection(&m_section);
}

CommitGroup::Change::Change(CommitGroup& group)
    : m_group(group), m_arrivedAt(GetTickCount()), m_ended(false), m_waiting(NULL), m_leftUndecided(false)
{
    SectionLock lock(m_group.m_section);
    ++m_group.m_coming;
}

CommitGroup::Change::~Change()
{
    Waiting* decided = NULL;
    {
        SectionLock lock(m_group.m_section);
        if (!m_ended) {
            --m_group.m_coming;
            if (m_group.m_gathering)
                SetEvent(m_group.m_gathered);
        } else if (m_waiting && !m_waiting->done) {
            m_waiting->answered = true;  // not waited for: the group settles it
        } else {
            decided = m_waiting;
        }
    }
    // Outside the section: letting the record go takes the library lock.
    delete decided;
}

void CommitGroup::Change::BodyDone(std::function<void(bool onDisk)> decided)
{
    // Under the library lock: any commit from now on writes these changes,
    // in the block the record names.
    if (m_ended)
        return;
    Waiting* change = new Waiting;
    change->undo = m_group.m_database->takeUndoPoint();
    change->block = change->undo->block();
    change->arrivedAt = m_arrivedAt;
    change->decided = std::move(decided);
    SectionLock lock(m_group.m_section);
    m_waiting = change;
    m_ended = true;
    --m_group.m_coming;
    ++m_group.m_ended;
    change->next = m_group.m_waiting;
    m_group.m_waiting = change;
    if (m_group.m_gathering)
        SetEvent(m_group.m_gathered);
    SetEvent(m_group.m_wake);
}

long CommitGroup::Change::WaitOnDisk()
{
    if (!m_ended)
        return 0;
    SectionLock lock(m_group.m_section);
    while (!m_waiting->done) {
        const DWORD waited = GetTickCount() - m_arrivedAt;
        if (waited >= m_group.m_diskWaitMs) {
            // Neither on disk nor given up: the group goes on with it.
            m_waiting->answered = true;
            m_waiting = NULL;
            m_leftUndecided = true;
            return kStatusOutcomeUnknown;
        }
        LeaveCriticalSection(&m_group.m_section);
        WaitForSingleObject(m_waiting->event, m_group.m_diskWaitMs - waited);
        EnterCriticalSection(&m_group.m_section);
    }
    return m_waiting->status;
}

void CommitGroup::Decide(unsigned long durable, long others)
{
    const unsigned long before = m_decided;
    for (Waiting** link = &m_waiting; *link;) {
        Waiting* change = *link;
        bool onDisk = change->block <= durable;
        if (!onDisk && others == 0) {
            link = &change->next;
            continue;
        }
        *link = change->next;
        change->done = true;
        change->status = onDisk ? 0 : others;
        ++m_decided;
        if (change->answered)
            m_late.push_back(change);
        else
            SetEvent(change->event);
    }
    if (m_decided != before)
        for (HANDLE reader : m_readers)
            SetEvent(reader);
}

void CommitGroup::SettleLate(std::vector<Waiting*>& late, bool locked)
{
    if (late.empty())
        return;
    auto settle = [&] {
        for (Waiting* change : late) {
            if (change->decided)
                change->decided(change->status == 0);
            delete change;
        }
    };
    if (locked)
        settle();
    else
        MediatedCall(settle);
    late.clear();
}

DWORD WINAPI CommitGroup::CommitterThread(void* group)
{
    static_cast<CommitGroup*>(group)->Commit();
    return 0;
}

void CommitGroup::Commit()
{
    SectionLock lock(m_section);
    while (!m_ending) {
        if (m_stopped || !m_waiting) {
            WaitReleased(m_wake, INFINITE);
            continue;
        }
        Gather();
        const DWORD began = GetTickCount();
        const long status = Try();
        const DWORD took = GetTickCount() - began;
        if (m_stopped)
            continue;  // Stop() has decided every change
        m_lastFailure = status;
        Decide(m_database->durableBlock());
        std::vector<Waiting*> late;
        late.swap(m_late);
        LeaveCriticalSection(&m_section);
        SettleLate(late, false);
        EnterCriticalSection(&m_section);
        if (status == 0 || m_stopped || !m_waiting)
            continue;
        // The disk refused it: the changes are given up once another try
        // could not end before the call that waits longest has waited the
        // disk wait. Where they cannot be given up, they wait on, and the
        // commit is made again.
        if (UntilWaitedLongEnough() <= kRetryMs + took)
            TryGiveUp();
        if (!m_waiting || m_stopped)
            continue;
        const DWORD until = UntilWaitedLongEnough();
        WaitReleased(m_wake, until == 0 ? kRetryMs : std::min(kRetryMs, until));
    }
}

void CommitGroup::Gather()
{
    // Calls on their way to the lock now end their bodies first.
    const unsigned long gathered = m_ended + m_coming;
    const DWORD start = GetTickCount();
    while (m_coming > 0 && m_ended < gathered) {
        DWORD waited = GetTickCount() - start;
        if (waited >= kGatherLimitMs)
            break;
        m_gathering = true;
        WaitReleased(m_gathered, kGatherLimitMs - waited);
        m_gathering = false;
    }
}

long CommitGroup::Try()
{
    // The block is written under the library lock, after every body that
    // ended so far, and flushed after the lock is left, so that other calls
    // run their bodies meanwhile. Once the group has stopped it writes
    // nothing.
    LeaveCriticalSection(&m_section);
    const long status = MediatedCall([this] {
        CommitReleased(m_database, [this] {
            SectionLock lock(m_section);
            return !m_stopped;
        });
    });
    EnterCriticalSection(&m_section);
    return status;
}

void CommitGroup::TryGiveUp()
{
    bool cut = false;
    std::vector<Waiting*> late;
    LeaveCriticalSection(&m_section);
    MediatedCall([&] {
        // A flush under way (another thread's commit) may still carry them.
        if (m_database->awaitsFlush())
            return;
        {
            SectionLock lock(m_section);
            if (!m_stopped && GiveUp()) {
                cut = true;
                late.swap(m_late);
            }
        }
        SettleLate(late, true);
    });
    if (cut) {
        // The file as it was cut back reaches the disk, as far as it can.
        auto flushCut = [this] { m_database->flushCommit(m_database->durableBlock()); };
        RunGuardedBody(flushCut);
    }
    EnterCriticalSection(&m_section);
}
