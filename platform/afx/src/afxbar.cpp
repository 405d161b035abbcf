// Control bars: their styles, room in the frame's layout, borders and
// gripper, command UI at idle time, flyby prompts, notifications passed to
// the owner; dock bars, floating frames, dragging, and dialog bars.
#include "afxdocimpl.h"

// Control bars take room in a frame's layout, and can be docked in a band along one side or
// floated in a small window. Each bar knows its frame as m_pDockSite and its band as m_pDockBar.
// On WM_SIZEPARENT a bar cuts its strip from a rectangle shared with the other bars, and a band
// then stacks the bars in its list inside the strip it got. Dragging runs a message loop of its
// own and ends in the frame's DockControlBar or FloatControlBar. The frame's EnableDocking has to
// make the bands first, and a bar needs its window before it can dock or float.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace {
// CalcInsideRect reserves this much and GripperRect steps back by the same amount, so both must
// use this constant or the gripper is painted outside its room.
const int cxGripper = 8;   // room of the gripper beside (or above) the bar
const int cxBorder = 2;    // one side's border when CBRS_BORDER_ is set
}

CControlBar::CControlBar()
    : m_bAutoDelete(FALSE), m_cxLeftBorder(0), m_cxRightBorder(0), m_cyTopBorder(0),
      m_cyBottomBorder(0), m_nMRUWidth(32767), m_dwStyle(0), m_dwDockStyle(0), m_pDockSite(NULL),
      m_pDockBar(NULL), m_pDockContext(NULL), m_nCount(0), m_nStateFlags(0), m_nFlyByID(0)
{
}

// A window destroyed earlier has already cleared m_pDockSite in OnDestroy, so the frame is told
// here only about a bar deleted while still registered with it.
CControlBar::~CControlBar()
{
    delete m_pDockContext;
    m_pDockContext = NULL;
    if (m_pDockSite != NULL)
        m_pDockSite->RemoveControlBar(this);
    if (m_hWnd != NULL)
        DestroyWindow();
}

// Splits the caller's style in two and has to run before the window is made, because the window's
// first messages already read m_dwStyle. For WS_CHILD | CBRS_ALIGN_TOP the bar stores
// CBRS_ALIGN_TOP and WS_CHILD is returned.
DWORD CControlBar::TakeBarStyle(DWORD dwStyle)
{
    // The framework's bar styles share bits with window styles
    // (CBRS_GRIPPER is WS_DLGFRAME's): the bar keeps them, the window never
    // sees them.
    m_dwStyle = dwStyle & CBRS_ALL;
    return dwStyle & ~CBRS_ALL;
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    if (m_dwStyle != dwStyle)
    {
        m_dwStyle = dwStyle;
        // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again. Without it a new border or
        // gripper style would be stored, but the client area would keep its old place.
        if (m_hWnd != NULL)
            ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

// These margins lie inside the CBRS_BORDER_ edges and are added to them in CalcInsideRect. The
// values are only stored: an existing window takes them up at its next frame change.
void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom)
{
    m_cxLeftBorder = cxLeft;
    m_cyTopBorder = cyTop;
    m_cxRightBorder = cxRight;
    m_cyBottomBorder = cyBottom;
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    // Only the side bits are kept. Passing 0 later forbids every side but leaves an existing drag
    // context in place until the destructor deletes it.
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    if (m_dwDockStyle != 0 && m_pDockContext == NULL)
        m_pDockContext = new CDockContext(this);
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    CFrameWnd* pFrameWnd = GetParentFrame();
    return pFrameWnd != NULL ? pFrameWnd : m_pDockSite;
}

BOOL CControlBar::IsFloating() const
{
    return m_pDockBar != NULL && m_pDockBar->m_bFloating;
}

// Answers for the state the bar is about to have: a pending hide or show outweighs the window's
// own style. Layout can thus give room to a bar that is not on screen yet.
BOOL CControlBar::IsVisible() const
{
    if (m_nStateFlags & delayHide)
        return FALSE;
    return (m_nStateFlags & delayShow) || (GetStyle() & WS_VISIBLE);
}

BOOL CControlBar::IsDockBar() const { return FALSE; }

// Records a wish that the next layout or idle update carries out. The old wish is dropped first,
// so at most one flag is set. For a visible bar, DelayShow(FALSE) sets delayHide, and
// DelayShow(TRUE) after it just cancels that.
void CControlBar::DelayShow(BOOL bShow)
{
    m_nStateFlags &= ~(delayHide | delayShow);
    if (bShow && (GetStyle() & WS_VISIBLE) == 0)
        m_nStateFlags |= delayShow;
    else if (!bShow && (GetStyle() & WS_VISIBLE) != 0)
        m_nStateFlags |= delayHide;
}

// Returns the side and border bits of the bar joined with WS_VISIBLE as it will be after the
// pending change, since GetStyle still tells the old state while the change waits in a batch.
DWORD CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS* lpLayout)
{
    // A pending show or hide takes effect with the layout.
    DWORD dwStyle = (m_dwStyle & (CBRS_ALIGN_ANY | CBRS_BORDER_ANY)) | (GetStyle() & WS_VISIBLE);
    if (m_nStateFlags & (delayHide | delayShow))
    {
        UINT swpFlags = 0;
        if (m_nStateFlags & delayHide)
        {
            dwStyle &= ~WS_VISIBLE;
            swpFlags = SWP_HIDEWINDOW;
        }
        else
        {
            dwStyle |= WS_VISIBLE;
            swpFlags = SWP_SHOWWINDOW;
        }
        m_nStateFlags &= ~(delayHide | delayShow);
        // DeferWindowPos may return a different handle, or NULL on failure, so the result must
        // replace the one in the layout for the bars that follow. With no batch the change is made
        // at once.
        if (lpLayout->hDWP != NULL)
            lpLayout->hDWP = ::DeferWindowPos(lpLayout->hDWP, m_hWnd, NULL, 0, 0, 0, 0,
                                              swpFlags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER
                                                  | SWP_NOACTIVATE);
        else
            ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                           swpFlags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return dwStyle;
}

// 32767 stands for "as long as there is room" and relies on the caller to cut it down. With 800 by
// 600 available, a stretched horizontal bar answers 32767 by 0 and OnSizeParent makes it 800 by 0.
CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size;
    size.cx = (bStretch && bHorz ? 32767 : 0);
    size.cy = (bStretch && !bHorz ? 32767 : 0);
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD nMode)
{
    return CalcFixedLayout(nMode & LM_STRETCH, nMode & LM_HORZ);
}

