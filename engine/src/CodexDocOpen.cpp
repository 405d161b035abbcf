// The document's opening (load, working copy, the hub's behaviours
// restored into layers, build, first format), its format and repaint
// through the view, and the services it gives the engine from its view.
#include "Engine.h"
#include "ClassLib.h"
#include "ClassLibMessages.h"
#include "CodexView.h"
#include "ImageCommands.h"
#include "../../resources/include/ViewerRes.h"
#include <ClassBroker.h>
#include <MessageBroker.h>
#include <Quire.h>
#include <QuireXML.h>

namespace
{
// Opens a document by loading its file, making a working copy, turning the hub's XML elements into
// behaviours held in layers, and then building and formatting the page tree. The stages run in
// that order, and a failure in loading, copying or restoring brings the document back to an empty
// root. During the restore, m_pCurrentLayer decides which layer receives each new behaviour. The
// remaining code serves the engine's requests for zoom, cursor, caret, repainting and menus,
// looking the view up on each call because there may be none.
const UINT kOpenFailed = 0xF101;   // the framework's "failed to open document"

HINSTANCE ClassLibResources()
{
    return GetResourceHandle(RUNTIME_CLASS(CCodexDoc));
}

// A class of the class library known by name only (the tool managers are
// plug-in classes); NULL while no module declares it.
BOOL IsOfClassNamed(CObject* pObject, const char* name)
{
    CRuntimeClass* pClass = ::GetRuntimeClass(name);
    return pObject != NULL && pClass != NULL && pObject->IsKindOf(pClass);
}

CString FrameworkString(UINT nID)
{
    CString text;
    text.LoadString(nID);
    return text;
}
} // namespace

void CCodexDoc::RegisterDocumentCommands()
{
    CMessageBroker::RegisterCmdMsg(ID_ANNOTATION_PROPERTIES, ClassLibResources());
}

void CCodexDoc::DeregisterDocumentCommands()
{
    CMessageBroker::DeregisterCmdMsg(ID_ANNOTATION_PROPERTIES, ClassLibResources());
}

// Both pointers end as NULL, so a second call does nothing and GetPageCount answers 0 until
// another file is opened.
void CCodexDoc::ReleaseFiles()
{
    if (m_pOpened != NULL)
    {
        // Only read: closing it must not write it back.
        m_pOpened->Discard();
        delete m_pOpened;
        m_pOpened = NULL;
    }
    if (m_pCopy != NULL)
    {
        m_pCopy->Discard();
        delete m_pCopy;
        m_pCopy = NULL;
    }
}

// Brings the document to a fresh root with neither file attached. Starting, failing to open and
// closing all pass through this state, so code that runs afterwards still finds a root.
void CCodexDoc::ReleaseToEmptyRoot()
{
    ReleaseContents();
    ReleaseFiles();
    m_pRoot = new CIDEGINodeRoot(this, &m_attributes, NULL);
}

// ---------------------------------------------------------------------------
// Empty, new and opened documents

void CCodexDoc::InitializeDocument()
{
    // A document object may be reused (a failed open, a new document after
    // one): what the earlier one left would otherwise leak or run again
    // into the new root.
    ReleaseToEmptyRoot();
    // Restore fills these two in again when it creates the managers of the system layer.
    m_pSelectionMan = NULL;
    m_pEditOCRMan = NULL;
    m_nToolBarButtonCount = DefaultToolBarButtons;
    // This object has no file loaded yet. A new document keeps it that way and has no working
    // copy, while OpenFile loads into it.
    m_pOpened = new CQuire();
    m_eSelectMode = SELECTMODE_POINT;
    m_thumbnails.DeleteImageList();
    m_path.Empty();
}

BOOL CCodexDoc::OnNewDocument()
{
    if (!COleServerDoc::OnNewDocument())
        return FALSE;
    InitializeDocument();
    return TRUE;
}

BOOL CCodexDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    UINT nCode = OpenFile(lpszPathName);
    if (nCode != 0)
    {
        DisplayMessage(FrameworkString(kOpenFailed), GetQuireErrorMsg((int)nCode, lpszPathName),
                       3, 0, 0);
        return FALSE;
    }
    // Links to the file bind to this document while it is open.
    Revoke();
    // Follows Revoke so that a registration from an earlier path does not linger. FALSE keeps a
    // failed registration silent, and the open still counts as successful.
    RegisterIfServerAttached(lpszPathName, FALSE);
    return TRUE;
}

