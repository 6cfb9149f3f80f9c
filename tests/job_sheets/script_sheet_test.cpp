// The script sheet: its pages load from the script and store into it (the
// sheet sends nothing), another script's name is refused on "Rules", an
// account the server refuses is kept or cleared as the user answers.
#include "sheet_fixture.h"

using namespace sheets;

namespace
{
using ScriptSheet = Driven<CScriptDialog>;

// A script as the script window gives it to the sheet.
struct Script {
    explicit Script(const char* name) : script(static_cast<CPProcessScript*>(CPProcessScript::Create()))
    {
        script->setID(77);
        script->SetName(name);
        script->SetExitCode(255);
        script->SetServerMessage("terminated");
    }
    CNeoRef<CPProcessScript> script;
};

class ScriptSheetAgainstServer : public AgainstServer
{
};
class ScriptSheetAgainstFakeServer : public AgainstFakeServer
{
};

void ShowAll(ScriptSheet& sheet)
{
    for (int page = kRules; page <= kAgents; ++page)
        sheet.Show(page);
}
}  // namespace

// The pages show the script's values; OK writes the edits back into it,
// "less than" as 0, and the limits as the process sheet does.
TEST_F(ScriptSheetAgainstFakeServer, ScriptPagesLoadAndStoreIntoTheScript)
{
    Script s("Cleanup");
    s.script->SetActiveInstanceLimit(0);
    s.script->SetDurationLimit(2);
    s.script->SetDurationUnit(kHours);
    s.script->SetRetryMaximum(1);
    s.script->SetRetryRule(5, 3, 4);
    ScriptSheet sheet("Script Properties");
    sheet.sheet.SetObject(s.script.get());
    ASSERT_TRUE(sheet.Open());
    ShowAll(sheet);
    EXPECT_EQ(sheet.Get(kRules, IDC_STEP_NAME), "Cleanup");
    EXPECT_EQ(sheet.Get(kEnvironment, IDC_EXIT_CODE), "255");
    EXPECT_EQ(sheet.Get(kEnvironment, IDC_MESSAGE), "terminated");
    EXPECT_EQ(sheet.Get(kConstraints, IDC_INSTANCES), "Infinite");
    EXPECT_EQ(sheet.Get(kConstraints, IDC_DURATION), "2");
    EXPECT_EQ(sheet.Chosen(kConstraints, IDC_DURATION_UNIT), kHours);
    EXPECT_EQ(sheet.Get(kConstraints, IDC_MEMORY), "1024");
    EXPECT_EQ(sheet.Get(kConstraints, IDC_RESTART_UPPER), "4");
    EXPECT_EQ(sheet.Chosen(kConstraints, IDC_RESTART_CONDITION), 5);

    sheet.Set(kRules, IDC_STEP_DESCRIPTION, "nightly");
    sheet.Set(kEnvironment, IDC_EXIT_CODE, "12abc");  // taken as atoi makes it
    sheet.Click(kConstraints, IDC_DURATION_CHECK, false);
    sheet.Set(kConstraints, IDC_INSTANCES, "INFINITE");
    sheet.Set(kConstraints, IDC_RESTART_COUNT, "4");
    sheet.Choose(kConstraints, IDC_RESTART_CONDITION, 0);
    sheet.Set(kConstraints, IDC_RESTART_LOWER, "2");
    EXPECT_TRUE(sheet.Ok());
    EXPECT_TRUE(Messages::Shown().empty());
    CPProcessScript* p = s.script.get();
    EXPECT_EQ(p->GetDescription(), "nightly");
    EXPECT_EQ(p->GetExitCode(), 12u);
    EXPECT_EQ(p->GetDurationLimit(), 0);
    EXPECT_EQ(p->GetDurationUnit(), kMinutes);
    EXPECT_EQ(p->GetActiveInstanceLimit(), 0);
    EXPECT_EQ(p->GetRetryMaximum(), 4);
    EXPECT_EQ(p->GetRetryOperator(), 0);
    EXPECT_EQ(p->GetRetryValue(), 2u);
    EXPECT_EQ(p->GetRetryUpperValue(), 4u);
}

