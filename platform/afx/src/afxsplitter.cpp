// Splitter windows: static and dynamic panes made from run-time classes,
// the row and column layout rules, dragging the bars, splitting and joining.
#include "afximpl.h"

#include <limits.h>

// Divides a window into a grid of panes parted by bars the user can drag. Panes are child windows
// found by a control id that encodes row and column; sizes live in two arrays, one entry per row
// or column. Splits, joins and drags write ideal sizes, then RecalcLayout turns them into current
// sizes and places the panes. Painting and hit testing read those current sizes, so they need a
// layout first. A drag runs from StartTracking through OnMouseMove to StopTracking, which resizes
// or, in a dynamic splitter, may join panes.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

namespace {
const int cxBorder2 = 2;   // the sunken edge drawn round each pane
}

// Zero limits make CreateCommon refuse until Create or CreateStatic has set them, and null arrays
// can go through delete[] there and in the destructor.
CSplitterWnd::CSplitterWnd()
    : m_cxSplitter(7), m_cySplitter(7), m_cxBorderShare(0), m_cyBorderShare(0),
      m_cxSplitterGap(7), m_cySplitterGap(7), m_pDynamicViewClass(NULL), m_nMaxRows(0),
      m_nMaxCols(0), m_nRows(0), m_nCols(0), m_bHasHScroll(FALSE), m_bHasVScroll(FALSE),
      m_pColInfo(NULL), m_pRowInfo(NULL), m_bTracking(FALSE), m_htTrack(0)
{
}

CSplitterWnd::~CSplitterWnd()
{
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
}

// Both ways to create a splitter end here. The callers set m_nMaxRows and m_nMaxCols first, since
// the arrays are sized by them and do not grow when a pane is split off.
BOOL CSplitterWnd::CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID)
{
    // Sixteen is the limit because a pane id is row * 16 + col: column 16 of row 0 would get the
    // id of column 0 in row 1.
    if (pParentWnd == NULL || m_nMaxRows < 1 || m_nMaxCols < 1 || m_nMaxRows > 16
        || m_nMaxCols > 16)
        return FALSE;
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
    m_pRowInfo = new CRowColInfo[m_nMaxRows];
    m_pColInfo = new CRowColInfo[m_nMaxCols];
    for (int row = 0; row < m_nMaxRows; row++)
    {
        m_pRowInfo[row].nMinSize = sizeMin.cy;
        m_pRowInfo[row].nIdealSize = sizeMin.cy;
        // -1 marks a size that no layout has set yet; GetRowInfo hands it out as it is.
        m_pRowInfo[row].nCurSize = -1;
    }
    for (int col = 0; col < m_nMaxCols; col++)
    {
        m_pColInfo[col].nMinSize = sizeMin.cx;
        m_pColInfo[col].nIdealSize = sizeMin.cx;
        m_pColInfo[col].nCurSize = -1;
    }
    // Each pane keeps its own scroll bars.
    DWORD dwCreateStyle = dwStyle & ~(WS_HSCROLL | WS_VSCROLL);
    // CS_DBLCLKS turns a quick second press into OnLButtonDblClk, which does nothing, so it starts
    // no drag. There is no background brush, as OnPaint fills the client area.
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW), NULL);
    // WS_CLIPCHILDREN keeps that fill off the panes. The window starts with no size, so OnSize
    // lays nothing out until a real width and height arrive.
    return CreateEx(0, lpszClass, NULL, dwCreateStyle | WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                    pParentWnd->m_hWnd, (HMENU)(UINT_PTR)nID, NULL);
}

// The counts are also the limits and the dynamic style is masked out, so the split and delete
// methods refuse to act on this grid. The minimum of 0 lets a bar be dragged until a pane has no
// size.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    m_nRows = m_nMaxRows = nRows;
    m_nCols = m_nMaxCols = nCols;
    // The panes come from CreateView, one by one.
    return CreateCommon(pParentWnd, CSize(0, 0), dwStyle & ~SPLS_DYNAMIC_SPLIT, nID);
}

