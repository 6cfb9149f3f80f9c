// A database file on a file system that fills (small_disk.py mounts one):
// the commit that does not fit fails with the full disk's status, however
// much of its block the file system took, and the file keeps every commit
// before it.
#include "things.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

TEST(zqdb32SmallDisk, ACommitThatDoesNotFitFailsAsAFullDisk)
{
    const char* folder = getenv("ZQDB32_SMALL_DISK");
    ASSERT_TRUE(folder != NULL) << "run by small_disk.py, which names the small file system";
    RegisterThings();
    const std::string path = std::string(folder) + "\\small.db";
    CNeoLock lock;
    CNeoDatabase db;
    db.setStream(new CNeoFileStream(&db, path.c_str()));
    db.open();
    // Records of 7,000 bytes: a commit's block, with the file's growth by
    // 256 KB of zeros, comes to pass the file system's end part way.
    const std::string note(7000, 'n');
    long committed = 0;
    std::string failure;
    for (long i = 0; i < 200 && failure.empty(); ++i) {
        CThing* thing = MakeThing(kThingID, ("thing " + std::to_string(i)).c_str(), 0, i, note);
        try {
            db.addObject(thing);
            thing->unrefer();
            db.commit();
            ++committed;
        } catch (CNeoException* e) {
            failure = "code " + std::to_string(e->getCode()) + " error " + std::to_string(e->getOSError());
            e->Delete();
        }
    }
    EXPECT_EQ(failure, "code " + std::to_string(CNeoException::kIO) + " error " +
                           std::to_string(ERROR_DISK_FULL));
    EXPECT_GT(committed, 0);
    db.close();
    db.open(kNeoReadWrite, FALSE);
    EXPECT_EQ(db.countObjects(kThingID), committed);
    db.close();
    DeleteFileA(path.c_str());
}
