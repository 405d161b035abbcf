// What the readers and writers of stored page content share: RECT
// elements (X, Y, WIDTH and HEIGHT in document units, X and Y from the
// top-left corner of the node's parent) and the leaf of a media adaptor.
#pragma once

#include "Engine.h"
#include "PhaseWalk.h"

#include <QuireXML.h>

namespace stored
{
// A behaviour's own pointer to a node, kept as a link (rule a of Engine.h):
// the old node is unlinked, the new one linked.
template <class T>
inline void RelinkNode(CBehavior* pBehavior, T*& pField, T* pNode)
{
    if (pNode == pField)
        return;
    if (pField != NULL)
        pBehavior->UnlinkNode(pField);
    pField = pNode;
    if (pNode != NULL)
        pBehavior->LinkNode(pNode);
}

// A node's own pointer to a behaviour, kept as a link likewise.
template <class T>
inline void RelinkBehavior(CIDEG* pNode, T*& pField, T* pBehavior)
{
    if (pBehavior == pField)
        return;
    if (pField != NULL)
        pField->UnlinkNode(pNode);
    pField = pBehavior;
    if (pBehavior != NULL)
        pBehavior->LinkNode(pNode);
}

// A device context of a window, or of the screen without one, for the life
// of the scope.
class CScopedWindowDC
{
public:
    explicit CScopedWindowDC(HWND hWnd) : m_hWnd(hWnd)
    {
        m_hDC = ::GetDC(hWnd);
        if (m_hDC != NULL)
            m_dc.Attach(m_hDC);
    }
    ~CScopedWindowDC()
    {
        if (m_hDC != NULL)
        {
            m_dc.Detach();
            ::ReleaseDC(m_hWnd, m_hDC);
        }
    }
    CDC* Get() { return m_hDC != NULL ? &m_dc : NULL; }

private:
    CScopedWindowDC(const CScopedWindowDC&);
    CScopedWindowDC& operator=(const CScopedWindowDC&);

    HWND m_hWnd;
    HDC m_hDC;
    CDC m_dc;
};

// Calls f with every leaf of kind T from pFirst to pLast in document order.
template <class T, class F>
inline void ForEachLeaf(CIDEGLeaf* pFirst, CIDEGLeaf* pLast, F f)
{
    if (pFirst == NULL)
        return;
    CLeafCursor cursor(pFirst);
    for (CIDEGLeaf* pLeaf = pFirst; pLeaf != NULL;
         pLeaf = (pLeaf == pLast) ? NULL : cursor.Step(TRUE))
        if (T* pKind = KindOf<T>(pLeaf))
            f(pKind);
}

// The view's window of a document, or none.
inline HWND ViewWindowOf(CCodexDoc* pDoc)
{
    return pDoc != NULL ? pDoc->GetViewWindow() : NULL;
}

// The application's main window, or none.
inline HWND MainWindow()
{
    CWnd* pMain = AfxGetMainWnd();
    return pMain != NULL ? pMain->GetSafeHwnd() : NULL;
}

// The rectangle of a RECT element; FALSE unless it has all four numbers.
inline BOOL ReadRect(CQuireXMLNode* pRect, CRect& rect)
{
    int x, y, w, h;
    if (pRect == NULL || !pRect->GetAttr("X", x) || !pRect->GetAttr("Y", y) ||
        !pRect->GetAttr("WIDTH", w) || !pRect->GetAttr("HEIGHT", h))
        return FALSE;
    rect.SetRect(x, y, x + w, y + h);
    return TRUE;
}

// Gives pNode the rectangle, taken as relative to its parent's corner.
inline void PlaceNode(CIDEG* pNode, CRect rect)
{
    CIDEGINode* pParent = pNode->GetParent();
    if (pParent != NULL)
        rect.OffsetRect(pParent->GetDocumentRect().TopLeft());
    pNode->SetDocumentRect(rect);
}

// A RECT child of pElement for pNode's rectangle relative to its parent.
inline void WriteRect(CQuireXMLNode* pElement, CIDEG* pNode)
{
    CRect rect = pNode->GetDocumentRect();
    CPoint corner(0, 0);
    if (pNode->GetParent() != NULL)
        corner = pNode->GetParent()->GetDocumentRect().TopLeft();
    CQuireXMLNode* pRect = new CQuireXMLNode("RECT", NULL, pElement);
    pRect->SetAttr("X", (int)(rect.left - corner.x));
    pRect->SetAttr("Y", (int)(rect.top - corner.y));
    pRect->SetAttr("WIDTH", (int)rect.Width());
    pRect->SetAttr("HEIGHT", (int)rect.Height());
}

// A media adaptor's leaf at its place: added to pNode (when given) and put
// at the element's first complete RECT, matched without regard to case.
inline void PlaceAdaptorLeaf(CIDEGLeaf* pLeaf, CQuireXMLNode* pElement, CIDEGINode* pNode)
{
    if (pNode != NULL)
        pNode->AddChild(pLeaf);
    for (CQuireXMLNode* pChild = pElement != NULL ? pElement->GetHead() : NULL; pChild != NULL;
         pChild = pElement->GetNext(pChild))
    {
        CRect rect;
        if (pChild->GetTag().CompareNoCase("RECT") == 0 && ReadRect(pChild, rect))
        {
            PlaceNode(pLeaf, rect);
            return;
        }
    }
}
}

namespace stored
{
// A leaf that no owning node holds (none, or the root, which owns no
// children) belongs to the adaptor that made it.
inline void DeleteIfUnowned(CIDEG* pLeaf)
{
    CIDEGINode* pParent = pLeaf->GetParent();
    if (pParent == NULL || KindOf<CIDEGINodeRoot>(pParent) != NULL)
        delete pLeaf;
}

// An adaptor lets go of its leaf (deleting it when no node holds it).
template <class TLeaf, class TAdaptor>
inline void DropAdaptorLeaf(TAdaptor* pAdaptor, TLeaf*& pField)
{
    TLeaf* pLeaf = pField;
    if (pLeaf == NULL)
        return;
    RelinkNode(pAdaptor, pField, (TLeaf*)NULL);
    pLeaf->SetAdaptor(NULL);
    DeleteIfUnowned(pLeaf);
}

// An adaptor's new leaf named IDEGMEDIAADAPTOR, tied to it both ways and
// put at its place from the element.
template <class TLeaf, class TAdaptor>
inline void NewAdaptorLeaf(TAdaptor* pAdaptor, TLeaf*& pField, CQuireXMLNode* pElement,
                           CIDEGINode* pNode)
{
    DropAdaptorLeaf(pAdaptor, pField);
    TLeaf* pLeaf = new TLeaf("IDEGMEDIAADAPTOR", NULL);
    RelinkNode(pAdaptor, pField, pLeaf);
    pLeaf->SetAdaptor(pAdaptor);
    PlaceAdaptorLeaf(pLeaf, pElement, pNode);
}
}
