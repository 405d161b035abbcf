// Documents, views and frames of the framework layer: CDocument, CView and
// CScrollView, the frame windows (single, MDI frame and MDI child), the
// document templates and the document manager, the command line, the
// recent-file list and the print information.  Included by afxwin.h.
#ifndef QUIRE_AFXDOCVIEW_H
#define QUIRE_AFXDOCVIEW_H

#include "afxwin.h"
#include "afxcoll.h"

class CDocument;
class CView;
class CFrameWnd;
class CMDIFrameWnd;
class CMDIChildWnd;
class CDocTemplate;
class CControlBar;
class CDockBar;
class CSplitterWnd;
class CPrintDialog;
class CPreviewView;
struct CPrintPreviewState;

// Frame styles (class-specific bits of the frame's window style).
#define FWS_ADDTOTITLE   0x00008000L   // the title shows the active document
#define FWS_PREFIXTITLE  0x00004000L   // "Document - Application" rather than the reverse
#define FWS_SNAPTOBARS   0x00002000L

// Control-bar styles: kept by the bar (m_dwStyle), never given to its window.
#define CBRS_ALIGN_LEFT     0x1000L
#define CBRS_ALIGN_TOP      0x2000L
#define CBRS_ALIGN_RIGHT    0x4000L
#define CBRS_ALIGN_BOTTOM   0x8000L
#define CBRS_ALIGN_ANY      0xF000L
#define CBRS_BORDER_LEFT    0x0100L
#define CBRS_BORDER_TOP     0x0200L
#define CBRS_BORDER_RIGHT   0x0400L
#define CBRS_BORDER_BOTTOM  0x0800L
#define CBRS_BORDER_ANY     0x0F00L
#define CBRS_TOOLTIPS       0x0010L
#define CBRS_FLYBY          0x0020L
#define CBRS_FLOAT_MULTI    0x0040L
#define CBRS_BORDER_3D      0x0080L
#define CBRS_HIDE_INPLACE   0x0008L
#define CBRS_SIZE_DYNAMIC   0x0004L
#define CBRS_SIZE_FIXED     0x0002L
#define CBRS_FLOATING       0x0001L
#define CBRS_GRIPPER        0x00400000L
#define CBRS_ORIENT_HORZ    (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT    (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY     (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)
#define CBRS_ALL            0x0040FFFFL
#define CBRS_NOALIGN        0x00000000L
#define CBRS_LEFT           (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP            (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT          (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM         (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Restores the status line's prompt after a flyby unless a menu holds it.
#define WM_POPMESSAGESTRING 0x0375

// The style of a view made by CFrameWnd::CreateView.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// Help context bases (WinHelp numbers of commands, resources and prompts).
#define HID_BASE_COMMAND  0x00010000UL
#define HID_BASE_RESOURCE 0x00020000UL
#define HID_BASE_PROMPT   0x00030000UL

// What a frame's creation carries to its client windows.
struct CCreateContext
{
    CRuntimeClass* m_pNewViewClass;   // the view to create, or NULL
    CDocument* m_pCurrentDoc;         // its document
    CDocTemplate* m_pNewDocTemplate;  // the template that made the document
    CView* m_pLastView;               // a view to copy settings from
    CFrameWnd* m_pCurrentFrame;       // the frame the new one copies
    CCreateContext() { memset(this, 0, sizeof(*this)); }
};

// ---------------------------------------------------------------------------
// Document

class AFX_CORE_API CDocument : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    virtual ~CDocument();

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // The full path; the title becomes its file name and, when asked, the
    // path joins the recent-file list.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // Views
    virtual POSITION GetFirstViewPosition() const;
    virtual CView* GetNextView(POSITION& rPosition) const;
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // OnUpdate of every view except pSender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0L, CObject* pHint = NULL);

    // Life of the document
    virtual void DeleteContents();
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    // Writes beside the file and moves the result over it, so that a
    // failed save leaves the file as it was.
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // Closes every frame of the document, then deletes it (m_bAutoDelete).
    virtual void OnCloseDocument();
    virtual void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving,
                                         UINT nIDPDefault);
    virtual CFile* GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
    virtual void ReleaseFile(CFile* pFile, BOOL bAbort);

    // Closing frames: the last frame asks to save; PreCloseFrame runs
    // before a frame of the document goes.
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual BOOL SaveModified();
    virtual void PreCloseFrame(CFrameWnd* pFrame);

    // Menus and accelerators the document's frames use instead of the
    // template's (NULL: the template's).
    virtual HMENU GetDefaultMenu();
    virtual HACCEL GetDefaultAccelerator();

    virtual void OnChangedViewList();   // deletes the document when no view is left
    virtual void UpdateFrameCounts();   // numbers the frames ("Doc:1", "Doc:2")

    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    BOOL m_bAutoDelete;   // delete the document when its last view goes
    BOOL m_bEmbedded;     // an embedded object (no file of its own)

    // Save as (prompting for a name when lpszPathName is NULL); bReplace
    // makes the new name the document's.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();

