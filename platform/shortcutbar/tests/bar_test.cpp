// The shortcut bar with real windows under the null driver: groups laid out
// around the expanded one, items painted from their image list (read back
// through WM_PRINTCLIENT into memory), marking with the parent's veto,
// scrolling items into view, clicks turned into notifications, and the
// reflected notification a derived bar handles itself.
#include "OXShortcutBar.h"
#include "afxtest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using afxtest::Canvas;

namespace {

COLORREF ImageColor(int i)
{
    return RGB(40 + (i * 37) % 200, 200 - (i * 53) % 180, 30 + (i * 71) % 220);
}

// n solid images of 100 x 100 pixels, as the page bar's thumbnails.
void MakeImages(CImageList& images, int n, int size = 100)
{
    ASSERT_TRUE(images.Create(size, size, ILC_COLOR24, n, 8));
    CClientDC screen(NULL);
    for (int i = 0; i < n; i++) {
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&screen, size, size);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap* pOld = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, size, size, ImageColor(i));
        dc.SelectObject(pOld);
        images.Add(&bmp, (CBitmap*)NULL);
    }
}

// The bar's parent: records notifications and may veto marking.
class CParent : public CWnd
{
public:
    struct Seen { UINT code; HSHBGROUP group; int item, old; };
    std::vector<Seen> m_seen;
    bool m_veto = false;

    afx_msg void OnBarNotify(UINT, NMHDR* pHdr, LRESULT* pResult)
    {
        NMSHORTCUTBAR* p = (NMSHORTCUTBAR*)pHdr;
        m_seen.push_back({pHdr->code, p->hGroup, p->nItem, p->nOldItem});
        *pResult = pHdr->code == SHBN_MARKITEM && m_veto;
    }
    afx_msg void OnCommandRange(UINT nID) { afxtest::Log("command " + std::to_string(nID)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParent, CWnd)
    ON_NOTIFY_RANGE(SHBN_MARKITEM, 100, 100, OnBarNotify)
    ON_NOTIFY_RANGE(SHBN_ACTIVATEITEM, 100, 100, OnBarNotify)
    ON_NOTIFY_RANGE(SHBN_EXPANDGROUP, 100, 100, OnBarNotify)
    ON_COMMAND_RANGE(50000, 50999, OnCommandRange)
END_MESSAGE_MAP()

class ShortcutBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, NULL, "bar parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      0, 0, 300, 500, NULL, NULL));
        m_parent.GetClientRect(&m_rcParent);
        afxtest::g_log.clear();
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    // A bar of 145 pixels down the parent's left side.
    void CreateBar(COXShortcutBar& bar, DWORD dwBarStyle = SHBS_DEFAULT)
    {
        ASSERT_TRUE(bar.Create(&m_parent, CRect(0, 0, 145, m_rcParent.bottom), dwBarStyle, 100));
    }
    // One group of n items (data 50001 on), images from m_images, expanded.
    COXShortcutList* FillOneGroup(COXShortcutBar& bar, int n)
    {
        if (m_images.GetSafeHandle() == NULL)
            MakeImages(m_images, n);
        HSHBGROUP h = bar.InsertGroup("");
        COXShortcutList* pList = bar.GetGroupList(h);
        pList->SetImageList(&m_images);
        for (int i = 0; i < n; i++) {
            CString text;
            text.Format("Page %d", i + 1);
            pList->InsertItem(i, text, i, 50001 + i);
        }
        bar.ExpandGroup(h);
        return pList;
    }

    CParent m_parent;
    CRect m_rcParent;
    CImageList m_images;
};

CPoint Centre(const CRect& r) { return r.CenterPoint(); }

void Click(CWnd* pWnd, CPoint down, CPoint up)
{
    pWnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    pWnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
}

} // namespace

