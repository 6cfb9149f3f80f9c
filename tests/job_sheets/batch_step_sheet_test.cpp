// The process sheet on a step of a batch document: it writes into the
// document's database only, marks the batch modified, and a name another
// step of the batch has is refused before anything reaches the live step.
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
