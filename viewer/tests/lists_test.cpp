// Owner-drawn lists with real windows under the null driver: the style list
// with its four items, measured and drawn through the owner-draw reflection
// (printed into memory), and the base's face, focus and tick.
#include "ODListBox.h"
#include "afxtest.h"

#include <gtest/gtest.h>

using afxtest::Canvas;

namespace {

const COLORREF kBlack = RGB(0, 0, 0);

class Lists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_page.CreateEx(0, NULL, "page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, NULL,
                                    NULL));
    }
    void TearDown() override { m_page.DestroyWindow(); }
    CWnd m_page;
};

// Counts what the base hands to DrawData.
class CCountingList : public CODListBox
{
public:
    int m_nData = 0;
    UINT m_nLast = 0;
    void DrawData(CDC*, UINT nData, CRect) override
    {
        m_nData++;
        m_nLast = nData;
    }
};

} // namespace

TEST_F(Lists, TheStyleListHoldsFourStylesAndSelectsByStyle)
{
    CStyleListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE,
                            CRect(10, 10, 150, 110), &m_page, 1041));
    DWORD style = list.CWnd::GetStyle();
    EXPECT_TRUE(style & LBS_OWNERDRAWFIXED);
    EXPECT_FALSE(style & LBS_OWNERDRAWVARIABLE);
    ASSERT_EQ(4, list.GetCount());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ((DWORD_PTR)i, list.GetItemData(i));
    EXPECT_EQ(25, list.GetItemHeight(0));   // a quarter of the client height, 100

    EXPECT_EQ((UINT)-1, list.GetStyle());
    struct Step { UINT set; UINT got; };
    const Step steps[] = {{2, 2}, {0, 0}, {3, 3}, {7, 3}, {(UINT)-1, 3}};
    for (const Step& s : steps)
    {
        list.SetStyle(s.set);
        EXPECT_EQ(s.got, list.GetStyle()) << s.set;
    }
}

TEST_F(Lists, StylesAreDrawnWithTheirHeadsAndTheSelectionTicked)
{
    CStyleListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 110), &m_page, 1041));
    list.SetStyle(2);
    auto shot = Canvas::Print(&list);
    COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const int right = 140;
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        int mid = i * 25 + 12;
        EXPECT_EQ(face, shot->At(2, mid));
        EXPECT_EQ(kBlack, shot->At(70, mid));         // the shaft
        EXPECT_EQ(kBlack, shot->At(21, mid));
        EXPECT_EQ(face, shot->At(18, mid));
        bool end = (i & 1) != 0, start = (i & 2) != 0;
        EXPECT_EQ(end ? kBlack : face, shot->At(right - 22, mid - 2));
        EXPECT_EQ(start ? kBlack : face, shot->At(22, mid - 2));
        // The tick at the left of the selected item only.
        EXPECT_EQ(i == 2 ? kBlack : face, shot->At(8, mid + 2));
        EXPECT_EQ(i == 2 ? kBlack : face, shot->At(8, mid + 1));
    }
}

TEST_F(Lists, TheBaseLeavesItemsWithoutDataUndrawn)
{
    CCountingList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 90), &m_page, 1040));
    list.SetItemData(list.AddString(""), 6);
    list.SetItemData(list.AddString(""), (DWORD_PTR)-1);
    list.SetCurSel(1);
    auto shot = Canvas::Print(&list);
    EXPECT_EQ(1, list.m_nData);
    EXPECT_EQ(6u, list.m_nLast);
    EXPECT_EQ(20, list.GetItemHeight(0));
    EXPECT_EQ(kBlack, shot->At(8, 20 + 10 + 2));   // the selected second item still has its tick
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), shot->At(100, 10));
}
