// Event listeners and behaviours: everything that reacts to the user or
// takes part in the phases of the document tree.  CEventListener translates
// its module's command identifiers to the message broker's global ones,
// contributes menus as trees and has an event entry; CBehavior adds the
// attributes, layer, persistence and the before and after hook of every
// phase.  CCodexEvent carries one window message through the tree.
#pragma once

#include <afx.h>
#include <afxwin.h>
#include <afxtempl.h>
#include <Attributes.h>

#include "ClassLibExport.h"
#include "EngineLists.h"

class CCodexDoc;
class CDC;
class CGraphicsContext;
class CIDEG;
class CIDEGINode;
class CIDEGINodeMenu;
class CIDEGINodePage;
class CLayer;
class CPropertyPage;
class CQuireXMLNode;
class CScrollView;
class CView;

// One window message on its way through the tree; built on the stack by the
// view (or by the engine for a capture change) and never stored.
class CLASSLIB_API CCodexEvent
{
public:
    explicit CCodexEvent(MSG* pMessage = NULL)
        : m_pMessage(pMessage), m_pPoint(NULL), m_pNode(NULL), m_pView(NULL) {}

    MSG* m_pMessage;   // the message (code, parameters, screen position)
    CPoint* m_pPoint;  // client position plus the view's scroll position
    CIDEG* m_pNode;    // the node hit by the point
    CView* m_pView;    // the view that received the message

    UINT GetMessageCode() const { return m_pMessage != NULL ? m_pMessage->message : 0; }
};

// Map from global command identifier to the listener's local one.
typedef CMap<UINT, UINT, UINT, UINT> CCommandMap;

class CLASSLIB_API CEventListener : public CCmdTarget
{
    DECLARE_SERIAL(CEventListener)

public:
    CEventListener();
    virtual ~CEventListener();

    // Command identifiers.  RegisterCmdMsg asks the broker for a global
    // identifier of (local, module) unless this listener holds one already.
    BOOL RegisterCmdMsg(UINT nLocal, HINSTANCE hModule);
    BOOL DeregisterCmdMsg(UINT nLocal);
    UINT GetGlobalID(UINT nLocal) const;
    // The local identifier behind a global one (the identifier itself
    // without a command map); 0 when the map does not hold it.
    UINT GetLocalID(UINT nGlobal) const;

    // The listener's menu and context menu as window-system menus; the
    // caller owns the menu it gets and destroys it.
    HMENU GetMenu();
    HMENU GetMenuPopup();

    // Dots per inch of a client context of the application's main window.
    static CSize GetScreenResolution();

    // A listener with registered commands sees only those, under their local
    // identifiers; without a map commands pass unchanged.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra,
                          AFX_CMDHANDLERINFO* pHandlerInfo);
    virtual void Serialize(CArchive& ar);

    virtual BOOL Event(CCodexEvent* pEvent);
    virtual CCodexDoc* GetDocument();
    virtual HICON GetCurrentCursor();
    virtual BOOL HandlePopupID(UINT nID, POINT pt);

