// Common controls: image lists with their handle maps, the spin, slider,
// tab, tooltip and rich edit wrappers.
#include "afximpl.h"

// Wraps image lists, common controls and the rich edit control, turning method calls into
// ImageList_ functions or window messages. A control's Create first makes sure that the window
// class is registered; later calls pack their arguments into a message and unpack the answer, with
// const methods sending straight to m_hWnd. Destroying a control object destroys its window.
// CImageList normally owns its handle and records it in a map in the thread state, through which
// FromHandle turns a raw handle, such as one a tab control returns, into an object.
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

// ---------------------------------------------------------------------------
// Image lists

namespace {

CImageList* NewTempImageList(void* h)
{
    CImageList* p = new CImageList;
    p->m_hImageList = (HIMAGELIST)h;
    return p;
}

// The handle is cleared before the delete because the destructor calls DeleteImageList, which
// destroys a list whose handle is not NULL.
void DeleteTempImageList(CImageList* p)
{
    p->m_hImageList = NULL;   // the list is somebody else's
    delete p;
}

} // namespace

CImageList::CImageList() : m_hImageList(NULL) {}
CImageList::~CImageList() { DeleteImageList(); }

// Gives NULL for a null object as well as for an empty one. AfxOpaque comes before the test
// because a compiler may take this to be non-null and drop the comparison.
HIMAGELIST CImageList::GetSafeHandle() const
{
    const CImageList* self = AfxOpaque(this);
    return self != NULL ? self->m_hImageList : NULL;
}

// May return a temporary wrapper that DeleteTempMap later deletes, so the pointer should not be
// kept. The map belongs to the thread state, so an object attached on another thread is not found
// here.
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST h)
{
    return AfxGetThreadState()->m_mapHIMAGELIST.FromHandle(h, &NewTempImageList);
}

CImageList* PASCAL CImageList::FromHandlePermanent(HIMAGELIST h)
{
    if (h == NULL)
        return NULL;
    return AfxGetThreadState()->m_mapHIMAGELIST.LookupPermanent(h);
}

void PASCAL CImageList::DeleteTempMap()
{
    AfxGetThreadState()->m_mapHIMAGELIST.DeleteTemp(&DeleteTempImageList);
}

// Takes ownership on success: the destructor will then destroy the list. It fails when the object
// already holds a list or the map refuses the handle, and leaves m_hImageList as it was.
BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    if (m_hImageList != NULL || !AfxGetThreadState()->m_mapHIMAGELIST.Attach(hImageList, this))
        return FALSE;
    m_hImageList = hImageList;
    return TRUE;
}

// Ownership passes to the caller. The map entry is removed while the handle is still known, then
// the member is cleared so that the destructor has nothing to destroy.
HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    AfxGetThreadState()->m_mapHIMAGELIST.Detach(h, this);
    m_hImageList = NULL;
    return h;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    AfxInitCommonControls();
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

// cx is the width of one image, and the number of images follows from the bitmap: one 64 pixels
// wide with cx 16 gives four.
BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask)
{
    AfxInitCommonControls();
    HINSTANCE hInst = AfxFindResourceHandle(lpszBitmapID, RT_BITMAP);
    return Attach(::ImageList_LoadImageA(hInst, lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP,
                                         LR_CREATEDIBSECTION));
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == NULL)
        return FALSE;
    // Detach runs before the destroy, so the map no longer ties this object to a handle value that
    // the system may use again.
    return ::ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::SetImageCount(UINT uNewCount) { return ::ImageList_SetImageCount(m_hImageList, uNewCount); }
COLORREF CImageList::SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }
COLORREF CImageList::GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }

BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const
{
    return ::ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
}

// The bitmap may be a strip holding several images. The result is the index of the first new one,
// or -1 on failure. The pixels are copied, so the caller still owns the bitmaps.
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ::ImageList_Add(m_hImageList, (HBITMAP)pbmImage->GetSafeHandle(),
                           (HBITMAP)pbmMask->GetSafeHandle());
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return ::ImageList_AddMasked(m_hImageList, (HBITMAP)pbmImage->GetSafeHandle(), crMask);
}

int CImageList::Add(HICON hIcon) { return ::ImageList_AddIcon(m_hImageList, hIcon); }
BOOL CImageList::Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage); }

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ::ImageList_Replace(m_hImageList, nImage, (HBITMAP)pbmImage->GetSafeHandle(),
                               (HBITMAP)pbmMask->GetSafeHandle());
}