// Starts with one pane and can grow to two rows and two columns. The view class is kept because
// later splits make their panes from it, without this pContext.
BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin,
                          CCreateContext* pContext, DWORD dwStyle, UINT nID)
{
    if (pContext == NULL || pContext->m_pNewViewClass == NULL || nMaxRows < 1 || nMaxRows > 2
        || nMaxCols < 1 || nMaxCols > 2)
        return FALSE;
    m_pDynamicViewClass = pContext->m_pNewViewClass;
    m_nMaxRows = nMaxRows;
    m_nMaxCols = nMaxCols;
    m_nRows = m_nCols = 1;
    // The window has to exist before the first pane, which is its child. The pane's size of 0 does
    // not matter: a lone row or column is the last one and takes the whole room.
    if (!CreateCommon(pParentWnd, sizeMin, dwStyle | SPLS_DYNAMIC_SPLIT, nID))
        return FALSE;
    return CreateView(0, 0, m_pDynamicViewClass, CSize(0, 0), pContext);
}

// Row 1, column 2 gives AFX_IDW_PANE_FIRST + 18. IsChildPane undoes this with / 16 and % 16, so
// the two must change together.
int CSplitterWnd::IdFromRowCol(int row, int col) const
{
    return AFX_IDW_PANE_FIRST + row * 16 + col;
}

// Looks the pane up by id among the child windows, so a new id is all it takes to move a pane in
// the grid. A place beyond the current counts gives NULL even when it is within the limits.
CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return NULL;
    HWND hWnd = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return hWnd != NULL ? CWnd::FromHandle(hWnd) : NULL;
}

// Just direct children count, so a view inside a nested splitter is not a pane of the outer one.
// pRow and pCol may be NULL and stay untouched on failure.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol)
{
    if (pWnd == NULL || pWnd->m_hWnd == NULL || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    int nID = ::GetDlgCtrlID(pWnd->m_hWnd) - AFX_IDW_PANE_FIRST;
    if (nID < 0 || nID >= 16 * 16)
        return FALSE;
    int row = nID / 16, col = nID % 16;
    if (row >= m_nRows || col >= m_nCols)
        return FALSE;
    if (pRow != NULL)
        *pRow = row;
    if (pCol != NULL)
        *pCol = col;
    return TRUE;
}

// Fills one empty place in the grid. The check is against the limits, but SplitRow and SplitColumn
// raise the current count first, because GetPane sees nothing beyond it.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext)
{
    if (row < 0 || row >= m_nMaxRows || col < 0 || col >= m_nMaxCols || pViewClass == NULL
        || GetPane(row, col) != NULL)
        return FALSE;
    // For a split this keeps the other direction as it was, since SplitRow passes the column's
    // current width as sizeInit.cx and SplitColumn the row's current height as sizeInit.cy.
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    m_pRowInfo[row].nIdealSize = sizeInit.cy;

    // Without a context the new pane shows what the active pane shows.
    BOOL bSendInitialUpdate = FALSE;
    CCreateContext contextT;
    if (pContext == NULL)
    {
        CWnd* pOldView = GetActivePane();
        if (pOldView != NULL && pOldView->IsKindOf(RUNTIME_CLASS(CView)))
        {
            contextT.m_pLastView = (CView*)pOldView;
            contextT.m_pCurrentDoc = ((CView*)pOldView)->GetDocument();
            if (contextT.m_pCurrentDoc != NULL)
                contextT.m_pNewDocTemplate = contextT.m_pCurrentDoc->GetDocTemplate();
        }
        pContext = &contextT;
        // When a context is passed in, the initial update is left to the caller. It is sent below
        // after Create, when the view has its window.
        bSendInitialUpdate = TRUE;
    }
    CObject* pObject = pViewClass->CreateObject();
    if (pObject == NULL)
        return FALSE;
    // The run-time class may make some other CObject, which has no window to destroy and is
    // deleted directly.
    if (!pObject->IsKindOf(RUNTIME_CLASS(CWnd)))
    {
        delete pObject;
        return FALSE;
    }
    CWnd* pWnd = (CWnd*)pObject;
    // Panes have no border: the splitter draws their edges.
    DWORD dwStyle = AFX_WS_DEFAULT_VIEW & ~WS_BORDER;
    CRect rect(CPoint(0, 0), sizeInit);
    if (!pWnd->Create(NULL, NULL, dwStyle, rect, this, (UINT)IdFromRowCol(row, col), pContext))
        return FALSE;   // the pane deleted itself
    if (bSendInitialUpdate)
        pWnd->SendMessage(WM_INITIALUPDATE);
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    if (row < 0 || row >= m_nMaxRows)
    {
        cyCur = cyMin = 0;
        return;
    }
    cyCur = m_pRowInfo[row].nCurSize;
    cyMin = m_pRowInfo[row].nMinSize;
}

// Takes effect at the next RecalcLayout, which the caller must ask for. An ideal size below the
// minimum hides the row there, unless it is the last one.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= m_nMaxRows)
        return;
    m_pRowInfo[row].nIdealSize = cyIdeal;
    m_pRowInfo[row].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    if (col < 0 || col >= m_nMaxCols)
    {
        cxCur = cxMin = 0;
        return;
    }
    cxCur = m_pColInfo[col].nCurSize;
    cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= m_nMaxCols)
        return;
    m_pColInfo[col].nIdealSize = cxIdeal;
    m_pColInfo[col].nMinSize = cxMin;
}

