// Menus as trees against live menus: the tree read from a menu, merging
// menu bars by type and popups by group with a count per command,
// subtracting, bringing the menu back in line, the identifiers of a
// listener's menus and who destroys which handle.
#include "engine_test_support.h"

#include <MessageBroker.h>
#include <stdio.h>

namespace {

// One row of a menu to build. Make compares flags for equality, so it must hold exactly one of
// MF_STRING, MF_SEPARATOR or MF_POPUP; a combination such as MF_POPUP | MF_CHECKED would be
// appended as a plain command.
struct Entry
{
    std::string text;
    UINT id;
    // Set only for a popup row. Once Make has appended it, the submenu belongs to the menu around
    // it and goes when that menu is destroyed.
    HMENU sub;
    UINT flags;
};

Entry Item(const char* text, UINT id) { return Entry{text, id, NULL, MF_STRING}; }
Entry Sep() { return Entry{"", 0, NULL, MF_SEPARATOR}; }
Entry Sub(const char* text, HMENU sub) { return Entry{text, 0, sub, MF_POPUP}; }

// Builds a menu from its rows in order. Nested Make calls in the list run first, so a submenu is
// complete before it is hung into its parent. The caller owns the handle returned, usually until
// TreeOf takes it over.
HMENU Make(bool bBar, std::initializer_list<Entry> entries)
{
    HMENU hMenu = bBar ? ::CreateMenu() : ::CreatePopupMenu();
    for (const Entry& e : entries)
    {
        if (e.flags == MF_POPUP)
            ::AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)e.sub, e.text.c_str());
        else if (e.flags == MF_SEPARATOR)
            ::AppendMenuA(hMenu, MF_SEPARATOR, 0, NULL);
        else
            ::AppendMenuA(hMenu, MF_STRING, e.id, e.text.c_str());
    }
    return hMenu;
}

// The live menu as text: "Text=id" for commands, "-" for separators,
// "Text{...}" for submenus.
std::string Dump(HMENU hMenu)
{
    std::string out;
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; i++)
    {
        char text[256] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        // MIIM_FTYPE with MIIM_STRING is the newer way to ask; the system refuses to mix these
        // with the older MIIM_TYPE.
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof(text);
        ::GetMenuItemInfoA(hMenu, i, TRUE, &info);
        if (!out.empty())
            out += " ";
        // Separators are tested first because they carry neither text nor a useful identifier. A
        // submenu is told from a command by its handle, and one without entries would print as
        // "Text{}".
        if (info.fType & MFT_SEPARATOR)
            out += "-";
        else if (info.hSubMenu != NULL)
            out += std::string(text) + "{" + Dump(info.hSubMenu) + "}";
        else
        {
            char id[16];
            // Identifiers are printed in hexadecimal, so the 32801 given to Item is expected as
            // 8021 in the strings below.
            sprintf(id, "=%X", info.wID);
            out += std::string(text) + id;
        }
    }
    return out;
}

// The tree as text, with the count of every command.
std::string DumpTree(CIDEGINodeMenu* pMenu)
{
    std::string out;
    POSITION pos = pMenu->GetChildren()->GetHeadPosition();
    while (pos != NULL)
    {
        // GetNext returns the child at pos and moves pos on, so pos already names the following
        // child inside the loop body.
        CIDEG* pChild = pMenu->GetChildren()->GetNext(pos);
        if (!out.empty())
            out += " ";
        // The order of the tests matters: what is neither a separator nor a submenu is cast to
        // CIDEGLeafMenuItem without a further check, so a new kind of child needs a branch of its
        // own here.
        if (pChild->IsKindOf(RUNTIME_CLASS(CIDEGLeafSeparator)))
            out += "-";
        else if (pChild->IsKindOf(RUNTIME_CLASS(CIDEGINodeMenu)))
            out += std::string(pChild->GetName()) + "{" + DumpTree((CIDEGINodeMenu*)pChild) + "}";
        else
        {
            CIDEGLeafMenuItem* pItem = (CIDEGLeafMenuItem*)pChild;
            char tail[32];
            // The longest tail is "=", 8 hexadecimal digits, "*" and 10 decimal digits, which fits
            // the 32 characters.
            sprintf(tail, "=%X*%u", pItem->GetItemInfo().wID, pItem->GetCount());
            out += std::string(pItem->GetName()) + tail;
        }
    }
    return out;
}

