// The lenses: the image analysis lens, the three-pane OCR correction lens,
// their lens views and the manager that opens them.
#include "Lens.h"
#include "ImageCommands.h"
#include "ManagerResources.h"
#include "Engine.h"
#include "ClassLib.h"
#include <UzStatsLog.h>
#include <algorithm>

#include "../../resources/include/ImageCmdsRes.h"

namespace
{
// The main view (a CCodexView without LENSVIEW) that holds a window.
CCodexView* EnclosingMainView(const CWnd* pWnd)
{
    // The walk starts at the parent, so the window passed in is never its own answer. A NULL
    // window gives NULL.
    for (CWnd* p = pWnd != NULL ? pWnd->GetParent() : NULL; p != NULL; p = p->GetParent())
    {
        if (!p->IsKindOf(RUNTIME_CLASS(CCodexView)))
            continue;
        CString lens;
        // The mere presence of the attribute marks a lens, whatever its value. That is why
        // CLensView::OnCreate sets it even to 0: without it a lens could be taken for the main
        // view.
        if (!((CCodexView*)p)->GetAttrs()->GetAttr(LensViewKey, lens))
            return (CCodexView*)p;
    }
    return NULL;
}

CString LoadText(UINT nID)
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CLensMan));
    CString text;
    text.LoadString(nID);
    return text;
}

void SetMainStatus(const char* text)
{
    // Lenses can be built or torn down when there is no usable main frame, so the text is then
    // dropped silently.
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != NULL && pMain->GetSafeHwnd() != NULL && pMain->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        ((CFrameWnd*)pMain)->SetMessageText(text);
}

BOOL IsMouseMessage(UINT nMessage)
{
    // Client-area mouse messages only: the non-client ones, such as a drag on the caption, have
    // numbers outside this range and stay with the window.
    return nMessage >= WM_MOUSEFIRST && nMessage <= WM_MOUSELAST;
}

BOOL IsKeyMessage(UINT nMessage)
{
    return nMessage >= WM_KEYFIRST && nMessage <= WM_KEYLAST;
}
} // namespace

// ---------------------------------------------------------------------------
// CLensWnd

IMPLEMENT_DYNCREATE(CLensWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CLensWnd, CFrameWnd)
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_MOVE()
    ON_WM_CLOSE()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CLensWnd::CLensWnd()
{
}

CLensWnd::~CLensWnd()
{
}

// Works because LensMaker creates the lens as a direct child of the main view. A different parent
// gives NULL, and callers must test for it.
CCodexView* CLensWnd::GetMainView() const
{
    CWnd* pParent = GetParent();
    return pParent != NULL && pParent->IsKindOf(RUNTIME_CLASS(CCodexView)) ? (CCodexView*)pParent
                                                                           : NULL;
}

void CLensWnd::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    // A flag that is clear means the change did happen. A resize, with or without a move, and a
    // pure z-order or visibility change go to the base class below.
    if ((lpwndpos->flags & SWP_NOSIZE) != 0 && (lpwndpos->flags & SWP_NOMOVE) == 0)
    {
        // Moved, not resized: a word being corrected no longer lies under
        // the lens.
        CCodexView* pMain = GetMainView();
        CCodexDoc* pDoc = pMain != NULL ? pMain->GetDocument() : NULL;
        if (pDoc != NULL)
            pDoc->RemoveEditOCR(0);
        // What a lens shows depends on where it lies, so the pixels Windows carries along with a
        // moved window are stale and must be drawn again.
        CWnd* pChild = GetWindow(GW_CHILD);
        if (pChild != NULL)
            pChild->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
        // The default window procedure turns this message into WM_MOVE, so without this call
        // OnMove would not run and the lens could leave the main view.
        Default();
        return;
    }
    CFrameWnd::OnWindowPosChanged(lpwndpos);
}

