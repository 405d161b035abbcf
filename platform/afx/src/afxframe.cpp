// Frame windows: creation from one resource identifier, the client view,
// layout around the control bars, the active view, command routing, status
// prompts, context help, dropped files, closing, and the shell's DDE.
#include "afxdocimpl.h"
#include <afxdisp.h>
#include <afxdlgs.h>
#include <dde.h>

// Lets CreateObject make a frame from its run-time class, which needs the default constructor.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CPrintPreviewState::CPrintPreviewState()
    : nIDMainPane(AFX_IDW_PANE_FIRST), hMenu(NULL), dwStates(0), pViewActiveOld(NULL),
      lpfnCloseProc(NULL), hAccelTable(NULL)
{
}

// ---------------------------------------------------------------------------
// Layout of control bars

void AFXAPI AfxRepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd, LPCRECT lpRect)
{
    // lpRect is in the parent's client coordinates, while GetWindowRect gives screen coordinates,
    // so the old rectangle is converted before the two are compared.
    HWND hWndParent = ::GetParent(hWnd);
    CRect rectOld;
    ::GetWindowRect(hWnd, rectOld);
    ::MapWindowPoints(NULL, hWndParent, (LPPOINT)(LPRECT)rectOld, 2);
    // A window already in place is left out of the batch, which saves needless repainting.
    if (::EqualRect(rectOld, lpRect))
        return;
    // DeferWindowPos may return a different handle, so the result must be stored for the next
    // call. If it fails the handle becomes NULL, later windows are skipped and the batch isn't
    // ended.
    if (lpLayout->hDWP != NULL)
        lpLayout->hDWP = ::DeferWindowPos(lpLayout->hDWP, hWnd, NULL, lpRect->left, lpRect->top,
                                          lpRect->right - lpRect->left,
                                          lpRect->bottom - lpRect->top,
                                          SWP_NOACTIVATE | SWP_NOZORDER);
}

// One pass lays out the children of pParent: bars with an id in the given range each cut their
// room from layout.rect through WM_SIZEPARENT, and the pane nIDLeftOver gets the remainder.
// reposQuery only measures and reports in lpRectParam; with reposExtra the same parameter is an
// input that holds border widths.
void AFXAPI AfxRepositionBars(CWnd* pParent, UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver,
                              UINT nFlags, LPRECT lpRectParam, LPCRECT lpRectClient,
                              BOOL bStretch)
{
    AFX_SIZEPARENTPARAMS layout;
    layout.bStretch = bStretch;
    layout.sizeTotal.cx = layout.sizeTotal.cy = 0;
    if (lpRectClient != NULL)
        layout.rect = *lpRectClient;
    else
        pParent->GetClientRect(&layout.rect);
    UINT nMode = nFlags & ~reposNoPosLeftOver;
    // A NULL handle tells the bars to calculate without moving. The 8 is only a first guess at the
    // number of windows; the system enlarges the batch as needed.
    layout.hDWP = nMode != reposQuery ? ::BeginDeferWindowPos(8) : NULL;

    // Each bar takes its room from what is left, in z-order.
    HWND hWndLeftOver = NULL;
    for (HWND hWndChild = ::GetTopWindow(pParent->m_hWnd); hWndChild != NULL;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT))
    {
        // Ids are compared as 16-bit values, so higher bits of the control id are dropped.
        UINT nIDC = (UINT)(WORD)::GetDlgCtrlID(hWndChild);
        // Tested before the range, because RecalcLayout passes 0 to 0xffff, which includes the
        // pane's own id. Otherwise the pane would be treated as a bar.
        if (nIDC == nIDLeftOver)
            hWndLeftOver = hWndChild;
        else if (nIDC >= nIDFirst && nIDC <= nIDLast && CWnd::FromHandlePermanent(hWndChild) != NULL)
            ::SendMessage(hWndChild, WM_SIZEPARENT, 0, (LPARAM)&layout);
    }

    if (nMode == reposQuery)
    {
        if (lpRectParam != NULL)
        {
            // When stretching, the answer is the rectangle left over; otherwise it is the total
            // size the bars need, placed at the origin.
            if (bStretch)
                ::CopyRect(lpRectParam, &layout.rect);
            else
                ::SetRect(lpRectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
        }
        return;
    }

    // The rest is the left-over pane's.
    if (nIDLeftOver != 0 && hWndLeftOver != NULL)
    {
        if (nMode == reposExtra && lpRectParam != NULL)
        {
            // The borders are moved inwards: a rest of (0, 30, 400, 300) with a width of 2 on each
            // side becomes (2, 32, 398, 298).
            layout.rect.left += lpRectParam->left;
            layout.rect.top += lpRectParam->top;
            layout.rect.right -= lpRectParam->right;
            layout.rect.bottom -= lpRectParam->bottom;
        }
        if ((nFlags & reposNoPosLeftOver) != reposNoPosLeftOver)
        {
            CWnd* pLeftOver = CWnd::FromHandle(hWndLeftOver);
            // Up to here the rectangle is the client area the pane should have. CalcWindowRect
            // widens it by the pane's own edges, so that they don't eat into the view.
            pLeftOver->CalcWindowRect(&layout.rect);
            // In a small frame the bars can take more than there is. A negative size is turned
            // into an empty one.
            if (layout.rect.right < layout.rect.left)
                layout.rect.right = layout.rect.left;
            if (layout.rect.bottom < layout.rect.top)
                layout.rect.bottom = layout.rect.top;
            AfxRepositionWindow(&layout, hWndLeftOver, &layout.rect);
        }
    }
    // All the moves collected above take effect together here.
    if (layout.hDWP != NULL)
        ::EndDeferWindowPos(layout.hDWP);
}

// ---------------------------------------------------------------------------
// Construction and creation

