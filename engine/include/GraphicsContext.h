// State of one pass over the document tree (format, paint, clipboard copy
// or commit): how document units map to device units, what is cut away,
// how the page is turned, the view's display mode, the context listeners
// that colour painted leaves and the image operations pending on the page.
#pragma once

#include <afx.h>
#include <afxwin.h>

#include "ClassLibExport.h"
#include "EngineLists.h"

class CContextListener;
class CDIB;

// Codes of the pending image adjustments (the page-image commands).
enum
{
    GOP_BRIGHTNESS = 40300,
    GOP_CONTRAST = 40304,
    GOP_COLOR = 40340
};

// One pending image adjustment: code and value.
class CLASSLIB_API CGraphicsOp : public CObject
{
    DECLARE_DYNCREATE(CGraphicsOp)
public:
    CGraphicsOp(int nCode = 0, int nValue = 0) : m_nCode(nCode), m_nValue(nValue) {}
    int m_nCode;
    int m_nValue;
};

class CLASSLIB_API CGraphicsContext : public CObject
{
    DECLARE_SERIAL(CGraphicsContext)

public:
    CGraphicsContext();
    CGraphicsContext(const CGraphicsContext& other);
    virtual ~CGraphicsContext();

    CGraphicsContext& operator=(const CGraphicsContext& other);

    // Every field to its default; the resolution is read from the screen.
    void Setup();
    // The state of another context, without its origin, depth, listeners and
    // paint extensions; the operations become copies of the other's.
    void Copy(const CGraphicsContext& other);

    // The listener list stays in ascending priority; a new listener follows
    // those of equal priority.
    void AddListener(CContextListener* pListener);
    void RemoveListener(CContextListener* pListener);

    void PushOp(int nCode, int nValue);
    void PopOp();              // removes and deletes the last operation
    void RemoveAllOps();

    // Document units to device units, per axis (MulDiv by zoom x dpi over
    // 144000, rounded).
    int ToDeviceX(int v) const { return MulDiv(v, m_zoom.cx * m_resolution.cx, 144000); }
    int ToDeviceY(int v) const { return MulDiv(v, m_zoom.cy * m_resolution.cy, 144000); }

    virtual void Serialize(CArchive& ar);   // nothing is stored

    int m_nDepth;
    BOOL m_bCrop;
    CRect m_rectCrop;
    CPoint m_ptCropOffset;
    BOOL m_bClipOut;
    CRgn m_rgnClipOut;
    CPoint m_ptOrigin;
    CSize m_zoom;
    CSize m_lastZoom;
    CSize m_resolution;
    XFORM m_xform;
    int m_nRotation;
    int m_nDisplay;
    int m_nOrientation;
    CListContextListener m_listeners;
    CListGraphicsOp m_operations;   // owned
    CListBehavior m_paintExtensions;
};

// A page image turned by an orientation code (0 to 7: bit 2 mirror, bits 0
// and 1 quarter turns) and adjusted by a graphics operation.
CLASSLIB_API BOOL TurnImage(CDIB* pDIB, int nOrientation);
CLASSLIB_API BOOL AdjustImage(CDIB* pDIB, const CGraphicsOp& op);