// Asks the frame first and turns to the focus when the frame has no active view. An active view
// that is not a direct pane gives NULL; the focus is not tried in its place.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    CWnd* pView = NULL;
    CFrameWnd* pFrameWnd = GetParentFrame();
    if (pFrameWnd != NULL)
        pView = pFrameWnd->GetActiveView();
    if (pView == NULL)
        pView = CWnd::GetFocus();
    if (pView != NULL && !IsChildPane(pView, pRow, pCol))
        pView = NULL;
    return pView;
}

// A given pWnd wins over row and col. Views go through the frame, so that GetActivePane finds them
// afterwards; other windows just get the focus.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    CWnd* pPane = pWnd != NULL ? pWnd : GetPane(row, col);
    if (pPane == NULL)
        return;
    CFrameWnd* pFrameWnd = GetParentFrame();
    if (pPane->IsKindOf(RUNTIME_CLASS(CView)) && pFrameWnd != NULL)
        pFrameWnd->SetActiveView((CView*)pPane);
    else
        pPane->SetFocus();
}

// ---------------------------------------------------------------------------
// Layout

void CSplitterWnd::LayoutRowCol(CRowColInfo* pInfo, int nMax, int nSize, int nSizeSplitter)
{
    // Works on one direction at a time and needs nMax of at least 1, which RecalcLayout checks.
    // For a size of 200, a bar of 7, a first ideal of 80 and minimums of 20, the first pane gets
    // 80, the bar 7 and the second pane the remaining 113.
    if (nSize < 0)
        nSize = 0;
    // Ideal sizes for all but the last; one below its minimum is not shown.
    for (int i = 0; i < nMax - 1; i++)
    {
        // The 0 is stored, so the entry stays hidden in later layouts, even in a larger window,
        // until a new ideal size is set.
        if (pInfo[i].nIdealSize < pInfo[i].nMinSize)
            pInfo[i].nIdealSize = 0;
        pInfo[i].nCurSize = pInfo[i].nIdealSize;
    }
    // INT_MAX exceeds the room left, so the last entry falls into the branch below that takes what
    // there is.
    pInfo[nMax - 1].nCurSize = INT_MAX;   // the last takes the rest

    for (int i = 0; i < nMax; i++)
    {
        if (nSize == 0)
        {
            pInfo[i].nCurSize = 0;   // no room left
            continue;
        }
        else if (nSize < pInfo[i].nMinSize && i != 0)
        {
            // Too small to show: its room goes to the one before it.
            pInfo[i].nCurSize = 0;
            // With 100 to share, a first ideal of 80 and minimums of 20, 13 are left after the
            // bar. The first pane grows by 13 + 2 to 95, so the bar covers 95 to 102 and ends 2
            // past the inside area, at the client edge.
            pInfo[i - 1].nCurSize += nSize + cxBorder2;
            nSize = 0;
        }
        else
        {
            if (pInfo[i].nCurSize == 0)
            {
                if (i != 0)
                    pInfo[i].nCurSize = 0;
            }
            else if (nSize < pInfo[i].nCurSize)
            {
                // The first entry comes here even when the room is below its minimum, so a very
                // small window still shows something.
                pInfo[i].nCurSize = nSize;   // takes what there is
                nSize = 0;
            }
            else
                nSize -= pInfo[i].nCurSize;
        }
        // Room for the bar after it.
        if (i != nMax - 1)
        {
            if (nSize > nSizeSplitter)
                nSize -= nSizeSplitter;
            else
            {
                // Too little room for the bar, so it is cut out of this pane. With 85 to share and
                // an ideal of 80, the 5 left make 85, and taking off 7 - 2 gives 80; the bar ends
                // at 87 and can still be grabbed. The test keeps the size from dropping to 0 or
                // below.
                pInfo[i].nCurSize += nSize;
                if (pInfo[i].nCurSize > nSizeSplitter - cxBorder2)
                    pInfo[i].nCurSize -= nSizeSplitter - cxBorder2;
                nSize = 0;
            }
        }
    }
}