// A temporary tree over a new menu, as the document and the listeners use.
CIDEGINodeMenu* TreeOf(HMENU hMenu)
{
    CIDEGINodeMenu* pTree = new CIDEGINodeMenu(0);
    EXPECT_TRUE(pTree->Attach(hMenu));
    return pTree;
}

// Makes new handles on each call. The tests need that, since a tree made from an earlier call has
// destroyed its menu by the time the next one is wanted.
HMENU ToolMenu()
{
    return Make(true, {Sub("&Tools", Make(false, {Item("&Arrow", 32801), Item("&Line", 32802)}))});
}

TEST(MenuTree, AMenuBecomesATreeWithGroupsAndCounts)
{
    HMENU hMenu = Make(false, {Item("A", 1), Sep(), Item("B", 2),
                               Sub("S", Make(false, {Item("C", 3)})), Sep(), Item("D", 4)});
    CIDEGINodeMenu* pTree = TreeOf(hMenu);
    // A command counts 2 in a tree freshly read from a menu, not 1. The counts in the other tests
    // are multiples of this: one contribution adds 2, and subtracting it takes 2 away.
    EXPECT_EQ(DumpTree(pTree), "A=1*2 - B=2*2 S{C=3*2} - D=4*2");
    std::vector<UINT> groups;
    POSITION pos = pTree->GetChildren()->GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = pTree->GetChildren()->GetNext(pos);
        // Separators match neither cast and add nothing, so six children give four groups. The
        // group is the number of separators before the entry: A has 0, B and S have 1, D has 2. C
        // lies inside S and is not visited.
        if (CIDEGLeafMenuItem* pItem = dynamic_cast<CIDEGLeafMenuItem*>(pChild))
            groups.push_back(pItem->GetGroup());
        if (CIDEGINodeMenu* pSub = dynamic_cast<CIDEGINodeMenu*>(pChild))
            groups.push_back(pSub->GetGroup());
    }
    EXPECT_EQ(groups, (std::vector<UINT>{0, 1, 1, 2}));
    // Position 3 is S, after A, the separator and B. The handle has to be fetched while the parent
    // menu still exists.
    HMENU hSub = ::GetSubMenu(hMenu, 3);
    delete pTree;   // the tree destroys what it holds: every handle, once
    EXPECT_FALSE(::IsMenu(hMenu));
    EXPECT_FALSE(::IsMenu(hSub));
}

TEST(MenuTree, MergingTheSameMenuTwiceCountsTwiceAndSubtractingUndoesIt)
{
    CIDEGINodeMenu target(0);
    ASSERT_TRUE(target.CreateMenu());
    for (int i = 0; i < 2; i++)
    {
        CIDEGINodeMenu* pIn = TreeOf(Make(false, {Item("&Arrow", 32801), Item("&Line", 32802)}));
        // The first merge must report a change. The answer of the second, which only raises
        // counts, is left open.
        EXPECT_TRUE(target.MergeMenu(pIn) || i == 1);
        // The source menu is destroyed before the target is looked at, so the target's live menu
        // has to hold entries of its own.
        pIn->DestroyMenu();
        delete pIn;
    }
    // Two merges give 2 + 2 = 4 per command in the tree, while the live menu shows each command
    // once.
    EXPECT_EQ(DumpTree(&target), "&Arrow=8021*4 &Line=8022*4");
    EXPECT_EQ(Dump(target.GetSafeHmenu()), "&Arrow=8021 &Line=8022");
    for (int i = 0; i < 2; i++)
    {
        CIDEGINodeMenu* pIn = TreeOf(Make(false, {Item("&Arrow", 32801), Item("&Line", 32802)}));
        // The counts go from 4 to 2 and then to 0. Only the second subtraction takes entries out
        // of the live menu, and only then is true returned.
        EXPECT_EQ(target.SubtractMenu(pIn), i == 1);
        pIn->DestroyMenu();
        delete pIn;
        if (i == 0)
        {
            EXPECT_EQ(DumpTree(&target), "&Arrow=8021*2 &Line=8022*2");
            EXPECT_EQ(Dump(target.GetSafeHmenu()), "&Arrow=8021 &Line=8022");
        }
    }
    EXPECT_EQ(DumpTree(&target), "");
    EXPECT_EQ(Dump(target.GetSafeHmenu()), "");
}