// An index of -1 appends the icon instead of replacing an image.
int CImageList::Replace(int nImage, HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
// The caller owns the returned icon and must release it with DestroyIcon.
HICON CImageList::ExtractIcon(int nImage) { return ::ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return ::ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}

BOOL CImageList::SetOverlayImage(int nImage, int nOverlay)
{
    return ::ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay);
}

// ---------------------------------------------------------------------------
// Common-control windows: the classes are registered before the first one.

namespace {

// Registration comes first because window creation fails for an unknown class. The NULL argument
// leaves the window without text.
BOOL CreateCommon(CWnd* pWnd, LPCTSTR lpszClass, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID)
{
    AfxInitCommonControls();
    return pWnd->Create(lpszClass, NULL, dwStyle, rect, pParentWnd, nID);
}

} // namespace

// Spin buttons

CSpinButtonCtrl::~CSpinButtonCtrl() { DestroyWindow(); }

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateCommon(this, UPDOWN_CLASSA, dwStyle, rect, pParentWnd, nID);
}

BOOL CSpinButtonCtrl::SetAccel(int nAccel, UDACCEL* pAccel)
{
    return (BOOL)SendMessage(UDM_SETACCEL, (WPARAM)nAccel, (LPARAM)pAccel);
}
UINT CSpinButtonCtrl::GetAccel(int nAccel, UDACCEL* pAccel) const
{
    return (UINT)::SendMessageA(m_hWnd, UDM_GETACCEL, (WPARAM)nAccel, (LPARAM)pAccel);
}
int CSpinButtonCtrl::SetBase(int nBase) { return (int)SendMessage(UDM_SETBASE, (WPARAM)nBase); }
UINT CSpinButtonCtrl::GetBase() const { return (UINT)::SendMessageA(m_hWnd, UDM_GETBASE, 0, 0); }
// The result stands for the former buddy and may be a temporary object, so use it at once and do
// not store it.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy)
{
    return CWnd::FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)pWndBuddy->GetSafeHwnd()));
}
CWnd* CSpinButtonCtrl::GetBuddy() const
{
    return CWnd::FromHandle((HWND)::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0));
}
// Positions travel in 16 bits. The cast to short restores the sign: -5 comes back as 0xFFFB, which
// would read as 65531 without it.
int CSpinButtonCtrl::SetPos(int nPos) { return (short)LOWORD(SendMessage(UDM_SETPOS, 0, MAKELONG(nPos, 0))); }
int CSpinButtonCtrl::GetPos() const { return (short)LOWORD(::SendMessageA(m_hWnd, UDM_GETPOS, 0, 0)); }
// The upper bound goes in the low word and the lower bound in the high word. A range of -10 to 100
// packs as 0xFFF60064, and GetRange takes it apart in the same way. Both bounds must fit in a
// signed 16-bit value.
void CSpinButtonCtrl::SetRange(int nLower, int nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELONG(nUpper, nLower)); }
DWORD CSpinButtonCtrl::GetRange() const { return (DWORD)::SendMessageA(m_hWnd, UDM_GETRANGE, 0, 0); }
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    DWORD dw = GetRange();
    lower = (short)HIWORD(dw);
    upper = (short)LOWORD(dw);
}

// Sliders

CSliderCtrl::~CSliderCtrl() { DestroyWindow(); }

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateCommon(this, TRACKBAR_CLASSA, dwStyle, rect, pParentWnd, nID);
}