void CSplitterWnd::GetInsideRect(CRect& rect) const
{
    GetClientRect(rect);
    // Leaves room for the outer panes' sunken edges: a client width of 204 gives an inside from 2
    // to 202, that is 200 to share.
    rect.InflateRect(-cxBorder2, -cxBorder2);
}

// Needed after a change of counts or ideal sizes. Both directions are laid out before a pane is
// moved, since its rectangle takes the width from one array and the height from the other.
void CSplitterWnd::RecalcLayout()
{
    if (m_hWnd == NULL || m_nRows < 1 || m_nCols < 1)
        return;
    CRect rectClient;
    GetClientRect(rectClient);
    rectClient.InflateRect(-cxBorder2, -cxBorder2);
    CRect rectInside;
    GetInsideRect(rectInside);

    LayoutRowCol(m_pColInfo, m_nCols, rectInside.Width(), m_cxSplitterGap);
    LayoutRowCol(m_pRowInfo, m_nRows, rectInside.Height(), m_cySplitterGap);

    AFX_SIZEPARENTPARAMS layout;
    memset(&layout, 0, sizeof(layout));
    // Moving the panes in one batch avoids repainting between the steps. The count is a starting
    // size, which the system enlarges if needed.
    layout.hDWP = ::BeginDeferWindowPos((m_nCols + 1) * (m_nRows + 1) + 1);
    int x = rectClient.left;
    for (int col = 0; col < m_nCols; col++)
    {
        int cx = m_pColInfo[col].nCurSize;
        int y = rectClient.top;
        for (int row = 0; row < m_nRows; row++)
        {
            int cy = m_pRowInfo[row].nCurSize;
            CWnd* pWnd = GetPane(row, col);
            if (pWnd != NULL)
            {
                CRect rect(x, y, x + cx, y + cy);
                // A pane with an edge of its own, or a nested splitter that draws edges inside
                // itself, is made 2 larger on each side to cover the edge OnPaint draws here.
                if ((pWnd->GetExStyle() & WS_EX_CLIENTEDGE) || pWnd->IsKindOf(RUNTIME_CLASS(CSplitterWnd)))
                    rect.InflateRect(cxBorder2, cxBorder2);
                AfxRepositionWindow(&layout, pWnd->m_hWnd, rect);
            }
            y += cy + m_cySplitterGap;
        }
        x += cx + m_cxSplitterGap;
    }
    if (layout.hDWP != NULL)
        ::EndDeferWindowPos(layout.hDWP);
    Invalidate();
}

