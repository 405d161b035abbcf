// Line-art strokes: archive form, formatting into display points,
// committing transformations and painting.
#include "Bezier.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

// Holds strokes as trees: a CBezier has its own points and a list of child strokes, which it
// deletes. m_pPoints keeps the source coordinates, and m_pDisplay is an array of the same length
// for the device. Format computes m_pDisplay from m_pPoints, Commit writes a transformation into
// m_pPoints, and Paint draws m_pDisplay. After loading, SetPoints or Commit, Format has to run
// before Paint shows the new shape. Loading checks the counts and frees what was read when the
// data fails.
IMPLEMENT_SERIAL(CListBezier, CObList, 1)
IMPLEMENT_SERIAL(CBezier, CObject, 1)

namespace {

// Points of one stroke: beyond this, point count x 8 bytes no longer fits
// the address space.
const LONG kMaxPoints = 0x0FFFFFFF;
// First allocation when reading points; it doubles as the data keeps coming,
// so a count larger than the stream holds costs no more than the stream.
const int kFirstPointBlock = 1024;

[[noreturn]] void BadStream()
{
    AfxThrowArchiveException(CArchiveException::generic);
}

// Converting a double outside the range of LONG is undefined in C++, so such values are pinned to
// the nearest limit first. The self-comparison is true for NaN alone, which becomes 0. Otherwise
// -2.7 gives -2.
LONG Truncate(double v)
{
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return LONG_MAX;
    if (v <= -2147483648.0)
        return LONG_MIN;
    return (LONG)v;   // toward zero
}

LONG AddWrapping(LONG a, LONG b)
{
    // Signed overflow is undefined, while unsigned addition wraps: 2147483647 + 1 gives
    // -2147483648.
    return (LONG)((DWORD)a + (DWORD)b);
}

} // namespace

// ---------------------------------------------------------------------------
// CListBezier

CListBezier::CListBezier()
{
}

CListBezier::CListBezier(const CListBezier& other) : CQuireTypedList()
{
    Copy(other);
}

CListBezier::~CListBezier()
{
    // The strokes must outlive the list: Serialize hands the strokes of its local list to this one
    // and then lets the local list go. Whoever owns the strokes deletes them.
    RemoveAll();
}

CListBezier& CListBezier::operator=(const CListBezier& other)
{
    Copy(other);
    return *this;
}

void CListBezier::Copy(const CListBezier& other)
{
    CopyPointers(other);
}

// Loading appends to what the list already holds. It reads the form CObList writes, a count
// followed by the objects, but takes each object apart by hand to control what is accepted.
void CListBezier::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CObList::Serialize(ar);
        return;
    }

    // The stroke class is looked up by name among this library's classes.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    DWORD nCount = ar.ReadCount();
    // Strokes are collected here first, so an exception midway leaves this list as it was and the
    // strokes read so far are deleted.
    CListBezier added;
    try
    {
        while (nCount--)
        {
            UINT nSchema = 0;
            DWORD obTag = 0;
            CRuntimeClass* pClass = ar.ReadClass(RUNTIME_CLASS(CBezier), &nSchema, &obTag);
            // A null or repeated entry would leave the leaf deleting a
            // stroke twice or painting nothing: every entry is a new stroke.
            if (pClass == NULL)
                AfxThrowArchiveException(CArchiveException::badIndex);
            CObject* pOb = pClass->CreateObject();
            if (pOb == NULL)
                AfxThrowArchiveException(CArchiveException::badClass);
            // Until AddTail succeeds no list knows the stroke, so it is deleted here; afterwards
            // the outer handler takes care of it.
            try
            {
                added.AddTail(static_cast<CBezier*>(pOb)); // ReadClass checked the kind
            }
            catch (...)
            {
                delete pOb;
                throw;
            }
            // The archive numbers objects in the order they are met. The stroke must be registered
            // before its contents are read, or later references would be off.
            ar.MapObject(pOb);
            ar.SetObjectSchema(nSchema);
            pOb->Serialize(ar);
        }
    }
    catch (...)
    {
        while (!added.IsEmpty())
            delete added.RemoveHead();
        throw;
    }
    AddTail(&added);
}

// ---------------------------------------------------------------------------
// CBezier

