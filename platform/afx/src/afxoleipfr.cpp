// In-place frames: the document's frame inside the container's window, its
// menu merged into the container's, its control bars in the container's
// frame, the resize bar, and the active-document view of a server document.
#include "afximpl.h"
#include <afxole.h>

// Runs a document's editing session inside a container's window. The frame needs m_lpFrame, and
// m_lpDocFrame if there is one, before BuildSharedMenu and CreateContainerFrames lend its popups
// and control bars to the container; DestroySharedMenu and DestroyContainerFrames take them back.
// Layout goes through the container, which may refuse the space, and the resize bar takes its
// hatched edge from the frame's own area. CDocObjectServer drives the same frame for active
// documents: its view calls become activation calls on the owning document, and its OLE commands
// are translated and routed through the frame, or the document when there is none.
IMPLEMENT_DYNCREATE(COleIPFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(COleDocIPFrameWnd, COleIPFrameWnd)
IMPLEMENT_DYNAMIC(COleResizeBar, CControlBar)
IMPLEMENT_DYNAMIC(CDocObjectServer, CCmdTarget)

namespace {

// A container's window (frame or document window) as a framework frame:
// attached, not subclassed, so the container keeps its window to itself.
// Its layout is a negotiation for border space with the container.
class COleCntrFrameWnd : public CFrameWnd
{
public:
    COleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame, LPOLEINPLACEUIWINDOW lpUIWindow)
        : m_pInPlaceFrame(pInPlaceFrame), m_lpUIWindow(lpUIWindow) {}

    void RecalcLayout(BOOL) override
    {
        // Both are needed: the window to lay the bars out in and the interface to ask for the
        // space.
        if (m_hWnd == NULL || m_lpUIWindow == NULL)
            return;
        CRect rcBorder;
        if (FAILED(m_lpUIWindow->GetBorder(&rcBorder)))
            return;
        // The room the bars want inside the container's border rectangle.
        CRect rcInside;
        // A query moves nothing; it only reports what the bars would leave over. With a border of
        // 0,0,800,600 and a toolbar 28 high at the top, rcInside is 0,28,800,600 and the widths
        // below are 0, 28, 0, 0.
        AfxRepositionBars(this, 0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &rcInside, &rcBorder);
        BORDERWIDTHS widths = { rcInside.left - rcBorder.left, rcInside.top - rcBorder.top,
                                rcBorder.right - rcInside.right,
                                rcBorder.bottom - rcInside.bottom };
        if (m_lpUIWindow->RequestBorderSpace(&widths) != S_OK)
            return;   // the container keeps its space: the bars stay hidden there
        // The space is claimed before the bars move into it, so that the container can first clear
        // its own tools and windows away. The second pass then really places the bars in the same
        // border rectangle.
        m_lpUIWindow->SetBorderSpace(&widths);
        AfxRepositionBars(this, 0, 0xFFFF, AFX_IDW_PANE_FIRST, reposNoPosLeftOver, NULL,
                          &rcBorder);
    }
    // The base class deletes the frame here. This one belongs to COleIPFrameWnd, and
    // DestroyContainerFrames deletes it, so a second delete must not happen.
    void PostNcDestroy() override {}

    COleIPFrameWnd* m_pInPlaceFrame;
    // Held without a reference of its own, so the interface has to outlive this object.
    LPOLEINPLACEUIWINDOW m_lpUIWindow;
};

} // namespace

// ---------------------------------------------------------------------------
// COleIPFrameWnd

BEGIN_MESSAGE_MAP(COleIPFrameWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

COleIPFrameWnd::COleIPFrameWnd()
    : m_pMainFrame(NULL), m_pDocFrame(NULL), m_lpFrame(NULL), m_lpDocFrame(NULL),
      m_hSharedMenu(NULL), m_hOleMenu(NULL), m_pServerDoc(NULL), m_bUIActive(FALSE)
{
    memset(&m_frameInfo, 0, sizeof(m_frameInfo));
    memset(&m_menuWidths, 0, sizeof(m_menuWidths));
}

COleIPFrameWnd::~COleIPFrameWnd()
{
    // The bars leave the container's windows first, then the menu. Both calls do nothing if that
    // part was never built or is already gone.
    DestroyContainerFrames();
    DestroySharedMenu();
}

int COleIPFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The document is known from the first message on.
    CCreateContext* pContext = (CCreateContext*)lpCreateStruct->lpCreateParams;
    // A document set beforehand is kept. One of another class gives NULL from the downcast, and
    // then there is no in-place menu.
    if (m_pServerDoc == NULL && pContext != NULL)
        m_pServerDoc = DYNAMIC_DOWNCAST(COleServerDoc, pContext->m_pCurrentDoc);
    return CFrameWnd::OnCreate(lpCreateStruct);
}

