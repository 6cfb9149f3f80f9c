/*
 * Keeps the record of a batch run and shows it as rows of names and values. CPBatchLogItemBase
 * stores the start and end times, the logged diagram key, the exit code, a count and three output
 * texts, and its GetRow fills the common rows. Each subclass's GetRow first calls the base, which
 * clears both strings and fills any row below kCommonRowCount, then adds its own rows from index 5
 * on. GetRowCount tells a viewer how many indexes to ask for. GetRowText returns the full text
 * behind a row whose shown name it is given. CPBatchLog copies and deletes its item children, and
 * CPBatchLogConnector drops its oldest logs.
 */
#include <model/run_log.h>

#include <model/batch.h>
#include <model/clock.h>

#include <string.h>

namespace {

// Row names that GetRowText is asked by.
const char kServerMessageRow[] = "Server message";
// These same strings label rows in the GetRow methods, so the name of a shown row can be passed
// back to GetRowText to fetch its full, unflattened text.
const char kStandardErrorRow[] = "Standard error";
const char kStandardOutRow[] = "Standard out";

// Dates show in the user's locale, as the platform formats them.
const DWORD kTimeFormatFlags = 0x400;
const LCID kTimeFormatLocale = 0x400;

// The texts of a directory trigger's change filter bits, in the order shown.
const struct {
    // A FILE_NOTIFY_CHANGE_* flag, tested against m_changeFilter; every text but the last ends in
    // a separator, which stays on the joined result.
    long bit;
    const char* text;
} kChangeConditions[] = {
    {FILE_NOTIFY_CHANGE_FILE_NAME, "Filename Change, "},
    {FILE_NOTIFY_CHANGE_DIR_NAME, "Directory Name Change, "},
    {FILE_NOTIFY_CHANGE_ATTRIBUTES, "Attribute Change, "},
    {FILE_NOTIFY_CHANGE_SIZE, "File Size Change, "},
    {FILE_NOTIFY_CHANGE_LAST_WRITE, "Modified Date Change, "},
    {FILE_NOTIFY_CHANGE_SECURITY, "Security Change "},
};

CString FormatTime(const COleDateTime& time)
{
    return time.Format(kTimeFormatFlags, kTimeFormatLocale);
}

CString FormatNumber(long number)
{
    CString text;
    // The cast makes the argument match %d whatever the width of long.
    text.Format("%d", (int)number);
    return text;
}

CString TextOr(const CString& text, const char* placeholder)
{
    // An empty text is shown as the placeholder, so a row never reads blank only because its field
    // was never set.
    return text.IsEmpty() ? CString(placeholder) : text;
}

// Output on one row: line feeds, then carriage returns, are taken out.
CString OneLine(CString text)
{
    // Every occurrence is removed and nothing is put in its place, so "ab\r\ncd" becomes "abcd".
    text.Remove('\n');
    text.Remove('\r');
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPBatchLogItemBase, CPPersistBase)

CPBatchLogItemBase::CPBatchLogItemBase()
    : m_startTime(ClockNowDate()), m_endTime(0.0), m_loggedDiagramKey(0), m_exitCode(0),
      m_count(0)
{
}

CNeoPersist* CPBatchLogItemBase::Create()
{
    return new CPBatchLogItemBase;
}

const FieldTable& CPBatchLogItemBase::GetStoredFields() const
{
    // Function-local statics: each table is built once, on the first call, and shared by every
    // instance of the class.
    static const StoredField kFields[] = {
        Field<kFieldTime, &CPBatchLogItemBase::m_startTime>(),
        Field<kFieldTime, &CPBatchLogItemBase::m_endTime>(),
        Field<kFieldID, &CPBatchLogItemBase::m_loggedDiagramKey>().Answers(kTagLoggedDiagramKey),
        Field<kFieldRaw, &CPBatchLogItemBase::m_exitCode>(),
        Field<kFieldRaw, &CPBatchLogItemBase::m_count>(),
        Field<kFieldText, &CPBatchLogItemBase::m_serverMessage>(),
        Field<kFieldText, &CPBatchLogItemBase::m_standardOut>(),
        Field<kFieldText, &CPBatchLogItemBase::m_standardError>(),
    };
    // The table is linked to CPPersistBase's table, so the base's fields are stored along with
    // these.
    static const FieldTable kTable(&CPPersistBase::GetStoredFields(), kFields);
    return kTable;
}

void CPBatchLogItemBase::SetStartTimeNow()
{
    m_startTime = ClockNowDate();
}

void CPBatchLogItemBase::SetEndTimeNow()
{
    // Until this is called, m_endTime keeps the 0 from the constructor, which GetRow reads as a
    // batch that is still running.
    m_endTime = ClockNowDate();
}

BOOL CPBatchLogItemBase::IsHiddenRow(int index) const
{
    // A linear search; the constructors shown leave the list empty, except for the trigger's,
    // which lists rows 2, 3 and 4.
    for (int hidden : m_hiddenRows) {
        if (hidden == index)
            return TRUE;
    }
    return FALSE;
}

// The base item has no full texts, so it leaves `text` unchanged; callers must not rely on it
// being cleared.
void CPBatchLogItemBase::GetRowText(const char*, CString&) const
{
}

void CPBatchLogItemBase::GetRow(int index, CString& name, CString& value) const
{
    // Cleared first, so a hidden index, or one that no case handles, yields two empty strings.
    name.Empty();
    value.Empty();
    if (IsHiddenRow(index))
        return;
    // An end time of exactly 0 is the constructor's marker for a run that has not ended yet.
    BOOL running = m_endTime.m_dt == 0;
    switch (index) {
    case 0:
        name = "Name";
        value = TextOr(GetName(), "(no name)");
        break;
    case 1:
        name = "Description";
        value = TextOr(GetDescription(), "(no description)");
        break;
    case 2:
        name = "Start time";
        value = FormatTime(m_startTime);
        break;
    case 3:
        name = "End time";
        value = running ? CString("(Batch still executing)") : FormatTime(m_endTime);
        break;
    case 4: {
        name = "Run duration";
        // Whole days stay in the hours, so a long run shows its full length.
        COleDateTimeSpan span = (running ? ClockNowDate() : m_endTime) - m_startTime;
        // Days are folded into the hours, so a run of 1 day 2 h 3 min 4 s shows as "hrs:26 min:3
        // sec:4"; a run still executing is measured up to the present clock time.
        value.Format("hrs:%d min:%d sec:%d", (int)span.GetTotalHours(), (int)span.GetMinutes(),
                     (int)span.GetSeconds());
        break;
    }
    }
}

int CPBatchLogItemBase::GetRowCount() const
{
    // The base shows only the common rows; each subclass adds its own count on top.
    return kCommonRowCount;
}

// ---------------------------------------------------------------------------
CPBatchLogItemBase* CPPersistBase::FillLogItem(CPBatchLogItemBase* item)
{
    // A null item is passed back unchanged.
    if (!item)
        return NULL;
    // Only the key, name and description are copied from this object; the item's times, codes and
    // texts stay as they were.
    item->SetLoggedDiagramKey(m_diagramKey);
    item->m_name = m_name;
    item->m_description = m_description;
    return item;
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPBatchLog, CPBatchLogItemBase)

CPBatchLog::CPBatchLog() : m_runNumber(0)
{
}

CNeoPersist* CPBatchLog::Create()
{
    return new CPBatchLog;
}

const FieldTable& CPBatchLog::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldRaw, &CPBatchLog::m_runNumber>().Answers(kTagRunNumberKey, kNeoULongType),
        Field<kFieldText, &CPBatchLog::m_batchBlob>(),
    };
    static const FieldTable kTable(&CPBatchLogItemBase::GetStoredFields(), kFields);
    return kTable;
}

