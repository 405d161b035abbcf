// Views: joining the document, painting through OnDraw, activation within
// the frame, command routing to the document; scroll views with mapping
// modes, line and page steps and the mouse wheel.
#include "afximpl.h"

#include <limits.h>

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::CView() : m_pDocument(NULL) {}

CView::~CView()
{
    // Takes the view out of the document's list, which would otherwise keep a pointer to a deleted
    // view.
    if (m_pDocument != NULL)
        m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The document of the creation context takes the view.
    CCreateContext* pContext = (CCreateContext*)lpcs->lpCreateParams;
    // A view created without a context, or with one that names no document, lives without a
    // document; OnCmdMsg allows for that.
    if (pContext != NULL && pContext->m_pCurrentDoc != NULL)
        pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The frame must let go of the view while the window still exists, since PostNcDestroy deletes
    // the object soon after.
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame != NULL && pFrame->GetActiveView() == this)
        pFrame->SetActiveView(NULL);
    CWnd::OnDestroy();
}

// Comes as the window's last act and deletes the object. A view must therefore be created with
// new, and nobody may use the pointer once its window is destroyed.
void CView::PostNcDestroy()
{
    // Views belong to their windows; RemoveView in the destructor may
    // delete the document as well (its last view).
    delete this;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    // A class chosen by a derived view stays. The default reports double clicks and has the arrow
    // cursor and the system's window colour as background; the + 1 is how Windows tells a colour
    // number from a brush handle.
    if (cs.lpszClass == NULL)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1));
    // A bordered view gets the sunken edge instead.
    if (cs.style & WS_BORDER)
    {
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
        cs.style &= ~WS_BORDER;
    }
    return TRUE;
}

void CView::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType)
{
    // The style passed is 0, so the call adds just the edges of the extended style. Scroll bars
    // are not part of its sum in any case and are added by hand.
    if (nAdjustType == adjustOutside)
    {
        ::AdjustWindowRectEx(lpClientRect, 0, FALSE, GetExStyle());
        DWORD dwStyle = GetStyle();
        if (dwStyle & WS_VSCROLL)
            lpClientRect->right += ::GetSystemMetrics(SM_CXVSCROLL);
        if (dwStyle & WS_HSCROLL)
            lpClientRect->bottom += ::GetSystemMetrics(SM_CYHSCROLL);
        return;
    }
    CWnd::CalcWindowRect(lpClientRect, nAdjustType);
}

// OnPrepareDC comes before OnDraw, so that OnDraw can work in logical coordinates whatever the
// scroll position.
void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

// On the screen pInfo is NULL and nothing happens. When printing, a last page of 0xffff means
// unknown: page 1 goes ahead and page 2 ends the job. With a known last page this function does
// not stop the printing.
void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo)
{
    // Without a known page count one page is printed.
    if (pInfo != NULL)
        pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xffff || pInfo->m_nCurPage == 1;
}

BOOL CView::IsSelected(const CObject*) const { return FALSE; }

void CView::OnInitialUpdate()
{
    // With no sender, OnUpdate repaints the whole view.
    OnUpdate(NULL, 0, NULL);
}

void CView::OnUpdate(CView* pSender, LPARAM, CObject*)
{
    // The view that made the change is left out and has to show its own change itself.
    if (pSender != this)
        Invalidate(TRUE);
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnActivateView(BOOL bActivate, CView*, CView*)
{
    // The active view of an active frame has the focus.
    if (bActivate && m_hWnd != NULL)
    {
        CFrameWnd* pFrame = GetParentFrame();
        CWnd* pTop = GetTopLevelParent();
        // The focus moves only if the view's top-level window is the active one; otherwise
        // SetFocus would bring another window of the program to the front.
        if (pFrame != NULL && pTop != NULL && CWnd::GetActiveWindow() == pTop)
            SetFocus();
    }
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int nResult = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    // A refusal to activate is passed on before the frame hears of the click, so its active view
    // stays the same.
    if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT)
        return nResult;
    // A click makes the view its frame's active view.
    CFrameWnd* pParentFrame = GetParentFrame();
    if (pParentFrame != NULL)
    {
        CView* pView = pParentFrame->GetActiveView();
        // A click in the view that is already active causes no second activation.
        if (pView != this)
            pParentFrame->SetActiveView(this);
    }
    return nResult;
}

// FALSE means nothing moved. CScrollView overrides both functions.
BOOL CView::OnScroll(UINT, UINT, BOOL) { return FALSE; }
BOOL CView::OnScrollBy(CSize, BOOL) { return FALSE; }