CFrameWnd::CFrameWnd()
    : m_hMenuDefault(NULL), m_hAccelTable(NULL), m_dwPromptContext(0), m_bHelpMode(FALSE),
      m_nWindow(-1), m_nIDHelp(0), m_bAutoMenuEnable(TRUE), m_rectBorder(0, 0, 0, 0),
      m_pViewActive(NULL), m_nIDTracking(0), m_nIDLastMessage(0), m_bNoPopMsg(FALSE),
      m_nIdleFlags(0), m_bInRecalcLayout(FALSE), m_pPreviewState(NULL), m_lpfnCloseProc(NULL)
{
}

CFrameWnd::~CFrameWnd()
{
    // Accelerator tables of resources need no freeing; a shared one belongs
    // to its template.
}

BOOL CFrameWnd::IsFrameWnd() const { return TRUE; }

// The last call for a window. A frame must therefore be made with new, and a pointer to it is dead
// once its window has been destroyed.
void CFrameWnd::PostNcDestroy()
{
    // Frames belong to their windows.
    delete this;
}

// GetIconWndClass also calls this with a trial structure before the window exists, so an override
// should only edit cs. A class name that is already set is kept.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (cs.lpszClass == NULL)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1));
    // A frame that shows its document in the title puts the document first by default;
    // UpdateFrameTitleForDocument reads this bit.
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    return TRUE;
}

// Returns NULL when no such icon exists; PreCreateWindow then supplies the default class during
// creation.
LPCTSTR CFrameWnd::GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource)
{
    // A class of its own when the resources hold an icon of that number.
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_GROUP_ICON);
    HICON hIcon = hInst != NULL ? ::LoadIconA(hInst, MAKEINTRESOURCE(nIDResource)) : NULL;
    if (hIcon == NULL)
        return NULL;
    CREATESTRUCT cs;
    memset(&cs, 0, sizeof(cs));
    cs.style = dwDefaultStyle;
    // A trial run to learn which class the frame would choose. Its style, cursor and background
    // are then combined with the icon found above.
    PreCreateWindow(cs);
    WNDCLASSA wndcls;
    if (cs.lpszClass != NULL && ::GetClassInfoA(AfxGetInstanceHandle(), cs.lpszClass, &wndcls)
        && wndcls.hIcon != hIcon)
        return AfxRegisterWndClass(wndcls.style, wndcls.hCursor, wndcls.hbrBackground, hIcon);
    return AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW),
                               (HBRUSH)(COLOR_WINDOW + 1), hIcon);
}

// A second call keeps the first table and returns FALSE. LoadFrame ignores the result, because a
// frame without accelerators is valid.
BOOL CFrameWnd::LoadAccelTable(LPCTSTR lpszResourceName)
{
    if (m_hAccelTable != NULL)
        return FALSE;   // only once
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_ACCELERATOR);
    m_hAccelTable = hInst != NULL ? ::LoadAcceleratorsA(hInst, lpszResourceName) : NULL;
    return m_hAccelTable != NULL;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
                       CCreateContext* pContext)
{
    HMENU hMenu = NULL;
    if (lpszMenuName != NULL)
    {
        HINSTANCE hInst = AfxFindResourceHandle(lpszMenuName, RT_MENU);
        hMenu = hInst != NULL ? ::LoadMenuA(hInst, lpszMenuName) : NULL;
    }
    m_strTitle = lpszWindowName != NULL ? lpszWindowName : "";
    // pContext travels through the creation parameters and comes back in OnCreate, which runs
    // before this call returns. By then the view has already been made.
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                  hMenu, (LPVOID)pContext))
    {
        if (hMenu != NULL)
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    return TRUE;
}

// One number selects the title string, accelerators, icon, menu and help topic. The parts are
// optional: whichever resource is missing is left out, and only a failing window makes this return
// FALSE.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString strFullString;
    // The string can hold several fields separated by line feeds; the first is the frame's title.
    if (strFullString.LoadString(nIDResource))
        AfxExtractSubString(m_strTitle, strFullString, 0);
    LoadAccelTable(MAKEINTRESOURCE(nIDResource));

    LPCTSTR lpszClass = GetIconWndClass(dwDefaultStyle, nIDResource);
    HINSTANCE hInstMenu = AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_MENU);
    // After a failure the frame object may already have deleted itself through PostNcDestroy, so
    // neither this method nor its caller may touch it again.
    if (!Create(lpszClass, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd,
                hInstMenu != NULL ? MAKEINTRESOURCE(nIDResource) : NULL, 0L, pContext))
        return FALSE;   // the window cleaned up after itself
    // Remembered because documents can put their own menu on the frame. OnUpdateFrameMenu falls
    // back to this one and OnDestroy restores it.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    // With a context, the initial update is left to whoever supplied it, through
    // InitialUpdateFrame once the document is ready.
    if (pContext == NULL)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    return OnCreateHelper(lpcs, (CCreateContext*)lpcs->lpCreateParams);
}

// A result of -1 makes the system destroy the window, so creation fails as a whole. The client
// view comes before the layout, which needs it as the left-over pane.
int CFrameWnd::OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    // The idle prompt once the frame is up.
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    RecalcLayout();
    return 0;
}

// Having no view class is not a failure: the frame just comes up without a view.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext != NULL && pContext->m_pNewViewClass != NULL)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != NULL;
    return TRUE;
}

// Makes the view by its run-time class and gives it the id nID. With AFX_IDW_PANE_FIRST,
// RecalcLayout will find it as the left-over pane. The empty rectangle is enough until that layout
// runs.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (pContext == NULL || pContext->m_pNewViewClass == NULL)
        return NULL;
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    if (pObject == NULL)
        return NULL;
    // The class comes from the context and could be any CObject. The cast below is valid only
    // after this test.
    if (!pObject->IsKindOf(RUNTIME_CLASS(CWnd)))
    {
        delete pObject;   // not a window class
        return NULL;
    }
    CWnd* pView = (CWnd*)pObject;
    if (!pView->Create(NULL, NULL, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext))
        return NULL;   // the view deleted itself with its window
    // The view's sunken edge stands in for the frame's.
    if (pView->GetExStyle() & WS_EX_CLIENTEDGE)
        ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    return pView;
}

