// Control bars of the framework layer (toolbars over the toolbar control,
// status bars over the status control, dialog bars, dock bars and floating
// frames), splitter windows and print preview.  Included by afxwin.h.
#ifndef QUIRE_AFXBARS_H
#define QUIRE_AFXBARS_H

#include "afxdocview.h"
#include <commctrl.h>

// Type of the toolbar resource: version 1, image width and height, count,
// then one command identifier (WORD) per button, 0 for a separator.  Its
// bitmap is the bitmap resource of the same identifier.
#ifndef RT_TOOLBAR
#define RT_TOOLBAR MAKEINTRESOURCE(241)
#endif

// CalcDynamicLayout modes
#define LM_STRETCH   0x01   // stretch to the available length
#define LM_HORZ      0x02   // horizontal, else vertical
#define LM_MRUWIDTH  0x04   // the last floating width
#define LM_HORZDOCK  0x08   // docked at the top or bottom
#define LM_VERTDOCK  0x10   // docked at the left or right
#define LM_LENGTHY   0x20   // nLength is the height, else the width
#define LM_COMMIT    0x40   // remember the floating size

// Button styles and states as one value (style low word, state high word);
// the state bit of a disabled button is TBBS_DISABLED.
#define TBBS_BUTTON        MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR     MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX      MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP         MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP    MAKELONG(TBSTYLE_CHECKGROUP, 0)
#define TBBS_DROPDOWN      MAKELONG(TBSTYLE_DROPDOWN, 0)
#define TBBS_AUTOSIZE      MAKELONG(TBSTYLE_AUTOSIZE, 0)
#define TBBS_NOPREFIX      MAKELONG(TBSTYLE_NOPREFIX, 0)
#define TBBS_CHECKED       MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_DISABLED      MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_PRESSED       MAKELONG(0, TBSTATE_PRESSED)

// Status pane styles
#define SBPS_NORMAL     0x0000
#define SBPS_NOBORDERS  SBT_NOBORDERS
#define SBPS_POPOUT     SBT_POPOUT
#define SBPS_OWNERDRAW  SBT_OWNERDRAW
#define SBPS_DISABLED   0x04000000
#define SBPS_STRETCH    0x08000000

class CDockContext;

// ---------------------------------------------------------------------------
// Control bar

class AFX_CORE_API CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)
public:
    virtual ~CControlBar();

    int GetCount() const { return m_nCount; }
    DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(DWORD dwStyle);
    void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);
    // Sides the bar may dock on (CBRS_ALIGN_xxx); 0 forbids docking.
    void EnableDocking(DWORD dwDockStyle);
    CFrameWnd* GetDockingFrame() const;
    BOOL IsFloating() const;
    BOOL IsVisible() const;
    virtual BOOL IsDockBar() const;

    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual CSize CalcDynamicLayout(int nLength, DWORD nMode);
    // The client area less borders and gripper.
    virtual void CalcInsideRect(CRect& rect, BOOL bHorz) const;
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    // The command under a point of the client area, -1 for none.
    virtual int HitTestCommand(CPoint point) const;

    virtual void DoPaint(CDC* pDC);
    virtual void DrawBorders(CDC* pDC, CRect& rect);
    virtual void DrawGripper(CDC* pDC, const CRect& rect);
    virtual void DelayShow(BOOL bShow);
    virtual LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam);
    virtual void PostNcDestroy();

    BOOL m_bAutoDelete;       // delete the object with its window
    int m_cxLeftBorder, m_cxRightBorder;
    int m_cyTopBorder, m_cyBottomBorder;
    int m_nMRUWidth;          // last floating width
    DWORD m_dwStyle;          // CBRS_ styles
    DWORD m_dwDockStyle;      // sides it may dock on
    CFrameWnd* m_pDockSite;   // the frame it belongs to
    CDockBar* m_pDockBar;     // the dock bar holding it, if any
    CDockContext* m_pDockContext;

protected:
    CControlBar();
    int m_nCount;
    UINT m_nStateFlags;
    UINT m_nFlyByID;          // the command whose prompt flyby shows
    enum StateFlags { delayHide = 1, delayShow = 2, tempHide = 4, statusSet = 8 };

    // Strips the CBRS_ styles from dwStyle and keeps them.
    DWORD TakeBarStyle(DWORD dwStyle);
    void ShowFlyByPrompt(UINT nID);
    DWORD RecalcDelayShow(AFX_SIZEPARENTPARAMS* lpLayout);
    void GripperRect(const CRect& rcWindow, CRect& rcGripper) const;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg UINT OnNcHitTest(CPoint point);
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);

    friend class CFrameWnd;
    friend class CDockBar;
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Toolbar control and toolbar