// Shrinks the rectangle by the styled edges, then the SetBorders margins, then the gripper. With a
// top border, a gripper, no margins and bHorz set, (0, 0, 200, 30) becomes (8, 2, 200, 30). A
// floating bar gets no gripper room.
void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const
{
    DWORD dwStyle = m_dwStyle;
    if (dwStyle & CBRS_BORDER_LEFT)
        rect.left += cxBorder;
    if (dwStyle & CBRS_BORDER_TOP)
        rect.top += cxBorder;
    if (dwStyle & CBRS_BORDER_RIGHT)
        rect.right -= cxBorder;
    if (dwStyle & CBRS_BORDER_BOTTOM)
        rect.bottom -= cxBorder;
    rect.left += m_cxLeftBorder;
    rect.top += m_cyTopBorder;
    rect.right -= m_cxRightBorder;
    rect.bottom -= m_cyBottomBorder;
    // A docked bar with a gripper: before the buttons.
    if ((dwStyle & (CBRS_GRIPPER | CBRS_FLOATING)) == CBRS_GRIPPER)
    {
        if (bHorz)
            rect.left += cxGripper;
        else
            rect.top += cxGripper;
    }
}

// The result is relative to the window's top left corner, as OnNcPaint draws in a window DC. A bar
// with no orientation bits counts as horizontal, the same choice as in OnNcCalcSize; the two must
// agree or the gripper lands over the client area.
void CControlBar::GripperRect(const CRect& rcWindow, CRect& rcGripper) const
{
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || (m_dwStyle & CBRS_ORIENT_ANY) == 0;
    CRect rc(0, 0, rcWindow.Width(), rcWindow.Height());
    CRect rcInside = rc;
    CalcInsideRect(rcInside, bHorz);
    if (bHorz)
        rcGripper.SetRect(rcInside.left - cxGripper, rcInside.top, rcInside.left, rcInside.bottom);
    else
        rcGripper.SetRect(rcInside.left, rcInside.top - cxGripper, rcInside.right, rcInside.top);
}

// A negative answer means empty room, where OnLButtonDown may start a drag. Prompts and help need
// an answer above 0, so 0 blocks the drag without naming a command.
int CControlBar::HitTestCommand(CPoint) const
{
    return -1;
}

int CControlBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The frame it is made in is where it docks and whose commands it shows.
    CWnd* pParent = CWnd::FromHandlePermanent(lpcs->hwndParent);
    // Only a parent that has a permanent C++ object and is a frame becomes the dock site. Under
    // any other parent the bar stays without one, and the code below has to cope with NULL.
    if (pParent != NULL && pParent->IsFrameWnd())
    {
        m_pDockSite = (CFrameWnd*)pParent;
        m_pDockSite->AddControlBar(this);
    }
    return 0;
}

// The bar leaves its band and its frame while its window still exists, so that neither list keeps
// a pointer to it for a later layout.
void CControlBar::OnDestroy()
{
    if (m_pDockBar != NULL)
    {
        // m_pDockBar is cleared before the call, so the band is kept in a local. The band's own
        // test of m_pDockBar then finds nothing left to reset.
        CDockBar* pDockBar = m_pDockBar;
        m_pDockBar = NULL;
        pDockBar->RemoveControlBar(this);
    }
    if (m_pDockSite != NULL)
    {
        m_pDockSite->RemoveControlBar(this);
        m_pDockSite = NULL;
    }
    CWnd::OnDestroy();
}

void CControlBar::PostNcDestroy()
{
    // A bar with this flag must have been made with new, and nothing may touch its members after
    // this point.
    if (m_bAutoDelete)
        delete this;
}

