/*
 * Fills an owner-drawn list with one row for each line width from 1 to nWidths and paints each as
 * a black line of that thickness.
 */
#include "LineListBox.h"

IMPLEMENT_DYNAMIC(CLineListBox, CODListBox)

BOOL CLineListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CListBox::Create(dwStyle, rect, pParentWnd, nID))
        return FALSE;
    for (UINT nWidth = 1; nWidth <= nWidths; nWidth++)
    {
        int nIndex = AddString("");
        if (nIndex < 0 || SetItemData(nIndex, nWidth) == LB_ERR)
            return FALSE;
    }
    return TRUE;
}

void CLineListBox::DrawData(CDC* pDC, UINT nData, CRect rect)
{
    int mid = (rect.top + rect.bottom) / 2;
    CPen pen(PS_SOLID, (int)nData, RGB(0, 0, 0));
    CPen* pOld = pDC->SelectObject(&pen);
    pDC->MoveTo(rect.left + 20, mid);
    pDC->LineTo(rect.right - 20, mid);
    pDC->SelectObject(pOld);
}

UINT CLineListBox::GetWidth() const
{
    // The third row, index 2, gives width 3; 0 means that nothing is selected.
    int nIndex = GetCurSel();
    return nIndex == LB_ERR ? 0 : (UINT)nIndex + 1;
}