CSplitterWnd* PASCAL CView::GetParentSplitter(const CWnd* pWnd, BOOL bAnyState)
{
    CSplitterWnd* pSplitter = (CSplitterWnd*)pWnd->GetParent();
    // The parent can be any window; the cast above is good for nothing else until this check has
    // passed.
    if (pSplitter == NULL || !pSplitter->IsKindOf(RUNTIME_CLASS(CSplitterWnd)))
        return NULL;
    // With bAnyState FALSE a fixed splitter of 1 x 1 is reported as none, while one of 1 x 2, or a
    // single pane that the user can split, counts.
    if (!bAnyState)
    {
        // A splitter that only shows the view is no splitter to the user.
        if (pSplitter->GetRowCount() * pSplitter->GetColumnCount() < 2
            && (pSplitter->GetStyle() & SPLS_DYNAMIC_SPLIT) == 0)
            return NULL;
    }
    return pSplitter;
}

CSplitterWnd* CView::GetParentSplitter(BOOL bAnyState) const
{
    return GetParentSplitter(this, bAnyState);
}

// A view without a document ends the route here with FALSE, so the caller can try its next target.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view first, then its document.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument != NULL && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// FALSE tells the routing that the command was not handled, so another target may take it.
BOOL CView::OnSplitCmd(UINT)
{
    CSplitterWnd* pSplitter = GetParentSplitter(this, FALSE);
    if (pSplitter == NULL || !(pSplitter->GetStyle() & SPLS_DYNAMIC_SPLIT))
        return FALSE;
    pSplitter->DoKeyboardSplit();
    return TRUE;
}

void CView::OnUpdateSplitCmd(CCmdUI* pCmdUI)
{
    CSplitterWnd* pSplitter = GetParentSplitter(this, FALSE);
    // The same condition as in OnSplitCmd, so the menu item is enabled exactly when the command
    // would do something.
    pCmdUI->Enable(pSplitter != NULL && (pSplitter->GetStyle() & SPLS_DYNAMIC_SPLIT) != 0);
}

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
    ON_COMMAND_EX(ID_WINDOW_SPLIT, OnSplitCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_SPLIT, OnUpdateSplitCmd)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Scroll view

IMPLEMENT_DYNAMIC(CScrollView, CView)

const SIZE CScrollView::sizeDefault = {0, 0};

CScrollView::CScrollView() : m_nMapMode(MM_TEXT), m_bCenter(FALSE), m_bInsideUpdate(FALSE) {}

CScrollView::~CScrollView() {}

namespace {

// Logical to device sizes in nMapMode (lengths, so always positive).
CSize ToDevice(int nMapMode, SIZE size)
{
    if (nMapMode == MM_TEXT)
        return size;
    // The scale of a metric mode depends on the device, so the screen's context is used for the
    // conversion.
    HDC hDC = ::GetDC(NULL);
    ::SetMapMode(hDC, nMapMode);
    POINT pt = {size.cx, size.cy};
    // Converting the origin as well and subtracting it leaves a length instead of a position.
    POINT org = {0, 0};
    ::LPtoDP(hDC, &pt, 1);
    ::LPtoDP(hDC, &org, 1);
    ::ReleaseDC(NULL, hDC);
    // In the metric modes y grows upwards, so a positive height comes out negative on the device.
    return CSize(abs(pt.x - org.x), abs(pt.y - org.y));
}

} // namespace

// Keeps the total in logical units and everything else in device units, which the scroll bars
// count in. Called before the window exists it just stores the sizes; OnSize brings the bars up to
// date later.
void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage,
                                 const SIZE& sizeLine)
{
    // Stretching modes have no fixed scale to scroll in.
    if (nMapMode <= 0 || nMapMode == MM_ISOTROPIC || nMapMode == MM_ANISOTROPIC)
        nMapMode = MM_TEXT;
    int nOldMapMode = m_nMapMode;
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_totalDev = ToDevice(nMapMode, sizeTotal);
    m_pageDev = ToDevice(nMapMode, sizePage);
    m_lineDev = ToDevice(nMapMode, sizeLine);
    // A size of 0, as in sizeDefault, asks for a tenth: a total of 1000 gives pages of 100 and
    // lines of 10. The page must be settled first, because the line is taken from it.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;

    if (m_hWnd != NULL)
    {
        UpdateBars();
        // Another mapping mode changes the scale of the whole picture, not just the scrolled part.
        if (nOldMapMode != m_nMapMode)
            Invalidate(TRUE);
    }
}

