// The main frame, the child frame with its fixed splitter, and the page
// strip that stands in the page bar's column.
#include "Frames.h"
#include "CodexView.h"
#include "Engine.h"
#include "ClassLib.h"
#include <MessageBroker.h>
#include <afxpriv.h>
#include <vector>
#include <algorithm>

#include "../../resources/include/ViewerRes.h"

namespace
{
// Registering and deregistering the toolbar text command both take their module handle from here,
// so the two calls name the same module.
HINSTANCE ClassLibResources()
{
    return GetResourceHandle(RUNTIME_CLASS(CMainFrame));
}

// The short text of a command: its string after the first line feed.
CString ButtonText(UINT nCommand)
{
    CString text;
    if (!text.LoadString(nCommand))
        return CString();
    int n = text.Find('\n');
    // "Show button text\nText" gives "Text", and a string without a line feed is used whole.
    // CMainFrame::GetMessageString takes the other half, the part before the line feed.
    return n >= 0 ? text.Mid(n + 1) : text;
}

// The page bar's starting width and the least width at which its column is still shown.
const int kPageBarWidth = 145;
const int kPageBarMin = 100;
// Thumbnails follow each other at a pitch of 100 + 8 = 108 pixels. CPageStrip::OnPaint and
// OnLButtonDown both work from these two constants, so drawing and hit testing stay in step.
const int kThumb = 100;
const int kThumbGap = 8;
} // namespace

// ---------------------------------------------------------------------------
// The frame toolbar

IMPLEMENT_DYNAMIC(CFrameToolBar, CToolBar)

void CFrameToolBar::ShowText(BOOL bShow)
{
    // AppendButton reads this flag too, to decide whether a new button gets its text at once.
    m_bTextShown = bShow;
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    int n = ctrl.GetButtonCount();
    for (int i = 0; i < n; i++)
    {
        UINT nID = GetItemID(i);
        if (nID != ID_SEPARATOR)
            SetButtonText(i, bShow ? (LPCTSTR)ButtonText(nID) : "");
    }
    CSize image = GetImageSize();
    // MFC wants a button at least 7 pixels wider and 6 higher than its image. A 16 by 15 image
    // gives 23 by 22 without text; with text the width rises to the floor of 60 and the height to
    // 37.
    SetSizes(CSize(bShow ? std::max((int)image.cx + 7, 60) : image.cx + 7, bShow ? image.cy + 22 : image.cy + 7),
             image);
}

// Adds a button at the right end and returns FALSE if the image or the button cannot be added. The
// bitmap and the text come from the resources in force, so the caller must have switched to the
// right module first.
BOOL CFrameToolBar::AppendButton(UINT nBitmapID, UINT nCommand, UINT nTextID)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    int nImage = ctrl.AddBitmap(1, nBitmapID);
    if (nImage < 0)
        return FALSE;
    CString text;
    text.LoadString(nTextID);
    TBBUTTON button;
    memset(&button, 0, sizeof(button));
    button.iBitmap = nImage;
    button.idCommand = (int)nCommand;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_BUTTON;
    // Minus one means no string yet. If texts are hidden now, ShowText supplies one later from the
    // command's own string instead of from nTextID.
    button.iString = -1;
    if (!ctrl.AddButtons(1, &button))
        return FALSE;
    int nIndex = ctrl.GetButtonCount() - 1;
    if (m_bTextShown)
        SetButtonText(nIndex, text);
    return TRUE;
}

void CFrameToolBar::DeleteCommand(UINT nCommand)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    // Runs from the end because a deletion moves the later buttons down by one; going forward
    // would skip the neighbour of a deleted button. A command that is not on the bar changes
    // nothing.
    for (int i = ctrl.GetButtonCount() - 1; i >= 0; i--)
        if (GetItemID(i) == nCommand)
            ctrl.DeleteButton(i);
}