void CPBatchLog::CopyChildren(const CopyTarget& target, CNeoDatabase* source, NeoID)
{
    // The parent ID that is passed in is ignored: the items are copied under this log's own ID.
    CopyChildrenOfClass(target, source, getID(), kClassBatchLogItemBase, 0);
}

void CPBatchLog::DeleteWithChildren(CNeoDatabase* database)
{
    // Only children of the item class are deleted.
    DeleteChildrenOfClass(database, kClassBatchLogItemBase);
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPBatchLogConnector, CPPersistBase)

CNeoPersist* CPBatchLogConnector::Create()
{
    return new CPBatchLogConnector;
}

void CPBatchLogConnector::PruneLogs(CNeoDatabase* database, long maximum)
{
    // The oldest logs come first.
    CNeoFoundObjects logs;
    // The loop below drops entries from the front of this list, so it depends on the oldest logs
    // being found first.
    FindChildren(database, kClassBatchLog, getID(), TRUE, &logs);
    long count = logs.GetSize();
    // With maximum 3 and five logs, removal happens at counts 5, 4 and 3 and stops at 2, leaving
    // maximum − 1 logs and room for one more; a maximum of 0 or less removes them all.
    for (int i = 0; i < logs.GetSize() && count >= maximum; ++i, --count)
        logs.at<CPPersistBase>(i)->RemoveWithChildren(database);
}