// Takes this bar's strip from what earlier bars left in lpLayout->rect and leaves the rest for the
// next one, so the order in which bars are asked decides who lies outermost. Example: from (0, 0,
// 800, 600) a top bar 28 high gets (0, 0, 800, 28) and leaves (0, 28, 800, 600).
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS* lpLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    // Comes first because a pending show or hide decides whether the bar takes any room in this
    // pass. A hidden bar, or one with no side, leaves the layout as it was.
    DWORD dwStyle = RecalcDelayShow(lpLayout);
    if ((dwStyle & WS_VISIBLE) && (dwStyle & CBRS_ALIGN_ANY) != 0)
    {
        CRect rect;
        rect.CopyRect(&lpLayout->rect);
        CSize sizeAvail = rect.Size();
        DWORD dwMode = lpLayout->bStretch ? LM_STRETCH : 0;
        if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && (m_dwStyle & CBRS_FLOATING))
            dwMode |= LM_HORZ | LM_MRUWIDTH;
        else if (dwStyle & CBRS_ORIENT_HORZ)
            dwMode |= LM_HORZ | LM_HORZDOCK;
        else
            dwMode |= LM_VERTDOCK;
        CSize size = CalcDynamicLayout(-1, dwMode);
        // Cuts the 32767 of a stretched bar to the room left. The room itself can be negative in a
        // very small frame, hence the floor of 0 after it.
        size.cx = size.cx < sizeAvail.cx ? size.cx : sizeAvail.cx;
        size.cy = size.cy < sizeAvail.cy ? size.cy : sizeAvail.cy;
        if (size.cx < 0)
            size.cx = 0;
        if (size.cy < 0)
            size.cy = 0;

        if (dwStyle & CBRS_ORIENT_HORZ)
        {
            // Thickness adds up while length is the largest seen. Horizontal bars of 300 by 28 and
            // 500 by 20 give a total of 500 by 48.
            lpLayout->sizeTotal.cy += size.cy;
            if (size.cx > lpLayout->sizeTotal.cx)
                lpLayout->sizeTotal.cx = size.cx;
            if (dwStyle & CBRS_ALIGN_TOP)
                lpLayout->rect.top += size.cy;
            else if (dwStyle & CBRS_ALIGN_BOTTOM)
            {
                // A bottom bar clings to the far edge: with the bottom at 600 and a height of 20,
                // its top becomes 580. A top bar needs no such step, as rect already starts at its
                // corner.
                rect.top = rect.bottom - size.cy;
                lpLayout->rect.bottom -= size.cy;
            }
        }
        else if (dwStyle & CBRS_ORIENT_VERT)
        {
            lpLayout->sizeTotal.cx += size.cx;
            if (size.cy > lpLayout->sizeTotal.cy)
                lpLayout->sizeTotal.cy = size.cy;
            if (dwStyle & CBRS_ALIGN_LEFT)
                lpLayout->rect.left += size.cx;
            else if (dwStyle & CBRS_ALIGN_RIGHT)
            {
                rect.left = rect.right - size.cx;
                lpLayout->rect.right -= size.cx;
            }
        }
        rect.right = rect.left + size.cx;
        rect.bottom = rect.top + size.cy;
        // With no batch the layout is only being measured: the rectangle and the total have
        // changed, but the window stays where it is.
        if (lpLayout->hDWP != NULL)
            AfxRepositionWindow(lpLayout, m_hWnd, &rect);
    }
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    // Pending shows and hides, then the buttons' state from the commands'
    // update handlers of the owning frame.
    BOOL bVis = (GetStyle() & WS_VISIBLE) != 0;
    UINT swpFlags = 0;
    if ((m_nStateFlags & delayHide) && bVis)
        swpFlags = SWP_HIDEWINDOW;
    else if ((m_nStateFlags & delayShow) && !bVis)
        swpFlags = SWP_SHOWWINDOW;
    // Both flags go even when nothing had to change, so a wish that the window already meets does
    // not linger. The window is shown or hidden before the test below, so a bar just shown has its
    // buttons updated in the same pass.
    m_nStateFlags &= ~(delayShow | delayHide);
    if (swpFlags != 0)
        SetWindowPos(NULL, 0, 0, 0, 0, swpFlags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Hidden bars, and bars in a hidden band, are skipped, which spares running update handlers
    // for buttons nobody sees.
    if ((GetStyle() & WS_VISIBLE)
        && (m_pDockBar == NULL || (m_pDockBar->GetStyle() & WS_VISIBLE)))
    {
        CWnd* pOwner = GetOwner();
        // The owner is preferred when it is a frame, then the dock site. The parent frame comes
        // last because for a floating bar it is the small floating window.
        CFrameWnd* pTarget = pOwner != NULL && pOwner->IsFrameWnd() ? (CFrameWnd*)pOwner : NULL;
        if (pTarget == NULL)
            pTarget = m_pDockSite;
        if (pTarget == NULL)
            pTarget = GetParentFrame();
        if (pTarget != NULL)
            OnUpdateCmdUI(pTarget, (BOOL)wParam);
    }
    return 0;
}

LRESULT CControlBar::OnHelpHitTest(WPARAM, LPARAM lParam)
{
    // The casts to short keep the sign. Without them a coordinate of -5, on the gripper for
    // instance, would turn into 65531.
    CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
    int nID = HitTestCommand(pt);
    return nID > 0 ? HID_BASE_COMMAND + (UINT)nID : 0;
}

// Called for every mouse move, so it returns at once while the id stays the same. An id of 0 means
// no command is under the mouse and brings the idle prompt back.
void CControlBar::ShowFlyByPrompt(UINT nID)
{
    if (!(m_dwStyle & CBRS_FLYBY) || nID == m_nFlyByID)
        return;
    m_nFlyByID = nID;
    CFrameWnd* pFrame = m_pDockSite;
    if (pFrame == NULL)
        pFrame = GetTopLevelFrame();
    if (pFrame == NULL)
        return;
    if (nID != 0)
    {
        pFrame->SetMessageText(nID);
        // Remembers that this bar has put a text up, so that the branch for 0 resets the frame's
        // message only when there is something of the bar's to take back.
        m_nStateFlags |= statusSet;
        // Hear when the mouse leaves, to give the idle prompt back.
        TRACKMOUSEEVENT tme;
        // A request is good for one WM_MOUSELEAVE only, so it is made again with each new command
        // the mouse meets.
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 0;
        ::TrackMouseEvent(&tme);
    }
    else if (m_nStateFlags & statusSet)
    {
        m_nStateFlags &= ~statusSet;
        pFrame->SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    }
}

void CControlBar::OnMouseMove(UINT nFlags, CPoint point)
{
    // A control under the bar sees the mouse move first, and the prompt is worked out afterwards.
    Default();
    (void)nFlags;
    int nHit = HitTestCommand(point);
    ShowFlyByPrompt(nHit > 0 ? (UINT)nHit : 0);
}

LRESULT CControlBar::OnMouseLeave(WPARAM, LPARAM)
{
    LRESULT lResult = Default();
    ShowFlyByPrompt(0);
    return lResult;
}

// Messages that child controls send to their parent are offered to the bar's own handlers first,
// then to its owner, whose result goes back to the control.
LRESULT CControlBar::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg)
    {
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    {
        // What the bar does not handle goes to its owner (the frame).
        LRESULT lResult = 0;
        if (OnWndMsg(nMsg, wParam, lParam, &lResult))
            return lResult;
        CWnd* pOwner = GetOwner();
        // An owner equal to the bar itself is passed over, because sending the message there would
        // enter this function again without end.
        if (pOwner != NULL && pOwner != this)
            return pOwner->SendMessage(nMsg, wParam, lParam);
        if (m_pDockSite != NULL)
            return m_pDockSite->SendMessage(nMsg, wParam, lParam);
        return DefWindowProc(nMsg, wParam, lParam);
    }
    }
    return CWnd::WindowProc(nMsg, wParam, lParam);
}

// Painting of borders and gripper (in the non-client area of the bar).

void CControlBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp)
{
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || (m_dwStyle & CBRS_ORIENT_ANY) == 0;
    // Starting from an empty rectangle turns CalcInsideRect into a source of offsets: a 2 pixel
    // border on the right leaves right at -2, which is then added to the proposed window edge to
    // give the client edge.
    CRect rect(0, 0, 0, 0);
    CalcInsideRect(rect, bHorz);
    lpncsp->rgrc[0].left += rect.left;
    lpncsp->rgrc[0].top += rect.top;
    lpncsp->rgrc[0].right += rect.right;
    lpncsp->rgrc[0].bottom += rect.bottom;
    // A window smaller than its borders, such as a band created with size 0, would otherwise get a
    // client area with its edges crossed.
    if (lpncsp->rgrc[0].right < lpncsp->rgrc[0].left)
        lpncsp->rgrc[0].right = lpncsp->rgrc[0].left;
    if (lpncsp->rgrc[0].bottom < lpncsp->rgrc[0].top)
        lpncsp->rgrc[0].bottom = lpncsp->rgrc[0].top;
}

// Answering HTCLIENT makes presses on the border and gripper arrive as WM_LBUTTONDOWN, with
// coordinates that may be negative. They therefore reach OnLButtonDown, and HitTestCommand has to
// accept points outside the client area.
UINT CControlBar::OnNcHitTest(CPoint)
{
    // The gripper and borders take clicks for dragging; a status bar's
    // size grip still sizes the frame.
    UINT nHit = (UINT)Default();
    return nHit == HTBOTTOMRIGHT ? nHit : (UINT)HTCLIENT;
}

void CControlBar::OnNcPaint()
{
    CRect rcWindow;
    GetWindowRect(rcWindow);
    HDC hDC = ::GetWindowDC(m_hWnd);
    if (hDC == NULL)
        return;
    CDC* pDC = CDC::FromHandle(hDC);
    // Only the frame: exclude the client area.
    CRect rcClient;
    GetClientRect(rcClient);
    ClientToScreen(rcClient);
    // The window DC has its origin at the window's corner, so the client rectangle is moved from
    // screen coordinates to match. Without the exclusion after it, the fill would wipe out the
    // bar's contents.
    rcClient.OffsetRect(-rcWindow.left, -rcWindow.top);
    pDC->ExcludeClipRect(rcClient);
    CRect rc(0, 0, rcWindow.Width(), rcWindow.Height());
    pDC->FillSolidRect(rc, ::GetSysColor(COLOR_BTNFACE));
    DrawBorders(pDC, rc);
    if ((m_dwStyle & (CBRS_GRIPPER | CBRS_FLOATING)) == CBRS_GRIPPER)
    {
        CRect rcGripper;
        GripperRect(rcWindow, rcGripper);
        DrawGripper(pDC, rcGripper);
    }
    ::ReleaseDC(m_hWnd, hDC);
}

// Each line is 1 pixel wide though the border takes cxBorder, 2; the other pixel shows the face
// colour filled in by OnNcPaint.
void CControlBar::DrawBorders(CDC* pDC, CRect& rect)
{
    COLORREF clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
    COLORREF clrHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    if (m_dwStyle & CBRS_BORDER_LEFT)
        pDC->FillSolidRect(rect.left, rect.top, 1, rect.Height(), clrHilite);
    if (m_dwStyle & CBRS_BORDER_TOP)
        pDC->FillSolidRect(rect.left, rect.top, rect.Width(), 1, clrHilite);
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        pDC->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), clrShadow);
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, clrShadow);
}

void CControlBar::DrawGripper(CDC* pDC, const CRect& rect)
{
    // Two raised lines along the bar.
    COLORREF clrHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
    if (rect.Width() <= rect.Height())
    {
        int x = rect.left + 2;
        pDC->Draw3dRect(x, rect.top + 2, 3, rect.Height() - 4, clrHilite, clrShadow);
    }
    else
    {
        int y = rect.top + 2;
        pDC->Draw3dRect(rect.left + 2, y, rect.Width() - 4, 3, clrHilite, clrShadow);
    }
}

void CControlBar::DoPaint(CDC*) {}

void CControlBar::OnPaint()
{
    // Bars over a control leave painting to it.
    if (m_pfnSuper != NULL)
    {
        // Must return before CPaintDC is made. BeginPaint validates the update region, and the
        // control would then find nothing to paint.
        Default();
        return;
    }
    CPaintDC dc(this);
    DoPaint(&dc);
}

BOOL CControlBar::OnEraseBkgnd(CDC* pDC)
{
    if (m_pfnSuper != NULL)
        return (BOOL)Default();
    CRect rect;
    GetClientRect(rect);
    pDC->FillSolidRect(rect, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CControlBar::OnNcLButtonDown(UINT nHitTest, CPoint point)
{
    // The bar must be in a band as well as have a drag context. The point is already in screen
    // coordinates here, as StartDrag expects, while OnLButtonDown has to convert its own.
    if (m_pDockContext != NULL && m_pDockBar != NULL)
    {
        m_pDockContext->StartDrag(point);
        return;
    }
    CWnd::OnNcLButtonDown(nHitTest, point);
}

void CControlBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A click on no button (empty room of the bar) drags the bar.
    if (m_pDockContext != NULL && m_pDockBar != NULL && HitTestCommand(point) < 0)
    {
        ClientToScreen(&point);
        m_pDockContext->StartDrag(point);
        return;
    }
    Default();
    (void)nFlags;
}

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_NCCALCSIZE()
    ON_WM_NCHITTEST()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Dock bars

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) {}

CDockBar::~CDockBar() {}

BOOL CDockBar::IsDockBar() const { return TRUE; }

