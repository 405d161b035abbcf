// Print preview: the frame gives its pane, menu and bars to a preview view;
// each shown page is recorded as a metafile against the printer's context
// and played scaled into its place on the screen.  One or two pages, three
// zoom steps, paging, printing from preview and closing.
#include "afximpl.h"
#include <afxdlgs.h>

// Preview starts in CView::DoPrintPreview, which puts the frame into preview mode, creates the bar
// and the preview view, then has SetPrintView prepare the print job and record the first pages.
// After that, paging and changes of page count record the shown pages again, while painting only
// replays the recordings. Closing runs OnPreviewClose, then the original view's OnEndPrintPreview,
// which restores the frame and destroys the preview view. A CPrintPreviewState carries the frame's
// saved settings from entry to exit. One CPrintInfo and its printer context last as long as the
// preview view.
IMPLEMENT_DYNCREATE(CPreviewView, CScrollView)

namespace {

// A context that may call itself a printer's.
class CPrintingDC : public CDC
{
public:
    // m_bPrinting is what CDC::IsPrinting reports, so a view's drawing code takes its printer
    // branch although the output goes to a metafile.
    void SetPrinting(BOOL b) { m_bPrinting = b; }
};

// While preview runs, the preview view holds AFX_IDW_PANE_FIRST, so looking up that pane finds it.
// FromHandlePermanent makes no temporary wrapper, so a window without a C++ object of its own
// gives NULL and nothing is sent.
BOOL CALLBACK PreviewCloseProc(CFrameWnd* pFrameWnd)
{
    CWnd* pView = CWnd::FromHandlePermanent(::GetDlgItem(pFrameWnd->m_hWnd, AFX_IDW_PANE_FIRST));
    if (pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CPreviewView)))
        pView->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
    return TRUE;
}

// In pixels. GetPageRect and PositionPages must use the same gap, or the scroll range would no
// longer match where the page is drawn.
const int cxPageGap = 8;   // room round each page on the screen

} // namespace

// ---------------------------------------------------------------------------
// Entering and leaving preview

void CView::OnFilePrintPreview()
{
    // The state lives on the heap because DoPrintPreview returns while preview is still running.
    // After TRUE the preview view owns and deletes it; after FALSE it is still ours to delete.
    CPrintPreviewState* pState = new CPrintPreviewState;
    pState->lpfnCloseProc = &PreviewCloseProc;
    if (!DoPrintPreview(AFX_IDD_PREVIEW_TOOLBAR, this, RUNTIME_CLASS(CPreviewView), pState))
    {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        delete pState;
    }
}