BOOL COleIPFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                               CCreateContext* pContext)
{
    // A child window: no menu of its own (the in-place menu is merged into
    // the container's) and no title; the accelerators are its own.
    if (!Create(NULL, NULL, dwDefaultStyle | WS_CHILD, rectDefault, pParentWnd, NULL, 0,
                pContext))
        return FALSE;
    // Without a resource ID, or when the table is not found, m_hAccelTable stays NULL and
    // PreTranslateMessage skips that step.
    if (nIDResource != 0)
    {
        HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_ACCELERATOR);
        m_hAccelTable = ::LoadAcceleratorsA(hInst, MAKEINTRESOURCEA(nIDResource));
    }
    return TRUE;
}

// The place for a derived frame to add its bars to the container's windows; the second frame is
// NULL when the container has no separate document window. Returning FALSE makes
// CreateContainerFrames undo everything.
BOOL COleIPFrameWnd::OnCreateControlBars(CFrameWnd*, CFrameWnd*)
{
    return TRUE;
}

HMENU COleIPFrameWnd::GetInPlaceMenu()
{
    // The menu is the template's and is shared by its documents, so callers may lend its popups
    // but never destroy it.
    CDocTemplate* pTemplate = m_pServerDoc != NULL ? m_pServerDoc->GetDocTemplate() : NULL;
    return pTemplate != NULL ? pTemplate->m_hMenuInPlaceServer : NULL;
}

void COleIPFrameWnd::RepositionFrame(LPCRECT lpPosRect, LPCRECT lpClipRect)
{
    if (lpPosRect == NULL || lpClipRect == NULL)
        return;
    // Kept as given, without the hatch, because GetRect of the document view returns m_rectPos.
    m_rectPos = *lpPosRect;
    m_rectClip = *lpClipRect;
    // The frame covers the object's place, widened by the resize bar's
    // hatch when there is one, and never beyond what the container shows.
    CRect rc = m_rectPos;
    // The style bit is read instead of calling IsWindowVisible, which would say no while a parent
    // is still hidden. For a place of 10,10,110,60 and a hatch of 4 the frame becomes 6,6,114,64,
    // so the view inside still fills exactly the object's place.
    CWnd* pBar = GetDlgItem(AFX_IDW_RESIZE_BAR);
    if (pBar != NULL && (pBar->GetStyle() & WS_VISIBLE))
        rc.InflateRect(COleResizeBar::s_nHatch, COleResizeBar::s_nHatch);
    CRect rcVisible;
    if (!rcVisible.IntersectRect(&rc, &m_rectClip))
        rcVisible = rc;
    MoveWindow(&rc, TRUE);
    RecalcLayout();
}

void COleIPFrameWnd::RecalcLayout(BOOL bNotify)
{
    CFrameWnd::RecalcLayout(bNotify);
}

BOOL COleIPFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // Escape leaves in-place editing (through the command, so that the
    // document or a view may take it first).
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_bUIActive)
    {
        // Sent, not posted, so the command has been handled by the time the key is reported as
        // used up.
        SendMessage(WM_COMMAND, ID_CANCEL_EDIT_SRVR, 0);
        return TRUE;
    }
    if (CFrameWnd::PreTranslateMessage(pMsg))
        return TRUE;
    if (m_hAccelTable != NULL && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST
        && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    // The container's own accelerators.
    if (m_bUIActive && m_lpFrame != NULL && pMsg->message >= WM_KEYFIRST
        && pMsg->message <= WM_KEYLAST)
        return ::OleTranslateAccelerator(m_lpFrame, &m_frameInfo, pMsg) == S_OK;
    return FALSE;
}

