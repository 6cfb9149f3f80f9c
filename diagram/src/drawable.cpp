/*
 * Gives a diagram object a pen and a brush: their kinds, style, width and colors, defaults for
 * each, archiving of the four integer settings, copying into clones, and selecting them into a
 * device context around drawing. A kind equal to kGoCustomKind gets a GDI object built from the
 * stored style, width or color each time it is selected, and the matching Restore call deselects
 * and releases it. Each setter changes its field only when the value differs, invalidating with
 * erase first, and returns the previous value. A pen width of two or more forces the inside-frame
 * style.
 */
#include <diagram/diagram.h>

IMPLEMENT_SERIAL(CGoDrawable, CGoObject, 2)

namespace
{
const int kInsideFrame = PS_INSIDEFRAME;  // 6
}  // namespace

CGoDrawable::CGoDrawable()
{
    InitDefaults();
}

CGoDrawable::CGoDrawable(const CRect& rect) : CGoObject(rect)
{
    InitDefaults();
}

// Logical y grows upward, so the height runs below y: x=10, y=-20, cx=100, cy=50 gives the rect
// (10, -20, 110, -70).
CGoDrawable::CGoDrawable(int x, int y, int cx, int cy) : CGoObject(CRect(x, y, x + cx, y - cy))
{
    InitDefaults();
}

void CGoDrawable::InitDefaults()
{
    m_nPenKind = BLACK_PEN;
    m_nPenStyle = PS_SOLID;
    m_nPenWidth = 0;
    m_nBrushKind = WHITE_BRUSH;
    // Colors pass through MapColor here just as in the color setters, so defaults and set colors
    // are stored the same way.
    m_crPen = GoGlobals().MapColor(kGoDefaultPenColor);
    m_crBrush = GoGlobals().MapColor(kGoDefaultBrushColor);
}

void CGoDrawable::Serialize(CArchive& ar)
{
    CGoObject::Serialize(ar);
    // Loading must read the fields in the same order that storing writes them.
    if (ar.IsStoring())
        ar << m_nPenKind << m_nPenStyle << m_nPenWidth << m_nBrushKind;
    else
        ar >> m_nPenKind >> m_nPenStyle >> m_nPenWidth >> m_nBrushKind;
}

void CGoDrawable::CopyDrawableTo(CGoDrawable* pClone) const
{
    CopyObjectTo(pClone);
    pClone->m_nPenKind = m_nPenKind;
    pClone->m_nPenStyle = m_nPenStyle;
    pClone->m_nPenWidth = m_nPenWidth;
    pClone->m_nBrushKind = m_nBrushKind;
    pClone->m_crPen = m_crPen;
    pClone->m_crBrush = m_crBrush;
}

CGoObject* CGoDrawable::Clone() const
{
    // CreateObject builds the runtime class of this object, so a subclass gets a clone of its own
    // type, which CopyDrawableTo then fills.
    CGoDrawable* pClone = static_cast<CGoDrawable*>(GetRuntimeClass()->CreateObject());
    CopyDrawableTo(pClone);
    return pClone;
}

BOOL CGoDrawable::Draw(CDC* pDC)
{
    // A hidden object still reports success.
    if (!IsVisible())
        return TRUE;
    WithPenAndBrush(pDC, [&] { pDC->Rectangle(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom); });
    return TRUE;
}

void CGoDrawable::SelectPen(CDC* pDC, CGdiObject*& rpPen, CGdiObject*& rpOld)
{
    rpOld = NULL;
    rpPen = GoGlobals().GetPen(m_nPenKind);
    if (rpPen == NULL)
        return;
    // A custom kind gets a fresh GDI pen attached. If creation fails, the pooled object goes back
    // and NULL is reported, so drawing uses whatever pen the DC already holds.
    if (m_nPenKind == kGoCustomKind && !rpPen->Attach(::CreatePen(m_nPenStyle, m_nPenWidth, m_crPen)))
    {
        GoGlobals().ReleasePen(rpPen, m_nPenKind);
        rpPen = NULL;
        return;
    }
    rpOld = pDC->SelectObject(rpPen);
}

void CGoDrawable::RestorePen(CDC* pDC, CGdiObject* pPen, CGdiObject* pOld)
{
    // Only a custom pen is deselected and released here; other kinds are left as they are.
    if (m_nPenKind != kGoCustomKind || pPen == NULL)
        return;
    pDC->SelectObject(pOld);
    GoGlobals().ReleasePen(pPen, m_nPenKind);
}

void CGoDrawable::SelectBrush(CDC* pDC, CGdiObject*& rpBrush, CGdiObject*& rpOld)
{
    rpOld = NULL;
    rpBrush = GoGlobals().GetBrush(m_nBrushKind);
    if (rpBrush == NULL)
        return;
    if (m_nBrushKind == kGoCustomKind && !rpBrush->Attach(::CreateSolidBrush(m_crBrush)))
    {
        GoGlobals().ReleaseBrush(rpBrush, m_nBrushKind);
        rpBrush = NULL;
        return;
    }
    rpOld = pDC->SelectObject(rpBrush);
}

void CGoDrawable::RestoreBrush(CDC* pDC, CGdiObject* pBrush, CGdiObject* pOld)
{
    if (m_nBrushKind != kGoCustomKind || pBrush == NULL)
        return;
    pDC->SelectObject(pOld);
    GoGlobals().ReleaseBrush(pBrush, m_nBrushKind);
}

namespace
{
// Stores a changed value after a redraw with erase; returns the old value.
template <class Field, class Value>
Value Change(CGoDrawable* pShape, Field& field, Value value)
{
    Value previous = (Value)field;
    // Both sides are compared as the field's type. Invalidating before the assignment marks the
    // area of the old look for erasing.
    if ((Field)value != field)
    {
        pShape->Invalidate(TRUE);
        field = (Field)value;
    }
    return previous;
}
}  // namespace

int CGoDrawable::SetPenKind(int nKind)
{
    return Change(this, m_nPenKind, nKind);
}

int CGoDrawable::SetPenStyle(int nStyle)
{
    // With a width above one, any requested style becomes PS_INSIDEFRAME.
    return Change(this, m_nPenStyle, m_nPenWidth > 1 ? kInsideFrame : nStyle);
}

int CGoDrawable::SetPenWidth(int nWidth)
{
    int previous = Change(this, m_nPenWidth, nWidth);
    // SetPenWidth(3) also sets the style to PS_INSIDEFRAME; the return value is still the previous
    // width.
    if (nWidth >= 2)
        SetPenStyle(kInsideFrame);
    return previous;
}

COLORREF CGoDrawable::SetPenColor(COLORREF color)
{
    return Change(this, m_crPen, GoGlobals().MapColor(color));
}

int CGoDrawable::SetBrushKind(int nKind)
{
    return Change(this, m_nBrushKind, nKind);
}

COLORREF CGoDrawable::SetBrushColor(COLORREF color)
{
    return Change(this, m_crBrush, GoGlobals().MapColor(color));
}
