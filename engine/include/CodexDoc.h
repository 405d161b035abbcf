// The viewer's document: one open Quire document with the opened file and
// its working copy, the root of the document tree, the layers, the undo
// records, the selection, the caret and the dynamic menu tree, with the
// teardown order of Engine.h.  It opens (load, working copy, the hub's
// behaviours restored into layers, build, first format), formats and
// repaints through its view, routes events and commands, saves (commit,
// pages, hub, summary, a new file moved over the old one), copies and cuts
// to the clipboard and keeps the undo stack.  What the engine asks of the
// document's view (current page, zoom, repainting, cursor, popup menus)
// goes through the virtual view services below; without a view they answer
// as for a document without one.
#pragma once

#include "Behavior.h"
#include "EngineLists.h"
#include <afxwin.h>
#include <afxcoll.h>
#include <afxcmn.h>
#include <afxole.h>
#include <afxdisp.h>

class CIDEGINodeRoot;
class CIDEGINodePage;
class CIDEGINodeMenu;
class CContextListener;
class CDToolBar;
class CImageList;
class CQuire;
class CDIB;
class CManager;
class CMark;
class CUndo;
class CQuire;
class CDIB;
class CQuireXMLNode;
class CCodexView;
class CToolBar;

// The hint of a repaint: the area, in the page's device units before
// scrolling, that the other views invalidate.
class CLASSLIB_API CUpdateRect : public CObject
{
    DECLARE_DYNAMIC(CUpdateRect)
public:
    explicit CUpdateRect(const RECT& rect) : m_rect(rect) {}
    CRect m_rect;
};

enum ESelectMode { SELECTMODE_POINT = 1, SELECTMODE_SELECT = 2 };

class CLASSLIB_API CCodexDoc : public COleServerDoc
{
    DECLARE_SERIAL(CCodexDoc)

public:
    enum { MaxUndo = 500, DefaultToolBarButtons = 15 };

    CCodexDoc();
    virtual ~CCodexDoc();

    // Opening, saving and closing (the framework's document life)
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    // The opening without messages: 0, or the document library's code (5:
    // a hub that is no TESSARY).
    UINT OpenFile(LPCTSTR lpszPathName);

    // Restore of the hub's behaviours into the layers (0: done, else the
    // document library's code or 5 for a hub that is no TESSARY).
    UINT Restore();
    UINT RestoreChildren(CQuireXMLNode* pElement);
    UINT RestoreSubtree(CQuireXMLNode* pElement);
    // A new layer for a file that must open for reading (a CFileException
    // otherwise); it becomes the current layer.
    CLayer* LoadLayer(CString name, CString path, DWORD colour);
    void Build();
    void Format(CSize& dpi, int nForce);
    void Paint(CDC* pDC);
    void Move(UINT nPage);
    // The pages and the hub into the working copy (FALSE: the hub could not
    // be stored; the user was told).
    BOOL Save();

    // Leaves the in-place user interface (nothing while not in place).
    virtual void OnDeactivateUI(BOOL bUndoable);

    // OLE (CodexDocOle.cpp).  An embedded document keeps its whole Quire
    // file as the contents of the container's storage, so edits made while
    // embedded are saved with the container.
    virtual void Serialize(CArchive& ar);
    // In place, the document's view moves into the in-place frame and back.
    virtual COleIPFrameWnd* CreateInPlaceFrame(CWnd* pParentWnd);
    virtual void DestroyInPlaceFrame(COleIPFrameWnd* pFrameWnd);
    // Every manager of the SYSTEM layer loads its toolbar onto the bar of
    // the in-place frame.
    void InitializeDynamicToolBar(CDToolBar* pBar);
    // The toolbar the automation members describe: the in-place frame's
    // while in place, else the standard toolbar (0xE800) of the view's
    // frame or of the frame above it; NULL for none.
    CToolBar* GetStandardToolBar();

    // Automation (dispatch interface ICodexDoc, DISPIDs by position).
    afx_msg SCODE GetTBImgSize(long* pnX, long* pnY);
    afx_msg SCODE GetTBBttnSize(long* pnX, long* pnY);
    // The in-place toolbar's bitmap as data: the bytes of its BITMAP
    // description (bits pointer 0) followed by its bits, width and height.
    afx_msg SCODE GetTBBMPs(VARIANT* pBitmap, long* pnWidth, long* pnHeight);
    afx_msg SCODE TBItemID(long nIndex, long* pnID);
    afx_msg SCODE GetIDString(long nID, BSTR* pString);