LRESULT COleIPFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam)
{
    // The bars in the container's frame update from here (that frame's
    // window is the container's and gets no framework messages).
    LRESULT l = CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
    // The bars are updated with this frame as the target, so their buttons ask this frame's
    // handlers and, through it, the view and the document.
    if (m_pMainFrame != NULL && m_pMainFrame->m_hWnd != NULL)
    {
        POSITION pos = m_pMainFrame->m_listControlBars.GetHeadPosition();
        while (pos != NULL)
        {
            CControlBar* pBar = (CControlBar*)m_pMainFrame->m_listControlBars.GetNext(pos);
            if (pBar->m_hWnd != NULL)
                pBar->OnUpdateCmdUI(this, (BOOL)wParam);
        }
    }
    return l;
}

namespace {

// A NULL menu has no popups, so nothing matches it.
BOOL IsPopupOf(HMENU hMenu, HMENU hPopup)
{
    int n = hMenu != NULL ? ::GetMenuItemCount(hMenu) : 0;
    for (int i = 0; i < n; ++i)
        if (::GetSubMenu(hMenu, i) == hPopup)
            return TRUE;
    return FALSE;
}

} // namespace

BOOL COleIPFrameWnd::BuildSharedMenu()
{
    // A second call is refused while a shared menu exists; the old one would otherwise be lost
    // along with its descriptor.
    if (m_lpFrame == NULL || m_hSharedMenu != NULL)
        return FALSE;
    HMENU hMenuIP = GetInPlaceMenu();
    m_hSharedMenu = ::CreateMenu();
    if (m_hSharedMenu == NULL)
        return FALSE;
    // Six counts, one for each group: File, Edit, Container, Object, Window and Help. The
    // container fills numbers 0, 2 and 4, and this frame fills 1, 3 and 5. If InsertMenus fails
    // they are cleared again, and the object's popups start at position 0.
    memset(&m_menuWidths, 0, sizeof(m_menuWidths));
    // The container's groups first (File, Container, Window)...
    if (FAILED(m_lpFrame->InsertMenus(m_hSharedMenu, &m_menuWidths)))
        memset(&m_menuWidths, 0, sizeof(m_menuWidths));
    // ...then ours: the in-place menu's popups, separators in its bar
    // moving on from the Edit group to the Object group and then Help.
    int nGroup = 1;
    int nCount = hMenuIP != NULL ? ::GetMenuItemCount(hMenuIP) : 0;
    for (int i = 0; i < nCount; ++i)
    {
        HMENU hPopup = ::GetSubMenu(hMenuIP, i);
        if (hPopup == NULL)
        {
            // Separators move the group from 1 to 3 to 5, and further ones leave it at 5, the last
            // index of the widths.
            if (nGroup < 5)
                nGroup += 2;
            continue;
        }
        char szText[128] = "";
        ::GetMenuStringA(hMenuIP, (UINT)i, szText, sizeof(szText), MF_BYPOSITION);
        // A popup goes after everything in the groups up to and including its own. With container
        // widths 1,0,2,0,1,0 the first Edit popup lands at 1 and the second, the Edit width now
        // being 1, at 2. If a separator follows, an Object popup lands at 1+2+2+0 = 5.
        UINT nPos = 0;
        for (int g = 0; g <= nGroup; ++g)
            nPos += (UINT)m_menuWidths.width[g];
        ::InsertMenuA(m_hSharedMenu, nPos, MF_BYPOSITION | MF_POPUP, (UINT_PTR)hPopup, szText);
        m_menuWidths.width[nGroup]++;
    }
    // Made after the last insertion, because the descriptor records the final widths. OLE uses it
    // to tell whose popup was opened and sends the object's menu messages to m_hWnd.
    m_hOleMenu = ::OleCreateMenuDescriptor(m_hSharedMenu, &m_menuWidths);
    m_lpFrame->SetMenu(m_hSharedMenu, m_hOleMenu, m_hWnd);
    return TRUE;
}