// Saves or restores the order of the buttons as an array of DWORD commands in one binary value; a
// NULL name means the key's default value. Only the order is stored: images, states and styles
// come from the buttons on the bar, so the bar must be complete before a restore.
void CFrameToolBar::Persist(HKEY hKey, LPCTSTR lpszValue, BOOL bRestore)
{
    CToolBarCtrl& ctrl = GetToolBarCtrl();
    int n = ctrl.GetButtonCount();
    std::vector<TBBUTTON> buttons((size_t)n);
    for (int i = 0; i < n; i++)
        ctrl.GetButton(i, &buttons[(size_t)i]);
    if (bRestore)
    {
        // The stored order of commands (0 a separator); ignored unless every
        // stored command is a button of this toolbar.
        DWORD type = 0, size = 0;
        // The first query only asks for type and size. Ten buttons make 40 bytes; an empty value,
        // a size that is not a multiple of 4 or more than 1024 entries is ignored.
        if (::RegQueryValueExA(hKey, lpszValue, NULL, &type, NULL, &size) != ERROR_SUCCESS ||
            type != REG_BINARY || size % sizeof(DWORD) != 0 || size == 0 || size > 1024 * sizeof(DWORD))
            return;
        std::vector<DWORD> ids(size / sizeof(DWORD));
        // If the value has grown since the first query, this one fails and the bar stays as it is.
        if (::RegQueryValueExA(hKey, lpszValue, NULL, &type, (BYTE*)ids.data(), &size) != ERROR_SUCCESS)
            return;
        std::vector<TBBUTTON> order;
        for (DWORD id : ids)
        {
            // Each match is taken out of buttons below, so a command stored twice is not found the
            // second time and the whole restore is dropped. With A, B, C on the bar and C, 0, A
            // stored, the result is C, a separator, A; B disappears because the stored order
            // leaves it out.
            auto it = buttons.begin();
            for (; it != buttons.end(); ++it)
                if ((DWORD)it->idCommand == id && (id != 0 || (it->fsStyle & TBSTYLE_SEP)))
                    break;
            if (it == buttons.end())
            {
                // Separators are interchangeable, so when the bar has none left a new one is made.
                // An unknown command ends the restore.
                if (id != 0)
                    return;
                TBBUTTON sep;
                memset(&sep, 0, sizeof(sep));
                sep.fsStyle = TBSTYLE_SEP;
                order.push_back(sep);
                continue;
            }
            order.push_back(*it);
            buttons.erase(it);
        }
        // The bar is first touched here, after all stored entries have been resolved, so the early
        // returns above leave it intact.
        while (ctrl.GetButtonCount() > 0)
            ctrl.DeleteButton(0);
        ctrl.AddButtons((int)order.size(), order.data());
        return;
    }
    std::vector<DWORD> ids;
    for (const TBBUTTON& b : buttons)
        ids.push_back((b.fsStyle & TBSTYLE_SEP) ? 0 : (DWORD)b.idCommand);
    ::RegSetValueExA(hKey, lpszValue, 0, REG_BINARY, (const BYTE*)ids.data(),
                     (DWORD)(ids.size() * sizeof(DWORD)));
}

// ---------------------------------------------------------------------------
// Main frame

IMPLEMENT_SERIAL(CMainFrame, CMDIFrameWnd, 1)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_VIEW_TOOLBAR_TEXT, OnViewToolbarText)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR_TEXT, OnUpdateViewToolbarText)
    ON_COMMAND(ID_CUSTOMIZE_TOOLBAR, OnCustomizeToolbar)
    ON_UPDATE_COMMAND_UI(ID_CUSTOMIZE_TOOLBAR, OnUpdateCustomizeToolbar)
    ON_COMMAND(ID_HELP_FINDER, CFrameWnd::OnHelpFinder)
    ON_COMMAND(ID_HELP, CFrameWnd::OnHelp)
    ON_COMMAND(ID_CONTEXT_HELP, CFrameWnd::OnContextHelp)
    ON_COMMAND(ID_DEFAULT_HELP, CFrameWnd::OnHelpFinder)
    ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, OnDropDown)
    ON_COMMAND_RANGE(IDS_STAMP_FIRST, IDS_STAMP_LAST, OnStampItem)
    ON_COMMAND_RANGE(IDS_STAMP_PROPERTIES, IDS_STAMP_PROPERTIES, OnStampItem)
    ON_NOTIFY(TBN_QUERYINSERT, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_QUERYDELETE, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_GETBUTTONINFO, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_TOOLBARCHANGE, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_RESET, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_BEGINADJUST, AFX_IDW_TOOLBAR, OnToolbarNotify)
    ON_NOTIFY(TBN_ENDADJUST, AFX_IDW_TOOLBAR, OnToolbarNotify)
END_MESSAGE_MAP()