    // Events of the view (1: handled).
    int Event(CCodexEvent* pEvent);

    // The document's first view of class CCodexView exactly (lens views,
    // whose class derives from it, never count); NULL without one.
    CCodexView* GetView() const;
    CQuire* GetOpenedFile() const { return m_pOpened; }
    CImageList* GetThumbnails() { return &m_thumbnails; }
    CDIB* GetThumbnail(int nPage);

    ESelectMode GetSelectMode() const { return m_eSelectMode; }
    void SetSelectMode(ESelectMode eMode) { m_eSelectMode = eMode; }
    CManager* GetSelectionManager() const { return m_pSelectionMan; }
    CManager* GetEditOCRManager() const { return m_pEditOCRMan; }
    void RemoveEditOCR(int nCommit);

    CString GetAttr(const char* name);
    void SetAttr(const char* name, const char* value);
    void SetAttr(const char* name, int nValue);
    void SetAttr(const char* name, UINT nValue);
    void RemoveAttr(const char* name);

    // Clipboard
    afx_msg void OnEditCopy();
    afx_msg void OnEditCut();
    afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditRedo(CCmdUI* pCmdUI);
    afx_msg void OnAnnotationProperties();

    int m_nToolBarButtonCount;   // automation property ToolBarButtonCount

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

    // Undo stack: newest first, at most MaxUndo records, owned.
    void AddUndo(CUndo* pRecord);
    CUndo* FindUndo(CEventListener* pOwner);
    // Called by an owner that is being destroyed: deletes the first record
    // of that owner, which forgets it first (rule f of Engine.h).
    BOOL RemoveUndo(CEventListener* pOwner);
    void FlushUndo();
    void OnEditUndo();
    // Does again what the last undo took back; a new edit drops what is
    // left to redo.
    void OnEditRedo();
    const CListUndo& GetUndoList() const { return m_undo; }
    const CListUndo& GetRedoList() const { return m_redo; }

    // Dynamic menu: the frame's menu merged with the tool managers' menus.
    // On entry hMenu is the frame's menu, on return the merged menu.
    void InitializeDynamicMenu(HMENU& hMenu);
    void InsertDynamicMenu(CManager* pManager);
    void RemoveDynamicMenu(CManager* pManager);
    virtual void RemoveDynamicToolBar(CManager* pManager);
    CIDEGINodeMenu* GetDynamicMenu() const { return m_pDynamicMenu; }
    const CPtrList& GetAccelerators() const { return m_accelerators; }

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
    // The opened file without writing it (it was only read), then the
    // working copy.
    void ReleaseFiles();
    // Contents and files released, and an empty root in their place.
    void ReleaseToEmptyRoot();
    // The system caret of the view at the mark's node (hidden for none).
    void ShowSystemCaret(CMark* pCaret);
    void RegisterDocumentCommands();
    void DeregisterDocumentCommands();
    // Back to an empty document: a new empty root and opened file, no
    // working copy.  Whatever an earlier document left goes first.
    void InitializeDocument();
    // The hub's document element as the viewer writes it.
    BOOL WriteHub();
    void UpdateSummaryForSave();
    // A copy of the selection over the same marks or rectangle (NULL when
    // the selection is of no kind that copies).
    CContextListener* CopySelection();
    // Puts the bitmap, metafile and text of the copy's area on the clipboard.
    BOOL CopyToClipboard(CContextListener* pCopy);

    CQuire* m_pOpened;                // owned
    CQuire* m_pCopy;                  // owned
    CManager* m_pSelectionMan;        // lent (SYSTEM owns it)
    CManager* m_pEditOCRMan;          // lent (SYSTEM owns it); always a CEditOCRMan
    CString m_path;
    CImageList m_thumbnails;          // one 100 x 100 image per page
    ESelectMode m_eSelectMode;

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
    CListUndo m_redo;                 // owned: records undone, newest first

    // In place: the view's splitter or frame moved into the in-place frame,
    // its parent before, and the view's styles before.
    virtual COleServerItem* OnGetEmbeddedItem();
    HWND m_hIPContainer;
    HWND m_hIPContainerParent;
    DWORD m_dwIPViewStyle;
    DWORD m_dwIPViewExStyle;

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};