TEST(MenuTree, AMenuBarKeepsItsSubmenusInTheOrderOfTheirType)
{
    // The frame's bar has one submenu for each type whose place is checked, so a wrong position
    // shows up in the expected string.
    HMENU hFrame = Make(true, {
        Sub("&File", Make(false, {Item("&New", 0xE100), Item("E&xit", 0xE141)})),
        Sub("&Edit", Make(false, {Item("&Copy", 0xE122)})),
        Sub("&View", Make(false, {Item("&Toolbar", 0xE800)})),
        Sub("&Window", Make(false, {Item("&Cascade", 0xE132)})),
        Sub("&Help", Make(false, {Item("&About", 0xE140)})),
    });
    CIDEGINodeMenu bar(0);
    bar.CreateMenu();
    CIDEGINodeMenu* pFrame = TreeOf(hFrame);
    bar.MergeMainMenu(pFrame);
    pFrame->DestroyMenu();
    delete pFrame;
    // A menu of its own (type "other") goes after View; an Edit menu of the
    // same text goes into the one there.
    CIDEGINodeMenu* pIn = TreeOf(Make(true, {
        Sub("&Tools", Make(false, {Item("&Arrow", 32801)})),
        Sub("&Edit", Make(false, {Item("&Undo", 0xE12B)})),
    }));
    // Tools comes first in this contribution but must not come first in the bar: the type decides
    // the place there, not the order of arrival.
    EXPECT_TRUE(bar.MergeMainMenu(pIn));
    pIn->DestroyMenu();
    delete pIn;
    EXPECT_EQ(Dump(bar.GetSafeHmenu()),
              "&File{&New=E100 E&xit=E141} &Edit{&Copy=E122 &Undo=E12B} &View{&Toolbar=E800} "
              "&Tools{&Arrow=8021} &Window{&Cascade=E132} &Help{&About=E140}");
    // Taking it away again leaves the frame's menu as it was.
    pIn = TreeOf(Make(true, {
        Sub("&Tools", Make(false, {Item("&Arrow", 32801)})),
        Sub("&Edit", Make(false, {Item("&Undo", 0xE12B)})),
    }));
    // Tools loses its only command and disappears whole. Edit loses Undo but stays, because Copy
    // came from the frame and is not part of what is subtracted.
    EXPECT_TRUE(bar.SubtractMenu(pIn));
    EXPECT_FALSE(bar.SubtractMenu(pIn));   // nothing of it is left
    pIn->DestroyMenu();
    delete pIn;
    EXPECT_EQ(Dump(bar.GetSafeHmenu()),
              "&File{&New=E100 E&xit=E141} &Edit{&Copy=E122} &View{&Toolbar=E800} "
              "&Window{&Cascade=E132} &Help{&About=E140}");
}

// An incoming entry goes to the end of the group with its own number. X follows two separators and
// so is in group 2. In the full target that is the group of C, and X lands after C=3. The short
// target ends with group 1, so one separator is added and X starts group 2 behind it.
TEST(MenuTree, APopupEntryIsPlacedByItsGroupWithSeparatorsAddedWhenMissing)
{
    struct { bool fewSeparators; const char* expected; } cases[] = {
        {false, "A=1 - B=2 - C=3 X=9 - D=4"},
        {true, "A=1 - B=2 - X=9"},
    };
    for (auto& c : cases)
    {
        HMENU hTarget = c.fewSeparators
            ? Make(false, {Item("A", 1), Sep(), Item("B", 2)})
            : Make(false, {Item("A", 1), Sep(), Item("B", 2), Sep(), Item("C", 3), Sep(), Item("D", 4)});
        CIDEGINodeMenu* pTarget = TreeOf(hTarget);
        CIDEGINodeMenu* pIn = TreeOf(Make(false, {Sep(), Sep(), Item("X", 9)}));   // group 2
        EXPECT_TRUE(pTarget->MergeMenu(pIn));
        pIn->DestroyMenu();
        delete pIn;
        // The tree is attached to hTarget itself, so the merge is visible through the original
        // handle.
        EXPECT_EQ(Dump(hTarget), c.expected);
        delete pTarget;
    }
}

TEST(MenuTree, EntriesDifferingByAnAmpersandOrAnAcceleratorAreDifferent)
{
    CIDEGINodeMenu* pTarget = TreeOf(Make(false, {Item("&Open", 1), Item("Save\tCtrl+S", 2)}));
    CIDEGINodeMenu* pIn = TreeOf(Make(false, {Item("Open", 1), Item("Save", 2), Item("&Open", 1)}));
    pTarget->MergeMenu(pIn);
    pIn->DestroyMenu();
    delete pIn;
    // Entries match only on their exact text. The incoming "&Open" raises the count to 2 + 2 = 4,
    // while "Open" becomes a second entry with the same identifier 1. "Save" does not match the
    // text with the tab and the accelerator either, so both new entries are appended with a count
    // of 2.
    EXPECT_EQ(DumpTree(pTarget), "&Open=1*4 Save\tCtrl+S=2*2 Open=1*2 Save=2*2");
    delete pTarget;
}