// Keeps the lens inside the main view's client area. In a view 800 wide, a lens 200 wide dropped
// at x = 700 has its right edge at 900, so it is shifted by -100 to x = 600.
void CLensWnd::OnMove(int x, int y)
{
    CFrameWnd::OnMove(x, y);
    CWnd* pParent = GetParent();
    if (pParent == NULL)
        return;
    CRect bounds, rect;
    pParent->GetClientRect(&bounds);
    GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    CRect kept = rect;
    // The size is cut down before anything is shifted. A lens no larger than the view can then be
    // moved in from the right or bottom without the later left and top tests pushing it out again.
    if (rect.Width() > bounds.Width())
        rect.right = rect.left + bounds.Width();
    if (rect.Height() > bounds.Height())
        rect.bottom = rect.top + bounds.Height();
    if (rect.right > bounds.right)
        rect.OffsetRect(bounds.right - rect.right, 0);
    if (rect.bottom > bounds.bottom)
        rect.OffsetRect(0, bounds.bottom - rect.bottom);
    if (rect.left < bounds.left)
        rect.OffsetRect(bounds.left - rect.left, 0);
    if (rect.top < bounds.top)
        rect.OffsetRect(0, bounds.top - rect.top);
    // MoveWindow sends WM_MOVE again and so re-enters this method. The second pass finds the
    // rectangle already inside and stops, which ends the recursion.
    if (rect != kept)
        MoveWindow(&rect);
}

void CLensWnd::OnClose()
{
    // Closing a lens closes nothing else (the framework's would close the
    // document).
    ShowWindow(SW_HIDE);
    // The framework deletes a heap-allocated frame once its window is gone, so no member may be
    // touched after this call.
    DestroyWindow();
}

int CLensWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    // The child frame's active view stays the main view.
    return CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
}

// ---------------------------------------------------------------------------
// CLensSplitWnd

IMPLEMENT_DYNCREATE(CLensSplitWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CLensSplitWnd, CFrameWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CLensSplitWnd::CLensSplitWnd()
{
    // Loaded in the constructor because the three-pane frame measures these texts before it
    // creates the label window.
    m_label1 = LoadText(IDS_LENS_LABEL_IMAGE);
    m_label2 = LoadText(IDS_LENS_LABEL_TEXT);
}

CLensSplitWnd::~CLensSplitWnd()
{
}

// CFrameWnd's version deletes the object. These windows were not allocated on their own, so that
// would free memory in the middle of the enclosing frame.
void CLensSplitWnd::PostNcDestroy()
{
    // The panes are fields of the three-pane frame.
}

// Returns the extent of the wider text, measured in the same stock font that OnPaint draws with. A
// NULL text counts as zero wide, and without a main window the screen's device context is used.
CSize CLensSplitWnd::GetLabelExtent(const char* a, const char* b)
{
    CWnd* pMain = AfxGetMainWnd();
    HWND hWnd = pMain != NULL ? pMain->GetSafeHwnd() : NULL;
    HDC hDC = ::GetDC(hWnd);
    HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE sa = {0, 0}, sb = {0, 0};
    if (a != NULL)
        ::GetTextExtentPoint32A(hDC, a, (int)strlen(a), &sa);
    if (b != NULL)
        ::GetTextExtentPoint32A(hDC, b, (int)strlen(b), &sb);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(hWnd, hDC);
    return sa.cx >= sb.cx ? CSize(sa) : CSize(sb);
}

// One class serves as both label column and pane. A pane holds a view and so has a child window,
// the label has none, and the handlers of this class tell the two apart by that test.
BOOL CLensSplitWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The label column handles nothing.
    if (GetWindow(GW_CHILD) == NULL)
        return FALSE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CLensSplitWnd::OnEraseBkgnd(CDC* pDC)
{
    if (GetWindow(GW_CHILD) != NULL)
        return CFrameWnd::OnEraseBkgnd(pDC);
    // Claims the background as erased, since OnPaint fills the whole client area itself. Erasing
    // first would only add flicker.
    return TRUE;
}

void CLensSplitWnd::OnPaint()
{
    // Constructed even for a pane that draws nothing, because it validates the update region.
    // Without it Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (GetWindow(GW_CHILD) != NULL)
        return;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_INFOBK));
    dc.SetTextColor(::GetSysColor(COLOR_INFOTEXT));
    dc.SetBkMode(TRANSPARENT);
    CGdiObject* pOld = dc.SelectStockObject(DEFAULT_GUI_FONT);
    // The upper pane shows the main view's mode, the lower one the other.
    CWnd* pParent = GetParent();
    CCodexView* pMain = pParent != NULL && pParent->IsKindOf(RUNTIME_CLASS(CLensWnd))
                            ? ((CLensWnd*)pParent)->GetMainView()
                            : NULL;
    // Bit 0 of the display mode means the image is shown. Mode 1 puts the image label on top, mode
    // 2 the text label, and without a main view the image is assumed.
    BOOL bImage = pMain == NULL || (pMain->GetDisplay() & 1) != 0;
    // Halved the same way as in CLensWndTriFrame::Layout, so each label is centred beside its own
    // pane.
    CRect upper(client.left, client.top, client.right, client.top + client.Height() / 2);
    CRect lower(client.left, upper.bottom, client.right, client.bottom);
    dc.DrawText(bImage ? m_label1 : m_label2, &upper, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    dc.DrawText(bImage ? m_label2 : m_label1, &lower, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (pOld != NULL)
        dc.SelectObject(pOld);
}

int CLensSplitWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    if (GetWindow(GW_CHILD) == NULL)
        return MA_NOACTIVATEANDEAT;   // the labels take no clicks
    return CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
}