// TRUE means the state has passed to the preview view, even if preview has already closed again;
// FALSE means the caller still owns it.
BOOL CView::DoPrintPreview(UINT nIDResource, CView* pPrintView, CRuntimeClass* pPreviewViewClass,
                           CPrintPreviewState* pState)
{
    CWinThread* pThread = AfxGetThread();
    CWnd* pMainWnd = pThread != NULL ? pThread->m_pMainWnd : NULL;
    if (pMainWnd == NULL || !pMainWnd->IsFrameWnd() || pPreviewViewClass == NULL || pState == NULL)
        return FALSE;
    CFrameWnd* pParent = (CFrameWnd*)pMainWnd;
    if (pParent->m_pPreviewState != NULL)
        return FALSE;   // one preview at a time

    CCreateContext context;
    context.m_pCurrentFrame = pParent;
    context.m_pCurrentDoc = GetDocument();
    context.m_pLastView = this;

    CObject* pObject = pPreviewViewClass->CreateObject();
    if (pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CPreviewView)))
    {
        delete pObject;
        return FALSE;
    }
    CPreviewView* pView = (CPreviewView*)pObject;
    pView->m_pPreviewState = pState;
    // Must come before the view is created: this call takes AFX_IDW_PANE_FIRST away from the
    // current pane so that the preview view can have it.
    pParent->OnSetPreviewMode(TRUE, pState);

    pView->m_pToolBar = new CDialogBar;
    if (!pView->m_pToolBar->Create(pParent, MAKEINTRESOURCE(nIDResource), WS_VISIBLE | CBRS_TOP,
                                   AFX_IDW_PREVIEW_BAR))
    {
        pParent->OnSetPreviewMode(FALSE, pState);
        // m_bAutoDelete is not set yet, so the bar's object has to be deleted by hand here. Once
        // it is set, destroying the bar's window frees the object too.
        delete pView->m_pToolBar;
        pView->m_pToolBar = NULL;
        pView->m_pPreviewState = NULL;   // the caller keeps the state
        delete pView;
        return FALSE;
    }
    pView->m_pToolBar->m_bAutoDelete = TRUE;

    if (!pView->Create(NULL, NULL, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), pParent,
                       AFX_IDW_PANE_FIRST, &context))
    {
        pParent->OnSetPreviewMode(FALSE, pState);
        pView->m_pPreviewState = NULL;
        return FALSE;   // the view deleted itself
    }

    // Saved before the preview view becomes active; OnEndPrintPreview hands activation back to
    // this view.
    pState->pViewActiveOld = pParent->GetActiveView();
    // In an MDI program the active frame is the child window, whose view is not the main frame's
    // active view, so it is told separately that it loses activation. OnEndPrintPreview does the
    // reverse.
    CView* pActiveView = pParent->GetActiveFrame()->GetActiveView();
    if (pActiveView != NULL)
        pActiveView->OnActivateView(FALSE, pActiveView, pActiveView);

    if (!pView->SetPrintView(pPrintView))
    {
        // No printer to lay pages out for: preview ends at once (the
        // state goes with the view).
        pView->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
        return TRUE;
    }
    pParent->SetActiveView(pView);
    // Sets the buttons' state and text now instead of at the next idle time. TRUE disables the
    // buttons that have no handler.
    pView->m_pToolBar->SendMessage(WM_IDLEUPDATECMDUI, (WPARAM)TRUE);
    pParent->RecalcLayout();
    pParent->UpdateWindow();
    return TRUE;
}

// The order matters: the state and print information belong to pView, so everything read from them
// comes before DestroyWindow.
void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT, CPreviewView* pView)
{
    // pDC is NULL when SetPrintView failed before it had a printer context. OnBeginPrinting did
    // not run then, so OnEndPrinting is left out as well.
    if (pView->m_pPrintView != NULL && pDC != NULL)
        pView->m_pPrintView->OnEndPrinting(pDC, pInfo);
    CWinThread* pThread = AfxGetThread();
    CFrameWnd* pParent = pThread != NULL && pThread->m_pMainWnd != NULL
                             && pThread->m_pMainWnd->IsFrameWnd()
                         ? (CFrameWnd*)pThread->m_pMainWnd
                         : NULL;
    if (pParent != NULL)
    {
        pParent->OnSetPreviewMode(FALSE, pView->m_pPreviewState);
        CView* pOld = pView->m_pPreviewState->pViewActiveOld;
        // Activation moves off the preview view before its window is destroyed, so the frame does
        // not keep a pointer to a deleted view.
        pParent->SetActiveView(pOld != pView ? pOld : NULL);
        if (pParent != GetParentFrame())
            OnActivateView(TRUE, this, this);
    }
    // Deletes pView, and through its destructor the state and the print information. Neither pView
    // nor pInfo may be used below.
    pView->DestroyWindow();
    if (pParent != NULL)
    {
        // Laid out again now that the preview window and its bar are gone, so the original pane
        // gets the whole area.
        pParent->RecalcLayout();
        pParent->SendMessage(WM_SETMESSAGESTRING, (WPARAM)AFX_IDS_IDLEMESSAGE, 0);
        pParent->UpdateWindow();
    }
}

