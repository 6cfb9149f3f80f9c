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
// - A call whose changes are in memory is never answered with a failure
//   while they may still be written: a commit that fails is made again, every
//   half second, for as long as the disk refuses it, and the calls wait. Their
//   changes stay pending in memory meanwhile, and other commits of the
//   database may write them too.
// - Stop() ends the waiting: each call is answered 0 when its changes are on
//   disk, else with the status of the last commit that failed to write them.
//   From then on the group writes nothing, so that a call answered with a
//   failure stays undone once the database closes without its changes.
// - Commits run one at a time; while the disk takes them, every call waits
//   for at most the commit in progress and the one that carries it.
//
// USE
//     CommitGroup::Change change(group);      // before taking the lock
//     ... body under the lock, then change.BodyDone() still under it ...
//     long status = change.WaitOnDisk();     // after releasing the lock
#ifndef SERVER_COMMIT_GROUP_H
#define SERVER_COMMIT_GROUP_H

#include <zqdb32/zqdb32.h>

class CommitGroup {
public:
    CommitGroup();
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // The database the group commits; it takes calls until Stop().
    void SetDatabase(CNeoDatabase* database);

    // Change calls between their start and the end of their body.
    int Coming() const;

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
        // Under the library lock, once the body has made its changes.
        void BodyDone();
        // Without the library lock: 0 once the changes are on disk, or the
        // status Stop() gives. A call whose body never ran waits for nothing
        // and answers 0.
        long WaitOnDisk();

    private:
        friend class CommitGroup;
        CommitGroup& m_group;
        HANDLE m_event;          // set when the call is answered or is to lead
        bool m_ended;            // the body ended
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
    // `durable`), and, once the group has stopped, every other with the
    // last failure.
    void Answer(unsigned long durable);

    CNeoDatabase* m_database;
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
};

#endif