class AFX_CORE_API CToolBarCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    CToolBarCtrl() {}
    virtual ~CToolBarCtrl();
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL EnableButton(int nID, BOOL bEnable = TRUE);
    BOOL CheckButton(int nID, BOOL bCheck = TRUE);
    BOOL PressButton(int nID, BOOL bPress = TRUE);
    BOOL HideButton(int nID, BOOL bHide = TRUE);
    BOOL IsButtonEnabled(int nID) const;
    BOOL IsButtonChecked(int nID) const;
    BOOL IsButtonPressed(int nID) const;
    BOOL IsButtonHidden(int nID) const;
    BOOL SetState(int nID, UINT nState);
    int GetState(int nID) const;
    int AddBitmap(int nNumButtons, UINT nBitmapID);
    int AddBitmap(int nNumButtons, CBitmap* pBitmap);
    BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons);
    BOOL InsertButton(int nIndex, LPTBBUTTON lpButton);
    BOOL DeleteButton(int nIndex);
    BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const;
    int GetButtonCount() const;
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    int AddString(UINT nStringID);
    int AddStrings(LPCTSTR lpszStrings);   // "a\0b\0\0"
    void AutoSize();
    void Customize();
    void SaveState(HKEY hKeyRoot, LPCTSTR lpszSubKey, LPCTSTR lpszValueName);
    void RestoreState(HKEY hKeyRoot, LPCTSTR lpszSubKey, LPCTSTR lpszValueName);
    UINT CommandToIndex(UINT nID) const;
    BOOL SetButtonSize(CSize size);
    BOOL SetBitmapSize(CSize size);
    CSize GetButtonSize() const;
    void SetButtonStructSize(int nSize);
    int HitTest(LPPOINT ppt) const;
    DWORD SetExtendedStyle(DWORD dwExStyle);
    DWORD GetExtendedStyle() const;
    BOOL GetMaxSize(LPSIZE pSize) const;
    void SetOwner(CWnd* pWnd);
};

class AFX_CORE_API CToolBar : public CControlBar
{
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    virtual ~CToolBar();

    // dwCtrlStyle: the toolbar control's own styles (TBSTYLE_FLAT...);
    // dwStyle: window styles and CBRS_ styles together.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);

    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    void SetHeight(int cyHeight);
    // Buttons and images from the toolbar resource (RT_TOOLBAR) and the
    // bitmap of the same name found through the resource chain.
    BOOL LoadToolBar(LPCTSTR lpszResourceName);
    BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
    BOOL SetBitmap(HBITMAP hbmImageWell);
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    virtual void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
    CString GetButtonText(int nIndex) const;
    void GetButtonText(int nIndex, CString& rString) const;
    CToolBarCtrl& GetToolBarCtrl() const { return *(CToolBarCtrl*)this; }
    CSize GetButtonSize() const { return m_sizeButton; }
    CSize GetImageSize() const { return m_sizeImage; }

    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual CSize CalcDynamicLayout(int nLength, DWORD nMode);
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    virtual int HitTestCommand(CPoint point) const;
    virtual void SetBarStyle(DWORD dwStyle);
    // Marks the buttons that begin a new row (TBSTATE_WRAP) so that no row
    // is wider than nWidth; the number of rows.
    virtual int WrapToolBar(TBBUTTON* pData, int nCount, int nWidth);

    HBITMAP m_hbmImageWell;        // the images (owned)
    CMapStringToPtr* m_pStringMap; // button text -> index in the control's string pool

protected:
    CSize m_sizeButton;
    CSize m_sizeImage;
    BOOL m_bDelayedButtonLayout;

    void _GetButton(int nIndex, TBBUTTON* pButton) const;
    void _SetButton(int nIndex, TBBUTTON* pButton);
    CSize CalcLayout(DWORD dwMode, int nLength = -1);
    CSize CalcSize(TBBUTTON* pData, int nCount);
    void SizeToolBar(TBBUTTON* pData, int nCount, int nLength, BOOL bVert);

