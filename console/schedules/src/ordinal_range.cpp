/*
 * Parses typed ordinal lists such as "1-3, 5" into ranges between a low and a high bound, merges
 * ranges that overlap or touch, and renders them as ordinal text or as a bitmap.
 * COrdinalRangeList::Set keeps only digits, commas and hyphens, makes one COrdinalRange per comma
 * piece, lets each range still standing absorb the others through Merge, and deletes the absorbed
 * ones. Format, ToBitmap and FindOutOfBounds read the result afterwards. The raw comma tokens are
 * kept beside the ranges, so that bound checks see the numbers as typed, before Extend clamps
 * them.
 */
#include <schedules/ordinal_range.h>

#include <stdlib.h>
#include <string.h>

namespace {

// The ordinal suffix: "th" for 11, 12 and 13, otherwise by the last digit.
const char* Suffix(long value)
{
    if (value >= 11 && value <= 13)
        return "th";
    // A negative value leaves a negative remainder and so gets "th".
    switch (value % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

// The non-empty pieces of `text` between the separators.
template <class Visit>
void ForEachPiece(const CString& text, char separator, Visit visit)
{
    int start = 0;
    // Runs while start <= length, so a last piece with no separator after it is still visited.
    // Separators side by side or at the end give nothing: "1,,3," visits "1" and "3".
    while (start <= text.GetLength()) {
        int end = text.Find(separator, start);
        if (end < 0)
            end = text.GetLength();
        if (end > start)
            visit(text.Mid(start, end - start));
        start = end + 1;
    }
}

// A piece of digits only: strtol reads it as decimal and stops at the
// largest long where it would overflow.
long ValueOf(const CString& digits)
{
    return strtol(digits, NULL, 10);
}

}  // namespace

COrdinalRange::COrdinalRange(long low, long high)
    : m_first(-1), m_last(-1), m_merged(0), m_low(low), m_high(high)
{
}

void COrdinalRange::Extend(long value)
{
    // -1 in both ends marks a range that has taken no value yet, and its first value sets both
    // ends.
    bool empty = m_first == -1 && m_last == -1;
    if (empty || value < m_first)
        m_first = value;
    if (empty || value > m_last)
        m_last = value;
    // An end outside [m_low, m_high] is replaced, the last by m_high and the first by m_low: with
    // bounds 1..31, the values 5 and 40 give 5-31.
    if (m_last < m_low || m_last > m_high)
        m_last = m_high;
    if (m_first < m_low || m_first > m_high)
        m_first = m_low;
}

void COrdinalRange::Merge(COrdinalRange& other)
{
    // Only the range with the larger or equal span absorbs the other and marks it m_merged for Set
    // to delete. 1-5 extends to 6 when given 6 or 4-6, and it takes a duplicate or a range lying
    // strictly inside it.
    long span = m_last - m_first;
    long otherSpan = other.m_last - other.m_first;
    if (span >= otherSpan) {
        if (other.m_last == m_last + 1) {
            m_last = other.m_last;
            other.m_merged = 1;
            return;
        }
        if (span == otherSpan && &other != this && other.m_first == m_first &&
            other.m_last == m_last) {
            other.m_merged = 1;
            return;
        }
        if (span > otherSpan && m_first <= other.m_first && other.m_first < m_last &&
            m_first < other.m_last && other.m_last <= m_last) {
            other.m_merged = 1;
            return;
        }
    }
    if (span > 0 && otherSpan == 0 && (other.m_first == m_first || other.m_first == m_last)) {
        other.m_merged = 1;
        return;
    }
    // From here on only a strictly wider range takes partial overlaps. A call with other == this
    // always stops by here, because the duplicate test excludes it and the earlier tests need
    // differing spans.
    if (span <= otherSpan)
        return;
    // Partial overlaps widen this range: 3-9 with 1-4 becomes 1-9, and 1-6 with 4-8 becomes 1-8.
    if (other.m_first < m_first && m_first <= other.m_last && other.m_last <= m_last) {
        m_first = other.m_first;
        other.m_merged = 1;
    }
    if (other.m_last > m_last && m_first <= other.m_first && other.m_first <= m_last) {
        m_last = other.m_last;
        other.m_merged = 1;
    }
}

CString COrdinalRange::Format() const
{
    CString text;
    // One value prints once, as "5th"; two ends print as "1st-3rd".
    if (m_first == m_last)
        text.Format("%ld%s", m_first, Suffix(m_first));
    else
        text.Format("%ld%s-%ld%s", m_first, Suffix(m_first), m_last, Suffix(m_last));
    return text;
}

COrdinalRangeList::COrdinalRangeList() : m_ranges(10), m_tokens(10), m_low(-1), m_high(-1)
{
}

COrdinalRangeList::~COrdinalRangeList()
{
    RemoveAll();
}

void COrdinalRangeList::RemoveAll()
{
    for (POSITION pos = m_ranges.GetHeadPosition(); pos;)
        delete static_cast<COrdinalRange*>(m_ranges.GetNext(pos));
    m_ranges.RemoveAll();
    m_tokens.RemoveAll();
}

int COrdinalRangeList::Set(const char* text, long low, long high)
{
    // A NULL text reads as empty and gives no ranges.
    m_text = text ? text : "";
    m_low = low;
    m_high = high;
    RemoveAll();

    CString kept;
    // Spaces and other characters are dropped, so "1 - 3, 5th" reads as "1-3,5".
    for (const char* c = m_text; *c; ++c)
        if (strchr(",1234567890-", *c))
            kept += *c;
    ForEachPiece(kept, ',', [this](const CString& token) {
        m_tokens.AddTail(token);
        COrdinalRange* range = NULL;
        // Every number of one comma piece extends the same range, so "3-1" gives 1-3 and "1-5-9"
        // gives 1-9. A piece made only of hyphens makes no range.
        ForEachPiece(token, '-', [&](const CString& number) {
            if (!range)
                range = new COrdinalRange(m_low, m_high);
            range->Extend(ValueOf(number));
        });
        if (range)
            m_ranges.AddTail(range);
    });

    // This is a single pass: each range not yet absorbed tries every range still standing, itself
    // included. With "1-3,5,2", 1-3 absorbs 2 and Format gives "1st-3rd, 5th".
    for (POSITION r = m_ranges.GetHeadPosition(); r;) {
        COrdinalRange* range = static_cast<COrdinalRange*>(m_ranges.GetNext(r));
        for (POSITION q = m_ranges.GetHeadPosition(); q && !range->m_merged;) {
            COrdinalRange* other = static_cast<COrdinalRange*>(m_ranges.GetNext(q));
            if (!other->m_merged)
                range->Merge(*other);
        }
    }
    for (POSITION pos = m_ranges.GetHeadPosition(); pos;) {
        // The position is saved before GetNext moves past it, so that the absorbed range can be
        // unlinked.
        POSITION at = pos;
        COrdinalRange* range = static_cast<COrdinalRange*>(m_ranges.GetNext(pos));
        if (range->m_merged) {
            m_ranges.RemoveAt(at);
            delete range;
        }
    }
    return 0;
}

BOOL COrdinalRangeList::FindOutOfBounds(CString* typed) const
{
    // Reports the first typed number outside [m_low, m_high], e.g. "40" for "5,40-42" with bounds
    // 1..31. *typed is left alone when there is none.
    for (POSITION pos = m_tokens.GetHeadPosition(); pos;) {
        BOOL found = FALSE;
        ForEachPiece(m_tokens.GetNext(pos), '-', [&](const CString& number) {
            const long v = ValueOf(number);
            if (!found && (v < m_low || v > m_high)) {
                *typed = number;
                found = TRUE;
            }
        });
        if (found)
            return TRUE;
    }
    return FALSE;
}

CString COrdinalRangeList::Format() const
{
    CString text;
    for (POSITION pos = m_ranges.GetHeadPosition(); pos;) {
        if (!text.IsEmpty())
            text += ", ";
        text += static_cast<const COrdinalRange*>(m_ranges.GetNext(pos))->Format();
    }
    return text;
}

void COrdinalRangeList::ToBitmap(unsigned char* mask, int size) const
{
    // Value v is bit v % 8 of byte v / 8, so 10 sets bit 2 of mask[1]. Negative first ends start
    // at 0, and values from size * 8 on are dropped.
    memset(mask, 0, size);
    for (POSITION pos = m_ranges.GetHeadPosition(); pos;) {
        const COrdinalRange* range = static_cast<const COrdinalRange*>(m_ranges.GetNext(pos));
        for (long v = range->m_first < 0 ? 0 : range->m_first; v <= range->m_last; ++v) {
            if (v >= (long)size * 8)
                break;
            mask[v / 8] |= (unsigned char)(1 << (v % 8));
        }
    }
}

void COrdinalRangeList::BitmapToText(CString& text, const unsigned char* mask, int high)
{
    // Appends "v," to the existing text for each set bit up to and including high. The trailing
    // comma is skipped by Set. The mask must hold high / 8 + 1 bytes.
    for (int v = 0; v <= high; ++v) {
        if ((mask[v / 8] >> (v % 8)) & 1) {
            CString number;
            number.Format("%d,", v);
            text += number;
        }
    }
}