// ---------------------------------------------------------------------------
// CLensWndTriFrame

IMPLEMENT_DYNCREATE(CLensWndTriFrame, CLensWnd)

BEGIN_MESSAGE_MAP(CLensWndTriFrame, CLensWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CLensWndTriFrame::CLensWndTriFrame() : m_nLabelWidth(0)
{
    // The hint lasts as long as the lens object: the destructor clears it, and OnPaint puts it
    // back if other text has replaced it meanwhile.
    SetMainStatus(LoadText(IDS_OCR_LENS_STATUS));
}

CLensWndTriFrame::~CLensWndTriFrame()
{
    SetMainStatus("");
}

// Replaces the framework's step that would put one view straight into this frame. The label and
// two pane frames are created instead, with empty rectangles that Layout fills in later. A FALSE
// return makes the creation of the lens fail.
BOOL CLensWndTriFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    m_nLabelWidth = CLensSplitWnd::GetLabelExtent(m_label.m_label2, m_label.m_label1).cx + 15;
    CRect none(0, 0, 0, 0);
    // No creation context is passed, so no view is made inside, and the missing child is what
    // makes this window act as the label.
    if (!m_label.Create(NULL, "", WS_CHILD | WS_VISIBLE, none, this, NULL, 0, NULL))
        return FALSE;
    struct Pane
    {
        CLensSplitWnd* pWnd;
        // The kind each pane's view gets: 2 for the upper, 1 for the lower. OnDraw picks the
        // display mode by it, and GetShift moves only kind 1.
        int nKind;
    } panes[] = {{&m_upper, 2}, {&m_lower, 1}};
    for (const Pane& pane : panes)
    {
        if (!pane.pWnd->Create(NULL, "", WS_CHILD | WS_VISIBLE | WS_BORDER, none, this, NULL, 0,
                               pContext))
            return FALSE;
        // The pane frame has by now created a view from the context, under the framework's
        // standard first-pane ID. Its kind, 0 since its own OnCreate, is replaced here.
        CWnd* pView = pane.pWnd->GetDlgItem(AFX_IDW_PANE_FIRST);
        if (pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CLensView)))
        {
            ((CLensView*)pView)->SetAttr(LensViewKey, pane.nKind);
            pView->SetOwner(this);
            // FALSE suppresses the activation notice, so the pane knows its view without the view
            // being told that it became active.
            pane.pWnd->SetActiveView((CView*)pView, FALSE);
        }
    }
    return TRUE;
}