TEST(MenuTree, ASubmenuWhoseEntriesAllGoGoesWithItsMenu)
{
    CIDEGINodeMenu bar(0);
    bar.CreateMenu();
    CIDEGINodeMenu* pFrame = TreeOf(Make(true, {
        Sub("&File", Make(false, {Item("&New", 0xE100)})),
        Sub("&Help", Make(false, {Item("&About", 0xE140)}))}));
    bar.MergeMainMenu(pFrame);
    pFrame->DestroyMenu();
    delete pFrame;
    CIDEGINodeMenu* pTool = TreeOf(ToolMenu());
    bar.MergeMainMenu(pTool);
    pTool->DestroyMenu();
    delete pTool;
    // Tools sits between File and Help, at position 1. The handle is kept so that the test can
    // tell a destroyed submenu from one merely removed from the bar.
    HMENU hTools = ::GetSubMenu(bar.GetSafeHmenu(), 1);
    ASSERT_TRUE(::IsMenu(hTools));
    pTool = TreeOf(ToolMenu());
    EXPECT_TRUE(bar.SubtractMenu(pTool));
    pTool->DestroyMenu();
    delete pTool;
    EXPECT_FALSE(::IsMenu(hTools));
    EXPECT_EQ(Dump(bar.GetSafeHmenu()), "&File{&New=E100} &Help{&About=E140}");
    // The frame's own commands keep their count of 2: subtracting touches only what the
    // contribution names.
    EXPECT_EQ(DumpTree(&bar), "&File{&New=E100*2} &Help{&About=E140*2}");
}

TEST(MenuTree, SubtractingKeepsASeparatorThatStillSeparates)
{
    // The frame's own Exit shares an entry with the contribution.
    CIDEGINodeMenu* pTarget = TreeOf(Make(false, {Item("New", 1), Sep(), Item("Exit", 2)}));
    CIDEGINodeMenu* pIn = TreeOf(Make(false, {Sep(), Item("Exit", 2)}));
    // Exit matches the entry in group 1, so its count rises to 4 and no second separator is
    // needed. Subtracting brings it back to 2, and the separator still stands between New and
    // Exit.
    pTarget->MergeMenu(pIn);
    pIn->DestroyMenu();
    delete pIn;
    pIn = TreeOf(Make(false, {Sep(), Item("Exit", 2)}));
    pTarget->SubtractMenu(pIn);
    pIn->DestroyMenu();
    delete pIn;
    EXPECT_EQ(Dump(pTarget->GetSafeHmenu()), "New=1 - Exit=2");
    // A separator that came with the contribution goes with it.
    pIn = TreeOf(Make(false, {Item("Tool", 7), Sep(), Item("More", 8)}));
    CIDEGINodeMenu* pPlain = TreeOf(Make(false, {Item("Only", 1)}));
    // Tool is in group 0 and joins Only. More is in group 1, which the target lacks, so a
    // separator is added for it.
    pPlain->MergeMenu(pIn);
    pIn->DestroyMenu();
    delete pIn;
    EXPECT_EQ(Dump(pPlain->GetSafeHmenu()), "Only=1 Tool=7 - More=8");
    pIn = TreeOf(Make(false, {Item("Tool", 7), Sep(), Item("More", 8)}));
    // The same tree can be subtracted again, since subtracting does not use it up. The first pass
    // removes Tool, More and their separator; the second finds nothing and must leave Only alone.
    for (int i = 0; i < 2; i++)
        pPlain->SubtractMenu(pIn);
    pIn->DestroyMenu();
    delete pIn;
    EXPECT_EQ(Dump(pPlain->GetSafeHmenu()), "Only=1");
    delete pTarget;
    delete pPlain;
}