// Works as a swap: on entry dwStates tells which bars to show, on return which bars were visible
// before. Calling once with TRUE and once with FALSE on the same state therefore brings the bars
// back. The same state must be passed both times, since it also holds the menu and accelerators.
void CFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState)
{
    // The control bars hide (and come back as they were).
    DWORD dwOldStates = 0;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (pBar->m_hWnd == NULL)
            continue;
        UINT nID = (UINT)(WORD)::GetDlgCtrlID(pBar->m_hWnd);
        if (nID >= AFX_IDW_CONTROLBAR_FIRST && nID <= AFX_IDW_CONTROLBAR_FIRST + 31
            && nID != AFX_IDW_PREVIEW_BAR)
        {
            // One bit for each bar identifier, which is why the range stops at 31 past the first:
            // a bar with AFX_IDW_CONTROLBAR_FIRST + 3 gets 1 << 3 = 8.
            DWORD dwMask = 1UL << (nID - AFX_IDW_CONTROLBAR_FIRST);
            if (pBar->IsVisible())
                dwOldStates |= dwMask;
            // The floating dock bar has its visibility noted but is not switched here. The last
            // TRUE delays the layout, which a later RecalcLayout does once for all bars.
            if (nID != AFX_IDW_DOCKBAR_FLOAT)
                ShowControlBar(pBar, (pState->dwStates & dwMask) != 0, TRUE);
        }
    }
    // Stored only after the loop, because the loop still reads the wanted states from the same
    // field.
    pState->dwStates = dwOldStates;

    if (bPreview)
    {
        m_lpfnCloseProc = pState->lpfnCloseProc;
        m_pPreviewState = pState;
        // The pane hides and gives its identifier to the preview view.
        HWND hWnd = ::GetDlgItem(m_hWnd, (int)pState->nIDMainPane);
        if (hWnd != NULL)
            ::ShowWindow(hWnd, SW_HIDE);
        // SetMenu(NULL) detaches the menu without destroying it, so the saved handle stays valid
        // until preview ends. A frame without a menu saves NULL and gets none back.
        pState->hMenu = ::GetMenu(m_hWnd);
        if (pState->hMenu != NULL)
        {
            Invalidate();
            ::SetMenu(m_hWnd, NULL);
            m_nIdleFlags &= ~idleMenu;
        }
        // Without a table the frame's shortcuts do not fire while the preview is shown.
        pState->hAccelTable = m_hAccelTable;
        m_hAccelTable = NULL;
        // The hidden pane and the one holding AFX_IDW_PANE_FIRST can be two windows. It is the
        // latter that must give up its identifier, or two children would share it.
        if (pState->nIDMainPane != AFX_IDW_PANE_FIRST)
            hWnd = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
        if (hWnd != NULL)
            ::SetWindowLongA(hWnd, GWL_ID, AFX_IDW_PANE_SAVE);
    }
    else
    {
        m_lpfnCloseProc = NULL;
        m_pPreviewState = NULL;
        HWND hWnd = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_SAVE);
        if (hWnd != NULL)
        {
            // The preview view, if it was created, gives up AFX_IDW_PANE_FIRST before the saved
            // pane takes it back. Both briefly carry AFX_IDW_PANE_SAVE, which does no harm because
            // hWnd was looked up beforehand.
            HWND hWndTemp = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
            if (hWndTemp != NULL)
                ::SetWindowLongA(hWndTemp, GWL_ID, AFX_IDW_PANE_SAVE);
            ::SetWindowLongA(hWnd, GWL_ID, AFX_IDW_PANE_FIRST);
        }
        if (pState->hMenu != NULL)
        {
            Invalidate();
            ::SetMenu(m_hWnd, pState->hMenu);
        }
        if (!IsIconic())
            RecalcLayout();
        // Looked up only after the identifiers are swapped back; earlier, AFX_IDW_PANE_FIRST would
        // have found the preview view.
        hWnd = ::GetDlgItem(m_hWnd, (int)pState->nIDMainPane);
        if (hWnd != NULL)
            ::ShowWindow(hWnd, SW_SHOW);
        m_hAccelTable = pState->hAccelTable;
    }
}

// ---------------------------------------------------------------------------
// The preview view

CPreviewView::CPreviewView()
    : m_pPreviewState(NULL), m_pOrigView(NULL), m_pPrintView(NULL), m_pToolBar(NULL),
      m_pPreviewInfo(NULL), m_hPrinterDC(NULL), m_sizePrinterPPI(0, 0), m_sizePaper(0, 0),
      m_nPages(1), m_nCurrentPage(1), m_nZoomState(ZOOM_OUT), m_nMaxPages(2), m_nProbedPage(0),
      m_bProbedExists(FALSE)
{
    m_hPages[0] = m_hPages[1] = NULL;
    m_nPageOf[0] = m_nPageOf[1] = 0;
}

// The views in m_pPrintView and m_pOrigView are only borrowed and are left alone.
CPreviewView::~CPreviewView()
{
    FreePages();
    delete m_pPreviewInfo;   // with the printer's context
    delete m_pPreviewState;
}

