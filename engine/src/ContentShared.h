// What the readers and writers of stored page content share: RECT
// elements (X, Y, WIDTH and HEIGHT in document units, X and Y from the
// top-left corner of the node's parent) and the leaf of a media adaptor.
#pragma once

#include "Engine.h"
#include "PhaseWalk.h"

#include <QuireXML.h>

namespace stored
{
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