// Returns 0 or the code of the first stage that failed, without telling the user: OnOpenDocument
// shows a message, and Serialize throws an exception instead.
UINT CCodexDoc::OpenFile(LPCTSTR lpszPathName)
{
    CWaitCursor wait;
    InitializeDocument();
    UINT nCode = m_pOpened->Load(lpszPathName);
    if (nCode == 0)
    {
        // A constructor has no return value, so the outcome of the copying is asked for
        // separately.
        m_pCopy = new CQuire(m_pOpened, NULL);
        nCode = m_pCopy->GetCopyResult();
    }
    if (nCode == 0)
    {
        // Set before Restore, so that behaviours can already read the path through GetDocumentPath
        // while they are being restored.
        m_path = lpszPathName;
        m_pCopy->GetSummary()->StartEditTimeCount();
        nCode = Restore();
    }
    if (nCode != 0)
    {
        // Clears away whatever a partial restore left behind, along with both files.
        ReleaseToEmptyRoot();
        m_path.Empty();
        return nCode;
    }
    Build();
    Format(1);
    // Comes last, so that a change flagged during building or formatting does not make a newly
    // opened document look edited.
    SetModifiedFlag(FALSE);
    return 0;
}

void CCodexDoc::OnCloseDocument()
{
    // The framework closes the frames and deletes the document; a root that
    // is empty answers the views' last paints.
    ReleaseToEmptyRoot();
    m_thumbnails.DeleteImageList();
    // Must be the final call, since the framework may delete this object inside it.
    COleServerDoc::OnCloseDocument();
}

// ---------------------------------------------------------------------------
// Restore

UINT CCodexDoc::Restore()
{
    // The managers are created only when there is no system layer yet; an existing one is used
    // again.
    if (m_pSystemLayer == NULL)
    {
        CLayer* pSystem = new CLayer("SYSTEM", this, 0xFFFF00, 0);
        POSITION pos = ::GetAutoLoadStartPosition();
        while (pos != NULL)
        {
            CObject* pObject = ::GetAutoLoadNext(pos);
            if (pObject == NULL)
                continue;
            if (!pObject->IsKindOf(RUNTIME_CLASS(CManager)))
            {
                delete pObject;   // created for nothing; not used
                continue;
            }
            CManager* pManager = (CManager*)pObject;
            pManager->Initialize(NULL, pSystem);
            pSystem->AddBehavior(pManager);
            // The special managers are remembered for direct use. One is recognised by its class,
            // the other by name, because its class is not known at compile time.
            if (pManager->IsKindOf(RUNTIME_CLASS(CEditOCRMan)))
                m_pEditOCRMan = pManager;
            else if (IsOfClassNamed(pManager, "CSelectionMan"))
                m_pSelectionMan = pManager;
        }
        AddLayer(pSystem);
        m_pSystemLayer = pSystem;
    }
    AddLayer(m_pSystemLayer);
    // BASE is on top while the hub is read, so behaviours restored from it land there unless one
    // of them changes the current layer. Each return below has to pop it again.
    PushLayer(new CLayer("BASE", this, 0xFF00FF, 0));

    CQuireXMLRoot* pHub = NULL;
    UINT nCode = m_pCopy != NULL ? m_pCopy->GetHub(&pHub) : (UINT)QUIRE_NODOC;
    if (nCode != 0)
    {
        // The hub tree belongs to this method, even when GetHub reports an error.
        delete pHub;
        PopLayer();
        return nCode;
    }
    CQuireXMLNode* pElement = pHub->GetDocument();
    // The tag is compared without regard to case. A missing or different top element gives code 5.
    if (pElement == NULL || pElement->GetTag().CompareNoCase("TESSARY") != 0)
    {
        delete pHub;
        PopLayer();
        return 5;
    }
    UINT nResult = RestoreChildren(pElement);
    delete pHub;
    PopLayer();

    // Runs even if a child failed to restore; that code is still returned. A layer of this name
    // that already exists is reused, and it becomes current only after BASE has been popped.
    CLayer* pPersonal = GetLayer("PERSONAL");
    if (pPersonal == NULL)
        pPersonal = new CLayer("PERSONAL", this, 0x00FF00, 0);
    AddLayer(pPersonal);
    SetCurrentLayer(pPersonal);
    return nResult;
}