protected:
    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate;
    CPtrList m_viewList;
    BOOL m_bModified;

    afx_msg void OnFileClose();
    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();

    friend class CDocTemplate;
    friend class CMultiDocTemplate;
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Print information, kept by the print loop and print preview

class AFX_CORE_API CPrintInfo
{
public:
    CPrintInfo();
    ~CPrintInfo();   // deletes the dialog and its printer context

    CPrintDialog* m_pPD;          // the print dialog (replaceable; deleted here)
    BOOL m_bDocObject;
    BOOL m_bDirect;               // print without the dialog
    BOOL m_bPreview;              // print preview
    BOOL m_bContinuePrinting;     // FALSE ends the loop
    UINT m_nCurPage;
    UINT m_nNumPreviewPages;      // 1 or 2 (0: the application's default)
    CString m_strPageDesc;        // "Page %u\nPages %u-%u\n"
    LPVOID m_lpUserData;
    CRect m_rectDraw;             // the page's printable area, logical units
    DWORD m_dwFlags;
    UINT m_nOffsetPage;

    void SetMinPage(UINT nMinPage);
    void SetMaxPage(UINT nMaxPage);
    UINT GetMinPage() const;
    UINT GetMaxPage() const;
    UINT GetFromPage() const;
    UINT GetToPage() const;
    UINT GetOffsetPage() const { return m_nOffsetPage; }

    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;
};

// ---------------------------------------------------------------------------
// Views

class AFX_CORE_API CView : public CWnd
{
    DECLARE_DYNAMIC(CView)
public:
    virtual ~CView();

    CDocument* GetDocument() const { return m_pDocument; }
    // The splitter the view is a pane of (its parent), else NULL.
    CSplitterWnd* GetParentSplitter(BOOL bAnyState = FALSE) const;
    static CSplitterWnd* PASCAL GetParentSplitter(const CWnd* pWnd, BOOL bAnyState);

    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL);
    virtual BOOL IsSelected(const CObject* pDocItem) const;

    virtual void OnInitialUpdate();   // OnUpdate(NULL, 0, NULL)
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);

    // Scrolling hooks (splitters and scroll views).
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);

    // Printing
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);   // DoPreparePrinting
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);   // OnDraw
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point,
                                   CPreviewView* pView);
    // The printer context: the dialog (or the default printer when
    // printing directly or previewing); FALSE when cancelled or none.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    // Puts the frame into print preview with a CPreviewView (pPreviewViewClass)
    // and its toolbar (dialog template nIDResource).
    BOOL DoPrintPreview(UINT nIDResource, CView* pPrintView, CRuntimeClass* pPreviewViewClass,
                        CPrintPreviewState* pState);

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    virtual void PostNcDestroy();

    afx_msg void OnFilePrint();          // the print loop (print and print direct)
    afx_msg void OnFilePrintPreview();

protected:
    CView();
    CDocument* m_pDocument;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnInitialUpdateMsg(WPARAM, LPARAM);
    afx_msg BOOL OnSplitCmd(UINT nID);
    afx_msg void OnUpdateSplitCmd(CCmdUI* pCmdUI);

    friend class CDocument;
    DECLARE_MESSAGE_MAP()
};

// The frame's print-preview bookkeeping (what preview hid and replaced).
struct CPrintPreviewState
{
    UINT nIDMainPane;           // the pane id the preview took
    HMENU hMenu;                // the frame's menu, given back on close
    DWORD dwStates;             // which control bars were visible
    CView* pViewActiveOld;      // the view that was active
    BOOL (CALLBACK* lpfnCloseProc)(CFrameWnd* pFrameWnd);
    HACCEL hAccelTable;

    CPrintPreviewState();
};

class AFX_CORE_API CScrollView : public CView
{
    DECLARE_DYNAMIC(CScrollView)
public:
    static const SIZE sizeDefault;   // (0, 0): a tenth of the page, a tenth of that

