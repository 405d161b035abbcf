// The document as the engine sees it: the owner of the root, the layers,
// the undo records, the selection, the caret and the dynamic menu tree, with
// the teardown order of Engine.h.  What the engine asks of the document's
// view (current page, zoom, repainting, cursor, popup menus) goes through
// the virtual view services below, whose defaults are those of a document
// without a view.
#pragma once

#include "Behavior.h"
#include "EngineLists.h"
#include <afxcoll.h>

class CIDEGINodeRoot;
class CIDEGINodePage;
class CIDEGINodeMenu;
class CContextListener;
class CDToolBar;
class CImageList;
class CQuire;
class CManager;
class CMark;
class CUndo;

enum ESelectMode { SELECTMODE_POINT = 1, SELECTMODE_SELECT = 2 };

class CLASSLIB_API CCodexDoc : public CCmdTarget
{
    DECLARE_DYNCREATE(CCodexDoc)

public:
    enum { MaxUndo = 500 };

    CCodexDoc();
    virtual ~CCodexDoc();

    // Tree and pages
    CIDEGINodeRoot* GetRoot() const { return m_pRoot; }
    CIDEGINodePage* GetPage(int nPage);
    CIDEGINodePage* GetPage();
    CAttributes* GetAttrs() { return &m_attributes; }

    // Layers (the document owns them)
    void AddLayer(CLayer* pLayer);
    void PushLayer(CLayer* pLayer);
    void PopLayer();
    CLayer* GetLayer(const char* name);
    CListLayer GetLayers() const { return m_layers; }
    CLayer* GetCurrentLayer() const { return m_pCurrentLayer; }
    void SetCurrentLayer(CLayer* pLayer) { m_pCurrentLayer = pLayer; }

    // Selection, caret and the owner of mouse input
    CContextListener* GetSelection() const { return m_pSelection; }
    void SetSelection(CContextListener* pSelection, CView* pView);
    CMark* GetCaret() const { return m_pCaret; }
    void SetCaret(CMark* pCaret);
    CEventListener* GetGrabOwner() const { return m_pGrabOwner; }
    void SetGrabOwner(CEventListener* pListener);
    ESelectMode GetSelectMode() const { return m_eSelectMode; }
    void SetSelectMode(ESelectMode eMode) { m_eSelectMode = eMode; }

    // Undo stack: newest first, at most MaxUndo records, owned.
    void AddUndo(CUndo* pRecord);
    CUndo* FindUndo(CEventListener* pOwner);
    // Called by an owner that is being destroyed: deletes the first record
    // of that owner, which forgets it first (rule f of Engine.h).
    BOOL RemoveUndo(CEventListener* pOwner);
    void FlushUndo();
    void OnEditUndo();
    const CListUndo& GetUndoList() const { return m_undo; }

    // Dynamic menu: the frame's menu merged with the tool managers' menus.
    // On entry hMenu is the frame's menu, on return the merged menu.
    void InitializeDynamicMenu(HMENU& hMenu);
    void InsertDynamicMenu(CManager* pManager);
    void RemoveDynamicMenu(CManager* pManager);
    virtual void RemoveDynamicToolBar(CManager* pManager);
    CIDEGINodeMenu* GetDynamicMenu() const { return m_pDynamicMenu; }
    const CPtrList& GetAccelerators() const { return m_accelerators; }

    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // View services.
    virtual UINT GetPageNumber();            // current page, 0 without view
    virtual UINT GetPageCount();             // 0 without a working copy
    virtual BOOL GetViewZoom(CSize& zoom, CSize& lastZoom);   // FALSE: no view
    virtual void Repaint(CRect* pRect, long lHint);           // nothing: no view
    virtual void Format(int nForce);         // nothing formatted without view
    virtual void SetViewCursor();
    // Shows a context menu at a device point of the view and answers the
    // command chosen (0: none).
    virtual UINT TrackPopupMenu(HMENU hMenu, CPoint devicePoint, CView* pView);
    // The seam of the merged toolbar: the main frame's standard toolbar that
    // the tool managers merge their buttons into (NULL: no frame), and the
    // frame's new layout after a change.
    virtual CDToolBar* GetMainToolBar();
    virtual void RecalcFrameLayout();

    // What the stored content of the pages needs.  The working copy that
    // every read and write of pages goes to (NULL: none) and the path of the
    // opened file.
    virtual CQuire* GetWorkingCopy();
    virtual CString GetDocumentPath();
    // The view's window (NULL without a view: device contexts for measuring
    // text and recording metafiles are then the screen's).
    virtual HWND GetViewWindow();
    // The page bar's thumbnails, one image per page (NULL: none), and the
    // repaint of the page bar after one changed.
    virtual CImageList* GetThumbnailList();
    virtual void InvalidatePageBar();
    // The main frame's status text and the view's current cursor.
    virtual void SetStatusText(const char* text);
    virtual void SetCurrentCursor(HCURSOR hCursor);

    // A context menu tracked at a screen point, owned by the main window.
    static UINT TrackMenu(HMENU hMenu, CPoint screenPoint);

    // Closing: everything the document owns goes, in the order of Engine.h.
    void ReleaseContents();

protected:
    void ReleaseContributions();

    CIDEGINodeRoot* m_pRoot;
    CAttributes m_attributes;
    CListLayer m_layers;          // owned
    CListLayer m_layerStack;      // head = top; not owned
    CLayer* m_pCurrentLayer;
    CLayer* m_pSystemLayer;
    CEventListener* m_pGrabOwner;
    CContextListener* m_pSelection;   // owned
    CMark* m_pCaret;                  // owned
    CIDEGINodeMenu* m_pDynamicMenu;   // owned; also a child of the root
    CPtrList m_accelerators;          // HACCEL, owned by their managers
    CMapPtrToPtr m_contributions;     // manager -> the menu it merged in, owned
    CListUndo m_undo;                 // owned
    BOOL m_bModified;
    ESelectMode m_eSelectMode;
};