// A page never shown keeps the script's values: it neither loads nor stores.
TEST_F(ScriptSheetAgainstFakeServer, PagesNeverShownLeaveTheirFields)
{
    Script s("Cleanup");
    s.script->SetStartMemoryLimit(4096);
    s.script->SetCaptureOptions(kCaptureStdOut | kCaptureStdErr);
    ScriptSheet sheet("Script Properties");
    sheet.sheet.SetObject(s.script.get());
    ASSERT_TRUE(sheet.Open());
    sheet.Set(kRules, IDC_STEP_NAME, "Cleanup");
    EXPECT_TRUE(sheet.Ok());
    EXPECT_EQ(s.script->GetStartMemoryLimit(), 4096);
    EXPECT_EQ(s.script->GetCaptureOptions(), kCaptureStdOut | kCaptureStdErr);
}

// An account the server cannot log on: Yes keeps it, No clears it; the
// sheet closes both times. A blank name is refused on "Rules".
TEST_F(ScriptSheetAgainstFakeServer, RefusedAccountIsKeptOnYesAndClearedOnNo)
{
    Command("refuse 1326");
    struct Case {
        const char* name;
        int answer;
        const char* user;
        const char* password;
    };
    const Case cases[] = {{"yes keeps", IDYES, "OFFICE\\batch", "pw"}, {"no clears", IDNO, "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages::Shown().clear();
        Messages::Answer() = c.answer;
        Script s("Cleanup");
        ScriptSheet sheet("Server Script Step Properties");
        sheet.sheet.SetObject(s.script.get());
        ASSERT_TRUE(sheet.Open());
        sheet.Click(kRules, IDC_IMPERSONATE);
        sheet.Set(kRules, IDC_ACCOUNT_USER, "OFFICE\\batch");
        sheet.Set(kRules, IDC_ACCOUNT_PASSWORD, "pw");
        sheet.Show(kConstraints);
        EXPECT_TRUE(sheet.Ok());
        EXPECT_EQ(Messages::Shown(), std::vector<std::string>{Text(IDS_ACCOUNT_NOT_VALIDATED)});
        EXPECT_EQ(s.script->GetAccount(), c.user);
        EXPECT_EQ(s.script->GetPassword(), c.password);
    }

    Messages::Shown().clear();
    Script s("Cleanup");
    ScriptSheet sheet("Script Properties");
    sheet.sheet.SetObject(s.script.get());
    ASSERT_TRUE(sheet.Open());
    sheet.Set(kRules, IDC_STEP_NAME, "  ");
    sheet.Show(kEnvironment);
    EXPECT_FALSE(sheet.Ok());
    EXPECT_EQ(Messages::Shown(), std::vector<std::string>{Text(IDS_SCRIPT_NAME_BLANK)});
    EXPECT_EQ(sheet.sheet.GetActiveIndex(), kRules);
    EXPECT_EQ(s.script->GetName(), "Cleanup");
}

// The script's number fields take any text, stored as atol reads it, but a
// leading number no long holds, which would be stored wrapped, a maximum
// instances or restart count below 0, which the server reads as no limit or
// no restart, and a ticked limit below 1, with which the agent would start
// no step or which reads as no limit, are refused as typed: the sheet stays
// open on its page and the script keeps its values.
TEST_F(ScriptSheetAgainstFakeServer, NumberFieldsRefuseOnlyWhatTheScriptOrItsRunCannotTake)
{
    const std::string beyond = " is outside the range -2147483648 to 2147483647.";
    const std::string belowLimit = " is outside the range 1 to 2147483647.";
    const std::string belowCount = " is outside the range 0 to 2147483647.";
    const std::string noLimit =
        " reads as no limit: type a number in the range 1 to 2147483647, or clear the check.";
    const std::string noRestart =
        " reads as no restart: type a number in the range 1 to 2147483647, or choose Don't Restart.";
    const struct {
        const char* name;
        int page;
        UINT check;  // 0: the field is always in use; a radio is chosen in its pair
        UINT field;
        const char* typed;
        std::string message;  // empty: taken
        long memory;          // the start-memory limit after OK
        unsigned long exitCode;
    } cases[] = {
        {"memory with words after its number", kConstraints, IDC_MEMORY_CHECK, IDC_MEMORY,
         "12abc", "", 12, 255},
        {"memory in words", kConstraints, IDC_MEMORY_CHECK, IDC_MEMORY, "lots",
         Text(IDS_MEMORY_INVALID) + "\n\nlots" + noLimit, 4096, 255},
        {"memory of 0", kConstraints, IDC_MEMORY_CHECK, IDC_MEMORY, "0",
         Text(IDS_MEMORY_INVALID) + "\n\n0" + noLimit, 4096, 255},
        {"memory left empty", kConstraints, IDC_MEMORY_CHECK, IDC_MEMORY, " ",
         Text(IDS_MEMORY_INVALID) + "\n\nAn empty field" + noLimit, 4096, 255},
        {"memory of minus nought", kConstraints, IDC_MEMORY_CHECK, IDC_MEMORY, "-0",
         Text(IDS_MEMORY_INVALID) + "\n\n-0" + noLimit, 4096, 255},
        {"duration in hexadecimal", kConstraints, IDC_DURATION_CHECK, IDC_DURATION, "0x10",
         Text(IDS_DURATION_INVALID) + "\n\n0x10" + noLimit, 4096, 255},
        {"memory beyond a long", kConstraints, IDC_MEMORY_CHECK, IDC_MEMORY, "99999999999",
         Text(IDS_MEMORY_INVALID) + "\n\n99999999999" + belowLimit, 4096, 255},
        {"duration beyond a long", kConstraints, IDC_DURATION_CHECK, IDC_DURATION, "4294967297",
         Text(IDS_DURATION_INVALID) + "\n\n4294967297" + belowLimit, 4096, 255},
        {"memory below 0", kConstraints, IDC_MEMORY_CHECK, IDC_MEMORY, "-5",
         Text(IDS_MEMORY_INVALID) + "\n\n-5" + belowLimit, 4096, 255},
        {"duration below 0 before words", kConstraints, IDC_DURATION_CHECK, IDC_DURATION,
         " -1 hour", Text(IDS_DURATION_INVALID) + "\n\n-1" + belowLimit, 4096, 255},
        {"maximum instances below 0", kConstraints, IDC_PARALLEL, IDC_INSTANCES, "-5",
         Text(IDS_INSTANCES_INVALID) + "\n\n-5" + belowCount, 4096, 255},
        {"restart count below 0", kConstraints, IDC_RESTART, IDC_RESTART_COUNT, "-5",
         Text(IDS_RESTART_COUNT_INVALID) + "\n\n-5" + belowLimit, 4096, 255},
        {"restart count in words", kConstraints, IDC_RESTART, IDC_RESTART_COUNT, "twice",
         Text(IDS_RESTART_COUNT_INVALID) + "\n\ntwice" + noRestart, 4096, 255},
        {"exit code below a long", kEnvironment, 0, IDC_EXIT_CODE, " -9999999999 codes",
         Text(IDS_EXIT_CODE_INVALID) + "\n\n-9999999999" + beyond, 4096, 255},
        {"the largest exit code", kEnvironment, 0, IDC_EXIT_CODE, "2147483647", "", 4096,
         2147483647u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Messages::Shown().clear();
        Script s("Cleanup");
        s.script->SetStartMemoryLimit(4096);
        s.script->SetActiveInstanceLimit(0);
        ScriptSheet sheet("Script Properties");
        sheet.sheet.SetObject(s.script.get());
        ASSERT_TRUE(sheet.Open());
        ShowAll(sheet);
        if (c.check == IDC_PARALLEL)
            sheet.Radio(c.page, IDC_PARALLEL, IDC_SERIAL, IDC_PARALLEL);
        else if (c.check == IDC_RESTART)
            sheet.Radio(c.page, IDC_NO_RESTART, IDC_RESTART, IDC_RESTART);
        else if (c.check != 0)
            sheet.Click(c.page, c.check);
        sheet.Set(c.page, c.field, c.typed);
        sheet.Show(kAgents);
        const bool taken = c.message.empty();
        EXPECT_EQ(sheet.Ok(), taken);
        EXPECT_EQ(Messages::Shown(), taken ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.message});
        if (!taken) {
            EXPECT_EQ(sheet.sheet.GetActiveIndex(), c.page);
        }
        EXPECT_EQ(s.script->GetStartMemoryLimit(), c.memory);
        EXPECT_EQ(s.script->GetDurationLimit(), 0);
        EXPECT_EQ(s.script->GetActiveInstanceLimit(), 0);
        EXPECT_EQ(s.script->GetRetryMaximum(), 0);
        EXPECT_EQ(s.script->GetExitCode(), c.exitCode);
    }
}

// A ticked limit typed as a number in another notation is refused in a box
// that names it, as a person sees it; the sheet stays on its page.
TEST_F(ScriptSheetAgainstFakeServer, ALimitThatReadsAsNoLimitIsRefusedInABox)
{
    Script s("Cleanup");
    ScriptSheet sheet("Script Properties");
    sheet.sheet.SetObject(s.script.get());
    ASSERT_TRUE(sheet.Open());
    sheet.Show(kConstraints);
    sheet.Click(kConstraints, IDC_DURATION_CHECK);
    sheet.Set(kConstraints, IDC_DURATION, "0x10");
    {
        RealBox box(sheet.sheet.m_hWnd, "script_sheet_limit_refused");
        EXPECT_FALSE(sheet.Ok());
    }
    EXPECT_EQ(RealBox::Shown(), Text(IDS_DURATION_INVALID) +
                                    "\n\n0x10 reads as no limit: type a number in the range 1 to "
                                    "2147483647, or clear the check.");
    EXPECT_EQ(sheet.sheet.GetActiveIndex(), kConstraints);
    EXPECT_EQ(s.script->GetDurationLimit(), 0);
}

// Renaming a script to another script's name is refused on "Rules" and the
// script keeps its name; its own name needs no check.
TEST_F(ScriptSheetAgainstServer, AnotherScriptsNameIsRefusedOnRules)
{
    Store<CPProcessScript>("Alpha", [](CPProcessScript*) {});
    Store<CPProcessScript>("Beta", [](CPProcessScript*) {});
    Script s("Alpha");
    ScriptSheet sheet("Script Properties");
    sheet.sheet.SetObject(s.script.get());
    ASSERT_TRUE(sheet.Open());
    sheet.Set(kRules, IDC_STEP_NAME, "Beta");
    sheet.Show(kConstraints);
    EXPECT_FALSE(sheet.Ok());
    EXPECT_EQ(Messages::Shown(), std::vector<std::string>{Text(IDS_SCRIPT_NAME_TAKEN)});
    EXPECT_EQ(sheet.sheet.GetActiveIndex(), kRules);
    EXPECT_EQ(s.script->GetName(), "Alpha");

    Messages::Shown().clear();
    sheet.Set(kRules, IDC_STEP_NAME, "Alpha");
    EXPECT_TRUE(sheet.Ok());
    EXPECT_TRUE(Messages::Shown().empty());
}

// Every page of the script sheet, as pictures, with the script's agents.
TEST_F(ScriptSheetAgainstServer, ScriptPagesAsPictures)
{
    const long agent = StoreAgent("AGENT-A");
    StoreAgent("AGENT-B");
    Script s("Mail the report");
    s.script->SetDescription("sends the night's log");
    s.script->SetAccount("OFFICE\\batch");
    s.script->SetPassword("x");
    s.script->SetInstanceMode(kSingleInstance);
    s.script->SetReplaceFlag(1);
    s.script->SetRetryMaximum(2);
    s.script->SetRetryRule(4, 1, 3);
    CPAgent allowed;
    allowed.setID(agent);
    s.script->GetAllowedAgents().Append(&allowed);
    ScriptSheet sheet("Script Properties");
    sheet.sheet.SetObject(s.script.get());
    ASSERT_TRUE(sheet.Open());
    CListBox* selected = (CListBox*)sheet.Page(kAgents)->GetDlgItem(IDC_AGENTS_SELECTED);
    ASSERT_EQ(selected->GetCount(), 1);
    sheet.SavePictures("script_sheet");
    EXPECT_TRUE(sheet.Checked(kConstraints, IDC_SERIAL));
    EXPECT_FALSE(sheet.Enabled(kConstraints, IDC_INSTANCES));
    EXPECT_TRUE(sheet.Enabled(kConstraints, IDC_TERMINATE_PREVIOUS));
}