// ---------------------------------------------------------------------------
// Active view, document, frame

CView* CFrameWnd::GetActiveView() const
{
    return m_pViewActive;
}

// Switches the view in two steps, so that the old view's deactivation can step in. If A is to give
// way to B but A's handler activates C, the nested call sets C, and this one returns without
// telling B.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld)
        return;
    // Must be NULL while the old view is being told: a value found here afterwards can only come
    // from a nested call.
    m_pViewActive = NULL;
    if (pViewOld != NULL)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    // A deactivation that chose another view wins.
    if (m_pViewActive != NULL)
        return;
    m_pViewActive = pViewNew;
    if (pViewNew != NULL && bNotify)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* pView = GetActiveView();
    return pView != NULL ? pView->GetDocument() : NULL;
}

// The plain frame is its own active frame. OnActivate relies on an override to reach the view of a
// child frame.
CFrameWnd* CFrameWnd::GetActiveFrame()
{
    return this;
}

void CFrameWnd::BringToTop(int nCmdShow)
{
    // Hiding, minimising and the show commands that don't activate must not bring the frame
    // forward. For the others the last active popup is raised, so an open dialog isn't left behind
    // its frame.
    if (nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE && nCmdShow != SW_SHOWMINNOACTIVE
        && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE)
        ::BringWindowToTop(::GetLastActivePopup(m_hWnd));
}

// -1 means show it as suits its state: a hidden frame is shown normally, a minimised one restored,
// and a visible one only brought to the top, without a call to ShowWindow.
void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1)
    {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    BringToTop(nCmdShow);
    if (nCmdShow != -1)
    {
        ShowWindow(nCmdShow);
        BringToTop(nCmdShow);
    }
}

// Called when the document is ready. The views get their first update before the frame is shown
// and the activation after it, so that they aren't painted or activated without contents.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // The first pane that is a view becomes the active one.
    CView* pView = NULL;
    if (GetActiveView() == NULL)
    {
        CWnd* pWnd = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (pWnd != NULL && pWnd->IsKindOf(RUNTIME_CLASS(CView)))
        {
            pView = (CView*)pWnd;
            // FALSE because the view has had no initial update yet; it is told of its activation
            // further down.
            SetActiveView(pView, FALSE);
        }
    }
    if (bMakeVisible)
    {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (pView != NULL)
            pView->OnActivateFrame(WA_INACTIVE, this);
        int nCmdShow = -1;
        CWinApp* pApp = AfxGetApp();
        // Only the main window takes the show command the program was started with; resetting it
        // keeps a later frame from starting, say, minimised.
        if (pApp != NULL && pApp->m_pMainWnd == this)
        {
            nCmdShow = pApp->m_nCmdShow;
            pApp->m_nCmdShow = -1;   // the start-up state is used once
        }
        ActivateFrame(nCmdShow);
        if (pView != NULL)
            pView->OnActivateView(TRUE, pView, pView);
    }
    // Updated before the title, which includes the window number.
    if (pDoc != NULL)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CDocument* pDocument = GetActiveDocument();
    if (bAddToTitle && pDocument != NULL)
        UpdateFrameTitleForDocument(pDocument->GetTitle());
    else
        UpdateFrameTitleForDocument(NULL);
}

// "Report" with window 2 gives "Report:2"; with 0 or less the name stays bare, which is what -1 in
// a new frame means.
CString AfxWithWindowNumber(LPCTSTR lpszText, int nWindow)
{
    CString strText = lpszText;
    if (nWindow > 0)
    {
        CString strNum;
        strNum.Format(":%d", nWindow);
        strText += strNum;
    }
    return strText;
}

// Setting a caption repaints it even if the text is the same, so the comparison avoids flicker.
void AfxSetWindowTextIfChanged(CWnd* pWnd, LPCTSTR lpszText)
{
    CString strOld;
    pWnd->GetWindowText(strOld);
    if (strOld != lpszText)
        pWnd->SetWindowText(lpszText);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName)
{
    // "Document:n - Application", or the other way round.
    CString strText = m_strTitle;
    if (lpszDocName != NULL && *lpszDocName != '\0')
    {
        CString strDoc = AfxWithWindowNumber(lpszDocName, m_nWindow);
        // With the title "App", the document "Report" and window 2, the prefix style gives
        // "Report:2 - App" and the other "App - Report:2".
        strText = (GetStyle() & FWS_PREFIXTITLE) ? strDoc + " - " + m_strTitle
                                                 : m_strTitle + " - " + strDoc;
    }
    AfxSetWindowTextIfChanged(this, strText);
}

// The menu is chosen in order: the one passed in, the document's own, the frame's default. SetMenu
// doesn't destroy the menu it replaces, so shared menus outlive the exchange.
void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    if (hMenuAlt == NULL)
    {
        CDocument* pDoc = GetActiveDocument();
        if (pDoc != NULL)
            hMenuAlt = pDoc->GetDefaultMenu();
        if (hMenuAlt == NULL)
            hMenuAlt = m_hMenuDefault;
    }
    if (hMenuAlt != NULL && ::GetMenu(m_hWnd) != hMenuAlt)
        ::SetMenu(m_hWnd, hMenuAlt);
}

HACCEL CFrameWnd::GetDefaultAccelerator()
{
    CDocument* pDoc = GetActiveDocument();
    HACCEL hAccel = pDoc != NULL ? pDoc->GetDefaultAccelerator() : NULL;
    // The document's table replaces the frame's rather than adding to it.
    return hAccel != NULL ? hAccel : m_hAccelTable;
}

// ---------------------------------------------------------------------------
// Layout

