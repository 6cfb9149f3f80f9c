// A batch of 500 steps with its diagram (a trigger, the steps in rows, a
// link from the trigger and from each step to the next), stored by the batch
// document on zqserver -debug run from beside this program on a fresh
// database. Timed in turns, the median of each: the document opened in an
// MDI child window with a grid view, as the console opens a batch, until the
// view has painted, and saved (the comparison with the server's batch, the
// store, the deletions, the database taken from the image stored); beside
// them, the bare calls under them on the same batch in the same run:
// GetObjectByID into a scratch database, and StoreObjects of that database.
// The ratios are document / bare call, each taken within a round and the
// median of the rounds' ratios printed: the machine's load moves the
// document and the bare call of a round together, and one slowed round, or
// a slow spell over a few, does not decide it.
// Beneath each figure, the medians of its phases, told apart by the times the
// document empties and serializes its diagram; beneath the save, what its
// comparison costs (the same comparison made again after the save, as the
// next save makes it) and the bare read again (GetObjectByID into the
// database that holds the batch).
#include "bench_clock.h"
#include "bench_connect.h"
#include "bench_goal.h"
#include "bench_phases.h"

#include <batch/batch_doc.h>

#include <console/console_database.h>
#include <console/server_connection.h>

#include <model/batch.h>
#include <model/steps.h>
#include <model/triggers.h>

#include "batch_parts.h"
#include "zqserver_copy.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const int kSteps = 500;
const int kColumns = 25;
const int kSpacing = 450;
const int kRounds = 11;

class BenchApp : public CWinApp, public CGoGlobals
{
public:
    BenchApp() : CWinApp(TEXT("Batch document bench")) { Init(); }
};
BenchApp g_app;

// A large reply read within a few hundred milliseconds of other work took
// up to four times as long, the server's own part unchanged: the time went
// into the wake-ups that carry the reply's fragments between the processes.
// Each open and each save starts after a pause, as a person's does.
void LetServerSettle()
{
    Sleep(500);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A batch document that marks when its diagram is emptied, written and read.
class TimedBatchDoc : public CBatchDoc
{
public:
    Phases* phases = NULL;

    void DeleteContents() override
    {
        Mark("diagram emptied");
        CBatchDoc::DeleteContents();
        Mark("blob copied");
    }
    void Serialize(CArchive& ar) override
    {
        Mark(ar.IsStoring() ? "diagram written" : "diagram read");
        CBatchDoc::Serialize(ar);
        Mark(ar.IsStoring() ? "comparison, store, deletions, image taken" : "navigator parts, views");
    }
    // The save's comparison alone, as the next save makes it (seconds).
    double TimeComparison()
    {
        std::vector<long> addedElsewhere;
        const double start = Now();
        {
            SaveTurn turn(GetObjectID());
            MayStoreAgain(kClassBatch, turn, m_serverVersion, GetDatabase(), GetTitle(), &addedElsewhere);
        }
        return Now() - start;
    }

private:
    void Mark(const char* name)
    {
        if (phases != NULL)
            phases->Mark(name);
    }
};

CPoint PlaceOf(int step)
{
    return CPoint(100 + (step % kColumns) * kSpacing, -500 - (step / kColumns) * kSpacing);
}

// The batch drawn and stored by a new document; its ID, or 0.
long StoreLargeBatch()
{
    CBatchDoc* doc = new CBatchDoc;
    doc->m_bAutoDelete = FALSE;
    doc->OnNewDocument();
    CPPersistBase* previous = AddScheduleTrigger(doc, "start", 100, -50);
    for (int i = 0; previous != NULL && i < kSteps; ++i)
    {
        const CPoint at = PlaceOf(i);
        CPPersistBase* step = AddProcessStep(doc, ("step " + std::to_string(i + 1)).c_str(), "exit 0", at.x, at.y);
        AddDiagramLink(doc, previous, step);
        previous = step;
    }
    long id = doc->OnSaveDocument(NULL) ? doc->GetObjectID() : 0;
    doc->DeleteContents();
    delete doc;
    return id;
}
}  // namespace