// A minimized or empty window is skipped, which keeps the last current sizes instead of turning
// them to 0.
void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0)
        RecalcLayout();
    CWnd::OnSize(nType, cx, cy);
}

void CSplitterWnd::OnDrawSplitter(CDC* pDC, const CRect& rect)
{
    pDC->FillSolidRect(rect, ::GetSysColor(COLOR_BTNFACE));
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rectClient;
    GetClientRect(rectClient);
    OnDrawSplitter(&dc, rectClient);
    // A sunken edge round each shown pane.
    CRect rectInside;
    GetInsideRect(rectInside);
    int x = rectInside.left;
    for (int col = 0; col < m_nCols; col++)
    {
        int cx = m_pColInfo[col].nCurSize;
        int y = rectInside.top;
        for (int row = 0; row < m_nRows; row++)
        {
            int cy = m_pRowInfo[row].nCurSize;
            if (cx > 0 && cy > 0)
            {
                // The edge lies outside the pane: of a bar 7 wide, the neighbours' edges take 2 on
                // each side and leave 3 of plain face.
                CRect rect(x - cxBorder2, y - cxBorder2, x + cx + cxBorder2, y + cy + cxBorder2);
                dc.DrawEdge(rect, EDGE_SUNKEN, BF_RECT);
            }
            y += cy + m_cySplitterGap;
        }
        x += cx + m_cxSplitterGap;
    }
}

// ---------------------------------------------------------------------------
// Dragging the bars

int CSplitterWnd::HitTest(CPoint pt) const
{
    // The result is 0 for no bar, 1 + row for the bar below a row and 101 + col for the bar right
    // of a column; with at most 16 rows the ranges cannot meet. Columns are tested first, so where
    // two bars cross the column bar is dragged.
    CRect rectInside;
    GetInsideRect(rectInside);
    if (!rectInside.PtInRect(pt))
        return 0;
    int x = rectInside.left;
    for (int col = 0; col < m_nCols - 1; col++)
    {
        x += m_pColInfo[col].nCurSize;
        if (pt.x >= x && pt.x < x + m_cxSplitterGap)
            return 101 + col;
        x += m_cxSplitterGap;
    }
    int y = rectInside.top;
    for (int row = 0; row < m_nRows - 1; row++)
    {
        y += m_pRowInfo[row].nCurSize;
        if (pt.y >= y && pt.y < y + m_cySplitterGap)
            return 1 + row;
        y += m_cySplitterGap;
    }
    return 0;
}