int CSliderCtrl::GetLineSize() const { return (int)::SendMessageA(m_hWnd, TBM_GETLINESIZE, 0, 0); }
int CSliderCtrl::SetLineSize(int nSize) { return (int)SendMessage(TBM_SETLINESIZE, 0, nSize); }
int CSliderCtrl::GetPageSize() const { return (int)::SendMessageA(m_hWnd, TBM_GETPAGESIZE, 0, 0); }
int CSliderCtrl::SetPageSize(int nSize) { return (int)SendMessage(TBM_SETPAGESIZE, 0, nSize); }
int CSliderCtrl::GetRangeMax() const { return (int)::SendMessageA(m_hWnd, TBM_GETRANGEMAX, 0, 0); }
int CSliderCtrl::GetRangeMin() const { return (int)::SendMessageA(m_hWnd, TBM_GETRANGEMIN, 0, 0); }
void CSliderCtrl::GetRange(int& nMin, int& nMax) const
{
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}
void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) { SendMessage(TBM_SETRANGEMIN, bRedraw, nMin); }
void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) { SendMessage(TBM_SETRANGEMAX, bRedraw, nMax); }
// The minimum is set without a redraw, so a requested repaint happens once, after both ends are in
// place.
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    SetRangeMin(nMin, FALSE);
    SetRangeMax(nMax, bRedraw);
}
void CSliderCtrl::GetSelection(int& nMin, int& nMax) const
{
    nMin = (int)::SendMessageA(m_hWnd, TBM_GETSELSTART, 0, 0);
    nMax = (int)::SendMessageA(m_hWnd, TBM_GETSELEND, 0, 0);
}
// Both ends are packed into 16 bits each, unlike the bounds in SetRange, so they must not exceed
// 65535. The slider needs the TBS_ENABLESELRANGE style to show a selection.
void CSliderCtrl::SetSelection(int nMin, int nMax) { SendMessage(TBM_SETSEL, TRUE, MAKELONG(nMin, nMax)); }
void CSliderCtrl::GetChannelRect(LPRECT lprc) const { ::SendMessageA(m_hWnd, TBM_GETCHANNELRECT, 0, (LPARAM)lprc); }
void CSliderCtrl::GetThumbRect(LPRECT lprc) const { ::SendMessageA(m_hWnd, TBM_GETTHUMBRECT, 0, (LPARAM)lprc); }
int CSliderCtrl::GetPos() const { return (int)::SendMessageA(m_hWnd, TBM_GETPOS, 0, 0); }
void CSliderCtrl::SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
UINT CSliderCtrl::GetNumTics() const { return (UINT)::SendMessageA(m_hWnd, TBM_GETNUMTICS, 0, 0); }
int CSliderCtrl::GetTic(int nTic) const { return (int)::SendMessageA(m_hWnd, TBM_GETTIC, (WPARAM)nTic, 0); }
int CSliderCtrl::GetTicPos(int nTic) const { return (int)::SendMessageA(m_hWnd, TBM_GETTICPOS, (WPARAM)nTic, 0); }
BOOL CSliderCtrl::SetTic(int nTic) { return (BOOL)SendMessage(TBM_SETTIC, 0, nTic); }
void CSliderCtrl::SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, (WPARAM)nFreq); }
void CSliderCtrl::ClearSel(BOOL bRedraw) { SendMessage(TBM_CLEARSEL, (WPARAM)bRedraw); }
void CSliderCtrl::ClearTics(BOOL bRedraw) { SendMessage(TBM_CLEARTICS, (WPARAM)bRedraw); }

// Tabs

CTabCtrl::~CTabCtrl() { DestroyWindow(); }

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateCommon(this, WC_TABCONTROLA, dwStyle, rect, pParentWnd, nID);
}

