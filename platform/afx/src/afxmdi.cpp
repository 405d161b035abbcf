// Multiple-document frames: the MDI client and its window menu, MDI
// activation, the active document type's menu on the menu bar, child frames
// created through the MDI client, window commands.
#include "afxdocimpl.h"

// Builds the multiple-document interface on the system's MDICLIENT window, which sits between the
// frame and its children. The frame creates the client, and children are created, activated and
// destroyed by messages to it. An activation comes back to the child as WM_MDIACTIVATE; the child
// then switches its view, the titles and the frame's menu bar. Commands and keys take the other
// way: the frame offers them to the active child before handling them itself. Handles and active
// states are asked of the client each time, so a client must exist before a child can be created.
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

// ---------------------------------------------------------------------------
// MDI frame

CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(NULL) {}
CMDIFrameWnd::~CMDIFrameWnd() {}

// The menu is remembered right after creation, before a child can put its own on the bar.
// OnUpdateFrameMenu of frame and child restore it from m_hMenuDefault when no child is active.
BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext)
{
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    // The menu shown while no child is active.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    return TRUE;
}

// Finds the popup to which the client appends its list of children. Popups are searched from the
// right for one holding an item in the window command range. Failing that, position decides: with
// File, Edit, View, Window and Help the count is 5, so index 3, Window, is taken. NULL means that
// the bar has no suitable popup or is no menu.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar)
{
    if (hMenuBar == NULL || !::IsMenu(hMenuBar))
        return NULL;
    int nCount = ::GetMenuItemCount(hMenuBar);
    for (int i = nCount - 1; i >= 0; i--)
    {
        HMENU hPopup = ::GetSubMenu(hMenuBar, i);
        if (hPopup == NULL)
            continue;
        int nItems = ::GetMenuItemCount(hPopup);
        for (int j = 0; j < nItems; j++)
        {
            UINT nID = ::GetMenuItemID(hPopup, j);
            if (nID >= AFX_IDM_WINDOW_FIRST && nID <= AFX_IDM_WINDOW_LAST)
                return hPopup;
        }
    }
    // By the user-interface rules: the one left of Help.
    return nCount >= 2 ? ::GetSubMenu(hMenuBar, nCount - 2) : NULL;
}

// A bar without a window popup is allowed: FromHandle then gives NULL, and GetSafeHmenu in
// CreateClient turns that into a NULL handle.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*)
{
    HMENU hWindowMenu = GetWindowMenuPopup(::GetMenu(m_hWnd));
    return CreateClient(lpcs, CMenu::FromHandle(hWindowMenu));
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT lpcs, CMenu* pWindowMenu)
{
    CLIENTCREATESTRUCT ccs;
    ccs.hWindowMenu = pWindowMenu->GetSafeHmenu();
    // The client numbers its children from this ID upwards and uses the same IDs for the entries
    // it adds to the window menu.
    ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
    // MDIS_ALLCHILDSTYLES makes the client take the children's styles as given.
    // CMDIChildWnd::Create relies on it to make a child without WS_VISIBLE.
    DWORD dwStyle = WS_VISIBLE | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES;
    // Scroll bars of the frame belong to the client.
    if (lpcs->style & (WS_HSCROLL | WS_VSCROLL))
    {
        dwStyle |= lpcs->style & (WS_HSCROLL | WS_VSCROLL);
        // Taken off the frame, or both windows would show bars. SWP_FRAMECHANGED makes the system
        // work out the frame's border area again.
        ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0, SWP_NOREDRAW | SWP_FRAMECHANGED);
    }
    // Created with no size, as placing it is the layout's work. The structure behind the last
    // argument is read during this call, so a local one is enough.
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", NULL, dwStyle, 0, 0, 0, 0,
                                        m_hWnd, (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST,
                                        AfxGetInstanceHandle(), (LPVOID)&ccs);
    if (m_hWndMDIClient == NULL)
        return FALSE;
    ::BringWindowToTop(m_hWndMDIClient);
    return TRUE;
}

// A frame's default handling has to go through DefFrameProc with the client's handle, otherwise
// the window list, the child system menus and focus passing stop working. The handle is still NULL
// for messages that arrive before CreateClient.
LRESULT CMDIFrameWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, nMsg, wParam, lParam);
}