// The inverse of HitTest. For 102 it adds column 0, a gap and column 1, but not the gap after
// that, which is the bar itself. Code 0 gives the whole inside area.
void CSplitterWnd::GetHitRect(int ht, CRect& rect) const
{
    CRect rectInside;
    GetInsideRect(rectInside);
    rect = rectInside;
    if (ht >= 101)
    {
        int x = rectInside.left;
        for (int col = 0; col <= ht - 101; col++)
            x += m_pColInfo[col].nCurSize + (col < ht - 101 ? m_cxSplitterGap : 0);
        rect.left = x;
        rect.right = x + m_cxSplitterGap;
    }
    else if (ht >= 1)
    {
        int y = rectInside.top;
        for (int row = 0; row <= ht - 1; row++)
            y += m_pRowInfo[row].nCurSize + (row < ht - 1 ? m_cySplitterGap : 0);
        rect.top = y;
        rect.bottom = y + m_cySplitterGap;
    }
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // This message also comes up from the panes, with pWnd naming the pane, and those keep their
    // own cursor. Returning TRUE stops the default handling, which would put back the class arrow.
    if (nHitTest == HTCLIENT && pWnd == this && !m_bTracking)
    {
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        int ht = HitTest(pt);
        if (ht != 0)
        {
            ::SetCursor(::LoadCursorA(NULL, ht >= 101 ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CSplitterWnd::StartTracking(int ht, CPoint point)
{
    if (ht == 0)
        return;
    GetHitRect(ht, m_rectTracker);
    // Where the bar was grabbed: a press at 103 on a bar starting at 100 gives 3. OnMouseMove
    // takes it off again, so the bar does not jump to the pointer.
    m_ptTrackOffset = point - m_rectTracker.TopLeft();
    m_htTrack = ht;
    m_bTracking = TRUE;
    // Capture brings the moves and the release here even when the pointer is over a pane or
    // outside the window.
    SetCapture();
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    if (m_bTracking)
        return;
    StartTracking(HitTest(point), point);
}

// Moves just the tracking rectangle; the panes keep their places until StopTracking accepts the
// new position.
void CSplitterWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking)
        return;
    CRect rectInside;
    GetInsideRect(rectInside);
    if (m_htTrack >= 101)
    {
        int x = point.x - m_ptTrackOffset.x;
        x = x < rectInside.left ? rectInside.left : x;
        // With an inside from 2 to 202 and a bar of 7, the bar's left edge stays within 2 to 195.
        x = x > rectInside.right - m_cxSplitterGap ? rectInside.right - m_cxSplitterGap : x;
        m_rectTracker.OffsetRect(x - m_rectTracker.left, 0);
    }
    else
    {
        int y = point.y - m_ptTrackOffset.y;
        y = y < rectInside.top ? rectInside.top : y;
        y = y > rectInside.bottom - m_cySplitterGap ? rectInside.bottom - m_cySplitterGap : y;
        m_rectTracker.OffsetRect(0, y - m_rectTracker.top);
    }
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bTracking)
        return;
    // The release may be at a point no move message reported, so the position is brought up to
    // date first.
    OnMouseMove(0, point);
    StopTracking(TRUE);
}

void CSplitterWnd::OnLButtonDblClk(UINT, CPoint) {}

void CSplitterWnd::OnCancelMode()
{
    if (m_bTracking)
        StopTracking(FALSE);
}

// Drops the drag when another window takes the capture. After a normal finish m_bTracking is
// already clear and this does nothing.
void CSplitterWnd::OnCaptureChanged(CWnd* pWnd)
{
    if (m_bTracking && pWnd != this)
        StopTracking(FALSE);
}

void CSplitterWnd::StopTracking(BOOL bAccept)
{
    if (!m_bTracking)
        return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; OnCaptureChanged would
    // otherwise call back in here with the drag still marked as running.
    m_bTracking = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!bAccept)
        return;

    CRect rectInside;
    GetInsideRect(rectInside);
    BOOL bDynamic = (GetStyle() & SPLS_DYNAMIC_SPLIT) != 0;
    if (m_htTrack >= 101)
    {
        // The columns before the bar keep their sizes; the one just before
        // it takes the new position.
        int col = m_htTrack - 101;
        int x = rectInside.left;
        for (int i = 0; i < col; i++)
            x += m_pColInfo[i].nCurSize + m_cxSplitterGap;
        // With an inside from 2 to 202, a bar dropped at 92 after column 0 gives 90 before it and
        // 202 - 99 = 103 after it.
        int cxNew = m_rectTracker.left - x;
        int cxAfter = rectInside.right - m_rectTracker.right;
        // When both sides are below their minimum, the one before the bar goes. A static splitter
        // skips this and leaves it to LayoutRowCol to hide a pane.
        if (bDynamic && (cxNew < m_pColInfo[col].nMinSize || cxAfter < m_pColInfo[col + 1].nMinSize))
        {
            // A dynamic bar dragged to an edge joins the panes.
            DeleteColumn(cxNew < m_pColInfo[col].nMinSize ? col : col + 1);
            return;
        }
        m_pColInfo[col].nIdealSize = cxNew > 0 ? cxNew : 0;
    }
    else
    {
        int row = m_htTrack - 1;
        int y = rectInside.top;
        for (int i = 0; i < row; i++)
            y += m_pRowInfo[i].nCurSize + m_cySplitterGap;
        int cyNew = m_rectTracker.top - y;
        int cyAfter = rectInside.bottom - m_rectTracker.bottom;
        // With a minimum of 20, a bar that leaves 15 above it removes the upper row. DeleteRow
        // does its own layout, hence the return.
        if (bDynamic && (cyNew < m_pRowInfo[row].nMinSize || cyAfter < m_pRowInfo[row + 1].nMinSize))
        {
            DeleteRow(cyNew < m_pRowInfo[row].nMinSize ? row : row + 1);
            return;
        }
        m_pRowInfo[row].nIdealSize = cyNew > 0 ? cyNew : 0;
    }
    RecalcLayout();
}

// ---------------------------------------------------------------------------
// Splitting and joining

BOOL CSplitterWnd::SplitRow(int cyBefore)
{
    // Splits the last row, so the existing panes keep their ids.
    if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nRows >= m_nMaxRows || m_pDynamicViewClass == NULL)
        return FALSE;
    int rowNew = m_nRows;
    CRowColInfo* pBefore = &m_pRowInfo[rowNew - 1];
    // A row of 200 split at 100 leaves 200 - 100 - 7 = 93 for the new one; a minimum of 94 would
    // refuse this before anything has changed.
    int cyNew = pBefore->nCurSize - cyBefore - m_cySplitter;
    if (cyBefore < pBefore->nMinSize || cyNew < pBefore->nMinSize)
        return FALSE;   // no room for two panes
    pBefore->nIdealSize = cyBefore;
    // Raised before the panes are made, because GetPane ignores rows beyond the count and the
    // clean-up could not find them. For the same reason it drops again after the DeleteView calls.
    m_nRows++;
    for (int col = 0; col < m_nCols; col++)
    {
        CSize size(m_pColInfo[col].nCurSize, cyNew);
        if (!CreateView(rowNew, col, m_pDynamicViewClass, size, NULL))
        {
            // Take back what was made.
            for (int c = 0; c < col; c++)
                DeleteView(rowNew, c);
            m_nRows--;
            RecalcLayout();
            return FALSE;
        }
    }
    RecalcLayout();
    return TRUE;
}

