// Lists with stable positions, typed lists, CList and CArray.
#include <afxtempl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class CItem : public CObject
{
public:
    explicit CItem(int n) : m_n(n) {}
    int m_n;
};

// The typed list stores plain CObject pointers and casts them on the way out, so only CItem
// objects may go in.
typedef CTypedPtrList<CObList, CItem*> CItemList;

std::vector<int> Values(const CItemList& list)
{
    std::vector<int> v;
    // GetNext returns the element at pos and then moves pos on, to NULL after the last one, so the
    // loop needs no step of its own.
    for (POSITION pos = list.GetHeadPosition(); pos != NULL;)
        v.push_back(list.GetNext(pos)->m_n);
    return v;
}

// Walks the backward links. Comparing it with Values catches an insertion or removal that repairs
// only one direction.
std::vector<int> ValuesBackwards(const CItemList& list)
{
    std::vector<int> v;
    for (POSITION pos = list.GetTailPosition(); pos != NULL;)
        v.push_back(list.GetPrev(pos)->m_n);
    return v;
}

TEST(CObList, PositionsStayValidAcrossInsertionsAndRemovals)
{
    CItem items[6] = { CItem(0), CItem(1), CItem(2), CItem(3), CItem(4), CItem(5) };
    CItemList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(NULL, list.GetHeadPosition());
    // The nodes are added out of order on purpose of the check below: 1, 3, then 0 in front, 2
    // before 3, 4 after 3 and 5 after 4.
    POSITION p1 = list.AddTail(&items[1]);
    POSITION p3 = list.AddTail(&items[3]);
    POSITION p0 = list.AddHead(&items[0]);
    POSITION p2 = list.InsertBefore(p3, &items[2]);
    POSITION p4 = list.InsertAfter(p3, &items[4]);
    POSITION p5 = list.InsertAfter(p4, &items[5]);
    EXPECT_EQ((std::vector<int>{ 0, 1, 2, 3, 4, 5 }), Values(list));
    EXPECT_EQ((std::vector<int>{ 5, 4, 3, 2, 1, 0 }), ValuesBackwards(list));
    EXPECT_EQ(6, list.GetCount());

    // Removing from the middle, the head and the tail takes three different paths through the
    // links. p2, p0 and p5 are dead from here on, while p1, p3 and p4 must still lead to their
    // elements.
    list.RemoveAt(p2);
    list.RemoveAt(p0);               // the head
    list.RemoveAt(p5);               // the tail
    EXPECT_EQ(&items[1], list.GetAt(p1));
    EXPECT_EQ(&items[3], list.GetAt(p3));
    EXPECT_EQ(&items[4], list.GetAt(p4));
    EXPECT_EQ((std::vector<int>{ 1, 3, 4 }), Values(list));
    EXPECT_EQ((std::vector<int>{ 4, 3, 1 }), ValuesBackwards(list));
    EXPECT_EQ(&items[1], list.GetHead());
    EXPECT_EQ(&items[4], list.GetTail());

    // SetAt swaps the element but keeps the node, so p3 stays valid and now finds items[2].
    list.SetAt(p3, &items[2]);
    EXPECT_EQ(p3, list.Find(&items[2]));
    EXPECT_EQ(NULL, list.Find(&items[2], p3));   // search starts after p3
    EXPECT_EQ(NULL, list.Find(&items[0]));
    // The list is now 1, 2, 4, so index 2 is the last node and 3 is already out of range.
    EXPECT_EQ(p4, list.FindIndex(2));
    EXPECT_EQ(NULL, list.FindIndex(3));
    EXPECT_EQ(NULL, list.FindIndex(-1));

    EXPECT_EQ(&items[1], list.RemoveHead());
    EXPECT_EQ(&items[4], list.RemoveTail());
    // One element is left, which is both head and tail, so this removal must clear both ends.
    EXPECT_EQ(&items[2], list.RemoveHead());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(NULL, list.GetHeadPosition());
    EXPECT_EQ(NULL, list.GetTailPosition());
    list.AddTail(&items[5]);                     // usable after becoming empty
    EXPECT_EQ((std::vector<int>{ 5 }), Values(list));
}

TEST(CObList, ListsNeverOwnTheirElementsAndAppendLists)
{
    CItem* a = new CItem(7);
    {
        // Seven nodes end up in this list, so with two to a block the nodes come from at least
        // four blocks.
        CItemList list(2);           // small blocks: several allocations
        for (int i = 0; i < 5; i++)
            list.AddTail(a);
        CItemList other;
        other.AddTail(new CItem(8));
        // Given a list, AddTail and AddHead copy its pointers and leave the source as it was,
        // which is why other can be added twice.
        list.AddTail(&other);
        list.AddHead(&other);
        EXPECT_EQ((std::vector<int>{ 8, 7, 7, 7, 7, 7, 8 }), Values(list));
        // The list still holds this pointer at both ends. That does no harm because its destructor
        // frees nodes and never touches the elements, but it must not be read again.
        delete other.RemoveHead();
    }
    EXPECT_EQ(7, a->m_n);            // still alive after the list went
    delete a;
}