static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                   ID_INDICATOR_SCRL};

CMainFrame::CMainFrame()
{
    // Lets GetMessageString find the prompt of this command in the module that holds it. The
    // destructor takes the entry out again.
    CMessageBroker::RegisterCmdMsg(ID_VIEW_TOOLBAR_TEXT, ClassLibResources());
}

CMainFrame::~CMainFrame()
{
    CMessageBroker::DeregisterCmdMsg(ID_VIEW_TOOLBAR_TEXT, ClassLibResources());
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    return CMDIFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // Covers the whole of the creation: the toolbar resource, the button bitmaps and the texts
    // below are all loaded while it is in scope.
    CCodexResourceSwitch resources(RUNTIME_CLASS(CMainFrame));
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_BORDER_BOTTOM |
                                   CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                               CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    // The find and lens buttons; the appended buttons' own indexes take
    // their texts, whatever the length of the resource's toolbar.
    if (!m_wndToolBar.AppendButton(IDB_FIND_BUTTON, ID_EDIT_FIND, IDS_FIND_BUTTON))
        return -1;
    TBBUTTON sep;
    memset(&sep, 0, sizeof(sep));
    sep.fsStyle = TBSTYLE_SEP;
    CToolBarCtrl& ctrl = m_wndToolBar.GetToolBarCtrl();
    // Inserting at the last index puts the separator in front of the find button just added. With
    // find at 11, the separator becomes 11 and find 12, and the lens button then follows at 13.
    ctrl.InsertButton(ctrl.GetButtonCount() - 1, &sep);
    if (!m_wndToolBar.AppendButton(IDB_LENS_BUTTON, ID_OCR_LENS, IDS_LENS_BUTTON))
        return -1;
    const UINT tools[] = {ID_TOOL_FREEHAND, ID_TOOL_RUBBERSTAMP, ID_TOOL_ARROW, ID_TOOL_ADDTEXT};
    // DeleteCommand passes over commands that the bar lacks, so this list need not match the
    // toolbar resource.
    for (UINT id : tools)
        m_wndToolBar.DeleteCommand(id);
    // A trailing separator left by the tools goes too.
    int nLast = ctrl.GetButtonCount() - 1;
    if (nLast >= 0 && m_wndToolBar.GetItemID(nLast) == ID_SEPARATOR)
        ctrl.DeleteButton(nLast);

    // Has to follow all the adding and deleting above, because a restore accepts only commands
    // that are on the bar at that time. The key is NULL when the application has no registry key
    // set; otherwise it must be closed here.
    HKEY hApp = AfxGetApp()->GetAppRegistryKey();
    if (hApp != NULL)
    {
        HKEY hKey = NULL;
        DWORD disposition = 0;
        if (::RegCreateKeyExA(hApp, "ToolBar", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey,
                              &disposition) == ERROR_SUCCESS)
        {
            m_wndToolBar.Persist(hKey, NULL, disposition == REG_OPENED_EXISTING_KEY);
            if (disposition != REG_OPENED_EXISTING_KEY)
                m_wndToolBar.Persist(hKey, NULL, FALSE);
            ::RegCloseKey(hKey);
        }
        ::RegCloseKey(hApp);
    }

    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, sizeof(kIndicators) / sizeof(kIndicators[0])))
        return -1;
    // Both the bar and the frame must allow docking before DockControlBar is called.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    return 0;
}

void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const
{
    // A command registered with the broker has its text in another module and possibly under
    // another number. A command without an entry, or whose string is missing, falls through to the
    // base class.
    CLocalID* pLocal = CMessageBroker::GetLocalID(nID);
    if (pLocal != NULL)
    {
        HINSTANCE hOld = AfxGetResourceHandle();
        AfxSetResourceHandle(pLocal->m_hResource);
        CString text;
        BOOL bFound = text.LoadString(pLocal->m_nLocalID);
        // Put back before the result is looked at, so neither way out leaves the foreign handle in
        // force.
        AfxSetResourceHandle(hOld);
        if (bFound)
        {
            int n = text.Find('\n');
            rMessage = n >= 0 ? text.Left(n) : text;
            return;
        }
    }
    CMDIFrameWnd::GetMessageString(nID, rMessage);
}