void COleIPFrameWnd::DestroySharedMenu()
{
    if (m_hSharedMenu == NULL)
        return;
    // Our popups belong to the template: out of the shared menu, not destroyed.
    HMENU hMenuIP = GetInPlaceMenu();
    // Goes backwards, since removing an item moves the later ones down. This has to come before
    // DestroyMenu, which destroys submenus along with the menu, and while the document can still
    // lead to its template's menu.
    for (int i = ::GetMenuItemCount(m_hSharedMenu) - 1; i >= 0; --i)
    {
        HMENU hPopup = ::GetSubMenu(m_hSharedMenu, i);
        if (hPopup != NULL && IsPopupOf(hMenuIP, hPopup))
            ::RemoveMenu(m_hSharedMenu, (UINT)i, MF_BYPOSITION);
    }
    // The container takes its own popups out in the same way before the menu is destroyed.
    if (m_lpFrame != NULL)
        m_lpFrame->RemoveMenus(m_hSharedMenu);
    ::DestroyMenu(m_hSharedMenu);
    m_hSharedMenu = NULL;
    if (m_hOleMenu != NULL)
    {
        ::OleDestroyMenuDescriptor(m_hOleMenu);
        m_hOleMenu = NULL;
    }
}

BOOL COleIPFrameWnd::CreateContainerFrames()
{
    // Refused when the frames already exist, so the container's windows are not attached twice.
    if (m_lpFrame == NULL || m_pMainFrame != NULL)
        return FALSE;
    HWND hWndFrame = NULL;
    if (FAILED(m_lpFrame->GetWindow(&hWndFrame)) || hWndFrame == NULL)
        return FALSE;
    m_pMainFrame = new COleCntrFrameWnd(this, m_lpFrame);
    m_pMainFrame->Attach(hWndFrame);
    HWND hWndDoc = NULL;
    // Some containers give no document window or return the frame window again. Then m_pDocFrame
    // stays NULL, and code that uses it has to test for that.
    if (m_lpDocFrame != NULL && SUCCEEDED(m_lpDocFrame->GetWindow(&hWndDoc)) && hWndDoc != NULL
        && hWndDoc != hWndFrame)
    {
        m_pDocFrame = new COleCntrFrameWnd(this, m_lpDocFrame);
        m_pDocFrame->Attach(hWndDoc);
    }
    // Bars that were added before the failure are destroyed with the frames, so the container's
    // windows are left without any of them.
    if (!OnCreateControlBars(m_pMainFrame, m_pDocFrame))
    {
        DestroyContainerFrames();
        return FALSE;
    }
    // The first layout negotiates the space; until it has run, the new bars have no room in the
    // container.
    m_pMainFrame->RecalcLayout();
    if (m_pDocFrame != NULL)
        m_pDocFrame->RecalcLayout();
    return TRUE;
}

void COleIPFrameWnd::DestroyContainerFrames()
{
    // The members are cleared before any window is destroyed, so messages sent during the teardown
    // find no half-dismantled frame, and a nested call has nothing to do.
    CFrameWnd* frames[2] = { m_pMainFrame, m_pDocFrame };
    m_pMainFrame = NULL;
    m_pDocFrame = NULL;
    for (CFrameWnd* pFrame : frames)
    {
        if (pFrame == NULL)
            continue;
        // The bars we put into the container's window go with the user interface.
        while (!pFrame->m_listControlBars.IsEmpty())
        {
            // Taken off the list before its window is destroyed, so every pass shortens the list
            // and the loop ends even for a bar without a window.
            CControlBar* pBar = (CControlBar*)pFrame->m_listControlBars.RemoveHead();
            if (pBar->m_hWnd != NULL)
                pBar->DestroyWindow();
        }
        // The window is the container's. Deleting a frame that is still attached would destroy it,
        // so the handle must be let go first.
        pFrame->Detach();
        delete pFrame;
    }
}

COleDocIPFrameWnd::COleDocIPFrameWnd() {}
COleDocIPFrameWnd::~COleDocIPFrameWnd() {}

// ---------------------------------------------------------------------------
// COleResizeBar

BEGIN_MESSAGE_MAP(COleResizeBar, CControlBar)
    ON_WM_PAINT()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