// The band starts with no size and hidden, whatever the caller asked for. It gets its room in
// OnSizeParent.
BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    DWORD dwWndStyle = TakeBarStyle(dwStyle);
    dwWndStyle |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    dwWndStyle &= ~WS_VISIBLE;   // shown once it holds a bar
    LPCTSTR lpszClass = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW),
                                            (HBRUSH)(COLOR_BTNFACE + 1));
    return CWnd::Create(lpszClass, NULL, dwWndStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

int CDockBar::GetDockedCount() const
{
    return (int)m_listBars.GetCount();
}

CControlBar* CDockBar::GetDockedBar(int nIndex) const
{
    POSITION pos = m_listBars.FindIndex(nIndex);
    return pos != NULL ? (CControlBar*)m_listBars.GetAt(pos) : NULL;
}

// Moves a bar into this band: out of the old band, restyled for this side, put in the list, made a
// child, then laid out. A bar already here is left as it is, so a drop on its own band does not
// change the order.
void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect)
{
    if (pBar == NULL || pBar->m_hWnd == NULL)
        return;
    if (pBar->m_pDockBar == this)
        return;
    // Has to come before the new list entry and pointer are set, since a bar belongs to one band
    // at a time. It also lets a floating frame that is now empty ask to be closed.
    if (pBar->m_pDockBar != NULL)
        pBar->m_pDockBar->RemoveControlBar(pBar);

    // The bar takes this band's side and orientation.
    DWORD dwStyle = pBar->GetBarStyle();
    // Only the side, floating and border bits change; the gripper and the rest are kept. A bar
    // moved to the top band ends with CBRS_ALIGN_TOP and CBRS_BORDER_BOTTOM, a floating one with
    // no border at all.
    dwStyle &= ~(CBRS_ALIGN_ANY | CBRS_FLOATING);
    dwStyle |= m_dwStyle & CBRS_ALIGN_ANY;
    if (m_bFloating)
        dwStyle |= CBRS_FLOATING;
    // Borders on the side facing the view.
    dwStyle &= ~CBRS_BORDER_ANY;
    if (!m_bFloating)
    {
        if (m_dwStyle & CBRS_ALIGN_TOP)
            dwStyle |= CBRS_BORDER_BOTTOM;
        else if (m_dwStyle & CBRS_ALIGN_BOTTOM)
            dwStyle |= CBRS_BORDER_TOP;
        else if (m_dwStyle & CBRS_ALIGN_LEFT)
            dwStyle |= CBRS_BORDER_RIGHT;
        else if (m_dwStyle & CBRS_ALIGN_RIGHT)
            dwStyle |= CBRS_BORDER_LEFT;
    }
    pBar->SetBarStyle(dwStyle);

    // Beside the bar at the drop point when one was given, else a row of its own.
    POSITION posInsert = NULL;
    if (lpRect != NULL)
    {
        // Both points are screen coordinates. With rows ending at y 130 and 160, a drop at 140 is
        // past the first but above the end of the second, so the bar goes in before the second; a
        // drop below both goes to the tail.
        CPoint pt(lpRect->left, lpRect->top);
        for (POSITION pos = m_listBars.GetHeadPosition(); pos != NULL;)
        {
            POSITION posCur = pos;
            CControlBar* pOther = (CControlBar*)m_listBars.GetNext(pos);
            CRect rcOther;
            pOther->GetWindowRect(rcOther);
            BOOL bBefore = (m_dwStyle & CBRS_ORIENT_HORZ) ? pt.y < rcOther.bottom : pt.x < rcOther.right;
            if (bBefore)
            {
                posInsert = posCur;
                break;
            }
        }
    }
    if (posInsert != NULL)
        m_listBars.InsertBefore(posInsert, pBar);
    else
        m_listBars.AddTail(pBar);

    pBar->m_pDockBar = this;
    pBar->SetParent(this);
    // The band was created hidden, and a visible child of a hidden parent does not show.
    if (pBar->GetStyle() & WS_VISIBLE)
        ShowWindow(SW_SHOWNA);
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame != NULL)
        pFrame->RecalcLayout();
}

// Takes the bar off the list but leaves its window a child of this band. Whoever calls this for a
// bar that lives on must give it a new parent, as DockControlBar does. Returns FALSE for a bar
// that is not here.
BOOL CDockBar::RemoveControlBar(CControlBar* pBar)
{
    POSITION pos = m_listBars.Find(pBar);
    if (pos == NULL)
        return FALSE;
    m_listBars.RemoveAt(pos);
    if (pBar->m_pDockBar == this)
        pBar->m_pDockBar = NULL;
    if (m_listBars.IsEmpty() && !m_bFloating && m_hWnd != NULL)
        ShowWindow(SW_HIDE);
    // The close is posted and not sent: the caller may still be moving the bar's window out of the
    // floating frame, and destroying the frame at once would take the bar's window with it.
    CFrameWnd* pFrame = GetParentFrame();
    // A floating frame with nothing left in it goes.
    if (m_bFloating && m_listBars.IsEmpty() && pFrame != NULL
        && pFrame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)) && pFrame->m_hWnd != NULL)
        pFrame->PostMessage(WM_CLOSE);
    else if (pFrame != NULL && pFrame->m_hWnd != NULL)
        pFrame->DelayRecalcLayout();
    return TRUE;
}