// Apart from the mode, these are device units, not the logical sizes given to SetScrollSizes.
void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage,
                                       SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CPoint CScrollView::GetDeviceScrollPosition() const
{
    // The scroll bars themselves hold the position; the painting and scrolling functions here read
    // it from them.
    CPoint pt(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    return pt;
}

CPoint CScrollView::GetScrollPosition() const
{
    CPoint pt = GetDeviceScrollPosition();
    // In MM_TEXT logical and device units are the same here. In the metric modes y comes out as 0
    // or negative, since their y axis points up.
    if (m_nMapMode != MM_TEXT)
    {
        HDC hDC = ::GetDC(NULL);
        ::SetMapMode(hDC, m_nMapMode);
        ::DPtoLP(hDC, &pt, 1);
        ::ReleaseDC(NULL, hDC);
    }
    return pt;
}

// Takes the form GetScrollPosition returns. In a metric mode a positive y therefore lies above the
// top and ends up at 0.
void CScrollView::ScrollToPosition(POINT pt)
{
    if (m_nMapMode != MM_TEXT)
    {
        HDC hDC = ::GetDC(NULL);
        ::SetMapMode(hDC, m_nMapMode);
        ::LPtoDP(hDC, &pt, 1);
        ::ReleaseDC(NULL, hDC);
    }
    int xMax = const_cast<CScrollView*>(this)->GetScrollLimit(SB_HORZ);
    int yMax = const_cast<CScrollView*>(this)->GetScrollLimit(SB_VERT);
    // Positions outside the range go to the nearest end, after the conversion, since the limits
    // are in device units.
    pt.x = pt.x < 0 ? 0 : pt.x > xMax ? xMax : pt.x;
    pt.y = pt.y < 0 ? 0 : pt.y > yMax ? yMax : pt.y;
    ScrollToDevicePosition(pt);
}

void CScrollView::ScrollToDevicePosition(POINT ptDev)
{
    int xOrig = GetScrollPos(SB_HORZ);
    SetScrollPos(SB_HORZ, ptDev.x);
    int yOrig = GetScrollPos(SB_VERT);
    SetScrollPos(SB_VERT, ptDev.y);
    // Read back, because Windows may have pulled the positions into range. The picture must move
    // by what really happened: from 0 to 30 it moves up by 30.
    int x = GetScrollPos(SB_HORZ), y = GetScrollPos(SB_VERT);
    if (x != xOrig || y != yOrig)
        ScrollWindow(xOrig - x, yOrig - y);
}

void CScrollView::FillOutsideRect(CDC* pDC, CBrush* pBrush)
{
    // The part of the client area right of and below the page.
    CRect rect;
    GetClientRect(rect);
    CPoint pt = GetDeviceScrollPosition();
    // The page's right and bottom edges in client coordinates; they are zero or less once the page
    // has been scrolled out of sight.
    int xPage = m_totalDev.cx - pt.x, yPage = m_totalDev.cy - pt.y;
    // The caller's mapping is put back at the end; in between the rectangles are in plain client
    // pixels.
    int nSaved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    if (xPage < rect.right)
    {
        CRect r(xPage > 0 ? xPage : 0, rect.top, rect.right, rect.bottom);
        pDC->FillRect(r, pBrush);
    }
    if (yPage < rect.bottom)
    {
        // Ends at the page's right edge, as the strip on the right already covers the corner. With
        // a page of 300 x 200 in a client area of 400 x 300, the right strip is 300 to 400 over
        // the full height and the lower one 0 to 300 from 200 down.
        CRect r(rect.left, yPage > 0 ? yPage : 0, xPage < rect.right ? (xPage > 0 ? xPage : 0) : rect.right,
                rect.bottom);
        pDC->FillRect(r, pBrush);
    }
    pDC->RestoreDC(nSaved);
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    pDC->SetMapMode(m_nMapMode);
    CPoint ptVpOrg(0, 0);
    // A printed page starts at its own corner and knows no scroll position.
    if (!pDC->IsPrinting())
    {
        // Scrolled down by 40, the origin lies 40 pixels above the client area. It is in device
        // units, which fits the position read from the bars.
        ptVpOrg = -GetDeviceScrollPosition();
        if (m_bCenter)
        {
            CRect rect;
            GetClientRect(&rect);
            // Each direction is centred by itself, and only when the page is smaller than the
            // window: 300 in 400 starts at 50.
            if (m_totalDev.cx < rect.Width())
                ptVpOrg.x = (rect.Width() - m_totalDev.cx) / 2;
            if (m_totalDev.cy < rect.Height())
                ptVpOrg.y = (rect.Height() - m_totalDev.cy) / 2;
        }
    }
    pDC->SetViewportOrg(ptVpOrg);
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType)
{
    CView::CalcWindowRect(lpClientRect, nAdjustType);
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar changes the client size and so comes back here through OnSize; the
    // flag stops that inner call, and the loop below takes the new size into account.
    if (m_bInsideUpdate || m_hWnd == NULL)
        return;
    m_bInsideUpdate = TRUE;

    // The window system shows a bar exactly when its page is smaller than
    // its range; showing one shrinks the other dimension, so go round until
    // the client size stays put.
    for (int nPass = 0; nPass < 3; nPass++)
    {
        CRect rect;
        GetClientRect(&rect);
        CPoint ptOld = GetDeviceScrollPosition();

        SCROLLINFO si;
        memset(&si, 0, sizeof(si));
        si.cbSize = sizeof(si);
        si.fMask = SIF_PAGE | SIF_RANGE;
        si.nMin = 0;
        // The range includes its last value. A total of 500 gives 0 to 499, and with a page of 200
        // Windows lets the position go up to 300, where the end of the picture is just visible.
        si.nMax = m_totalDev.cx > 0 ? m_totalDev.cx - 1 : 0;
        si.nPage = m_totalDev.cx > 0 ? (UINT)rect.Width() : 0;
        ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
        si.nMax = m_totalDev.cy > 0 ? m_totalDev.cy - 1 : 0;
        si.nPage = m_totalDev.cy > 0 ? (UINT)rect.Height() : 0;
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);

        // Positions the window system pulled back into range move the picture.
        CPoint ptNew = GetDeviceScrollPosition();
        // When the window grows from 200 to 250, a position of 300 becomes 250 and the picture
        // moves down by 50.
        if (ptNew != ptOld)
            ScrollWindow(ptOld.x - ptNew.x, ptOld.y - ptNew.y);

        CRect rectAfter;
        GetClientRect(&rectAfter);
        // Same client size before and after means no bar came or went, and the page sizes just set
        // are right.
        if (rectAfter == rect)
            break;
    }
    m_bInsideUpdate = FALSE;
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

// Carries two codes at once: the low byte for the horizontal bar, the high byte for the vertical
// one. A code without a case, such as 0xff, leaves its direction alone. nPos counts only for
// SB_THUMBTRACK.
BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    int xOrig, x, yOrig, y;
    x = xOrig = GetScrollPos(SB_HORZ);
    int xMax = GetScrollLimit(SB_HORZ);
    switch (LOBYTE(nScrollCode))
    {
    case SB_TOP: x = 0; break;
    case SB_BOTTOM: x = xMax; break;
    case SB_LINEUP: x -= m_lineDev.cx; break;
    case SB_LINEDOWN: x += m_lineDev.cx; break;
    case SB_PAGEUP: x -= m_pageDev.cx; break;
    case SB_PAGEDOWN: x += m_pageDev.cx; break;
    case SB_THUMBTRACK: x = (int)nPos; break;
    }
    y = yOrig = GetScrollPos(SB_VERT);
    int yMax = GetScrollLimit(SB_VERT);
    switch (HIBYTE(nScrollCode))
    {
    case SB_TOP: y = 0; break;
    case SB_BOTTOM: y = yMax; break;
    case SB_LINEUP: y -= m_lineDev.cy; break;
    case SB_LINEDOWN: y += m_lineDev.cy; break;
    case SB_PAGEUP: y -= m_pageDev.cy; break;
    case SB_PAGEDOWN: y += m_pageDev.cy; break;
    case SB_THUMBTRACK: y = (int)nPos; break;
    }
    // x and y may lie outside the range here, for instance after a line up at the top; OnScrollBy
    // limits them.
    BOOL bResult = OnScrollBy(CSize(x - xOrig, y - yOrig), bDoScroll);
    // Paints the uncovered strip at once, so the picture keeps up with a dragged thumb.
    if (bResult && bDoScroll)
        UpdateWindow();
    return bResult;
}