COleResizeBar::COleResizeBar() {}
COleResizeBar::~COleResizeBar() {}

BOOL COleResizeBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    m_dwStyle = 0;
    // The size is empty on purpose: OnSizeParent places the bar at the next layout.
    CRect rc(0, 0, 0, 0);
    return CWnd::Create(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(NULL, IDC_ARROW)),
                        NULL, dwStyle | WS_CHILD | WS_CLIPSIBLINGS, rc, pParentWnd, nID);
}

void COleResizeBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

CSize COleResizeBar::CalcFixedLayout(BOOL, BOOL)
{
    // Asks for no room in the usual way; the space it takes is cut from the layout rectangle in
    // OnSizeParent.
    return CSize(0, 0);
}

LRESULT COleResizeBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    // The bar lies under everything and keeps a hatched border around the rest.
    AFX_SIZEPARENTPARAMS* lpLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    // A hidden bar leaves the rectangle untouched, so the view then fills the whole frame.
    if (lpLayout == NULL || !(GetStyle() & WS_VISIBLE))
        return 0;
    // Copied before the rectangle shrinks, because the bar itself covers the full area. hDWP is
    // NULL when the layout is only being measured: nothing moves then, but the rectangle must
    // shrink all the same. With a hatch of 4, 0,0,200,100 leaves 4,4,196,96 for the others.
    CRect rc = lpLayout->rect;
    if (lpLayout->hDWP != NULL)
        AfxRepositionWindow(lpLayout, m_hWnd, &rc);
    ::InflateRect(&lpLayout->rect, -s_nHatch, -s_nHatch);
    return 0;
}

void COleResizeBar::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CBrush brush;
    brush.CreateHatchBrush(HS_BDIAGONAL, ::GetSysColor(COLOR_WINDOWFRAME));
    // The inner rectangle matches what OnSizeParent leaves to the other windows.
    CRect inner = rc;
    inner.DeflateRect(s_nHatch, s_nHatch);
    CRgn rgnOuter, rgnInner;
    rgnOuter.CreateRectRgnIndirect(&rc);
    rgnInner.CreateRectRgnIndirect(&inner);
    // Outer minus inner leaves just the border strip, so the hatch is never painted over the
    // middle.
    rgnOuter.CombineRgn(&rgnOuter, &rgnInner, RGN_DIFF);
    ::FillRgn(dc.m_hDC, (HRGN)rgnOuter.m_hObject, (HBRUSH)brush.m_hObject);
}

// ---------------------------------------------------------------------------
// CDocObjectServer: the document's view in an active-document container

BEGIN_INTERFACE_MAP(CDocObjectServer, CCmdTarget)
    INTERFACE_PART(CDocObjectServer, IID_IOleDocumentView, DocView)
    INTERFACE_PART(CDocObjectServer, IID_IOleCommandTarget, OleCommandTarget)
END_INTERFACE_MAP()

CDocObjectServer::CDocObjectServer(COleServerDoc* pOwner, LPOLEDOCUMENTSITE pDocSite)
    : m_pOwner(pOwner), m_pDocSite(pDocSite), m_pViewSite(NULL), m_bShown(FALSE)
{
    // The references to both sites are held until the destructor. The owner is held without one,
    // which is why ReleaseDocument has to break the link.
    if (m_pDocSite != NULL)
        m_pDocSite->AddRef();
}

CDocObjectServer::~CDocObjectServer()
{
    ReleaseDocument();
    if (m_pViewSite != NULL)
        m_pViewSite->Release();
    if (m_pDocSite != NULL)
        m_pDocSite->Release();
}

void CDocObjectServer::ReleaseDocument()
{
    // Cuts the link from both sides. The document's pointer is cleared only if it still names this
    // object, since it may already have a newer one. View calls that need the document then return
    // E_UNEXPECTED.
    if (m_pOwner != NULL && m_pOwner->m_pDocObjectServer == this)
        m_pOwner->m_pDocObjectServer = NULL;
    m_pOwner = NULL;
}