// Walks the visible bars and returns the size they need together; with bMove FALSE it only
// measures. Two dynamic bars of 200 by 28 and 300 by 26 in a horizontal band 800 wide go to y 0
// and 28 and total 300 by 54.
CSize CDockBar::LayoutBars(const CRect& rect, BOOL bMove)
{
    // One row (or column) per bar; each bar its own size, stretched along
    // the band when it asks to.
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || m_bFloating;
    CSize sizeTotal(0, 0);
    int nPos = bHorz ? rect.top : rect.left;
    for (POSITION pos = m_listBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)m_listBars.GetNext(pos);
        if (!pBar->IsVisible())
            continue;
        // A docked bar without CBRS_SIZE_DYNAMIC is asked to stretch, and its 32767 is cut to the
        // band below. A floating one is asked for its last used width instead.
        DWORD dwMode = 0;
        if (m_bFloating)
            dwMode = LM_HORZ | LM_MRUWIDTH;
        else
            dwMode = (bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK)
                   | ((pBar->GetBarStyle() & CBRS_SIZE_DYNAMIC) ? 0 : LM_STRETCH);
        CSize size = pBar->CalcDynamicLayout(-1, dwMode);
        if (bHorz)
        {
            // A floating band is not cut, because its window is later sized to fit the bars.
            if (!m_bFloating && size.cx > rect.Width())
                size.cx = rect.Width();
            if (bMove)
                pBar->SetWindowPos(NULL, rect.left, nPos, size.cx, size.cy,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
            nPos += size.cy;
            sizeTotal.cy += size.cy;
            if (size.cx > sizeTotal.cx)
                sizeTotal.cx = size.cx;
        }
        else
        {
            if (size.cy > rect.Height())
                size.cy = rect.Height();
            if (bMove)
                pBar->SetWindowPos(NULL, nPos, rect.top, size.cx, size.cy,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
            nPos += size.cx;
            sizeTotal.cx += size.cx;
            if (size.cy > sizeTotal.cy)
                sizeTotal.cy = size.cy;
        }
    }
    return sizeTotal;
}

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CFrameWnd* pFrame = GetParentFrame();
    // The large rectangle stands for unlimited room, which a floating band really uses. A docked
    // one is measured against its frame's client area, so rows are cut to a real length.
    CRect rect(0, 0, 32767, 32767);
    if (pFrame != NULL && !m_bFloating)
        pFrame->GetClientRect(rect);
    CSize size = LayoutBars(rect, FALSE);
    if (m_listBars.IsEmpty())
        return CSize(0, 0);
    // A band stretches along its side.
    if (bStretch && !m_bFloating)
    {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

// Sets the band's visibility from its contents, lets the base class take the strip, and then
// places the bars in it. An empty band takes no room.
LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam)
{
    if (m_listBars.IsEmpty())
    {
        if (GetStyle() & WS_VISIBLE)
            ShowWindow(SW_HIDE);
        return 0;
    }
    BOOL bAnyVisible = FALSE;
    for (POSITION pos = m_listBars.GetHeadPosition(); pos != NULL;)
        bAnyVisible = bAnyVisible || ((CControlBar*)m_listBars.GetNext(pos))->IsVisible();
    if (bAnyVisible != ((GetStyle() & WS_VISIBLE) != 0))
        ShowWindow(bAnyVisible ? SW_SHOWNA : SW_HIDE);
    // The band's new room is what it took from the layout; its bars are
    // placed in it now (the band's own size may not change at all).
    AFX_SIZEPARENTPARAMS* lpLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    // The strip is found by comparing the layout before and after. If a top band moves rect.top
    // from 0 to 54 in a frame 800 wide, the bars are placed in 800 by 54, counted from the band's
    // own corner.
    CRect rcBefore = lpLayout->rect;
    LRESULT lResult = CControlBar::OnSizeParent(wParam, lParam);
    CRect rcAfter = lpLayout->rect;
    CSize size(rcBefore.Width(), rcBefore.Height());
    if (m_dwStyle & CBRS_ALIGN_TOP)
        size.cy = rcAfter.top - rcBefore.top;
    else if (m_dwStyle & CBRS_ALIGN_BOTTOM)
        size.cy = rcBefore.bottom - rcAfter.bottom;
    else if (m_dwStyle & CBRS_ALIGN_LEFT)
        size.cx = rcAfter.left - rcBefore.left;
    else if (m_dwStyle & CBRS_ALIGN_RIGHT)
        size.cx = rcBefore.right - rcAfter.right;
    // A pass that only measures has no batch and must not move the bars.
    if (lpLayout->hDWP != NULL && bAnyVisible && size.cx > 0 && size.cy > 0)
        LayoutBars(CRect(CPoint(0, 0), size), TRUE);
    return lResult;
}

void CDockBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    LayoutBars(CRect(0, 0, cx, cy), TRUE);
}

void CDockBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_WM_SIZE()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Frame side of docking