void CPreviewView::FreePages()
{
    for (int i = 0; i < 2; i++)
    {
        if (m_hPages[i] != NULL)
            ::DeleteEnhMetaFile(m_hPages[i]);
        m_hPages[i] = NULL;
        m_nPageOf[i] = 0;
    }
}

// Runs the opening steps of a print job: prepare, get a context, begin printing, then measure the
// paper. On FALSE the caller closes the preview, and the destructor frees whatever was made up to
// then.
BOOL CPreviewView::SetPrintView(CView* pPrintView)
{
    if (pPrintView == NULL)
        return FALSE;
    m_pPrintView = pPrintView;
    if (m_pOrigView == NULL)
        m_pOrigView = pPrintView;
    m_pPreviewInfo = new CPrintInfo;
    m_pPreviewInfo->m_pPD->m_pd.Flags |= PD_PRINTSETUP;
    m_pPreviewInfo->m_pPD->m_pd.Flags &= ~PD_RETURNDC;
    m_pPreviewInfo->m_bPreview = TRUE;
    if (!m_pPrintView->OnPreparePrinting(m_pPreviewInfo))
        return FALSE;
    // A view that only set its page range: the chosen printer's context.
    CPrintDialog* pPD = m_pPreviewInfo->m_pPD;
    if (pPD->m_pd.hDC == NULL)
    {
        CWinApp* pApp = AfxGetApp();
        if (pApp == NULL || !pApp->GetPrinterDeviceDefaults(&pPD->m_pd) || pPD->CreatePrinterDC() == NULL)
            return FALSE;
    }
    // Set only once a context exists; OnPreviewClose takes a non-NULL value to mean that
    // OnBeginPrinting has run and needs its OnEndPrinting.
    m_hPrinterDC = pPD->m_pd.hDC;

    CPrintingDC dcPrint;
    dcPrint.Attach(m_hPrinterDC);
    dcPrint.SetPrinting(TRUE);
    // Mapping modes or objects the view selects in OnBeginPrinting are undone, so the context is
    // back in its former state when pages are recorded against it.
    int nSaved = dcPrint.SaveDC();
    m_pPrintView->OnBeginPrinting(&dcPrint, m_pPreviewInfo);
    dcPrint.RestoreDC(nSaved);
    m_sizePrinterPPI.cx = dcPrint.GetDeviceCaps(LOGPIXELSX);
    m_sizePrinterPPI.cy = dcPrint.GetDeviceCaps(LOGPIXELSY);
    // HORZRES and VERTRES give the printable area in printer pixels, not the whole sheet.
    m_sizePaper.cx = dcPrint.GetDeviceCaps(HORZRES);
    m_sizePaper.cy = dcPrint.GetDeviceCaps(VERTRES);
    // The handle is only on loan to dcPrint, whose destructor would otherwise delete it. Done
    // before the test below so that the early return is covered too.
    dcPrint.Detach();
    // These values are divisors in the later scaling, so zero must not get past here.
    if (m_sizePrinterPPI.cx <= 0 || m_sizePrinterPPI.cy <= 0 || m_sizePaper.cx <= 0
        || m_sizePaper.cy <= 0)
        return FALSE;

    CWinApp* pApp = AfxGetApp();
    // Read after OnBeginPrinting, which may still change the print information. The view's own
    // number comes first, then the application's last choice, then 1; 5 would be cut to
    // m_nMaxPages, which is 2, the number of picture slots.
    m_nPages = m_pPreviewInfo->m_nNumPreviewPages;
    if (m_nPages == 0 && pApp != NULL)
        m_nPages = pApp->m_nNumPreviewPages;
    if (m_nPages == 0)
        m_nPages = 1;
    else if (m_nPages > m_nMaxPages)
        m_nPages = m_nMaxPages;
    SetScrollSizes(MM_TEXT, CSize(1, 1));
    SetCurrentPage(m_pPreviewInfo->m_nCurPage, TRUE);
    return TRUE;
}