TEST_F(ShortcutBar, GroupsStandAroundTheExpandedOneWhoseListPaintsItsItems)
{
    COXShortcutBar bar;
    CreateBar(bar);
    HSHBGROUP a = bar.InsertGroup("Tools");
    HSHBGROUP c = bar.InsertGroup("Notes");
    HSHBGROUP b = bar.InsertGroup("Pages", 1);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b, bar.GetGroup(1));
    EXPECT_EQ(nullptr, bar.GetGroup(3));
    EXPECT_EQ(nullptr, bar.GetExpandedGroup());
    MakeImages(m_images, 3);
    COXShortcutList* pList = bar.GetGroupList(b);
    ASSERT_NE(nullptr, pList);
    EXPECT_EQ(b, pList->GetGroup());
    pList->SetImageList(&m_images);
    for (int i = 0; i < 3; i++)
        pList->InsertItem(99, "Page", i, 50001 + i);   // beyond the end: appended
    ASSERT_TRUE(bar.ExpandGroup(b));
    EXPECT_EQ(b, bar.GetExpandedGroup());

    int h = bar.GetHeaderHeight();
    int cy = m_rcParent.Height();
    CRect ra, rb, rc;
    bar.GetGroupHeaderRect(a, &ra);
    bar.GetGroupHeaderRect(b, &rb);
    bar.GetGroupHeaderRect(c, &rc);
    EXPECT_EQ(CRect(0, 0, 145, h), ra);
    EXPECT_EQ(CRect(0, h, 145, 2 * h), rb);
    EXPECT_EQ(CRect(0, cy - h, 145, cy), rc);
    CRect rl;
    pList->GetWindowRect(&rl);
    bar.ScreenToClient(&rl);
    EXPECT_EQ(CRect(0, 2 * h, 145, cy - h), rl);
    EXPECT_TRUE(pList->IsWindowVisible());
    EXPECT_FALSE(bar.GetGroupList(a)->IsWindowVisible());

    // Each item: its image centred near the top of its row, the text below.
    pList->MarkItem(1);
    auto list = Canvas::Print(pList);
    int row = pList->GetItemHeight();
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        CRect item;
        ASSERT_TRUE(pList->GetItemRect(i, &item));
        EXPECT_EQ(CRect(0, i * row, 145, (i + 1) * row), item);
        EXPECT_EQ(ImageColor(i), list->At(72, item.top + 4 + 50));
        COLORREF frame = list->At((145 - 100) / 2 - 1, item.top + 4 + 50);
        EXPECT_EQ(::GetSysColor(i == 1 ? COLOR_HIGHLIGHT : COLOR_3DSHADOW), frame);
        CRect text(40, item.top + 4 + 100 + 2, 105, item.bottom);
        EXPECT_GT(list->Count(text, ::GetSysColor(COLOR_3DHIGHLIGHT)), 20);   // "Page" was written
    }
    EXPECT_EQ(::GetSysColor(COLOR_3DSHADOW), list->At(5, 3 * row + 5));   // below the items

    auto headers = Canvas::Print(&bar);
    EXPECT_EQ(::GetSysColor(COLOR_3DFACE), headers->At(5, h + h / 2));

    // A click on a header below expands its group.
    m_parent.m_seen.clear();
    Click(&bar, Centre(rc), Centre(rc));
    EXPECT_EQ(c, bar.GetExpandedGroup());
    ASSERT_EQ(1u, m_parent.m_seen.size());
    EXPECT_EQ(SHBN_EXPANDGROUP, m_parent.m_seen[0].code);
    EXPECT_EQ(c, m_parent.m_seen[0].group);
    EXPECT_FALSE(pList->IsWindowVisible());
    EXPECT_TRUE(bar.DeleteGroup(c));
    EXPECT_EQ(nullptr, bar.GetExpandedGroup());
    EXPECT_EQ(nullptr, bar.GetGroupList(c));
    EXPECT_FALSE(bar.DeleteGroup(c));
}