const AFX_DOCKBAND afxDockBands[4] = {
    {CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
    {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
    {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
    {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT},
};

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    for (const AFX_DOCKBAND& band : afxDockBands)
    {
        // Calling this again with more sides only adds what is new: a side whose band exists keeps
        // it, along with the bars inside.
        if ((dwDockStyle & band.dwStyle) == 0 || GetDockBar(band.nID) != NULL)
            continue;
        CDockBar* pDock = new CDockBar;
        // No pointer to the band is kept in the frame; GetDockBar finds it by its child id. The
        // band therefore has to delete itself when its window goes.
        pDock->m_bAutoDelete = TRUE;
        if (!pDock->Create(this, WS_CHILD | band.dwStyle, band.nID))
        {
            delete pDock;
            continue;
        }
        // Bands sit below the bars already there (the layout goes in z-order).
        pDock->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

CDockBar* CFrameWnd::GetDockBar(UINT nID)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, (int)nID));
    // A child window that has this id but is no dock bar gives NULL, the same as no window, so
    // callers need just one test.
    return pWnd != NULL && pWnd->IsKindOf(RUNTIME_CLASS(CDockBar)) ? (CDockBar*)pWnd : NULL;
}

void CFrameWnd::DestroyDockBars()
{
    // Floating frames owned by this one go with it.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (pBar->IsFloating())
        {
            // Read before RemoveControlBar, which clears m_pDockBar and with it the way to the
            // floating frame.
            CFrameWnd* pMini = pBar->m_pDockBar->GetParentFrame();
            if (pMini != NULL && pMini != this && pMini->m_hWnd != NULL)
            {
                // Back under the frame so that its owner destroys it normally.
                pBar->m_pDockBar->RemoveControlBar(pBar);
                // Destroying a window destroys its children too, so the bar has to be moved out
                // before the floating frame goes.
                pBar->SetParent(this);
                pMini->DestroyWindow();
            }
        }
    }
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    if (pBar == NULL)
        return;
    // An id for which the frame has no band is not an error: the search below picks another one.
    // If that fails too, the bar stays where it is.
    CDockBar* pDockBar = nDockBarID != 0 ? GetDockBar(nDockBarID) : NULL;
    if (pDockBar == NULL)
    {
        // The first band, in the order top, bottom, left, right, that both
        // the bar and the frame allow.
        DWORD dwWanted = pBar->m_dwDockStyle != 0 ? pBar->m_dwDockStyle : CBRS_ALIGN_ANY;
        // The side the bar was created on comes first.
        DWORD dwCurrent = pBar->GetBarStyle() & CBRS_ALIGN_ANY & dwWanted;
        for (int nPass = 0; nPass < 2 && pDockBar == NULL; nPass++)
            for (const AFX_DOCKBAND& band : afxDockBands)
            {
                // The first pass tries only the side in the bar's present style, the second every
                // side it allows. A bar made for the left goes left if that band exists, else to
                // the first band found from the top on.
                DWORD dwTry = nPass == 0 ? dwCurrent : dwWanted;
                if ((dwTry & band.dwStyle) && (pDockBar = GetDockBar(band.nID)) != NULL)
                    break;
            }
    }
    if (pDockBar != NULL)
        DockControlBar(pBar, pDockBar, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    if (pBar == NULL || pDockBar == NULL)
        return;
    pDockBar->DockControlBar(pBar, lpRect);
    RecalcLayout();
}

// Builds a small window around a floating band and moves the bar into it. It is placed before the
// bar goes in and shown last, once RecalcLayout has given it its final size.
void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    if (pBar == NULL || pBar->m_hWnd == NULL)
        return;
    // Already floating: just move its frame.
    if (pBar->IsFloating())
    {
        CFrameWnd* pMini = pBar->m_pDockBar->GetParentFrame();
        if (pMini != NULL)
            pMini->SetWindowPos(NULL, point.x, point.y, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    CMiniDockFrameWnd* pDockFrame = new CMiniDockFrameWnd;
    if (!pDockFrame->Create(this, dwStyle))
        return;   // deleted itself
    pDockFrame->SetWindowPos(NULL, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pDockFrame->m_wndDockBar.DockControlBar(pBar);
    pDockFrame->RecalcLayout(TRUE);
    // A hidden bar gets a hidden window, so that no empty frame appears on the screen.
    if (pBar->GetStyle() & WS_VISIBLE)
    {
        pDockFrame->ShowWindow(SW_SHOWNA);
        pDockFrame->UpdateWindow();
    }
    // The bar has left its band, so the main frame closes the gap.
    RecalcLayout();
}

// ---------------------------------------------------------------------------
// Floating frame

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}

CMiniDockFrameWnd::~CMiniDockFrameWnd() {}

// Makes the popup first and the band inside it second. The 60 by 40 size is provisional, as
// RecalcLayout fits the window to the bar.
BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle)
{
    m_bAutoMenuEnable = FALSE;
    LPCTSTR lpszClass = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW),
                                            (HBRUSH)(COLOR_BTNFACE + 1));
    if (!CreateEx(WS_EX_TOOLWINDOW, lpszClass, NULL,
                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0, 60, 40,
                  pParent->GetSafeHwnd(), NULL))
        return FALSE;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | (dwBarStyle & CBRS_ALIGN_ANY),
                             AFX_IDW_DOCKBAR_FLOAT))
    {
        DestroyWindow();
        return FALSE;
    }
    // The band's OnCreate took this small window, its parent, for the dock site. It is replaced by
    // the frame that owns the popup.
    m_wndDockBar.m_pDockSite = pParent->IsFrameWnd() ? (CFrameWnd*)pParent : NULL;
    return TRUE;
}

