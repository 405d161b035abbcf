// Owner-drawn list boxes of the annotation property pages: the base draws
// the face, the focus and a tick at the selected item and leaves the item's
// own picture to DrawData; the style list shows the four arrow-head styles.
#ifndef QUIRE_ODLISTBOX_H
#define QUIRE_ODLISTBOX_H

#include <afxwin.h>
#include "ClassLibExport.h"

// Four rows to the list's height, fixed owner drawing.
class CLASSLIB_API CODListBox : public CListBox
{
    DECLARE_DYNAMIC(CODListBox)
public:
    CODListBox();
    virtual ~CODListBox();

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    // The item's picture in its rectangle (nothing here).
    virtual void DrawData(CDC* pDC, UINT nData, CRect rect);
};

// Items 0 to 3: the arrow-head bits (0x01 a head at the end, on the right;
// 0x02 a head at the start, on the left).
class CLASSLIB_API CStyleListBox : public CODListBox
{
    DECLARE_DYNAMIC(CStyleListBox)
public:
    enum { nStyles = 4 };
    // The list with its four items; FALSE when it or an item cannot be made.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual void DrawData(CDC* pDC, UINT nData, CRect rect);
    // The selected item's style ((UINT)-1 when none is selected).
    UINT GetStyle() const;
    // Selects the item of that style (nothing for another value).
    void SetStyle(UINT nStyle);
};

#endif // QUIRE_ODLISTBOX_H
