// The shape of the tree: the root (lists the pages, shows the current one),
// pages (number, thumbnail, sheet, mouse capture) and the leaf base (marks,
// appearance of the covering listeners, event dispatch, content slots).
#pragma once

#include "IDEG.h"

class CDIB;
class CContextListener;

class CLASSLIB_API CIDEGINodeRoot : public CIDEGINode
{
    DECLARE_SERIAL(CIDEGINodeRoot)

public:
    CIDEGINodeRoot();
    CIDEGINodeRoot(CCodexDoc* pDoc, CAttributes* pAttrs, CBehavior* pOwner);
    CIDEGINodeRoot(const CIDEGINodeRoot& other);
    // Only detaches the children left (rule 3 of Engine.h).
    virtual ~CIDEGINodeRoot();

    CIDEGINodePage* GetPage(UINT nNumber);
    void SetDocument(CCodexDoc* pDoc) { m_pDocument = pDoc; }

    virtual CCodexDoc* GetDocument();
    virtual CIDEGINodeRoot* GetRoot();
    virtual CIDEGINodePage* GetFirstPage();
    virtual CIDEGINodePage* GetLastPage();
    virtual int FormatNode(CGraphicsContext* pContext, int nForce);
    virtual void PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNode(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                            CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection);
    virtual BOOL EventNode(CCodexEvent* pEvent);
    virtual CIDEG* FindNode(CPoint* pPoint, UINT nSlop);
    virtual int CommitNode(CGraphicsContext* pContext);
    virtual void Serialize(CArchive& ar);

protected:
    // The page the document shows, NULL without document or page.
    CIDEGINodePage* GetCurrentPage();

    CCodexDoc* m_pDocument;
};

class CLASSLIB_API CIDEGINodePage : public CIDEGINode
{
    DECLARE_SERIAL(CIDEGINodePage)

public:
    CIDEGINodePage();
    CIDEGINodePage(const char* name, CAttributes* pAttrs);
    CIDEGINodePage(const CIDEGINodePage& other);
    virtual ~CIDEGINodePage();

    UINT GetPageNumber() const { return m_nPage; }
    void SetPageNumber(UINT nPage) { m_nPage = nPage; }
    // The page takes the thumbnail over (the previous one is deleted).
    void SetThumbnail(CDIB* pThumbnail);
    CContextListener* GetCaptureOwner() const { return m_pCaptureOwner; }
    void SetCaptureOwner(CContextListener* pOwner);

    // Sends a capture-change event to the capture owner (with the wParam of
    // the mouse message it stems from).
    void NotifyCaptureChange(WPARAM wParam);

    virtual UINT GetParentPageNumber();
    virtual CIDEGINodePage* GetParentPage();
    virtual CDIB* GetThumbnail();
    virtual int FormatNode(CGraphicsContext* pContext, int nForce);
    virtual void PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNode(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                            CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection);
    virtual BOOL EventNode(CCodexEvent* pEvent);
    virtual void MoveNode(UINT nPage);
    virtual void GetXPath(CString& path);
    virtual CIDEG* FindFromXPath(const char* path);
    virtual void Serialize(CArchive& ar);
    virtual void ForgetBehavior(CBehavior* pBehavior);

protected:
    virtual CIDEGINodeMenu* GetMenuPopupIDEG();
    void UpdateThumbnail(CGraphicsContext* pContext);
    // The area rectangle in unzoomed device units.
    static CRect UnzoomArea(const CRect& area, CGraphicsContext* pContext);

    UINT m_nPage;
    CDIB* m_pThumbnail;
    CContextListener* m_pCaptureOwner;
};

class CLASSLIB_API CIDEGLeaf : public CIDEG
{
    DECLARE_SERIAL(CIDEGLeaf)

public:
    CIDEGLeaf();
    CIDEGLeaf(const char* name, CAttributes* pAttrs);
    // The node part; a copy starts without marks (rule 4 of Engine.h).
    CIDEGLeaf(const CIDEGLeaf& other);
    virtual ~CIDEGLeaf();

    CListMark* GetMarks() { return &m_marks; }
    int SubElement(int, int) { return 0; }

    using CIDEG::First;
    using CIDEG::Last;
    virtual CIDEGLeaf* First();
    virtual CIDEGLeaf* Last();
    virtual int FormatNode(CGraphicsContext* pContext, int nForce);
    virtual void PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNode(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                            CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection);
    virtual void MoveNode(UINT nPage);
    virtual BOOL EventNode(CCodexEvent* pEvent);
    virtual int SplitNode(UINT nAt, int nRows, CIDEG* pNewNode);
    virtual int JoinNode(CIDEG* pOther, int nFlag);
    virtual int CommitNode(CGraphicsContext* pContext);
    virtual void Serialize(CArchive& ar);
    virtual void ForgetBehavior(CBehavior* pBehavior);

    // Content slots of the leaf kinds.
    virtual int Size();
    virtual void SubElementCalc();
    virtual int SubElementHit(int x);
    virtual CIDEGLeaf* Find(CString& text, int nMatchCase, int nWholeWord, int nForward);
    virtual int FormatNodeContent(CGraphicsContext* pContext);
    virtual int CommitNodeContent(CGraphicsContext* pContext);
    virtual void PaintNodeContent(CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNodeContent(CRect& area, CRect& update, CString& text,
                                   CMetaFileDC& metafile, CDC* pDC,
                                   CGraphicsContext* pContext, CContextListener* pSelection);
    virtual void MoveNodeContent(UINT nPage);
    virtual void SplitNodeContent(UINT nAt, int nRows, CIDEG* pNewNode);
    virtual void JoinNodeContent(CIDEG* pOther, int nFlag);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnRButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnRButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnKeyDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDblClk(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);

protected:
    // Does this leaf match what Find looks for (text leaves search their
    // text); the base matches nothing.
    virtual BOOL Matches(const CString& text, int nMatchCase, int nWholeWord);
    // 0 when the leaf shows nothing in the update rectangle; else the saved
    // state of the device context, which the covering listeners have set up
    // for the content (the caller restores it).
    int TakeAppearance(const CRect& update, CDC* pDC, CGraphicsContext* pContext);

    CListMark m_marks;   // ascending offsets; not owned
};
