/*
 * Stacks titled groups in a vertical bar, where at most one group is expanded and shows a
 * scrollable list of image items between the headers. The bar owns the groups and one child window
 * per group for its list. Layout is derived from the client size, the header height and the
 * expanded group. Input on a list becomes a scroll offset, a hot or pressed item or a mark, and
 * marking and activation go through the bar as WM_NOTIFY to the bar's parent. Changes to items,
 * images, style or size must end in Arrange or RecalcLayout, which bring offset, scroll bar and
 * windows back into line.
 */
#include "OXShortcutBar.h"

#include <algorithm>

// A group's address is its HSHBGROUP handle. The bar allocates and frees both the group and its
// list, so a handle is dead once DeleteGroup has run.
struct _SHBGROUP
{
    CString text;
    COXShortcutList* pList;
};

namespace {

const int kMargin = 4;    // above and below an item's image
const int kTextGap = 2;   // between an image and its text

// Measured once with the GUI font and kept for the life of the process; 16 stands in if the
// metrics can't be read. Painting selects the same font, so heights and drawn text agree.
int TextHeight()
{
    static int s_cy = 0;
    if (s_cy == 0) {
        HDC dc = ::GetDC(NULL);
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRIC tm;
        s_cy = ::GetTextMetrics(dc, &tm) ? tm.tmHeight : 16;
        ::SelectObject(dc, old);
        ::ReleaseDC(NULL, dc);
    }
    return s_cy;
}

// A missing image list counts as 0 x 0, which leaves rows with just their margins and any text.
CSize ImageSize(CImageList* pImages)
{
    int cx = 0, cy = 0;
    if (pImages != NULL && pImages->GetSafeHandle() != NULL)
        ::ImageList_GetIconSize(pImages->GetSafeHandle(), &cx, &cy);
    return CSize(cx, cy);
}

LPCTSTR WindowClass()
{
    static LPCTSTR s_class = NULL;
    if (s_class == NULL)
        s_class = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW));
    return s_class;
}

// WM_PAINT: the window's own Paint over the update region.
template <class W>
void PaintWindow(W* pWnd)
{
    // CPaintDC validates the update region; without it Windows would keep sending WM_PAINT.
    CPaintDC dc(pWnd);
    pWnd->Paint(&dc);
}

} // namespace

// ---------------------------------------------------------------------------
// COXShortcutList

IMPLEMENT_DYNAMIC(COXShortcutList, CWnd)

BEGIN_MESSAGE_MAP(COXShortcutList, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

COXShortcutList::COXShortcutList(COXShortcutBar* pBar)
    : m_pBar(pBar), m_hGroup(NULL), m_pImageList(NULL), m_nMarked(-1), m_nHot(-1),
      m_nPressed(-1), m_nOffset(0)
{
}

// Destroys the window while the object is still a COXShortcutList. If the bar's OnDestroy has
// already done so, m_hWnd is null and nothing happens.
COXShortcutList::~COXShortcutList()
{
    DestroyWindow();
}

// The list keeps the pointer but never deletes it, so the caller must keep the images alive while
// they are set. Row height follows the image height, hence the Arrange.
CImageList* COXShortcutList::SetImageList(CImageList* pImageList)
{
    CImageList* pOld = m_pImageList;
    m_pImageList = pImageList;
    Arrange();
    return pOld;
}

// An index past the end appends: with 3 items, 99 becomes 3. A negative index is refused with -1.
int COXShortcutList::InsertItem(int nIndex, LPCTSTR lpszText, int nImage, DWORD_PTR dwData)
{
    if (nIndex < 0)
        return -1;
    nIndex = std::min(nIndex, GetItemCount());
    Item item;
    item.text = lpszText;
    item.nImage = nImage;
    item.dwData = dwData;
    m_items.insert(m_items.begin() + nIndex, item);
    // The marked, hot and pressed items keep standing for the same items.
    for (int* p : {&m_nMarked, &m_nHot, &m_nPressed})
        if (*p >= nIndex)
            ++*p;
    Arrange();
    return nIndex;
}

BOOL COXShortcutList::DeleteItem(int nItem)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return FALSE;
    m_items.erase(m_items.begin() + nItem);
    // Later items move up by one, so with item 4 marked, deleting item 1 leaves the mark at 3.
    // Deleting the marked item clears the mark without notifying the parent.
    for (int* p : {&m_nMarked, &m_nHot, &m_nPressed})
        if (*p == nItem)
            *p = -1;
        else if (*p > nItem)
            --*p;
    Arrange();
    return TRUE;
}