void CMDIFrameWnd::OnSize(UINT nType, int, int)
{
    // Not the default: it would lay the client over the control bars.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

// Returns the active child only if it is a permanent CMDIChildWnd object of this thread, else
// NULL. Callers use NULL as "no child is active", so each has to test for it.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (m_hWndMDIClient == NULL)
    {
        if (pbMaximized != NULL)
            *pbMaximized = FALSE;
        return NULL;
    }
    // The client writes the maximised state through the pointer in lParam; a NULL pointer just
    // means that nobody asks.
    HWND hWnd = (HWND)::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)pbMaximized);
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == NULL || !pWnd->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
        return NULL;
    CMDIChildWnd* pChild = (CMDIChildWnd*)pWnd;
    // The last child hidden is still the client's active one, but not ours.
    if (pChild->m_bPseudoInactive && (pChild->GetStyle() & WS_VISIBLE) == 0)
    {
        if (pbMaximized != NULL)
            *pbMaximized = FALSE;
        return NULL;
    }
    return pChild;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pWndActivate->GetSafeHwnd(), 0);
}

void CMDIFrameWnd::MDIIconArrange() { ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
void CMDIFrameWnd::MDIMaximize(CWnd* pWnd)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, (WPARAM)pWnd->GetSafeHwnd(), 0);
}
void CMDIFrameWnd::MDINext() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDIRestore(CWnd* pWnd)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, (WPARAM)pWnd->GetSafeHwnd(), 0);
}
// Gives back the menu that was on the bar before. The wrapper may be a temporary one, freed at
// idle time, so it must not be kept. A null frame menu leaves the bar's menu as it is. The bar is
// not redrawn here; that needs DrawMenuBar.
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu)
{
    return CMenu::FromHandle((HMENU)::SendMessage(m_hWndMDIClient, WM_MDISETMENU,
                                                  (WPARAM)pFrameMenu->GetSafeHmenu(),
                                                  (LPARAM)pWindowMenu->GetSafeHmenu()));
}
void CMDIFrameWnd::MDITile() { ::SendMessage(m_hWndMDIClient, WM_MDITILE, 0, 0); }
void CMDIFrameWnd::MDICascade() { ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void CMDIFrameWnd::MDITile(int nType) { ::SendMessage(m_hWndMDIClient, WM_MDITILE, (WPARAM)nType, 0); }
void CMDIFrameWnd::MDICascade(int nType)
{
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, (WPARAM)nType, 0);
}

// Falls back to the frame itself, so the result is not NULL even with no child open.
CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* pActiveChild = MDIGetActive();
    return pActiveChild != NULL ? (CFrameWnd*)pActiveChild : (CFrameWnd*)this;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // CMDIChildWnd::DestroyWindow clears this style for a while to silence the updates that a
    // destruction sets off.
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CMDIChildWnd* pActiveChild = MDIGetActive();
    CDocument* pDocument = GetActiveDocument();
    // A maximised child shows its document in the frame's caption itself.
    if (bAddToTitle && pActiveChild != NULL && (pActiveChild->GetStyle() & WS_MAXIMIZE) == 0
        && (pDocument != NULL || (pDocument = pActiveChild->GetActiveDocument()) != NULL))
        UpdateFrameTitleForDocument(pDocument->GetTitle());
    else
    {
        // Reached for a maximised child, for no child or document, and when nothing is to be
        // added. The child's own title is used if there is one; an empty title is passed on as
        // NULL.
        CString strTitle;
        if (pActiveChild != NULL)
            strTitle = pActiveChild->GetTitle();
        UpdateFrameTitleForDocument(strTitle.IsEmpty() ? NULL : (LPCTSTR)strTitle);
    }
}