void CLensWndTriFrame::Layout()
{
    // WM_SIZE can arrive while the frame is still being created, before the three windows exist.
    if (m_upper.GetSafeHwnd() == NULL || m_lower.GetSafeHwnd() == NULL ||
        m_label.GetSafeHwnd() == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    // Caps the label at the client width so that the panes' width cannot turn negative: with a
    // label of 60 in a client area of 40, the label gets 40 and the panes 0.
    int nLabel = std::min(m_nLabelWidth, (int)client.Width());
    int nHalf = client.Height() / 2;
    m_label.MoveWindow(0, 0, nLabel, client.Height());
    m_upper.MoveWindow(nLabel, 0, client.Width() - nLabel, nHalf);
    m_lower.MoveWindow(nLabel, nHalf, client.Width() - nLabel, client.Height() - nHalf);
}

void CLensWndTriFrame::OnSize(UINT nType, int cx, int cy)
{
    // Calls CWnd's handler rather than CFrameWnd's, which would run the framework's own layout.
    // Placement is left to Layout alone.
    CWnd::OnSize(nType, cx, cy);
    Layout();
}

void CLensWndTriFrame::OnPaint()
{
    CPaintDC dc(this);
    CWnd* panes[] = {&m_label, &m_upper, &m_lower};
    // The children are repainted at once, not just marked, so label and panes change together with
    // the frame.
    for (CWnd* pPane : panes)
        if (pPane->GetSafeHwnd() != NULL)
            pPane->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SetMainStatus(LoadText(IDS_OCR_LENS_STATUS));
}

void CLensWndTriFrame::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    CLensWnd::OnWindowPosChanged(lpwndpos);
    // The base class redraws only its topmost child, and only on a pure move. Dragging the left or
    // top edge moves and resizes at once, and that case needs both panes redrawn too.
    if ((lpwndpos->flags & SWP_NOMOVE) == 0)
    {
        // Both panes show what now lies under them.
        CWnd* panes[] = {&m_upper, &m_lower};
        for (CWnd* pPane : panes)
            if (pPane->GetSafeHwnd() != NULL)
                pPane->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

// ---------------------------------------------------------------------------
// CLensView

IMPLEMENT_DYNCREATE(CLensView, CCodexView)

BEGIN_MESSAGE_MAP(CLensView, CCodexView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CLensView::CLensView()
{
}

CLensView::~CLensView()
{
}

int CLensView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CCodexView::OnCreate(lpcs) == -1)
        return -1;
    SetScrollInfo();
    // Marks this view as a lens from the start. A single lens keeps 0, and the three-pane frame
    // overwrites it with 2 or 1.
    SetAttr(LensViewKey, 0);
    return 0;
}

void CLensView::OnDestroy()
{
    // A word editor open in this lens goes with it, uncommitted.
    CCodexDoc* pDoc = GetDocument();
    CManager* pManager = pDoc != NULL ? pDoc->GetEditOCRManager() : NULL;
    if (pManager != NULL && pManager->IsKindOf(RUNTIME_CLASS(CEditOCRMan)))
    {
        CEditOCRMan* pEditOCR = (CEditOCRMan*)pManager;
        // An editor that belongs to another view is left alone. The check runs before the base
        // class call, while this window and its children still exist.
        if (pEditOCR->GetEditor() != NULL && pEditOCR->GetEditor()->GetView() == this)
            pEditOCR->RemoveEditor(FALSE);
    }
    CCodexView::OnDestroy();
}

// Goes past CView's handler, which would make this view the active one of its parent frame.
int CLensView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    // A click in the lens leaves the child frame's active view alone.
    return CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
}

void CLensView::OnInitialUpdate()
{
    // The main view's first update formats the document; a lens has
    // nothing of its own to set up.
}

// 0 is the single lens, 2 the upper and 1 the lower pane of the three-pane lens. A missing
// attribute counts as 0.
int CLensView::GetLensKind()
{
    int nKind = 0;
    if (!GetAttrs()->GetAttr(LensViewKey, nKind))
        nKind = 0;
    return nKind;
}

