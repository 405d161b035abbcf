// Nodes of the document tree and the phase protocol.  Every phase (format,
// paint, event, split, join, clipboard copy) runs the same way at each node:
// the observers and then the active behaviours see the phase first, head to
// tail, until one claims it; unless one did, the node does its own work (the
// operation whose name ends in Node); then the behaviours examined see it
// again in reverse order.  Commit runs every hook and deletes the behaviours
// whose hook reports their edit applied.
//
// Units: document space is 1/1440 inch; a device coordinate is the
// transformed, origin-offset document value times zoom percent times dots
// per inch over 144000.
#pragma once

#include <afx.h>
#include <afxwin.h>
#include <Attributes.h>

#include "ClassLibExport.h"
#include "EngineLists.h"
#include "Behavior.h"

class CContextListener;
class CDIB;
class CIDEGINode;
class CIDEGINodePage;
class CIDEGINodeRoot;
class CIDEGLeaf;
class CMediaAdaptor;
class CMetaFileDC;

// State of dirty-range marking.
enum IDEGMarkDirtyState
{
    IDEG_BEFORE_RANGE = 0,
    IDEG_IN_RANGE = 1,
    IDEG_AFTER_RANGE = 2
};

class CLASSLIB_API CIDEG : public CEventListener
{
    DECLARE_SERIAL(CIDEG)
    friend class CBehavior;

public:
    CIDEG();
    CIDEG(const char* name, CAttributes* pAttrs);
    CIDEG(const CIDEG& other);
    virtual ~CIDEG();

    // Structure
    CBehavior* GetOwner() const { return m_pOwner; }
    void SetOwner(CBehavior* pOwner);
    CIDEGINode* GetParent() const { return m_pParent; }
    void SetParent(CIDEGINode* pParent) { m_pParent = pParent; }

    // Geometry and state
    BOOL GetReformatFlag() const { return (m_dwDirty & 1) != 0; }
    void SetReformatFlag(BOOL bFlag);
    CRect GetBoundingBox() const { return m_rectDevice; }
    void SetBoundingBox(CRect rect) { m_rectDevice = rect; }
    CRect GetDocumentRect() const { return m_rectDocument; }
    void SetDocumentRect(const RECT& rect) { m_rectDocument = rect; }
    BOOL IsClipped() const { return m_dwClipped != 0; }

    // Attributes
    CAttributes* GetAttrs() { return &m_attributes; }
    BOOL GetAttr(const char* name, CString& value) const;
    void PutAttr(const char* name, const char* value);
    void SetName(CString name) { m_strName = name; }
    const CString& GetElementName() const { return m_strName; }

    // Behaviours (not owned)
    void AddObserver(CBehavior* pBehavior);
    BOOL RemoveObserver(CBehavior* pBehavior);
    void InsertActive(CBehavior* pBehavior, BOOL bAfter);
    BOOL RemoveActive(CBehavior* pBehavior);
    const CListBehavior& GetObservers() const { return m_observers; }
    const CListBehavior& GetActive() const { return m_active; }

    // Navigation in document order
    CIDEGLeaf* Next();
    CIDEGLeaf* Prev();
    // The next (previous) node at this node's depth, looking no further up
    // than nLevels ancestors (0 or less: up to the root).
    CIDEG* Next(int nLevels);
    CIDEG* Prev(int nLevels);
    // The node nLevels below along the first (last) children; NULL when a
    // level is missing.
    CIDEG* First(int nLevels);
    CIDEG* Last(int nLevels);
    CIDEG* CommonAncestor(CIDEG* pOther);
    int Compare(CIDEG* pOther);
    int GetDepth() const;

    void MarkDirtyTo(CIDEG* pTo);
    void Repaint();