// Follows the steps of real printing for one page: set the number, OnPrepareDC, then OnPrint if
// the page exists. It leaves m_nCurPage at nPage, so callers set it back afterwards. On TRUE the
// caller owns the picture.
BOOL CPreviewView::RecordPage(UINT nPage, HENHMETAFILE& rhPicture)
{
    rhPicture = NULL;
    // The picture's frame is the printable area in hundredths of a millimetre.
    CRect rectFrame(0, 0, ::MulDiv(m_sizePaper.cx, 2540, m_sizePrinterPPI.cx),
                    ::MulDiv(m_sizePaper.cy, 2540, m_sizePrinterPPI.cy));
    // 4800 printer pixels at 600 per inch give 4800 * 2540 / 600 = 20320, or 203.2 mm. With the
    // printer as reference context, the view measures text and device sizes as it would on paper.
    HDC hEmf = ::CreateEnhMetaFileA(m_hPrinterDC, NULL, rectFrame, NULL);
    if (hEmf == NULL)
        return FALSE;
    CPrintingDC dc;
    dc.Attach(hEmf);
    dc.SetPrinting(TRUE);
    m_pPreviewInfo->m_nCurPage = nPage;
    m_pPrintView->OnPrepareDC(&dc, m_pPreviewInfo);
    // The view's OnPrepareDC clears this flag to say that the page does not exist.
    BOOL bPage = m_pPreviewInfo->m_bContinuePrinting;
    if (bPage)
    {
        m_pPreviewInfo->m_rectDraw.SetRect(0, 0, m_sizePaper.cx, m_sizePaper.cy);
        // Converted with the mapping the view has just set in OnPrepareDC, so it cannot be done
        // earlier.
        dc.DPtoLP(&m_pPreviewInfo->m_rectDraw);
        m_pPrintView->OnPrint(&dc, m_pPreviewInfo);
    }
    // CloseEnhMetaFile ends the context, so dc must let go of it first. It is called even when
    // there is no page, since that is how a metafile context is released.
    dc.Detach();
    HENHMETAFILE hPicture = ::CloseEnhMetaFile(hEmf);
    if (!bPage)
    {
        if (hPicture != NULL)
            ::DeleteEnhMetaFile(hPicture);
        return FALSE;   // past the document's end
    }
    rhPicture = hPicture;
    return hPicture != NULL;
}

// Slot i holds page m_nCurrentPage + i, or NULL if that page does not exist or could not be
// recorded. On page 5 of 5 with two pages wanted, page 6 is past the maximum and the second slot
// stays empty.
void CPreviewView::RecordPages()
{
    FreePages();
    for (UINT i = 0; i < m_nPages && i < 2; i++)
    {
        UINT nPage = m_nCurrentPage + i;
        if (nPage > m_pPreviewInfo->GetMaxPage())
            break;
        if (RecordPage(nPage, m_hPages[i]))
            m_nPageOf[i] = nPage;
    }
    m_pPreviewInfo->m_nCurPage = m_nCurrentPage;
}

// nPage is a slot, 0 or 1, not a page number. The view keeps the picture and deletes it at the
// next recording.
HENHMETAFILE CPreviewView::GetPagePicture(UINT nPage) const
{
    return nPage < 2 ? m_hPages[nPage] : NULL;
}

CSize CPreviewView::CalcPageDisplaySize() const
{
    // Zoomed in: the page at its real size on this screen; halfway: half of that.
    HDC hDC = ::GetDC(NULL);
    int cxScreen = ::GetDeviceCaps(hDC, LOGPIXELSX), cyScreen = ::GetDeviceCaps(hDC, LOGPIXELSY);
    ::ReleaseDC(NULL, hDC);
    // 4800 pixels on a printer with 600 per inch become 4800 * 96 / 600 = 768 on a screen with 96
    // per inch; halfway, 384. Each axis uses its own resolution.
    CSize size(::MulDiv(m_sizePaper.cx, cxScreen, m_sizePrinterPPI.cx),
               ::MulDiv(m_sizePaper.cy, cyScreen, m_sizePrinterPPI.cy));
    if (m_nZoomState == ZOOM_MIDDLE)
    {
        size.cx /= 2;
        size.cy /= 2;
    }
    return size;
}

