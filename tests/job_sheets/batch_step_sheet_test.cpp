// The process sheet on a step of a batch document: it writes into the
// document's database only, marks the batch modified, and a name another
// step of the batch has is refused before anything reaches the live step.
// Maximum Instances as typed on both steps' sheets.
#include "sheet_fixture.h"

#include <batch/batch_doc.h>

#include <memory>

using namespace sheets;

namespace
{
class BatchStepSheet : public AgainstServer
{
protected:
    void SetUp() override
    {
        AgainstServer::SetUp();
        m_document.reset(new CBatchDoc);
        ASSERT_TRUE(m_document->OnNewDocument());
    }
    void TearDown() override
    {
        if (m_document)
            m_document->DeleteContents();
        m_document.reset();
        AgainstServer::TearDown();
    }
    // A new process step of the batch, referenced by the document.
    CPProcessExe* AddStep(const char* name)
    {
        CNeoLock lock;
        CNeoRef<CPProcessExe> step(static_cast<CPProcessExe*>(CPProcessExe::Create()));
        step->setID(m_connection.NewObjectID());
        step->SetNewObject(TRUE);
        step->SetName(name);
        step->SetProgramPath("C:\\windows\\system32\\cmd.exe");
        m_document->AddStep(step.get());
        return step.get();
    }

    std::unique_ptr<CBatchDoc> m_document;
};
}  // namespace

TEST_F(BatchStepSheet, AStepIsEditedInTheDocumentsDatabase)
{
    AddStep("Send");
    CPProcessExe* step = AddStep("Copy");
    m_document->SetModifiedFlag(FALSE);
    Driven<CJobDialog> sheet("Process Step Properties");
    sheet.sheet.SetMode(kBatchStep);
    sheet.sheet.SetObject(step);
    sheet.sheet.SetSheetContext(m_document.get());
    ASSERT_TRUE(sheet.Open());
    EXPECT_EQ(sheet.Get(kRules, IDC_STEP_NAME), "Copy");

    // Another step's name: refused on "Rules", the live step untouched.
    sheet.Set(kRules, IDC_STEP_NAME, "Send");
    sheet.Set(kEnvironment, IDC_EXIT_CODE, "3");
    sheet.Show(kConstraints);
    EXPECT_FALSE(sheet.Ok());
    EXPECT_EQ(Messages::Shown(), std::vector<std::string>{Text(IDS_PROCESS_NAME_TAKEN)});
    EXPECT_EQ(sheet.sheet.GetActiveIndex(), kRules);
    EXPECT_EQ(step->GetName(), "Copy");
    EXPECT_EQ(step->GetExitCode(), 0u);
    EXPECT_FALSE(m_document->IsModified());

    sheet.Set(kRules, IDC_STEP_NAME, "Copy logs");
    EXPECT_TRUE(sheet.Ok());
    EXPECT_EQ(step->GetName(), "Copy logs");
    EXPECT_EQ(step->GetExitCode(), 3u);
    EXPECT_TRUE(m_document->IsModified());
    // Nothing went to the server: the step is stored with its batch.
    ConsoleDatabase server;
    EXPECT_EQ(m_connection.GetObjectByID(server.get(), kClassProcessExe, step->getID()), 232);
}

// A step the wizard made with blanks in its program's path can be changed.
TEST_F(BatchStepSheet, AStepWithBlanksInItsProgramPathCanBeChanged)
{
    CPProcessExe* step = AddStep("Report");
    step->SetProgramPath("C:\\Program Files\\Reports\\make.exe");
    step->SetArguments("-daily");
    Driven<CJobDialog> sheet("Process Step Properties");
    sheet.sheet.SetMode(kBatchStep);
    sheet.sheet.SetObject(step);
    sheet.sheet.SetSheetContext(m_document.get());
    ASSERT_TRUE(sheet.Open());
    sheet.Set(kRules, IDC_STEP_NAME, "Daily report");
    EXPECT_TRUE(sheet.Ok());
    EXPECT_TRUE(Messages::Shown().empty());
    EXPECT_EQ(step->GetName(), "Daily report");
    EXPECT_EQ(step->GetProgramPath(), "C:\\Program Files\\Reports\\make.exe");
    EXPECT_EQ(step->GetArguments(), "-daily");
}