void CPBatchLogConnector::DeleteWithChildren(CNeoDatabase* database)
{
    DeleteChildrenOfClass(database, kClassBatchLog);
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPBatchLogItemProcess, CPBatchLogItemBase)

CPBatchLogItemProcess::CPBatchLogItemProcess()
{
    SetCount(kNoResult);
}

CNeoPersist* CPBatchLogItemProcess::Create()
{
    return new CPBatchLogItemProcess;
}

void CPBatchLogItemProcess::GetRowText(const char* rowName, CString& text) const
{
    // strcmp needs a non-null name; an unknown name leaves `text` unchanged.
    if (strcmp(rowName, kServerMessageRow) == 0)
        text = GetServerMessage();
    else if (strcmp(rowName, kStandardErrorRow) == 0)
        text = GetStandardError();
    else if (strcmp(rowName, kStandardOutRow) == 0)
        text = GetStandardOut();
}

void CPBatchLogItemProcess::GetRow(int index, CString& name, CString& value) const
{
    CPBatchLogItemBase::GetRow(index, name, value);
    // The base has already filled the common rows, and a hidden index must stay empty.
    if (index < kCommonRowCount || IsHiddenRow(index))
        return;
    switch (index) {
    case 5:
        name = kServerMessageRow;
        value = TextOr(GetServerMessage(), "(no message)");
        break;
    case 6:
        name = "Exit code";
        // Without a result the exit code is not shown as a number; the link item, by contrast,
        // shows its exit code unconditionally.
        value = HasResult() ? FormatNumber(GetExitCode()) : CString("(no exit code)");
        break;
    case 7:
        name = kStandardErrorRow;
        // The row shows the output flattened onto one line; the full text comes from GetRowText
        // under the same row name.
        value = TextOr(OneLine(GetStandardError()), "(no standard error)");
        break;
    case 8:
        name = kStandardOutRow;
        value = TextOr(OneLine(GetStandardOut()), "(no standard out)");
        break;
    }
}

int CPBatchLogItemProcess::GetRowCount() const
{
    // The four extra rows are indexes 5 to 8 handled in GetRow.
    return kCommonRowCount + 4;
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPBatchLogItemBatch, CPBatchLogItemBase)

CNeoPersist* CPBatchLogItemBatch::Create()
{
    return new CPBatchLogItemBatch;
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPBatchLogItemLink, CPBatchLogItemBase)

CPBatchLogItemLink::CPBatchLogItemLink() : m_value(0), m_upperValue(0), m_operator(0)
{
}

CNeoPersist* CPBatchLogItemLink::Create()
{
    return new CPBatchLogItemLink;
}

const FieldTable& CPBatchLogItemLink::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldRaw, &CPBatchLogItemLink::m_value>(),
        Field<kFieldRaw, &CPBatchLogItemLink::m_upperValue>(),
        Field<kFieldRaw, &CPBatchLogItemLink::m_operator>(),
    };
    static const FieldTable kTable(&CPBatchLogItemBase::GetStoredFields(), kFields);
    return kTable;
}

void CPBatchLogItemLink::SetCondition(long op, long value, long upperValue)
{
    m_operator = op;
    m_value = value;
    m_upperValue = upperValue;
}

void CPBatchLogItemLink::GetRowText(const char* rowName, CString& text) const
{
    // Only the server message has a full text for a link item; other names leave `text` unchanged.
    if (strcmp(rowName, kServerMessageRow) == 0)
        text = GetServerMessage();
}