// Restores the children in order and stops at the first nonzero result, leaving later siblings
// untouched.
UINT CCodexDoc::RestoreChildren(CQuireXMLNode* pElement)
{
    if (pElement == NULL)
        return 1;
    UINT nResult = 0;
    for (CQuireXMLNode* pChild = pElement->GetHead(); pChild != NULL && nResult == 0;
         pChild = pElement->GetNext(pChild))
        nResult = RestoreSubtree(pChild);
    return nResult;
}

UINT CCodexDoc::RestoreSubtree(CQuireXMLNode* pElement)
{
    CString name = pElement->GetContent();
    name.TrimLeft();
    name.TrimRight();
    // The element's trimmed content is the name of the class to create. An empty or unknown name
    // gives NULL, and CMediaAdaptorUnknown then takes the element.
    CObject* pObject = name.IsEmpty() ? NULL : ::GetObject(name);
    // An object that is not a behaviour is discarded, and its element is skipped as a success so
    // that the siblings are still restored.
    if (pObject != NULL && !pObject->IsKindOf(RUNTIME_CLASS(CBehavior)))
    {
        delete pObject;
        return 0;
    }
    CBehavior* pBehavior = pObject != NULL ? (CBehavior*)pObject : new CMediaAdaptorUnknown();
    pBehavior->Initialize(pElement->GetAttrs(), m_pCurrentLayer);
    if (m_pCurrentLayer != NULL)
        m_pCurrentLayer->AddBehavior(pBehavior);
    // The root is handed over only for an unknown element; a behaviour created by name gets NULL.
    UINT nResult = pBehavior->Restore(pElement, pObject != NULL ? NULL : m_pRoot);
    if (nResult != 0)
        delete pBehavior;   // its destructor takes it out of its layer
    return nResult;
}

CLayer* CCodexDoc::LoadLayer(CString name, CString path, DWORD colour)
{
    // Opened and closed just to prove that the file can be read. The exception comes before the
    // layer exists, so nothing is left half made; the contents are not read here.
    CFile file(path, CFile::modeRead | CFile::shareDenyNone);   // throws when it cannot open
    file.Close();
    // The last argument is 1 for a name beginning with '<' and 0 otherwise. IsEmpty is tested
    // first because an empty name has no first character to look at.
    CLayer* pLayer = new CLayer(name, this, colour, !name.IsEmpty() && name[0] == '<');
    AddLayer(pLayer);
    SetCurrentLayer(pLayer);
    return pLayer;
}

// ---------------------------------------------------------------------------
// Build, format, paint

void CCodexDoc::Build()
{
    // The walks use a copy of the list, so a layer added or removed in m_layers during a build
    // step does not upset the positions.
    CListLayer layers;
    layers.Copy(m_layers);
    for (POSITION pos = layers.GetHeadPosition(); pos != NULL;)
        layers.GetNext(pos)->BuildBefore(m_pRoot);
    // The second pass runs backwards, nesting the steps like brackets: layers A, B, C build before
    // in that order and after as C, B, A.
    for (POSITION pos = layers.GetTailPosition(); pos != NULL;)
        layers.GetPrev(pos)->BuildAfter(m_pRoot);

    int nPages = (int)GetPageCount();
    m_thumbnails.DeleteImageList();
    m_thumbnails.Create(100, 100, ILC_COLOR16, nPages, nPages);
    // Gives each page a placeholder image, so that the list has as many entries as the document
    // has pages.
    for (int i = 0; i < nPages; i++)
    {
        CBitmap blank;
        blank.CreateBitmap(100, 100, 1, 1, NULL);
        m_thumbnails.Add(&blank, (CBitmap*)NULL);
    }
}

void CCodexDoc::Format(int nForce)
{
    // Closes the word editor without committing its text, before the layout beneath it changes.
    // This happens on each call, even with nForce at 0.
    RemoveEditOCR(0);
    CSize dpi(96, 96);
    CWnd* pMain = AfxGetMainWnd();
    CCodexView* pView = GetView();
    // The main window is preferred for reading the resolution, then the view. With neither window
    // the 96 dpi set above stays in force.
    CWnd* pWnd = pMain != NULL && pMain->GetSafeHwnd() != NULL ? pMain : pView;
    if (pWnd != NULL && pWnd->GetSafeHwnd() != NULL)
    {
        CClientDC dc(pWnd);
        dpi = CSize(dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY));
    }
    Format(dpi, nForce);
}

