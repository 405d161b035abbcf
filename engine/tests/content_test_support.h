// Shared fixtures of the tests of the engine's page content: a document
// with a working copy, a view window, a thumbnail list and the main frame's
// status text and cursor recorded; a memory device context to paint into
// and read pixels back from; the shell's open call recorded.
#pragma once

#include "engine_test_support.h"
#include "content_fixtures.h"

#include <Engine.h>
#include <IDEGImage.h>
#include <MediaContent.h>
#include <Region.h>
#include <ShellLink.h>
#include <afxcmn.h>
#include <ClassLib.h>

#include <string>
#include <vector>

// A document as the engine sees it, with what the stored content needs.
class CContentDoc : public CTestDoc
{
public:
    CQuire* GetWorkingCopy() override { return m_pCopy; }
    CString GetDocumentPath() override { return m_path; }
    HWND GetViewWindow() override { return m_hView; }
    CImageList* GetThumbnailList() override { return m_pThumbnails; }
    void InvalidatePageBar() override { m_nPageBarRepaints++; }
    void SetStatusText(const char* text) override { m_status.push_back(text != NULL ? text : ""); }
    void SetCurrentCursor(HCURSOR hCursor) override { m_hCursor = hCursor; }

    CQuire* m_pCopy = NULL;            // the test's
    CString m_path;
    HWND m_hView = NULL;
    CImageList* m_pThumbnails = NULL;  // the test's
    int m_nPageBarRepaints = 0;
    std::vector<std::string> m_status;
    HCURSOR m_hCursor = NULL;
};

// A 24-bit memory device context of w x h pixels, filled with a colour.
class CMemoryCanvas
{
public:
    CMemoryCanvas(int w, int h, COLORREF fill = RGB(255, 255, 255))
        : m_w(w), m_h(h), m_pBits(NULL)
    {
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        bmi.bmiHeader.biHeight = -h;   // top-down rows
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        HDC hScreen = ::GetDC(NULL);
        m_hBitmap = ::CreateDIBSection(hScreen, &bmi, DIB_RGB_COLORS, (void**)&m_pBits, NULL, 0);
        m_hDC = ::CreateCompatibleDC(hScreen);
        ::ReleaseDC(NULL, hScreen);
        m_hOld = ::SelectObject(m_hDC, m_hBitmap);
        m_dc.Attach(m_hDC);
        Fill(fill);
    }
    ~CMemoryCanvas()
    {
        m_dc.Detach();
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteDC(m_hDC);
        ::DeleteObject(m_hBitmap);
    }

