// The schedule wizard ("Schedule Wizard"): fills one schedule period with
// its name and description, inclusive or exclusive, its type with the
// type's minutes, hours, days and months, and shows its summary.
//
// GUARANTEES
// - Pages write the period only when the user leaves them with Next; a page
//   whose input is invalid shows why, puts the focus on the field and stays,
//   writing nothing.
// - The type pages take minutes, hours and days as ordinal range lists
//   ("0, 15, 30-35") and show them back formatted ("0th, 15th, 30th-35th")
//   when a field loses the focus; a value out of bounds stands for the
//   field's whole range.
// - In edit mode every type page reloads its fields from the period each
//   time it becomes active.
// - The page list after Occur follows the chosen type and changes only when
//   the type changes; the page objects live as long as the sheet, so their
//   fields survive a change of type and back.
#pragma once

#include <schedules/ordinal_range.h>
#include <console/bitmap_page.h>

#include <model/schedule.h>

#include <controls/datetime.h>

class CSchedWizard;

// A page of the schedule wizard: it reaches the period through the sheet.
class CSchedWizPage : public CPropertyPageBitmap
{
public:
    CSchedWizPage(CSchedWizard* wizard, UINT nIDTemplate);

protected:
    CPScheduleItem& Period() const;
    ScheduleEvaluator& Record() const { return Period().GetEvaluator(); }
    BOOL IsEditing() const;
    void SetButtons(DWORD buttons);
    // Shows a validation message with the warning icon and moves the focus
    // to the control; returns -1, the result that keeps the page.
    LRESULT Refuse(const char* message, UINT focusID);

    CSchedWizard* m_wizard;
};

// A type page: list fields of numbers and week-day boxes.
class CSchedWizTypePage : public CSchedWizPage
{
public:
    CSchedWizTypePage(CSchedWizard* wizard, UINT nIDTemplate);

    // The bounds of a list field, by control id.
    static void GetBounds(UINT fieldID, long* low, long* high);
    // Fills `size` bytes of `mask` from a list field and returns 0. A field
    // that names no value is refused with `message`, one that names a value
    // outside the field's bounds with `message` and that value; both return
    // -1.
    LRESULT ReadList(UINT fieldID, const char* message, unsigned char* mask, int size);
    // Shows a mask's values in a field.
    void MaskToField(UINT fieldID, const unsigned char* mask);
    // Week days 0 (Sunday) to 6 whose boxes are checked, as bits.
    int GetCheckedWeekDays() const;
    void SetCheckedWeekDays(int days);

protected:
    BOOL OnSetActive() override;
    // Parses a list field's text within the field's bounds.
    void ParseField(UINT fieldID, COrdinalRangeList& list) const;
    // Loads the page's fields from the period (edit mode).
    virtual void Load() = 0;
    afx_msg void OnListKillFocus(UINT fieldID);
    // Minutes and hours, validated and written in that order of the page.
    LRESULT MinutesAndHours(unsigned char (&minutes)[8], unsigned char (*hours)[3]);
    DECLARE_MESSAGE_MAP()
};

class CSchedWizHourly : public CSchedWizTypePage
{
public:
    explicit CSchedWizHourly(CSchedWizard* wizard);
    LRESULT OnWizardNext() override;

protected:
    void Load() override;
};

class CSchedWizDaily : public CSchedWizTypePage
{
public:
    explicit CSchedWizDaily(CSchedWizard* wizard);
    LRESULT OnWizardNext() override;
    BOOL OnKillActive() override;

protected:
    void Load() override;
};

class CSchedWizWeekly : public CSchedWizTypePage
{
public:
    explicit CSchedWizWeekly(CSchedWizard* wizard);
    LRESULT OnWizardNext() override;

protected:
    void Load() override;
};

// A page that names days of the month: "The" n-th week day(s) in a week
// position, or "Day(s)" of the month counted from the beginning or the end.
// Positions below `positionsFromStart` count from the first day, the others
// from the last.
class CSchedWizDaysOfMonthPage : public CSchedWizTypePage
{
public:
    CSchedWizDaysOfMonthPage(CSchedWizard* wizard, UINT nIDTemplate, int positionsFromStart);

protected:
    BOOL OnInitDialog() override;
    // Shows a day mask of either sub-mode (day mode 1 or 2).
    void LoadDaysOfMonth(const unsigned char (&days)[46], long dayMode, long daySubMode);
    // The day mask, day mode and sub-mode of the chosen sub-mode; -1 (after
    // the message) when it names no day.
    LRESULT DaysOfMonthToMask(const char* noWeekDaysMessage, unsigned char (&days)[46],
                              long* dayMode, long* daySubMode);
    afx_msg void OnSubModeClicked(UINT id);
    // Enables the controls of the chosen sub-mode.
    virtual void OnSubMode();
    DECLARE_MESSAGE_MAP()

private:
    int m_positionsFromStart;
};

