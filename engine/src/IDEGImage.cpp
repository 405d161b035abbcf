// The leaves of a page's pictures: page bitmap, picture regions, line art.
#include "Engine.h"
#include "ClassLib.h"
#include "ContentShared.h"
#include "IDEGImage.h"
#include "MediaContent.h"
#include "PhaseWalk.h"

#include <DIB.h>
#include <afxext.h>

// Three kinds of leaf draw a page's pictures and write edits back. The bitmap leaf keeps a screen
// bitmap together with the orientation and adjustments already done to it, so formatting applies
// just the difference from the context, painting shows the result and committing puts the edits
// into the stored page. A picture region holds no pixels: it has its page painted inside its own
// rectangle. The line art leaf keeps strokes, which formatting records into a metafile and
// painting plays. Painting therefore relies on the offset, rectangles and metafile that the last
// formatting left.
IMPLEMENT_SERIAL(CIDEGLeafDIB, CIDEGLeaf, 1)
IMPLEMENT_SERIAL(CIDEGLeafImage, CIDEGLeaf, 1)
IMPLEMENT_SERIAL(CIDEGLeafLineArt, CIDEGLeaf, 1)

// Maps that add nothing leave the framework's ThisClass unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_MESSAGE_MAP(CIDEGLeafDIB, CIDEGLeaf)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIDEGLeafImage, CIDEGLeaf)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIDEGLeafLineArt, CIDEGLeaf)
END_MESSAGE_MAP()
#pragma GCC diagnostic pop

namespace
{
// A context's transform without its translation.
XFORM Untranslated(const XFORM& xform)
{
    XFORM x = xform;
    x.eDx = 0.0f;
    x.eDy = 0.0f;
    return x;
}

CRect Transformed(const XFORM& xform, CRect rect)
{
    // ApplyXForm changes the rectangle it is given, so the work is done on the by-value parameter
    // and the caller's rectangle stays as it was.
    XFORM x = xform;
    ApplyXForm(x, rect);
    return rect;
}

// Compares by value and not by pointer: m_applied holds its own copies of the context's
// operations, so the addresses differ even for the same adjustment.
BOOL SameOp(const CGraphicsOp* a, const CGraphicsOp* b)
{
    return a->m_nCode == b->m_nCode && a->m_nValue == b->m_nValue;
}
}

// ---------------------------------------------------------------------------
// CIDEGLeafDIB

void CIDEGLeafDIB::Init()
{
    m_pScreenDIB = NULL;
    m_pAdaptor = NULL;
    m_nOrientation = 0;
    m_ptImageOffset = CPoint(0, 0);
}

CIDEGLeafDIB::CIDEGLeafDIB()
{
    Init();
}

CIDEGLeafDIB::CIDEGLeafDIB(const char* name, CAttributes* pAttrs)
    : CIDEGLeaf(name, pAttrs)
{
    Init();
}

// A copy starts without bitmap, adaptor or applied adjustments. The destructor deletes
// m_pScreenDIB, so sharing the pointer would delete one bitmap twice.
CIDEGLeafDIB::CIDEGLeafDIB(const CIDEGLeafDIB& other)
    : CIDEGLeaf(other)
{
    Init();
}

CIDEGLeafDIB::~CIDEGLeafDIB()
{
    delete m_pScreenDIB;
    m_pScreenDIB = NULL;
    // The page's caches go with its bitmap leaf.  The tone table is the
    // working copy's: it stays.
    if (m_pAdaptor != NULL)
        m_pAdaptor->DeleteCaches();
    DeleteApplied();
    // The link is dropped last, because the caches above are reached through m_pAdaptor.
    SetAdaptor(NULL);
}

void CIDEGLeafDIB::SetAdaptor(CMediaAdaptorDIB* pAdaptor)
{
    stored::RelinkBehavior(this, m_pAdaptor, pAdaptor);
}

