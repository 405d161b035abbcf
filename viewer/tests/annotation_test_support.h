// Shared fixtures of the annotation tests: a document whose format runs
// the tree at its view's zoom as the document class does, two pages with a
// PERSONAL layer for new annotations, mouse events in view pixels, and the
// page painted into memory.
#pragma once

#include "content_test_support.h"

#include <LineAnnotations.h>
#include <RubberStamp.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A graphics context of a format or commit of page 1.
inline CGraphicsContext Context(int nZoom, int nDpi = 96)
{
    CGraphicsContext context;
    SetupContext(context, nZoom, nDpi);
    return context;
}

// A document with a view: its format runs the tree at the view's zoom and
// 96 dots per inch.
class CViewDoc : public CContentDoc
{
public:
    void Format(int nForce) override
    {
        CTestDoc::Format(nForce);
        if (GetRoot() == NULL)
            return;
        CGraphicsContext context;
        SetupContext(context, m_zoom.cx);
        context.m_zoom = m_zoom;
        context.m_lastZoom = m_lastZoom;
        GetRoot()->Format(&context, nForce);
    }
    // The frame's toolbar that tool managers merge into (NULL: no frame).
    CDToolBar* GetMainToolBar() override { return m_pMainToolBar; }
    CDToolBar* m_pMainToolBar = NULL;
};

// The test tree's two pages (816 x 1056 pixels each at zoom 100) and a
// PERSONAL layer, the current one; the view shows page 1.
struct AnnotationPages : TestTreeOf<CViewDoc>
{
    CLayer* pLayer;

    AnnotationPages()
    {
        pDoc->m_bView = TRUE;
        pLayer = AddLayer(pDoc, "PERSONAL");
        pDoc->SetCurrentLayer(pLayer);
        ShowAt(100);
    }

    ~AnnotationPages()
    {
        // The annotations go before the pages they point into.
        pDoc->ReleaseContents();
    }

    // The view shows page n at a zoom, formatted.
    void ShowAt(int nZoom, UINT nPage = 1)
    {
        pDoc->m_nPage = nPage;
        pDoc->m_zoom = pDoc->m_lastZoom = CSize(nZoom, nZoom);
        pDoc->Format(1);
    }

    int Count() { return (int)pLayer->GetBehaviors()->GetCount(); }

    // The view's page painted into a canvas of the page's size.
    std::unique_ptr<CMemoryCanvas> Paint(int w = 816, int h = 1056)
    {
        std::unique_ptr<CMemoryCanvas> canvas(new CMemoryCanvas(w, h, RGB(128, 128, 128)));
        CGraphicsContext context;
        SetupContext(context, pDoc->m_zoom.cx);
        CRect area(0, 0, w, h);
        pDoc->GetRoot()->Paint(area, area, canvas->DC(), &context);
        return canvas;
    }
};

// One mouse message at a view-pixel point with a key state (MK_ bits).
struct Mouse
{
    MSG msg;
    CPoint point;
    CCodexEvent event;

    CCodexEvent* At(UINT message, CPoint at, WPARAM keys = 0)
    {
        memset(&msg, 0, sizeof(msg));
        msg.message = message;
        msg.wParam = keys;
        msg.lParam = MAKELPARAM(at.x, at.y);
        point = at;
        event = CCodexEvent(&msg);
        event.m_pPoint = &point;
        return &event;
    }
    CCodexEvent* Down(CPoint at, WPARAM keys = MK_LBUTTON) { return At(WM_LBUTTONDOWN, at, keys); }
    CCodexEvent* Move(CPoint at, WPARAM keys = MK_LBUTTON) { return At(WM_MOUSEMOVE, at, keys); }
    CCodexEvent* Up(CPoint at, WPARAM keys = 0) { return At(WM_LBUTTONUP, at, keys); }
};

inline HCURSOR SystemCursor(LPCSTR id)
{
    return ::LoadCursorA(NULL, id);
}

// The BEHAVIOR elements of a page XML whose content names the class.
inline std::vector<CQuireXMLNode*> Behaviors(CQuireXMLRoot* pTree, const char* name)
{
    std::vector<CQuireXMLNode*> all, named;
    content::FindAll(pTree->GetDocument(), "BEHAVIOR", all);
    for (CQuireXMLNode* p : all)
        if (content::Trimmed(p->GetContent()) == name)
            named.push_back(p);
    return named;
}

// The options of a stored behaviour, NAME to VALUE.
inline std::map<std::string, std::string> Options(CQuireXMLNode* pBehavior)
{
    std::map<std::string, std::string> options;
    CQuireXMLNode* pOptions = content::Find(pBehavior, "OPTIONS");
    if (pOptions == NULL)
        return options;
    std::string name;
    for (CQuireXMLNode* p = pOptions->GetHead(); p != NULL; p = pOptions->GetNext(p))
    {
        if (p->GetTag() == "NAME")
            options[name = content::Trimmed(p->GetContent())] = "";
        else if (p->GetTag() == "VALUE")
            options[name] = content::Trimmed(p->GetContent());
    }
    return options;
}

// The POINT children of a stored behaviour.
inline std::vector<CPoint> StoredPoints(CQuireXMLNode* pBehavior)
{
    std::vector<CPoint> points;
    for (CQuireXMLNode* p = pBehavior->GetHead(); p != NULL; p = pBehavior->GetNext(p))
    {
        int x = 0, y = 0;
        if (p->GetTag() == "POINT" && p->GetAttr("X", x) && p->GetAttr("Y", y))
            points.push_back(CPoint(x, y));
    }
    return points;
}

// A one-page document of two words whose page XML also holds the given
// annotation elements.
inline void MakeAnnotatedDocument(const char* path, const std::string& behaviors)
{
    std::string xml = content::WordsPage({ "alpha", "beta" });
    xml.insert(xml.rfind("</PAGE>"), behaviors);
    CQuire q;
    content::PageSpec page;
    page.xml = xml;
    content::WriteDocument(q, path, { page });
    q.Close();
}

// Stored XML of an annotation: its points, then options.
inline std::string StoredXml(const char* name, std::vector<CPoint> points,
                      std::vector<std::pair<const char*, std::string>> options = {})
{
    std::string xml = std::string("<BEHAVIOR>") + name;
    for (const CPoint& p : points)
        xml += "<POINT X=\"" + std::to_string(p.x) + "\" Y=\"" + std::to_string(p.y) + "\"/>";
    if (!options.empty())
    {
        xml += "<OPTIONS>";
        for (const auto& o : options)
            xml += std::string("<NAME>") + o.first + "</NAME><VALUE>" + o.second + "</VALUE>";
        xml += "</OPTIONS>";
    }
    return xml + "</BEHAVIOR>";
}

// An annotation restored on page 1 as the page adaptor does it, and built.
template <class T>
T* Restored(AnnotationPages& pages, const std::string& xml)
{
    std::unique_ptr<CQuireXMLRoot> pTree(content::ParseXML(xml));
    T* p = new T();
    p->Initialize(NULL, pages.pLayer);
    p->SetParentPage(pages.pPage1);
    pages.pLayer->AddBehavior(p);
    EXPECT_EQ(0u, p->Restore(pTree->GetDocument(), NULL)) << xml;
    p->BuildBefore(pages.pRoot);
    return p;
}

// The first behaviour of a kind in a layer.
template <class T>
T* FirstOf(CLayer* pLayer)
{
    CListBehavior* pList = pLayer->GetBehaviors();
    for (POSITION pos = pList->GetHeadPosition(); pos != NULL;)
        if (T* p = dynamic_cast<T*>(pList->GetNext(pos)))
            return p;
    return NULL;
}