// With an active child the choice is the child's, which may prefer its document's menu. Otherwise
// the given menu, or the default one, goes to the client together with its window popup. The
// client changes the menu without redrawing it, hence the DrawMenuBar at the end.
void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    CMDIChildWnd* pActiveWnd = MDIGetActive();
    if (pActiveWnd != NULL)
        pActiveWnd->OnUpdateFrameMenu(TRUE, pActiveWnd, hMenuAlt);
    else
    {
        if (hMenuAlt == NULL)
            hMenuAlt = m_hMenuDefault;
        ::SendMessage(m_hWndMDIClient, WM_MDISETMENU, (WPARAM)hMenuAlt,
                      (LPARAM)GetWindowMenuPopup(hMenuAlt));
    }
    DrawMenuBar();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active child (its view, document and frame), then this frame and
    // the application.
    CMDIChildWnd* pActiveChild = MDIGetActive();
    if (pActiveChild != NULL
        && AfxRouteThroughMDIChild(pActiveChild, nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CFrameWnd::OnCommand(wParam, lParam))
        return TRUE;
    // The window list and the system menu of a maximised child are the
    // client's.
    HWND hWndCtrl = (HWND)lParam;
    // Menu commands carry no control handle. The mask picks IDs with all four top bits set:
    // SC_CLOSE, 0xF060, passes, while 0x8003 gives 0x8000 and does not.
    if (hWndCtrl == NULL && (LOWORD(wParam) & 0xf000) == 0xf000)
    {
        // DefFrameProc forwards the command to the client or the maximised child. Its result says
        // nothing about handling, so the command simply counts as done.
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

// The order decides who wins a key: the window's own filters, the active child's accelerators,
// this frame's table, and last the MDI system keys such as Ctrl+F4 and Ctrl+F6. A step that takes
// the message ends the search, so a document type can redefine a key of the frame.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    CMDIChildWnd* pActiveChild = MDIGetActive();
    // The active child's accelerators first (translated for this frame).
    if (pActiveChild != NULL && pActiveChild->PreTranslateMessage(pMsg))
        return TRUE;
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
    {
        if (m_hAccelTable != NULL && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
            return TRUE;
        // The system keys are tried here only while no view is active, and only for key presses,
        // not for releases or characters.
        if (GetActiveView() == NULL && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN)
            && m_hWndMDIClient != NULL && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
            return TRUE;
    }
    return FALSE;
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(MDIGetActive() != NULL);
}

// One handler serves the four arranging commands. FALSE for another ID lets the command go on to
// further handlers.
BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID)
{
    switch (nID)
    {
    case ID_WINDOW_ARRANGE:
        ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
        break;
    case ID_WINDOW_CASCADE:
        ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
        break;
    case ID_WINDOW_TILE_HORZ:
        ::SendMessage(m_hWndMDIClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
        break;
    case ID_WINDOW_TILE_VERT:
        ::SendMessage(m_hWndMDIClient, WM_MDITILE, MDITILE_VERTICAL, 0);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// Opens one more frame on the document of the active child. The template has to create the frame
// first and then run the initial update, which needs the finished views. Without a document or
// template, or when creation fails, the user gets the failure message and nothing else changes.
void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* pActiveChild = MDIGetActive();
    CDocument* pDocument = pActiveChild != NULL ? pActiveChild->GetActiveDocument() : NULL;
    if (pDocument == NULL || pDocument->GetDocTemplate() == NULL)
    {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    CDocTemplate* pTemplate = pDocument->GetDocTemplate();
    // The active child is passed as the frame to model the new one on.
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDocument, pActiveChild);
    if (pFrame == NULL)
    {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    pTemplate->InitialUpdateFrame(pFrame, pDocument);
}

LRESULT CMDIFrameWnd::OnCommandHelp(WPARAM wParam, LPARAM lParam)
{
    // The active child knows best what help is wanted.
    CMDIChildWnd* pActiveChild = MDIGetActive();
    // Help with a given context, or asked for while a menu is being tracked, is not the child's
    // business and goes straight to the base class. A child that answers zero leaves the request
    // to it too.
    if (lParam == 0 && pActiveChild != NULL && !IsTracking()
        && pActiveChild->SendMessage(WM_COMMANDHELP, wParam, 0))
        return TRUE;
    return CFrameWnd::OnCommandHelp(wParam, lParam);
}

// Bypasses the base class, because DefFrameProc opens the active child's system menu on
// Alt+hyphen.
LRESULT CMDIFrameWnd::OnMenuChar(WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(WM_MENUCHAR, wParam, lParam);
}

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_SIZE()
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_MENUCHAR, OnMenuChar)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// MDI child

CMDIChildWnd::CMDIChildWnd() : m_hMenuShared(NULL), m_bPseudoInactive(FALSE) {}
// The shared menu belongs to the document template, so it is not destroyed with a child.
CMDIChildWnd::~CMDIChildWnd() {}

// Only a permanent frame object will do, since a temporary wrapper is a plain CWnd and the cast
// would be wrong. NULL is an ordinary answer that callers check for.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame()
{
    // Parent: the MDI client; its parent: the frame.
    HWND hWndClient = ::GetParent(m_hWnd);
    HWND hWndFrame = hWndClient != NULL ? ::GetParent(hWndClient) : NULL;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWndFrame);
    return pWnd != NULL && pWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? (CMDIFrameWnd*)pWnd : NULL;
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // MDI children have to be child windows, whatever style the caller chose.
    cs.style |= WS_CHILD;
    return CFrameWnd::PreCreateWindow(cs);
}

// Goes through WM_MDICREATE instead of CreateWindowEx, so that the client knows the child from the
// start. The window is made hidden, then shown and activated as the wanted style says. Without a
// parent argument the thread's main window is used, provided it is an MDI frame.
BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
    if (pParentWnd == NULL)
    {
        CWinThread* pThread = AfxGetThread();
        CWnd* pMainWnd = pThread != NULL ? pThread->m_pMainWnd : NULL;
        if (pMainWnd == NULL || !pMainWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
            return FALSE;
        pParentWnd = (CMDIFrameWnd*)pMainWnd;
    }
    if (pParentWnd->m_hWndMDIClient == NULL)
        return FALSE;

    // PreCreateWindow works on this structure, so the request is first put into it. Only the
    // fields copied to the MDI record below reach the client; changes to the parent, menu or
    // extended style have no effect.
    CREATESTRUCT cs;
    memset(&cs, 0, sizeof(cs));
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = pParentWnd->m_hWnd;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = (LPVOID)pContext;
    // No window means no WM_NCDESTROY, so the object's cleanup is run by hand. The object may be
    // gone afterwards and must not be touched.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }
    m_strTitle = lpszWindowName != NULL ? lpszWindowName : "";

    // Created through the MDI client, always hidden at first.
    MDICREATESTRUCTA mcs;
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.hOwner = cs.hInstance;
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // The two styles are held back here and applied from cs.style after creation, when the window
    // is complete.
    mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    mcs.lParam = (LPARAM)cs.lpCreateParams;
    // The hook ties the new handle to this object while the window is being created. It must be in
    // place before the client is called, so that WM_CREATE already reaches OnCreate.
    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();   // nothing was created: the object goes
    if (hWnd == NULL)
        return FALSE;

    if (cs.style & WS_VISIBLE)
    {
        ::BringWindowToTop(hWnd);
        if (cs.style & WS_MINIMIZE)
            ShowWindow(SW_SHOWMINIMIZED);
        else if (cs.style & WS_MAXIMIZE)
            ShowWindow(SW_SHOWMAXIMIZED);
        else
            ShowWindow(SW_SHOWNORMAL);
        // Activation follows showing, and the list in the window menu is refreshed last so that it
        // includes the new child.
        pParentWnd->MDIActivate(this);
        ::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    }
    return TRUE;
}

// Prepares the child from a resource ID: help ID, borrowed menu and accelerators, title and window
// class. The menu must be known before Create, because creation can already activate the child and
// put that menu on the bar.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    dwDefaultStyle |= WS_CHILD;
    dwDefaultStyle &= ~WS_POPUP;
    // Menu and accelerators are the document template's, shared by all its
    // frames.
    if (pContext != NULL && pContext->m_pNewDocTemplate != NULL
        && pContext->m_pNewDocTemplate->IsKindOf(RUNTIME_CLASS(CMultiDocTemplate)))
    {
        CMultiDocTemplate* pTemplate = (CMultiDocTemplate*)pContext->m_pNewDocTemplate;
        m_hMenuShared = pTemplate->m_hMenuShared;
        m_hAccelTable = pTemplate->m_hAccelTable;
    }
    CString strFullString, strTitle;
    // The title is the first part of the resource string; with no such string it stays empty.
    if (strFullString.LoadString(nIDResource))
        AfxExtractSubString(strTitle, strFullString, 0);
    CWnd* pParent = pParentWnd;
    // A parent of another type is refused before the cast. NULL passes and makes Create look for
    // the main window.
    if (pParent != NULL && !pParent->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        return FALSE;
    return Create(GetIconWndClass(dwDefaultStyle, nIDResource), strTitle, dwDefaultStyle,
                  rectDefault, (CMDIFrameWnd*)pParent, pContext);
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // The MDI client passes the context inside its own record.
    MDICREATESTRUCTA* pMcs = (MDICREATESTRUCTA*)lpcs->lpCreateParams;
    // This is the pointer that Create stored in the lParam of its MDI record.
    CCreateContext* pContext = pMcs != NULL ? (CCreateContext*)pMcs->lParam : NULL;
    return OnCreateHelper(lpcs, pContext);
}

// DefMDIChildProc must see what the class leaves unhandled, as it does the child's part in
// activation, maximising and moving between children.
LRESULT CMDIChildWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefMDIChildProcA(m_hWnd, nMsg, wParam, lParam);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (m_hWnd == NULL)
        return FALSE;
    // The frame's caption must not flicker through the destruction.
    CMDIFrameWnd* pFrameWnd = GetMDIFrame();
    // Handle and style are kept in locals because this object may delete itself during MDIDestroy;
    // no member is used after that call.
    HWND hWndFrame = pFrameWnd != NULL ? pFrameWnd->m_hWnd : NULL;
    LONG lStyle = hWndFrame != NULL ? ::GetWindowLongA(hWndFrame, GWL_STYLE) : 0;
    if (hWndFrame != NULL)
        ::SetWindowLongA(hWndFrame, GWL_STYLE, lStyle & ~FWS_ADDTOTITLE);
    MDIDestroy();
    // The frame may have gone as well. If it is still there, its style comes back and the caption
    // is updated once, for the child active now.
    if (hWndFrame != NULL && ::IsWindow(hWndFrame))
    {
        ::SetWindowLongA(hWndFrame, GWL_STYLE, lStyle);
        pFrameWnd->OnUpdateFrameTitle(TRUE);
    }
    return TRUE;
}

// The client has to do the destroying: it then activates another child and drops this one from the
// window menu, which a plain DestroyWindow call would skip.
void CMDIChildWnd::MDIDestroy()
{
    HWND hWndClient = ::GetParent(m_hWnd);
    ::SendMessage(hWndClient, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIActivate()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIACTIVATE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIMaximize()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIMAXIMIZE, (WPARAM)m_hWnd, 0);
}

void CMDIChildWnd::MDIRestore()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, (WPARAM)m_hWnd, 0);
}