CImageList* CTabCtrl::GetImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)::SendMessageA(m_hWnd, TCM_GETIMAGELIST, 0, 0));
}
// The tab control does not own its image list: pImageList must stay alive while the tabs use it,
// and the former list that comes back is still its owner's to free.
CImageList* CTabCtrl::SetImageList(CImageList* pImageList)
{
    return CImageList::FromHandle(
        (HIMAGELIST)SendMessage(TCM_SETIMAGELIST, 0, (LPARAM)pImageList->GetSafeHandle()));
}
int CTabCtrl::GetItemCount() const { return (int)::SendMessageA(m_hWnd, TCM_GETITEMCOUNT, 0, 0); }
BOOL CTabCtrl::GetItem(int nItem, TCITEM* pItem) const
{
    return (BOOL)::SendMessageA(m_hWnd, TCM_GETITEMA, (WPARAM)nItem, (LPARAM)pItem);
}
BOOL CTabCtrl::SetItem(int nItem, TCITEM* pItem) { return (BOOL)SendMessage(TCM_SETITEMA, (WPARAM)nItem, (LPARAM)pItem); }
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const
{
    return (BOOL)::SendMessageA(m_hWnd, TCM_GETITEMRECT, (WPARAM)nItem, (LPARAM)lpRect);
}
int CTabCtrl::GetCurSel() const { return (int)::SendMessageA(m_hWnd, TCM_GETCURSEL, 0, 0); }
// Returns the previously selected index, or -1 if there was none. No TCN_SELCHANGE notification
// follows, so the caller must switch pages itself.
int CTabCtrl::SetCurSel(int nItem) { return (int)SendMessage(TCM_SETCURSEL, (WPARAM)nItem); }
int CTabCtrl::GetCurFocus() const { return (int)::SendMessageA(m_hWnd, TCM_GETCURFOCUS, 0, 0); }
CSize CTabCtrl::SetItemSize(CSize size)
{
    DWORD dw = (DWORD)SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
    return CSize((short)LOWORD(dw), (short)HIWORD(dw));
}
void CTabCtrl::SetPadding(CSize size) { SendMessage(TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
int CTabCtrl::GetRowCount() const { return (int)::SendMessageA(m_hWnd, TCM_GETROWCOUNT, 0, 0); }
// The message answers with the new tab's index, and 0 is a valid one, so success is tested against
// -1 rather than zero.
BOOL CTabCtrl::InsertItem(int nItem, TCITEM* pItem)
{
    return (int)SendMessage(TCM_INSERTITEMA, (WPARAM)nItem, (LPARAM)pItem) != -1;
}
// The mask marks just the text as valid, so the new tab gets no image or item data. The cast drops
// const for the structure's sake; the control copies the string.
BOOL CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    TCITEMA item;
    memset(&item, 0, sizeof(item));
    item.mask = TCIF_TEXT;
    item.pszText = (LPSTR)lpszItem;
    return InsertItem(nItem, &item);
}
BOOL CTabCtrl::DeleteItem(int nItem) { return (BOOL)SendMessage(TCM_DELETEITEM, (WPARAM)nItem); }
BOOL CTabCtrl::DeleteAllItems() { return (BOOL)SendMessage(TCM_DELETEALLITEMS); }
// TRUE turns a display area into the window rectangle it needs; FALSE turns a window rectangle
// into the display area left for the pages. lpRect is changed in place.
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, (WPARAM)bLarger, (LPARAM)lpRect); }
void CTabCtrl::RemoveImage(int nImage) { SendMessage(TCM_REMOVEIMAGE, (WPARAM)nImage); }
int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const
{
    return (int)::SendMessageA(m_hWnd, TCM_HITTEST, 0, (LPARAM)pHitTestInfo);
}
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// The parent receives WM_DRAWITEM and reflects it to the control, which passes it to DrawItem for
// a derived class to paint the tab. Returning TRUE marks it as handled, and pResult, when given,
// carries the answer to the message.
BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult != NULL)
        *pResult = TRUE;
    return TRUE;
}

// Tooltips

CToolTipCtrl::~CToolTipCtrl() { DestroyWindow(); }

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    AfxInitCommonControls();
    BOOL bResult = CreateEx(0, TOOLTIPS_CLASSA, NULL, WS_POPUP | dwStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd->GetSafeHwnd(),
                            NULL, NULL);
    if (bResult)
        SetOwner(pParentWnd);
    return bResult;
}

// Builds the key by which the control knows a tool: hwnd together with uId. Later calls must pass
// the same pWnd and nIDTool as AddTool did, or they name a different tool. Zero stands for the
// whole window, a nonzero id for an area inside pWnd. TTF_SUBCLASS is not among the flags, so for
// tools added here the mouse messages have to reach the tip through RelayEvent.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const
{
    memset(&ti, 0, sizeof(ti));
    ti.cbSize = sizeof(ti);
    HWND hWnd = pWnd->GetSafeHwnd();
    if (nIDTool == 0)
    {
        // The window itself is the tool.
        ti.hwnd = ::GetParent(hWnd);
        ti.uFlags = TTF_IDISHWND;
        ti.uId = (UINT_PTR)hWnd;
    }
    else
    {
        ti.hwnd = hWnd;
        ti.uFlags = 0;
        ti.uId = nIDTool;
    }
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // Starts out empty, so a tool the control does not know yields an empty string.
    char szText[256] = "";   // the control copies at most 80 characters
    ti.lpszText = szText;
    ::SendMessageA(m_hWnd, TTM_GETTEXTA, 0, (LPARAM)&ti);
    str = szText;
}