void CDocObjectServer::OnFinalRelease()
{
    // A container may drop its last reference without hiding the view first. The document is
    // deactivated while the site references are still held; the destructor releases them
    // afterwards.
    if (m_pOwner != NULL && m_bShown)
        m_pOwner->OnDeactivate();
    delete this;
}

IMPLEMENT_IUNKNOWN(CDocObjectServer, DocView)

STDMETHODIMP CDocObjectServer::XDocView::SetInPlaceSite(LPOLEINPLACESITE pIPSite)
{
    METHOD_PROLOGUE(CDocObjectServer, DocView)
    if (pThis->m_pOwner != NULL && pThis->m_pViewSite != pIPSite)
        pThis->m_pOwner->OnDeactivate();
    // The new site is referenced before the old one is released, so that passing the same site
    // again cannot destroy it in between. The document has already left the old site by then.
    if (pIPSite != NULL)
        pIPSite->AddRef();
    if (pThis->m_pViewSite != NULL)
        pThis->m_pViewSite->Release();
    pThis->m_pViewSite = pIPSite;
    pThis->m_bShown = FALSE;
    return S_OK;
}

STDMETHODIMP CDocObjectServer::XDocView::GetInPlaceSite(LPOLEINPLACESITE* ppIPSite)
{
    METHOD_PROLOGUE(CDocObjectServer, DocView)
    if (ppIPSite == NULL)
        return E_POINTER;
    *ppIPSite = pThis->m_pViewSite;
    // The caller receives a reference of its own and must release it. Having no site is not an
    // error: the result is then NULL with S_OK.
    if (*ppIPSite != NULL)
        (*ppIPSite)->AddRef();
    return S_OK;
}

STDMETHODIMP CDocObjectServer::XDocView::GetDocument(LPUNKNOWN* ppunk)
{
    METHOD_PROLOGUE(CDocObjectServer, DocView)
    if (ppunk == NULL)
        return E_POINTER;
    *ppunk = NULL;
    if (pThis->m_pOwner == NULL)
        return E_UNEXPECTED;
    // The query adds the reference that the caller must release.
    return (HRESULT)pThis->m_pOwner->ExternalQueryInterface(&IID_IUnknown, (void**)ppunk);
}

STDMETHODIMP CDocObjectServer::XDocView::SetRect(LPRECT prcView)
{
    METHOD_PROLOGUE(CDocObjectServer, DocView)
    if (prcView == NULL)
        return E_POINTER;
    // The frame exists only while the document is active in place, so a rectangle set before that
    // is refused and not remembered.
    if (pThis->m_pOwner == NULL || pThis->m_pOwner->m_pInPlaceFrame == NULL)
        return E_UNEXPECTED;
    // One rectangle serves as both position and clip, since an active document fills the whole
    // area it is given.
    pThis->m_pOwner->m_pInPlaceFrame->RepositionFrame(prcView, prcView);
    return S_OK;
}

STDMETHODIMP CDocObjectServer::XDocView::GetRect(LPRECT prcView)
{
    METHOD_PROLOGUE(CDocObjectServer, DocView)
    if (prcView == NULL)
        return E_POINTER;
    if (pThis->m_pOwner == NULL || pThis->m_pOwner->m_pInPlaceFrame == NULL)
        return E_UNEXPECTED;
    *prcView = pThis->m_pOwner->m_pInPlaceFrame->m_rectPos;
    return S_OK;
}

STDMETHODIMP CDocObjectServer::XDocView::SetRectComplex(LPRECT, LPRECT, LPRECT, LPRECT)
{
    return E_NOTIMPL;
}

STDMETHODIMP CDocObjectServer::XDocView::Show(BOOL fShow)
{
    METHOD_PROLOGUE(CDocObjectServer, DocView)
    if (pThis->m_pOwner == NULL)
        return E_UNEXPECTED;
    if (fShow)
    {
        // Showing activates in place without the menus and bars, hence FALSE; UIActivate passes
        // TRUE for those. Without a site there is no window to appear in.
        if (pThis->m_pViewSite == NULL
            || !pThis->m_pOwner->ActivateInPlace(FALSE, pThis->m_pViewSite))
            return E_FAIL;
        pThis->m_bShown = TRUE;
        return S_OK;
    }
    pThis->m_pOwner->OnDeactivate();
    pThis->m_bShown = FALSE;
    return S_OK;
}

