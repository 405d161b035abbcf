// The document as an OLE server: its embedded item, its contents in a
// container's storage, the in-place frame that takes its view, and its
// automation members.
#include "Engine.h"
#include "ClassLib.h"
#include "CodexSrvrItem.h"
#include "CodexView.h"
#include "DToolBar.h"
#include "InPlaceFrame.h"
#include "PhaseWalk.h"
#include <Quire.h>
#include <afxpriv.h>

#include <vector>

// {0C4B6E1D-7A52-4F38-B1E6-5D2A9C8E3F71}
const IID IID_ICodexDoc = {0x0c4b6e1d, 0x7a52, 0x4f38,
                           {0xb1, 0xe6, 0x5d, 0x2a, 0x9c, 0x8e, 0x3f, 0x71}};

namespace
{
const UINT kInPlaceToolBar = 4;       // the class library's in-place toolbar
const UINT kStandardToolBar = 0xE800;
const UINT kPaneFirst = 0xE900;

// A new empty file in the temporary folder; empty when none can be made.
CString NewTempFile()
{
    char folder[MAX_PATH + 1], path[MAX_PATH + 1];
    DWORD n = ::GetTempPathA(sizeof(folder), folder);
    if (n == 0 || n > MAX_PATH || ::GetTempFileNameA(folder, "qem", 0, path) == 0)
        return CString();
    return CString(path);
}

// The whole file into the archive; FALSE when it cannot be read.
BOOL CopyFileToArchive(const CString& path, CArchive& ar)
{
    HANDLE hFile = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    std::vector<BYTE> buffer(64 * 1024);
    BOOL bOK = TRUE;
    for (;;)
    {
        DWORD nRead = 0;
        if (!::ReadFile(hFile, buffer.data(), (DWORD)buffer.size(), &nRead, NULL))
        {
            bOK = FALSE;
            break;
        }
        if (nRead == 0)
            break;
        ar.Write(buffer.data(), nRead);
    }
    ::CloseHandle(hFile);
    return bOK;
}

// The rest of the archive into a new file; the bytes written, or -1 when
// the file cannot be written.
LONGLONG CopyArchiveToFile(CArchive& ar, const CString& path)
{
    HANDLE hFile = ::CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    std::vector<BYTE> buffer(64 * 1024);
    LONGLONG nTotal = 0;
    for (;;)
    {
        UINT nRead = ar.Read(buffer.data(), (UINT)buffer.size());
        if (nRead == 0)
            break;
        DWORD nWritten = 0;
        if (!::WriteFile(hFile, buffer.data(), nRead, &nWritten, NULL) || nWritten != nRead)
        {
            nTotal = -1;
            break;
        }
        nTotal += nRead;
    }
    ::CloseHandle(hFile);
    return nTotal;
}
} // namespace

BEGIN_DISPATCH_MAP(CCodexDoc, COleServerDoc)
    DISP_PROPERTY(CCodexDoc, "ToolBarButtonCount", m_nToolBarButtonCount, VT_I4)
    DISP_FUNCTION(CCodexDoc, "GetTBImgSize", GetTBImgSize, VT_ERROR, VTS_PI4 VTS_PI4)
    DISP_FUNCTION(CCodexDoc, "GetTBBttnSize", GetTBBttnSize, VT_ERROR, VTS_PI4 VTS_PI4)
    DISP_FUNCTION(CCodexDoc, "GetTBBMPs", GetTBBMPs, VT_ERROR, VTS_PVARIANT VTS_PI4 VTS_PI4)
    DISP_FUNCTION(CCodexDoc, "TBItemID", TBItemID, VT_ERROR, VTS_I4 VTS_PI4)
    DISP_FUNCTION(CCodexDoc, "GetIDString", GetIDString, VT_ERROR, VTS_I4 VTS_PBSTR)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CCodexDoc, COleServerDoc)
    INTERFACE_PART(CCodexDoc, IID_ICodexDoc, Dispatch)
END_INTERFACE_MAP()

// ---------------------------------------------------------------------------
// Embedding

COleServerItem* CCodexDoc::OnGetEmbeddedItem()
{
    return new CCodexSrvrItem(this);
}

