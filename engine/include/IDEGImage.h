// Leaves that show the pictures of a page: the page bitmap (kept turned and
// adjusted as the graphics context asks, committed into the stored page
// image), picture regions (which show the page bitmap in their rectangle
// when the view hides it) and line art (strokes rendered into an enhanced
// metafile on every format).
#pragma once

#include "IDEGPage.h"

#include <Bezier.h>

class CDIB;
class CMediaAdaptor;
class CMediaAdaptorDIB;

class CLASSLIB_API CIDEGLeafDIB : public CIDEGLeaf
{
    DECLARE_SERIAL(CIDEGLeafDIB)

public:
    CIDEGLeafDIB();
    CIDEGLeafDIB(const char* name, CAttributes* pAttrs);
    // The node part only: a copy holds no bitmap, no operations and no
    // adaptor (each of those has one owner).
    CIDEGLeafDIB(const CIDEGLeafDIB& other);
    // Frees the screen bitmap and, through the adaptor, the page's caches.
    virtual ~CIDEGLeafDIB();

    void SetAdaptor(CMediaAdaptorDIB* pAdaptor);
    CMediaAdaptorDIB* GetAdaptor() const { return m_pAdaptor; }

    // The screen bitmap (owned).  SetScreenDIB takes a bitmap over as it
    // stands upright and unadjusted, deleting the one before; NULL drops it.
    CDIB* GetScreenDIB() const { return m_pScreenDIB; }
    void SetScreenDIB(CDIB* pDIB);
    int GetScreenOrientation() const { return m_nOrientation; }
    CPoint GetImageOffset() const { return m_ptImageOffset; }
    const CListGraphicsOp& GetAppliedOps() const { return m_applied; }
    // Upright with no adjustment applied: what a cache may keep.
    BOOL IsScreenPlain() const { return m_nOrientation == 0 && m_applied.IsEmpty(); }

    // The transformation code that turns a bitmap standing at code a so
    // that it stands at code b.
    static int TurnCode(int a, int b);

    virtual void Serialize(CArchive& ar);
    virtual void PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNode(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                            CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection);
    virtual CIDEG* FindNode(CPoint* pPoint, UINT nSlop);
    virtual CMediaAdaptor* GetMediaAdaptor();
    virtual int FormatNodeContent(CGraphicsContext* pContext);
    virtual int CommitNodeContent(CGraphicsContext* pContext);
    virtual void MoveNodeContent(UINT nPage);
    virtual void ForgetBehavior(CBehavior* pBehavior);

protected:
    void Init();
    // Applies ops to the screen bitmap and records them as applied.
    void ApplyOps(const CListGraphicsOp& ops, POSITION from);
    void DeleteApplied();

    CDIB* m_pScreenDIB;              // owned
    CMediaAdaptorDIB* m_pAdaptor;    // linked, not owned
    int m_nOrientation;
    CPoint m_ptImageOffset;
    CListGraphicsOp m_applied;       // owned

    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CIDEGLeafImage : public CIDEGLeaf
{
    DECLARE_SERIAL(CIDEGLeafImage)

public:
    CIDEGLeafImage();
    CIDEGLeafImage(const char* name, CAttributes* pAttrs);
    CIDEGLeafImage(const CIDEGLeafImage& other);
    virtual ~CIDEGLeafImage();

    virtual int FormatNodeContent(CGraphicsContext* pContext);
    virtual void PaintNodeContent(CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNodeContent(CRect& area, CRect& update, CString& text,
                                   CMetaFileDC& metafile, CDC* pDC,
                                   CGraphicsContext* pContext, CContextListener* pSelection);

    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CIDEGLeafLineArt : public CIDEGLeaf
{
    DECLARE_SERIAL(CIDEGLeafLineArt)

public:
    CIDEGLeafLineArt();
    CIDEGLeafLineArt(const char* name, CAttributes* pAttrs);
    // The node part only: a copy holds no strokes, no picture and no adaptor.
    CIDEGLeafLineArt(const CIDEGLeafLineArt& other);
    // Deletes the strokes and the picture.
    virtual ~CIDEGLeafLineArt();

    void SetAdaptor(CMediaAdaptor* pAdaptor);
    CMediaAdaptor* GetAdaptor() const { return m_pAdaptor; }
    // The strokes (owned by the leaf).
    CListBezier& GetStrokes() { return m_strokes; }
    HENHMETAFILE GetPicture() const { return m_hPicture; }

    // The strokes as one filled path in the colour of the last stroke.
    void PaintBezier(CDC* pDC);

    virtual void Serialize(CArchive& ar);
    virtual CMediaAdaptor* GetMediaAdaptor();
    virtual int FormatNodeContent(CGraphicsContext* pContext);
    virtual int CommitNodeContent(CGraphicsContext* pContext);
    virtual void PaintNodeContent(CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNodeContent(CRect& area, CRect& update, CString& text,
                                   CMetaFileDC& metafile, CDC* pDC,
                                   CGraphicsContext* pContext, CContextListener* pSelection);
    virtual void SplitNodeContent(UINT nAt, int nRows, CIDEG* pNewNode);
    virtual void JoinNodeContent(CIDEG* pOther, int nFlag);
    virtual void ForgetBehavior(CBehavior* pBehavior);

protected:
    void DeleteStrokes();

    CMediaAdaptor* m_pAdaptor;   // linked, not owned
    CListBezier m_strokes;       // owned
    HENHMETAFILE m_hPicture;     // owned

    DECLARE_MESSAGE_MAP()
};
