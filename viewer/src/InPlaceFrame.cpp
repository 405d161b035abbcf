// The in-place frame.
#include "InPlaceFrame.h"

#include "ClassLib.h"
#include "Engine.h"
#include <MessageBroker.h>

#include "../../resources/include/ViewerRes.h"

namespace
{
const char kFilingDeskToolbars[] =
    "Software\\Corvane\\Brevia Q3x\\Corvane Brevia Filing Desk\\Toolbars";

// Button texts shown unless the filing desk's setting says otherwise.
BOOL ToolBarTextSetting()
{
    HKEY hKey = NULL;
    // The default of 1 stands when the key or the value is missing, or when the value is not a
    // four-byte REG_DWORD, so a failed read leaves the texts shown.
    DWORD dwValue = 1;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kFilingDeskToolbars, 0, KEY_READ, &hKey) ==
        ERROR_SUCCESS)
    {
        DWORD dwType = 0, dwData = 0, cb = sizeof(dwData);
        if (::RegQueryValueExA(hKey, "ToolBarText", NULL, &dwType, (BYTE*)&dwData, &cb) ==
                ERROR_SUCCESS &&
            dwType == REG_DWORD && cb == sizeof(dwData))
            dwValue = dwData;
        ::RegCloseKey(hKey);
    }
    return dwValue != 0;
}
} // namespace

IMPLEMENT_SERIAL(CInPlaceFrame, COleDocIPFrameWnd, 1)

BEGIN_MESSAGE_MAP(CInPlaceFrame, COleDocIPFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_VIEW_TOOLBAR_TEXT, OnViewToolbarText)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR_TEXT, OnUpdateViewToolbarText)
END_MESSAGE_MAP()

CInPlaceFrame::CInPlaceFrame() : m_bToolBarPrepared(FALSE), m_pContainerFrame(NULL)
{
    // Paired with the destructor, which must pass the same ID and the same module handle to take
    // the registration back.
    CMessageBroker::RegisterCmdMsg(ID_VIEW_TOOLBAR_TEXT,
                                   GetResourceHandle(RUNTIME_CLASS(CInPlaceFrame)));
}

CInPlaceFrame::~CInPlaceFrame()
{
    CMessageBroker::DeregisterCmdMsg(ID_VIEW_TOOLBAR_TEXT,
                                     GetResourceHandle(RUNTIME_CLASS(CInPlaceFrame)));
}

int CInPlaceFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (COleDocIPFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndResizeBar.Create(this, WS_CHILD | WS_VISIBLE, 0xE803))
        return -1;
    // Registering a drop target needs an existing window, so this comes after the base class has
    // created it.
    m_dropTarget.Register(this);
    return 0;
}

// Safe to run again for the same frame object: the bar is created only while it has no window and
// the document adds its buttons only once, while docking and the stored frame pointer are renewed
// on each successful call.
BOOL CInPlaceFrame::OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd*)
{
    if (pWndFrame == NULL)
        return FALSE;
    CCodexResourceSwitch resources(GetRuntimeClass());
    if (m_wndToolBar.GetSafeHwnd() == NULL)
    {
        // Owned by this frame (its commands come here), a child of the
        // container's frame.
        m_wndToolBar.SetOwner(this);
        if (!m_wndToolBar.CreateEx(pWndFrame, TBSTYLE_FLAT,
                                   WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS |
                                       CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                                   CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
            !m_wndToolBar.LoadToolBar(IDR_SRVR_INPLACE))
            return FALSE;
        // Set a second time because CToolBar's creation makes the parent window the owner. Without
        // this the button commands would go to the container's frame instead of this one.
        m_wndToolBar.SetOwner(this);
        m_wndToolBar.ShowText(ToolBarTextSetting());
    }
    if (!m_bToolBarPrepared)
    {
        CDocument* pDoc = GetActiveDocument();
        if (pDoc == NULL && m_pServerDoc != NULL)
            pDoc = m_pServerDoc;
        if (pDoc != NULL && pDoc->IsKindOf(RUNTIME_CLASS(CCodexDoc)))
            ((CCodexDoc*)pDoc)->InitializeDynamicToolBar(&m_wndToolBar);
        m_bToolBarPrepared = TRUE;
    }
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    // Docking has to be enabled on both the bar and the frame before DockControlBar can place the
    // bar.
    pWndFrame->EnableDocking(CBRS_ALIGN_ANY);
    pWndFrame->DockControlBar(&m_wndToolBar);
    m_pContainerFrame = pWndFrame;
    return TRUE;
}

void CInPlaceFrame::RepaintToolbar()
{
    // The pointer stays NULL until OnCreateControlBars has succeeded, and a frame without a window
    // has nothing to lay out.
    if (m_pContainerFrame != NULL && m_pContainerFrame->GetSafeHwnd() != NULL)
        m_pContainerFrame->RecalcLayout();
}

void CInPlaceFrame::OnViewToolbarText()
{
    // The container's frame is laid out again; no command of ours goes to
    // its window, which is another program's.
    m_wndToolBar.ShowText(!m_wndToolBar.IsTextShown());
    RepaintToolbar();
}

void CInPlaceFrame::OnUpdateViewToolbarText(CCmdUI* pCmdUI)
{
    // The check follows the bar itself, not the registry value, which is read only when the bar is
    // created and is not written back here.
    pCmdUI->SetCheck(m_wndToolBar.IsTextShown());
}