// When the behavior is this leaf's adaptor, the pointer is just cleared, with no call back into
// the adaptor. The methods here therefore test m_pAdaptor before they use it.
void CIDEGLeafDIB::ForgetBehavior(CBehavior* pBehavior)
{
    if ((CBehavior*)m_pAdaptor == pBehavior)
        m_pAdaptor = NULL;
    CIDEGLeaf::ForgetBehavior(pBehavior);
}

// Takes ownership of the bitmap and deletes the one held before. Passing the bitmap already held
// does not delete it, but still resets the orientation and the applied list, so the caller must
// hand over an image that is upright and unadjusted.
void CIDEGLeafDIB::SetScreenDIB(CDIB* pDIB)
{
    if (pDIB != m_pScreenDIB)
        delete m_pScreenDIB;
    m_pScreenDIB = pDIB;
    // A new bitmap stands upright with nothing applied (and so does none).
    m_nOrientation = 0;
    DeleteApplied();
}

void CIDEGLeafDIB::DeleteApplied()
{
    while (!m_applied.IsEmpty())
        delete m_applied.RemoveHead();
}

// Gives the turn that leads from orientation a to orientation b. Bit 2 is the mirror, the low two
// bits count quarter turns, and a mirrored start reverses the direction of the difference. From 3
// to 0 the turns are -3, which the modulo brings to 1; from 5 to 0 they are 1 and the mirror bit
// is set, giving 5, so a mirrored code undoes itself. Equal codes give 0.
int CIDEGLeafDIB::TurnCode(int a, int b)
{
    int nMirror = ((a >> 2) ^ (b >> 2)) & 1;
    int nTurns = (a & 4) ? (a & 3) - (b & 3) : (b & 3) - (a & 3);
    return (nMirror << 2) | (((nTurns % 4) + 4) % 4);
}

// Applies the operations from the given position to the end and records a copy of each. The copies
// belong to m_applied, and their order must be that of the context, because FormatNodeContent
// compares the two lists from the head. The caller makes sure there is a bitmap.
void CIDEGLeafDIB::ApplyOps(const CListGraphicsOp& ops, POSITION from)
{
    for (POSITION pos = from; pos != NULL;)
    {
        CGraphicsOp* pOp = ops.GetNext(pos);
        AdjustImage(m_pScreenDIB, *pOp);
        m_applied.AddTail(new CGraphicsOp(pOp->m_nCode, pOp->m_nValue));
    }
}

void CIDEGLeafDIB::Serialize(CArchive& ar)
{
    // The bitmap itself has no archive form (it travels as BMP data); the
    // leaf's adaptor gives it back after loading.
    CIDEGLeaf::Serialize(ar);
}