void COXShortcutList::DeleteAllItems()
{
    m_items.clear();
    m_nMarked = m_nHot = m_nPressed = -1;
    // Reset here because Arrange returns early when there is no window.
    m_nOffset = 0;
    Arrange();
}

CString COXShortcutList::GetItemText(int nItem) const
{
    return nItem >= 0 && nItem < GetItemCount() ? m_items[nItem].text : CString();
}

BOOL COXShortcutList::SetItemText(int nItem, LPCTSTR lpszText)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return FALSE;
    m_items[nItem].text = lpszText;
    // One row is enough to repaint, as row height doesn't depend on the text's content.
    InvalidateItem(nItem);
    return TRUE;
}

int COXShortcutList::GetItemImage(int nItem) const
{
    return nItem >= 0 && nItem < GetItemCount() ? m_items[nItem].nImage : -1;
}

// Answers 0 for an index out of range, which a caller can't tell from a stored 0.
DWORD_PTR COXShortcutList::GetItemData(int nItem) const
{
    return nItem >= 0 && nItem < GetItemCount() ? m_items[nItem].dwData : 0;
}

BOOL COXShortcutList::SetItemData(int nItem, DWORD_PTR dwData)
{
    if (nItem < 0 || nItem >= GetItemCount())
        return FALSE;
    m_items[nItem].dwData = dwData;
    return TRUE;
}

// Returns the previous mark whether or not the change went through, so a caller who must know
// about a veto has to read the mark again. With 2 marked, a vetoed MarkItem(4) returns 2 and
// leaves 2 marked. Passing -1 clears the mark.
int COXShortcutList::MarkItem(int nItem)
{
    int nOld = m_nMarked;
    if (nItem == nOld || nItem < -1 || nItem >= GetItemCount())
        return nOld;
    // The parent is asked before m_nMarked changes, so its handler still finds the old mark in the
    // list.
    if (m_pBar != NULL && m_pBar->Notify(SHBN_MARKITEM, m_hGroup, nItem, nOld) != 0)
        return nOld;   // vetoed
    m_nMarked = nItem;
    InvalidateItem(nOld);
    InvalidateItem(nItem);
    return nOld;
}

// All rows share one height. Images of 100 pixels and text of 16 give 8 + 100 + 2 + 16 = 126; with
// neither images nor text it is 8.
int COXShortcutList::GetItemHeight() const
{
    int cy = 2 * kMargin + ImageSize(m_pImageList).cy;
    if (m_pBar != NULL && (m_pBar->GetBarStyle() & SHBS_ITEMTEXT))
        cy += kTextGap + TextHeight();
    return cy;
}

// The rectangle is in client coordinates and may lie outside the visible area. With rows of 126
// and an offset of 200, item 2 spans 252 - 200 = 52 to 178.
BOOL COXShortcutList::GetItemRect(int nItem, LPRECT lpRect) const
{
    if (nItem < 0 || nItem >= GetItemCount() || lpRect == NULL)
        return FALSE;
    CRect client(0, 0, 0, 0);
    if (m_hWnd != NULL)
        GetClientRect(&client);
    int cy = GetItemHeight();
    ::SetRect(lpRect, 0, nItem * cy - m_nOffset, client.right, (nItem + 1) * cy - m_nOffset);
    return TRUE;
}