void CCodexDoc::Format(CSize& dpi, int nForce)
{
    CCodexView* pView = GetView();
    // Layout depends on the view's zoom, so without a view nothing is formatted and no error is
    // given.
    if (pView == NULL || m_pRoot == NULL)
        return;
    CGraphicsContext context;
    context.m_zoom = pView->GetZoom();
    context.m_lastZoom = pView->GetLastZoom();
    context.m_resolution = dpi;
    context.m_nDisplay = pView->GetDisplay();
    m_pRoot->Format(&context, nForce);
    // Set after formatting, because the scroll range follows from the new layout.
    pView->SetScrollInfo();
}

// The DC is not used: the view is only invalidated, and the drawing happens in its next paint.
void CCodexDoc::Paint(CDC*)
{
    CCodexView* pView = GetView();
    if (pView != NULL && pView->GetSafeHwnd() != NULL)
        pView->Invalidate(TRUE);
}

void CCodexDoc::Repaint(CRect* pRect, long lHint)
{
    CCodexView* pView = GetView();
    if (pView == NULL || pView->GetSafeHwnd() == NULL)
        return;
    if (pRect != NULL)
    {
        CRect shifted = *pRect;
        // The rectangle arrives in document coordinates: a top of 500 with the view scrolled to
        // 400 invalidates from 100. Other views receive the unshifted rectangle as a hint, since
        // their scroll positions may differ.
        shifted.OffsetRect(-pView->GetScrollPosition());
        pView->InvalidateRect(&shifted, TRUE);
        CUpdateRect hint(*pRect);
        UpdateAllViews(pView, lHint, &hint);
    }
    else
    {
        pView->Invalidate(TRUE);
        // A full repaint sends 0 to the other views; lHint is passed on only along with a
        // rectangle.
        UpdateAllViews(pView, 0, NULL);
    }
}

void CCodexDoc::Move(UINT nPage)
{
    if (m_pRoot != NULL)
        m_pRoot->Move(nPage);
    Format(0);
}

CDIB* CCodexDoc::GetThumbnail(int nPage)
{
    CIDEGINodePage* pPage = GetPage(nPage);
    return pPage != NULL ? pPage->GetThumbnail() : NULL;
}

void CCodexDoc::OnDeactivateUI(BOOL bUndoable)
{
    COleServerDoc::OnDeactivateUI(bUndoable);
}

// ---------------------------------------------------------------------------
// Selection mode, word editor, attributes

void CCodexDoc::RemoveEditOCR(int nCommit)
{
    // The word editor belongs to the word-correction manager: without one
    // there is no editor to close.
    if (m_pEditOCRMan != NULL)
        static_cast<CEditOCRMan*>(m_pEditOCRMan)->RemoveEditor(nCommit != 0);
}

CString CCodexDoc::GetAttr(const char* name)
{
    CString value;
    m_attributes.GetAttr(name, value);
    return value;
}

void CCodexDoc::SetAttr(const char* name, const char* value)
{
    m_attributes.SetAttr(name, value);
}

void CCodexDoc::SetAttr(const char* name, int nValue)
{
    m_attributes.SetAttr(name, nValue);
}

void CCodexDoc::SetAttr(const char* name, UINT nValue)
{
    m_attributes.SetAttr(name, nValue);
}

void CCodexDoc::RemoveAttr(const char* name)
{
    m_attributes.RemoveKey(name);
}

// ---------------------------------------------------------------------------
// The view and what the engine asks of it

CCodexView* CCodexDoc::GetView() const
{
    POSITION pos = GetFirstViewPosition();
    while (pos != NULL)
    {
        CView* pView = GetNextView(pos);
        // Compares the exact class name, so a view of a derived class is passed over. The first
        // match in the document's view list is returned.
        if (pView != NULL && strcmp(pView->GetRuntimeClass()->m_lpszClassName, "CCodexView") == 0)
            return (CCodexView*)pView;
    }
    return NULL;
}

UINT CCodexDoc::GetPageNumber()
{
    CCodexView* pView = GetView();
    return pView != NULL ? pView->GetPageNumber() : 0;
}

UINT CCodexDoc::GetPageCount()
{
    return m_pCopy != NULL ? m_pCopy->GetNumPages() : 0;
}

// On FALSE both sizes are left as the caller set them.
BOOL CCodexDoc::GetViewZoom(CSize& zoom, CSize& lastZoom)
{
    CCodexView* pView = GetView();
    if (pView == NULL)
        return FALSE;
    zoom = pView->GetZoom();
    lastZoom = pView->GetLastZoom();
    return TRUE;
}