int CIDEGLeafDIB::FormatNodeContent(CGraphicsContext* pContext)
{
    // The device rectangle stays as the format computed it: an empty one
    // would never be painted, and painting restores the bitmap.
    if (m_pScreenDIB == NULL || pContext == NULL)
        return 0;
    // The translation is left out because just the distance between the transformed leaf and its
    // parent is wanted; the position itself comes from m_ptOrigin and the parent's rectangle.
    XFORM x = Untranslated(pContext->m_xform);
    CRect leaf = m_rectDocument;
    CRect parent = m_pParent != NULL ? m_pParent->GetDocumentRect() : leaf;
    CRect leafT = Transformed(x, leaf);
    CRect parentT = Transformed(x, parent);
    // Document units are 1440 to the inch and are turned into pixels of the context. With no
    // transform, origin and parent at 0 and the leaf at 1440, a resolution of 96 gives -96;
    // PaintNode adds this negative offset to go from view pixels to bitmap pixels.
    m_ptImageOffset.x = -MulDiv(pContext->m_ptOrigin.x + parent.left + leafT.left - parentT.left,
                                pContext->m_resolution.cx, 1440);
    m_ptImageOffset.y = -MulDiv(pContext->m_ptOrigin.y + parent.top + leafT.top - parentT.top,
                                pContext->m_resolution.cy, 1440);

    // The applied adjustments must be the head of the context's: where they
    // part (an adjustment taken back, or all of them), the bitmap starts
    // again from the page as it is stored and takes the context's whole
    // list; otherwise only the context's newer ones are applied.
    POSITION ctx = pContext->m_operations.GetHeadPosition();
    POSITION app = m_applied.GetHeadPosition();
    while (ctx != NULL && app != NULL)
    {
        POSITION ctxAt = ctx;
        POSITION appAt = app;
        if (!SameOp(pContext->m_operations.GetNext(ctx), m_applied.GetNext(app)))
        {
            // GetNext has already moved both positions past the pair that differs, so they are set
            // back to it. A non-NULL app after the loop then means that the bitmap carries
            // something the context does not have at that place.
            ctx = ctxAt;
            app = appAt;
            break;
        }
    }
    if (app != NULL && m_pAdaptor != NULL)
    {
        // With A and B applied and a context of A alone, B cannot be taken out of the pixels, so
        // the bitmap is fetched anew. With A applied and a context of A and B this is skipped, and
        // ctx already stands at B. The bitmap is tested again because the reload may leave none.
        m_pAdaptor->SetScreenDIB();
        if (m_pScreenDIB == NULL)
            return 0;
        ctx = pContext->m_operations.GetHeadPosition();
    }
    // The turn is worked out from the orientation the bitmap has now, so formatting again with the
    // same context gives code 0 and, with ctx at NULL, applies no operation twice.
    TurnImage(m_pScreenDIB, TurnCode(m_nOrientation, pContext->m_nOrientation));
    m_nOrientation = pContext->m_nOrientation;
    ApplyOps(pContext->m_operations, ctx);
    return 0;
}

// Draws when bit 1 of the display mode is set and the update rectangle meets the leaf. The screen
// path borrows m_pScreenDIB; the printing path gets a bitmap of its own, which must be deleted at
// the end.
void CIDEGLeafDIB::PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext)
{
    CRect meet;
    if (pDC == NULL || pContext == NULL || !(pContext->m_nDisplay & 1) ||
        m_rectDevice.IsRectEmpty() || !meet.IntersectRect(&m_rectDevice, &update) ||
        m_pAdaptor == NULL)
        return;
    CDIB* pBitmap = NULL;
    BOOL bPrinting = pDC->IsPrinting();
    if (!bPrinting)
    {
        // The leaf may have no bitmap while the page is out of view. Restore has to succeed and
        // also leave one in m_pScreenDIB, since the pointer is used right after.
        if (m_pScreenDIB == NULL && (m_pAdaptor->Restore() != 0 || m_pScreenDIB == NULL))
            return;
        pBitmap = m_pScreenDIB;
    }
    else
    {
        pBitmap = m_pAdaptor->GetPrintDIB(pDC);
        if (pBitmap == NULL)
            return;
        // The print bitmap comes without the view's edits, so the whole orientation and the full
        // applied list are repeated on it, in the order used for the screen.
        TurnImage(pBitmap, m_nOrientation);
        for (POSITION pos = m_applied.GetHeadPosition(); pos != NULL;)
            AdjustImage(pBitmap, *m_applied.GetNext(pos));
    }
    CRect source = area;
    CPoint offset = m_ptImageOffset;
    int nBitmapX = (int)pBitmap->GetXRes(), nBitmapY = (int)pBitmap->GetYRes();
    int nContextX = pContext->m_resolution.cx, nContextY = pContext->m_resolution.cy;
    // The area and the offset are in context pixels, while Display reads bitmap pixels. For a
    // bitmap of 200 and a context of 100, a left edge of 50 becomes 100. Both must be scaled
    // before they are added, and a context resolution of 0 would make the division fail.
    if ((nBitmapX != nContextX || nBitmapY != nContextY) && nContextX > 0 && nContextY > 0)
    {
        source.left = MulDiv(area.left, nBitmapX, nContextX);
        source.right = MulDiv(area.right, nBitmapX, nContextX);
        source.top = MulDiv(area.top, nBitmapY, nContextY);
        source.bottom = MulDiv(area.bottom, nBitmapY, nContextY);
        offset.x = MulDiv(offset.x, nBitmapX, nContextX);
        offset.y = MulDiv(offset.y, nBitmapY, nContextY);
    }
    source.OffsetRect(offset);
    pBitmap->Display(pDC, update, source, 0, SRCCOPY);
    if (bPrinting)
        delete pBitmap;
}