// Shows or hides the child and keeps the client's idea of the active child in step with it. A
// command of -1 asks for a fitting state: maximised if the active child or this one is, minimised
// if this one is. Otherwise -1 goes on to the base class.
void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    BOOL bVisibleThen = (GetStyle() & WS_VISIBLE) != 0;
    CMDIFrameWnd* pFrameWnd = GetMDIFrame();
    if (pFrameWnd == NULL)
        return;
    if (nCmdShow == -1)
    {
        // Maximised like the child active before it.
        BOOL bMaximized = FALSE;
        pFrameWnd->MDIGetActive(&bMaximized);
        DWORD dwStyle = GetStyle();
        if (bMaximized || (dwStyle & WS_MAXIMIZE))
            nCmdShow = SW_SHOWMAXIMIZED;
        else if (dwStyle & WS_MINIMIZE)
            nCmdShow = SW_SHOWMINIMIZED;
    }
    CFrameWnd::ActivateFrame(nCmdShow);
    if (GetStyle() & WS_VISIBLE)
        pFrameWnd->MDIActivate(this);
    ::SendMessage(pFrameWnd->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);

    // Hiding the active child leaves the client's activation on it: give it
    // to the next child, or mark this one inactive.
    BOOL bVisibleNow = (GetStyle() & WS_VISIBLE) != 0;
    // Only a change between hidden and visible needs the activation repaired.
    if (bVisibleNow == bVisibleThen)
        return;
    if (!bVisibleNow)
    {
        HWND hWnd = (HWND)::SendMessage(pFrameWnd->m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0);
        // Another child is active already, so hiding this one changed nothing for the frame.
        if (hWnd != m_hWnd)
            return;
        pFrameWnd->MDINext();
        hWnd = (HWND)::SendMessage(pFrameWnd->m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0);
        // MDINext came back to this child, so no other one could take over. It is told of a
        // deactivation that the client never sent.
        if (hWnd == m_hWnd)
        {
            OnMDIActivate(FALSE, NULL, this);
            // Must come after the call, because OnMDIActivate clears the flag. While it is set and
            // the child hidden, MDIGetActive reports no child; showing the child again activates
            // it.
            m_bPseudoInactive = TRUE;
        }
    }
    else if (m_bPseudoInactive)
        OnMDIActivate(TRUE, this, NULL);
}