void CFrameWnd::RecalcLayout(BOOL)
{
    // Moving the bars can lead back here through size messages; the flag ends such a nested call.
    if (m_bInRecalcLayout || m_hWnd == NULL)
        return;
    m_bInRecalcLayout = TRUE;
    // A pending idle request is dropped first, since this layout satisfies it.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    // The whole id range takes part as bars, the first pane gets the rest, and m_rectBorder is
    // kept free around it.
    AfxRepositionBars(this, 0, 0xffff, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
    m_bInRecalcLayout = FALSE;
}

// Only sets flags; OnIdleUpdateCmdUI does the work, so several requests before the next idle cost
// one layout.
void CFrameWnd::DelayRecalcLayout(BOOL bNotify)
{
    m_nIdleFlags |= idleLayout | (bNotify ? idleNotify : 0);
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A minimised frame has no useful client area, and laying it out would squeeze the bars to
    // nothing.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
    // The view covers the client area.
    if (m_pViewActive != NULL)
        return TRUE;
    return CWnd::OnEraseBkgnd(pDC);
}

// True while a real command is being prompted. The idle and help-mode texts are excluded, so that
// F1 then shows the frame's topic and not one for a status text.
BOOL CFrameWnd::IsTracking() const
{
    return m_nIDTracking != 0 && m_nIDTracking != AFX_IDS_HELPMODEMESSAGE
        && m_nIDTracking != AFX_IDS_IDLEMESSAGE;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    // The menu comes before the layout because a changed menu bar can alter the height of the
    // client area.
    if (m_nIdleFlags & idleMenu)
        OnUpdateFrameMenu(NULL);
    if (m_nIdleFlags & idleTitle)
        OnUpdateFrameTitle(TRUE);
    if (m_nIdleFlags & idleLayout)
        RecalcLayout((m_nIdleFlags & idleNotify) != 0);
    m_nIdleFlags = 0;
    // Floating bars live in frames of their own, outside this window's
    // descendants: they are told here.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (pBar->m_hWnd != NULL && pBar->IsFloating())
            pBar->SendMessage(WM_IDLEUPDATECMDUI, wParam, 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Control bars

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // A bar may register more than once; a second entry would send it idle updates twice.
    if (m_listControlBars.Find(pBar) == NULL)
        m_listControlBars.AddTail(pBar);
}

// The list doesn't own the bars: removing one doesn't delete it, and a bar that isn't listed is
// ignored.
void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    POSITION pos = m_listControlBars.Find(pBar);
    if (pos != NULL)
        m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    // Bars without an id would all match 0, so it finds none.
    if (nID == 0)
        return NULL;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (pBar->m_hWnd != NULL && (UINT)(WORD)::GetDlgCtrlID(pBar->m_hWnd) == nID)
            return pBar;
    }
    return NULL;
}

// With bDelay the change is only noted and happens at idle time, which suits several changes in a
// row. Otherwise the bar is shown or hidden at once and the frame that holds it is laid out anew,
// which may be a floating bar's small frame rather than this one.
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    if (pBar == NULL)
        return;
    CFrameWnd* pParentFrame = pBar->GetDockingFrame();
    if (bDelay)
    {
        pBar->DelayShow(bShow);
        if (pParentFrame != NULL)
            pParentFrame->DelayRecalcLayout();
    }
    else
    {
        // The flags suppress size, position and order, so this changes visibility alone.
        pBar->SetWindowPos(NULL, 0, 0, 0, 0,
                           SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE
                               | (bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        pBar->DelayShow(bShow);   // forget a pending change
        // A floating bar's frame comes and goes with it.
        if (pBar->IsFloating() && pParentFrame != NULL && pParentFrame != this)
        {
            pParentFrame->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
            pParentFrame->RecalcLayout();
        }
        else if (pParentFrame != NULL)
            pParentFrame->RecalcLayout();
        else
            RecalcLayout();
    }
}

// FALSE for an id without a bar lets the command go on to other handlers, as ON_COMMAND_EX allows.
BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* pBar = GetControlBar(nID);
    if (pBar == NULL)
        return FALSE;
    // Tests the bar's own style bit. IsWindowVisible would also say no when only a parent is
    // hidden, and the toggle would then go the wrong way.
    ShowControlBar(pBar, (pBar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* pBar = GetControlBar(pCmdUI->m_nID);
    if (pBar == NULL)
    {
        // Leaves the item to another handler instead of claiming it unchecked.
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck((pBar->GetStyle() & WS_VISIBLE) != 0);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    UINT nVK;
    switch (pCmdUI->m_nID)
    {
    case ID_INDICATOR_CAPS: nVK = VK_CAPITAL; break;
    case ID_INDICATOR_NUM: nVK = VK_NUMLOCK; break;
    case ID_INDICATOR_SCRL: nVK = VK_SCROLL; break;
    default: return;
    }
    // The low bit of GetKeyState is the toggle state, the light on the keyboard; whether the key
    // is held down is in the high bit.
    pCmdUI->Enable((::GetKeyState((int)nVK) & 0x0001) != 0);
}

// ---------------------------------------------------------------------------
// Status line

CWnd* CFrameWnd::GetMessageBar()
{
    return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE);
}

// Takes the first field of the command's string: "Open a file\nOpen" gives "Open a file", and
// OnToolTipText takes the rest. An unknown id leaves rMessage empty.
void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    rMessage.Empty();
    TCHAR szFull[512];
    if (AfxLoadString(nID, szFull, sizeof(szFull)) != 0)
    {
        LPTSTR lpsz = strchr(szFull, '\n');
        if (lpsz != NULL)
            *lpsz = '\0';
        rMessage = szFull;
    }
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    SendMessage(WM_SETMESSAGESTRING, 0, (LPARAM)lpszText);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    SendMessage(WM_SETMESSAGESTRING, (WPARAM)nID);
}

// Text in lParam takes precedence over the string id in wParam, and with both 0 the line is
// cleared. Returns the id shown before, so that a caller can put it back.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    UINT nIDLast = m_nIDLastMessage;
    m_bNoPopMsg = FALSE;
    CWnd* pMessageBar = GetMessageBar();
    if (pMessageBar != NULL)
    {
        // Declared out here because lpsz may point into it until SetWindowText has run.
        CString strMessage;
        LPCTSTR lpsz = NULL;
        if (lParam != 0)
            lpsz = (LPCTSTR)lParam;
        else if (wParam != 0)
        {
            // Closing means leaving preview while it shows.
            if (wParam == AFX_IDS_SCCLOSE && m_lpfnCloseProc != NULL)
                wParam = AFX_IDS_PREVIEW_CLOSE;
            GetMessageString((UINT)wParam, strMessage);
            lpsz = strMessage;
        }
        pMessageBar->SetWindowText(lpsz != NULL ? lpsz : "");
        CFrameWnd* pFrameWnd = pMessageBar->GetParentFrame();
        // The status bar can belong to another frame, such as the main frame when this is a child.
        // That frame must know the same ids, or it would think its line still shows the old
        // prompt.
        if (pFrameWnd != NULL && pFrameWnd != this)
        {
            pFrameWnd->m_nIDLastMessage = (UINT)wParam;
            pFrameWnd->m_nIDTracking = (UINT)wParam;
        }
    }
    m_nIDLastMessage = (UINT)wParam;
    m_nIDTracking = (UINT)wParam;
    return nIDLast;
}