BOOL CSplitterWnd::SplitColumn(int cxBefore)
{
    if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nCols >= m_nMaxCols || m_pDynamicViewClass == NULL)
        return FALSE;
    int colNew = m_nCols;
    CRowColInfo* pBefore = &m_pColInfo[colNew - 1];
    int cxNew = pBefore->nCurSize - cxBefore - m_cxSplitter;
    if (cxBefore < pBefore->nMinSize || cxNew < pBefore->nMinSize)
        return FALSE;
    // Adds one pane per row right of the last column. If one cannot be made, those above it are
    // destroyed and the former last column takes the room back.
    pBefore->nIdealSize = cxBefore;
    m_nCols++;
    for (int row = 0; row < m_nRows; row++)
    {
        CSize size(cxNew, m_pRowInfo[row].nCurSize);
        if (!CreateView(row, colNew, m_pDynamicViewClass, size, NULL))
        {
            for (int r = 0; r < row; r++)
                DeleteView(r, colNew);
            m_nCols--;
            RecalcLayout();
            return FALSE;
        }
    }
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::DeleteView(int row, int col)
{
    CWnd* pPane = GetPane(row, col);
    if (pPane == NULL)
        return;
    // The active view moves to another pane first.
    if (GetActivePane() == pPane)
    {
        // The first other pane found is used, even one about to go: DeleteRow(0) on a 2 by 2 grid
        // moves from (0,0) to (0,1), and deleting that moves on to (1,0). Setting r to m_nRows
        // ends the outer loop too.
        for (int r = 0; r < m_nRows; r++)
            for (int c = 0; c < m_nCols; c++)
            {
                CWnd* pOther = GetPane(r, c);
                if (pOther != NULL && pOther != pPane)
                {
                    SetActivePane(r, c, pOther);
                    r = m_nRows;
                    break;
                }
            }
    }
    pPane->DestroyWindow();   // a view deletes itself
}