    afx_msg LRESULT OnSetButtonSize(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetBitmapSize(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Status bar

struct AFX_STATUSPANE
{
    UINT nID;
    UINT nStyle;   // SBPS_ styles
    int cxText;    // width of the text
    CString strText;
};

class AFX_CORE_API CStatusBar : public CControlBar
{
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    virtual ~CStatusBar();

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per identifier; an indicator's text (and width) is its
    // string, ID_SEPARATOR gives a plain pane (the first one stretches).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    void GetPaneText(int nIndex, CString& rString) const;
    CString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);

    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);

protected:
    AFX_STATUSPANE* m_pPanes;
    int m_nMinHeight;

    void UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetMinHeight(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Dialog bar (a control bar made from a dialog template; print preview's
// toolbar)

class AFX_CORE_API CDialogBar : public CControlBar
{
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    virtual ~CDialogBar();
    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
        { return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID); }

    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);

protected:
    CSize m_sizeDefault;
};

// ---------------------------------------------------------------------------
// Docking

// A frame's band on one side (or a floating frame's only band): holds the
// docked bars, one row each unless docked beside another.
class AFX_CORE_API CDockBar : public CControlBar
{
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(BOOL bFloating = FALSE);
    virtual ~CDockBar();

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    void DockControlBar(CControlBar* pBar, LPCRECT lpRect = NULL);
    BOOL RemoveControlBar(CControlBar* pBar);
    int GetDockedCount() const;
    CControlBar* GetDockedBar(int nIndex) const;
    BOOL m_bFloating;

    virtual BOOL IsDockBar() const;
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);

protected:
    CPtrList m_listBars;   // docked bars, in row order
    // Places the bars inside rect (client coordinates); the size used.
    CSize LayoutBars(const CRect& rect, BOOL bMove);

    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);

    DECLARE_MESSAGE_MAP()
};

// The small frame of a floating control bar.
class AFX_CORE_API CMiniDockFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();
    virtual ~CMiniDockFrameWnd();
    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    CDockBar m_wndDockBar;

protected:
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// Dragging a bar by its gripper: docks it where the mouse is released
// over a side that takes it, floats it elsewhere.
class AFX_CORE_API CDockContext
{
public:
    explicit CDockContext(CControlBar* pBar);
    virtual ~CDockContext();
    virtual void StartDrag(CPoint pt);   // screen coordinates; runs until release
    // The dock bar of the frame that a drop at pt (screen) would use.
    CDockBar* DockBarAt(CPoint pt) const;

    CControlBar* m_pBar;
    CFrameWnd* m_pDockSite;
};

// ---------------------------------------------------------------------------
// Splitter window

// Style of a splitter that splits on demand.
#define SPLS_DYNAMIC_SPLIT 0x0001

class AFX_CORE_API CSplitterWnd : public CWnd
{
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    virtual ~CSplitterWnd();

    // Dynamic: panes appear as the user splits (at most nMaxRows x
    // nMaxCols, each at least sizeMin), all of pContext's view class.
    BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin,
                CCreateContext* pContext,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                UINT nID = AFX_IDW_PANE_FIRST);
    // Static: nRows x nCols panes, each made by CreateView.
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols,
                      DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_PANE_FIRST);
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                            CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetMaxRowCount() const { return m_nMaxRows; }
    int GetMaxColumnCount() const { return m_nMaxCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    int IdFromRowCol(int row, int col) const;
    virtual CWnd* GetActivePane(int* pRow = NULL, int* pCol = NULL);
    virtual void SetActivePane(int row, int col, CWnd* pWnd = NULL);

    // Lays the panes out from the ideal sizes: every row and column but the
    // last gets its ideal size, the last the rest; one below its minimum
    // is hidden and its room goes to the one before it.
    virtual void RecalcLayout();

    // Dynamic splitting
    virtual BOOL SplitRow(int cyBefore);
    virtual BOOL SplitColumn(int cxBefore);
    virtual void DeleteRow(int rowDelete);
    virtual void DeleteColumn(int colDelete);
    virtual void DeleteView(int row, int col);
    // ID_WINDOW_SPLIT: splits the first dimension that still can, else
    // joins the panes again.
    virtual void DoKeyboardSplit();

    int m_cxSplitter, m_cySplitter;       // width of a splitter bar
    int m_cxBorderShare, m_cyBorderShare;
    int m_cxSplitterGap, m_cySplitterGap; // room between panes

protected:
    struct CRowColInfo
    {
        int nMinSize;
        int nIdealSize;
        int nCurSize;   // after the last layout (0: hidden)
    };

    CRuntimeClass* m_pDynamicViewClass;
    int m_nMaxRows, m_nMaxCols;
    int m_nRows, m_nCols;
    BOOL m_bHasHScroll, m_bHasVScroll;
    CRowColInfo* m_pColInfo;
    CRowColInfo* m_pRowInfo;
    BOOL m_bTracking;
    int m_htTrack;       // what is being dragged: a row bar or a column bar
    CRect m_rectTracker;
    CPoint m_ptTrackOffset;

    BOOL CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID);
    void LayoutRowCol(CRowColInfo* pInfo, int nMax, int nSize, int nSizeSplitter);
    // What a point of the client area falls on: 0 none, 1..15 a horizontal
    // bar (row bar index + 1), 101.. a vertical bar (column + 101).
    int HitTest(CPoint pt) const;
    void GetHitRect(int ht, CRect& rect) const;
    void StartTracking(int ht, CPoint point);
    void StopTracking(BOOL bAccept);
    virtual void OnDrawSplitter(CDC* pDC, const CRect& rect);
    // Commands and notifications of the panes' controls go to the frame.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    void GetInsideRect(CRect& rect) const;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnCancelMode();
    afx_msg void OnCaptureChanged(CWnd* pWnd);

    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Print preview