    // Total size in logical units of nMapMode (not MM_ISOTROPIC or
    // MM_ANISOTROPIC); page and line steps default to a tenth of the total
    // and a tenth of the page.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage,
                              SIZE& sizeLine) const;
    CSize GetTotalSize() const { return m_totalLog; }

    CPoint GetScrollPosition() const;        // logical units
    CPoint GetDeviceScrollPosition() const;  // pixels
    void ScrollToPosition(POINT pt);         // logical units, kept in range
    void FillOutsideRect(CDC* pDC, CBrush* pBrush);

    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL);
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0);

protected:
    CScrollView();
    virtual ~CScrollView();

    int m_nMapMode;
    CSize m_totalLog;   // logical
    CSize m_totalDev;   // pixels
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_bCenter;     // centre the page when the window is larger
    BOOL m_bInsideUpdate;

    void ScrollToDevicePosition(POINT ptDev);
    // Shows, hides and sizes the scroll bars for the client size.
    void UpdateBars();
    BOOL DoMouseWheel(UINT fFlags, short zDelta, CPoint point);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT fFlags, short zDelta, CPoint point);

    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Frames

// Where RepositionBars puts the rest of the client area.
enum { reposDefault = 0, reposQuery = 1, reposExtra = 2, reposNoPosLeftOver = 0x8000 };
// CalcWindowRect's adjust type.
enum { adjustBorder = 0, adjustOutside = 1 };

// What WM_SIZEPARENT carries: control bars take their room from rect.
struct AFX_SIZEPARENTPARAMS
{
    HDWP hDWP;       // NULL: only asking
    RECT rect;       // what is left
    SIZE sizeTotal;  // what the bars took
    BOOL bStretch;
};

// Moves hWnd within the deferred layout (and only when it changes place).
AFX_CORE_API void AFXAPI AfxRepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd,
                                             LPCRECT lpRect);
// Lays the control bars with identifiers nIDFirst..nIDLast of pParent out
// around its client area and gives the rest to child nIDLeftOver.
AFX_CORE_API void AFXAPI AfxRepositionBars(CWnd* pParent, UINT nIDFirst, UINT nIDLast,
                                           UINT nIDLeftOver, UINT nFlag = reposDefault,
                                           LPRECT lpRectParam = NULL,
                                           LPCRECT lpRectClient = NULL, BOOL bStretch = TRUE);

class AFX_CORE_API CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    static const CRect rectDefault;
    CFrameWnd();
    virtual ~CFrameWnd();

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                CWnd* pParentWnd = NULL, LPCTSTR lpszMenuName = NULL, DWORD dwExStyle = 0,
                CCreateContext* pContext = NULL);
    // Menu, accelerators, icon and title (first '\n' field of the string)
    // all from resource nIDResource.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    BOOL LoadAccelTable(LPCTSTR lpszResourceName);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    // Active view and document
    virtual CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame();   // the active MDI child, else this
    virtual void ActivateFrame(int nCmdShow = -1);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
    virtual HACCEL GetDefaultAccelerator();
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }

    // Layout
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void DelayRecalcLayout(BOOL bNotify = TRUE);
    virtual void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState);
    BOOL IsTracking() const;

    // Control bars
    CControlBar* GetControlBar(UINT nID);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = NULL);
    void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL);
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    CDockBar* GetDockBar(UINT nID);   // AFX_IDW_DOCKBAR_TOP..BOTTOM, NULL when not enabled
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);

    // Status line
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    // The prompt of command nID: its string up to the first '\n'.
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    virtual CWnd* GetMessageBar();
    UINT GetTrackedCommand() const { return m_nIDTracking; }

    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL IsFrameWnd() const;
    virtual void PostNcDestroy();

    HMENU m_hMenuDefault;     // the menu when no document's menu is shown
    HACCEL m_hAccelTable;
    DWORD m_dwPromptContext;  // help context of the message box or dialog showing
    BOOL m_bHelpMode;         // context help (Shift+F1) is on
    int m_nWindow;            // number in the document's title (0: none)
    UINT m_nIDHelp;
    BOOL m_bAutoMenuEnable;   // menu items without handlers are disabled
    CPtrList m_listControlBars;
    CRect m_rectBorder;       // room kept around the pane (reposExtra)

    // Help handlers of the framework, for message maps of derived frames.
    afx_msg void OnHelp();
    afx_msg void OnHelpFinder();
    afx_msg void OnContextHelp();
    afx_msg void OnHelpIndex();
    afx_msg void OnHelpUsing();

    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