void CIDEGLeafDIB::CBCopyNode(CRect& area, CRect& update, CString&, CMetaFileDC&, CDC* pDC,
                              CGraphicsContext* pContext, CContextListener*)
{
    PaintNode(area, update, pDC, pContext);
}

// A search by point does not stop at the page bitmap, whatever the point is.
CIDEG* CIDEGLeafDIB::FindNode(CPoint*, UINT)
{
    return NULL;
}

CMediaAdaptor* CIDEGLeafDIB::GetMediaAdaptor()
{
    return m_pAdaptor;
}

// Writes the context's crop, clip-out, turn and adjustments into the stored page. It works on the
// full image from the adaptor and not on the screen bitmap, which may be scaled down. The image
// belongs to this method until SetScreenDIB takes it over.
int CIDEGLeafDIB::CommitNodeContent(CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return 0;
    BOOL bEdited = pContext->m_bCrop || pContext->m_bClipOut || pContext->m_nOrientation != 0 ||
                   !pContext->m_operations.IsEmpty();
    if (bEdited)
    {
        CDIB* pImage = m_pAdaptor != NULL ? m_pAdaptor->GetDIB(0, 0) : NULL;
        if (pImage == NULL)
            return 0;   // leaf, orientation and adjustments stay as they were
        // The region is cut out while the image still has its full extent; cropping first would
        // move the pixels under it.
        if (pContext->m_bClipOut)
            pImage->CutImage(pContext->m_rgnClipOut, 1);
        if (pContext->m_bCrop)
        {
            CRect crop = pContext->m_rectCrop;
            pImage->CropImage(crop, 1);
            m_pAdaptor->SetWord(1);
        }
        // The leaf starts at 0, 0, and what follows sees the page shifted.
        CPoint shift(-m_rectDocument.left, -m_rectDocument.top);
        // Parent, leaf and context origin move by the same amount, which keeps their places
        // relative to each other. A leaf at 720, 360 gives a shift of -720, -360 and ends at 0, 0;
        // the shift is computed before the leaf's rectangle changes.
        if (m_pParent != NULL)
        {
            CRect parent = m_pParent->GetDocumentRect();
            parent.OffsetRect(shift);
            m_pParent->SetDocumentRect(parent);
        }
        m_rectDocument.OffsetRect(shift);
        pContext->m_ptOrigin += shift;
        if (pContext->m_nOrientation != 0)
        {
            TurnImage(pImage, pContext->m_nOrientation);
            m_pAdaptor->SetWord(1);
        }
        for (POSITION pos = pContext->m_operations.GetHeadPosition(); pos != NULL;)
            AdjustImage(pImage, *pContext->m_operations.GetNext(pos));
        m_pAdaptor->SaveDIB(pImage, 0, 0);

        // The stored page changed: neither cache shows it any more.
        m_pAdaptor->DeleteCaches();
        CSize screen = CEventListener::GetScreenResolution();
        // Scaling comes after SaveDIB, so the stored page keeps its full resolution. An image of
        // 300 for a screen of 96 is reduced, one of 72 stays. The test for a positive value comes
        // before the cast, because a negative number would become a huge UINT.
        if (screen.cx > 0 && (UINT)screen.cx < pImage->GetXRes())
        {
            pImage->ScaleImage((UINT)screen.cx, (UINT)screen.cy);
            BYTE map[256];
            m_pAdaptor->ExportToneMap(map);
            pImage->EnhanceDispImage(1, map);
        }
        if (m_pScreenDIB != NULL)
            SetScreenDIB(pImage);
        else
        {
            // The page is not in view: its new look waits in the cache.
            SetScreenDIB(pImage);
            // SaveScreenDIB is given no bitmap, so the image is lent to the leaf for this call.
            // The SetScreenDIB(NULL) after it deletes the image again.
            m_pAdaptor->SaveScreenDIB();
            SetScreenDIB(NULL);
        }
    }
    if (m_pAdaptor != NULL)
        m_pAdaptor->SaveLUTOption();
    m_nOrientation = 0;
    DeleteApplied();
    return 0;
}