void CMainFrame::OnViewToolbarText()
{
    m_wndToolBar.ShowText(!m_wndToolBar.IsTextShown());
    // The buttons have just changed size, so the frame must arrange the bar and the client area
    // anew.
    RecalcLayout();
}

void CMainFrame::OnUpdateViewToolbarText(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndToolBar.IsTextShown());
}

void CMainFrame::OnCustomizeToolbar()
{
    // Returns when the dialog is closed; until then the control sends the notifications that
    // OnToolbarNotify answers. The order is saved afterwards however the dialog ended.
    m_wndToolBar.GetToolBarCtrl().Customize();
    HKEY hApp = AfxGetApp()->GetAppRegistryKey();
    HKEY hKey = NULL;
    if (hApp != NULL && ::RegCreateKeyExA(hApp, "ToolBar", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey,
                                          NULL) == ERROR_SUCCESS)
    {
        m_wndToolBar.Persist(hKey, NULL, FALSE);
        ::RegCloseKey(hKey);
    }
    // Closed separately, as the application key may be open even though the subkey could not be
    // made.
    if (hApp != NULL)
        ::RegCloseKey(hApp);
}

void CMainFrame::OnUpdateCustomizeToolbar(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CMainFrame::OnStampItem(UINT)
{
    // Keeps the stamp menu's items enabled; the choice is handled where the
    // menu is tracked.
}

// The control asks its parent whether a button may be moved or what a button looks like. The
// question is sent on to the toolbar window itself, and its answer becomes the result.
void CMainFrame::OnToolbarNotify(NMHDR* pNotifyStruct, LRESULT* pResult)
{
    *pResult = m_wndToolBar.SendMessage(WM_NOTIFY, pNotifyStruct->idFrom, (LPARAM)pNotifyStruct);
}

// Shows the menu at a screen position and returns the chosen command, or 0 if it is dismissed.
UINT CMainFrame::TrackStampMenu(CPoint screen)
{
    CCodexResourceSwitch resources(RUNTIME_CLASS(CMainFrame));
    CMenu menu;
    menu.CreatePopupMenu();
    // The string numbers double as menu commands, so the numbers from first to last must be
    // contiguous.
    for (UINT id = IDS_STAMP_FIRST; id <= IDS_STAMP_LAST; id++)
    {
        CString text;
        text.LoadString(id);
        menu.AppendMenu(MF_STRING, id, text);
    }
    CString properties;
    properties.LoadString(IDS_STAMP_PROPERTIES);
    menu.AppendMenu(MF_STRING, IDS_STAMP_PROPERTIES, properties);
    // With TPM_RETURNCMD the choice comes back as the return value and no WM_COMMAND is posted for
    // it.
    return (UINT)menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, screen.x, screen.y, this);
}

void CMainFrame::OnStampChosen(UINT nID)
{
    // A dismissed menu passes 0, which fits neither branch and so does nothing.
    if (nID >= IDS_STAMP_FIRST && nID <= IDS_STAMP_LAST)
    {
        CCodexResourceSwitch resources(RUNTIME_CLASS(CMainFrame));
        CString text;
        text.LoadString(nID);
        // Stored before the command goes out: SendMessage runs the handler at once, and in the
        // other order the old stamp would still be in the profile. The properties item sends the
        // command with the stored stamp unchanged.
        AfxGetApp()->WriteProfileString("Annotation-RubberStamp", "RubberStamp", text);
        SendMessage(WM_COMMAND, ID_TOOL_RUBBERSTAMP, 0);
    }
    else if (nID == IDS_STAMP_PROPERTIES)
        SendMessage(WM_COMMAND, ID_TOOL_RUBBERSTAMP, 0);
}

void CMainFrame::OnDropDown(NMHDR* pNotifyStruct, LRESULT* pResult)
{
    NMTOOLBAR* pBar = (NMTOOLBAR*)pNotifyStruct;
    CRect rect;
    // The item's rectangle is in the toolbar's coordinates; its lower left corner, turned into
    // screen coordinates, makes the menu open directly under the button.
    m_wndToolBar.GetToolBarCtrl().GetItemRect(m_wndToolBar.CommandToIndex(pBar->iItem), &rect);
    CPoint corner(rect.left, rect.bottom);
    m_wndToolBar.ClientToScreen(&corner);
    if ((UINT)pBar->iItem == ID_TOOL_RUBBERSTAMP)
        OnStampChosen(TrackStampMenu(corner));
    else if ((UINT)pBar->iItem == ID_TOOL_HIGHLIGHT)
        SendMessage(WM_COMMAND, ID_TOOL_HIGHLIGHT, 0);
    *pResult = 0;
}

