// Commits shared by the remote calls that change the server database.
//
// A change call runs its body under the library lock (gNeoCritical), as
// before, but commits outside it: the group's committer, a thread of its
// own, commits everything changed so far, with one flush, for every call
// waiting. Calls that were already on their way to the lock when that commit
// was decided are let in first, so that calls arriving together share a
// flush. The commit's block is written under the lock and flushed after it
// is left, so that readers and other calls' bodies do not wait for the disk.
//
// GUARANTEES
// - A call is answered 0 only once its changes are on disk: the commit block
//   that carries them (pendingBlock() when its body ended), whoever wrote it,
//   has completed its flush.
// - A commit that fails is made again, every half second, and the calls
//   wait, their changes pending in memory (other commits of the database may
//   write them too), for at most the disk wait (30 seconds unless the group
//   is given another), counted from the call's arrival (the Change made,
//   before the lock). Once the next try could not end before the call that
//   waits longest has waited that long (a try takes as long as the last one
//   that failed), the disk having refused, the waiting calls are answered
//   with the status of the last commit that failed.
// - A call is answered with a failure only with nothing of it left: what a
//   refused commit wrote of its changes is cut from the file, and they are
//   undone in memory (dropNotOnDisk(), with the undo point its body ran
//   under), so that no later commit, close() or open() brings them back.
//   The changes are given up only while no flush that may still carry them
//   is under way.
// - Every call is answered by the disk wait from its arrival. A call whose
//   changes are then neither on disk nor given up (a flush still under way,
//   or a file that can be neither cut back nor marked, the disk having taken
//   a block of them whole) is answered kStatusOutcomeUnknown: the file may or
//   may not come to hold them. The group goes on with them as with any
//   waiting call's (they stay undecided, so that no read shows them), and
//   once they are on disk or given up, the `decided` given to BodyDone() is
//   called with which, under the library lock.
// - Stop() ends the waiting: each call is answered 0 when its changes are on
//   disk, else, as above, with the status of the last commit that failed to
//   write them (or the stop's, when none was tried); where the file cannot
//   be cut back and may hold them, with kStatusOutcomeUnknown: the next
//   open may or may not find the changes. From then on the group writes
//   nothing, until SetDatabase() again.
// - Commits run one at a time; while the disk takes them, every call waits
//   for at most the commit in progress and the one that carries it.
//
// USE
//     CommitGroup::Change change(group);      // before taking the lock
//     database->setUndoPoint();               // under the lock
//     ... body, then change.BodyDone() still under the lock ...
//     long status = change.WaitOnDisk();     // after releasing the lock
#ifndef SERVER_COMMIT_GROUP_H
#define SERVER_COMMIT_GROUP_H

#include <zqdb32/zqdb32.h>

#include <functional>
#include <vector>

class CommitGroup {
    // A change whose body ended, from then until it is decided.
    struct Waiting;

public:
    // The longest a call waits for its changes' fate.
    static const DWORD kDiskWaitMs = 30000;

    explicit CommitGroup(DWORD diskWaitMs = kDiskWaitMs);
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // The database the group commits; it takes calls until Stop().
    void SetDatabase(CNeoDatabase* database);

    // Change calls between their start and the end of their body.
    int Coming() const;

    // The number of changes decided so far (on disk, or given up); it only
    // grows.
    unsigned long Decided() const;
    // Without the library lock: TRUE once more changes than `seen` have been
    // decided, or the group has stopped; FALSE once the disk wait has passed
    // since `arrivedAt` (a tick count). A reader that would see a change that
    // may still be given up waits so, having read Decided() before it
    // looked.
    bool AwaitDecision(unsigned long seen, DWORD arrivedAt);

    // Under the library lock, after the last commit of the server's stop:
    // answers every waiting call (see GUARANTEES); `status` for calls whose
    // changes no commit has tried to write.
    void Stop(long status);

    // One change call.
    class Change {
    public:
        explicit Change(CommitGroup& group);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        // Under the library lock, once the body has made its changes: takes
        // over the database's undo point, set before the body, so that the
        // changes can be given up if the disk never takes them. `decided`
        // is for changes that the call's answer leaves undecided.
        void BodyDone(std::function<void(bool onDisk)> decided = nullptr);
        // Without the library lock: 0 once the changes are on disk, the
        // failure with which they were given up, kStatusOutcomeUnknown once
        // the disk wait has passed without either, or the status Stop()
        // gives. A call whose body never ran waits for nothing and answers 0.
        long WaitOnDisk();
        // After WaitOnDisk(): whether the group still holds the changes, to
        // say what became of them through `decided`.
        bool LeftUndecided() const { return m_leftUndecided; }

    private:
        friend class CommitGroup;
        CommitGroup& m_group;
        DWORD m_arrivedAt;  // tick count as the call was made
        bool m_ended;       // the body ended
        Waiting* m_waiting;  // its changes, from BodyDone() until answered
        bool m_leftUndecided;
    };

private:
    // The committer's thread: commits for the waiting calls until each is
    // decided, until the group ends.
    static DWORD WINAPI CommitterThread(void* group);
    void Commit();
    // With the section held on entry and on return: lets calls coming end
    // their bodies first, for a while.
    void Gather();
    // One commit of everything pending (the section released meanwhile);
    // its status.
    long Try();
    // Gives the waiting changes up unless a flush under way may still carry
    // them (the section released meanwhile).
    void TryGiveUp();
    // Decides the waiting changes on disk (in blocks up to `durable`), and,
    // when `others` is not 0, every other with it: their calls are
    // answered, or, answered already, they are kept for SettleLate().
    void Decide(unsigned long durable, long others = 0);
    // Under the library lock and the section: gives up the changes of the
    // waiting calls that are not on disk and decides every waiting call with
    // the last failure; FALSE, deciding none, where the file cannot be cut
    // back.
    bool GiveUp();
    // Without the section: tells the calls answered undecided what became
    // of their changes, and lets them go. The library lock is taken unless
    // `locked`.
    void SettleLate(std::vector<Waiting*>& late, bool locked);
    // How long until the call that waits longest has waited the disk wait
    // (0 once it has).
    DWORD UntilWaitedLongEnough() const;
    // Waits for the event with the section left meanwhile.
    void WaitReleased(HANDLE event, DWORD milliseconds);

    CNeoDatabase* m_database;
    const DWORD m_diskWaitMs;
    mutable CRITICAL_SECTION m_section;  // taken after gNeoCritical, never before
    HANDLE m_gathered;                   // a coming call ended its body
    HANDLE m_wake;                       // a call waits, or the stop: the committer looks
    HANDLE m_committer;                  // its thread, from the first SetDatabase()
    bool m_ending;                       // the committer ends
    int m_coming;
    unsigned long m_ended;               // bodies ended
    bool m_gathering;                    // the committer waits for coming calls
    bool m_stopped;
    long m_lastFailure;                  // of the last commit that failed, or 0
    Waiting* m_waiting;                  // changes not yet decided
    std::vector<Waiting*> m_late;        // decided, their calls answered before
    unsigned long m_decided;             // changes decided
    std::vector<HANDLE> m_readers;       // set at each decision and at the stop
};

#endif
