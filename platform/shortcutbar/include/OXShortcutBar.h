// The shortcut bar: a column of groups, each a header button over a list of
// items (an image from the group's image list with a text below it and a
// 32-bit value of the caller's).  One group at a time is expanded: its list
// fills the bar between the headers above it and those below it.  A window
// kit the viewer's page bar derives from; ours, on the framework's windows.
//
//   COXShortcutBar bar;
//   bar.Create(pParent, rect, SHBS_DEFAULT, nID);
//   HSHBGROUP h = bar.InsertGroup("Pages");
//   COXShortcutList* pList = bar.GetGroupList(h);
//   pList->SetImageList(&thumbnails);             // not copied, not owned
//   pList->InsertItem(0, "Page 1", 0, 50001);
//   bar.ExpandGroup(h);
//   pList->MarkItem(0);  pList->EnsureVisible(0, FALSE);
//
// Notifications go to the bar's parent as WM_NOTIFY with an NMSHORTCUTBAR
// (idFrom the bar's identifier, hwndFrom the bar's window); a framework
// parent first reflects them to the bar, so a class derived from the bar
// handles them with ON_NOTIFY_REFLECT:
//   SHBN_MARKITEM     an item is about to become the marked one (nItem, the
//                     marked one before in nOldItem); a non-zero result
//                     vetoes the change
//   SHBN_ACTIVATEITEM the user clicked an item (pressed and released on it)
//   SHBN_EXPANDGROUP  the user expanded a group by its header (nItem -1)
// Clicking an item marks it (unless vetoed), then activates it; clicking a
// header expands its group.
#ifndef QUIRE_OXSHORTCUTBAR_H
#define QUIRE_OXSHORTCUTBAR_H

#include <afxwin.h>
#include <afxcmn.h>
#include <vector>

// Bar styles (other bits are accepted and mean nothing).
#define SHBS_HOTTRACK   0x0001   // the item under the mouse is drawn raised
#define SHBS_MARKITEM   0x0002   // the marked item is framed in the highlight colour
#define SHBS_SCROLLBAR  0x0100   // a list whose items overflow shows a vertical scroll bar
#define SHBS_ITEMTEXT   0x0200   // item texts are drawn below their images
#define SHBS_DEFAULT    (SHBS_HOTTRACK | SHBS_MARKITEM | SHBS_SCROLLBAR | SHBS_ITEMTEXT)

#define SHBN_FIRST        (0U - 1100U)
#define SHBN_MARKITEM     (SHBN_FIRST - 0)
#define SHBN_ACTIVATEITEM (SHBN_FIRST - 1)
#define SHBN_EXPANDGROUP  (SHBN_FIRST - 2)

typedef struct _SHBGROUP* HSHBGROUP;

struct NMSHORTCUTBAR
{
    NMHDR hdr;
    HSHBGROUP hGroup;
    int nItem;
    int nOldItem;   // SHBN_MARKITEM: the item marked so far (-1 none)
};

class COXShortcutBar;

// The list of one group: items laid out top to bottom, one a row, scrolled
// vertically by pixels.  Created and owned by its bar.
class COXShortcutList : public CWnd
{
    DECLARE_DYNAMIC(COXShortcutList)
public:
    explicit COXShortcutList(COXShortcutBar* pBar);
    virtual ~COXShortcutList();

    HSHBGROUP GetGroup() const { return m_hGroup; }

    // The images of the items (the large-icon list); NULL for none.
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const { return m_pImageList; }

    int GetItemCount() const { return (int)m_items.size(); }
    // The index of the new item (nIndex above the count appends), -1 when
    // the index is negative.
    int InsertItem(int nIndex, LPCTSTR lpszText, int nImage, DWORD_PTR dwData = 0);
    BOOL DeleteItem(int nItem);
    void DeleteAllItems();
    CString GetItemText(int nItem) const;
    BOOL SetItemText(int nItem, LPCTSTR lpszText);
    int GetItemImage(int nItem) const;   // -1 for no such item
    DWORD_PTR GetItemData(int nItem) const;   // 0 for no such item
    BOOL SetItemData(int nItem, DWORD_PTR dwData);

