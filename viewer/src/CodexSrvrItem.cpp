// The document's server item.
#include "CodexSrvrItem.h"

#include "CodexDoc.h"

// Stands in for the document when another program's file embeds it: saving and loading pass
// through to the document, and the content extent is a fixed square.
IMPLEMENT_DYNAMIC(CCodexSrvrItem, CDocObjectServerItem)

CCodexSrvrItem::CCodexSrvrItem(CCodexDoc* pDoc) : CDocObjectServerItem(pDoc, TRUE)
{
}

CCodexSrvrItem::~CCodexSrvrItem()
{
}

void CCodexSrvrItem::Serialize(CArchive& ar)
{
    CCodexDoc* pDoc = GetDocument();
    // A linked item writes nothing here, because its data stays in its own file.
    if (pDoc != NULL && !IsLinkedItem())
        pDoc->Serialize(ar);
}

BOOL CCodexSrvrItem::OnGetExtent(DVASPECT nDrawAspect, CSize& rSize)
{
    if (nDrawAspect != DVASPECT_CONTENT)
        return CDocObjectServerItem::OnGetExtent(nDrawAspect, rSize);
    rSize = CSize(ExtentHimetric, ExtentHimetric);
    return TRUE;
}

BOOL CCodexSrvrItem::OnDraw(CDC* pDC, CSize&)
{
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowOrg(0, 0);
    pDC->SetWindowExt(ExtentHimetric, ExtentHimetric);
    return TRUE;
}