// Maximum Instances as a person types it, on the process and the script
// step's sheets: a 0 that begins a number stays while typing, a lone 0
// shows as "Infinite" once the field is left, and text that is no number is
// refused by OK (also on the script sheet, whose other fields take any
// text) instead of being stored as no limit.
TEST_F(BatchStepSheet, MaximumInstancesTakeWhatIsTypedAndRefuseWhatIsNoNumber)
{
    const auto notDigits = [](const std::string& typed) {
        return Text(IDS_INSTANCES_INVALID) + "\n\n" + typed +
               " is not a number in the range 0 to 2147483647: type digits alone.";
    };
    const struct {
        const char* typed;
        const char* left;  // the field once left
        long stored;       // -1: refused
    } cases[] = {
        {"0x10", "0x10", -1}, {"x10", "x10", -1}, {"10x", "10x", -1},
        {"0", "Infinite", 0}, {"08", "08", 8},    {"12", "12", 12},
    };
    CPProcessExe* process = AddStep("Copy");
    CNeoRef<CPProcessScript> script(static_cast<CPProcessScript*>(CPProcessScript::Create()));
    script->setID(m_connection.NewObjectID());
    script->SetName("Cleanup");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        for (CPProcessBase* step : {(CPProcessBase*)process, (CPProcessBase*)script.get()}) {
            SCOPED_TRACE(step == process ? "process step" : "script step");
            {
                CNeoLock lock;
                step->SetInstanceMode(kConcurrentInstances);
                step->SetActiveInstanceLimit(3);
            }
            Messages::Shown().clear();
            const auto typeAndOk = [&](auto& sheet) {
                ASSERT_TRUE(sheet.Open());
                sheet.Show(kConstraints);
                EXPECT_EQ(sheet.Get(kConstraints, IDC_INSTANCES), "3");
                sheet.Type(kConstraints, IDC_INSTANCES, c.typed);
                EXPECT_EQ(sheet.Get(kConstraints, IDC_INSTANCES), c.typed) << "as typed";
                sheet.Leave(kConstraints, IDC_PARALLEL);
                EXPECT_EQ(sheet.Get(kConstraints, IDC_INSTANCES), c.left) << "once left";
                EXPECT_EQ(sheet.Ok(), c.stored >= 0);
            };
            if (step == process) {
                Driven<CJobDialog> sheet("Process Step Properties");
                sheet.sheet.SetMode(kBatchStep);
                sheet.sheet.SetObject(process);
                sheet.sheet.SetSheetContext(m_document.get());
                typeAndOk(sheet);
            } else {
                Driven<CScriptDialog> sheet("Server Script Step Properties");
                sheet.sheet.SetObject(script.get());
                typeAndOk(sheet);
            }
            EXPECT_EQ(Messages::Shown(), c.stored >= 0 ? std::vector<std::string>{}
                                                       : std::vector<std::string>{notDigits(c.typed)});
            EXPECT_EQ(step->GetActiveInstanceLimit(), c.stored >= 0 ? c.stored : 3);
        }
    }
}

// The refusal as a person sees it, over the script step's sheet.
TEST_F(BatchStepSheet, MaximumInstancesThatAreNoNumberAreRefusedInABox)
{
    CNeoRef<CPProcessScript> script(static_cast<CPProcessScript*>(CPProcessScript::Create()));
    script->setID(m_connection.NewObjectID());
    script->SetName("Cleanup");
    script->SetInstanceMode(kConcurrentInstances);
    script->SetActiveInstanceLimit(3);
    Driven<CScriptDialog> sheet("Server Script Step Properties");
    sheet.sheet.SetObject(script.get());
    ASSERT_TRUE(sheet.Open());
    sheet.Show(kConstraints);
    sheet.Type(kConstraints, IDC_INSTANCES, "0x10");
    sheet.Leave(kConstraints, IDC_PARALLEL);
    {
        RealBox box(sheet.sheet.m_hWnd, "script_step_instances_refused");
        EXPECT_FALSE(sheet.Ok());
    }
    EXPECT_EQ(RealBox::Shown(), Text(IDS_INSTANCES_INVALID) +
                                    "\n\n0x10 is not a number in the range 0 to 2147483647: type digits alone.");
    EXPECT_EQ(sheet.sheet.GetActiveIndex(), kConstraints);
    EXPECT_EQ(script->GetActiveInstanceLimit(), 3);
}