STDMETHODIMP CDocObjectServer::XDocView::UIActivate(BOOL fUIActivate)
{
    METHOD_PROLOGUE(CDocObjectServer, DocView)
    if (pThis->m_pOwner == NULL)
        return E_UNEXPECTED;
    if (!fUIActivate)
    {
        // Only the menus and bars go. The view stays in place, and so m_bShown is left as it is.
        pThis->m_pOwner->OnDeactivateUI(FALSE);
        return S_OK;
    }
    if (pThis->m_pViewSite == NULL || !pThis->m_pOwner->ActivateInPlace(TRUE, pThis->m_pViewSite))
        return E_FAIL;
    // UI activation also shows the view, even without an earlier Show, and the final release has
    // to know that.
    pThis->m_bShown = TRUE;
    return S_OK;
}

STDMETHODIMP CDocObjectServer::XDocView::Open()
{
    return E_NOTIMPL;
}

STDMETHODIMP CDocObjectServer::XDocView::CloseView(DWORD)
{
    METHOD_PROLOGUE(CDocObjectServer, DocView)
    Show(FALSE);
    // Hiding comes first, while the site is still there to be left; afterwards the reference to it
    // is dropped. An error from Show for a missing document is ignored, so the site is released in
    // that case too.
    SetInPlaceSite(NULL);
    (void)pThis;
    return S_OK;
}

STDMETHODIMP CDocObjectServer::XDocView::SaveViewState(LPSTREAM)
{
    return E_NOTIMPL;
}

STDMETHODIMP CDocObjectServer::XDocView::ApplyViewState(LPSTREAM)
{
    return E_NOTIMPL;
}

STDMETHODIMP CDocObjectServer::XDocView::Clone(LPOLEINPLACESITE, LPOLEDOCUMENTVIEW* ppViewNew)
{
    // The out pointer is cleared even though cloning is not offered, so the caller never sees an
    // undefined value.
    if (ppViewNew != NULL)
        *ppViewNew = NULL;
    return E_NOTIMPL;
}