protected:
    CString m_strTitle;
    CView* m_pViewActive;
    UINT m_nIDTracking;       // command whose prompt the status line should show
    UINT m_nIDLastMessage;    // command whose prompt it shows
    BOOL m_bNoPopMsg;         // a menu is tracking: the prompt stays
    UINT m_nIdleFlags;
    BOOL m_bInRecalcLayout;
    CPrintPreviewState* m_pPreviewState;   // while previewing
    BOOL (CALLBACK* m_lpfnCloseProc)(CFrameWnd* pFrameWnd);
    enum { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };

    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    int OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    void BringToTop(int nCmdShow);
    LPCTSTR GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource);
    void DestroyDockBars();
    // Context help: WM_HELPHITTEST of the clicked window, then its topic.
    void RunHelpMode();

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg LRESULT OnQueryEndSessionMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEndSessionMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDDEInitiate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDDEExecute(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDDETerminate(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    friend class CView;
    friend class CControlBar;
    friend class CMDIChildWnd;
    friend class CPreviewView;
    DECLARE_MESSAGE_MAP()
};

class AFX_CORE_API CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    virtual ~CMDIFrameWnd();

    HWND m_hWndMDIClient;   // the MDI client (pane AFX_IDW_PANE_FIRST)

    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
    // The popup of hMenuBar that lists the MDI windows: the one holding a
    // Window command (ID_WINDOW_NEW .. ), else the second from the right.
    virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);

    void MDIActivate(CWnd* pWndActivate);
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = NULL) const;
    void MDIIconArrange();
    void MDIMaximize(CWnd* pWnd);
    void MDINext();
    void MDIRestore(CWnd* pWnd);
    CMenu* MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu);
    void MDITile();
    void MDICascade();
    void MDITile(int nType);
    void MDICascade(int nType);

    virtual CFrameWnd* GetActiveFrame();
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam);

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    afx_msg BOOL OnMDIWindowCmd(UINT nID);
    afx_msg void OnWindowNew();
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMenuChar(WPARAM wParam, LPARAM lParam);

    friend class CMDIChildWnd;
    DECLARE_MESSAGE_MAP()
};

class AFX_CORE_API CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    virtual ~CMDIChildWnd();

    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CMDIFrameWnd* pParentWnd = NULL,
                        CCreateContext* pContext = NULL);
    // The menu and accelerators come from the document template of the
    // context (m_hMenuShared, m_hAccelTable).
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    virtual BOOL DestroyWindow();

    CMDIFrameWnd* GetMDIFrame();
    void MDIDestroy();
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();

    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    virtual void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam);

    HMENU m_hMenuShared;    // the template's menu, shown while the child is active

protected:
    BOOL m_bPseudoInactive;   // hidden but still the MDI client's active child

    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg LRESULT OnMDIActivateMsg(WPARAM wParam, LPARAM lParam);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnSize(UINT nType, int cx, int cy);

    friend class CMDIFrameWnd;
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Document templates

class AFX_CORE_API CDocTemplate : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // Fields of the template's string resource, separated by '\n'.
    enum DocStringIndex
    {
        windowTitle,       // default window title (single-document programs)
        docName,           // base of "Untitled" names (Doc -> Doc1)
        fileNewName,       // name shown by File New's choice of types
        filterName,        // "Quire Documents (*.quire)"
        filterExt,         // ".quire"
        regFileTypeId,     // "Quire.Document" (registry, no blanks)
        regFileTypeName    // "Quire Document"
    };
    enum Confidence
    {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen
    };

    virtual ~CDocTemplate();

    virtual void LoadTemplate();   // strings (and menus for MDI) from the resources
    virtual BOOL GetDocString(CString& rString, enum DocStringIndex index) const;
    UINT GetResourceID() const { return m_nIDResource; }

    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);

    virtual Confidence MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch);
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc,
                                    BOOL bMakeVisible = TRUE);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;

    // The server side of the template (used by OLE server documents): the
    // embedded and in-place menus and the in-place frame and view classes.
    void SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer = 0,
                       CRuntimeClass* pOleFrameClass = NULL,
                       CRuntimeClass* pOleViewClass = NULL);
    // A new in-place frame of the server class, child of pParentWnd, with a
    // view of the in-place view class (else the document's) when bCreateView;
    // NULL on failure.
    virtual CFrameWnd* CreateOleFrame(CWnd* pParentWnd, CDocument* pDoc, BOOL bCreateView);

    UINT m_nIDResource;
    UINT m_nIDServerResource;
    UINT m_nIDEmbeddingResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CRuntimeClass* m_pOleFrameClass;
    CRuntimeClass* m_pOleViewClass;
    HMENU m_hMenuInPlaceServer;
    HACCEL m_hAccelInPlaceServer;
    HMENU m_hMenuEmbedding;
    HACCEL m_hAccelEmbedding;
    CString m_strDocStrings;
    BOOL m_bAutoDelete;   // the document manager deletes the template

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                 CRuntimeClass* pViewClass);
};

