// Shared pieces of the date-time tests: a locale with fixed English names,
// a timer service whose timers the test fires, and a field control that
// logs the codes its gadgets send.
#pragma once

#include <controls/datetime.h>

#include <set>
#include <string>
#include <vector>

class FixedLocale : public SECDTLocale
{
public:
    CString ShortDateFormat() override { return "M/d/yyyy"; }
    CString Designator(int nIndex) override { return nIndex == 0 ? "AM" : "PM"; }
    BOOL GetDayName(int nDay, BOOL bFull, CString& strName) override
    {
        static const char* kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        if (nDay < 1 || nDay > 7)
            return FALSE;
        strName = bFull ? CString(kDays[nDay - 1]) : CString(kDays[nDay - 1], 3);
        return TRUE;
    }
    BOOL GetMonthName(int nMonth, BOOL bFull, CString& strName) override
    {
        static const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
        if (nMonth < 1 || nMonth > 12)
            return FALSE;
        strName = bFull ? CString(kMonths[nMonth - 1]) : CString(kMonths[nMonth - 1], 3);
        return TRUE;
    }
};

// Installs the fixed locale for the life of the object.
class ScopedFixedLocale
{
public:
    ScopedFixedLocale() { m_pOld = SECDTLocale::Install(&m_locale); }
    ~ScopedFixedLocale() { SECDTLocale::Install(m_pOld); }

private:
    FixedLocale m_locale;
    SECDTLocale* m_pOld;
};

// Timers that run only when the test fires them.
class FakeTimers : public SECDTTimerService
{
public:
    FakeTimers() { m_pOld = SECDTTimerService::Install(this); }
    ~FakeTimers() { SECDTTimerService::Install(m_pOld); }
    UINT_PTR Start(UINT nElapse) override
    {
        starts.push_back(nElapse);
        live.insert(++m_nNext);
        return m_nNext;
    }
    void Stop(UINT_PTR nID) override { live.erase(nID); }
    // Fires the one live timer; false when there is none.
    bool Fire()
    {
        if (live.size() != 1)
            return false;
        SECDTGadget::TimerProc(NULL, WM_TIMER, *live.begin(), 0);
        return true;
    }

    std::vector<UINT> starts;
    std::set<UINT_PTR> live;

private:
    SECDTTimerService* m_pOld;
    UINT_PTR m_nNext = 100;
};

// A field control that logs the codes its fields receive as "code:value"
// (a spin's code is logged as the current field gets it) and can be given
// control styles without a window.
class LoggingDateTimeCtrl : public SECDateTimeCtrl
{
public:
    void SetControlStyle(DWORD dwStyle) { m_dwCtrlStyle = dwStyle; }
    BOOL OnGadgetNotify(int nCode, int nID, int nValue) override
    {
        if (nID != SECDT_SPIN)
            codes.push_back(std::to_string(nCode) + ":" + std::to_string(nValue));
        return SECDateTimeCtrl::OnGadgetNotify(nCode, nID, nValue);
    }
    // The first gadget with this id.
    SECDTGadget* Field(int nID) const
    {
        for (int i = 0; i < Gadgets().GetSize(); i++)
            if (Gadget(i)->GetID() == nID)
                return Gadget(i);
        return NULL;
    }
    std::vector<std::string> codes;
};

inline std::string DateText(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return "invalid";
    char text[40];
    sprintf(text, "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(),
            date.GetMinute(), date.GetSecond());
    return text;
}