// Gives the place in client coordinates, with scrolling already taken off. nPage is the slot, and
// matters only when zoomed out.
CRect CPreviewView::GetPageRect(UINT nPage) const
{
    CRect rectClient;
    GetClientRect(rectClient);
    if (m_sizePaper.cx <= 0 || m_sizePaper.cy <= 0)
        return CRect(0, 0, 0, 0);
    if (m_nZoomState == ZOOM_OUT)
    {
        // Every shown page fits the window, side by side, in proportion.
        UINT nShown = m_nPages;
        // Two pages need three gaps: a window 1016 wide leaves (1016 - 24) / 2 = 496 for each.
        int cxAvail = (rectClient.Width() - (int)(nShown + 1) * cxPageGap) / (int)nShown;
        int cyAvail = rectClient.Height() - 2 * cxPageGap;
        // A window too small for the gaps gives an empty rectangle, which OnDraw skips.
        if (cxAvail <= 0 || cyAvail <= 0)
            return CRect(0, 0, 0, 0);
        // Screen proportions follow the printer's resolution on each axis.
        double dAspect = ((double)m_sizePaper.cx / m_sizePrinterPPI.cx)
                       / ((double)m_sizePaper.cy / m_sizePrinterPPI.cy);
        // Tries the full width first, then the height. In a window of 1016 by 600, an 8 by 11 inch
        // page 496 wide would be 682 high, but only 584 is free, so it becomes 424 by 584.
        int cx = cxAvail, cy = (int)(cxAvail / dAspect);
        if (cy > cyAvail)
        {
            cy = cyAvail;
            cx = (int)(cyAvail * dAspect);
        }
        int xTotal = (int)nShown * cx + (int)(nShown - 1) * cxPageGap;
        // The row of pages is centred as a whole: two pages of 424 and one gap take 856 of 1016,
        // so they start at 80 and 512.
        int x = (rectClient.Width() - xTotal) / 2 + (int)nPage * (cx + cxPageGap);
        int y = (rectClient.Height() - cy) / 2;
        return CRect(x, y, x + cx, y + cy);
    }
    CSize size = CalcPageDisplaySize();
    CPoint ptScroll = GetDeviceScrollPosition();
    // Each axis is centred if page and gaps fit, otherwise scrolled. A page 768 wide starts at 116
    // in a window of 1000; in one of 600, scrolled by 100, it starts at 8 - 100 = -92.
    int x = size.cx + 2 * cxPageGap < rectClient.Width() ? (rectClient.Width() - size.cx) / 2
                                                         : cxPageGap - ptScroll.x;
    int y = size.cy + 2 * cxPageGap < rectClient.Height() ? (rectClient.Height() - size.cy) / 2
                                                          : cxPageGap - ptScroll.y;
    return CRect(x, y, x + size.cx, y + size.cy);
}

void CPreviewView::PositionPages()
{
    if (m_nZoomState == ZOOM_OUT)
        SetScrollSizes(MM_TEXT, CSize(1, 1));
    else
    {
        CSize size = CalcPageDisplaySize();
        // The range includes a gap on both sides, so the far edge can be scrolled fully into view:
        // 768 + 16 = 784.
        SetScrollSizes(MM_TEXT, CSize(size.cx + 2 * cxPageGap, size.cy + 2 * cxPageGap));
    }
}

// A number outside the document's range is moved to the nearest end. Needs m_pPreviewInfo, so
// SetPrintView must have created it.
void CPreviewView::SetCurrentPage(UINT nPage, BOOL)
{
    UINT nMin = m_pPreviewInfo->GetMinPage(), nMax = m_pPreviewInfo->GetMaxPage();
    if (nPage < nMin)
        nPage = nMin;
    if (nPage > nMax)
        nPage = nMax;
    m_nCurrentPage = nPage;
    RecordPages();
    PositionPages();
    Invalidate(TRUE);
}

// Values past ZOOM_IN and the current state are ignored. The steps are consecutive numbers, which
// lets callers go up or down by one.
void CPreviewView::SetZoomState(UINT nNewState)
{
    if (nNewState > ZOOM_IN || nNewState == m_nZoomState)
        return;
    m_nZoomState = nNewState;
    // Zoomed, one page shows.
    if (m_nZoomState != ZOOM_OUT && m_nPages != 1)
    {
        // Zooming back out does not bring the second page back. The application's stored choice is
        // untouched, so the next preview can still start with two.
        m_nPages = 1;
        RecordPages();
    }
    PositionPages();
    Invalidate(TRUE);
}

