// Context listeners: behaviours drawn over page content.
#include "Engine.h"
#include "ClassLib.h"
#include "PhaseWalk.h"

// Shared behaviour for things laid over page content that take mouse events, hold a page's capture
// and offer a popup menu. An event first passes EventBefore, which drops it while the listener is
// hidden or detached; the button handlers then ask IsInside before they act. Page, rectangle, hit
// test and text are placeholders here that report nothing, so clicks miss and no capture is taken
// until a derived class supplies them. Attached and visible are separate flags, and both must be
// set for events to arrive.
IMPLEMENT_SERIAL(CContextListener, CBehavior, 1)

BEGIN_MESSAGE_MAP(CContextListener, CBehavior)
    ON_UPDATE_COMMAND_UI(ID_CLISTENER_REMOVE, OnUpdateAlwaysEnabled)
    ON_UPDATE_COMMAND_UI(ID_CLISTENER_PROPERTIES, OnUpdateAlwaysEnabled)
END_MESSAGE_MAP()

CContextListener::CContextListener()
    : m_bAttached(FALSE), m_bVisible(TRUE), m_nEventMode(0)
{
    RegisterCommands();
}

CContextListener::CContextListener(CLayer& layer)
    : CBehavior(NULL, &layer), m_bAttached(FALSE), m_bVisible(TRUE), m_nEventMode(0)
{
    RegisterCommands();
    // The layer receives the object while a derived part is still unconstructed, so a virtual call
    // made on it from here reaches this class's version.
    layer.AddBehavior(this);
}

CContextListener::~CContextListener()
{
    DeregisterCmdMsg(ID_CLISTENER_REMOVE);
    DeregisterCmdMsg(ID_CLISTENER_PROPERTIES);
    // A page that this listener holds the capture of forgets it through the
    // link; the undo records that name it go (rule f of Engine.h).
    CCodexDoc* pDoc = GetDocument();
    // RemoveUndo is repeated for as long as it reports success, because more than one record may
    // name this listener.
    if (pDoc != NULL)
        while (pDoc->RemoveUndo(this))
            ;
    m_bAttached = FALSE;
}

void CContextListener::RegisterCommands()
{
    // The commands and menu 195 belong to the module of this class, whatever
    // class the object finally is.
    HINSTANCE hModule = GetResourceHandle(RUNTIME_CLASS(CContextListener));
    RegisterCmdMsg(ID_CLISTENER_REMOVE, hModule);
    RegisterCmdMsg(ID_CLISTENER_PROPERTIES, hModule);
}

void CContextListener::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

// Without a document, or when the document has no view zoom to give, the result is 100 by 100, so
// a caller can scale by it without a check of its own.
CSize CContextListener::GetZoom()
{
    CSize zoom(100, 100), lastZoom(100, 100);
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || !pDoc->GetViewZoom(zoom, lastZoom))
        return CSize(100, 100);
    return zoom;
}

CSize CContextListener::GetLastZoom()
{
    CSize zoom(100, 100), lastZoom(100, 100);
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || !pDoc->GetViewZoom(zoom, lastZoom))
        return CSize(100, 100);
    return lastZoom;
}

// The comparison uses the local form of the identifier, as the commands are registered per module.
// FALSE means that the choice was neither of the two commands.
BOOL CContextListener::HandlePopupID(UINT nID, POINT)
{
    switch (GetLocalID(nID))
    {
    case ID_CLISTENER_REMOVE:
        OnRemove();
        return TRUE;
    case ID_CLISTENER_PROPERTIES:
        OnProperties();
        return TRUE;
    default:
        return FALSE;
    }
}

CIDEGINodeMenu* CContextListener::GetMenuPopupIDEG()
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CContextListener));
    // The menu is looked up before it is loaded, so a module that lacks it yields NULL and no load
    // is attempted.
    if (::FindResourceA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_CLISTENER_POPUP),
                        RT_MENU) == NULL)
        return NULL;
    return LoadMenu(IDR_CLISTENER_POPUP, NULL);
}

BOOL CContextListener::EventBefore(CCodexEvent* pEvent)
{
    if (!m_bVisible || !m_bAttached)
        return FALSE;
    return CBehavior::EventBefore(pEvent);
}

BOOL CContextListener::OnLButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    UINT nPage = pDoc != NULL ? pDoc->GetPageNumber() : 0;
    if (pEvent->m_pPoint == NULL || !IsInside(*pEvent->m_pPoint, nPage))
        return FALSE;
    Prioritize();
    return TRUE;
}

BOOL CContextListener::OnRButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    UINT nPage = pDoc != NULL ? pDoc->GetPageNumber() : 0;
    if (pEvent->m_pPoint == NULL || !IsInside(*pEvent->m_pPoint, nPage))
        return FALSE;
    CPoint point = *pEvent->m_pPoint;
    HMENU hMenu = GetMenuPopup();
    // Zero stands for no choice and is what HandlePopupID receives when there is no menu.
    UINT nChoice = 0;
    if (hMenu != NULL)
    {
        nChoice = pDoc != NULL ? pDoc->TrackPopupMenu(hMenu, point, pEvent->m_pView)
                               : CCodexDoc::TrackMenu(hMenu, point);
        ::DestroyMenu(hMenu);   // the popup belongs to whoever asked for it
    }
    return HandlePopupID(nChoice, point);
}