namespace {

// The platform's standard commands and the framework's command for each.
struct OleCmdMap
{
    DWORD nOleCmd;
    UINT nID;
};
// Commands outside this table are reported as unsupported. A new pair here is enough to make a
// command reachable from both QueryStatus and Exec.
const OleCmdMap kOleCommands[] = {
    { OLECMDID_OPEN, ID_FILE_OPEN },       { OLECMDID_NEW, ID_FILE_NEW },
    { OLECMDID_SAVE, ID_FILE_SAVE },       { OLECMDID_SAVEAS, ID_FILE_SAVE_AS },
    { OLECMDID_PRINT, ID_FILE_PRINT },     { OLECMDID_PRINTPREVIEW, ID_FILE_PRINT_PREVIEW },
    { OLECMDID_PAGESETUP, ID_FILE_PAGE_SETUP }, { OLECMDID_CUT, ID_EDIT_CUT },
    { OLECMDID_COPY, ID_EDIT_COPY },       { OLECMDID_PASTE, ID_EDIT_PASTE },
    { OLECMDID_UNDO, ID_EDIT_UNDO },       { OLECMDID_REDO, ID_EDIT_REDO },
    { OLECMDID_SELECTALL, ID_EDIT_SELECT_ALL }, { OLECMDID_CLEARSELECTION, ID_EDIT_CLEAR },
};

UINT CommandOf(DWORD nOleCmd)
{
    for (const OleCmdMap& m : kOleCommands)
        if (m.nOleCmd == nOleCmd)
            return m.nID;
    // 0 stands for no command, so no table entry may use it as its framework ID.
    return 0;
}

// Records what update handlers say of a command.
class COleCmdUI : public CCmdUI
{
public:
    // Enabled until a handler says otherwise: a command that has a handler but no update handler
    // counts as available.
    BOOL m_bEnabled = TRUE;
    BOOL m_bChecked = FALSE;
    // m_bEnableChanged records that some handler spoke at all, which QueryStatus uses to tell a
    // disabled command from an unknown one.
    void Enable(BOOL bOn) override { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
    void SetCheck(int nCheck) override { m_bChecked = nCheck != 0; }
    void SetRadio(BOOL bOn) override { m_bChecked = bOn; }
    void SetText(LPCTSTR) override {}
};

// The target that routes a command: the in-place frame, else the document.
CCmdTarget* RouteTarget(COleServerDoc* pDoc)
{
    if (pDoc == NULL)
        return NULL;
    // The frame comes first because its routing also reaches the active view; the document alone
    // would miss the commands that a view handles.
    if (pDoc->GetInPlaceFrame() != NULL)
        return pDoc->GetInPlaceFrame();
    return pDoc;
}

} // namespace

IMPLEMENT_IUNKNOWN(CDocObjectServer, OleCommandTarget)

STDMETHODIMP CDocObjectServer::XOleCommandTarget::QueryStatus(const GUID* pguidCmdGroup, ULONG cCmds,
                                                              OLECMD prgCmds[], OLECMDTEXT* pCmdText)
{
    METHOD_PROLOGUE(CDocObjectServer, OleCommandTarget)
    if (pguidCmdGroup != NULL)
        return OLECMDERR_E_UNKNOWNGROUP;
    if (prgCmds == NULL)
        return E_POINTER;
    // Tells the caller that no name or status text was written.
    if (pCmdText != NULL)
        pCmdText->cwActual = 0;
    CCmdTarget* pTarget = RouteTarget(pThis->m_pOwner);
    for (ULONG i = 0; i < cCmds; ++i)
    {
        // Zero means not supported, and it stays that way for an unknown command or when there is
        // no document.
        prgCmds[i].cmdf = 0;
        UINT nID = CommandOf(prgCmds[i].cmdID);
        if (nID == 0 || pTarget == NULL)
            continue;
        COleCmdUI state;
        state.m_nID = nID;
        AFX_CMDHANDLERINFO info;
        info.pTarget = NULL;
        // With a handler-info argument OnCmdMsg only reports whether a handler exists. Passing
        // NULL here would carry the command out, and a mere status query would print or save.
        BOOL bHandler = pTarget->OnCmdMsg(nID, CN_COMMAND, NULL, &info);
        pTarget->OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, NULL);
        // Neither a handler nor an update handler's word: the command is unknown to this document.
        if (!bHandler && !state.m_bEnableChanged)
            continue;
        prgCmds[i].cmdf = OLECMDF_SUPPORTED;
        // A plain handler gives supported and enabled, 1+2 = 3; a check mark adds 4 and makes it
        // 7. If an update handler disables the command, or enables one that has no handler, only 1
        // is left.
        if (state.m_bEnabled && bHandler)
            prgCmds[i].cmdf |= OLECMDF_ENABLED;
        if (state.m_bChecked)
            prgCmds[i].cmdf |= OLECMDF_LATCHED;
    }
    return S_OK;
}

STDMETHODIMP CDocObjectServer::XOleCommandTarget::Exec(const GUID* pguidCmdGroup, DWORD nCmdID,
                                                       DWORD, VARIANTARG*, VARIANTARG*)
{
    METHOD_PROLOGUE(CDocObjectServer, OleCommandTarget)
    if (pguidCmdGroup != NULL)
        return OLECMDERR_E_UNKNOWNGROUP;
    UINT nID = CommandOf(nCmdID);
    CCmdTarget* pTarget = RouteTarget(pThis->m_pOwner);
    if (nID == 0 || pTarget == NULL)
        return OLECMDERR_E_NOTSUPPORTED;
    COleCmdUI state;
    state.m_nID = nID;
    // The update handlers are asked again, since the state may have changed since the container's
    // last query, or it may never have asked. If none answers, the command counts as enabled.
    pTarget->OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, NULL);
    if (!state.m_bEnabled)
        return OLECMDERR_E_DISABLED;
    // This time no handler info is passed, so the command runs. FALSE means that nobody on the
    // route handled it.
    return pTarget->OnCmdMsg(nID, CN_COMMAND, NULL, NULL) ? S_OK : OLECMDERR_E_NOTSUPPORTED;
}