// ---------------------------------------------------------------------------
// Fixed splitter

IMPLEMENT_SERIAL(CSplitterWndFixed, CSplitterWnd, 1)

BEGIN_MESSAGE_MAP(CSplitterWndFixed, CSplitterWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

void CSplitterWndFixed::OnSize(UINT nType, int cx, int cy)
{
    // Keeps the right column at its width and lets the left one take up the change. MFC gives the
    // last column whatever is left over, so the layout is tried first and then corrected.
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0 && GetColumnCount() == 2)
    {
        int b = 0, m = 0, a = 0, dummy = 0;
        // b is the width of the right column before the trial layout and a, read below, the width
        // after it.
        GetColumnInfo(1, b, m);
        RecalcLayout();
        GetColumnInfo(1, a, dummy);
        CFrameWnd* pFrame = GetParentFrame();
        CDocument* pDoc = pFrame != NULL ? pFrame->GetActiveDocument() : NULL;
        BOOL bOnePage = pDoc != NULL && pDoc->IsKindOf(RUNTIME_CLASS(CCodexDoc)) &&
                        ((CCodexDoc*)pDoc)->GetPageCount() == 1;
        // Corrects the layout if the column grew, fell below its minimum or belongs to a document
        // of one page. A column that shrank but kept its minimum stays as laid out, so the page
        // bar gives way first.
        if ((a > b && b > 0) || bOnePage || a < m)
        {
            int w0 = 0, m0 = 0;
            GetColumnInfo(0, w0, m0);
            // The left width is read after the trial, so the difference a - b can simply be added.
            // Widening by 100 takes the right column from 145 to 245; a left column of 500 becomes
            // 600 and the right one returns to 145.
            SetColumnInfo(0, w0 - b + a, m0);
            SetColumnInfo(1, b, m);
            RecalcLayout();
        }
    }
    CSplitterWnd::OnSize(nType, cx, cy);
}

// ---------------------------------------------------------------------------
// Child frame

IMPLEMENT_SERIAL(CChildFrame, CMDIChildWnd, 1)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
    ON_COMMAND(ID_HELP, CFrameWnd::OnHelp)
END_MESSAGE_MAP()

CChildFrame::CChildFrame()
{
}

CChildFrame::~CChildFrame()
{
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    return CMDIChildWnd::PreCreateWindow(cs);
}