// Also reached through the message that SetCapture makes up for the previous owner. UnsetCapture
// comes last and clears the page's owner only if that is still this listener.
BOOL CContextListener::OnCaptureChanged(CCodexEvent*)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
    {
        pDoc->SetViewCursor();
        pDoc->Format(0);
    }
    UnsetCapture();
    return TRUE;
}

// The listener is detached before the content is split and attached again in SplitAfter; the two
// join handlers do the same. In between, EventBefore refuses events.
BOOL CContextListener::SplitBefore(UINT, int, CIDEG*, CIDEG*)
{
    Remove();
    return FALSE;
}

BOOL CContextListener::SplitAfter(UINT, int, CIDEG*, CIDEG*)
{
    Attach();
    return FALSE;
}

BOOL CContextListener::JoinBefore(CIDEG*, int)
{
    Remove();
    return FALSE;
}

BOOL CContextListener::JoinAfter(CIDEG*, int)
{
    Attach();
    return FALSE;
}

void CContextListener::SetParentPage(CIDEGINodePage*)
{
}

CIDEGINodePage* CContextListener::GetParentPage()
{
    return NULL;
}

BOOL CContextListener::Appearance(CDC*, CIDEG*)
{
    return FALSE;
}

void CContextListener::Repaint()
{
    CCodexDoc* pDoc = GetDocument();
    if (m_bVisible && pDoc != NULL)
        pDoc->Repaint(NULL, 3);
}

CRect CContextListener::GetRect()
{
    return CRect(0, 0, 0, 0);
}

CString CContextListener::GetText()
{
    return CString();
}

void CContextListener::Attach()
{
    m_bAttached = TRUE;
}

void CContextListener::Remove()
{
    m_bAttached = FALSE;
}

BOOL CContextListener::IsAttached()
{
    return m_bAttached;
}

BOOL CContextListener::IsInside(CPoint, UINT)
{
    return FALSE;
}

BOOL CContextListener::IsInside(CIDEG*, int, int)
{
    return FALSE;
}

// Probes one unit inside the top left corner, so that the point does not lie on the edge: a
// rectangle starting at (10, 20) is looked up at (11, 21).
CIDEG* CContextListener::GetStartNode()
{
    CIDEGINodePage* pPage = GetParentPage();
    if (pPage == NULL)
        return NULL;
    CRect rect = GetRect();
    CPoint corner(rect.left + 1, rect.top + 1);
    return pPage->FindNode(&corner, 0);
}

void CContextListener::Show(BOOL bShow)
{
    m_bVisible = bShow;
}

BOOL CContextListener::IsShowing()
{
    return m_bVisible;
}

void CContextListener::Prioritize()
{
}

void CContextListener::OnRemove()
{
    // The capture goes first, while GetParentPage can still name the page; UnsetCapture does
    // nothing once the page is NULL.
    UnsetCapture();
    Remove();
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    pDoc->SetViewCursor();
    Repaint();
    // A record that already names this listener is handed to AddUndo again. Only when there is
    // none is a new one made and the document marked modified.
    CUndo* pRecord = pDoc->FindUndo(this);
    if (pRecord == NULL)
    {
        pRecord = new CUndoCListener(this);
        pDoc->SetModifiedFlag();
    }
    pDoc->AddUndo(pRecord);
}

void CContextListener::OnProperties()
{
}

void CContextListener::RasterOp(CDC* pDC, COLORREF colour, DWORD dwRop)
{
    if (pDC == NULL)
        return;
    CRect rect = GetRect();
    int nSaved = pDC->SaveDC();
    CBrush brush(colour);
    pDC->SelectObject(&brush);
    // Source and destination are the same area, so dwRop combines the pixels already there with
    // the brush, and no second bitmap is needed.
    pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), pDC, rect.left, rect.top, dwRop);
    // Restoring deselects the brush before its destructor runs; GDI does not delete a brush that
    // is still selected.
    pDC->RestoreDC(nSaved);
}

void CContextListener::Outline(CDC* pDC, COLORREF colour)
{
    if (pDC == NULL)
        return;
    CBrush brush(colour);
    CRect rect = GetRect();
    pDC->FrameRect(&rect, &brush);
}

void CContextListener::Underline(CDC*, COLORREF)
{
}

// Takes the page's capture for this listener. A previous owner without the persistent flag is told
// first, while it is still the owner, so its handler can release properly; a persistent one is
// replaced without notice.
void CContextListener::SetCapture()
{
    CIDEGINodePage* pPage = GetParentPage();
    if (pPage == NULL)
        return;
    CContextListener* pOwner = pPage->GetCaptureOwner();
    if (pOwner != NULL && pOwner != this &&
        !(pOwner->GetEventMode() & CLISTENER_CAPTURE_PERSISTENT))
    {
        MSG msg;
        memset(&msg, 0, sizeof(msg));
        msg.message = WM_CAPTURECHANGED;
        CCodexEvent event(&msg);
        pOwner->EventBefore(&event);
    }
    pPage->SetCaptureOwner(this);
}

void CContextListener::UnsetCapture()
{
    CIDEGINodePage* pPage = GetParentPage();
    // Only the current owner may release, so a late call from a former owner cannot take the
    // capture from its successor. The event mode is reset only in that case.
    if (pPage != NULL && pPage->GetCaptureOwner() == this)
    {
        m_nEventMode = 0;
        pPage->SetCaptureOwner(NULL);
    }
}