TEST(MenuTree, SynchronizingRewritesFromTheFirstDifferenceAndTheLastEntry)
{
    HMENU hMenu = Make(false, {Item("A", 1), Item("B", 2), Item("C", 3)});
    CIDEGINodeMenu* pTree = TreeOf(hMenu);
    ::CheckMenuItem(hMenu, 0, MF_BYPOSITION | MF_CHECKED);
    ::CheckMenuItem(hMenu, 2, MF_BYPOSITION | MF_CHECKED);
    // The check marks set above are in the live menu but not in the tree, so they show which
    // entries were written again: a mark survives only where the entry was left alone. Tree and
    // menu agree here, so just the last entry is rewritten.
    pTree->Synchronize();
    EXPECT_EQ(Dump(hMenu), "A=1 B=2 C=3");
    // The first entry was left alone, the last one written again (states
    // are not carried).
    EXPECT_TRUE(::GetMenuState(hMenu, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_FALSE(::GetMenuState(hMenu, 2, MF_BYPOSITION) & MF_CHECKED);
    // A tree without children empties its menu.
    while (pTree->CountChildren() > 0)
        delete pTree->GetChild(0);
    // The loop above ends only because deleting a child also takes it off its parent's list.
    pTree->Synchronize();
    EXPECT_EQ(::GetMenuItemCount(hMenu), 0);
    delete pTree;
}

TEST(MenuTree, BitmapEntriesAreTheirOwnAndKeepTheirBitmaps)
{
    // The bitmaps are created without pixel data; the test compares handles, never pictures.
    HBITMAP hOne = ::CreateBitmap(8, 8, 1, 1, NULL);
    HBITMAP hTwo = ::CreateBitmap(8, 8, 1, 1, NULL);
    HMENU hSource = ::CreatePopupMenu();
    ::AppendMenuA(hSource, MF_BITMAP, 11, (LPCSTR)hOne);
    ::AppendMenuA(hSource, MF_BITMAP, 12, (LPCSTR)hTwo);
    CIDEGINodeMenu* pIn = TreeOf(hSource);
    CIDEGINodeMenu target(0);
    target.CreateMenu();
    target.MergeMenu(pIn);
    // Destroying a menu does not delete the bitmaps its entries show, so both handles stay valid
    // for the target and are deleted by the test at the end.
    pIn->DestroyMenu();
    delete pIn;
    HMENU hTarget = target.GetSafeHmenu();
    // Neither entry has text to tell it by. If matching ignored the bitmap, the two could fall
    // together into one.
    ASSERT_EQ(::GetMenuItemCount(hTarget), 2);
    for (int i = 0; i < 2; i++)
    {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        // The older MIIM_TYPE is used here because it returns the bitmap handle in dwTypeData,
        // which is compared below.
        info.fMask = MIIM_TYPE | MIIM_ID;
        ::GetMenuItemInfoA(hTarget, i, TRUE, &info);
        EXPECT_TRUE(info.fType & MFT_BITMAP);
        EXPECT_EQ(info.wID, (UINT)(11 + i));
        EXPECT_EQ((HBITMAP)info.dwTypeData, i == 0 ? hOne : hTwo);
    }
    ::DeleteObject(hOne);
    ::DeleteObject(hTwo);
}

// A listener that lends its protected menu operations to the tests.
class CMenuListener : public CEventListener
{
public:
    void Reset(CIDEGINodeMenu* pTree) { ResetMenuItemIds(pTree); }
    // Must be a live menu when one of the getters is called. The tree made from it takes the
    // handle over, so a test has to set a new one before each call that uses it.
    HMENU m_hOwnMenu = NULL;

protected:
    // Gives a new tree on each call, owned by the caller, or NULL while no menu is set.
    CIDEGINodeMenu* GetMenuIDEG() override { return m_hOwnMenu ? TreeOf(m_hOwnMenu) : NULL; }
    CIDEGINodeMenu* GetMenuPopupIDEG() override { return GetMenuIDEG(); }
};

TEST(ListenerMenus, IdentifiersAreRewrittenEntryByEntry)
{
    // 0x8000 belongs to another module, so this listener's 0x8000 becomes
    // 0x8001 -- the local number of the next entry -- and its 0x8001 0x8002.
    HINSTANCE hOther = (HINSTANCE)0x22220000, hMine = (HINSTANCE)0x33330000;
    ASSERT_EQ(CMessageBroker::RegisterCmdMsg(0x8000, hOther), 0x8000u);
    CMenuListener listener;
    ASSERT_TRUE(listener.RegisterCmdMsg(0x8000, hMine));
    ASSERT_TRUE(listener.RegisterCmdMsg(0x8001, hMine));
    ASSERT_EQ(listener.GetGlobalID(0x8000), 0x8001u);
    ASSERT_EQ(listener.GetGlobalID(0x8001), 0x8002u);
    HMENU hMenu = Make(false, {Item("First", 0x8000), Item("Second", 0x8001), Item("Plain", 7)});
    CIDEGINodeMenu* pTree = TreeOf(hMenu);
    // Each entry must be translated once, from its original identifier. Replacing by identifier
    // across the menu would turn First into 8001 and then, with the next step, into 8002 together
    // with Second. Plain is not registered and keeps its 7.
    listener.Reset(pTree);
    EXPECT_EQ(Dump(hMenu), "First=8001 Second=8002 Plain=7");
    EXPECT_EQ(DumpTree(pTree), "First=8001*2 Second=8002*2 Plain=7*2");
    delete pTree;
    // The broker is reached through static calls, so its registrations are undone here rather than
    // left for the tests that follow.
    listener.DeregisterCmdMsg(0x8000);
    listener.DeregisterCmdMsg(0x8001);
    CMessageBroker::DeregisterCmdMsg(0x8000, hOther);
}

TEST(ListenerMenus, TheCallerGetsAMenuAndNothingIsLeftBehind)
{
    CMenuListener listener;
    EXPECT_EQ(listener.GetMenu(), nullptr);
    HMENU hPopup = Make(false, {Item("Remove", 1)});
    HMENU hTop = Make(true, {Sub("Popup", hPopup)});
    listener.m_hOwnMenu = hTop;
    HMENU hGot = listener.GetMenuPopup();
    // The answer is the first submenu, not the menu holding it. Destroying a menu takes its
    // submenus along, so the popup must have been detached first to survive. It then belongs to
    // the caller, who destroys it.
    EXPECT_EQ(hGot, hPopup);
    EXPECT_TRUE(::IsMenu(hPopup));
    EXPECT_FALSE(::IsMenu(hTop));   // the holder of the popup is gone
    ::DestroyMenu(hGot);
    hTop = Make(true, {Sub("Popup", Make(false, {Item("Remove", 1)}))});
    listener.m_hOwnMenu = hTop;
    hGot = listener.GetMenu();
    // GetMenu hands out the menu itself with its submenu intact, although the temporary tree
    // around it is gone.
    EXPECT_EQ(hGot, hTop);
    EXPECT_EQ(Dump(hGot), "Popup{Remove=1}");
    ::DestroyMenu(hGot);
}

TEST(DocumentMenu, ManagersAddTheirMenusOnceAndTakeThemAwayWhenTheyGo)
{
    class CToolManager : public CManager
    {
    protected:
        // The handles are new on each call, so the taker of the tree may destroy them freely.
        CIDEGINodeMenu* GetMenuIDEG() override { return TreeOf(ToolMenu()); }
    };
    CTestDoc doc;
    CLayer* pSystem = AddLayer(&doc, "SYSTEM");
    CToolManager* pManager = new CToolManager();
    pManager->Initialize(NULL, pSystem);
    pSystem->AddBehavior(pManager);
    HMENU hFrame = Make(true, {Sub("&File", Make(false, {Item("E&xit", 0xE141)})),
                               Sub("&Help", Make(false, {Item("&About", 0xE140)}))});
    HMENU hMenu = hFrame;
    // The handle is passed by reference and replaced by the document's own menu, which holds the
    // frame's submenus and those of the managers.
    doc.InitializeDynamicMenu(hMenu);
    EXPECT_NE(hMenu, hFrame);
    EXPECT_EQ(Dump(hFrame), "&File{E&xit=E141} &Help{&About=E140}");   // untouched
    EXPECT_EQ(Dump(hMenu), "&File{E&xit=E141} &Tools{&Arrow=8021 &Line=8022} &Help{&About=E140}");
    // A second activation changes nothing.
    HMENU hAgain = hFrame;
    // Again starts from the frame's handle, as an activation would, and must come back with the
    // same menu. A repeated merge would show here as counts of 4 instead of 2.
    doc.InitializeDynamicMenu(hAgain);
    EXPECT_EQ(hAgain, hMenu);
    EXPECT_EQ(DumpTree(doc.GetDynamicMenu()),
              "&File{E&xit=E141*2} &Tools{&Arrow=8021*2 &Line=8022*2} &Help{&About=E140*2}");
    EXPECT_EQ(doc.GetDynamicMenu()->GetParent(), doc.GetRoot());
    // Deleting the manager is enough: the live menu changes under the same handle without another
    // call on the document.
    delete pManager;
    EXPECT_EQ(Dump(hMenu), "&File{E&xit=E141} &Help{&About=E140}");
    ::DestroyMenu(hFrame);
}

} // namespace