// With bDoScroll FALSE it moves nothing and just tells whether it could. FALSE also means that the
// position is already at the end.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    // A direction without a bar does not scroll.
    DWORD dwStyle = GetStyle();
    // A separate scroll bar control counts while it is enabled; without one the window's own style
    // decides.
    CScrollBar* pBar = GetScrollBarCtrl(SB_VERT);
    if ((pBar != NULL && !pBar->IsWindowEnabled()) || (pBar == NULL && !(dwStyle & WS_VSCROLL)))
        sizeScroll.cy = 0;
    pBar = GetScrollBarCtrl(SB_HORZ);
    if ((pBar != NULL && !pBar->IsWindowEnabled()) || (pBar == NULL && !(dwStyle & WS_HSCROLL)))
        sizeScroll.cx = 0;

    int xOrig = GetScrollPos(SB_HORZ), x = xOrig + sizeScroll.cx;
    int xMax = GetScrollLimit(SB_HORZ);
    x = x < 0 ? 0 : x > xMax ? xMax : x;
    int yOrig = GetScrollPos(SB_VERT), y = yOrig + sizeScroll.cy;
    int yMax = GetScrollLimit(SB_VERT);
    y = y < 0 ? 0 : y > yMax ? yMax : y;
    if (x == xOrig && y == yOrig)
        return FALSE;
    if (bDoScroll)
    {
        // The picture moves against the scroll direction. Painting waits until the bars have their
        // new positions, since OnPrepareDC takes the origin from them.
        ScrollWindow(-(x - xOrig), -(y - yOrig));
        if (x != xOrig)
            SetScrollPos(SB_HORZ, x);
        if (y != yOrig)
            SetScrollPos(SB_VERT, y);
    }
    return TRUE;
}