// Both children involved get the same message. Going from A to B, A finds B's handle in lParam and
// takes it as deactivation, while B finds its own and takes it as activation. When the last child
// goes, lParam is NULL, and so is the activated window passed on.
LRESULT CMDIChildWnd::OnMDIActivateMsg(WPARAM wParam, LPARAM lParam)
{
    // The default comes first, so the client side is settled before titles and menus are worked
    // out from it.
    LRESULT lResult = Default();
    HWND hWndDeactivate = (HWND)wParam, hWndActivate = (HWND)lParam;
    OnMDIActivate(hWndActivate == m_hWnd, CWnd::FromHandle(hWndActivate),
                  CWnd::FromHandle(hWndDeactivate));
    return lResult;
}

// Carries an activation through to the view, the titles and the menu, in that order. A view losing
// its frame is told before the titles change, one gaining it afterwards.
void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*)
{
    m_bPseudoInactive = FALSE;
    CView* pActiveView = GetActiveView();
    if (!bActivate && pActiveView != NULL)
        pActiveView->OnActivateView(FALSE, pActiveView, pActiveView);

    // FALSE only when this child goes and no other follows, which takes the document's name off
    // the frame.
    OnUpdateFrameTitle(bActivate || pActivateWnd != NULL);

    CMDIFrameWnd* pFrame = GetMDIFrame();
    // While another top-level window is active the view is left alone; it must not act as active
    // in a frame that is not.
    if (bActivate && pActiveView != NULL && pFrame != NULL
        && CWnd::GetActiveWindow() == (CWnd*)pFrame)
        pActiveView->OnActivateView(TRUE, pActiveView, pActiveView);

    // The document type's menu comes with its frame.
    OnUpdateFrameMenu(bActivate, pActivateWnd, NULL);
    if (pFrame != NULL)
        pFrame->DrawMenuBar();
}

