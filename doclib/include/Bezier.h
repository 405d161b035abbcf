// Line art: strokes of cubic Bezier segments (CBezier) and the typed,
// non-owning stroke list (CListBezier) that a line-art stream archives.
//
// Archive form of a stroke: attribute DWORD, point count LONG, child count
// LONG, the stored points (x, y as LONGs), then each child in the same form
// without class information.  A list is the framework's object-list form:
// the count, then each stroke as an object ("CBezier", schema 1).
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxwin.h>

#include "QuireDExport.h"
#include "TypedList.h"

class CBezier;

// Shallow list of stroke pointers; never owns its strokes.
class QUIRED_API CListBezier : public CQuireTypedList<CBezier>
{
    DECLARE_SERIAL(CListBezier)

public:
    CListBezier();
    CListBezier(const CListBezier& other);
    virtual ~CListBezier();

    CListBezier& operator=(const CListBezier& other);
    void Copy(const CListBezier& other);

    // Storing: the object-list form.  Loading: the same form, but every
    // entry must be a new CBezier (no null, no repeated or foreign object);
    // on any failure the strokes this call made are deleted again, the list
    // is left as it was and the CArchiveException* is passed on.
    virtual void Serialize(CArchive& ar);
};

class QUIRED_API CBezier : public CObject
{
    DECLARE_SERIAL(CBezier)

public:
    // Deepest child nesting a stream may hold (a top stroke is depth 0).
    enum { MaxDepth = 64 };

    CBezier();
    virtual ~CBezier();   // frees the points, deletes the children

    CBezier(const CBezier&) = delete;
    CBezier& operator=(const CBezier&) = delete;

    // Bad counts, nesting deeper than MaxDepth or data cut short throw
    // CArchiveException*; the stroke is then left without points or children.
    virtual void Serialize(CArchive& ar);

    // Display points from the stored ones; scale = zoom percent x dpi per
    // direction.  Any argument may be NULL (its step is skipped).  → 0.
    int Format(CSize scale, const CRgn* pRgn, const CRect* pClip,
               const XFORM* pXForm, const CPoint* pOffset);
    // The same steps without scaling, written back into the stored points.
    int Commit(const CRgn* pRgn, const CRect* pClip, const XFORM* pXForm,
               const CPoint* pOffset);
    // Children first, then one PolyBezier over the display points.
    void Paint(CDC* pDC);

    DWORD GetAttribute() const { return m_dwAttr; }
    void SetAttribute(DWORD dwAttr) { m_dwAttr = dwAttr; }
    int GetPointCount() const { return m_nPoints; }
    const POINT* GetPoints() const { return m_pPoints; }          // document units
    const POINT* GetDisplayPoints() const { return m_pDisplay; }  // device units
    // Replaces the stored points (display points are reset to 0, 0).
    void SetPoints(const POINT* pPoints, int nCount);
    // The children; the stroke owns what is listed here.
    CListBezier& GetChildren() { return m_children; }
    const CListBezier& GetChildren() const { return m_children; }

protected:
    void SerializeAt(CArchive& ar, int nDepth);
    void FreeAll();
    POINT Transform(POINT pt, const CRgn* pRgn, const CRect* pClip, const XFORM* pXForm,
                    const CPoint* pOffset) const;

    CListBezier m_children;
    POINT* m_pDisplay;
    POINT* m_pPoints;
    DWORD m_dwAttr;
    int m_nPoints;
};
