// A second client of the server, in a process of its own, as another
// administrator's console would be: it changes an object and ends.
//   second_client store <name>          prints the stored batch's ID
//   second_client rename <id> <name>
//   second_client name <class> <id> <name>   stores the object under the name, as a save does
//   second_client status <id> <status>
//   second_client describe <class> <id> <part> <text>
//       reads the object with its parts, describes the part of ID <part>
//       (the object itself, or one of its parts) and stores the object
//   second_client delete <id> [<id>...]
//   second_client addstep <batch> <from> <name>
//       reads the batch with its parts, adds a process step <name> and a
//       link from the part <from> to it with its condition, keyed from the
//       batch's counter as a console draws them, and stores the batch
//   second_client addperiod <schedule> <name>
//       reads the schedule with its periods, adds a period <name> and
//       stores the schedule
// The exit code is the server's status (0 done), or 1 for a bad command.
#include <batch_client.h>

#include <model/schedule.h>
#include <model/steps.h>

#include <seguard/seguard.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    BatchClient client;
    if (!client.Connect(30000))
        return 2;
    const char* command = argv[1];
    LONG status = 1;
    if (strcmp(command, "store") == 0) {
        BatchPlan plan{argv[2], {{"step", "exit 0", "", ""}}, {{"start", -1, 0, -1, 0}}};
        long stored = 1;
        NeoID id = client.StoreBatch(plan, client.LocalAgentID(), &stored);
        status = stored;
        printf("%ld\n", (long)id);
    } else if (strcmp(command, "rename") == 0 && argc == 4) {
        Guarded([&] { RenameObject(client.Context(), atol(argv[2]), argv[3], &status); });
    } else if (strcmp(command, "status") == 0 && argc == 4) {
        status = client.SetStatus(atol(argv[2]), atol(argv[3]));
    } else if (strcmp(command, "name") == 0 && argc == 5) {
        const NeoID id = atol(argv[3]);
        status = client.StoreEdited(atol(argv[2]), id, [&](CNeoDatabase* image) {
            CNeoRef<CPPersistBase> object(CPPersistBase::FindByID(image, kClassPersistBase, id));
            if (object) {
                object->SetName(argv[4]);
                object->setDirty(kNeoChanged);
            }
        });
    } else if (strcmp(command, "describe") == 0 && argc == 6) {
        status = client.StoreEdited(atol(argv[2]), atol(argv[3]), [&](CNeoDatabase* image) {
            CNeoRef<CPPersistBase> part(CPPersistBase::FindByID(image, kClassPersistBase, atol(argv[4])));
            if (part) {
                part->SetDescription(argv[5]);
                part->setDirty(kNeoChanged);
            }
        });
    } else if (strcmp(command, "addstep") == 0 && argc == 5) {
        const NeoID batchID = atol(argv[2]);
        const NeoID stepID = client.NewID(), linkID = client.NewID(), conditionID = client.NewID();
        status = client.StoreEdited(kClassBatch, batchID, [&](CNeoDatabase* image) {
            CNeoRef<CPPersistBase> found(CPPersistBase::FindByID(image, kClassBatch, batchID));
            CPBatch* batch = static_cast<CPBatch*>(found.get());
            if (!batch)
                return;
            long key = batch->GetDiagramKeyCounter();
            auto file = [&](CNeoPersist* created, NeoID id, NeoID parent, const char* name, long diagramKey) {
                CNeoRef<CPPersistBase> object(static_cast<CPPersistBase*>(created));
                object->setID(id);
                object->SetParentID(parent);
                object->SetName(name);
                object->SetDiagramKey(diagramKey);
                image->addObject(object.get(), TRUE, NULL);
            };
            CPProcessExe* step = static_cast<CPProcessExe*>(CPProcessExe::Create());
            step->SetProgramPath("C:\\windows\\system32\\cmd.exe");
            step->SetArguments("/c exit 0");
            step->SetStepType(2);
            file(step, stepID, batchID, argv[4], ++key);
            CPBatchLink* link = static_cast<CPBatchLink*>(CPBatchLink::Create());
            link->SetSourceID(atol(argv[3]));
            link->SetTargetID(stepID);
            file(link, linkID, batchID, "Link elsewhere", ++key);
            CPBatchLinkItem* condition = static_cast<CPBatchLinkItem*>(CPBatchLinkItem::Create());
            condition->SetCondition(kEqualTo, 0, 0);
            file(condition, conditionID, linkID, "", -1);
            batch->SetDiagramKeyCounter(key);
            batch->setDirty(kNeoChanged);
        });
    } else if (strcmp(command, "addperiod") == 0 && argc == 4) {
        const NeoID scheduleID = atol(argv[2]);
        const NeoID periodID = client.NewID();
        status = client.StoreEdited(kClassSchedule, scheduleID, [&](CNeoDatabase* image) {
            CNeoRef<CPScheduleItem> period(static_cast<CPScheduleItem*>(CPScheduleItem::Create()));
            period->setID(periodID);
            period->SetParentID(scheduleID);
            period->SetRunInstance(1);
            period->SetName(argv[3]);
            image->addObject(period.get(), TRUE, NULL);
        });
    } else if (strcmp(command, "delete") == 0) {
        std::vector<LONG> ids;
        for (int i = 2; i < argc; ++i)
            ids.push_back(atol(argv[i]));
        Guarded([&] { DeleteObjects(client.Context(), (LONG)ids.size(), ids.data(), &status); });
    }
    fflush(stdout);
    return (int)status;
}