// Overwrites the whole structure first, so an lpszText set by the caller beforehand is lost;
// GetText is the way to read the text.
BOOL CToolTipCtrl::GetToolInfo(LPTOOLINFO lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const
{
    FillInToolInfo(*lpToolInfo, pWnd, nIDTool);
    return (BOOL)::SendMessageA(m_hWnd, TTM_GETTOOLINFOA, 0, (LPARAM)lpToolInfo);
}

void CToolTipCtrl::SetToolInfo(LPTOOLINFO lpToolInfo) { SendMessage(TTM_SETTOOLINFOA, 0, (LPARAM)lpToolInfo); }

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
}

int CToolTipCtrl::GetToolCount() const { return (int)::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0); }
void CToolTipCtrl::Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, (WPARAM)bActivate); }

// The text stays a resource id, which the control loads from the module in hinst. lpRectTool may
// be null; it matters for a nonzero nIDTool, since a tool that is a whole window has no separate
// area.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    if (lpRectTool != NULL)
        ti.rect = *lpRectTool;
    ti.hinst = AfxFindStringResourceHandle(nIDText);
    ti.lpszText = (LPSTR)MAKEINTRESOURCE(nIDText);
    return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

// The text pointer is passed on unchanged, so LPSTR_TEXTCALLBACK works too: the control then asks
// for the text when it is about to show the tip.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    if (lpRectTool != NULL)
        ti.rect = *lpRectTool;
    ti.lpszText = (LPSTR)lpszText;
    return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLA, 0, (LPARAM)&ti);
}

// pt is in client coordinates of pWnd. lpToolInfo is optional and stays untouched when no tool
// lies at that point.
BOOL CToolTipCtrl::HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFO lpToolInfo) const
{
    TTHITTESTINFOA hti;
    memset(&hti, 0, sizeof(hti));
    hti.ti.cbSize = sizeof(TOOLINFO);
    hti.hwnd = pWnd->GetSafeHwnd();
    hti.pt = pt;
    if (!::SendMessageA(m_hWnd, TTM_HITTESTA, 0, (LPARAM)&hti))
        return FALSE;
    if (lpToolInfo != NULL)
        memcpy(lpToolInfo, &hti.ti, sizeof(TOOLINFO));
    return TRUE;
}

void CToolTipCtrl::RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)lpMsg); }
// One value sets three delays: with 500 the tip appears after 500 ms, stays for 5000 ms and
// follows to a neighbouring tool after 100 ms.
void CToolTipCtrl::SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, (LPARAM)nDelay); }

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = (LPSTR)lpszText;
    SendMessage(TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool)
{
    CString str;
    str.LoadString(nIDText);
    UpdateTipText(str, pWnd, nIDTool);
}

int CToolTipCtrl::SetMaxTipWidth(int iWidth) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth); }
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }

// ---------------------------------------------------------------------------
// Rich edit

BOOL AFXAPI AfxInitRichEdit()
{
    // Loaded once for the life of the process.
    static HINSTANCE s_hRichEdit = ::LoadLibraryA("RICHED32.DLL");
    // The static initializer runs once, so a failed load is remembered as well, and later calls
    // return FALSE without trying again.
    return s_hRichEdit != NULL;
}

CRichEditCtrl::~CRichEditCtrl() { DestroyWindow(); }

// Loading the library is what registers the window class, so a failed load ends the creation
// early.
BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!AfxInitRichEdit())
        return FALSE;
    return CWnd::Create(RICHEDIT_CLASS10A, NULL, dwStyle, rect, pParentWnd, nID);
}

BOOL CRichEditCtrl::CanUndo() const { return (BOOL)::SendMessageA(m_hWnd, EM_CANUNDO, 0, 0); }
int CRichEditCtrl::GetLineCount() const { return (int)::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0); }
BOOL CRichEditCtrl::GetModify() const { return (BOOL)::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0); }
void CRichEditCtrl::SetModify(BOOL bModified) { SendMessage(EM_SETMODIFY, (WPARAM)bModified); }
void CRichEditCtrl::GetRect(LPRECT lpRect) const { ::SendMessageA(m_hWnd, EM_GETRECT, 0, (LPARAM)lpRect); }

CPoint CRichEditCtrl::GetCharPos(long lChar) const
{
    // Here EM_POSFROMCHAR takes a POINTL in wParam to fill and the character index in lParam; a
    // plain edit control expects the index in wParam and returns the point.
    POINTL pt = {0, 0};
    ::SendMessageA(m_hWnd, EM_POSFROMCHAR, (WPARAM)&pt, lChar);
    return CPoint(pt.x, pt.y);
}

