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
// - A call is answered 0 only once a commit that carried its changes has
//   completed its flush: its changes are on disk.
// - A commit that fails answers its status to every call whose changes it
//   carried; their changes stay pending in memory (as after any failed
//   commit), or, when its flush failed, its block is written again, and the
//   next commit writes them before its own.
// - Commits run one at a time; every call waits for at most the commit in
//   progress and the one that carries it.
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

    // The database the group commits.
    void SetDatabase(CNeoDatabase* database) { m_database = database; }

    // Change calls between their start and the end of their body.
    int Coming() const;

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
        // status of the commit that failed to write them. A call whose body
        // never ran waits for nothing and answers 0.
        long WaitOnDisk();

    private:
        friend class CommitGroup;
        CommitGroup& m_group;
        HANDLE m_event;          // set when the commit is done or the call is to lead
        unsigned long m_ticket;  // 0 until the body is done
        bool m_done;
        long m_status;
        Change* m_next;          // in the group's list of waiting calls
    };

private:
    // Commits for the waiting calls, as the one call that leads (the
    // section held on entry and on return).
    void Lead();

    CNeoDatabase* m_database;
    mutable CRITICAL_SECTION m_section;  // taken after gNeoCritical, never before
    HANDLE m_gathered;                   // a coming call ended its body
    int m_coming;
    unsigned long m_ended;               // bodies ended, also the last ticket given
    bool m_leading;                      // a commit is decided or running
    bool m_gathering;                    // the lead waits for coming calls
    Change* m_waiting;                   // calls with a ticket, not yet answered
};

#endif