// Picks a menu in the order given, document's, template's. An activated child puts it on the bar;
// one leaving without a successor restores the frame's default. In the remaining cases, a switch
// to another child or no menu at all, just the window list is refreshed. Redrawing the bar is left
// to the callers.
void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt)
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame == NULL)
        return;
    if (hMenuAlt == NULL && bActivate)
    {
        CDocument* pDoc = GetActiveDocument();
        if (pDoc != NULL)
            hMenuAlt = pDoc->GetDefaultMenu();
    }
    if (hMenuAlt == NULL)
        hMenuAlt = m_hMenuShared;

    if (hMenuAlt != NULL && bActivate)
        ::SendMessage(pFrame->m_hWndMDIClient, WM_MDISETMENU, (WPARAM)hMenuAlt,
                      (LPARAM)pFrame->GetWindowMenuPopup(hMenuAlt));
    else if (hMenuAlt != NULL && !bActivate && pActivateWnd == NULL)
        // The last child went: the frame's own menu again.
        ::SendMessage(pFrame->m_hWndMDIClient, WM_MDISETMENU, (WPARAM)pFrame->m_hMenuDefault,
                      (LPARAM)pFrame->GetWindowMenuPopup(pFrame->m_hMenuDefault));
    else
        ::SendMessage(pFrame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
}

// Updates the frame's caption first, then the child's own. The two are governed by separate style
// bits, so the frame is updated even if this child keeps a fixed title.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame != NULL)
        pFrame->OnUpdateFrameTitle(bAddToTitle);
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    if (bAddToTitle)
    {
        CDocument* pDocument = GetActiveDocument();
        // Without a document the title given to Create is used.
        AfxSetWindowTextIfChanged(this, AfxWithWindowNumber(
                                            pDocument != NULL ? (LPCTSTR)pDocument->GetTitle()
                                                              : (LPCTSTR)m_strTitle,
                                            m_nWindow));
    }
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Children have no menu bar: their accelerators act for the MDI frame.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
    {
        HACCEL hAccel = GetDefaultAccelerator();
        CMDIFrameWnd* pFrame = GetMDIFrame();
        // The command is sent to the frame, whose OnCmdMsg offers it to the active child first, so
        // it still finds the handlers of this child's view and document.
        return hAccel != NULL && pFrame != NULL
            && ::TranslateAcceleratorA(pFrame->m_hWnd, hAccel, pMsg);
    }
    return FALSE;
}

// A click into an inactive child activates it, unless the base class refused activation. The check
// against the active child avoids a needless round of activation messages.
int CMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    int nResult = CFrameWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT)
        return nResult;
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame != NULL && pFrame->MDIGetActive() != this)
        MDIActivate();
    return nResult;
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy)
{
    // The default keeps the MDI client's bookkeeping of maximised children.
    Default();
    // A minimised child has no client area worth arranging.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
    (void)cx;
    (void)cy;
}

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMsg)
END_MESSAGE_MAP()