void CPreviewView::OnDraw(CDC* pDC)
{
    // Grey round the pages, each page white with a frame and its picture.
    CRect rectClient;
    GetClientRect(rectClient);
    // CScrollView shifts the origin by the scroll position, and GetPageRect subtracts it too;
    // without this reset the page would move twice as far.
    pDC->SetViewportOrg(0, 0);
    pDC->FillSolidRect(rectClient, ::GetSysColor(COLOR_APPWORKSPACE));
    UINT nShown = m_nZoomState == ZOOM_OUT ? m_nPages : 1;
    for (UINT i = 0; i < nShown; i++)
    {
        if (m_hPages[i] == NULL)
            continue;
        CRect rect = GetPageRect(i);
        if (rect.IsRectEmpty())
            continue;
        // A black copy shifted by 3 pixels; the white page covers all but its right and bottom
        // edges, leaving a shadow.
        pDC->FillSolidRect(rect.left + 3, rect.top + 3, rect.Width(), rect.Height(), RGB(0, 0, 0));
        // The picture holds only what the view drew, so the paper's white must be put down first.
        pDC->FillSolidRect(rect, RGB(255, 255, 255));
        pDC->PlayMetaFile(m_hPages[i], rect);
        CBrush brush(RGB(0, 0, 0));
        // Drawn after the picture, so that the page's content cannot cover the frame.
        pDC->FrameRect(rect, &brush);
    }
}

BOOL CPreviewView::OnEraseBkgnd(CDC*)
{
    return TRUE;   // OnDraw covers everything
}

void CPreviewView::OnSize(UINT nType, int cx, int cy)
{
    CScrollView::OnSize(nType, cx, cy);
    // The pages' size and place depend on the whole window, so repainting just the newly uncovered
    // strip would leave old pieces behind.
    Invalidate(TRUE);
}

void CPreviewView::OnActivateView(BOOL bActivate, CView*, CView*)
{
    // The focus is what brings key presses to OnKeyDown.
    if (bActivate && m_hWnd != NULL)
        SetFocus();
}

int CPreviewView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    // The preview is the frame's only view: no activation bookkeeping.
    return CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
}

void CPreviewView::OnLButtonDown(UINT, CPoint)
{
    // A click zooms in a step, and from the closest zoom back out.
    SetZoomState(m_nZoomState == ZOOM_IN ? (UINT)ZOOM_OUT : m_nZoomState + 1);
}

void CPreviewView::OnKeyDown(UINT nChar, UINT, UINT)
{
    switch (nChar)
    {
    case VK_ESCAPE:
        // This deletes the view, so nothing after it in this case may touch a member.
        OnPreviewClose();
        break;
    case VK_NEXT:
        OnNextPage();
        break;
    case VK_PRIOR:
        OnPrevPage();
        break;
    default:
        Default();
        break;
    }
}

// Ends the preview and deletes this object; callers must not use any member afterwards. The bar
// goes first, so that the frame's later layout no longer counts it.
void CPreviewView::OnPreviewClose()
{
    if (m_pToolBar != NULL)
    {
        m_pToolBar->DestroyWindow();   // deletes itself
        m_pToolBar = NULL;
    }
    if (m_pPreviewInfo != NULL)
        m_pPreviewInfo->m_nCurPage = m_nCurrentPage;
    CView* pOrigView = m_pOrigView != NULL ? m_pOrigView : m_pPrintView;
    CPrintingDC dcPrint;
    if (m_hPrinterDC != NULL)
    {
        dcPrint.Attach(m_hPrinterDC);
        dcPrint.SetPrinting(TRUE);
    }
    if (pOrigView != NULL)
        pOrigView->OnEndPrintPreview(m_hPrinterDC != NULL ? &dcPrint : NULL, m_pPreviewInfo,
                                     CPoint(0, 0), this);
    else
        DestroyWindow();
    // 'this' is gone here; the context belongs to the print information.
    dcPrint.Detach();
}

