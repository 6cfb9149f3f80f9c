// Lists of days, hours or minutes as the schedule wizard takes them: text
// such as "1-3,15" parsed within bounds into ranges, shown back as ordinal
// text ("1st-3rd, 15th"), and turned into and out of a period's bit masks
// (bit v is bit v % 8 of byte v / 8).
#pragma once

#include <framework/framework.h>

#include <time.h>

// One range of a list: first to last, both -1 while empty. A value outside
// the bounds widens the range to the bounds' whole span (so "99" minutes
// means every minute).
class COrdinalRange
{
public:
    COrdinalRange(long low, long high);

    // Takes a value into the range, then keeps its ends within the bounds.
    void Extend(long value);
    // Absorbs `other` (sets its merged flag) where it continues or lies
    // within this range, or widens this range over it where it reaches out
    // of it; ranges of equal span that only overlap stay apart.
    void Merge(COrdinalRange& other);
    // "15th", or "1st-3rd".
    CString Format() const;

    long m_first;
    long m_last;
    int m_merged;
    long m_low;
    long m_high;
};

class COrdinalRangeList
{
public:
    COrdinalRangeList();
    ~COrdinalRangeList();
    COrdinalRangeList(const COrdinalRangeList&) = delete;
    COrdinalRangeList& operator=(const COrdinalRangeList&) = delete;

    // Replaces the list with the ranges of `text` within low..high. Only
    // digits, "," and "-" count; "," separates ranges, "-" the values of
    // one range. Ranges are merged in list order, not sorted. Returns 0.
    int Set(const char* text, long low, long high);
    // The ranges in list order, joined with ", "; "" when there are none.
    CString Format() const;
    // Clears `size` bytes of `mask` and sets the bit of every listed value
    // that fits in them.
    void ToBitmap(unsigned char* mask, int size) const;
    // Appends "v," to `text` for every set bit v from 0 to `high`.
    static void BitmapToText(CString& text, const unsigned char* mask, int high);

    // The first value of the text, in text order, that lies outside the
    // bounds (the parse has widened its range to them), as its digits were
    // typed; FALSE when there is none.
    BOOL FindOutOfBounds(CString* typed) const;

    int GetRangeCount() const { return m_ranges.GetCount(); }
    // The pieces of the text between the commas, empty ones left out.
    const CStringList& GetTokens() const { return m_tokens; }

private:
    void RemoveAll();

    CPtrList m_ranges;  // COrdinalRange*, owned
    CStringList m_tokens;
    CString m_text;
    long m_low;
    long m_high;
};

// The time of an OLE automation date (days since 30 December 1899, the
// fraction the time of day) read as a local time, to the nearest second;
// 0 for a value that is not a number, lies outside the years 100 to 9999 or
// has no time here.
time_t OleDateToTime(double date);