void CIDEGLeafDIB::MoveNodeContent(UINT nPage)
{
    if (m_pAdaptor != NULL)
        m_pAdaptor->MoveDIB(nPage);
}

// ---------------------------------------------------------------------------
// CIDEGLeafImage

CIDEGLeafImage::CIDEGLeafImage()
{
}

CIDEGLeafImage::CIDEGLeafImage(const char* name, CAttributes* pAttrs)
    : CIDEGLeaf(name, pAttrs)
{
}

CIDEGLeafImage::CIDEGLeafImage(const CIDEGLeafImage& other)
    : CIDEGLeaf(other)
{
}

CIDEGLeafImage::~CIDEGLeafImage()
{
}

int CIDEGLeafImage::FormatNodeContent(CGraphicsContext*)
{
    return 0;
}

// Paints when bit 8 of the display mode is set. The page is painted with a copied context whose
// mode is 1, so bit 8 is off in the nested painting and this method returns at its first test
// instead of calling itself without end.
void CIDEGLeafImage::PaintNodeContent(CDC* pDC, CGraphicsContext* pContext)
{
    if (pDC == NULL || pContext == NULL || !(pContext->m_nDisplay & 8))
        return;
    CIDEGINodePage* pPage = GetParentPage();
    if (pPage == NULL)
        return;
    // The page's sheet and bitmap inside the picture, whatever else the
    // display mode hides.
    CGraphicsContext copy(*pContext);
    copy.m_nDisplay = 1;
    // PaintNode takes its rectangles by non-const reference, so it gets copies and m_rectDevice
    // stays as formatted.
    CRect area = m_rectDevice;
    CRect update = m_rectDevice;
    pPage->PaintNode(area, update, pDC, &copy);
}

void CIDEGLeafImage::CBCopyNodeContent(CRect&, CRect&, CString&, CMetaFileDC&, CDC*,
                                       CGraphicsContext*, CContextListener*)
{
}

// ---------------------------------------------------------------------------
// CIDEGLeafLineArt

CIDEGLeafLineArt::CIDEGLeafLineArt()
    : m_pAdaptor(NULL), m_hPicture(NULL)
{
}

CIDEGLeafLineArt::CIDEGLeafLineArt(const char* name, CAttributes* pAttrs)
    : CIDEGLeaf(name, pAttrs), m_pAdaptor(NULL), m_hPicture(NULL)
{
}

// The copy has no strokes, adaptor or picture. Strokes and metafile are deleted by the leaf that
// holds them, so two leaves must not share them.
CIDEGLeafLineArt::CIDEGLeafLineArt(const CIDEGLeafLineArt& other)
    : CIDEGLeaf(other), m_pAdaptor(NULL), m_hPicture(NULL)
{
}

CIDEGLeafLineArt::~CIDEGLeafLineArt()
{
    DeleteStrokes();
    if (m_hPicture != NULL)
        ::DeleteEnhMetaFile(m_hPicture);
    m_hPicture = NULL;
    SetAdaptor(NULL);
}

void CIDEGLeafLineArt::DeleteStrokes()
{
    while (!m_strokes.IsEmpty())
        delete m_strokes.RemoveHead();
}

void CIDEGLeafLineArt::SetAdaptor(CMediaAdaptor* pAdaptor)
{
    stored::RelinkBehavior(this, m_pAdaptor, pAdaptor);
}

void CIDEGLeafLineArt::ForgetBehavior(CBehavior* pBehavior)
{
    if ((CBehavior*)m_pAdaptor == pBehavior)
        m_pAdaptor = NULL;
    CIDEGLeaf::ForgetBehavior(pBehavior);
}