BOOL CPreviewView::PageExists(UINT nPage)
{
    if (nPage < m_pPreviewInfo->GetMinPage() || nPage > m_pPreviewInfo->GetMaxPage())
        return FALSE;
    if (m_pPreviewInfo->GetMaxPage() != 0xffff)
        return TRUE;
    // Without a page count the view's OnPrepareDC decides; asked once a page.
    if (nPage != m_nProbedPage)
    {
        // The whole page is recorded and thrown away just for the answer. The button updates ask
        // repeatedly, so the last answer is kept: with page 3 showing alone, page 4 is recorded
        // once and later calls reuse the result.
        HENHMETAFILE hProbe = NULL;
        m_bProbedExists = RecordPage(nPage, hProbe);
        if (hProbe != NULL)
            ::DeleteEnhMetaFile(hProbe);
        // RecordPage left the probed page's number here; the shown page's number goes back.
        m_pPreviewInfo->m_nCurPage = m_nCurrentPage;
        m_nProbedPage = nPage;
    }
    return m_bProbedExists;
}

// Moves by a single page even when two are shown: 1 and 2 become 2 and 3.
void CPreviewView::OnNextPage()
{
    UINT nNext = m_nCurrentPage + 1;
    if (PageExists(nNext))
        SetCurrentPage(nNext, TRUE);
}

void CPreviewView::OnPrevPage()
{
    if (m_nCurrentPage > m_pPreviewInfo->GetMinPage())
        SetCurrentPage(m_nCurrentPage - 1, TRUE);
}

void CPreviewView::OnNumPageChange()
{
    m_nPages = m_nPages == 1 ? 2 : 1;
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        pApp->m_nNumPreviewPages = m_nPages;   // the next preview starts so
    // Two pages are laid out only when zoomed out, so the state is set before PositionPages reads
    // it.
    if (m_nPages == 2)
        m_nZoomState = ZOOM_OUT;
    // Fills the second slot when going to two pages and frees it when going back to one.
    RecordPages();
    PositionPages();
    Invalidate(TRUE);
}

void CPreviewView::OnZoomIn()
{
    if (m_nZoomState < ZOOM_IN)
        SetZoomState(m_nZoomState + 1);
}

void CPreviewView::OnZoomOut()
{
    if (m_nZoomState > ZOOM_OUT)
        SetZoomState(m_nZoomState - 1);
}

void CPreviewView::OnPreviewPrint()
{
    // Preview ends, then the original view prints.
    OnPreviewClose();
    // The view no longer exists, so only the thread and its main window are used. Closing first
    // has made the original view active again before the print command is sent.
    CWinThread* pThread = AfxGetThread();
    if (pThread != NULL && pThread->m_pMainWnd != NULL)
        pThread->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT);
}

void CPreviewView::OnUpdateNextPage(CCmdUI* pCmdUI)
{
    // Asks about the page after the last one shown: with pages 4 and 5 on screen, that is page 6.
    UINT nLast = m_nCurrentPage + (m_nZoomState == ZOOM_OUT ? m_nPages : 1) - 1;
    pCmdUI->Enable(PageExists(nLast + 1));
}

void CPreviewView::OnUpdatePrevPage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nCurrentPage > m_pPreviewInfo->GetMinPage());
}

void CPreviewView::OnUpdateNumPageChange(CCmdUI* pCmdUI)
{
    // The button names the other choice.
    CString strText;
    strText.LoadString(m_nPages == 1 ? AFX_IDS_TWOPAGE : AFX_IDS_ONEPAGE);
    pCmdUI->SetText(strText);
    // Off while zoomed in, where a single page is shown.
    pCmdUI->Enable(m_nZoomState == ZOOM_OUT && m_nMaxPages > 1);
}

void CPreviewView::OnUpdateZoomIn(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nZoomState != ZOOM_IN);
}

void CPreviewView::OnUpdateZoomOut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nZoomState != ZOOM_OUT);
}

// The close command sent by PreviewCloseProc and DoPrintPreview arrives here too, so each of those
// ways out ends in OnPreviewClose.
BEGIN_MESSAGE_MAP(CPreviewView, CScrollView)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_MOUSEACTIVATE()
    ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
    ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnNumPageChange)
    ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnNextPage)
    ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPrevPage)
    ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
    ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnZoomIn)
    ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnZoomOut)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdateNumPageChange)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNextPage)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrevPage)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMIN, OnUpdateZoomIn)
    ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMOUT, OnUpdateZoomOut)
END_MESSAGE_MAP()
