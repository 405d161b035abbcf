// The test server's document type.
#include "OleTestDoc.h"
#include "OleTestUtil.h"

// Implements a small OLE document server whose document is one text and one fill colour.
// Automation calls and menu commands change these values, and a change marks the document
// modified, notifies the containers and repaints the views. The server item draws the document for
// a container, while the view paints it in a window of the server. InitServer ties the classes
// together through a document template, and has to succeed before a client can be given a
// document.
const CLSID CLSID_QuireOleTestDoc =
    { 0xD03E818F, 0x3273, 0x429F, { 0x91, 0xFF, 0x4B, 0x61, 0xD5, 0x63, 0xCB, 0xC9 } };
const IID IID_ITestDocDisp =
    { 0x839AAA7A, 0x864B, 0x45EB, { 0xA5, 0xF1, 0xF0, 0xEA, 0x7F, 0xBE, 0x0D, 0xD6 } };

// The template creates the document, view and frames from their run-time classes, so these need
// DYNCREATE. The item is made with new in OnGetEmbeddedItem and needs only DYNAMIC.
IMPLEMENT_DYNCREATE(CTestDoc, COleServerDoc)
IMPLEMENT_DYNAMIC(CTestItem, CDocObjectServerItem)
IMPLEMENT_DYNCREATE(CTestView, CView)
IMPLEMENT_DYNCREATE(CTestIPFrame, COleDocIPFrameWnd)
IMPLEMENT_DYNCREATE(CTestMainFrame, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(CTestChildFrame, CMDIChildWnd)

int CTestDoc::s_nLive = 0;

BEGIN_MESSAGE_MAP(CTestDoc, COleServerDoc)
    ON_COMMAND(ID_TEST_FILL, OnTestFill)
    ON_COMMAND(ID_TEST_HELLO, OnTestHello)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CTestDoc, COleServerDoc)
    DISP_PROPERTY_EX(CTestDoc, "Text", GetText, SetText, VT_BSTR)
    DISP_PROPERTY_NOTIFY(CTestDoc, "Fill", m_nFill, OnFillChanged, VT_I4)
    DISP_FUNCTION(CTestDoc, "ProcessId", ProcessId, VT_I4, VTS_NONE)
    DISP_FUNCTION(CTestDoc, "VisibleWindows", VisibleWindows, VT_I4, VTS_NONE)
    DISP_FUNCTION(CTestDoc, "InPlaceActive", InPlaceActive, VT_BOOL, VTS_NONE)
    DISP_FUNCTION(CTestDoc, "Commands", Commands, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CTestDoc, COleServerDoc)
    INTERFACE_PART(CTestDoc, IID_ITestDocDisp, Dispatch)
END_INTERFACE_MAP()

CTestDoc::CTestDoc()
    : m_strText("hello"), m_nFill(RGB(255, 0, 0)), m_nCommands(0)
{
    EnableCompoundFile();
    // Needed for the dispatch map to be reachable through IDispatch.
    EnableAutomation();
    ++s_nLive;
}

CTestDoc::~CTestDoc()
{
    --s_nLive;
}

// Uses the same values as the constructor, and the two must stay equal. m_nCommands is left alone,
// so the count survives a reset of the contents.
void CTestDoc::DeleteContents()
{
    m_strText = "hello";
    m_nFill = RGB(255, 0, 0);
}

// Text first, then the colour as a 32-bit value; both branches must keep this order. The colour is
// assigned only after both reads have succeeded.
void CTestDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_strText << (DWORD)m_nFill;
    else
    {
        DWORD dw = 0;
        ar >> m_strText >> dw;
        m_nFill = (long)dw;
    }
}

COleServerItem* CTestDoc::OnGetEmbeddedItem()
{
    // The item's GetDocument casts without a check, so it must be given a CTestDoc.
    return new CTestItem(this);
}

BSTR CTestDoc::GetText()
{
    return AfxAllocSysString(m_strText);
}

// Does not compare with the old text, so setting an equal text also marks the document modified
// and notifies.
void CTestDoc::SetText(LPCTSTR lpszText)
{
    m_strText = lpszText;
    SetModifiedFlag();
    NotifyChanged();
    UpdateAllViews(NULL);
}

// The dispatch map has already written m_nFill when it calls this; code that assigns the member
// itself must call it afterwards, as OnTestFill does.
void CTestDoc::OnFillChanged()
{
    SetModifiedFlag();
    NotifyChanged();
    UpdateAllViews(NULL);
}

