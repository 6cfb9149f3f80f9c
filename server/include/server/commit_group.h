// Commits shared by the remote calls that change the server database.
//
// A change call runs its body under the library lock (gNeoCritical), as
// before, but commits outside it: the call waits, and one of the waiting
// calls commits everything changed so far, with one flush, for all of them.
// Calls that were already on their way to the lock when that commit was
// decided are let in first, so that calls arriving together share a flush.
// The commit's block is written under the lock and flushed after it is
// left, so that readers and other calls' bodies do not wait for the disk.
//
// GUARANTEES
// - A call is answered 0 only once its changes are on disk: the commit block
//   that carries them (pendingBlock() when its body ended), whoever wrote it,
//   has completed its flush.
// - A commit that fails is made again, every half second, and the calls
//   wait, their changes pending in memory (other commits of the database may
//   write them too), for at most the disk wait (30 seconds unless the group
//   is given another), counted from the call's arrival (the Change made,
//   before the lock): once the call that waits longest has waited that
//   long and the disk still refuses, every waiting call is answered with the
//   status of the last commit that failed.
// - A call is answered with a failure only with nothing of it left: what a
//   refused commit wrote of its changes is cut from the file, and they are
//   undone in memory (dropNotOnDisk(), with the undo point its body ran
//   under), so that no later commit, close() or open() brings them back.
//   Where the file can be neither cut back nor marked and the disk took a
//   block of them whole, the calls wait on, and the commit is made again,
//   until the disk takes one or the other; where the disk took no block of
//   them whole, nothing of them can come back, and they are answered.
// - Stop() ends the waiting: each call is answered 0 when its changes are on
//   disk, else, as above, with the status of the last commit that failed to
//   write them (or the stop's, when none was tried); where the file cannot
//   be cut back and may hold them, with kStatusOutcomeUnknown: the next
//   open may or may not find the changes. From then on the group writes
//   nothing.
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

#include <vector>

class CommitGroup {
public:
    // The longest a call waits while the disk refuses its commit.
    static const DWORD kDiskWaitMs = 30000;

    explicit CommitGroup(DWORD diskWaitMs = kDiskWaitMs);
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // The database the group commits; it takes calls until Stop().
    void SetDatabase(CNeoDatabase* database);

    // Change calls between their start and the end of their body.
    int Coming() const;

    // The number of calls answered so far; it only grows.
    unsigned long Answered() const;
    // Without the library lock: TRUE once more calls than `seen` have been
    // answered, or the group has stopped; FALSE once the disk wait has
    // passed since `arrivedAt` (a tick count). A reader that would see a
    // change that may still be given up waits so, having read Answered()
    // before it looked; it leads no commit.
    bool AwaitAnswer(unsigned long seen, DWORD arrivedAt);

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
        // changes can be given up if the disk never takes them.
        void BodyDone();
        // Without the library lock: 0 once the changes are on disk, or the
        // status Stop() gives. A call whose body never ran waits for nothing
        // and answers 0.
        long WaitOnDisk();

    private:
        friend class CommitGroup;
        CommitGroup& m_group;
        HANDLE m_event;          // set when the call is answered or is to lead
        DWORD m_arrivedAt;       // tick count as the call was made
        bool m_ended;            // the body ended
        CNeoUndoRecord* m_undo;  // what undoing its changes takes
        unsigned long m_block;   // the commit block that carries its changes
        bool m_done;
        long m_status;
        Change* m_next;          // in the group's list of waiting calls
    };

private:
    // Commits for the waiting calls until each is on disk or the group
    // stops, as the one call that leads (the section held on entry and on
    // return).
    void Lead();
    // Answers the waiting calls whose changes are on disk (in blocks up to
    // `durable`), and, when `others` is not 0, every other with it.
    void Answer(unsigned long durable, long others = 0);
    // Under the library lock and the section: gives up the changes of the
    // waiting calls that are not on disk and answers every waiting call with
    // the last failure; FALSE, answering none, where the file cannot be cut
    // back.
    bool GiveUp();
    // How long until the call that waits longest has waited the disk wait
    // (0 once it has).
    DWORD UntilWaitedLongEnough() const;

    CNeoDatabase* m_database;
    const DWORD m_diskWaitMs;
    mutable CRITICAL_SECTION m_section;  // taken after gNeoCritical, never before
    HANDLE m_gathered;                   // a coming call ended its body
    HANDLE m_wake;                       // ends a wait between two tries
    int m_coming;
    unsigned long m_ended;               // bodies ended
    bool m_leading;                      // a commit is decided or running
    bool m_gathering;                    // the lead waits for coming calls
    bool m_stopped;
    long m_lastFailure;                  // of the last commit that failed, or 0
    Change* m_waiting;                   // calls whose bodies ended, not yet answered
    unsigned long m_answered;            // calls answered
    std::vector<HANDLE> m_readers;       // set at each answer and at the stop
};

#endif