void CCodexDoc::Serialize(CArchive& ar)
{
    // The contents are the document's own Quire file, byte for byte: the
    // framework's serialization alone would keep nothing of the pages.
    CString temp = NewTempFile();
    if (temp.IsEmpty())
        AfxThrowArchiveException(CArchiveException::generic);
    if (ar.IsStoring())
    {
        if (m_pCopy == NULL)
        {
            ::DeleteFileA(temp);
            return;   // a new document holds nothing yet
        }
        // The save of a file, into the temporary file: commit, pages, hub,
        // summary; the document's own path stays its own.
        CString path = m_path;
        BOOL bModified = IsModified();
        BOOL bSaved = OnSaveDocument(temp);
        m_path = path;
        // The written file is held open by the opened file: let it go.
        if (m_pOpened != NULL)
            m_pOpened->Discard();
        BOOL bCopied = bSaved && CopyFileToArchive(temp, ar);
        ::DeleteFileA(temp);
        if (m_pOpened != NULL && !m_path.IsEmpty())
            m_pOpened->Load(m_path);
        if (!bCopied)
        {
            SetModifiedFlag(bModified);
            AfxThrowArchiveException(CArchiveException::generic);
        }
        return;
    }

    LONGLONG nBytes = CopyArchiveToFile(ar, temp);
    if (nBytes <= 0)
    {
        ::DeleteFileA(temp);
        if (nBytes < 0)
            AfxThrowArchiveException(CArchiveException::generic);
        return;   // stored while new: stays new
    }
    UINT nCode = OpenFile(temp);
    // The working copy holds everything: the temporary file goes at once.
    m_path.Empty();
    if (m_pOpened != NULL)
        m_pOpened->Discard();
    ::DeleteFileA(temp);
    if (nCode != 0)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // Views made for the new object before its contents came start again
    // on the document (sizes, page bar).
    for (POSITION pos = GetFirstViewPosition(); pos != NULL;)
    {
        CView* pView = GetNextView(pos);
        if (pView != NULL && pView->GetSafeHwnd() != NULL)
            pView->SendMessage(WM_INITIALUPDATE);
    }
}

// ---------------------------------------------------------------------------
// In place

COleIPFrameWnd* CCodexDoc::CreateInPlaceFrame(CWnd* pParentWnd)
{
    CDocTemplate* pTemplate = GetDocTemplate();
    if (pTemplate == NULL)
        return NULL;
    // The view that sits directly in the document's first frame moves into
    // the in-place frame; otherwise the new frame gets a view of its own.
    POSITION pos = GetFirstViewPosition();
    CView* pFirst = pos != NULL ? GetNextView(pos) : NULL;
    CFrameWnd* pDocFrame = pFirst != NULL ? pFirst->GetParentFrame() : NULL;
    CView* pView = NULL;
    if (pDocFrame != NULL)
    {
        CWnd* pChild = pDocFrame->GetDlgItem(kPaneFirst + 1);
        if (pChild == NULL || !pChild->IsKindOf(RUNTIME_CLASS(CView)))
            pChild = pDocFrame->GetDlgItem(kPaneFirst);
        if (pChild != NULL && pChild->IsKindOf(RUNTIME_CLASS(CView)))
            pView = (CView*)pChild;
    }
    if (pView == NULL)
        return COleServerDoc::CreateInPlaceFrame(pParentWnd);

    m_dwIPViewStyle = pView->GetStyle();
    m_dwIPViewExStyle = pView->GetExStyle();
    COleIPFrameWnd* pFrame = (COleIPFrameWnd*)pTemplate->CreateOleFrame(pParentWnd, this, FALSE);
    if (pFrame == NULL)
        return NULL;
    pFrame->m_pServerDoc = this;
    m_hIPContainer = pView->GetSafeHwnd();
    m_hIPContainerParent = ::GetParent(m_hIPContainer);
    pView->SetParent(pFrame);
    pFrame->SetActiveView(pView, FALSE);
    pFrame->RecalcLayout();
    pView->ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    return pFrame;
}