long CTestDoc::ProcessId()
{
    return (long)::GetCurrentProcessId();
}

long CTestDoc::VisibleWindows()
{
    return oletest::VisibleWindowsOf(::GetCurrentProcessId());
}

BOOL CTestDoc::InPlaceActive()
{
    return IsInPlaceActive();
}

long CTestDoc::Commands()
{
    return m_nCommands;
}

void CTestDoc::OnTestFill()
{
    ++m_nCommands;
    // Red becomes blue and any other colour becomes red, so a green set through automation turns
    // red at the first command.
    m_nFill = m_nFill == RGB(255, 0, 0) ? RGB(0, 0, 255) : RGB(255, 0, 0);
    OnFillChanged();
}

// Only counts, so a test can see that a command arrived without the document being modified.
void CTestDoc::OnTestHello()
{
    ++m_nCommands;
}

// ---------------------------------------------------------------------------

CTestItem::CTestItem(CTestDoc* pDoc)
    : CDocObjectServerItem(pDoc, TRUE)
{
}

BOOL CTestItem::OnGetExtent(DVASPECT nDrawAspect, CSize& rSize)
{
    if (nDrawAspect != DVASPECT_CONTENT)
        return CDocObjectServerItem::OnGetExtent(nDrawAspect, rSize);
    // In units of 0.01 mm: 30 mm wide and 20 mm high.
    rSize = CSize(3000, 2000);
    return TRUE;
}

BOOL CTestItem::OnDraw(CDC* pDC, CSize& rSize)
{
    CTestDoc* pDoc = GetDocument();
    pDC->SetMapMode(MM_ANISOTROPIC);
    // Makes one logical unit one unit of rSize, so the drawing scales to whatever rectangle the
    // container plays it into.
    pDC->SetWindowOrg(0, 0);
    pDC->SetWindowExt(rSize.cx, rSize.cy);
    CBrush brush((COLORREF)pDoc->m_nFill);
    CRect rc(0, 0, rSize.cx, rSize.cy);
    pDC->FillRect(&rc, &brush);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(100, 100, pDoc->m_strText);
    return TRUE;
}

void CTestView::OnDraw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // Paints the colour only; the text appears in the item's drawing, not here.
    pDC->FillSolidRect(&rc, (COLORREF)GetDocument()->m_nFill);
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTestIPFrame, COleDocIPFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

int CTestIPFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The base class goes first, and -1 from here makes the creation of the window fail.
    if (COleDocIPFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndResizeBar.Create(this))
        return -1;
    m_dropTarget.Register(this);
    return 0;
}

BOOL CTestIPFrame::OnCreateControlBars(CFrameWnd* pWndFrame, CFrameWnd*)
{
    // The toolbar's parent is the container's frame; its commands come here.
    m_wndToolBar.SetOwner(this);
    if (!m_wndToolBar.CreateEx(pWndFrame, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY)
        || !m_wndToolBar.LoadToolBar(IDR_SRVR_INPLACE))
        return FALSE;
    // Set again after creation, so that this frame is the owner even if creating the bar named
    // another.
    m_wndToolBar.SetOwner(this);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    // Both the bar and the frame must allow docking before the bar is docked.
    pWndFrame->EnableDocking(CBRS_ALIGN_ANY);
    pWndFrame->DockControlBar(&m_wndToolBar);
    return TRUE;
}

// ---------------------------------------------------------------------------

COleTestServerApp::COleTestServerApp(LPCTSTR lpszName)
    : CWinApp(lpszName), m_pTemplate(NULL)
{
}

BOOL COleTestServerApp::InitServer()
{
    m_pTemplate = new CMultiDocTemplate(IDR_TESTDOC, RUNTIME_CLASS(CTestDoc),
                                        RUNTIME_CLASS(CTestChildFrame), RUNTIME_CLASS(CTestView));
    // Comes before AddDocTemplate, which loads the template's menus, including the embedded and
    // in-place ones named here.
    m_pTemplate->SetServerInfo(IDR_SRVR_EMBEDDED, IDR_SRVR_INPLACE, RUNTIME_CLASS(CTestIPFrame));
    AddDocTemplate(m_pTemplate);
    // FALSE lets one running instance serve several documents.
    m_server.ConnectTemplate(CLSID_QuireOleTestDoc, m_pTemplate, FALSE);
    CTestMainFrame* pMainFrame = new CTestMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME))
        return FALSE;
    // Set only once the frame has loaded. The frame is not shown here; that is left to the caller.
    m_pMainWnd = pMainFrame;
    return TRUE;
}