// Tool bars and the like ask for the old prompt through this message. It is ignored while a menu
// is tracking, so the menu's prompt isn't wiped; OnMenuSelect sets the flag and OnSetMessageString
// clears it.
LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam)
{
    if (m_bNoPopMsg)
        return 0;
    return SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
}

// Only records which prompt the chosen item needs. The string is loaded later in OnEnterIdle, so
// running quickly through a menu doesn't load one for every item.
void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU)
{
    CFrameWnd* pFrameWnd = GetTopLevelFrame();
    if (pFrameWnd == NULL)
        pFrameWnd = this;
    // Flags of 0xFFFF are how Windows reports that the menu has closed. The prompt is drawn at
    // once, since there may be no idle time before the chosen command runs.
    if (nFlags == 0xFFFF)
    {
        // The menu closed: back to the idle prompt now.
        m_bNoPopMsg = FALSE;
        m_nIDTracking = pFrameWnd->m_bHelpMode ? AFX_IDS_HELPMODEMESSAGE : AFX_IDS_IDLEMESSAGE;
        SendMessage(WM_SETMESSAGESTRING, (WPARAM)m_nIDTracking);
        CWnd* pWnd = GetMessageBar();
        if (pWnd != NULL)
            pWnd->UpdateWindow();
    }
    else
    {
        if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP)))
            m_nIDTracking = 0;
        else if (nItemID >= 0xF000 && nItemID < 0xF1F0)
            m_nIDTracking = ((nItemID - 0xF000) >> 4) + AFX_IDS_SCFIRST;   // system commands
        else if (nItemID >= AFX_IDM_FIRST_MDICHILD)
            m_nIDTracking = AFX_IDS_MDICHILD;
        else
            m_nIDTracking = nItemID;
        pFrameWnd->m_bNoPopMsg = TRUE;
    }
    // The prompt follows when the menu waits (WM_ENTERIDLE).
    if (m_nIDTracking != m_nIDLastMessage && GetParent() != NULL)
        PostMessage(WM_KICKIDLE);
}