protected:
    // The listener's contribution to the main menu and its context menu, as
    // new trees that the caller owns; none by default.
    virtual CIDEGINodeMenu* GetMenuIDEG();
    virtual CIDEGINodeMenu* GetMenuPopupIDEG();

    // Loads menu resource nID of the current resource module as a tree,
    // translates its identifiers and merges it into pTarget (created when
    // NULL); the result is pTarget.
    CIDEGINodeMenu* LoadMenu(UINT nID, CIDEGINodeMenu* pTarget);
    void ResetMenuItemIds(CIDEGINodeMenu* pTree);

    CCommandMap* m_pCommandMap;   // NULL until the first registration

    DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CBehavior : public CEventListener
{
    DECLARE_SERIAL(CBehavior)
    friend class CIDEG;

public:
    CBehavior(CAttributes* pAttrs = NULL, CLayer* pLayer = NULL);
    virtual ~CBehavior();

    CLayer* GetLayer() const { return m_pLayer; }
    void SetLayer(CLayer* pLayer) { m_pLayer = pLayer; }
    CAttributes* GetAttrs() { return &m_attributes; }

    BOOL GetAttr(const char* name, CString& value) const;
    BOOL GetAttr(const char* name, int& value) const;
    BOOL GetAttr(const char* name, UINT& value) const;
    void SetAttr(const char* name, const char* value);
    void SetAttr(const char* name, int value);
    void SetAttr(const char* name, UINT value);
    void RemoveAttr(const char* name);

    // OPTIONS child with a NAME (and VALUE when not empty) per attribute.
    void SaveOptions(CQuireXMLNode* pElement);

    // Auto-scrolling while a tool drags: one line towards a screen point
    // that lies outside the view's client area (nothing without a view).
    void UpdateScrollPosition(POINT screenPoint, CScrollView* pView);

    BOOL AreCommandsEnabled() const { return m_bCommandsEnabled; }
    CObList& GetOwnedObjects() { return m_ownedObjects; }

    // Links (rule a of Engine.h): a node and this behaviour point at each
    // other; one call per pointer, undone by one UnlinkNode.
    void LinkNode(CIDEG* pNode);
    void UnlinkNode(CIDEG* pNode);

    // CEventListener
    virtual BOOL Event(CCodexEvent* pEvent);
    virtual CCodexDoc* GetDocument();

    virtual void Initialize(CAttributes* pAttrs, CLayer* pLayer);
    virtual UINT Restore(CQuireXMLNode* pElement, CIDEGINode* pParent);
    virtual UINT Restore();
    virtual void Save(CQuireXMLNode* pParent);
    virtual void Save();
    virtual void SaveStruct(CQuireXMLNode* pElement);
    virtual void MoveNode(UINT nPage);
    virtual void BuildBefore(CIDEGINode* pRoot);
    virtual void BuildAfter(CIDEGINode* pRoot);
    virtual BOOL FormatBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL FormatAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitBefore(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL CommitAfter(CIDEG* pNode, CGraphicsContext* pContext);
    virtual BOOL PaintBefore(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL PaintBeforeEx(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL PaintAfterEx(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode);
    virtual BOOL EventBefore(CCodexEvent* pEvent);
    virtual BOOL EventAfter(CCodexEvent* pEvent);
    virtual BOOL SplitBefore(UINT nAt, int nRows, CIDEG* pNode, CIDEG* pNewNode);
    virtual BOOL SplitAfter(UINT nAt, int nRows, CIDEG* pNode, CIDEG* pNewNode);
    virtual BOOL JoinBefore(CIDEG* pOther, int nFlag);
    virtual BOOL JoinAfter(CIDEG* pNode, int nFlag);
    virtual CPropertyPage* GetPropertyPage();
    virtual int GetPriority();
    virtual void SetParentPage(CIDEGINodePage* pPage);
    virtual CIDEGINodePage* GetParentPage();
    virtual UINT GetParentPageNumber();
    virtual void Offset(POINT& distance);
    virtual void CommandControl(CBehavior* pSender, BOOL bFlag);
    virtual BOOL OnLButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnRButtonDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnRButtonUp(CCodexEvent* pEvent);
    virtual BOOL OnKeyDown(CCodexEvent* pEvent);
    virtual BOOL OnLButtonDblClk(CCodexEvent* pEvent);
    virtual BOOL OnMouseMove(CCodexEvent* pEvent);
    virtual BOOL OnCaptureChanged(CCodexEvent* pEvent);
    virtual void SelectRelease();

    // A node this behaviour is linked to is being destroyed: drop every
    // pointer to it (the link itself is taken away by the caller).
    virtual void ForgetNode(CIDEG* pNode);

protected:
    CAttributes m_attributes;
    CLayer* m_pLayer;
    HACCEL m_hAccel;
    CObList m_ownedObjects;
    BOOL m_bCommandsEnabled;

private:
    void UnlinkAll(CIDEG* pNode);

    CListIDEG m_links;   // nodes linked to this behaviour, one entry a link
};

// A snapshot of a behaviour list for one walk of a phase.  A behaviour
// destroyed while the walk runs reads as NULL from then on, so hooks may
// delete behaviours (commit does) or move them between lists (split and
// join do) without the walk touching freed memory or visiting one twice.
class CLASSLIB_API CBehaviorWalk
{
public:
    explicit CBehaviorWalk(const CListBehavior& list);
    ~CBehaviorWalk();

    int GetCount() const { return m_nCount; }
    CBehavior* operator[](int i) const { return m_ppItems[i]; }

    // Called by the behaviour's destructor.
    static void Forget(CBehavior* pBehavior);

private:
    CBehaviorWalk(const CBehaviorWalk&);
    CBehaviorWalk& operator=(const CBehaviorWalk&);

    enum { InlineSize = 8 };
    CBehavior* m_inline[InlineSize];
    CBehavior** m_ppItems;
    int m_nCount;
    CBehaviorWalk* m_pOuter;
    static CBehaviorWalk* s_pInnermost;
};