CCodexView* CLensView::GetMainView() const
{
    return EnclosingMainView(this);
}

// In the three-pane lens the walk passes the pane frame, which is not a CLensWnd, and ends at the
// outer frame. In a single lens the parent itself matches.
CWnd* CLensView::GetLensWindow() const
{
    for (CWnd* p = GetParent(); p != NULL; p = p->GetParent())
        if (p->IsKindOf(RUNTIME_CLASS(CLensWnd)))
            return p;
    return NULL;
}

void CLensView::SetScrollInfo()
{
    CCodexView::SetScrollInfo();
    // A lens is moved over the document, not scrolled, so the bars are hidden again after each
    // base class call that may have set them up.
    if (GetSafeHwnd() != NULL)
        ShowScrollBar(SB_BOTH, FALSE);
}

CPoint CLensView::GetScrollPosition()
{
    return GetTopLeft();
}

// Gives the document point under the lens's client corner: its place in the main view plus the
// main view's scroll position. A corner at (100, 50) over a view scrolled to (0, 400) gives (100,
// 450).
CPoint CLensView::GetTopLeft()
{
    CCodexView* pMain = GetMainView();
    if (pMain == NULL || GetSafeHwnd() == NULL)
        return CPoint(0, 0);
    CPoint origin(0, 0);
    ::MapWindowPoints(m_hWnd, pMain->m_hWnd, &origin, 1);
    return origin + pMain->GetScrollPosition();
}

int CLensView::GetShift()
{
    if (GetLensKind() != 1 || GetSafeHwnd() == NULL)
        return 0;
    // The upper pane's window lies right above this one and is as high:
    // this pane's window height is the distance between their spots.
    CWnd* pFrame = GetParent();
    // The enclosing pane frame is measured, not this view, so that its border is counted in the
    // distance.
    CRect rect;
    (pFrame != NULL ? pFrame : this)->GetWindowRect(&rect);
    return rect.Height();
}

// The point drawn at the client corner. With panes 75 high and the upper one at y = 450, the lower
// one lies at 525, and 525 - 75 = 450: both panes show the same spot of the document.
CPoint CLensView::GetDocumentOrigin()
{
    return GetTopLeft() - CSize(0, GetShift());
}

void CLensView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CCodexView::OnPrepareDC(pDC, pInfo);
    // Set after the base class call so that this origin is the one that stands. Negating it brings
    // the document origin of the lens to client point (0, 0). Printing keeps the base class's
    // mapping.
    if (!pDC->IsPrinting())
        pDC->SetViewportOrg(-GetDocumentOrigin());
}

void CLensView::OnDraw(CDC* pDC)
{
    CCodexView* pMain = GetMainView();
    // Used as they are when there is no main view or it has no display attribute.
    int nDisplay = 1;
    CSize zoom(100, 100);
    int nMain = 0;
    if (pMain != NULL && pMain->GetAttrs()->GetAttr("DISPLAY", nMain))
    {
        BOOL bImage = (nMain & 1) != 0;
        // With the main view on image (1), the upper pane gets 1, the lower 2 and a single lens
        // -2. With the image bit clear they get 2, 1 and 1.
        switch (GetLensKind())
        {
        case 2:
            nDisplay = bImage ? 1 : 2;
            break;
        case 1:
            nDisplay = bImage ? 2 : 1;
            break;
        default:
            nDisplay = bImage ? -2 : 1;
            break;
        }
        zoom = pMain->GetZoom();
    }
    // Mode and zoom are copied from the main view at each draw, before the base class draws by
    // them, so a lens follows any change there without being told.
    SetAttr("DISPLAY", nDisplay);
    PutZoom(zoom, zoom);
    CCodexView::OnDraw(pDC);
}