// Refuses a static grid and a sole row, so DoKeyboardSplit can call it without checks.
void CSplitterWnd::DeleteRow(int rowDelete)
{
    if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nRows <= 1 || rowDelete < 0 || rowDelete >= m_nRows)
        return;
    for (int col = 0; col < m_nCols; col++)
        DeleteView(rowDelete, col);
    // The panes below move up a row.
    for (int row = rowDelete + 1; row < m_nRows; row++)
    {
        // Renumbering goes from the top, so the new ids were freed in the step before and GetPane
        // does not meet two panes with the same id.
        for (int col = 0; col < m_nCols; col++)
        {
            CWnd* pPane = GetPane(row, col);
            if (pPane != NULL)
                pPane->SetDlgCtrlID(IdFromRowCol(row - 1, col));
        }
        // The sizes move with the panes, so the row that moves up keeps its own ideal and minimum.
        m_pRowInfo[row - 1] = m_pRowInfo[row];
    }
    m_nRows--;
    m_pRowInfo[m_nRows].nCurSize = -1;
    RecalcLayout();
}

// Closes the gap from the left as DeleteRow does from the top. After column 0 of two is deleted,
// the former column 1 has its ids and, being the last, gets the full width.
void CSplitterWnd::DeleteColumn(int colDelete)
{
    if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || m_nCols <= 1 || colDelete < 0 || colDelete >= m_nCols)
        return;
    for (int row = 0; row < m_nRows; row++)
        DeleteView(row, colDelete);
    for (int col = colDelete + 1; col < m_nCols; col++)
    {
        for (int row = 0; row < m_nRows; row++)
        {
            CWnd* pPane = GetPane(row, col);
            if (pPane != NULL)
                pPane->SetDlgCtrlID(IdFromRowCol(row, col - 1));
        }
        m_pColInfo[col - 1] = m_pColInfo[col];
    }
    m_nCols--;
    m_pColInfo[m_nCols].nCurSize = -1;
    RecalcLayout();
}

// Repeated calls step through the layouts: with limits of 2 by 2, one pane becomes two rows, then
// four panes, then one again. A step with too little room changes nothing.
void CSplitterWnd::DoKeyboardSplit()
{
    CRect rectInside;
    GetInsideRect(rectInside);
    if (m_nRows < m_nMaxRows)
        SplitRow(rectInside.Height() / 2);
    else if (m_nCols < m_nMaxCols)
        SplitColumn(rectInside.Width() / 2);
    else
    {
        DeleteRow(m_nRows - 1);
        DeleteColumn(m_nCols - 1);
    }
}

// What the base class does not handle goes on to the frame, so a command sent by a pane does not
// end at the splitter.
BOOL CSplitterWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    CFrameWnd* pFrame = GetParentFrame();
    return pFrame != NULL && pFrame->SendMessage(WM_COMMAND, wParam, lParam) != 0;
}

// With a frame present this reports the message as handled whatever the frame did, since its
// answer is passed on in pResult.
BOOL CSplitterWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame == NULL)
        return FALSE;
    *pResult = pFrame->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SETCURSOR()
    ON_WM_CANCELMODE()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()