// Works from the inside out: the bars' size gives the client size, which gives the window size.
// With no visible bar the size would be 0, so the old one is kept.
void CMiniDockFrameWnd::RecalcLayout(BOOL)
{
    if (m_hWnd == NULL || m_wndDockBar.m_hWnd == NULL)
        return;
    // The window is as large as the bar in it needs.
    CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    CRect rect(0, 0, size.cx, size.cy);
    ::AdjustWindowRectEx(rect, GetStyle(), FALSE, GetExStyle());
    // AdjustWindowRectEx moves left and top below 0 to make room for the caption and edges, so
    // only the width and height of the result are of use here.
    SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // When this changes the band's size, the band's OnSize puts the bars in place; CalcFixedLayout
    // above only measured them.
    m_wndDockBar.SetWindowPos(NULL, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CMiniDockFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                 AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Commands of the floating buttons are the owning frame's.
    CWnd* pOwner = GetOwner();
    if (pOwner != NULL && pOwner->IsFrameWnd())
        return pOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMiniDockFrameWnd::OnClose()
{
    // Closing hides the bars; the frame stays for them to come back.
    for (int i = 0; i < m_wndDockBar.GetDockedCount(); i++)
    {
        CControlBar* pBar = m_wndDockBar.GetDockedBar(i);
        if (pBar != NULL && pBar->m_hWnd != NULL)
            pBar->ShowWindow(SW_HIDE);
    }
    // Hiding does not take bars off the list. The count is 0 only after the last bar has moved
    // elsewhere, which is also when RemoveControlBar posts this close, and then the window really
    // goes.
    if (m_wndDockBar.GetDockedCount() == 0)
        DestroyWindow();
    else
        ShowWindow(SW_HIDE);
}

// Calls CWnd and passes over the frame class, whose own answer to a new size must not run here.
void CMiniDockFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    // Its size follows the bar (RecalcLayout), not the other way round.
    CWnd::OnSize(nType, cx, cy);
}

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
    ON_WM_CLOSE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Dragging

CDockContext::CDockContext(CControlBar* pBar) : m_pBar(pBar), m_pDockSite(pBar->m_pDockSite) {}

CDockContext::~CDockContext() {}

// Takes a screen point and returns the band that would receive a bar dropped there, or NULL when
// it should float. Sides that the bar does not allow, or that have no band, are passed over.
CDockBar* CDockContext::DockBarAt(CPoint pt) const
{
    CFrameWnd* pFrame = m_pBar->m_pDockSite != NULL ? m_pBar->m_pDockSite : m_pDockSite;
    if (pFrame == NULL || pFrame->m_hWnd == NULL)
        return NULL;
    // Near an edge of the frame's client area: that side's band.
    CRect rcClient;
    pFrame->GetClientRect(rcClient);
    pFrame->ClientToScreen(rcClient);
    if (!rcClient.PtInRect(pt))
        return NULL;
    const int nZone = 24;
    // Zones overlap in the corners and the first match wins, so near the top left corner a bar
    // allowed on both sides goes to the top.
    for (const AFX_DOCKBAND& band : afxDockBands)
    {
        if ((m_pBar->m_dwDockStyle & band.dwStyle) == 0)
            continue;
        CDockBar* pDock = pFrame->GetDockBar(band.nID);
        if (pDock == NULL)
            continue;
        CRect rcZone = rcClient;
        CRect rcDock;
        pDock->GetWindowRect(rcDock);
        switch (band.dwStyle)
        {
        // With the client area starting at y 100 and a band 54 high, the top zone runs from 100 to
        // 178. A band with no height yet still offers the 24 pixels of nZone, or nothing could be
        // dropped on it.
        case CBRS_ALIGN_TOP: rcZone.bottom = rcClient.top + rcDock.Height() + nZone; break;
        case CBRS_ALIGN_BOTTOM: rcZone.top = rcClient.bottom - rcDock.Height() - nZone; break;
        case CBRS_ALIGN_LEFT: rcZone.right = rcClient.left + rcDock.Width() + nZone; break;
        case CBRS_ALIGN_RIGHT: rcZone.left = rcClient.right - rcDock.Width() - nZone; break;
        }
        if (rcZone.PtInRect(pt))
            return pDock;
    }
    return NULL;
}

// Does not return until the drag is over. Other messages are dispatched meanwhile, so painting and
// timers go on. The bar moves only after the button comes up.
void CDockContext::StartDrag(CPoint pt)
{
    CControlBar* pBar = m_pBar;
    if (pBar->m_hWnd == NULL)
        return;
    // Read again because the context may have been made by EnableDocking before the bar had a
    // window, and so before it had a dock site.
    m_pDockSite = pBar->m_pDockSite;
    CRect rcBar;
    pBar->GetWindowRect(rcBar);
    CPoint ptOffset = pt - rcBar.TopLeft();
    CPoint ptLast = pt;

    // Mouse moves follow the bar's outline until the button comes up.
    pBar->SetCapture();
    BOOL bAccept = FALSE;
    MSG msg;
    // The loop also ends when another window takes the capture. That leaves bAccept FALSE, so the
    // bar stays where it was.
    while (::GetCapture() == pBar->m_hWnd && ::GetMessageA(&msg, NULL, 0, 0))
    {
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP)
        {
            // Client coordinates of the capturing bar.
            POINT ptMsg = {(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
            ::ClientToScreen(msg.hwnd, &ptMsg);
            ptLast = ptMsg;
            if (msg.message == WM_LBUTTONUP)
            {
                bAccept = TRUE;
                break;
            }
            continue;
        }
        // Escape leaves bAccept FALSE too, which drops the whole drag.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // Capture lost to another window is not released here, as that would end the other window's
    // work.
    if (::GetCapture() == pBar->m_hWnd)
        ::ReleaseCapture();
    if (!bAccept || m_pDockSite == NULL)
        return;

    // Keeps the grabbed spot under the mouse. A bar at (100, 200) pressed at (110, 205) has the
    // offset (10, 5); released at (400, 300), its corner goes to (390, 295).
    CPoint ptTopLeft(ptLast.x - ptOffset.x, ptLast.y - ptOffset.y);
    // The mouse position chooses the band, while the corner worked out above sets the place within
    // it or on the screen.
    CDockBar* pDock = DockBarAt(ptLast);
    if (pDock != NULL)
    {
        CRect rcDrop(ptTopLeft, rcBar.Size());
        m_pDockSite->DockControlBar(pBar, pDock, rcDrop);
    }
    else
        m_pDockSite->FloatControlBar(pBar, ptTopLeft);
}

// ---------------------------------------------------------------------------
// Dialog bar

CDialogBar::CDialogBar() : m_sizeDefault(0, 0) {}
CDialogBar::~CDialogBar() {}

// Builds the bar from a dialog template and then turns the dialog into a child window of the
// parent. FALSE means the template was not found or the window could not be made.
BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID)
{
    DWORD dwWndStyle = TakeBarStyle(nStyle);
    HINSTANCE hInst = NULL;
    LPCDLGTEMPLATE lpTemplate = AfxLoadDialogTemplate(lpszTemplateName, &hInst);
    if (lpTemplate == NULL)
        return FALSE;
    // Ties the window about to be created to this object, so it is in force just for that one call
    // and taken off before the result is tested.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpTemplate, pParentWnd->GetSafeHwnd(), NULL, 0);
    AfxUnhookWindowCreate();
    if (hWnd == NULL)
        return FALSE;
    ::SetWindowLongA(hWnd, GWL_ID, (LONG)nID);
    CRect rect;
    GetWindowRect(rect);
    // The size given by the template is kept because the layout resizes the window later, and
    // CalcFixedLayout must still know the original.
    m_sizeDefault = rect.Size();
    ::SetWindowLongA(hWnd, GWL_STYLE,
                     (::GetWindowLongA(hWnd, GWL_STYLE) & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD
                         | (dwWndStyle & WS_VISIBLE));
    if (dwWndStyle & WS_VISIBLE)
        ShowWindow(SW_SHOWNA);
    // Made after the frame's creation: the dock site joins now.
    if (m_pDockSite == NULL && pParentWnd->IsFrameWnd())
    {
        m_pDockSite = (CFrameWnd*)pParentWnd;
        m_pDockSite->AddControlBar(this);
    }
    return TRUE;
}

// Stretching replaces only the length. A template of 300 by 40 gives 32767 by 40 along the top and
// 300 by 32767 along a side.
CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    if (bStretch)
        return bHorz ? CSize(32767, m_sizeDefault.cy) : CSize(m_sizeDefault.cx, 32767);
    return m_sizeDefault;
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // The dialog's controls get their state from the target frame's update handlers. The flag says
    // whether a control with no handler is disabled.
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}