class CSchedWizMonthly : public CSchedWizDaysOfMonthPage
{
public:
    explicit CSchedWizMonthly(CSchedWizard* wizard);
    LRESULT OnWizardNext() override;

protected:
    void Load() override;
    void OnSubMode() override;
};

class CSchedWizYearly : public CSchedWizDaysOfMonthPage
{
public:
    explicit CSchedWizYearly(CSchedWizard* wizard);
    LRESULT OnWizardNext() override;

protected:
    BOOL OnInitDialog() override;
    void Load() override;
    afx_msg void OnYearModeClicked(UINT id);
    // Enables the controls of the chosen mode and sub-mode.
    void OnYearMode();
    DECLARE_MESSAGE_MAP()
};

// The wizard's pages that every type shares.
class CSchedWizGreeting : public CSchedWizPage
{
public:
    explicit CSchedWizGreeting(CSchedWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

protected:
    afx_msg void UpdateButtons();
    DECLARE_MESSAGE_MAP()
};

class CSchedWizOccur : public CSchedWizPage
{
public:
    explicit CSchedWizOccur(CSchedWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void UpdateButtons();
    DECLARE_MESSAGE_MAP()

private:
    long m_lastType;
};

class CSchedWizOnce : public CSchedWizPage
{
public:
    explicit CSchedWizOnce(CSchedWizard* wizard);
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

    SECDateTimeCtrl m_date;

protected:
    BOOL OnInitDialog() override;
};

// The validity window: "Start From:" a date "Until:" a date; without
// "Start From:" the period has no window. An "Until:" in the minute of the
// start or before it is refused (such a window never runs the period). A
// period that counts periods or runs keeps its rule and
// its counts, with the new start.
class CSchedWizDuration : public CSchedWizPage
{
public:
    explicit CSchedWizDuration(CSchedWizard* wizard);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardNext() override;

    SECDateTimeCtrl m_start;
    SECDateTimeCtrl m_until;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnStartFrom();
    DECLARE_MESSAGE_MAP()

private:
    long m_mode;  // the validity rule the page writes; -1 none
    long m_unit, m_count, m_runs;
};

class CSchedWizFinish : public CSchedWizPage
{
public:
    explicit CSchedWizFinish(CSchedWizard* wizard);
    BOOL OnSetActive() override;
};

class CSchedWizard : public CPropertySheet
{
    DECLARE_DYNAMIC(CSchedWizard)
public:
    CSchedWizard(LPCTSTR caption = "Schedule Wizard", CWnd* parent = NULL, UINT firstPage = 0);

    // The period the wizard fills, not owned; set before the sheet runs.
    void SetPeriod(CPScheduleItem* period) { m_period = period; }
    CPScheduleItem* GetPeriod() const { return m_period; }
    // 0 for a new period, 1 for an existing one.
    void SetEditing(BOOL editing) { m_editing = editing; }
    BOOL IsEditing() const { return m_editing; }

    // Keeps Greeting and Occur and adds the pages of the type after them:
    // Once and Finish for a once period, otherwise the type page (none for
    // an unknown type), Duration and Finish.
    void SetType(long type);
    // 1 when the date is refused: outside 1 January 1970 to 18 January 2038
    // 14:14:07 (said in a message), or, when warning, earlier than now and
    // the user does not confirm it; otherwise 0.
    static int CheckDate(const COleDateTime& date, BOOL warnWhenPast);

    CSchedWizHourly m_hourly;
    CSchedWizDaily m_daily;
    CSchedWizWeekly m_weekly;
    CSchedWizMonthly m_monthly;
    CSchedWizYearly m_yearly;
    CSchedWizGreeting m_greeting;
    CSchedWizOnce m_once;
    CSchedWizDuration m_duration;
    CSchedWizFinish m_finish;
    CSchedWizOccur m_occur;

private:
    CPScheduleItem* m_period;
    BOOL m_editing;
};
