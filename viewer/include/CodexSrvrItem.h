// The item through which an OLE container embeds a viewer document: its
// size (3000 x 3000 HIMETRIC) and its contents, which are the document's.
#pragma once

#include <afxole.h>
#include "ClassLibExport.h"

class CCodexDoc;

class CLASSLIB_API CCodexSrvrItem : public CDocObjectServerItem
{
    DECLARE_DYNAMIC(CCodexSrvrItem)
public:
    enum { ExtentHimetric = 3000 };

    explicit CCodexSrvrItem(CCodexDoc* pDoc);
    virtual ~CCodexSrvrItem();

    CCodexDoc* GetDocument() const { return (CCodexDoc*)CDocObjectServerItem::GetDocument(); }

    virtual void Serialize(CArchive& ar);
    virtual BOOL OnGetExtent(DVASPECT nDrawAspect, CSize& rSize);
    virtual BOOL OnDraw(CDC* pDC, CSize& rSize);
};