TEST(CPtrList, BasicOperations)
{
    int x = 1, y = 2;
    CPtrList list;
    list.AddTail(&x);
    list.AddHead(&y);
    EXPECT_EQ(&y, list.GetHead());
    EXPECT_EQ(&x, list.GetTail());
    // The assignment overwrites the head in place, so both nodes now hold &x and the count is
    // unchanged.
    list.GetHead() = &x;             // modifiable reference
    EXPECT_EQ(&x, list.RemoveHead());
    list.RemoveAll();
    EXPECT_EQ(0, list.GetCount());
}

TEST(CStringList, HoldsCopies)
{
    CStringList list;
    CString s("first");
    list.AddTail(s);
    list.AddTail("second");
    list.AddHead("zero");
    // The list keeps its own string value, so changing s later doesn't reach the stored "first".
    s = "changed";
    EXPECT_EQ(3, list.GetCount());
    EXPECT_STREQ("zero", list.GetHead());
    POSITION pos = list.Find("second");
    ASSERT_NE(nullptr, pos);
    EXPECT_STREQ("second", list.GetAt(pos));
    // "zero" went in at the head, so "first" has index 1.
    EXPECT_STREQ("first", list.GetAt(list.FindIndex(1)));
    EXPECT_STREQ("second", list.RemoveTail());
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(CListTemplate, ValuesAndPositions)
{
    CList<CString, const CString&> list;
    POSITION pb = list.AddTail(CString("b"));
    list.AddHead(CString("a"));
    list.InsertAfter(pb, CString("c"));
    // The search compares string contents, so a fresh CString with equal text finds the node.
    EXPECT_EQ(pb, list.Find(CString("b")));
    std::string joined;
    for (POSITION pos = list.GetHeadPosition(); pos != NULL;)
        joined += (const char*)list.GetNext(pos);
    EXPECT_EQ("abc", joined);
    // Taking out the middle node has to join "a" and "c", which the removals below rely on.
    list.RemoveAt(pb);
    EXPECT_STREQ("a", list.RemoveHead());
    EXPECT_STREQ("c", list.RemoveHead());
    EXPECT_TRUE(list.IsEmpty());
}

TEST(CArrayTemplate, SizeInsertRemove)
{
    CArray<int, int> a;
    EXPECT_EQ(0, a.GetSize());
    a.SetSize(3);
    EXPECT_EQ(0, a[0] + a[1] + a[2]);   // new elements start at zero
    a[1] = 5;
    // Add returns the index of the new element, which is the size before the call.
    EXPECT_EQ(3, a.Add(9));
    // Two copies of 7 go in at the front and the four existing elements move up by two.
    a.InsertAt(0, 7, 2);
    EXPECT_EQ((std::vector<int>{ 7, 7, 0, 5, 0, 9 }),
              std::vector<int>(a.GetData(), a.GetData() + a.GetSize()));
    // Indexes 1 to 3 go, which hold 7, 0 and 5.
    a.RemoveAt(1, 3);
    EXPECT_EQ((std::vector<int>{ 7, 0, 9 }),
              std::vector<int>(a.GetData(), a.GetData() + a.GetSize()));
    // Only one element lies at or after index 2, so the count of 100 is cut to 1.
    a.RemoveAt(2, 100);
    EXPECT_EQ(2, a.GetSize());
    // Index 5 is past the end of two elements, so the array first grows to size 6.
    a.SetAtGrow(5, 1);
    EXPECT_EQ(6, a.GetSize());
    EXPECT_EQ(1, a.GetAt(5));
    a.ElementAt(0) = 3;
    EXPECT_EQ(3, a[0]);
    a.RemoveAll();
    EXPECT_EQ(0, a.GetSize());

    CArray<CString, LPCTSTR> s;
    for (int i = 0; i < 100; i++)
    {
        CString t;
        t.Format("%d", i);
        s.Add(t);
    }
    // The elements from 50 on shift up by one, so "50" moves to 51 and "99" to 100. The shift must
    // carry each string over intact.
    s.InsertAt(50, "mid");
    EXPECT_STREQ("mid", s[50]);
    EXPECT_STREQ("50", s[51]);
    EXPECT_STREQ("99", s[100]);
    s.RemoveAt(0, 50);
    EXPECT_STREQ("mid", s[0]);
    // 101 elements less the 50 removed.
    EXPECT_EQ(51, s.GetSize());
}

} // namespace