void CRichEditCtrl::SetOptions(WORD wOp, DWORD dwFlags) { SendMessage(EM_SETOPTIONS, wOp, (LPARAM)dwFlags); }

// EM_GETLINE reads the buffer size from the buffer's own first WORD. The buffer therefore needs at
// least two bytes, and a size of 70000 is entered as 65535. The result is the number of characters
// copied; the text is not null-terminated, so the caller must use that count.
int CRichEditCtrl::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const
{
    if (nMaxLength < (int)sizeof(WORD))
        return 0;
    *(LPWORD)lpszBuffer = (WORD)(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
    return (int)::SendMessageA(m_hWnd, EM_GETLINE, (WPARAM)nIndex, (LPARAM)lpszBuffer);
}

BOOL CRichEditCtrl::CanPaste(UINT nFormat) const { return (BOOL)::SendMessageA(m_hWnd, EM_CANPASTE, nFormat, 0); }

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const
{
    CHARRANGE cr = {0, 0};
    ::SendMessageA(m_hWnd, EM_EXGETSEL, 0, (LPARAM)&cr);
    nStartChar = cr.cpMin;
    nEndChar = cr.cpMax;
}

void CRichEditCtrl::GetSel(CHARRANGE& cr) const { ::SendMessageA(m_hWnd, EM_EXGETSEL, 0, (LPARAM)&cr); }
void CRichEditCtrl::LimitText(long nChars) { SendMessage(EM_EXLIMITTEXT, 0, nChars); }
long CRichEditCtrl::LineFromChar(long nIndex) const { return (long)::SendMessageA(m_hWnd, EM_EXLINEFROMCHAR, 0, nIndex); }

// A range of 0 to -1 selects the whole text.
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar)
{
    CHARRANGE cr = {nStartChar, nEndChar};
    SendMessage(EM_EXSETSEL, 0, (LPARAM)&cr);
}

void CRichEditCtrl::SetSel(CHARRANGE& cr) { SendMessage(EM_EXSETSEL, 0, (LPARAM)&cr); }

// cbSize tells the control which version of the structure it is filling, so it must be set before
// the message goes out. The returned mask names the attributes that hold valid values.
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const
{
    cf.cbSize = sizeof(CHARFORMAT);
    return (DWORD)::SendMessageA(m_hWnd, EM_GETCHARFORMAT, SCF_DEFAULT, (LPARAM)&cf);
}

// Attributes that differ within the selection are missing from the returned mask, so check it
// before using a field.
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const
{
    cf.cbSize = sizeof(CHARFORMAT);
    return (DWORD)::SendMessageA(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}

long CRichEditCtrl::GetEventMask() const { return (long)::SendMessageA(m_hWnd, EM_GETEVENTMASK, 0, 0); }
long CRichEditCtrl::GetLimitText() const { return (long)::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0); }

DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& pf) const
{
    pf.cbSize = sizeof(PARAFORMAT);
    return (DWORD)::SendMessageA(m_hWnd, EM_GETPARAFORMAT, 0, (LPARAM)&pf);
}

CString CRichEditCtrl::GetSelText() const
{
    CHARRANGE cr = {0, 0};
    ::SendMessageA(m_hWnd, EM_EXGETSEL, 0, (LPARAM)&cr);
    CString str;
    long nLen = cr.cpMax - cr.cpMin;
    if (nLen <= 0)
        return str;
    // Characters may take two bytes each in a multi-byte code page.
    LPSTR p = str.GetBuffer((int)nLen * 2 + 1);
    long nGot = (long)::SendMessageA(m_hWnd, EM_GETSELTEXT, 0, (LPARAM)p);
    // The length comes from the control's own count, and a failed or empty read leaves an empty
    // string.
    str.ReleaseBuffer(nGot > 0 ? (int)nGot : 0);
    return str;
}

WORD CRichEditCtrl::GetSelectionType() const { return (WORD)::SendMessageA(m_hWnd, EM_SELECTIONTYPE, 0, 0); }

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSysColor, COLORREF cr)
{
    return (COLORREF)SendMessage(EM_SETBKGNDCOLOR, (WPARAM)bSysColor, (LPARAM)cr);
}