int COXShortcutList::HitTest(CPoint point) const
{
    if (m_hWnd == NULL)
        return -1;
    CRect client;
    GetClientRect(&client);
    int cy = GetItemHeight();
    // Under mouse capture points can come from outside the window; they must not hit a row that is
    // scrolled out of view.
    if (!client.PtInRect(point) || cy <= 0)
        return -1;
    // With rows of 126 and an offset of 200, y = 100 gives 300 / 126 = item 2.
    int nItem = (point.y + m_nOffset) / cy;
    return nItem < GetItemCount() ? nItem : -1;
}

int COXShortcutList::ContentHeight() const
{
    return GetItemCount() * GetItemHeight();
}

// Zero when everything fits. Without a window the client height counts as 0, so the limit is the
// full content height.
int COXShortcutList::MaxOffset() const
{
    CRect client(0, 0, 0, 0);
    if (m_hWnd != NULL)
        GetClientRect(&client);
    return std::max(0, ContentHeight() - client.Height());
}

// Scrolls no further than needed, and not at all if the item is already shown as asked. FALSE
// means there is no window or no such item.
BOOL COXShortcutList::EnsureVisible(int nItem, BOOL bPartialOK)
{
    CRect item;
    if (m_hWnd == NULL || !GetItemRect(nItem, &item))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    bool whole = item.top >= 0 && item.bottom <= client.bottom;
    bool part = item.bottom > 0 && item.top < client.bottom;
    if (whole || (bPartialOK && part))
        return TRUE;
    // Back to content coordinates. For item 5 with rows of 126 in a list 400 high, top is 630 and
    // the new offset 630 + 126 - 400 = 356, which puts the item's bottom on the lower edge. An
    // item above the view, or taller than it, is aligned by its top instead.
    int top = item.top + m_nOffset;
    if (item.top < 0 || item.Height() > client.Height())
        ScrollTo(top);
    else
        ScrollTo(top + item.Height() - client.Height());
    return TRUE;
}

// Clamps the request, so callers may pass offsets below zero or past the end.
void COXShortcutList::ScrollTo(int nOffset)
{
    nOffset = std::max(0, std::min(nOffset, MaxOffset()));
    if (nOffset == m_nOffset)
        return;
    m_nOffset = nOffset;
    UpdateScrollBar();
    Invalidate(FALSE);
}

void COXShortcutList::UpdateScrollBar()
{
    if (m_hWnd == NULL || m_pBar == NULL || !(m_pBar->GetBarStyle() & SHBS_SCROLLBAR))
        return;
    CRect client;
    GetClientRect(&client);
    SCROLLINFO si;
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // nMax is inclusive. Windows limits the position to nMax - nPage + 1, so 2520 pixels of
    // content in a list 400 high give 2519 - 400 + 1 = 2120, the same as MaxOffset.
    si.nMax = std::max(0, ContentHeight() - 1);
    si.nPage = (UINT)std::max(0, (int)client.Height());
    si.nPos = m_nOffset;
    SetScrollInfo(SB_VERT, &si, TRUE);   // hides itself while everything fits
}

// Needed after whatever changes content height or client size. The offset is clamped first because
// UpdateScrollBar writes it as the thumb position.
void COXShortcutList::Arrange()
{
    if (m_hWnd == NULL)
        return;
    m_nOffset = std::max(0, std::min(m_nOffset, MaxOffset()));
    UpdateScrollBar();
    Invalidate(FALSE);
}

// Accepts -1 and other invalid indices, for which GetItemRect fails; callers pass an unset mark or
// hot item without checking.
void COXShortcutList::InvalidateItem(int nItem)
{
    CRect rc;
    if (m_hWnd != NULL && GetItemRect(nItem, &rc))
        InvalidateRect(&rc, FALSE);
}