void CCodexDoc::DestroyInPlaceFrame(COleIPFrameWnd* pFrameWnd)
{
    if (m_hIPContainer != NULL && ::IsWindow(m_hIPContainer))
    {
        HWND hFrameParent = pFrameWnd != NULL ? ::GetParent(pFrameWnd->GetSafeHwnd()) : NULL;
        ::SetFocus(hFrameParent);
        ::SetParent(m_hIPContainer, m_hIPContainerParent);
        CWnd* pView = CWnd::FromHandlePermanent(m_hIPContainer);
        if (pView != NULL)
        {
            DWORD dwScroll = WS_HSCROLL | WS_VSCROLL;
            if ((m_dwIPViewStyle & dwScroll) == 0 && (pView->GetStyle() & dwScroll) != 0)
                pView->ModifyStyle(dwScroll, 0, SWP_FRAMECHANGED);
            pView->ModifyStyleEx(0, m_dwIPViewExStyle & WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
            CSplitterWnd* pSplitter = pView->IsKindOf(RUNTIME_CLASS(CView))
                                          ? CView::GetParentSplitter(pView, FALSE)
                                          : NULL;
            if (pSplitter != NULL)
                pSplitter->RecalcLayout();
        }
    }
    m_hIPContainer = NULL;
    m_hIPContainerParent = NULL;
    if (pFrameWnd != NULL)
        pFrameWnd->SetActiveView(NULL, FALSE);
    COleServerDoc::DestroyInPlaceFrame(pFrameWnd);
}

void CCodexDoc::InitializeDynamicToolBar(CDToolBar* pBar)
{
    if (pBar == NULL || m_pSystemLayer == NULL)
        return;
    CListBehavior managers;
    managers.Copy(*m_pSystemLayer->GetBehaviors());
    for (POSITION pos = managers.GetHeadPosition(); pos != NULL;)
    {
        CManager* pManager = KindOf<CManager>(managers.GetNext(pos));
        if (pManager != NULL)
            pManager->LoadToolBar(pBar);
    }
}

// ---------------------------------------------------------------------------
// Automation

CToolBar* CCodexDoc::GetStandardToolBar()
{
    COleIPFrameWnd* pInPlace = GetInPlaceFrame();
    if (pInPlace != NULL && pInPlace->IsKindOf(RUNTIME_CLASS(CInPlaceFrame)))
    {
        CDToolBar* pBar = ((CInPlaceFrame*)pInPlace)->GetToolBar();
        return pBar->GetSafeHwnd() != NULL ? pBar : NULL;
    }
    CCodexView* pView = GetView();
    CFrameWnd* pFrame = pView != NULL ? pView->GetParentFrame() : NULL;
    // A document frame holds no toolbar of its own: the frame above it does.
    for (int i = 0; i < 2 && pFrame != NULL; i++)
    {
        CControlBar* pBar = pFrame->GetControlBar(kStandardToolBar);
        if (pBar != NULL && pBar->IsKindOf(RUNTIME_CLASS(CToolBar)))
            return (CToolBar*)pBar;
        pFrame = pFrame->GetParentFrame();
    }
    return NULL;
}

SCODE CCodexDoc::GetTBImgSize(long* pnX, long* pnY)
{
    if (pnX == NULL || pnY == NULL)
        return E_POINTER;
    CToolBar* pBar = GetStandardToolBar();
    if (pBar == NULL)
        return S_FALSE;
    CSize size = pBar->GetImageSize();
    *pnX = size.cx;
    *pnY = size.cy;
    return S_OK;
}

SCODE CCodexDoc::GetTBBttnSize(long* pnX, long* pnY)
{
    if (pnX == NULL || pnY == NULL)
        return E_POINTER;
    CToolBar* pBar = GetStandardToolBar();
    if (pBar == NULL)
        return S_FALSE;
    CSize size = pBar->GetButtonSize();
    *pnX = size.cx;
    *pnY = size.cy;
    return S_OK;
}

SCODE CCodexDoc::GetTBBMPs(VARIANT* pBitmap, long* pnWidth, long* pnHeight)
{
    if (pBitmap == NULL || pnWidth == NULL || pnHeight == NULL)
        return E_POINTER;
    // The bitmap travels as data: addresses in this process would mean
    // nothing to a caller in another.
    HINSTANCE hResources = GetResourceHandle(RUNTIME_CLASS(CCodexDoc));
    if (hResources == NULL ||
        ::FindResourceA(hResources, MAKEINTRESOURCEA(kInPlaceToolBar), MAKEINTRESOURCEA(241)) == NULL)
        return S_FALSE;
    HBITMAP hBitmap = ::LoadBitmapA(hResources, MAKEINTRESOURCEA(kInPlaceToolBar));
    if (hBitmap == NULL)
        return S_FALSE;
    BITMAP bm;
    SCODE sc = S_FALSE;
    if (::GetObjectA(hBitmap, sizeof(bm), &bm) == (int)sizeof(bm) && bm.bmWidthBytes > 0 &&
        bm.bmHeight > 0)
    {
        LONG nBits = bm.bmWidthBytes * bm.bmHeight;
        SAFEARRAY* pArray = ::SafeArrayCreateVector(VT_UI1, 0, (ULONG)(sizeof(bm) + nBits));
        BYTE* pData = NULL;
        if (pArray != NULL && SUCCEEDED(::SafeArrayAccessData(pArray, (void**)&pData)))
        {
            bm.bmBits = NULL;
            memcpy(pData, &bm, sizeof(bm));
            LONG nGot = ::GetBitmapBits(hBitmap, nBits, pData + sizeof(bm));
            ::SafeArrayUnaccessData(pArray);
            if (nGot == nBits)
            {
                ::VariantClear(pBitmap);
                V_VT(pBitmap) = VT_ARRAY | VT_UI1;
                V_ARRAY(pBitmap) = pArray;
                pArray = NULL;
                *pnWidth = bm.bmWidth;
                *pnHeight = bm.bmHeight;
                sc = S_OK;
            }
        }
        if (pArray != NULL)
            ::SafeArrayDestroy(pArray);
    }
    ::DeleteObject(hBitmap);
    return sc;
}

SCODE CCodexDoc::TBItemID(long nIndex, long* pnID)
{
    if (pnID == NULL)
        return E_POINTER;
    CToolBar* pBar = GetStandardToolBar();
    if (pBar == NULL || nIndex < 0 || nIndex >= pBar->GetToolBarCtrl().GetButtonCount())
        return S_FALSE;
    *pnID = (long)pBar->GetItemID((int)nIndex);
    return S_OK;
}

SCODE CCodexDoc::GetIDString(long nID, BSTR* pString)
{
    if (pString == NULL)
        return E_POINTER;
    CString text;
    {
        CCodexResourceSwitch resources(RUNTIME_CLASS(CCodexDoc));
        if (nID <= 0 || nID > 0xFFFF || !text.LoadString((UINT)nID))
            return S_FALSE;
    }
    *pString = AfxAllocSysString(text);
    return *pString != NULL ? S_OK : E_OUTOFMEMORY;
}