CMediaAdaptor* CIDEGLeafLineArt::GetMediaAdaptor()
{
    return m_pAdaptor;
}

// Strokes held before loading are deleted, so that they neither leak nor mix with the loaded ones.
// The picture is not archived; the next FormatNodeContent records it from the strokes.
void CIDEGLeafLineArt::Serialize(CArchive& ar)
{
    CIDEGLeaf::Serialize(ar);
    if (!ar.IsStoring())
        DeleteStrokes();
    m_strokes.Serialize(ar);
}

// All strokes go into one path that is outlined and filled in a single step. With the alternate
// mode, an area enclosed twice is left open, so a contour inside another makes a hole. The colour
// is the low 24 bits of the last stroke's attribute, or black without strokes: 0x120000FF gives
// 0x0000FF, which is red.
void CIDEGLeafLineArt::PaintBezier(CDC* pDC)
{
    if (pDC == NULL)
        return;
    COLORREF colour = RGB(0, 0, 0);
    if (!m_strokes.IsEmpty())
        colour = (COLORREF)(m_strokes.GetTail()->GetAttribute() & 0x00FFFFFF);
    int nSaved = pDC->SaveDC();
    pDC->SetPolyFillMode(ALTERNATE);
    pDC->BeginPath();
    for (POSITION pos = m_strokes.GetHeadPosition(); pos != NULL;)
        m_strokes.GetNext(pos)->Paint(pDC);
    pDC->EndPath();
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    pDC->SelectObject(&pen);
    pDC->SelectObject(&brush);
    pDC->StrokeAndFillPath();
    // Restoring the context deselects the pen and brush before they are destroyed at the end of
    // the method.
    pDC->RestoreDC(nSaved);
}

int CIDEGLeafLineArt::FormatNodeContent(CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return 0;
    CSize scale(pContext->m_zoom.cx * pContext->m_resolution.cx,
                pContext->m_zoom.cy * pContext->m_resolution.cy);
    for (POSITION pos = m_strokes.GetHeadPosition(); pos != NULL;)
        m_strokes.GetNext(pos)->Format(scale, pContext->m_bClipOut ? &pContext->m_rgnClipOut : NULL,
                                       pContext->m_bCrop ? &pContext->m_rectCrop : NULL,
                                       &pContext->m_xform, &pContext->m_ptOrigin);
    if (m_hPicture != NULL)
        ::DeleteEnhMetaFile(m_hPicture);
    // Cleared before recording, so that a failed CreateEnhanced leaves NULL, which
    // PaintNodeContent skips, and not a deleted handle.
    m_hPicture = NULL;
    // Recorded against the view (the screen without one); the frame is the
    // leaf's rectangle, so that playing the picture into that rectangle puts
    // every stroke back where it was drawn.
    stored::CScopedWindowDC reference(stored::ViewWindowOf(GetDocument()));
    CDC* pRef = reference.Get();
    CRect frame(0, 0, 0, 0);
    if (pRef != NULL && !m_rectDevice.IsRectEmpty())
    {
        // The frame of an enhanced metafile is given in hundredths of a millimetre. On a device
        // 320 mm and 1280 pixels wide, pixel 640 becomes 640 * 32000 / 1280 = 16000, or 160 mm. If
        // the frame stays empty, NULL is passed and GDI takes the bounds of what was drawn.
        int nWidthMM = pRef->GetDeviceCaps(HORZSIZE), nWidthPx = pRef->GetDeviceCaps(HORZRES);
        int nHeightMM = pRef->GetDeviceCaps(VERTSIZE), nHeightPx = pRef->GetDeviceCaps(VERTRES);
        if (nWidthPx > 0 && nHeightPx > 0)
            frame.SetRect(MulDiv(m_rectDevice.left, nWidthMM * 100, nWidthPx),
                          MulDiv(m_rectDevice.top, nHeightMM * 100, nHeightPx),
                          MulDiv(m_rectDevice.right, nWidthMM * 100, nWidthPx),
                          MulDiv(m_rectDevice.bottom, nHeightMM * 100, nHeightPx));
    }
    CMetaFileDC metafile;
    if (metafile.CreateEnhanced(pRef, NULL, frame.IsRectEmpty() ? NULL : &frame, ""))
    {
        PaintBezier(&metafile);
        m_hPicture = metafile.CloseEnhanced();
    }
    return 0;
}