namespace {

// The thumb's position in full 32 bits (the message carries 16).
UINT TrackPos(HWND hWnd, int nBar)
{
    SCROLLINFO si;
    memset(&si, 0, sizeof(si));
    si.cbSize = sizeof(si);
    si.fMask = SIF_TRACKPOS;
    ::GetScrollInfo(hWnd, nBar, &si);
    return (UINT)si.nTrackPos;
}

} // namespace

void CScrollView::OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar != NULL && pScrollBar->SendChildNotifyLastMsg())
        return;
    // For the window's own bar both sides are NULL. A scroll bar control that is just some child
    // of the view does not scroll it.
    if (pScrollBar == GetScrollBarCtrl(SB_HORZ))
        OnScroll(MAKEWORD(nSBCode, 0xff), TrackPos(m_hWnd, SB_HORZ));
}

void CScrollView::OnVScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar != NULL && pScrollBar->SendChildNotifyLastMsg())
        return;
    // The vertical code goes in the high byte, with 0xff keeping the horizontal direction still.
    if (pScrollBar == GetScrollBarCtrl(SB_VERT))
        OnScroll(MAKEWORD(0xff, nSBCode), TrackPos(m_hWnd, SB_VERT));
}

BOOL CScrollView::DoMouseWheel(UINT fFlags, short zDelta, CPoint)
{
    // Zooming and the like are the program's.
    if (fFlags & (MK_SHIFT | MK_CONTROL))
        return FALSE;
    // Three lines remain in force if the system setting cannot be read.
    UINT uLines = 3;
    ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &uLines, 0);

    DWORD dwStyle = GetStyle();
    // The wheel moves the view vertically if it can, and horizontally only when there is nothing
    // to scroll vertically.
    BOOL bVert = (dwStyle & WS_VSCROLL) && GetScrollLimit(SB_VERT) > 0;
    BOOL bHorz = !bVert && (dwStyle & WS_HSCROLL) && GetScrollLimit(SB_HORZ) > 0;
    if (!bVert && !bHorz)
        return FALSE;
    int nPage = bVert ? m_pageDev.cy : m_pageDev.cx;
    int nLine = bVert ? m_lineDev.cy : m_lineDev.cx;
    int nDisplacement;
    // The setting for whole pages is a special value, not a number of lines, so it must be sorted
    // out before the multiplication.
    if (uLines == WHEEL_PAGESCROLL)
        nDisplacement = zDelta > 0 ? -nPage : nPage;
    else
    {
        // Turning the wheel away from the user is positive and scrolls up. One notch of 120 at 3
        // lines of 10 pixels gives -30; a finer wheel's 40 gives -10.
        nDisplacement = ::MulDiv(-zDelta, (int)uLines, WHEEL_DELTA) * nLine;
        // Never more than a page at once.
        if (nDisplacement > nPage)
            nDisplacement = nPage;
        if (nDisplacement < -nPage)
            nDisplacement = -nPage;
    }
    // OnScrollBy stops at the ends of the range and returns FALSE when nothing moved, which
    // becomes the result for the wheel message.
    BOOL bResult = OnScrollBy(bVert ? CSize(0, nDisplacement) : CSize(nDisplacement, 0), TRUE);
    if (bResult)
        UpdateWindow();
    return bResult;
}

BOOL CScrollView::OnMouseWheel(UINT fFlags, short zDelta, CPoint point)
{
    return DoMouseWheel(fFlags, zDelta, point);
}

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()
