// Graphics context of one pass over the tree.
#include "Engine.h"

// Holds the drawing state for a pass: zoom, resolution, crop, clip-out region, transform,
// operations and listeners. The operations form a stack of heap objects that the context owns,
// while the listeners are borrowed pointers kept in priority order. Both constructors set defaults
// through Setup, and copying then overwrites part of them.
IMPLEMENT_DYNCREATE(CGraphicsOp, CObject)
IMPLEMENT_SERIAL(CGraphicsContext, CObject, 1)

CGraphicsContext::CGraphicsContext()
{
    // The region must exist before Setup, which only reshapes it with SetRectRgn.
    m_rgnClipOut.CreateRectRgn(0, 0, 0, 0);
    Setup();
}

CGraphicsContext::CGraphicsContext(const CGraphicsContext& other)
    : CObject()
{
    m_rgnClipOut.CreateRectRgn(0, 0, 0, 0);
    Setup();
    Copy(other);
}

CGraphicsContext::~CGraphicsContext()
{
    m_listeners.RemoveAll();
    RemoveAllOps();
    m_paintExtensions.RemoveAll();
}

CGraphicsContext& CGraphicsContext::operator=(const CGraphicsContext& other)
{
    Copy(other);
    return *this;
}

void CGraphicsContext::Setup()
{
    m_nDepth = 0;
    m_bCrop = FALSE;
    m_rectCrop.SetRectEmpty();
    m_ptCropOffset = CPoint(0, 0);
    m_bClipOut = FALSE;
    m_rgnClipOut.SetRectRgn(0, 0, 0, 0);
    m_ptOrigin = CPoint(0, 0);
    m_zoom = CSize(100, 100);
    m_lastZoom = CSize(100, 100);
    m_resolution = CEventListener::GetScreenResolution();
    m_xform.eM11 = 1.0f;
    m_xform.eM12 = 0.0f;
    m_xform.eM21 = 0.0f;
    m_xform.eM22 = 1.0f;
    m_xform.eDx = 0.0f;
    m_xform.eDy = 0.0f;
    m_nRotation = 0;
    m_nDisplay = 1;
    m_nOrientation = 0;
    m_listeners.RemoveAll();
    RemoveAllOps();
    m_paintExtensions.RemoveAll();
}

// Depth, origin, listeners and paint extensions are not taken over: a new copy has the defaults,
// an assigned context keeps its own. The self check matters because RemoveAllOps would otherwise
// delete the operations about to be copied.
void CGraphicsContext::Copy(const CGraphicsContext& other)
{
    if (&other == this)
        return;
    m_zoom = other.m_zoom;
    m_lastZoom = other.m_lastZoom;
    m_resolution = other.m_resolution;
    m_nDisplay = other.m_nDisplay;
    m_nRotation = other.m_nRotation;
    m_nOrientation = other.m_nOrientation;
    m_bCrop = other.m_bCrop;
    m_rectCrop = other.m_rectCrop;
    m_ptCropOffset = other.m_ptCropOffset;
    m_bClipOut = other.m_bClipOut;
    m_rgnClipOut.CopyRgn(const_cast<CRgn*>(&other.m_rgnClipOut));
    m_xform = other.m_xform;
    // The operations become exactly the other's: an assignment onto a
    // context that has some must not add to them.
    RemoveAllOps();
    POSITION pos = other.m_operations.GetHeadPosition();
    while (pos != NULL)
    {
        CGraphicsOp* pOp = other.m_operations.GetNext(pos);
        // Each operation is duplicated, since both contexts delete their own.
        m_operations.AddTail(new CGraphicsOp(pOp->m_nCode, pOp->m_nValue));
    }
}

void CGraphicsContext::AddListener(CContextListener* pListener)
{
    if (pListener == NULL)
        return;
    int nPriority = pListener->GetPriority();
    POSITION pos = m_listeners.GetHeadPosition();
    while (pos != NULL)
    {
        POSITION cur = pos;
        // The strict comparison puts a newcomer after those of equal priority: adding a 3 to 1, 3,
        // 5 places it just before the 5.
        if (m_listeners.GetNext(pos)->GetPriority() > nPriority)
        {
            m_listeners.InsertBefore(cur, pListener);
            return;
        }
    }
    m_listeners.AddTail(pListener);
}

void CGraphicsContext::RemoveListener(CContextListener* pListener)
{
    POSITION pos = m_listeners.Find(pListener);
    if (pos != NULL)
        m_listeners.RemoveAt(pos);
}

void CGraphicsContext::PushOp(int nCode, int nValue)
{
    m_operations.AddTail(new CGraphicsOp(nCode, nValue));
}

// Removes the operation pushed last; on an empty stack it does nothing.
void CGraphicsContext::PopOp()
{
    if (!m_operations.IsEmpty())
        delete m_operations.RemoveTail();
}

void CGraphicsContext::RemoveAllOps()
{
    while (!m_operations.IsEmpty())
        delete m_operations.RemoveHead();
}

// Nothing is archived, so a context read back has only its defaults.
void CGraphicsContext::Serialize(CArchive&)
{
}