void CFrameWnd::OnEnterIdle(UINT nWhy, CWnd*)
{
    CWnd::OnEnterIdle(nWhy, NULL);
    // Dialogs send this message as well and are left out. An equal id means the prompt is already
    // on the line.
    if (nWhy != MSGF_MENU || m_nIDTracking == m_nIDLastMessage)
        return;
    SetMessageText(m_nIDTracking);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // The system menu is looked after by Windows and has no command handlers to ask.
    if (bSysMenu)
        return;
    // Asks the handlers to enable and check each item just before the popup appears.
    // m_bAutoMenuEnable decides whether items without a handler are greyed.
    AfxUpdateMenuCmdUI(pPopupMenu, this, m_bAutoMenuEnable);
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    // A control bar's tool names its command: the tip is the second field
    // of the command's string.
    UINT nID = (UINT)pNMHDR->idFrom;
    // The notification comes in an ANSI and a Unicode form with different structures, so the code
    // must be tested before each cast.
    BOOL bIsHwnd = FALSE;
    if (pNMHDR->code == TTN_NEEDTEXTA)
        bIsHwnd = (((TOOLTIPTEXTA*)pNMHDR)->uFlags & TTF_IDISHWND) != 0;
    else
        bIsHwnd = (((TOOLTIPTEXTW*)pNMHDR)->uFlags & TTF_IDISHWND) != 0;
    // With TTF_IDISHWND the tool is named by its window handle, and the command id must be fetched
    // from that window.
    if (bIsHwnd)
        nID = (UINT)(WORD)::GetDlgCtrlID((HWND)(UINT_PTR)nID);
    CString strTip;
    if (nID != 0)
    {
        TCHAR szFull[512];
        // "Open a file\nOpen" gives "Open". A string without a second field leaves the tip empty.
        if (AfxLoadString(nID, szFull, sizeof(szFull)) != 0)
            AfxExtractSubString(strTip, szFull, 1, '\n');
    }
    if (pNMHDR->code == TTN_NEEDTEXTA)
    {
        TOOLTIPTEXTA* pTTT = (TOOLTIPTEXTA*)pNMHDR;
        lstrcpynA(pTTT->szText, strTip, (int)sizeof(pTTT->szText));
    }
    else
    {
        TOOLTIPTEXTW* pTTT = (TOOLTIPTEXTW*)pNMHDR;
        ::MultiByteToWideChar(CP_ACP, 0, strTip, -1, pTTT->szText,
                              (int)(sizeof(pTTT->szText) / sizeof(WCHAR)));
        // If the text doesn't fit, MultiByteToWideChar adds no terminator, so the last place is
        // set to 0 in either case.
        pTTT->szText[sizeof(pTTT->szText) / sizeof(WCHAR) - 1] = 0;
    }
    *pResult = 0;
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0,
                   SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Command routing

namespace {

// Set while an MDI frame routes a command through its active child, so the
// child leaves the application to the MDI frame (view, document, child
// frame, main frame, then the application).
thread_local int t_nMDIRouting = 0;

} // namespace

// Both commands and their update requests take this path: the active view, this frame, then the
// application. The first to handle one ends the search, so a view can override a command of the
// frame.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active view (and through it its document) first.
    CView* pView = GetActiveView();
    if (pView != NULL && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The application would otherwise answer before the MDI frame had its turn.
    if (t_nMDIRouting > 0 && IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
        return FALSE;   // the MDI frame goes on from here
    CWinApp* pApp = AfxGetApp();
    return pApp != NULL && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// A counter rather than a flag, since a handler can route another command while the first is under
// way. It is per thread, so frames on different threads don't disturb each other.
BOOL AfxRouteThroughMDIChild(CFrameWnd* pChild, UINT nID, int nCode, void* pExtra,
                             AFX_CMDHANDLERINFO* pHandlerInfo)
{
    ++t_nMDIRouting;
    BOOL bResult = FALSE;
    try
    {
        bResult = pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    catch (...)
    {
        // Command handlers may throw. Without this the count would stay raised and child frames on
        // this thread would stop reaching the application.
        --t_nMDIRouting;
        throw;
    }
    --t_nMDIRouting;
    return bResult;
}

// The mode is read from the top-level frame, where OnContextHelp starts it.
BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND hWndCtrl = (HWND)lParam;
    UINT nID = LOWORD(wParam);
    // In help mode a chosen command shows its topic instead of running.
    CFrameWnd* pFrameWnd = GetTopLevelFrame();
    if (pFrameWnd == NULL)
        pFrameWnd = this;
    // Applies only to menus and accelerators, which come without a control window. The help
    // commands are let through; otherwise the fallback below would be caught here again.
    if (pFrameWnd->m_bHelpMode && hWndCtrl == NULL && nID != ID_HELP && nID != ID_DEFAULT_HELP
        && nID != ID_CONTEXT_HELP)
    {
        // If no one handles the topic, the default help command runs. TRUE then marks the chosen
        // command as done, so it isn't carried out.
        if (!SendMessage(WM_COMMANDHELP, 0, HID_BASE_COMMAND + nID))
            SendMessage(WM_COMMAND, ID_DEFAULT_HELP);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

// The base class goes first, so other windows can claim a key before the accelerators do. Only
// keyboard messages are looked up in the table.
BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
    {
        HACCEL hAccel = GetDefaultAccelerator();
        return hAccel != NULL && ::TranslateAcceleratorA(m_hWnd, hAccel, pMsg);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Activation, focus, closing

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CWnd::OnActivate(nState, pWndOther, bMinimized);
    CView* pActiveView = GetActiveView();
    // A frame without a view of its own, such as one holding child frames, passes the news to the
    // view of its active frame.
    if (pActiveView == NULL)
    {
        CFrameWnd* pActiveFrame = GetActiveFrame();
        if (pActiveFrame != NULL)
            pActiveView = pActiveFrame->GetActiveView();
    }
    if (pActiveView != NULL)
    {
        // OnActivateView is called only for a real activation. OnActivateFrame follows in each
        // case, so the view also learns of deactivation and minimising.
        if (nState != WA_INACTIVE && !bMinimized)
            pActiveView->OnActivateView(TRUE, pActiveView, pActiveView);
        pActiveView->OnActivateFrame(nState, this);
    }
}

// The frame has no use for keys itself, so the focus goes to the active view if that has a window.
void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    if (m_pViewActive != NULL && m_pViewActive->m_hWnd != NULL)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

// Decides what closing means: end a print preview, close the whole program, close the document
// with its last frame, or destroy just this window. The questions to the user come first, because
// hiding and closing can't be undone once begun.
void CFrameWnd::OnClose()
{
    if (m_lpfnCloseProc != NULL)
    {
        (*m_lpfnCloseProc)(this);   // print preview: closing ends the preview
        return;
    }
    CDocument* pDocument = GetActiveDocument();
    // The document can refuse, for instance when the user cancels saving; the frame then stays as
    // it was.
    if (pDocument != NULL && !pDocument->CanCloseFrame(this))
        return;

    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_pMainWnd == this)
    {
        // The main window: every document first.
        if (pDocument == NULL && !pApp->SaveAllModified())
            return;
        pApp->HideApplication();
        pApp->CloseAllDocuments(FALSE);
        // OLE clients still hold objects: the program stays, hidden, and
        // ends with their last release.
        if (!AfxOleCanExitApp())
        {
            AfxOleSetUserCtrl(FALSE);
            return;
        }
        // This object may be deleted by now, so no member may be used before the return. That is
        // why the test reads the application and not the frame.
        if (pApp->m_pMainWnd == NULL)
            return;   // closing the documents took the main window with it
    }

    // The last frame of a document closes the document.
    if (pDocument != NULL && pDocument->m_bAutoDelete)
    {
        // Looks for a view of the document in any other frame; one is enough to keep the document
        // open.
        BOOL bOtherFrame = FALSE;
        POSITION pos = pDocument->GetFirstViewPosition();
        while (pos != NULL)
        {
            CView* pView = pDocument->GetNextView(pos);
            if (pView->GetParentFrame() != this)
            {
                bOtherFrame = TRUE;
                break;
            }
        }
        if (!bOtherFrame)
        {
            // Closing the document destroys its frames, this one included, so the method must
            // leave at once and not reach DestroyWindow.
            pDocument->OnCloseDocument();
            return;
        }
        // The document stays open in another frame and is told that this one is going.
        pDocument->PreCloseFrame(this);
    }
    DestroyWindow();
}

// Windows destroys the menu that is attached when a window dies. Swapping the default back in
// before the window goes keeps a shared menu alive for other frames.
void CFrameWnd::OnDestroy()
{
    DestroyDockBars();
    // Give the window its own menu back: a shared one belongs to a template.
    if (m_hMenuDefault != NULL && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CWnd::OnDestroy();
}

// The main window answers for the program, and FALSE asks Windows not to end the session. Other
// frames agree at once, so the user isn't asked several times.
LRESULT CFrameWnd::OnQueryEndSessionMsg(WPARAM, LPARAM)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL && pApp->m_pMainWnd == this)
        return pApp->SaveAllModified();
    return TRUE;
}

// wParam is nonzero only if the session really ends; another program may have refused.
// ExitInstance is called here because the process can be ended right after this message, without
// leaving its message loop.
LRESULT CFrameWnd::OnEndSessionMsg(WPARAM wParam, LPARAM)
{
    CWinApp* pApp = AfxGetApp();
    if (wParam && pApp != NULL && pApp->m_pMainWnd == this)
    {
        pApp->CloseAllDocuments(TRUE);
        pApp->ExitInstance();
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Dropped files

void CFrameWnd::OnDropFiles(HDROP hDropInfo)
{
    SetActiveWindow();
    // An index of -1 asks for the number of files.
    UINT nFiles = ::DragQueryFileA(hDropInfo, (UINT)-1, NULL, 0);
    CWinApp* pApp = AfxGetApp();
    for (UINT iFile = 0; iFile < nFiles && pApp != NULL; iFile++)
    {
        // Each name is checked against the buffer before use.
        UINT nLen = ::DragQueryFileA(hDropInfo, iFile, NULL, 0);
        // The length excludes the terminator, so a name of MAX_PATH characters wouldn't fit and is
        // skipped. The remaining files are still opened.
        if (nLen == 0 || nLen >= MAX_PATH)
            continue;
        TCHAR szFileName[MAX_PATH];
        if (::DragQueryFileA(hDropInfo, iFile, szFileName, MAX_PATH) == 0)
            continue;
        pApp->OpenDocumentFile(szFileName);
    }
    ::DragFinish(hDropInfo);
}

// ---------------------------------------------------------------------------
// Help

void CFrameWnd::OnHelp()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return;
    if (m_dwPromptContext != 0)
    {
        // Help on the box or dialog showing (never on failing to start help).
        if (m_dwPromptContext != HID_BASE_PROMPT + AFX_IDP_FAILED_TO_LAUNCH_HELP)
            pApp->WinHelp(m_dwPromptContext);
        return;
    }
    // First asks for a topic that fits the present state; when that is refused, the general help
    // opens.
    if (!SendMessage(WM_COMMANDHELP, 0, 0))
        SendMessage(WM_COMMAND, ID_DEFAULT_HELP);
}

void CFrameWnd::OnHelpFinder()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        pApp->WinHelp(0L, HELP_FINDER);
}

void CFrameWnd::OnHelpIndex()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        pApp->WinHelp(0L, HELP_INDEX);
}

void CFrameWnd::OnHelpUsing()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        pApp->WinHelp(0L, HELP_HELPONHELP);
}

// An lParam of 0 means that the frame should choose: the command being prompted if there is one,
// otherwise the frame's own resource. The bases keep the two kinds of number apart, so command 128
// and resource 128 have different topics.
LRESULT CFrameWnd::OnCommandHelp(WPARAM, LPARAM lParam)
{
    if (lParam == 0)
        lParam = IsTracking() ? HID_BASE_COMMAND + m_nIDTracking : HID_BASE_RESOURCE + m_nIDHelp;
    if (lParam != 0)
    {
        CWinApp* pApp = AfxGetApp();
        if (pApp != NULL)
            pApp->WinHelp((DWORD_PTR)lParam);
        return TRUE;
    }
    return FALSE;
}

LRESULT CFrameWnd::OnHelpHitTest(WPARAM, LPARAM)
{
    // 0 means no topic, and RunHelpMode then goes on to the parent window.
    return m_nIDHelp != 0 ? HID_BASE_RESOURCE + m_nIDHelp : 0;
}

void CFrameWnd::OnContextHelp()
{
    CFrameWnd* pFrame = GetTopLevelFrame();
    if (pFrame == NULL)
        pFrame = this;
    // Choosing the command again while the mode runs must not start a second loop inside the
    // first.
    if (pFrame->m_bHelpMode)
        return;
    pFrame->RunHelpMode();
}

void CFrameWnd::RunHelpMode()
{
    // A modal loop: the next click names the window whose help is wanted;
    // Escape or losing the capture ends it.
    m_bHelpMode = TRUE;
    SetMessageText(AFX_IDS_HELPMODEMESSAGE);
    HCURSOR hcurOld = ::SetCursor(::LoadCursorA(NULL, IDC_HELP));
    // With the capture, clicks on other windows of the program arrive here instead of working
    // their controls.
    SetCapture();
    DWORD_PTR dwContext = 0;
    BOOL bDone = FALSE;
    MSG msg;
    while (!bDone && ::GetMessageA(&msg, NULL, 0, 0))
    {
        // Without the capture a click would no longer reach this loop, so the mode ends. The
        // message just fetched is still dispatched, so it isn't lost.
        if (::GetCapture() != m_hWnd && msg.message != WM_CAPTURECHANGED)
        {
            bDone = TRUE;   // somebody else took the mouse
            ::DispatchMessageA(&msg);
            break;
        }
        switch (msg.message)
        {
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        {
            // The casts to short keep the sign: on a monitor left of or above the main one, screen
            // coordinates are negative.
            POINT pt = {(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
            // A click in the client area is given relative to its window, one on the frame already
            // in screen coordinates. Both are brought to the screen for WindowFromPoint.
            if (msg.message == WM_LBUTTONDOWN)
                ::ClientToScreen(msg.hwnd, &pt);
            // The deepest window under the click that knows its context.
            HWND hWnd = ::WindowFromPoint(pt);
            // The point can lie over a window outside this frame; then the window that received
            // the message is asked instead.
            if (hWnd == NULL || (hWnd != m_hWnd && !::IsChild(m_hWnd, hWnd)))
                hWnd = msg.hwnd;
            // Asks from the inside out until one gives a topic, so a control's own help comes
            // before that of the frame. The frame itself is the last to be asked.
            for (; hWnd != NULL && dwContext == 0; hWnd = ::GetParent(hWnd))
            {
                POINT ptClient = pt;
                ::ScreenToClient(hWnd, &ptClient);
                dwContext = (DWORD_PTR)::SendMessage(hWnd, WM_HELPHITTEST, 0,
                                                     MAKELPARAM(ptClient.x, ptClient.y));
                if (hWnd == m_hWnd)
                    break;
            }
            bDone = TRUE;
            break;
        }
        // Other keys are swallowed, so typing doesn't reach the view in this mode.
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE)
                bDone = TRUE;
            break;
        case WM_RBUTTONDOWN:
        case WM_LBUTTONUP:
        // Not dispatched, because the windows would react to the mouse; the help cursor is just
        // set again.
        case WM_MOUSEMOVE:
            ::SetCursor(::LoadCursorA(NULL, IDC_HELP));
            break;
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
            break;
        }
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
    }
    // Released only if still held, so that another window's capture isn't taken away.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::SetCursor(hcurOld);
    m_bHelpMode = FALSE;
    SetMessageText(AFX_IDS_IDLEMESSAGE);
    // Help starts after the mode has ended and the cursor and prompt are back, so the frame is in
    // its normal state when the help window takes over.
    if (dwContext != 0)
    {
        CWinApp* pApp = AfxGetApp();
        if (pApp != NULL)
            pApp->WinHelp(dwContext);
    }
}

// ---------------------------------------------------------------------------
// The shell's DDE: [open("file")], [print("file")], [printto(...)]

LRESULT CFrameWnd::OnDDEInitiate(WPARAM wParam, LPARAM lParam)
{
    CWinApp* pApp = AfxGetApp();
    ATOM aApp = (ATOM)LOWORD(lParam), aTopic = (ATOM)HIWORD(lParam);
    // The request goes to many windows, so only the main window replies, and only to its own
    // application and system topic. Atoms of 0, which ask for any server, get no answer.
    if (pApp != NULL && pApp->m_pMainWnd == this && pApp->m_atomApp != 0 && aApp != 0
        && aTopic != 0 && aApp == pApp->m_atomApp && aTopic == pApp->m_atomSystemTopic)
    {
        // The acknowledgement carries atoms of our own (the caller frees them).
        char szName[256];
        ::GlobalGetAtomNameA(pApp->m_atomApp, szName, sizeof(szName));
        // Adding the same name again returns the same atom with a higher use count, so the
        // program's own atom survives when the other side deletes this one.
        ATOM aAppAck = ::GlobalAddAtomA(szName);
        ::GlobalGetAtomNameA(pApp->m_atomSystemTopic, szName, sizeof(szName));
        ATOM aTopicAck = ::GlobalAddAtomA(szName);
        ::SendMessage((HWND)wParam, WM_DDE_ACK, (WPARAM)m_hWnd, MAKELPARAM(aAppAck, aTopicAck));
    }
    return 0;
}

// Copies and checks the command, acknowledges it, then carries it out. The copy is needed because
// the client may free its memory as soon as it has the acknowledgement.
LRESULT CFrameWnd::OnDDEExecute(WPARAM wParam, LPARAM lParam)
{
    UINT_PTR uUnused = 0, uData = 0;
    if (!::UnpackDDElParam(WM_DDE_EXECUTE, lParam, &uUnused, &uData))
        return 0;
    HGLOBAL hData = (HGLOBAL)uData;

    // The command is outside input: copied with its size checked.
    char szCommand[MAX_PATH * 2];
    szCommand[0] = '\0';
    BOOL bValid = FALSE;
    // The size of the block limits the search below; the text is not trusted to have a terminator.
    SIZE_T cbData = hData != NULL ? ::GlobalSize(hData) : 0;
    LPCSTR lpsz = cbData != 0 ? (LPCSTR)::GlobalLock(hData) : NULL;
    if (lpsz != NULL)
    {
        SIZE_T n = 0;
        while (n < cbData && n < sizeof(szCommand) && lpsz[n] != '\0')
            n++;
        // The terminator must lie inside both the block and the local buffer. With 520 bytes the
        // longest command has 519 characters; a longer or unterminated one is refused rather than
        // cut, since half a file name could name another file.
        if (n < sizeof(szCommand) && (n < cbData && lpsz[n] == '\0'))
        {
            memcpy(szCommand, lpsz, n);
            szCommand[n] = '\0';
            bValid = TRUE;
        }
        ::GlobalUnlock(hData);
    }

    // Acknowledge before carrying it out (the client may wait on it).
    ::PostMessage((HWND)wParam, WM_DDE_ACK, (WPARAM)m_hWnd,
                  ::ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, bValid ? 0x8000 : 0,
                                   (UINT_PTR)hData));
    // A valid command that arrives while the window is disabled has been acknowledged but isn't
    // run.
    if (!bValid || !IsWindowEnabled())
        return 0;   // a disabled window (a modal box showing) takes no commands
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        pApp->OnDDECommand(szCommand);
    return 0;
}

// Either side may end a conversation, and the other must reply with the same message. No state is
// kept for each conversation, so there is nothing else to release.
LRESULT CFrameWnd::OnDDETerminate(WPARAM wParam, LPARAM lParam)
{
    ::PostMessage((HWND)wParam, WM_DDE_TERMINATE, (WPARAM)m_hWnd, lParam);
    return 0;
}

// A handler takes part only if it is listed here. The ON_COMMAND_EX entries pass the id along, so
// one method serves both bars, and both tip notifications lead to one method that tells them apart
// by code.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_ACTIVATE()
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_WM_ENTERIDLE()
    ON_WM_DROPFILES()
    ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSessionMsg)
    ON_MESSAGE(WM_ENDSESSION, OnEndSessionMsg)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_MESSAGE(WM_DDE_INITIATE, OnDDEInitiate)
    ON_MESSAGE(WM_DDE_EXECUTE, OnDDEExecute)
    ON_MESSAGE(WM_DDE_TERMINATE, OnDDETerminate)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()