void CLensView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    if (pSender != this && pHint != NULL && pHint->IsKindOf(RUNTIME_CLASS(CUpdateRect)))
    {
        CRect rect = ((CUpdateRect*)pHint)->m_rect;
        // The hint's rectangle is in document coordinates. Subtracting the origin turns it into
        // client ones: y = 460 with an origin of 450 becomes 10.
        rect.OffsetRect(-GetDocumentOrigin());
        InvalidateRect(&rect, FALSE);
        // Bit 1 of the hint asks for painting now instead of at the next idle WM_PAINT.
        if ((lHint & 2) != 0)
        {
            UpdateWindow();
            CWnd* pFrame = GetParentFrame();
            if (pFrame != NULL)
                pFrame->UpdateWindow();
        }
        return;
    }
    // The lower pane stays out because the upper one already redraws the whole lens, both panes
    // included.
    if (GetLensKind() != 1)
    {
        CWnd* pLens = GetLensWindow();
        if (pLens != NULL)
            pLens->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

BOOL CLensView::PreTranslateMessage(MSG* pMsg)
{
    // Calls CScrollView directly, past CCodexView's own version, since the event is built below
    // with the lens's coordinates.
    if (CScrollView::PreTranslateMessage(pMsg))
        return TRUE;
    // In help mode the message is left to the framework, so that a click asks for help instead of
    // acting on the document.
    CFrameWnd* pTop = GetTopLevelFrame();
    if (pTop != NULL && pTop->m_bHelpMode)
        return FALSE;
    CCodexDoc* pDoc = GetDocument();
    // The lens's own mouse and keys, and the keys of the word editor in it.
    BOOL bOwn = pMsg->hwnd == m_hWnd && (IsMouseMessage(pMsg->message) || IsKeyMessage(pMsg->message));
    // The word editor is a child window of this view. Only its keys are offered to the document,
    // while its mouse messages go to it untouched.
    BOOL bEditor = IsKeyMessage(pMsg->message) && ::IsChild(m_hWnd, pMsg->hwnd);
    if (pDoc == NULL || (!bOwn && !bEditor))
        return FALSE;
    // The message carries a screen point, which is turned into a client point and then a document
    // point. The event holds a pointer to this local, so it is valid only during the Event call.
    CPoint point = pMsg->pt;
    ScreenToClient(&point);
    point += GetDocumentOrigin();
    CCodexEvent event(pMsg);
    event.m_pPoint = &point;
    event.m_pView = this;
    // A nonzero result means the event was handled, and TRUE then keeps the message from being
    // dispatched to the window.
    return pDoc->Event(&event) != 0;
}

// ---------------------------------------------------------------------------
// CLensMan

IMPLEMENT_SERIAL(CLensMan, CManager, 1)

BEGIN_MESSAGE_MAP(CLensMan, CManager)
    ON_COMMAND(ID_LENS_OCR_CORRECTION, OnToolsEditLens)
    ON_UPDATE_COMMAND_UI(ID_LENS_OCR_CORRECTION, OnUpdateToolsEditLens)
    ON_COMMAND(ID_LENS_IMAGE_ANALYSIS, OnToolsLayerLens)
    ON_UPDATE_COMMAND_UI(ID_LENS_IMAGE_ANALYSIS, OnUpdateToolsLayerLens)
END_MESSAGE_MAP()

CLensMan::CLensMan()
{
    // Both constructors must register the commands, because the one destructor deregisters them
    // whichever way the object was made.
    Init();
}

CLensMan::CLensMan(CLayer* pLayer) : CManager(pLayer)
{
    Init();
}

void CLensMan::Init()
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CLensMan));
    HINSTANCE hModule = GetResourceHandle(RUNTIME_CLASS(CLensMan));
    RegisterCmdMsg(ID_LENS_OCR_CORRECTION, hModule);
    RegisterCmdMsg(ID_LENS_IMAGE_ANALYSIS, hModule);
}

CLensMan::~CLensMan()
{
    DeregisterCmdMsg(ID_LENS_OCR_CORRECTION);
    DeregisterCmdMsg(ID_LENS_IMAGE_ANALYSIS);
}