class AFX_CORE_API CMultiDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                      CRuntimeClass* pViewClass);
    virtual ~CMultiDocTemplate();   // destroys the shared menu

    virtual void LoadTemplate();
    virtual POSITION GetFirstDocPosition() const;
    virtual CDocument* GetNextDoc(POSITION& rPos) const;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    // A new document (lpszPathName NULL) or one opened from the file, in a
    // new frame; NULL after telling the user what failed.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* pDocument);

    HMENU m_hMenuShared;
    HACCEL m_hAccelTable;

protected:
    CPtrList m_docList;
    UINT m_nUntitledCount;
};

// The application's templates and what works across them: File New and
// Open, shell registration and shell (DDE) commands.
class AFX_CORE_API CDocManager : public CObject
{
    DECLARE_DYNAMIC(CDocManager)
public:
    CDocManager();
    virtual ~CDocManager();   // deletes the templates

    virtual void AddDocTemplate(CDocTemplate* pTemplate);
    virtual POSITION GetFirstDocTemplatePosition() const;
    virtual CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual void RegisterShellFileTypes(BOOL bCompat);
    void UnregisterShellFileTypes();
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);
    virtual int GetOpenDocumentCount();
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                                  BOOL bOpenFileDialog, CDocTemplate* pTemplate);
    virtual BOOL OnDDECommand(LPTSTR lpszCommand);
    virtual void OnFileNew();
    virtual void OnFileOpen();

    BOOL m_bShellOpen;   // EnableShellOpen was called: register the DDE commands

protected:
    CPtrList m_templateList;
};

// ---------------------------------------------------------------------------
// Command line

class AFX_CORE_API CCommandLineInfo : public CObject
{
public:
    CCommandLineInfo();
    virtual ~CCommandLineInfo();

    // One argument: bFlag when it began with '/' or '-' (which is gone).
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash;
    BOOL m_bRunEmbedded;    // "-Embedding"
    BOOL m_bRunAutomated;   // "-Automation"
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 }
        m_nShellCommand;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(LPCTSTR pszParam);
    void ParseParamNotFlag(LPCTSTR pszParam);
    void ParseLast(BOOL bLast);
};

// Whether the user (rather than an OLE client or the shell) controls the
// program; set by the command line's server switches.
AFX_CORE_API BOOL AFXAPI AfxOleGetUserCtrl();
AFX_CORE_API void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl);

// ---------------------------------------------------------------------------
// Recent-file list (the profile section "Recent File List", "File1"...)

class AFX_CORE_API CRecentFileList
{
public:
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                    int nMaxDispLen = 30);
    virtual ~CRecentFileList();

    int GetSize() const { return m_nSize; }
    CString& operator[](int nIndex) { return m_arrNames[nIndex]; }
    virtual void Remove(int nIndex);
    virtual void Add(LPCTSTR lpszPathName);   // to the top (moved when present)
    // The name shown in the menu: the file name for files of the current
    // folder, else the path shortened to the display length.
    BOOL GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir, int nCurDir,
                        BOOL bAtLeastName = TRUE) const;
    // Replaces the menu item of pCmdUI by one item per file.
    virtual void UpdateMenu(CCmdUI* pCmdUI);
    virtual void ReadList();
    virtual void WriteList();

    int m_nSize;
    CString* m_arrNames;
    CString m_strSectionName;
    CString m_strEntryFormat;
    UINT m_nStart;
    int m_nMaxDisplayLength;
    CString m_strOriginal;   // the placeholder item's text

    CRecentFileList(const CRecentFileList&) = delete;
    CRecentFileList& operator=(const CRecentFileList&) = delete;
};

// Shortens a path to at most nMaxLength characters ("C:\...\dir\file.ext");
// bAtLeastName keeps the file name whole.
AFX_CORE_API void AFXAPI AfxAbbreviateName(LPTSTR lpszCanon, int nMaxLength, BOOL bAtLeastName);
// Paths compared as the file system does (full path, no regard to case).
AFX_CORE_API BOOL AFXAPI AfxComparePath(LPCTSTR lpszPath1, LPCTSTR lpszPath2);
// The full path of lpszFileIn into lpszPathOut (MAX_PATH); FALSE when too long.
AFX_CORE_API BOOL AFXAPI AfxFullPath(LPTSTR lpszPathOut, LPCTSTR lpszFileIn);

#endif // QUIRE_AFXDOCVIEW_H
