/*
 * Paints list box rows in code instead of as text. DrawItem clears the row, adds the focus
 * rectangle and a tick for the selection, and hands the row's item data to DrawData, which is
 * empty in the base class and replaced in derived lists. Those add empty strings and attach the
 * value to draw as item data, so the data carries all the meaning of a row.
 */
#include "ODListBox.h"

#include <algorithm>

namespace {

// A filled black triangle.
void Triangle(CDC* pDC, POINT a, POINT b, POINT c)
{
    POINT points[3] = {a, b, c};
    pDC->Polygon(points, 3);
}

} // namespace

// ---------------------------------------------------------------------------
// CODListBox

IMPLEMENT_DYNAMIC(CODListBox, CListBox)

CODListBox::CODListBox() {}

CODListBox::~CODListBox() {}

BOOL CODListBox::PreCreateWindow(CREATESTRUCT& cs)
{
    // The two styles exclude each other; with the fixed one all rows share the height from
    // MeasureItem.
    cs.style = (cs.style & ~LBS_OWNERDRAWVARIABLE) | LBS_OWNERDRAWFIXED;
    return CListBox::PreCreateWindow(cs);
}

void CODListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMIS)
{
    CRect client(0, 0, 0, 0);
    if (m_hWnd != NULL)
        GetClientRect(&client);
    // Four rows fill the list: a client height of 80 gives 20. The minimum of 1 covers a window
    // that does not exist yet or has no height.
    lpMIS->itemHeight = (UINT)std::max(1, (int)client.Height() / 4);
}

void CODListBox::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    // The saved state is restored at the end, so DrawData may leave objects selected, as the style
    // list does with stock ones.
    int nSaved = pDC->SaveDC();
    CRect item(lpDIS->rcItem);
    pDC->FillSolidRect(&item, ::GetSysColor(COLOR_BTNFACE));
    if (lpDIS->itemState & ODS_FOCUS)
    {
        CRect focus = item;
        focus.DeflateRect(2, 1);
        pDC->DrawFocusRect(&focus);
    }
    // An item of -1 means an empty list, where only the focus is drawn.
    if (lpDIS->itemID != (UINT)-1)
    {
        if (lpDIS->itemState & ODS_SELECTED)
        {
            pDC->SelectStockObject(BLACK_PEN);
            int mid = (item.top + item.bottom) / 2;
            // Two passes one pixel apart make the tick two pixels thick.
            for (int dy = 0; dy <= 1; dy++)
            {
                POINT tick[3] = {{item.left + 6, mid - dy}, {item.left + 8, mid + 2 - dy},
                                 {item.left + 13, mid - 3 - dy}};
                pDC->Polyline(tick, 3);
            }
        }
        if (lpDIS->itemData != (ULONG_PTR)-1)
            DrawData(pDC, (UINT)lpDIS->itemData, item);
    }
    pDC->RestoreDC(nSaved);
}

void CODListBox::DrawData(CDC*, UINT, CRect) {}

// ---------------------------------------------------------------------------
// CStyleListBox

IMPLEMENT_DYNAMIC(CStyleListBox, CODListBox)

BOOL CStyleListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CListBox::Create(dwStyle, rect, pParentWnd, nID))
        return FALSE;
    for (UINT nStyle = 0; nStyle < nStyles; nStyle++)
    {
        int nIndex = AddString("");
        if (nIndex < 0 || SetItemData(nIndex, nStyle) == LB_ERR)
            return FALSE;
    }
    return TRUE;
}

void CStyleListBox::DrawData(CDC* pDC, UINT nData, CRect rect)
{
    int mid = (rect.top + rect.bottom) / 2;
    pDC->SelectStockObject(BLACK_PEN);
    pDC->SelectStockObject(BLACK_BRUSH);
    pDC->MoveTo(rect.left + 20, mid);
    pDC->LineTo(rect.right - 20, mid);
    // Bit 0x01 puts a head at the right end and 0x02 one at the left, so 3 draws both and 0 a
    // plain line.
    if (nData & 0x01)
        Triangle(pDC, {rect.right - 20, mid}, {rect.right - 23, mid - 3}, {rect.right - 23, mid + 3});
    if (nData & 0x02)
        Triangle(pDC, {rect.left + 20, mid}, {rect.left + 23, mid - 3}, {rect.left + 23, mid + 3});
}

UINT CStyleListBox::GetStyle() const
{
    int nSel = GetCurSel();
    return nSel >= 0 ? (UINT)GetItemData(nSel) : (UINT)-1;
}

void CStyleListBox::SetStyle(UINT nStyle)
{
    // If no row carries the style, the selection stays as it is.
    for (int i = 0; i < GetCount(); i++)
        if (GetItemData(i) == nStyle)
        {
            SetCurSel(i);
            return;
        }
}
