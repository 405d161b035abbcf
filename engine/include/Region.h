// Regions: context listeners that stand for an area of one page rather than
// a stretch of text.  CRegion keeps its area twice, in device units of the
// page as shown and in document units, and brings the two into step in
// every format pass; CRegionCut takes its area out of the page (formatting
// and committing treat it as removed, painting fills it white); CXFormRegion
// turns or mirrors a node subtree by an orientation code.
//
// Orientation codes (0 to 7): bit 2 mirror, bits 0 and 1 quarter turns to
// the right.  A code stands for its quarter turns followed by the mirror
// (a flip left to right), which is also how page images are turned
// (TurnImage); codes compose as the matrices of the transforms do.
#pragma once

#include "ContextListener.h"

class CSpan;

class CLASSLIB_API CRegion : public CContextListener
{
    DECLARE_SERIAL(CRegion)

public:
    // Empty regions, device form authoritative, no page.
    CRegion();
    // The other's layer, both its regions and its page; document form
    // authoritative.
    explicit CRegion(CRegion* pOther);
    // The word boxes strictly inside the span, in the span's layer and on
    // its page; document form authoritative.
    explicit CRegion(CSpan* pSpan);
    // A copy of a device region in a layer, no page; device form
    // authoritative.
    CRegion(CRgn& rgn, CLayer& layer);
    virtual ~CRegion();

    // Unites the boxes of node and, below it, of every node strictly inside
    // the span into both regions.
    void AddSpan(CIDEG* pNode, CSpan* pSpan);

    CRgn& GetDeviceRegion() { return m_rgnDevice; }
    CRgn& GetDocumentRegion() { return m_rgnDocument; }
    BOOL IsDeviceNewer() const { return m_bDeviceNewer; }

    // CContextListener
    virtual void Attach();
    virtual void Remove();
    virtual void Prioritize();
    virtual void Repaint();
    virtual BOOL IsInside(CIDEG* pNode, int, int nStrict);
    virtual BOOL IsInside(CPoint point, UINT nPage);
    virtual CRect GetRect();
    virtual CString GetText();
    virtual void Offset(POINT& distance);
    virtual CIDEGINodePage* GetParentPage();
    virtual void SetParentPage(CIDEGINodePage* pPage);

    // CBehavior
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pNode);
    using CBehavior::Restore;
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual int GetPriority();
    virtual void ForgetNode(CIDEG* pNode);

protected:
    // The page whose active list holds the region while it is attached.
    void SetPage(CIDEGINodePage* pPage);

    CRgn m_rgnDevice;
    CRgn m_rgnDocument;
    CIDEGINodePage* m_pPage;   // linked
    BOOL m_bDeviceNewer;
};

class CLASSLIB_API CRegionCut : public CRegion
{
    DECLARE_SERIAL(CRegionCut)

public:
    CRegionCut();
    explicit CRegionCut(CRegion* pOther);
    explicit CRegionCut(CSpan* pSpan);
    virtual ~CRegionCut();

    COLORREF GetFillColor() const { return m_crFill; }

    virtual void Attach();
    virtual void Remove();
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL FormatAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual int GetPriority();

protected:
    void Init();
    // Puts the area into the context's clip-out region, keeping what was
    // there for RestoreClipOut.
    void AddClipOut(CGraphicsContext* pContext, BOOL bCrop);
    void RestoreClipOut(CGraphicsContext* pContext);
    // The page repaints without the area, or with it again.
    void Refresh();

    COLORREF m_crFill;
    CRgn m_rgnSaved;
    BOOL m_bSavedClipOut;
};

class CLASSLIB_API CXFormRegion : public CContextListener
{
    DECLARE_SERIAL(CXFormRegion)

public:
    CXFormRegion();
    CXFormRegion(CIDEG* pNode, XFORM* pXForm, long nAngle, CLayer* pLayer);
    CXFormRegion(CIDEG* pNode, UINT nCode, CLayer* pLayer);
    virtual ~CXFormRegion();

    // Back to the identity.
    void Setup();

    CIDEG* GetNode() const { return m_pNode; }
    int GetCode() const { return m_nCode; }
    long GetAngle() const { return m_nAngle; }
    const XFORM& GetXForm() const { return m_xform; }

    // The matrix and angle of an orientation code (0 for any other value).
    static void CodeXForm(UINT nCode, XFORM& xform, long& nAngle);
    // The code of the context's code c followed by the region's code r, and
    // back: Decompose(Compose(c, r), r) == c.
    static int Compose(int c, int r);
    static int Decompose(int composed, int r);

    virtual void Attach();
    virtual void Remove();
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL FormatAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual int GetPriority();
    virtual void ForgetNode(CIDEG* pNode);

protected:
    void SetNode(CIDEG* pNode);
    void Enter(CIDEG* pNode, CGraphicsContext* pContext);
    void Leave(CGraphicsContext* pContext);

    CIDEG* m_pNode;    // linked
    XFORM m_xform;
    long m_nAngle;
    int m_nCode;
    XFORM m_saved;
};