TEST_F(ShortcutBar, MarkingAnswersThePreviousItemAndTheParentMayVeto)
{
    COXShortcutBar bar;
    CreateBar(bar);
    COXShortcutList* pList = FillOneGroup(bar, 5);
    struct Step { int mark; bool veto; int answer; int marked; size_t notes; };
    const Step steps[] = {
        {2, false, -1, 2, 1},
        {2, false, 2, 2, 0},     // already marked: no notification
        {4, true, 2, 2, 1},      // vetoed: the mark stays
        {4, false, 2, 4, 1},
        {5, false, 4, 4, 0},     // out of range
        {-2, false, 4, 4, 0},
        {-1, false, 4, -1, 1},   // cleared
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mark);
        m_parent.m_seen.clear();
        m_parent.m_veto = s.veto;
        EXPECT_EQ(s.answer, pList->MarkItem(s.mark));
        EXPECT_EQ(s.marked, pList->GetMarkedItem());
        ASSERT_EQ(s.notes, m_parent.m_seen.size());
        if (s.notes) {
            EXPECT_EQ(SHBN_MARKITEM, m_parent.m_seen[0].code);
            EXPECT_EQ(s.mark, m_parent.m_seen[0].item);
            EXPECT_EQ(s.answer, m_parent.m_seen[0].old);
            EXPECT_EQ(bar.GetExpandedGroup(), m_parent.m_seen[0].group);
        }
    }

    // Inserting and deleting keep the mark on the same item.
    pList->MarkItem(3);
    pList->InsertItem(0, "new", 0, 1);
    EXPECT_EQ(4, pList->GetMarkedItem());
    EXPECT_EQ(50004u, pList->GetItemData(4));
    pList->DeleteItem(1);
    EXPECT_EQ(3, pList->GetMarkedItem());
    pList->DeleteItem(3);
    EXPECT_EQ(-1, pList->GetMarkedItem());
    EXPECT_EQ(0u, pList->GetItemData(99));
    EXPECT_EQ(-1, pList->GetItemImage(-1));
}

TEST_F(ShortcutBar, ItemsScrollIntoView)
{
    COXShortcutBar bar;
    CreateBar(bar);
    COXShortcutList* pList = FillOneGroup(bar, 20);
    CRect client;
    pList->GetClientRect(&client);
    int row = pList->GetItemHeight();
    ASSERT_GT(20 * row, client.Height());

    // The scroll bar spans the items, a page the list's height.
    EXPECT_TRUE(pList->GetStyle() & WS_VSCROLL);
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(pList->GetScrollInfo(SB_VERT, &si));
    EXPECT_EQ(20 * row - 1, si.nMax);
    EXPECT_EQ((UINT)client.Height(), si.nPage);

    CRect item;
    ASSERT_TRUE(pList->EnsureVisible(15, FALSE));
    pList->GetItemRect(15, &item);
    EXPECT_EQ(client.bottom, item.bottom);   // wholly, at the bottom edge
    EXPECT_EQ(pList->GetScrollOffset(), pList->GetScrollPos(SB_VERT));
    int offset = pList->GetScrollOffset();
    pList->EnsureVisible(14, FALSE);         // already in view
    EXPECT_EQ(offset, pList->GetScrollOffset());
    pList->EnsureVisible(2, FALSE);
    pList->GetItemRect(2, &item);
    EXPECT_EQ(0, item.top);

    // Partly shown is enough when asked so.
    pList->ScrollTo(row / 2);
    pList->EnsureVisible(0, TRUE);
    EXPECT_EQ(row / 2, pList->GetScrollOffset());
    pList->EnsureVisible(0, FALSE);
    EXPECT_EQ(0, pList->GetScrollOffset());

    // Scroll messages, clamped to the items.
    pList->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(20 * row - client.Height(), pList->GetScrollOffset());
    pList->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(20 * row - client.Height(), pList->GetScrollOffset());
    pList->SendMessage(WM_VSCROLL, SB_TOP, 0);
    pList->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(client.Height(), pList->GetScrollOffset());
    pList->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(client.Height() - row / 2, pList->GetScrollOffset());

    // Painted as scrolled: the marked item's image where its rectangle is.
    pList->MarkItem(17);
    pList->EnsureVisible(17, FALSE);
    pList->GetItemRect(17, &item);
    auto shot = Canvas::Print(pList);
    EXPECT_EQ(ImageColor(17), shot->At(60, item.top + 4 + 50));

    // A list lower than an item shows the item from its top.
    bar.SetWindowPos(NULL, 0, 0, 145, bar.GetHeaderHeight() + row / 2, SWP_NOZORDER);
    pList->EnsureVisible(5, FALSE);
    pList->GetItemRect(5, &item);
    EXPECT_EQ(0, item.top);

    // Everything fits again: no scroll bar, back at the top.
    bar.SetWindowPos(NULL, 0, 0, 145, bar.GetHeaderHeight() + 20 * row + 10, SWP_NOZORDER);
    EXPECT_EQ(0, pList->GetScrollOffset());
    EXPECT_FALSE(pList->GetStyle() & WS_VSCROLL);
}