// Draws into whatever DC it is given, for the screen and for WM_PRINTCLIENT alike. That DC may be
// the caller's, so font, background mode and text colour are put back at the end.
void COXShortcutList::Paint(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_3DSHADOW));
    DWORD style = m_pBar != NULL ? m_pBar->GetBarStyle() : 0;
    CSize image = ImageSize(m_pImageList);
    int nImages = m_pImageList != NULL && m_pImageList->GetSafeHandle() != NULL
                      ? m_pImageList->GetImageCount() : 0;
    int cy = GetItemHeight();
    if (cy <= 0)
        return;
    HGDIOBJ oldFont = ::SelectObject(pDC->m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColor = pDC->SetTextColor(::GetSysColor(COLOR_3DHIGHLIGHT));
    // Just the rows in view are drawn. With rows of 126, an offset of 200 and a height of 400,
    // these are 200 / 126 = 1 to 600 / 126 = 4. In an empty list last is -1 and the loop doesn't
    // run.
    int first = m_nOffset / cy;
    int last = std::min(GetItemCount() - 1, (m_nOffset + client.Height()) / cy);
    for (int i = first; i <= last; i++) {
        CRect item;
        GetItemRect(i, &item);
        CRect pic(CPoint((item.Width() - image.cx) / 2, item.top + kMargin), image);
        CRect frame = pic;
        // The frame reaches 2 pixels beyond the image and so stays within the 4-pixel margin.
        frame.InflateRect(2, 2);
        // The mark wins over the hot frame. The style flag governs the drawing alone: MarkItem
        // works and notifies without it.
        if (i == m_nMarked && (style & SHBS_MARKITEM)) {
            COLORREF c = ::GetSysColor(COLOR_HIGHLIGHT);
            pDC->Draw3dRect(&frame, c, c);
            frame.DeflateRect(1, 1);
            pDC->Draw3dRect(&frame, c, c);
        } else if (i == m_nHot && (style & SHBS_HOTTRACK)) {
            pDC->DrawEdge(&frame, i == m_nPressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        // An index the image list doesn't have leaves the picture blank, while the text is still
        // drawn.
        int nImage = m_items[i].nImage;
        if (nImage >= 0 && nImage < nImages)
            m_pImageList->Draw(pDC, nImage, pic.TopLeft(), ILD_NORMAL);
        if (style & SHBS_ITEMTEXT) {
            CRect text(item.left + 2, pic.bottom + kTextGap, item.right - 2, item.bottom);
            pDC->DrawText(m_items[i].text, &text,
                          DT_CENTER | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
    }
    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldMode);
    ::SelectObject(pDC->m_hDC, oldFont);
}

void COXShortcutList::OnPaint()
{
    PaintWindow(this);
}

BOOL COXShortcutList::OnEraseBkgnd(CDC*)
{
    return TRUE;   // Paint covers the whole client area
}

// wParam carries the caller's DC. FromHandle wraps it without taking ownership.
LRESULT COXShortcutList::OnPrintClient(WPARAM wParam, LPARAM)
{
    Paint(CDC::FromHandle((HDC)wParam));
    return 0;
}

void COXShortcutList::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A taller list lowers the largest offset: with 2520 pixels of content, growing from 400 to
    // 600 pulls an offset of 2120 back to 1920.
    Arrange();
}

void COXShortcutList::OnVScroll(UINT nSBCode, UINT, CScrollBar*)
{
    CRect client;
    GetClientRect(&client);
    // A line is a quarter of a row, but at least one pixel so that the arrows always have a step.
    int line = std::max(1, GetItemHeight() / 4);
    SCROLLINFO si;
    si.cbSize = sizeof(si);
    si.fMask = SIF_TRACKPOS;
    switch (nSBCode) {
    case SB_LINEUP: ScrollTo(m_nOffset - line); break;
    case SB_LINEDOWN: ScrollTo(m_nOffset + line); break;
    case SB_PAGEUP: ScrollTo(m_nOffset - client.Height()); break;
    case SB_PAGEDOWN: ScrollTo(m_nOffset + client.Height()); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(MaxOffset()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The 32-bit position: long lists pass 65535 pixels.
        if (GetScrollInfo(SB_VERT, &si, SIF_TRACKPOS))
            ScrollTo(si.nTrackPos);
        break;
    }
}

BOOL COXShortcutList::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // Turning the wheel forward gives a positive delta and scrolls up. A full notch moves half a
    // row; multiplying before dividing keeps finer deltas, so a delta of 30 with rows of 126 moves
    // 30 * 63 / 120 = 15 pixels.
    ScrollTo(m_nOffset - zDelta * std::max(1, GetItemHeight() / 2) / WHEEL_DELTA);
    return TRUE;
}

// Capture brings the button-up here even when it happens outside the window. The second press of a
// double-click arrives as WM_LBUTTONDBLCLK, which isn't handled, so a double-click activates the
// item once.
void COXShortcutList::OnLButtonDown(UINT, CPoint point)
{
    m_nPressed = HitTest(point);
    if (m_nPressed >= 0) {
        SetCapture();
        InvalidateItem(m_nPressed);
    }
}

void COXShortcutList::OnLButtonUp(UINT, CPoint point)
{
    int nPressed = m_nPressed;
    // Cleared before the parent is notified, so the press is over by the time its handlers run.
    m_nPressed = -1;
    if (nPressed < 0)
        return;
    if (GetCapture() == this)
        ReleaseCapture();
    InvalidateItem(nPressed);
    // Releasing over another item, or none, cancels the click.
    if (HitTest(point) != nPressed)
        return;
    // Marking comes before activation. The result is ignored, so an item whose mark was vetoed, or
    // which was already marked, is still activated.
    MarkItem(nPressed);
    if (m_pBar != NULL)
        m_pBar->Notify(SHBN_ACTIVATEITEM, m_hGroup, nPressed);
}

void COXShortcutList::OnMouseMove(UINT, CPoint point)
{
    int nHot = HitTest(point);
    if (nHot == m_nHot)
        return;
    // A TME_LEAVE request ends once WM_MOUSELEAVE has been sent, so it is renewed whenever the
    // mouse comes onto an item from none.
    if (m_nHot < 0) {
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
    }
    InvalidateItem(m_nHot);
    m_nHot = nHot;
    InvalidateItem(m_nHot);
}

LRESULT COXShortcutList::OnMouseLeave(WPARAM, LPARAM)
{
    InvalidateItem(m_nHot);
    m_nHot = -1;
    return 0;
}

// ---------------------------------------------------------------------------
// COXShortcutBar

IMPLEMENT_DYNAMIC(COXShortcutBar, CWnd)

BEGIN_MESSAGE_MAP(COXShortcutBar, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

COXShortcutBar::COXShortcutBar() : m_dwBarStyle(SHBS_DEFAULT), m_hExpanded(NULL) {}

COXShortcutBar::~COXShortcutBar()
{
    // The window goes first: OnDestroy walks m_groups and needs the lists alive.
    DestroyWindow();
    for (_SHBGROUP* g : m_groups) {
        delete g->pList;
        delete g;
    }
}

// WS_CLIPCHILDREN keeps the bar's background fill off the expanded list. nID comes back to the
// parent as idFrom in each notification.
BOOL COXShortcutBar::Create(CWnd* pParentWnd, const RECT& rect, DWORD dwBarStyle, UINT nID,
                            DWORD dwStyle)
{
    m_dwBarStyle = dwBarStyle;
    return CreateEx(0, WindowClass(), NULL, dwStyle | WS_CHILD | WS_CLIPCHILDREN, rect,
                    pParentWnd, nID);
}

void COXShortcutBar::SetBarStyle(DWORD dwBarStyle)
{
    m_dwBarStyle = dwBarStyle;
    for (_SHBGROUP* g : m_groups)
        if (g->pList->m_hWnd != NULL) {
            g->pList->ModifyStyle(WS_VSCROLL, 0, SWP_FRAMECHANGED);
            if (dwBarStyle & SHBS_SCROLLBAR)
                g->pList->ModifyStyle(0, WS_VSCROLL, SWP_FRAMECHANGED);
            // SHBS_ITEMTEXT changes the row height and SHBS_SCROLLBAR the client width, so hidden
            // lists are brought up to date too.
            g->pList->Arrange();
        }
    if (m_hWnd != NULL)
        Invalidate(FALSE);
}

// Compares addresses without dereferencing the handle. The public methods call this before
// touching hGroup, so NULL or a foreign handle is turned away.
int COXShortcutBar::IndexOf(HSHBGROUP hGroup) const
{
    for (size_t i = 0; i < m_groups.size(); i++)
        if (m_groups[i] == hGroup)
            return (int)i;
    return -1;
}

// The bar must already have a window, since the list is created as its child. An index of -1 or
// past the end appends; anything lower returns NULL. The new group starts collapsed.
HSHBGROUP COXShortcutBar::InsertGroup(LPCTSTR lpszText, int nIndex)
{
    if (m_hWnd == NULL || nIndex < -1)
        return NULL;
    if (nIndex == -1 || nIndex > GetGroupCount())
        nIndex = GetGroupCount();
    _SHBGROUP* g = new _SHBGROUP;
    g->text = lpszText;
    g->pList = new COXShortcutList(this);
    // Lets the list name its group in the notifications it sends through the bar.
    g->pList->m_hGroup = g;
    // Created hidden and empty; RecalcLayout sizes and shows it when its group is expanded.
    DWORD style = WS_CHILD | ((m_dwBarStyle & SHBS_SCROLLBAR) ? WS_VSCROLL : 0);
    if (!g->pList->CreateEx(0, WindowClass(), NULL, style, CRect(0, 0, 0, 0), this,
                            (UINT)(m_groups.size() + 1))) {
        // The group isn't in m_groups yet, so freeing these two undoes everything.
        delete g->pList;
        delete g;
        return NULL;
    }
    m_groups.insert(m_groups.begin() + nIndex, g);
    RecalcLayout();
    return g;
}

BOOL COXShortcutBar::DeleteGroup(HSHBGROUP hGroup)
{
    int i = IndexOf(hGroup);
    if (i < 0)
        return FALSE;
    // Cleared before the group is freed, so m_hExpanded never points to a deleted one. No other
    // group is expanded in its place, and all headers move to the top.
    if (m_hExpanded == hGroup)
        m_hExpanded = NULL;
    delete m_groups[i]->pList;
    delete m_groups[i];
    m_groups.erase(m_groups.begin() + i);
    RecalcLayout();
    return TRUE;
}

HSHBGROUP COXShortcutBar::GetGroup(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetGroupCount() ? m_groups[nIndex] : NULL;
}

CString COXShortcutBar::GetGroupText(HSHBGROUP hGroup) const
{
    return IndexOf(hGroup) >= 0 ? hGroup->text : CString();
}

BOOL COXShortcutBar::SetGroupText(HSHBGROUP hGroup, LPCTSTR lpszText)
{
    if (IndexOf(hGroup) < 0)
        return FALSE;
    hGroup->text = lpszText;
    Invalidate(FALSE);
    return TRUE;
}

COXShortcutList* COXShortcutBar::GetGroupList(HSHBGROUP hGroup) const
{
    return IndexOf(hGroup) >= 0 ? hGroup->pList : NULL;
}

// Sends no notification; SHBN_EXPANDGROUP comes from a header click alone. Expanding the expanded
// group succeeds without a new layout.
BOOL COXShortcutBar::ExpandGroup(HSHBGROUP hGroup)
{
    if (IndexOf(hGroup) < 0)
        return FALSE;
    if (m_hExpanded != hGroup) {
        m_hExpanded = hGroup;
        RecalcLayout();
    }
    return TRUE;
}

int COXShortcutBar::GetHeaderHeight() const
{
    return TextHeight() + 8;
}

BOOL COXShortcutBar::GetGroupHeaderRect(HSHBGROUP hGroup, LPRECT lpRect) const
{
    int i = IndexOf(hGroup);
    if (i < 0 || lpRect == NULL || m_hWnd == NULL)
        return FALSE;
    CRect client;
    GetClientRect(&client);
    int h = GetHeaderHeight();
    // With 4 groups, headers of 24, a client height of 500 and group 1 expanded, the tops are 0,
    // 24, 500 - 2 * 24 = 452 and 476. With none expanded, all headers stack from the top.
    int expanded = IndexOf(m_hExpanded);
    // Headers down to the expanded group's stand at the top, the rest at the bottom.
    int top = expanded < 0 || i <= expanded ? i * h : client.bottom - (GetGroupCount() - i) * h;
    ::SetRect(lpRect, 0, top, client.right, top + h);
    return TRUE;
}

void COXShortcutBar::RecalcLayout()
{
    if (m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    int h = GetHeaderHeight();
    int expanded = IndexOf(m_hExpanded);
    for (int i = 0; i < GetGroupCount(); i++) {
        COXShortcutList* pList = m_groups[i]->pList;
        if (i != expanded) {
            pList->ShowWindow(SW_HIDE);
            continue;
        }
        int top = (i + 1) * h;
        // In that example the list runs from 2 * 24 = 48 to 500 - 2 * 24 = 452. In a bar too low
        // for its headers, max gives a height of 0 instead of a negative one.
        int bottom = std::max(top, (int)client.bottom - (GetGroupCount() - 1 - i) * h);
        pList->SetWindowPos(NULL, 0, top, client.Width(), bottom - top,
                            SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        // SetWindowPos sends no WM_SIZE when the size stays the same, so this doesn't rely on
        // OnSize.
        pList->Arrange();
    }
    Invalidate(FALSE);
}

void COXShortcutBar::Paint(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_3DSHADOW));
    HGDIOBJ oldFont = ::SelectObject(pDC->m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColor = pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    for (_SHBGROUP* g : m_groups) {
        CRect header;
        GetGroupHeaderRect(g, &header);
        pDC->FillSolidRect(&header, ::GetSysColor(COLOR_3DFACE));
        pDC->DrawEdge(&header, EDGE_RAISED, BF_RECT);
        pDC->DrawText(g->text, &header,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldMode);
    ::SelectObject(pDC->m_hDC, oldFont);
}

void COXShortcutBar::OnPaint()
{
    PaintWindow(this);
}

BOOL COXShortcutBar::OnEraseBkgnd(CDC*)
{
    // Paint fills the whole client area, so erasing first would only add flicker.
    return TRUE;
}

LRESULT COXShortcutBar::OnPrintClient(WPARAM wParam, LPARAM)
{
    Paint(CDC::FromHandle((HDC)wParam));
    return 0;
}

void COXShortcutBar::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

// Clicks on items go to the list's own window, so just the headers are tested here.
void COXShortcutBar::OnLButtonUp(UINT, CPoint point)
{
    for (_SHBGROUP* g : m_groups) {
        CRect header;
        if (GetGroupHeaderRect(g, &header) && header.PtInRect(point)) {
            if (g != m_hExpanded) {
                ExpandGroup(g);
                // Sent after the new layout is in place. The return that follows matters: a
                // handler may insert or delete groups, which would invalidate this loop's
                // iterators.
                Notify(SHBN_EXPANDGROUP, g, -1);
            }
            return;
        }
    }
}

// Just the windows go here; groups and items stay in memory until the destructor.
void COXShortcutBar::OnDestroy()
{
    for (_SHBGROUP* g : m_groups)
        g->pList->DestroyWindow();
    CWnd::OnDestroy();
}

// Sends synchronously and returns the parent's answer, which MarkItem reads as a veto when it
// isn't zero. Without a parent the answer is 0, so nothing is blocked. nm lives on the stack, so a
// handler must copy what it wants to keep.
LRESULT COXShortcutBar::Notify(UINT nCode, HSHBGROUP hGroup, int nItem, int nOldItem)
{
    HWND hParent = m_hWnd != NULL ? ::GetParent(m_hWnd) : NULL;
    if (hParent == NULL)
        return 0;
    NMSHORTCUTBAR nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
    nm.hdr.code = nCode;
    nm.hGroup = hGroup;
    nm.nItem = nItem;
    nm.nOldItem = nOldItem;
    return ::SendMessage(hParent, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}