int main()
{
    RegisterModelKeys(kConsoleProgram);
    ZqserverCopy server;
    if (!server.copied || !server.StartDebug())
    {
        fprintf(stderr, "zqserver did not start\n");
        return 1;
    }
    ServerConnection connection;
    gServerConnection = &connection;
    const long id = ConnectToThisMachine(connection) ? StoreLargeBatch() : 0;
    if (id == 0)
    {
        fprintf(stderr, "the batch was not stored\n");
        return 1;
    }

    CMDIFrameWnd* mainFrame = new CMDIFrameWnd;
    mainFrame->Create(NULL, TEXT("Batch document bench"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 1100, 800));
    g_app.m_pMainWnd = mainFrame;
    std::vector<double> opened, saved, compared, bareRead, bareStore, bareReread;
    Phases openPhases, savePhases;
    int nObjects = 0;
    for (int i = 0; i < kRounds; ++i)
    {
        LetServerSettle();
        TimedBatchDoc* doc = new TimedBatchDoc;
        doc->m_bAutoDelete = FALSE;
        doc->phases = &openPhases;
        doc->SetObject(NULL, kClassBatch, id);
        openPhases.Mark("batch read (GetObjectByID)");
        doc->OnOpenDocument(NULL);
        openPhases.Mark("frame and view made");
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CGoGridView);
        context.m_pCurrentDoc = doc;
        CMDIChildWnd* frame = new CMDIChildWnd;
        frame->Create(NULL, TEXT("Batch document bench"), WS_CHILD | WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700),
                      mainFrame, &context);
        openPhases.Mark("initial update, shown");
        frame->InitialUpdateFrame(doc, TRUE);
        openPhases.Mark("painted");
        // What the open left to paint, as the console's message loop paints
        // it; invalidating the frame again would paint the view's border and
        // scroll bars a second time.
        frame->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
        opened.push_back(openPhases.EndRound());
        nObjects = doc->GetObjectCount();

        doc->phases = &savePhases;
        doc->SetModifiedFlag(TRUE);
        LetServerSettle();
        savePhases.Mark("checks (validation, batch status)");
        doc->OnSaveDocument(NULL);
        saved.push_back(savePhases.EndRound());
        doc->phases = NULL;
        LetServerSettle();
        compared.push_back(doc->TimeComparison());
        frame->DestroyWindow();
        doc->DeleteContents();
        delete doc;

        CNeoLock lock;
        ConsoleDatabase scratch;
        LetServerSettle();
        double start = Now();
        connection.GetObjectByID(scratch.get(), kClassBatch, id);
        bareRead.push_back(Now() - start);
        start = Now();
        connection.StoreObjects(scratch.get());
        bareStore.push_back(Now() - start);
        start = Now();
        connection.GetObjectByID(scratch.get(), kClassBatch, id);
        bareReread.push_back(Now() - start);
    }
    mainFrame->DestroyWindow();
    connection.Disconnect();
    gServerConnection = NULL;
    server.Kill();
    if (nObjects != 1 + 2 * kSteps + kSteps)
    {
        fprintf(stderr, "the diagram holds %d objects\n", nObjects);
        return 1;
    }
    std::vector<double> openRatios, saveRatios;
    for (int i = 0; i < kRounds; ++i)
    {
        openRatios.push_back(opened[i] / bareRead[i]);
        saveRatios.push_back(saved[i] / bareStore[i]);
    }
    const double openMs = Median(opened) * 1000, readMs = Median(bareRead) * 1000;
    const double saveMs = Median(saved) * 1000, storeMs = Median(bareStore) * 1000;
    const double openRatio = Median(openRatios), saveRatio = Median(saveRatios);
    printf("A %d-step batch opened with its diagram until painted: %.1f ms; its bare GetObjectByID: %.1f ms; "
           "ratio %.2f\n",
           kSteps, openMs, readMs, openRatio);
    printf("  (goal at most 1.5: %s)\n", Met(openRatio <= 1.5));
    openPhases.Print();
    printf("The same batch saved (compared, stored, deletions, image taken): %.1f ms; its bare StoreObjects: "
           "%.1f ms; ratio %.2f\n",
           saveMs, storeMs, saveRatio);
    printf("  (goal at most 3: %s)\n", Met(saveRatio <= 3));
    savePhases.Print();
    printf("    (its comparison, MayStoreAgain, %.1f ms; bare: StoreObjects %.1f ms, then GetObjectByID into the "
           "database that holds the batch %.1f ms)\n",
           Median(compared) * 1000, storeMs, Median(bareReread) * 1000);
    return 0;
}