CIDEGINodeMenu* CLensMan::GetMenuIDEG()
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CLensMan));
    CIDEGINodeMenu* pTree = CManager::GetMenuIDEG();
    // Without a menu resource the inherited tree is returned unchanged.
    if (HasResource(RUNTIME_CLASS(CLensMan), IDR_LENS_MANAGER, RT_MENU))
        pTree = LoadMenu(IDR_LENS_MANAGER, pTree);
    return pTree;
}

int CLensMan::GetAcceleratorTable(ACCEL** ppOut)
{
    ACCEL* pInherited = NULL;
    int nInherited = CManager::GetAcceleratorTable(&pInherited);
    return ManagerAccelerators(this, RUNTIME_CLASS(CLensMan), IDR_LENS_MANAGER, pInherited,
                               nInherited, ppOut);
}

void CLensMan::LoadToolBar(CDToolBar* pFrameBar)
{
    LoadManagerToolBar(this, RUNTIME_CLASS(CLensMan), IDR_LENS_MANAGER, pFrameBar);
}

void CLensMan::RemoveToolBar(CDToolBar* pFrameBar)
{
    RemoveManagerToolBar(this, RUNTIME_CLASS(CLensMan), IDR_LENS_MANAGER, pFrameBar);
}

void CLensMan::OnToolsEditLens()
{
    // LensMaker takes over the new frame and may have deleted it by the time it returns, so the
    // pointer must not be used after that call.
    CLensWndTriFrame* pLens = new CLensWndTriFrame;
    int nLabelWidth =
        CLensSplitWnd::GetLabelExtent(LoadText(IDS_LENS_LABEL_TEXT), LoadText(IDS_LENS_LABEL_IMAGE))
            .cx;
    LensMaker(pLens, ID_LENS_OCR_CORRECTION, LoadText(IDS_OCR_LENS_CAPTION), nLabelWidth, 200, 150);
    CUzStatsLog::IncrementValue("OCRCorrectionLens", "");
}

void CLensMan::OnToolsLayerLens()
{
    LensMaker(new CLensWnd, ID_LENS_IMAGE_ANALYSIS, LoadText(IDS_IMAGE_LENS_CAPTION), 0, 200, 200);
    CUzStatsLog::IncrementValue("ImageAnalysisLens", "");
}

void CLensMan::OnUpdateToolsEditLens(CCmdUI* pCmdUI)
{
    LensUpdater(LoadText(IDS_OCR_LENS_CAPTION), pCmdUI);
}

void CLensMan::OnUpdateToolsLayerLens(CCmdUI* pCmdUI)
{
    LensUpdater(LoadText(IDS_IMAGE_LENS_CAPTION), pCmdUI);
}

// The open lens is recognised by its caption, so the text compared here has to come from the same
// string that LensMaker was given. With no lens open the item is unchecked.
void CLensMan::LensUpdater(const char* caption, CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    CCodexDoc* pDoc = GetDocument();
    CCodexView* pView = pDoc != NULL ? pDoc->GetView() : NULL;
    CWnd* pLens = pView != NULL ? pView->GetLensWindow() : NULL;
    CString text;
    if (pLens != NULL && pLens->GetSafeHwnd() != NULL)
        pLens->GetWindowText(text);
    pCmdUI->SetCheck(pLens != NULL && text == caption);
}