CBezier::CBezier()
    : m_pDisplay(NULL), m_pPoints(NULL), m_dwAttr(0), m_nPoints(0)
{
}

CBezier::~CBezier()
{
    FreeAll();
}

// Resets the pointers and the count too, so the stroke can be refilled or freed again. Deleting a
// child frees its own children in turn; m_dwAttr is kept.
void CBezier::FreeAll()
{
    free(m_pDisplay);
    free(m_pPoints);
    m_pDisplay = NULL;
    m_pPoints = NULL;
    m_nPoints = 0;
    while (!m_children.IsEmpty())
        delete m_children.RemoveHead();
}

void CBezier::SetPoints(const POINT* pPoints, int nCount)
{
    // Invalid arguments leave the stroke unchanged; a count of 0 removes its points.
    if (nCount < 0 || nCount > kMaxPoints || (nCount > 0 && pPoints == NULL))
        return;
    POINT* pNew = NULL;
    POINT* pDisplay = NULL;
    if (nCount > 0)
    {
        pNew = (POINT*)malloc(nCount * sizeof(POINT));
        pDisplay = (POINT*)calloc(nCount, sizeof(POINT));
        if (pNew == NULL || pDisplay == NULL)
        {
            free(pNew);
            free(pDisplay);
            AfxThrowMemoryException();
        }
        memcpy(pNew, pPoints, nCount * sizeof(POINT));
    }
    // The old arrays go last: a failed allocation leaves the stroke intact, and pPoints may even
    // point into the old array.
    free(m_pPoints);
    free(m_pDisplay);
    m_pPoints = pNew;
    m_pDisplay = pDisplay;
    m_nPoints = nCount;
}

void CBezier::Serialize(CArchive& ar)
{
    SerializeAt(ar, 0);
}

void CBezier::SerializeAt(CArchive& ar, int nDepth)
{
    // Deeper trees could not be read back.
    if (nDepth > MaxDepth)
        BadStream();

    if (ar.IsStoring())
    {
        // A stroke is three 4-byte values, then 8 bytes for each point, then its children in the
        // same form. Four points and no children take 12 + 32 = 44 bytes.
        ar << m_dwAttr << (LONG)m_nPoints << (LONG)m_children.GetCount();
        for (int i = 0; i < m_nPoints; ++i)
            ar << (LONG)m_pPoints[i].x << (LONG)m_pPoints[i].y;
        POSITION pos = m_children.GetHeadPosition();
        while (pos != NULL)
        {
            CBezier* pChild = m_children.GetNext(pos);
            if (pChild == NULL)
                BadStream();   // the count promised a stroke here
            pChild->SerializeAt(ar, nDepth + 1);
        }
        return;
    }

    FreeAll();
    try
    {
        DWORD dwAttr;
        LONG nPoints, nChildren;
        ar >> dwAttr >> nPoints >> nChildren;
        if (nPoints < 0 || nPoints > kMaxPoints || nChildren < 0)
            BadStream();
        m_dwAttr = dwAttr;

        // The counts come from the data: memory grows only with points that
        // are really there, and a short stream ends in endOfFile.
        int nCap = 0;
        for (LONG i = 0; i < nPoints; ++i)
        {
            if (i == nCap)
            {
                // 3000 points are read into blocks of 1024, 2048 and then 3000. Doubling cannot
                // overflow, because nCap is below nPoints here and so below kMaxPoints.
                int nNewCap = nCap == 0 ? kFirstPointBlock : nCap * 2;
                if (nNewCap > nPoints)
                    nNewCap = nPoints;
                POINT* p = (POINT*)realloc(m_pPoints, nNewCap * sizeof(POINT));
                if (p == NULL)
                    AfxThrowMemoryException();
                m_pPoints = p;
                nCap = nNewCap;
            }
            LONG x, y;
            ar >> x >> y;
            m_pPoints[i].x = x;
            m_pPoints[i].y = y;
        }
        if (nPoints > 0)
        {
            m_pDisplay = (POINT*)calloc(nPoints, sizeof(POINT));
            if (m_pDisplay == NULL)
                AfxThrowMemoryException();
        }
        // Set once both arrays exist in full length, since the loops over the points trust this
        // count.
        m_nPoints = nPoints;

        // Each child takes at least 12 bytes of the stream, so a false count
        // runs out of data long before it runs out of memory.
        for (LONG i = 0; i < nChildren; ++i)
        {
            // The child joins the list before it is read, so FreeAll below also deletes one that
            // fails halfway.
            CBezier* pChild = new CBezier;
            try
            {
                m_children.AddTail(pChild);
            }
            catch (...)
            {
                delete pChild;
                throw;
            }
            pChild->SerializeAt(ar, nDepth + 1);
        }
    }
    catch (...)
    {
        FreeAll();
        m_dwAttr = 0;
        throw;
    }
}