    // The marked item, -1 for none.  MarkItem answers the one marked before
    // and leaves the mark as it is when the index is out of range (-1 clears
    // it) or the parent vetoes.
    int GetMarkedItem() const { return m_nMarked; }
    int MarkItem(int nItem);

    // Item rectangles in client coordinates, as now scrolled.
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    int HitTest(CPoint point) const;   // the item under the point, -1 for none
    int GetItemHeight() const;
    // Scrolls the item into view: wholly, unless it already shows in part
    // and bPartialOK; an item taller than the list shows from its top.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    int GetScrollOffset() const { return m_nOffset; }
    void ScrollTo(int nOffset);   // clamped to what the items need
    // Lays the items out again after a change of images, font or size.
    void Arrange();

    // Draws the list as it shows (also for WM_PRINTCLIENT).
    void Paint(CDC* pDC);

protected:
    struct Item { CString text; int nImage; DWORD_PTR dwData; };
    friend class COXShortcutBar;

    int ContentHeight() const;
    int MaxOffset() const;
    void UpdateScrollBar();
    void InvalidateItem(int nItem);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    COXShortcutBar* m_pBar;
    HSHBGROUP m_hGroup;
    CImageList* m_pImageList;
    std::vector<Item> m_items;
    int m_nMarked;
    int m_nHot;
    int m_nPressed;
    int m_nOffset;
};

class COXShortcutBar : public CWnd
{
    DECLARE_DYNAMIC(COXShortcutBar)
public:
    COXShortcutBar();
    virtual ~COXShortcutBar();

    // A child of pParentWnd; dwStyle holds the window styles (WS_CHILD is
    // always added), dwBarStyle the SHBS_ flags.
    BOOL Create(CWnd* pParentWnd, const RECT& rect, DWORD dwBarStyle = SHBS_DEFAULT,
                UINT nID = 0xE900, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
    DWORD GetBarStyle() const { return m_dwBarStyle; }
    void SetBarStyle(DWORD dwBarStyle);

    // Groups, in order from the top.  A new group's list exists at once,
    // hidden until its group is expanded.  NULL when the bar has no window
    // or nIndex is negative (above the count appends).
    HSHBGROUP InsertGroup(LPCTSTR lpszText, int nIndex = -1);
    BOOL DeleteGroup(HSHBGROUP hGroup);
    int GetGroupCount() const { return (int)m_groups.size(); }
    HSHBGROUP GetGroup(int nIndex) const;
    CString GetGroupText(HSHBGROUP hGroup) const;
    BOOL SetGroupText(HSHBGROUP hGroup, LPCTSTR lpszText);
    // NULL for a handle that is not one of this bar's groups.
    COXShortcutList* GetGroupList(HSHBGROUP hGroup) const;

    BOOL ExpandGroup(HSHBGROUP hGroup);
    HSHBGROUP GetExpandedGroup() const { return m_hExpanded; }

    // Header rectangles in client coordinates; the height of one header.
    BOOL GetGroupHeaderRect(HSHBGROUP hGroup, LPRECT lpRect) const;
    int GetHeaderHeight() const;
    void RecalcLayout();

    void Paint(CDC* pDC);   // the headers (the lists draw themselves)

    // Sends a notification to the parent; its result.
    LRESULT Notify(UINT nCode, HSHBGROUP hGroup, int nItem, int nOldItem = -1);

protected:
    int IndexOf(HSHBGROUP hGroup) const;
    friend class COXShortcutList;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    DWORD m_dwBarStyle;
    std::vector<_SHBGROUP*> m_groups;   // owned
    HSHBGROUP m_hExpanded;
};

#endif // QUIRE_OXSHORTCUTBAR_H