// This sets cbSize and nothing else; the caller must name the fields to apply in cf.dwMask.
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf)
{
    cf.cbSize = sizeof(CHARFORMAT);
    return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, (LPARAM)&cf);
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& cf)
{
    cf.cbSize = sizeof(CHARFORMAT);
    return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}

// With SCF_WORD added, an empty selection formats the word at the caret.
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& cf)
{
    cf.cbSize = sizeof(CHARFORMAT);
    return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, (LPARAM)&cf);
}

DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask) { return (DWORD)SendMessage(EM_SETEVENTMASK, 0, dwEventMask); }

BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& pf)
{
    pf.cbSize = sizeof(PARAFORMAT);
    return (BOOL)SendMessage(EM_SETPARAFORMAT, 0, (LPARAM)&pf);
}

// lLineWidth is in twips. A NULL hDC with width 0 wraps lines to the window, and with width 1
// turns wrapping off.
BOOL CRichEditCtrl::SetTargetDevice(HDC hDC, long lLineWidth)
{
    return (BOOL)SendMessage(EM_SETTARGETDEVICE, (WPARAM)hDC, lLineWidth);
}

long CRichEditCtrl::GetTextLength() const { return (long)::SendMessageA(m_hWnd, WM_GETTEXTLENGTH, 0, 0); }
BOOL CRichEditCtrl::SetReadOnly(BOOL bReadOnly) { return (BOOL)SendMessage(EM_SETREADONLY, (WPARAM)bReadOnly); }
int CRichEditCtrl::GetFirstVisibleLine() const { return (int)::SendMessageA(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0); }
void CRichEditCtrl::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
int CRichEditCtrl::LineIndex(int nLine) const { return (int)::SendMessageA(m_hWnd, EM_LINEINDEX, (WPARAM)nLine, 0); }
int CRichEditCtrl::LineLength(int nLine) const { return (int)::SendMessageA(m_hWnd, EM_LINELENGTH, (WPARAM)nLine, 0); }
// The message takes characters in wParam and lines in lParam, the reverse of the parameter order
// here.
void CRichEditCtrl::LineScroll(int nLines, int nChars) { SendMessage(EM_LINESCROLL, (WPARAM)nChars, nLines); }
void CRichEditCtrl::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo)
{
    SendMessage(EM_REPLACESEL, (WPARAM)bCanUndo, (LPARAM)lpszNewText);
}
void CRichEditCtrl::SetRect(LPCRECT lpRect) { SendMessage(EM_SETRECT, 0, (LPARAM)lpRect); }
// Returns the position of the match or -1; on a match, chrgText in pFindText receives its range.
long CRichEditCtrl::FindText(DWORD dwFlags, FINDTEXTEX* pFindText) const
{
    return (long)::SendMessageA(m_hWnd, EM_FINDTEXTEX, dwFlags, (LPARAM)pFindText);
}
// Returns the index just past the last character that fitted, which is where the next page starts.
// After the last page, a call with a NULL pfr frees what the control has cached for the device.
long CRichEditCtrl::FormatRange(FORMATRANGE* pfr, BOOL bDisplay)
{
    return (long)SendMessage(EM_FORMATRANGE, (WPARAM)bDisplay, (LPARAM)pfr);
}
void CRichEditCtrl::HideSelection(BOOL bHide, BOOL bPerm) { SendMessage(EM_HIDESELECTION, bHide, bPerm); }
void CRichEditCtrl::RequestResize() { SendMessage(EM_REQUESTRESIZE); }
// The control calls the callback in es repeatedly until it supplies no more data or fails; an
// error comes back in es.dwError.
long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es) { return (long)SendMessage(EM_STREAMIN, nFormat, (LPARAM)&es); }
long CRichEditCtrl::StreamOut(int nFormat, EDITSTREAM& es) { return (long)SendMessage(EM_STREAMOUT, nFormat, (LPARAM)&es); }
BOOL CRichEditCtrl::Undo() { return (BOOL)SendMessage(EM_UNDO); }
void CRichEditCtrl::Clear() { SendMessage(WM_CLEAR); }
void CRichEditCtrl::Copy() { SendMessage(WM_COPY); }
void CRichEditCtrl::Cut() { SendMessage(WM_CUT); }
void CRichEditCtrl::Paste() { SendMessage(WM_PASTE); }