    CDC* DC() { return &m_dc; }
    void Fill(COLORREF colour)
    {
        ::GdiFlush();
        CRect all(0, 0, m_w, m_h);
        m_dc.FillSolidRect(&all, colour);
        ::GdiFlush();
    }
    COLORREF Pixel(int x, int y)
    {
        ::GdiFlush();
        DWORD v = m_pBits[y * m_w + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // How many pixels of the rectangle have that colour.
    int Count(const CRect& rect, COLORREF colour)
    {
        int n = 0;
        for (int y = rect.top; y < rect.bottom; y++)
            for (int x = rect.left; x < rect.right; x++)
                if (Pixel(x, y) == colour)
                    n++;
        return n;
    }

private:
    int m_w, m_h;
    DWORD* m_pBits;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    HDC m_hDC;
    CDC m_dc;
};

// The shell's open calls, recorded instead of made.
inline std::vector<std::string>& ShellCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

inline HINSTANCE WINAPI RecordShellOpen(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR, LPCSTR,
                                        INT nShow)
{
    ShellCalls().push_back(std::string(lpOperation != NULL ? lpOperation : "") + " " +
                           (lpFile != NULL ? lpFile : "") + " " + std::to_string(nShow));
    return (HINSTANCE)(INT_PTR)42;
}

// Records the shell's open calls for the life of the scope.
struct ShellRecorder
{
    ShellRecorder()
    {
        ShellCalls().clear();
        m_pfnBefore = SetShellOpen(RecordShellOpen);
    }
    ~ShellRecorder() { SetShellOpen(m_pfnBefore); }
    PFN_SHELLOPEN m_pfnBefore;
};

// A graphics context of the document's format: a zoom, 96 dpi unless
// another resolution is under test.
inline void SetupContext(CGraphicsContext& context, int nZoom = 100, int nDpi = 96)
{
    context.m_resolution = CSize(nDpi, nDpi);
    context.m_zoom = CSize(nZoom, nZoom);
    context.m_lastZoom = CSize(nZoom, nZoom);
}

// ---------------------------------------------------------------------------
// A document opened, built, formatted and saved the way the document class
// does it, on the engine's classes: the opened file, its working copy, the
// layers BASE (the hub's behaviours, and through the page adaptors every
// page's content) and PERSONAL, the thumbnail list.

struct OpenedDocument
{
    CContentDoc* pDoc = NULL;
    CQuire opened;
    CQuire* pCopy = NULL;
    CImageList thumbnails;
    CLayer* pBase = NULL;
    CLayer* pPersonal = NULL;
    UINT nRestore = 0;

    // Opens path, restores the hub into BASE and builds the tree; the view
    // shows page nPage (0: no view).
    explicit OpenedDocument(const char* path, UINT nPage = 1)
    {
        pDoc = new CContentDoc();
        pDoc->m_nPage = nPage;
        pDoc->m_bView = nPage != 0;
        pDoc->m_path = path;
        EXPECT_EQ(0u, opened.Load(path));
        pCopy = new CQuire(&opened, NULL);
        EXPECT_EQ(0u, pCopy->GetCopyResult());
        pDoc->m_pCopy = pCopy;
        pDoc->m_nPageCount = pCopy->GetNumPages();
        pBase = new CLayer("BASE", pDoc, 0xFF00FF, 0);
        pDoc->PushLayer(pBase);
        nRestore = RestoreHub();
        pDoc->PopLayer();
        pPersonal = new CLayer("PERSONAL", pDoc, 0x00FF00, 0);
        pDoc->AddLayer(pPersonal);
        pDoc->SetCurrentLayer(pPersonal);
        if (nRestore == 0)
            Build();
    }

    ~OpenedDocument()
    {
        if (pDoc != NULL)
        {
            pDoc->ReleaseContents();
            delete pDoc;
        }
        delete pCopy;
    }

    // Every hub element becomes a behaviour of BASE by its class name (an
    // element of no class is kept by an adaptor of unknown content).
    UINT RestoreHub()
    {
        CQuireXMLRoot* pHub = NULL;
        UINT nCode = pCopy->GetHub(&pHub);
        if (nCode != 0)
            return nCode;
        CQuireXMLNode* pElement = pHub->GetDocument();
        for (CQuireXMLNode* pChild = pElement->GetHead(); pChild != NULL && nCode == 0;
             pChild = pElement->GetNext(pChild))
        {
            CString name = pChild->GetContent();
            name.TrimLeft();
            name.TrimRight();
            CBehavior* pBehavior = NULL;
            CRuntimeClass* pClass = ::GetRuntimeClass(name);
            if (pClass != NULL && pClass->IsDerivedFrom(RUNTIME_CLASS(CBehavior)))
                pBehavior = (CBehavior*)pClass->CreateObject();
            if (pBehavior == NULL)
                pBehavior = new CMediaAdaptorUnknown();
            pBehavior->Initialize(pChild->GetAttrs(), pBase);
            pBase->AddBehavior(pBehavior);
            nCode = pBehavior->Restore(pChild, NULL);
            if (nCode != 0)
                delete pBehavior;
        }
        delete pHub;
        return nCode;
    }

    void Build()
    {
        CListLayer layers = pDoc->GetLayers();
        for (POSITION pos = layers.GetHeadPosition(); pos != NULL;)
            layers.GetNext(pos)->BuildBefore(pDoc->GetRoot());
        for (POSITION pos = layers.GetTailPosition(); pos != NULL;)
            layers.GetPrev(pos)->BuildAfter(pDoc->GetRoot());
        int n = (int)pCopy->GetNumPages();
        thumbnails.Create(100, 100, ILC_COLOR16, n, n);
        for (int i = 0; i < n; i++)
        {
            CBitmap blank;
            blank.CreateBitmap(100, 100, 1, 1, NULL);
            thumbnails.Add(&blank, (CBitmap*)NULL);
        }
        pDoc->m_pThumbnails = &thumbnails;
    }

    void Format(int nZoom = 100, BOOL bForce = TRUE)
    {
        CGraphicsContext context;
        SetupContext(context, nZoom);
        pDoc->GetRoot()->Format(&context, bForce);
    }

    CIDEGINodePage* Page(int n) { return pDoc->GetPage(n); }

    // The page adaptor of page n, from the root's active list.
    CMediaAdaptorNLM* Adaptor(int n)
    {
        const CListBehavior& active = pDoc->GetRoot()->GetActive();
        for (POSITION pos = active.GetHeadPosition(); pos != NULL;)
        {
            CBehavior* pBehavior = active.GetNext(pos);
            CMediaAdaptorNLM* p = pBehavior->IsKindOf(RUNTIME_CLASS(CMediaAdaptorNLM))
                                      ? (CMediaAdaptorNLM*)pBehavior : NULL;
            if (p != NULL && p->GetPageNode() != NULL &&
                p->GetPageNode()->GetPageNumber() == (UINT)n)
                return p;
        }
        return NULL;
    }

    // Commits the tree, writes the pages and the hub into the working copy
    // and the working copy to path; the document library's code.
    UINT Save(const char* path)
    {
        CGraphicsContext commit;
        SetupContext(commit);
        pDoc->GetRoot()->Commit(&commit);
        CQuireXMLRoot hub("TESSARY");
        CBehaviorWalk walk(pDoc->GetRoot()->GetActive());
        for (int i = 0; i < walk.GetCount(); i++)
            if (walk[i] != NULL)
                walk[i]->Save(hub.GetDocument());
        UINT nCode = pCopy->SaveHub(&hub);
        if (nCode != 0)
            return nCode;
        CQuire written(pCopy, path);
        nCode = written.GetCopyResult();
        written.Close();
        return nCode;
    }
};

// The XML of page n of a document file, read with the document library.
inline CQuireXMLRoot* ReadPage(const char* path, int n)
{
    CQuire q;
    if (q.Load(path) != 0)
        return NULL;
    CQuireXMLRoot* pTree = NULL;
    if (q.GetPage(n, &pTree) != 0)
    {
        delete pTree;
        pTree = NULL;
    }
    q.Close();
    return pTree;
}

// A one-page document of one line of words, without image.
inline void MakeWordsDocument(const char* path, const std::vector<std::string>& words)
{
    CQuire q;
    content::PageSpec page;
    page.xml = content::WordsPage(words);
    content::WriteDocument(q, path, { page });
    q.Close();
}

// The ith word leaf of the first page.
inline CIDEGLeafTextNLM* Word(OpenedDocument& doc, int i)
{
    CIDEG* pNode = doc.Page(1)->First();
    for (int k = 0; k < i && pNode != NULL; k++)
        pNode = pNode->Next();
    return dynamic_cast<CIDEGLeafTextNLM*>(pNode);
}