// Applies region, clip, matrix and offset in this order; a NULL argument skips its step.
POINT CBezier::Transform(POINT pt, const CRgn* pRgn, const CRect* pClip,
                         const XFORM* pXForm, const CPoint* pOffset) const
{
    LONG x = pt.x, y = pt.y;
    // Moves the point right, one unit at a time, until it leaves the region; y stays. In a region
    // covering x from 10 to 19, a point at 12 ends at 20.
    if (pRgn != NULL)
        while (x < LONG_MAX && pRgn->PtInRegion(x, y))
            ++x;
    if (pClip != NULL)
    {
        if (x > pClip->right)
            x = pClip->right;
        else if (x < pClip->left)
            x = pClip->left;
        if (y > pClip->bottom)
            y = pClip->bottom;
        else if (y < pClip->top)
            y = pClip->top;
    }
    if (pXForm != NULL)
    {
        // Both results are computed from the old x and y before either is replaced. With eM11 = 2,
        // eM21 = 0 and eDx = 5, x = 10 becomes 25.
        double fx = (double)x * pXForm->eM11 + (double)y * pXForm->eM21 + pXForm->eDx;
        double fy = (double)x * pXForm->eM12 + (double)y * pXForm->eM22 + pXForm->eDy;
        x = Truncate(fx);
        y = Truncate(fy);
    }
    if (pOffset != NULL)
    {
        x = AddWrapping(x, pOffset->x);
        y = AddWrapping(y, pOffset->y);
    }
    POINT result = {x, y};
    return result;
}

// Leaves m_pPoints alone, so formatting again at another scale adds no rounding error. The offset
// moves this stroke's own points and is not passed on to the children.
int CBezier::Format(CSize scale, const CRgn* pRgn, const CRect* pClip,
                    const XFORM* pXForm, const CPoint* pOffset)
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CBezier* pChild = m_children.GetNext(pos);
        if (pChild != NULL)
            pChild->Format(scale, pRgn, pClip, pXForm, NULL);
    }
    for (int i = 0; i < m_nPoints; ++i)
    {
        POINT pt = Transform(m_pPoints[i], pRgn, pClip, pXForm, pOffset);
        // MulDiv multiplies in 64 bits and rounds to nearest: 72000 at a scale of 1000 gives 500.
        m_pDisplay[i].x = ::MulDiv(pt.x, scale.cx, 144000);
        m_pDisplay[i].y = ::MulDiv(pt.y, scale.cy, 144000);
    }
    return 0;
}

// Overwrites the source points, so a second call applies the transformation again, and fractions
// cut off by the matrix step are lost. m_pDisplay keeps its old values until the next Format.
int CBezier::Commit(const CRgn* pRgn, const CRect* pClip, const XFORM* pXForm,
                    const CPoint* pOffset)
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CBezier* pChild = m_children.GetNext(pos);
        if (pChild != NULL)
            pChild->Commit(pRgn, pClip, pXForm, NULL);
    }
    for (int i = 0; i < m_nPoints; ++i)
        m_pPoints[i] = Transform(m_pPoints[i], pRgn, pClip, pXForm, pOffset);
    return 0;
}

// Children are drawn first, so this stroke's own curve lies on top of them. The device context's
// current pen is used.
void CBezier::Paint(CDC* pDC)
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CBezier* pChild = m_children.GetNext(pos);
        if (pChild != NULL)
            pChild->Paint(pDC);
    }
    if (pDC != NULL && m_pDisplay != NULL && m_nPoints > 0)
        pDC->PolyBezier(m_pDisplay, m_nPoints);
}
