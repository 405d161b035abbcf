// Behaviours that organise the others: layers (named, coloured owners of
// behaviours in priority order), the base of the tool managers, and marks
// (a leaf and an offset, listed in the leaf in offset order).
#pragma once

#include "Behavior.h"

#include <vector>

class CDToolBar;
class CSpan;

class CLASSLIB_API CLayer : public CBehavior
{
    DECLARE_SERIAL(CLayer)

public:
    CLayer();
    CLayer(const char* name, CCodexDoc* pDoc, COLORREF colour, int nFlag);
    // Takes every behaviour out and deletes it.
    virtual ~CLayer();

    CString GetName() const;
    // Inserts by descending priority, before members of equal priority;
    // nothing when the behaviour is listed already.
    void AddBehavior(CBehavior* pBehavior);
    // Takes the behaviour out of the list (a tool manager also takes its
    // menus and toolbar buttons out of the document's); does not delete.
    void RemoveBehavior(CBehavior* pBehavior);
    CListBehavior* GetBehaviors() { return &m_behaviors; }
    void SetDocument(CCodexDoc* pDoc);
    COLORREF GetAnnoColor() const { return m_crAnnotation; }
    CFont* GetAnnoFont() { return &m_fontAnnotation; }
    int GetFlag() const { return m_nFlag; }

    virtual CCodexDoc* GetDocument();
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual void BuildAfter(CIDEGINode* pRoot);

    static CFont m_defFont;   // shared; every constructor sets it

protected:
    void InitFonts();

    CListBehavior m_behaviors;   // owned
    int m_nFlag;
    COLORREF m_crAnnotation;
    CFont m_fontAnnotation;
    CString m_strURL;
    CCodexDoc* m_pDocument;
};

// Base of the tool managers: an accelerator table and the seam through
// which a manager merges its toolbar into the frame's toolbar.
class CLASSLIB_API CManager : public CBehavior
{
    DECLARE_SERIAL(CManager)

public:
    CManager();
    explicit CManager(CLayer* pLayer);
    // Leaves its layer while it is still a manager, so that its menus and
    // toolbar buttons go with it.
    virtual ~CManager();

    // The accelerator table made from GetAcceleratorTable, once; NULL
    // without accelerators.
    HACCEL GetAccel();
    // The table if it was made, without making it.
    HACCEL PeekAccel() const { return m_hAccel; }

    // Merge the manager's toolbar into the frame's toolbar (a manager calls
    // LoadToolBar(resource, bar) with its toolbar resource; nothing by
    // default) and take it out again (by default every toolbar resource
    // that LoadToolBar(resource, bar) merged into that bar).
    virtual void LoadToolBar(CDToolBar* pFrameBar);
    virtual void RemoveToolBar(CDToolBar* pFrameBar);

    // Toolbar resource nID of the manager's module, under the manager's
    // global command identifiers, merged into the frame's toolbar with
    // bitmap nID, or its buttons taken out of it again.  Nothing without a
    // bar, without a window that holds the bar, or when a resource is
    // missing.
    void LoadToolBar(UINT nID, CDToolBar* pFrameBar);
    void RemoveToolBar(UINT nID, CDToolBar* pFrameBar);

protected:
    // A new array of accelerators (the caller frees it with delete[]) and
    // its length; none by default.
    virtual int GetAcceleratorTable(ACCEL** ppOut);

    // What each merge brought into a bar (the toolbar resource and the
    // commands as merged, separators 0): what RemoveToolBar takes out again.
    // The default RemoveToolBar needs it: a manager destroyed in its layer
    // no longer has its own override, class or commands by then.
    struct MergedToolBar
    {
        CDToolBar* pBar;
        UINT nID;
        std::vector<UINT> commands;
    };
    std::vector<MergedToolBar> m_mergedToolBars;
};

class CLASSLIB_API CMark : public CBehavior
{
    DECLARE_SERIAL(CMark)

public:
    CMark();
    CMark(CIDEG* pNode, int nOffset);
    virtual ~CMark();

    CSpan* GetOwner() const { return m_pOwner; }
    void SetOwner(CSpan* pOwner) { m_pOwner = pOwner; }
    CIDEG* GetNode() const { return m_pNode; }
    int GetOffset() const { return m_nOffset; }
    // The offset alone (a stored position waiting for its leaf).
    void SetOffset(int nOffset) { m_nOffset = nOffset; }
    BOOL IsSet() const { return m_pNode != NULL; }

    // Points the mark at a node without listing it there (it leaves the
    // list of the leaf it was in).
    void SetNode(CIDEG* pNode);
    // Lists the mark in its leaf by offset (newest first among equals).
    void Attach();
    void Remove();
    void Move(CIDEG* pNode, int nOffset);
    void Move(const CMark& other);
    // The node found by a path on a page of the root.
    void Move(const CString& path, int nPage, CIDEG* pRoot);
    // By a number of sub-elements, stepping into the neighbouring leaves.
    void Move(int nDelta);
    // Descriptors: CONTEXT (names of the node and its siblings) and TREE
    // (offset, then index/name per level up to the child of the root).
    void DescriptorFor(CAttributes& attrs);
    void Move(CAttributes& attrs, CIDEG* pTop);

    virtual void ForgetNode(CIDEG* pNode);

protected:
    CIDEG* m_pNode;    // linked, not owned
    int m_nOffset;
    CSpan* m_pOwner;
};