void CPBatchLogItemLink::GetRow(int index, CString& name, CString& value) const
{
    CPBatchLogItemBase::GetRow(index, name, value);
    if (index < kCommonRowCount || IsHiddenRow(index))
        return;
    switch (index) {
    case 5:
        name = "Recursion count";
        value = FormatNumber(GetCount());
        break;
    case 6:
        name = kServerMessageRow;
        value = TextOr(GetServerMessage(), "(no message)");
        break;
    case 7:
        name = "Exit code";
        value = FormatNumber(GetExitCode());
        break;
    case 8:
        name = "Link rule";
        // The stored operator and its two bounds are turned into text by FormatLinkCondition,
        // taking the same order that SetCondition accepts.
        value = FormatLinkCondition(m_operator, m_value, m_upperValue);
        break;
    }
}

int CPBatchLogItemLink::GetRowCount() const
{
    return kCommonRowCount + 4;
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPBatchLogItemTrigger, CPBatchLogItemBase)

CPBatchLogItemTrigger::CPBatchLogItemTrigger()
    : m_triggerType(kTriggerLogNone), m_changeFilter(0), m_watchSubtree(FALSE)
{
    // A trigger fires at one moment: its "Triggered time" row stands in for
    // the start, end and duration rows.
    m_hiddenRows = {2, 3, 4};
}

CNeoPersist* CPBatchLogItemTrigger::Create()
{
    return new CPBatchLogItemTrigger;
}

const FieldTable& CPBatchLogItemTrigger::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldText, &CPBatchLogItemTrigger::m_directory>(),
        Field<kFieldRaw, &CPBatchLogItemTrigger::m_triggerType>(),
        Field<kFieldRaw, &CPBatchLogItemTrigger::m_changeFilter>(),
        Field<kFieldRaw, &CPBatchLogItemTrigger::m_watchSubtree>(),
        Field<kFieldText, &CPBatchLogItemTrigger::m_scheduleItemName>(),
    };
    static const FieldTable kTable(&CPBatchLogItemBase::GetStoredFields(), kFields);
    return kTable;
}

void CPBatchLogItemTrigger::SetTypeFromClass(NeoClassID classID)
{
    switch (classID) {
    // Any other class leaves the type as none, so row 5 gets its name but an empty value and
    // GetRowCount adds only two rows.
    case kClassTriggerDirNotify: m_triggerType = kTriggerLogDirectory; break;
    case kClassTriggerSchedule: m_triggerType = kTriggerLogSchedule; break;
    default: m_triggerType = kTriggerLogNone; break;
    }
}

void CPBatchLogItemTrigger::GetRow(int index, CString& name, CString& value) const
{
    CPBatchLogItemBase::GetRow(index, name, value);
    if (index < kCommonRowCount || IsHiddenRow(index))
        return;
    switch (index) {
    case 5:
        name = "Trigger type";
        if (m_triggerType == kTriggerLogDirectory)
            value = "Directory Change Notification";
        else if (m_triggerType == kTriggerLogSchedule)
            value = "Schedule";
        return;
    case 6:
        name = "Triggered time";
        // The triggered time is the start time, taken at construction or by SetStartTimeNow.
        value = FormatTime(GetStartTime());
        return;
    }
    // A schedule trigger has one extra row (7) and a directory trigger three (7 to 9), matching
    // GetRowCount; other indexes keep the empty value.
    if (m_triggerType == kTriggerLogSchedule && index == 7) {
        name = "Schedule item name";
        value = GetScheduleItemName();
    } else if (m_triggerType == kTriggerLogDirectory) {
        switch (index) {
        case 7:
            name = "Monitored directory";
            value = m_directory.getText(kMaxNameLength);
            break;
        case 8:
            name = "Monitor subdirectories";
            value = m_watchSubtree ? "Yes" : "No";
            break;
        case 9:
            name = "Conditions";
            // With only the file name and size bits set, the value reads "Filename Change, File
            // Size Change, ", trailing separator included.
            for (const auto& condition : kChangeConditions) {
                if (m_changeFilter & condition.bit)
                    value += condition.text;
            }
            break;
        }
    }
}

int CPBatchLogItemTrigger::GetRowCount() const
{
    switch (m_triggerType) {
    // Common rows, the type and time rows, then the rows that depend on the type.
    case kTriggerLogDirectory: return kCommonRowCount + 2 + 3;
    case kTriggerLogSchedule: return kCommonRowCount + 2 + 1;
    default: return kCommonRowCount + 2;
    }
}