// The view that shows one or two printed pages of another view in the
// frame's place: its pages are recorded against the printer's context and
// played scaled to the screen.
class AFX_CORE_API CPreviewView : public CScrollView
{
    DECLARE_DYNCREATE(CPreviewView)
public:
    CPreviewView();
    virtual ~CPreviewView();

    virtual BOOL SetPrintView(CView* pPrintView);
    void SetToolBar(CDialogBar* pToolBar) { m_pToolBar = pToolBar; }
    CView* GetPrintView() const { return m_pPrintView; }
    UINT GetCurrentPage() const { return m_nCurrentPage; }
    UINT GetPageCount() const { return m_nPages; }   // shown at once: 1 or 2
    UINT GetZoomState() const { return m_nZoomState; }
    CPrintInfo* GetPrintInfo() const { return m_pPreviewInfo; }
    // The area page nPage (0 or 1 of those shown) takes in the client area.
    CRect GetPageRect(UINT nPage) const;
    // The recorded picture of the page shown at index nPage (NULL if none).
    HENHMETAFILE GetPagePicture(UINT nPage) const;

    enum { ZOOM_OUT = 0, ZOOM_MIDDLE = 1, ZOOM_IN = 2 };
    void SetZoomState(UINT nNewState);
    void SetCurrentPage(UINT nPage, BOOL bClearRatios);

    virtual void OnDraw(CDC* pDC);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

    CPrintPreviewState* m_pPreviewState;

protected:
    CView* m_pOrigView;
    CView* m_pPrintView;
    CDialogBar* m_pToolBar;
    CPrintInfo* m_pPreviewInfo;
    HDC m_hPrinterDC;          // the printer's context (reference for recording)
    CSize m_sizePrinterPPI;
    CSize m_sizePaper;         // printer pixels
    UINT m_nPages;             // pages shown at once
    UINT m_nCurrentPage;
    UINT m_nZoomState;
    UINT m_nMaxPages;          // 0xFFFF when the view does not know
    HENHMETAFILE m_hPages[2];
    UINT m_nPageOf[2];         // which page each picture holds
    UINT m_nProbedPage;        // last page asked whether it exists (no page count)
    BOOL m_bProbedExists;

    BOOL PageExists(UINT nPage);
    void PositionPages();
    void RecordPages();
    void FreePages();
    BOOL RecordPage(UINT nPage, HENHMETAFILE& rhPicture);
    CSize CalcPageDisplaySize() const;

    afx_msg void OnPreviewClose();
    afx_msg void OnNextPage();
    afx_msg void OnPrevPage();
    afx_msg void OnNumPageChange();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnPreviewPrint();
    afx_msg void OnUpdateNextPage(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePrevPage(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNumPageChange(CCmdUI* pCmdUI);
    afx_msg void OnUpdateZoomIn(CCmdUI* pCmdUI);
    afx_msg void OnUpdateZoomOut(CCmdUI* pCmdUI);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);

    friend class CView;
    DECLARE_MESSAGE_MAP()
};

// The print loop's abort flag: set when the user cancels printing.
AFX_CORE_API BOOL AFXAPI AfxIsPrintAborted();
// The abort procedure the print loop gives the printer context: keeps the
// messages flowing (the abort dialog's Cancel) and answers whether to go on.
AFX_CORE_API BOOL CALLBACK AfxAbortProc(HDC hDC, int nCode);

#endif // QUIRE_AFXBARS_H