void CCodexDoc::SetViewCursor()
{
    CCodexView* pView = GetView();
    if (pView == NULL)
        return;
    HCURSOR hCursor = NULL;
    // An owner of the mouse grab decides the cursor ahead of the selection mode. If no cursor
    // results, the view keeps its present one.
    if (m_pGrabOwner != NULL)
        hCursor = (HCURSOR)m_pGrabOwner->GetCurrentCursor();
    else if (m_eSelectMode == SELECTMODE_POINT)
        hCursor = ::LoadCursor(NULL, IDC_ARROW);
    else if (m_eSelectMode == SELECTMODE_SELECT)
        hCursor = ::LoadCursor(NULL, IDC_CROSS);
    if (hCursor != NULL)
        pView->SetCurrentCursor(hCursor);
}

void CCodexDoc::ShowSystemCaret(CMark* pCaret)
{
    CCodexView* pView = GetView();
    if (pView == NULL || pView->GetSafeHwnd() == NULL)
        return;
    CIDEG* pNode = pCaret != NULL ? pCaret->GetNode() : NULL;
    if (pNode == NULL)
    {
        ::HideCaret(pView->GetSafeHwnd());
        return;
    }
    CRect box = pNode->GetBoundingBox();
    CPoint scroll = pView->GetScrollPosition();
    // The caret stands one pixel left of the node: a left edge of 120 scrolled by 100 gives 20,
    // then 19. At exactly 0 it is not moved, as -1 would lie outside the window.
    int x = box.left - scroll.x;
    if (x != 0)
        x -= 1;
    ::CreateCaret(pView->GetSafeHwnd(), NULL, 0, box.Height());
    ::SetCaretPos(x, box.top - scroll.y);
    ::ShowCaret(pView->GetSafeHwnd());
}

CDToolBar* CCodexDoc::GetMainToolBar()
{
    // The merged toolbar joins the main frame when the toolbar layer has it.
    return NULL;
}

void CCodexDoc::RecalcFrameLayout()
{
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != NULL && pMain->IsFrameWnd())
        ((CFrameWnd*)pMain)->RecalcLayout();
}

CQuire* CCodexDoc::GetWorkingCopy()
{
    // The document keeps ownership. The pointer is NULL before a file is opened and goes stale
    // once ReleaseFiles has run.
    return m_pCopy;
}

CString CCodexDoc::GetDocumentPath()
{
    // Empty for a new document and also for an embedded one, whose temporary path Serialize
    // clears.
    return m_path;
}

HWND CCodexDoc::GetViewWindow()
{
    CCodexView* pView = GetView();
    return pView != NULL ? pView->GetSafeHwnd() : NULL;
}

CImageList* CCodexDoc::GetThumbnailList()
{
    // NULL until Build has created the list and again after it has been deleted, so callers must
    // check.
    return m_thumbnails.GetSafeHandle() != NULL ? &m_thumbnails : NULL;
}

void CCodexDoc::InvalidatePageBar()
{
    CCodexView* pView = GetView();
    CWnd* pBar = pView != NULL ? pView->GetPageBar() : NULL;
    if (pBar != NULL && pBar->GetSafeHwnd() != NULL)
        pBar->Invalidate(FALSE);
}

void CCodexDoc::SetStatusText(const char* text)
{
    CWnd* pMain = AfxGetMainWnd();
    // NULL is shown as an empty string, which clears the message.
    if (pMain != NULL && pMain->GetSafeHwnd() != NULL && pMain->IsFrameWnd())
        ((CFrameWnd*)pMain)->SetMessageText(text != NULL ? text : "");
}

void CCodexDoc::SetCurrentCursor(HCURSOR hCursor)
{
    CCodexView* pView = GetView();
    if (pView != NULL)
        pView->SetCurrentCursor(hCursor);
}

UINT CCodexDoc::TrackPopupMenu(HMENU hMenu, CPoint devicePoint, CView* pView)
{
    CWnd* pWnd = pView != NULL ? pView : GetView();
    CPoint screen = devicePoint;
    if (pWnd != NULL && pWnd->GetSafeHwnd() != NULL)
    {
        CCodexView* pCodex = pWnd->IsKindOf(RUNTIME_CLASS(CCodexView)) ? (CCodexView*)pWnd : NULL;
        // Only a CCodexView scrolls the point: a y of 900 with a scroll of 800 becomes 100 in the
        // window. For another kind of view the point is taken as client coordinates, and with no
        // window at all it is used as a screen position.
        if (pCodex != NULL)
            screen -= pCodex->GetScrollPosition();
        pWnd->ClientToScreen(&screen);
    }
    return TrackMenu(hMenu, screen);
}