    // Virtual operations
    virtual void Copy(const CIDEG& other);
    virtual CIDEGLeaf* First();
    virtual CIDEGLeaf* Last();
    virtual BOOL ContainsText();
    virtual int Format(CGraphicsContext* pContext, BOOL bForce);
    virtual int FormatNode(CGraphicsContext* pContext, int nForce);
    virtual void Paint(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext);
    virtual void PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopy(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                        CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection);
    virtual void CBCopyNode(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                            CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection);
    virtual void Move(UINT nPage);
    virtual void MoveNode(UINT nPage);
    virtual BOOL Event(CCodexEvent* pEvent);
    virtual BOOL EventNode(CCodexEvent* pEvent);
    virtual int Split(UINT nAt, int nRows, CIDEG* pNewNode);
    virtual int SplitNode(UINT nAt, int nRows, CIDEG* pNewNode);
    virtual int Join(CIDEG* pOther, int nFlag);
    virtual int JoinNode(CIDEG* pOther, int nFlag);
    virtual CIDEG* FindNode(CPoint* pPoint, UINT nSlop);
    virtual void PreDeleteNode(CIDEG* pNode);
    virtual CDIB* GetThumbnail();
    virtual CIDEGINodeRoot* GetRoot();
    virtual UINT GetParentPageNumber();
    virtual CIDEGINodePage* GetParentPage();
    virtual CIDEGINodePage* GetFirstPage();
    virtual CIDEGINodePage* GetLastPage();
    virtual CMediaAdaptor* GetMediaAdaptor();
    virtual int Commit(CGraphicsContext* pContext);
    virtual int CommitNode(CGraphicsContext* pContext);
    virtual void GetXPath(CString& path);
    virtual CIDEG* FindFromXPath(const char* path);
    virtual CString GetName();
    virtual int ChildNum();
    virtual void MarkDirty();
    virtual void MarkDirtyDown();
    virtual void MarkDirtyRange(IDEGMarkDirtyState& state, CIDEG* pFrom, CIDEG* pTo);

    // CEventListener
    virtual CCodexDoc* GetDocument();
    virtual void Serialize(CArchive& ar);

    // A behaviour linked to this node is being destroyed: drop every pointer
    // to it (the link itself is taken away by the caller).
    virtual void ForgetBehavior(CBehavior* pBehavior);

protected:
    void IDEG_init();
    // Layout of format step 3 and the cut of commit: the document rectangle
    // with the context's clip-out region and crop rectangle applied.
    CRect ClipDocumentRect(CGraphicsContext* pContext);
    // Format's own work: the device rectangle, then FormatNode.
    int FormatOwnWork(CGraphicsContext* pContext, BOOL bForce);
    BOOL HasDirtyChild();

    CString m_strName;
    CIDEGINode* m_pParent;
    CBehavior* m_pOwner;
    CRect m_rectDocument;
    CRect m_rectDevice;
    CAttributes m_attributes;
    CListBehavior m_observers;
    DWORD m_dwDirty;
    CListBehavior m_active;
    DWORD m_dwClipped;

private:
    CListBehavior m_links;   // behaviours linked to this node, one entry a link
};

class CLASSLIB_API CIDEGINode : public CIDEG
{
    DECLARE_SERIAL(CIDEGINode)

public:
    CIDEGINode();
    CIDEGINode(const char* name, CAttributes* pAttrs);
    CIDEGINode(const CIDEGINode& other);   // the node part, no children
    virtual ~CIDEGINode();

    void AddChild(CIDEG* pChild);
    void DelChild(CIDEG* pChild);
    void InsertChild(CIDEG* pChild, CIDEG* pReference, BOOL bBefore);
    void MoveChild(CIDEG* pChild, CIDEG* pReference, BOOL bBefore);
    CIDEG* GetChild(int nIndex);
    int GetChildIndex(CIDEG* pChild);
    CListIDEG* GetChildren() { return &m_children; }
    int CountChildren() const { return (int)m_children.GetCount(); }

    using CIDEG::First;
    using CIDEG::Last;
    virtual CIDEGLeaf* First();
    virtual CIDEGLeaf* Last();
    virtual BOOL ContainsText();
    virtual int FormatNode(CGraphicsContext* pContext, int nForce);
    virtual void PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext);
    virtual void CBCopyNode(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                            CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection);
    virtual void MoveNode(UINT nPage);
    virtual BOOL EventNode(CCodexEvent* pEvent);
    virtual int SplitNode(UINT nAt, int nRows, CIDEG* pNewNode);
    virtual int JoinNode(CIDEG* pOther, int nFlag);
    virtual CIDEG* FindNode(CPoint* pPoint, UINT nSlop);
    virtual int CommitNode(CGraphicsContext* pContext);
    virtual CIDEG* FindFromXPath(const char* path);
    virtual void MarkDirtyDown();
    virtual void MarkDirtyRange(IDEGMarkDirtyState& state, CIDEG* pFrom, CIDEG* pTo);
    virtual void Serialize(CArchive& ar);

protected:
    // The first (last) leaf below, passing over subtrees without leaves.
    CIDEGLeaf* EdgeLeaf(BOOL bFirst);
    // Children crossing the line of a split must be copyable (through
    // their run-time class) all the way down, or the split changes nothing.
    BOOL CanSplitChildren(UINT nAt, int nRows);
    // Paint or clipboard-copy the children whose device rectangles are
    // empty or meet the update rectangle.
    void PaintChildren(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext);
    void CBCopyChildren(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                        CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection);

    CListIDEG m_children;
};