void CLensMan::LensMaker(CLensWnd* pLens, UINT nCommand, const char* caption, int nLabelWidth,
                         int nWidth, int nHeight)
{
    CCodexDoc* pDoc = GetDocument();
    CCodexView* pView = pDoc != NULL ? pDoc->GetView() : NULL;
    if (pView == NULL || pView->GetSafeHwnd() == NULL)
    {
        // This frame never had a window, so the framework will not delete it and it has to be
        // freed here.
        delete pLens;
        return;
    }
    pDoc->SetSelectMode(SELECTMODE_POINT);
    pDoc->SetViewCursor();
    // A view has one lens at a time. Opening any lens, even of the same kind, first destroys the
    // one that is there.
    CWnd* pOld = pView->GetLensWindow();
    if (pOld != NULL && pOld->GetSafeHwnd() != NULL)
    {
        pOld->ShowWindow(SW_HIDE);
        pOld->DestroyWindow();
    }
    // Cleared before the new frame is created, so that a failure below leaves no pointer to the
    // destroyed lens.
    pView->SetLensWindow(NULL);

    {
        CClientDC dc(pView);
        CSize text = dc.GetTextExtent(caption, (int)strlen(caption));
        // Widens the lens so that its caption fits beside a title bar button: a text of 230 and a
        // button of 30 give 260 instead of the requested 200.
        nWidth = std::max(nWidth, (int)text.cx + ::GetSystemMetrics(SM_CXSIZE));
    }
    CCreateContext context;
    // The single lens creates its view from this context itself, while the three-pane frame hands
    // it on to both pane frames.
    context.m_pNewViewClass = RUNTIME_CLASS(CLensView);
    context.m_pCurrentDoc = pDoc;
    context.m_pNewDocTemplate = pDoc->GetDocTemplate();
    // Created without WS_VISIBLE, so the lens is not seen in the corner before it is moved to its
    // place.
    if (!pLens->Create(NULL, caption,
                       WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
                       CRect(0, 0, nWidth, nHeight), pView, NULL, WS_EX_TOOLWINDOW, &context))
        return;   // a frame that failed to create has deleted itself

    // Where the lens opens: at the context menu's point when it was opened
    // from there, else over the selection, else over the caret.
    BOOL bAnchor = FALSE;
    CPoint anchor(0, 0);
    // The view may hold the global form of the command ID. When there is none, the plain ID is
    // compared.
    UINT nGlobal = GetGlobalID(nCommand);
    if (pView->GetPopupCommand() != 0 && pView->GetPopupCommand() == (nGlobal != 0 ? nGlobal : nCommand))
    {
        anchor = pView->GetContextPoint();
        // The point is used once: resetting it keeps a later lens from opening at an old click.
        pView->SetContextPoint(CPoint(0, 0));
        bAnchor = TRUE;
    }
    else if (pDoc->GetSelection() != NULL)
    {
        // Selection and caret lie in document coordinates, and taking off the scroll position
        // gives a point in the view's client area.
        anchor = pDoc->GetSelection()->GetRect().TopLeft() - pView->GetScrollPosition();
        bAnchor = TRUE;
    }
    else if (pDoc->GetCaret() != NULL && pDoc->GetCaret()->GetNode() != NULL)
    {
        anchor = pDoc->GetCaret()->GetNode()->GetBoundingBox().TopLeft() - pView->GetScrollPosition();
        bAnchor = TRUE;
    }
    // Without an anchor the lens stays in the view's top left corner.
    if (bAnchor)
    {
        CRect window, client;
        pLens->GetWindowRect(&window);
        pLens->GetClientRect(&client);
        pLens->ClientToScreen(&client);
        int nTop = client.top - window.top;   // caption and border
        // Centres the lens on the anchor, moved left by the label column: anchor 500, label 60 and
        // width 200 give 500 - 160 = 340. Negative results become 0.
        int x = std::max(anchor.x - (nLabelWidth + nWidth / 2), 0L);
        // Puts the anchor a quarter of the way down the client area, which is the middle of the
        // upper pane. With 25 for the caption and a client height of 120, an anchor at 300 gives
        // 300 - 55 = 245.
        int y = std::max(anchor.y - (nTop + client.Height() / 4), 0L);
        // Only zero is checked as a lower limit above. The right and bottom edges are corrected by
        // OnMove, which this call sets off.
        pLens->SetWindowPos(NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    pLens->ShowWindow(SW_SHOW);
    pLens->UpdateWindow();
    // Stored last, once the lens is complete. LensUpdater and the next LensMaker call find the
    // open lens through it.
    pView->SetLensWindow(pLens);
}