void CChildFrame::ActivateFrame(int nCmdShow)
{
    CView* pView = GetActiveView();
    CMDIFrameWnd* pMDI = GetMDIFrame();
    // The menu is filled only for a frame that will be visible, inside the application's main
    // window, and before the base class shows it.
    if (nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE && ::IsMenu(m_hMenuShared) &&
        pView != NULL && pMDI != NULL && AfxGetMainWnd() == pMDI)
    {
        CDocument* pDoc = pView->GetDocument();
        if (pDoc != NULL && pDoc->IsKindOf(RUNTIME_CLASS(CCodexDoc)))
            ((CCodexDoc*)pDoc)->InitializeDynamicMenu(m_hMenuShared);
    }
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // One row and two columns: the document view on the left, the page bar on the right.
    if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    int W = client.Width(), H = client.Height();
    // Looked up by name, so the class need not be known when this is compiled. If it is not
    // registered or is no window class, CPageStrip takes its place.
    CRuntimeClass* pBarClass = ::GetRuntimeClass("CPageWnd");
    if (pBarClass == NULL || !pBarClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)))
        pBarClass = RUNTIME_CLASS(CPageStrip);
    CCreateContext barContext;
    if (pContext != NULL)
        barContext = *pContext;
    // The bar must not take itself for a view of the document, so its copy of the context names
    // neither; CPageStrip gets at the document through the view set below.
    barContext.m_pNewViewClass = NULL;
    barContext.m_pCurrentDoc = NULL;
    CRuntimeClass* pViewClass = pContext != NULL ? pContext->m_pNewViewClass : NULL;
    if (pViewClass == NULL)
        return FALSE;
    // The bar is shown if at least half the width remains for the view, that is from 290 pixels
    // on. A width of 800 gives the view 655.
    if (W >= 2 * kPageBarWidth)
    {
        if (!m_wndSplitter.CreateView(0, 1, pBarClass, CSize(kPageBarWidth, H), &barContext))
            return FALSE;
        // Has to come after CreateView, which stores the initial size it is given as the column's
        // width.
        m_wndSplitter.SetColumnInfo(1, kPageBarWidth, kPageBarMin);
        if (!m_wndSplitter.CreateView(0, 0, pViewClass, CSize(0, 0), pContext))
            return FALSE;
        m_wndSplitter.SetColumnInfo(0, W - kPageBarWidth, 0);
    }
    else
    {
        if (!m_wndSplitter.CreateView(0, 1, pBarClass, CSize(0, H), &barContext))
            return FALSE;
        m_wndSplitter.SetColumnInfo(1, kPageBarWidth, kPageBarMin);
        if (!m_wndSplitter.CreateView(0, 0, pViewClass, CSize(W, H), pContext))
            return FALSE;
        // At 250 pixels the view takes all 250 and nothing remains for the bar. Its 145 stay on
        // record for a later layout.
        m_wndSplitter.SetColumnInfo(0, W, W);
    }
    m_wndSplitter.RecalcLayout();
    CWnd* pView = m_wndSplitter.GetPane(0, 0);
    CWnd* pBar = m_wndSplitter.GetPane(0, 1);
    if (pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CCodexView)))
    {
        ((CCodexView*)pView)->SetPageBar(pBar);
        if (pBar != NULL && pBar->IsKindOf(RUNTIME_CLASS(CPageStrip)))
            ((CPageStrip*)pBar)->SetView((CCodexView*)pView);
        // ActivateFrame fills the menu through the active view, so it has to be set here.
        SetActiveView((CView*)pView);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Page strip

IMPLEMENT_SERIAL(CPageStrip, CWnd, 1)

BEGIN_MESSAGE_MAP(CPageStrip, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_COMMAND_EX_RANGE(ID_PAGE_N_FIRST, ID_PAGE_N_LAST, OnPageCommand)
END_MESSAGE_MAP()

BOOL CPageStrip::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                        UINT nID, CCreateContext*)
{
    // No background brush: OnPaint fills the whole client area, and OnEraseBkgnd claims the
    // erasing as done, which avoids flicker.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), NULL, NULL);
    return CWnd::Create(cls, "", dwStyle | WS_VSCROLL, rect, pParentWnd, nID);
}

BOOL CPageStrip::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

BOOL CPageStrip::OnPageCommand(UINT nID)
{
    // The offset is the page number counted from 1, as OnPaint compares it with i + 1. Offset 3
    // marks the third thumbnail, offset 0 none.
    m_nActive = nID - ID_PAGE_N_FIRST;
    Invalidate(FALSE);
    return TRUE;
}

void CPageStrip::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_APPWORKSPACE));
    CCodexDoc* pDoc = m_pView != NULL ? m_pView->GetDocument() : NULL;
    CImageList* pList = pDoc != NULL ? pDoc->GetThumbnailList() : NULL;
    if (pList == NULL)
        return;
    int x = std::max(((int)client.Width() - kThumb) / 2, 0);
    int n = pList->GetImageCount();
    for (int i = 0; i < n; i++)
    {
        // Tops lie at 8, 116, 224 and so on; the first one below the window ends the loop.
        int y = kThumbGap + i * (kThumb + kThumbGap);
        if (y > client.bottom)
            break;
        // Drawn first and 3 pixels larger on each side, so that it shows as a frame round the
        // picture.
        if ((UINT)(i + 1) == m_nActive)
            dc.FillSolidRect(x - 3, y - 3, kThumb + 6, kThumb + 6, ::GetSysColor(COLOR_HIGHLIGHT));
        pList->Draw(&dc, i, CPoint(x, y), ILD_NORMAL);
    }
}

void CPageStrip::OnLButtonDown(UINT, CPoint point)
{
    // Each gap is shared by its two neighbours: y from 4 to 111 gives 0 and 112 gives 1. The few
    // pixels above 4 also give 0, because the division truncates towards zero.
    int i = (point.y - kThumbGap / 2) / (kThumb + kThumbGap);
    if (m_pView != NULL && i >= 0)
        m_pView->MoveToPage((UINT)i + 1);
}
