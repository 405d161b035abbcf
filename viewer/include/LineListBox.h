// The list of line widths on the arrow and freehand property pages: four
// items showing lines 1 to 4 pixels wide.
#ifndef QUIRE_LINELISTBOX_H
#define QUIRE_LINELISTBOX_H

#include "ODListBox.h"

class CLASSLIB_API CLineListBox : public CODListBox
{
    DECLARE_DYNAMIC(CLineListBox)
public:
    enum { nWidths = 4 };
    // The list with its four items (item data 1 to 4); FALSE when it or an
    // item cannot be made.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // A black line nData pixels wide across the item, 20 pixels in from
    // each end.
    virtual void DrawData(CDC* pDC, UINT nData, CRect rect);
    // The width chosen: 1 to 4, 0 without a selection.
    UINT GetWidth() const;
};

#endif // QUIRE_LINELISTBOX_H