TEST_F(ShortcutBar, AClickMarksAndActivatesTheItemUnderTheMouse)
{
    COXShortcutBar bar;
    CreateBar(bar);
    COXShortcutList* pList = FillOneGroup(bar, 4);
    CRect r2, r3;
    pList->GetItemRect(2, &r2);
    pList->GetItemRect(3, &r3);
    EXPECT_EQ(2, pList->HitTest(Centre(r2)));
    EXPECT_EQ(-1, pList->HitTest(CPoint(10, r3.bottom + 5)));

    Click(pList, Centre(r2), Centre(r2));
    ASSERT_EQ(2u, m_parent.m_seen.size());
    EXPECT_EQ(SHBN_MARKITEM, m_parent.m_seen[0].code);
    EXPECT_EQ(SHBN_ACTIVATEITEM, m_parent.m_seen[1].code);
    EXPECT_EQ(2, m_parent.m_seen[1].item);
    EXPECT_EQ(2, pList->GetMarkedItem());
    EXPECT_EQ(nullptr, CWnd::GetCapture());

    // Pressed on one item, released on another: nothing.
    m_parent.m_seen.clear();
    Click(pList, Centre(r2), Centre(r3));
    EXPECT_TRUE(m_parent.m_seen.empty());
    // A vetoed mark still activates.
    m_parent.m_veto = true;
    Click(pList, Centre(r3), Centre(r3));
    ASSERT_EQ(2u, m_parent.m_seen.size());
    EXPECT_EQ(SHBN_ACTIVATEITEM, m_parent.m_seen[1].code);
    EXPECT_EQ(2, pList->GetMarkedItem());
}

namespace {

// As the viewer's page bar: handles its own activation (reflected by the
// framework parent) and sends the item's command to a window.
class CCommandBar : public COXShortcutBar
{
public:
    CWnd* m_pTarget = nullptr;
    afx_msg void OnActivateItem(NMHDR* pHdr, LRESULT*)
    {
        NMSHORTCUTBAR* p = (NMSHORTCUTBAR*)pHdr;
        COXShortcutList* pList = GetGroupList(p->hGroup);
        if (pList != NULL && m_pTarget != NULL)
            m_pTarget->SendMessage(WM_COMMAND, pList->GetItemData(p->nItem), 0);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCommandBar, COXShortcutBar)
    ON_NOTIFY_REFLECT(SHBN_ACTIVATEITEM, OnActivateItem)
END_MESSAGE_MAP()

} // namespace

TEST_F(ShortcutBar, ADerivedBarHandlesItsReflectedActivation)
{
    CCommandBar bar;
    CreateBar(bar);
    bar.m_pTarget = &m_parent;
    COXShortcutList* pList = FillOneGroup(bar, 12);
    pList->EnsureVisible(11, FALSE);
    CRect r;
    pList->GetItemRect(11, &r);
    Click(pList, Centre(r), Centre(r));
    EXPECT_EQ("command 50012", afxtest::g_log);
    // The mark went to the parent; the activation stayed with the bar.
    ASSERT_EQ(1u, m_parent.m_seen.size());
    EXPECT_EQ(SHBN_MARKITEM, m_parent.m_seen[0].code);
}

TEST_F(ShortcutBar, WithoutAWindowOrWithForeignHandles)
{
    COXShortcutBar bar;
    EXPECT_EQ(nullptr, bar.InsertGroup("no window"));
    CreateBar(bar, SHBS_MARKITEM);   // no scroll bar, no texts
    HSHBGROUP h = bar.InsertGroup("only");
    HSHBGROUP foreign = (HSHBGROUP)&bar;
    EXPECT_EQ(nullptr, bar.GetGroupList(foreign));
    EXPECT_FALSE(bar.ExpandGroup(foreign));
    EXPECT_FALSE(bar.SetGroupText(foreign, "x"));
    EXPECT_EQ(nullptr, bar.GetGroupList(NULL));
    EXPECT_EQ(nullptr, bar.InsertGroup("bad", -2));
    COXShortcutList* pList = bar.GetGroupList(h);
    EXPECT_EQ(-1, pList->InsertItem(-1, "x", 0));
    // No image list and no texts: rows of the margins only; images out of
    // range draw nothing.
    pList->InsertItem(0, "a", 7);
    EXPECT_EQ(8, pList->GetItemHeight());
    EXPECT_FALSE(pList->GetStyle() & WS_VSCROLL);
    bar.ExpandGroup(h);
    auto shot = Canvas::Print(pList);
    EXPECT_EQ(::GetSysColor(COLOR_3DSHADOW), shot->At(72, 4));
}