void CIDEGLeafLineArt::PaintNodeContent(CDC* pDC, CGraphicsContext* pContext)
{
    if (pDC == NULL || pContext == NULL || !(pContext->m_nDisplay & 4) || m_hPicture == NULL)
        return;
    CRect rect = m_rectDevice;
    pDC->PlayMetaFile(m_hPicture, &rect);
}

// Commits the strokes in order and stops at the first that returns nonzero; the later ones are
// then not committed. The result 1 tells the caller that the leaf is not to stay.
int CIDEGLeafLineArt::CommitNodeContent(CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return 0;
    int nResult = 0;
    for (POSITION pos = m_strokes.GetHeadPosition(); pos != NULL && nResult == 0;)
        if (m_strokes.GetNext(pos)->Commit(pContext->m_bClipOut ? &pContext->m_rgnClipOut : NULL,
                                           pContext->m_bCrop ? &pContext->m_rectCrop : NULL,
                                           &pContext->m_xform, &pContext->m_ptOrigin) != 0)
            nResult = 1;
    // The leaf goes, and its strokes with it: so does their stream.
    CMediaAdaptorLineArt* pAdaptor = KindOf<CMediaAdaptorLineArt>(m_pAdaptor);
    if (nResult != 0 && pAdaptor != NULL)
        pAdaptor->DropStream();
    return nResult;
}

// The strokes go into the metafile when the selection is a CSpan or this leaf lies inside it.
// Painting to pDC does not depend on the selection.
void CIDEGLeafLineArt::CBCopyNodeContent(CRect&, CRect&, CString&, CMetaFileDC& metafile,
                                         CDC* pDC, CGraphicsContext* pContext,
                                         CContextListener* pSelection)
{
    if (pSelection != NULL)
    {
        // The document passes an unattached copy of its selection: it ends
        // as it came.
        BOOL bAttachedHere = !pSelection->IsAttached();
        if (bAttachedHere)
            pSelection->Attach();
        if (KindOf<CSpan>(pSelection) != NULL || pSelection->IsInside(this, 0, 1))
            PaintBezier(&metafile);
        if (bAttachedHere && pSelection->IsAttached())
            pSelection->Remove();
    }
    PaintNodeContent(pDC, pContext);
}

void CIDEGLeafLineArt::SplitNodeContent(UINT, int, CIDEG*)
{
}

// Moves the other leaf's strokes here without copying them, so the other has none left to delete.
// With own strokes C, D and incoming A, B, a set flag moves B and then A to the head and gives A,
// B, C, D; without it the result is C, D, A, B.
void CIDEGLeafLineArt::JoinNodeContent(CIDEG* pOther, int nFlag)
{
    CIDEGLeafLineArt* pArt = KindOf<CIDEGLeafLineArt>(pOther);
    // Joining a leaf to itself would not end: each stroke taken off the list would go back onto
    // it.
    if (pArt == NULL || pArt == this)
        return;
    if (nFlag)
    {
        // In front, keeping their order.
        while (!pArt->m_strokes.IsEmpty())
            m_strokes.AddHead(pArt->m_strokes.RemoveTail());
    }
    else
    {
        while (!pArt->m_strokes.IsEmpty())
            m_strokes.AddTail(pArt->m_strokes.RemoveHead());
    }
    // The strokes are this leaf's now; the other's stream holds nothing.
    CMediaAdaptorLineArt* pAdaptor = KindOf<CMediaAdaptorLineArt>(pArt->m_pAdaptor);
    if (pAdaptor != NULL)
        pAdaptor->DropStream();
    MarkDirty();
}
