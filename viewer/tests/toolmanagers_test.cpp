// The arrow, freehand and rubber-stamp tools on a document's SYSTEM layer:
// what a press, a drag and a release lay on the page, the grab their
// commands switch, their menus, accelerators, cursors and toolbar buttons
// from the resource library, and the annotations' property sheets shown for
// real and driven through their controls.
#include "annotation_test_support.h"
#include "afxtest.h"

#include <AnnPropSheet.h>
#include <Box.h>
#include <BoxText.h>
#include <SpanKinds.h>
#include <ToolManagersRes.h>
#include <AnnotationPagesRes.h>
#include <DToolBar.h>
#include <ToolBarRes.h>
#include <ToolManagers.h>
#include <UzStatsLog.h>

#include <functional>

using afxtest::AutoPress;
using afxtest::ChooseInList;
using afxtest::CurrentPage;

namespace
{
const char kStatsSection[] = "Tools";

class CToolsApp : public CWinApp
{
public:
    CToolsApp() : CWinApp("ToolManagers")
    {
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_HIDE);
        SetRegistryKey("Quire Tests");
    }
};

CToolsApp& App()
{
    static CToolsApp app;
    return app;
}

// The document's pages with a SYSTEM layer after the PERSONAL one (so that
// closing deletes the annotations' layer first), and a fresh counter file.
struct Tools : AnnotationPages
{
    CLayer* pSystem;
    CRect page;
    char szStats[MAX_PATH];

    Tools()
    {
        App();
        pSystem = AddLayer(pDoc, "SYSTEM");
        page = pPage1->GetBoundingBox();
        char szDir[MAX_PATH];
        ::GetTempPathA(MAX_PATH, szDir);
        ::GetTempFileNameA(szDir, "qst", 0, szStats);
        CUzStatsLog::FileName(szStats);
        CUzStatsLog::FileSection(kStatsSection);
    }
    ~Tools() { ::DeleteFileA(szStats); }

    template <class T>
    T* Manager()
    {
        T* p = new T();
        p->Initialize(NULL, pSystem);
        pSystem->AddBehavior(p);
        return p;
    }
    int Undos() { return (int)pDoc->GetUndoList().GetCount(); }
};

int Counter(const char* name)
{
    return (int)CUzStatsLog::GetValue(name);
}

// A line tool of either kind, seen through what the tests ask of it.
struct LineTool
{
    const char* name;
    std::function<CLineToolManager*(Tools&)> make;
    const char* counter;
    // The points of the line being drawn (start and end of an arrow).
    std::function<std::vector<CPoint>(CContextListener*)> points;
};

std::vector<CPoint> ArrowPoints(CContextListener* p)
{
    CAnnArrow* pArrow = (CAnnArrow*)p;
    return {pArrow->GetStartPoint(), pArrow->GetEndPoint()};
}

std::vector<CPoint> LinePoints(CContextListener* p)
{
    const std::vector<POINT>& points = ((CAnnFreehand*)p)->GetPoints();
    return std::vector<CPoint>(points.begin(), points.end());
}

const LineTool kLineTools[] = {
    {"arrow", [](Tools& t) { return t.Manager<CArrowMan>(); }, "ArrowAnnotations", ArrowPoints},
    {"freehand", [](Tools& t) { return t.Manager<CFreehandMan>(); }, "FreehandAnnotations",
     LinePoints},
};
}

TEST(LineTools, PressesOnAndBeyondThePageEdges)
{
    for (int nTool = 0; nTool < 2; nTool++)
    {
        Tools t;
        const LineTool& tool = kLineTools[nTool];
        CLineToolManager* pMan = tool.make(t);
        const CRect& page = t.page;
        struct Press
        {
            CPoint at;
            bool arrowHandled;
            CPoint start;   // where a handled press starts the line
        } presses[] = {
            {CPoint(page.right, 100), false, CPoint(page.right, 100)},
            {CPoint(100, page.bottom), false, CPoint(100, page.bottom)},
            {CPoint(page.right + 40, -20), false, CPoint(page.right, 0)},
            {CPoint(page.right - 1, 5), true, CPoint(page.right - 1, 5)},
            {CPoint(-30, 200), true, CPoint(0, 200)},
        };
        for (const Press& p : presses)
        {
            Mouse m;
            bool handled = pMan->OnLButtonDown(m.Down(p.at)) != FALSE;
            bool expected = nTool == 1 || p.arrowHandled;
            EXPECT_EQ(expected, handled) << tool.name << " at " << p.at.x << "," << p.at.y;
            if (!expected)
                continue;
            ASSERT_TRUE(pMan->GetDrawing() != NULL);
            EXPECT_EQ(p.start, tool.points(pMan->GetDrawing())[0]) << tool.name;
            EXPECT_TRUE(pMan->GetDrawing()->IsAttached());
        }
        // Each new press discarded the unfinished line before it.
        EXPECT_EQ(1, t.Count()) << tool.name;
        EXPECT_EQ(nTool == 1 ? 5 : 2, Counter(tool.counter)) << tool.name;
        EXPECT_EQ(0, t.Undos());
        EXPECT_FALSE(t.pDoc->IsModified());
        // Closing with a line unfinished: its layer goes first, then the
        // manager, which must not touch it again.
    }
}

TEST(LineTools, ADragGrowsTheLineWithTheLeftButtonAloneAndTheReleaseStoresIt)
{
    for (const LineTool& tool : kLineTools)
    {
        Tools t;
        CLineToolManager* pMan = tool.make(t);
        Mouse m;
        ASSERT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(100, 100))));
        CContextListener* pLine = pMan->GetDrawing();
        EXPECT_TRUE(pMan->OnMouseMove(m.Move(CPoint(200, 150))));
        // Shift or another button held: the move is not the tool's.
        EXPECT_FALSE(pMan->OnMouseMove(m.Move(CPoint(300, 300), MK_LBUTTON | MK_SHIFT)));
        EXPECT_FALSE(pMan->OnMouseMove(m.Move(CPoint(300, 300), MK_LBUTTON | MK_RBUTTON)));
        EXPECT_FALSE(pMan->OnMouseMove(m.Move(CPoint(300, 300), 0)));
        EXPECT_TRUE(pMan->OnMouseMove(m.Move(CPoint(t.page.right + 100, t.page.bottom + 100))));
        std::vector<CPoint> points = tool.points(pLine);
        std::vector<CPoint> expected = {CPoint(100, 100), CPoint(200, 150), t.page.BottomRight()};
        if (pLine->IsKindOf(RUNTIME_CLASS(CAnnArrow)))
            expected = {CPoint(100, 100), t.page.BottomRight()};
        EXPECT_EQ(expected, points) << tool.name;
        EXPECT_EQ(0, t.Undos());

        int nFormats = t.pDoc->m_nFormats;
        EXPECT_TRUE(pMan->OnLButtonUp(m.Up(CPoint(0, 0))));
        EXPECT_TRUE(pMan->GetDrawing() == NULL);
        EXPECT_EQ(1, t.Undos()) << tool.name;
        EXPECT_TRUE(t.pDoc->IsModified());
        EXPECT_EQ(nFormats + 1, t.pDoc->m_nFormats);
        EXPECT_EQ(1, Counter(tool.counter));
        // The format fixed its document points; the layer owns it now.
        EXPECT_FALSE(((CPageAnnotation*)pLine)->IsPending()) << tool.name;
        EXPECT_TRUE(t.pLayer->GetBehaviors()->Find(pLine) != NULL);
        // Painted where it was drawn, in the profile's red: on the arrow's
        // shaft (a quarter of the way) or the line's first stroke.
        CPoint on = pLine->IsKindOf(RUNTIME_CLASS(CAnnArrow)) ? CPoint(279, 339) : CPoint(150, 125);
        auto canvas = t.Paint();
        EXPECT_GT(canvas->Count(CRect(on.x - 2, on.y - 2, on.x + 3, on.y + 3), RGB(255, 0, 0)), 5)
            << tool.name;
        EXPECT_EQ(0, canvas->Count(CRect(400, 100, 420, 120), RGB(255, 0, 0)));
        // A release with nothing drawn is not the tool's; a move neither.
        EXPECT_FALSE(pMan->OnLButtonUp(m.Up(CPoint(0, 0))));
        EXPECT_FALSE(pMan->OnMouseMove(m.Move(CPoint(10, 10))));
        EXPECT_EQ(1, t.Undos());

        // Undo takes the stored line off the page again (and deletes it).
        t.pDoc->OnEditUndo();
        EXPECT_EQ(0, t.Count()) << tool.name;
    }
}

TEST(LineTools, TheManagerTakesAnUnfinishedLineAlong)
{
    for (const LineTool& tool : kLineTools)
    {
        Tools t;
        CLineToolManager* pMan = tool.make(t);
        Mouse m;
        ASSERT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(50, 60))));
        EXPECT_EQ(1, t.Count());
        delete pMan;
        EXPECT_EQ(0, t.Count()) << tool.name;
        EXPECT_EQ(0, (int)t.pSystem->GetBehaviors()->GetCount());
    }
}

TEST(StampTool, PlacesOneStampAwayFromTheRightAndBottomEdges)
{
    Tools t;
    CRubberStampMan* pMan = t.Manager<CRubberStampMan>();
    // The stamp's turned cell lies off its origin: a refusal looks at where
    // the cell starts, within the font's height of the edges.
    CPoint cell;
    int h;
    {
        CAnnRubberStamp probe;
        probe.UpdateRgn();
        cell = probe.GetRect().TopLeft();
        h = abs(probe.GetLogFont().lfHeight);
    }
    ASSERT_GT(h, 0);
    int xLast = t.page.right - h - cell.x - 1, yLast = t.page.bottom - h - cell.y - 1;
    struct Case
    {
        CPoint at;
        bool placed;
    } cases[] = {
        {CPoint(xLast + 1, 400), false},
        {CPoint(400, yLast + 1), false},
        {CPoint(t.page.right + 10, 400), false},
        {CPoint(xLast, yLast), true},
        {CPoint(200, 300), true},
    };
    int nPlaced = 0;
    for (const Case& c : cases)
    {
        t.pDoc->SetGrabOwner(pMan);
        Mouse m;
        EXPECT_EQ(c.placed, pMan->OnLButtonDown(m.Down(c.at)) != FALSE) << c.at.x << "," << c.at.y;
        EXPECT_EQ(c.placed, pMan->IsPlaced() != FALSE);
        nPlaced += c.placed ? 1 : 0;
        EXPECT_EQ(nPlaced, t.Count());
        EXPECT_EQ(nPlaced, t.Undos());
        EXPECT_EQ(nPlaced, Counter("RubberStampAnnotations"));
        // The release gives up the grab after a stamp only.
        EXPECT_TRUE(pMan->OnLButtonUp(m.Up(c.at)));
        EXPECT_EQ(c.placed, t.pDoc->GetGrabOwner() == NULL);
    }
    EXPECT_TRUE(t.pDoc->IsModified());

    // Placed at the press point and formatted at once: their stored places
    // are known before any save.
    CListBehavior* pStamps = t.pLayer->GetBehaviors();
    for (POSITION pos = pStamps->GetHeadPosition(); pos != NULL;)
    {
        CAnnRubberStamp* pStamp = (CAnnRubberStamp*)pStamps->GetNext(pos);
        EXPECT_FALSE(pStamp->IsPending());
        EXPECT_NE(CPoint(0, 0), pStamp->GetDocOrigin());
        EXPECT_TRUE(pStamp->GetOrigin() == CPoint(200, 300) ||
                    pStamp->GetOrigin() == CPoint(xLast, yLast));
    }
}

namespace
{
struct ToolCase
{
    const char* name;
    UINT nCommand;
    std::function<CToolManager*(Tools&)> make;
    const char* kind;   // of its property page
    const char* className;
};

// The crop tool has no menu, accelerators, toolbar button or page.
const ToolCase kTools[] = {
    {"crop", ID_TOOL_CROP, [](Tools& t) { return t.Manager<CCropMan>(); }, NULL, "CCropMan"},
    {"text", ID_TOOL_ADDTEXT, [](Tools& t) { return t.Manager<CAddTextMan>(); },
     "CAddTextPropPage", "CAddTextMan"},
    {"note", ID_TOOL_STICKYNOTE, [](Tools& t) { return t.Manager<CStickyNoteMan>(); },
     "CStickyNotePropPage", "CStickyNoteMan"},
    {"highlight", ID_TOOL_HIGHLIGHT, [](Tools& t) { return t.Manager<CHighlightMan>(); },
     "CHighlightPropPage", "CHighlightMan"},
    {"hyperlink", ID_TOOL_HYPERLINK, [](Tools& t) { return t.Manager<CHyperlinkMan>(); },
     "CHyperlinkPropPage", "CHyperlinkMan"},
    {"arrow", ID_TOOL_ARROW, [](Tools& t) { return t.Manager<CArrowMan>(); }, "CArrowPropPage", "CArrowMan"},
    {"freehand", ID_TOOL_FREEHAND, [](Tools& t) { return t.Manager<CFreehandMan>(); },
     "CFreehandPropPage", "CFreehandMan"},
    {"stamp", ID_TOOL_RUBBERSTAMP, [](Tools& t) { return t.Manager<CRubberStampMan>(); },
     "CRubberStampPropPage", "CRubberStampMan"},
};

// The command's state as the frame's menu would show it.
UINT MenuState(CCmdTarget* pTarget, UINT nID)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenuA(MF_STRING, nID, "tool");
    CCmdUI state;
    state.m_pMenu = &menu;
    state.m_nIndex = 0;
    state.m_nIndexMax = 1;
    state.m_nID = nID;
    state.DoUpdate(pTarget, FALSE);
    return menu.GetMenuState(nID, MF_BYCOMMAND);
}
}

TEST(ToolCommands, TheCommandSwitchesTheGrabAndItsCheckMark)
{
    for (const ToolCase& c : kTools)
    {
        Tools t;
        CToolManager* pMan = c.make(t);
        UINT nGlobal = pMan->GetGlobalID(c.nCommand);
        ASSERT_NE(0u, nGlobal) << c.name;
        EXPECT_EQ(0u, MenuState(pMan, nGlobal) & (MF_GRAYED | MF_CHECKED)) << c.name;

        int nCursors = t.pDoc->m_nCursors;
        EXPECT_TRUE(pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL));
        EXPECT_EQ(pMan, t.pDoc->GetGrabOwner()) << c.name;
        EXPECT_EQ(nCursors + 1, t.pDoc->m_nCursors);
        EXPECT_EQ((UINT)MF_CHECKED, MenuState(pMan, nGlobal) & (MF_GRAYED | MF_CHECKED));

        EXPECT_TRUE(pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL));
        EXPECT_TRUE(t.pDoc->GetGrabOwner() == NULL) << c.name;

        // Another tool's grab: this one is not checked; disabled commands
        // are grey.
        CEventListener other;
        t.pDoc->SetGrabOwner(&other);
        EXPECT_EQ(0u, MenuState(pMan, nGlobal) & MF_CHECKED);
        pMan->CommandControl(NULL, TRUE);
        EXPECT_EQ((UINT)MF_GRAYED, MenuState(pMan, nGlobal) & MF_GRAYED) << c.name;
        t.pDoc->SetGrabOwner(NULL);
    }
    // Without a document: grey, and the command does nothing.
    for (const ToolCase& c : kTools)
    {
        Tools t;
        CToolManager* pMan = c.make(t);
        t.pSystem->RemoveBehavior(pMan);
        delete pMan;
        pMan = (CToolManager*)::GetRuntimeClass(c.className)->CreateObject();
        UINT nGlobal = pMan->GetGlobalID(c.nCommand);
        EXPECT_EQ((UINT)MF_GRAYED, MenuState(pMan, nGlobal) & MF_GRAYED) << c.name;
        pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL);
        EXPECT_TRUE(t.pDoc->GetGrabOwner() == NULL);
        delete pMan;
    }
}

TEST(ToolCommands, MenusAcceleratorsCursorsAndPagesFromTheResourceLibrary)
{
    for (const ToolCase& c : kTools)
    {
        Tools t;
        CToolManager* pMan = c.make(t);
        UINT nGlobal = pMan->GetGlobalID(c.nCommand);
        HCURSOR hCursor = (HCURSOR)pMan->GetCurrentCursor();
        EXPECT_TRUE(hCursor != NULL) << c.name;
        // The text tools show another cursor when they select areas.
        t.pDoc->SetSelectMode(SELECTMODE_SELECT);
        bool bTwoModes = c.nCommand == ID_TOOL_HIGHLIGHT || c.nCommand == ID_TOOL_HYPERLINK;
        EXPECT_EQ(bTwoModes, (HCURSOR)pMan->GetCurrentCursor() != hCursor) << c.name;
        EXPECT_TRUE(pMan->GetCurrentCursor() != NULL);
        t.pDoc->SetSelectMode(SELECTMODE_POINT);
        if (c.kind == NULL)
        {
            EXPECT_TRUE(pMan->GetMenu() == NULL);
            EXPECT_TRUE(pMan->GetAccel() == NULL);
            EXPECT_TRUE(pMan->GetPropertyPage() == NULL);
            continue;
        }

        HMENU hMenu = pMan->GetMenu();
        ASSERT_TRUE(hMenu != NULL) << c.name;
        HMENU hTools = ::GetSubMenu(hMenu, 0);
        ASSERT_TRUE(hTools != NULL);
        EXPECT_EQ(nGlobal, ::GetMenuItemID(hTools, 0)) << c.name;
        ::DestroyMenu(hMenu);

        HACCEL hAccel = pMan->GetAccel();
        ASSERT_TRUE(hAccel != NULL) << c.name;
        ACCEL entry = {};
        ASSERT_EQ(1, ::CopyAcceleratorTableA(hAccel, &entry, 1));
        EXPECT_EQ(nGlobal, (UINT)entry.cmd);
        EXPECT_EQ(FCONTROL | FSHIFT | FVIRTKEY, entry.fVirt & (FCONTROL | FSHIFT | FVIRTKEY));

        if (c.nCommand == ID_TOOL_ARROW)
            EXPECT_EQ(SystemCursor(IDC_CROSS), hCursor);
        else if (c.nCommand == ID_TOOL_ADDTEXT)
            EXPECT_EQ(SystemCursor(IDC_IBEAM), hCursor);
        else
            EXPECT_NE(SystemCursor(IDC_ARROW), hCursor) << c.name;

        CPropertyPage* pPage = pMan->GetPropertyPage();
        ASSERT_TRUE(pPage != NULL);
        EXPECT_STREQ(c.kind, pPage->GetRuntimeClass()->m_lpszClassName);
        EXPECT_TRUE(((CAnnPropPage*)pPage)->IsToolPage());
    }
}

TEST(ToolCommands, ToolMenusAndAcceleratorsJoinAndLeaveTheDocumentsMenu)
{
    Tools t;
    HMENU hFrame = ::CreateMenu();
    HMENU hFile = ::CreatePopupMenu();
    ::AppendMenuA(hFile, MF_STRING, ID_FILE_OPEN, "&Open");
    ::AppendMenuA(hFrame, MF_POPUP, (UINT_PTR)hFile, "&File");
    HMENU hMenu = hFrame;
    t.pDoc->InitializeDynamicMenu(hMenu);
    std::vector<CToolManager*> tools = {t.Manager<CArrowMan>(), t.Manager<CFreehandMan>(),
                                        t.Manager<CHighlightMan>()};
    UINT commands[] = {ID_TOOL_ARROW, ID_TOOL_FREEHAND, ID_TOOL_HIGHLIGHT};
    for (CToolManager* pMan : tools)
        t.pDoc->InsertDynamicMenu(pMan);
    auto inMenu = [&](UINT nID) {
        return ::GetMenuState(t.pDoc->GetDynamicMenu()->GetSafeHmenu(), nID, MF_BYCOMMAND) !=
               (UINT)-1;
    };
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(inMenu(tools[i]->GetGlobalID(commands[i]))) << i;
    EXPECT_TRUE(inMenu(ID_FILE_OPEN));
    EXPECT_EQ(3, (int)t.pDoc->GetAccelerators().GetCount());

    // A tool that goes takes its entry and its keys along.
    UINT nFreehand = tools[1]->GetGlobalID(ID_TOOL_FREEHAND);
    delete tools[1];
    EXPECT_FALSE(inMenu(nFreehand));
    EXPECT_TRUE(inMenu(tools[0]->GetGlobalID(ID_TOOL_ARROW)));
    EXPECT_TRUE(inMenu(tools[2]->GetGlobalID(ID_TOOL_HIGHLIGHT)));
    EXPECT_EQ(2, (int)t.pDoc->GetAccelerators().GetCount());
}

namespace
{
// A frame whose toolbar is the viewer's.
class CBarFrame : public CFrameWnd
{
public:
    CDToolBar m_bar;
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1 ||
            !m_bar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP,
                            CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR))
            return -1;
        CCodexResourceSwitch resources(RUNTIME_CLASS(CDToolBar));
        return m_bar.LoadToolBar(IDR_FRAME_TOOLBAR) ? 0 : -1;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()
}

TEST(ToolCommands, EachToolCountsItsButtonInTheFramesToolbar)
{
    Tools t;
    CBarFrame* pFrame = new CBarFrame;
    ASSERT_TRUE(pFrame->Create(NULL, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 200)));
    CDToolBar& bar = pFrame->m_bar;
    for (const ToolCase& c : kTools)
    {
        if (c.kind == NULL)
            continue;
        // The frame's bar without the tools, as the viewer's frames have it:
        // each manager brings its own button and takes it along.
        CToolManager* pMan = c.make(t);
        UINT nGlobal = pMan->GetGlobalID(c.nCommand);
        ASSERT_GE(bar.CommandToIndex(nGlobal), 0) << c.name;
        bar.GetToolBarCtrl().DeleteButton(bar.CommandToIndex(nGlobal));
        int nButtons = bar.GetToolBarCtrl().GetButtonCount();
        pMan->LoadToolBar(&bar);
        int nIndex = bar.CommandToIndex(nGlobal);
        ASSERT_GE(nIndex, 0) << c.name;
        EXPECT_EQ(1u, bar.GetRefCount(nIndex));
        EXPECT_EQ(nButtons + 1, bar.GetToolBarCtrl().GetButtonCount());
        // Leaving its layer when it goes takes the button along.
        t.pDoc->m_pMainToolBar = &bar;
        delete pMan;
        t.pDoc->m_pMainToolBar = NULL;
        EXPECT_LT(bar.CommandToIndex(nGlobal), 0) << c.name;
        EXPECT_EQ(nButtons, bar.GetToolBarCtrl().GetButtonCount());
    }
    pFrame->DestroyWindow();
}

namespace
{
// Runs the annotation's properties, acting on the sheet's page and then
// pressing a button of the sheet.
void Properties(CContextListener* pAnnotation, std::function<void(HWND hPage)> act,
                UINT nButton = IDOK)
{
    bool bSeen = false;
    AutoPress press([&](HWND hSheet) {
        if (bSeen)
            return;
        bSeen = true;
        act(CurrentPage(hSheet));
        AutoPress::Press(hSheet, nButton);
    });
    pAnnotation->OnProperties();
    EXPECT_TRUE(bSeen);
}
}

TEST(AnnotationProperties, ArrowAndLineTakeWhatTheSheetChanged)
{
    Tools t;
    CAnnArrow* pArrow = new CAnnArrow(CPoint(100, 100), CPoint(300, 200), *t.pLayer);
    pArrow->Attach();
    int nRepaints = (int)t.pDoc->m_repaints.size();

    // Cancel: nothing changes.
    Properties(pArrow, [](HWND hPage) { ChooseInList(hPage, IDC_ARROW_STYLE, 3); }, IDCANCEL);
    EXPECT_EQ(1u, pArrow->GetStyle());
    EXPECT_FALSE(t.pDoc->IsModified());

    // OK without an edit: repainted, not modified.
    Properties(pArrow, [](HWND) {});
    EXPECT_FALSE(t.pDoc->IsModified());
    EXPECT_GT((int)t.pDoc->m_repaints.size(), nRepaints);

    // Only the heads: taken, the document modified, the width kept.
    Properties(pArrow, [](HWND hPage) { ChooseInList(hPage, IDC_ARROW_STYLE, 3); });
    EXPECT_EQ(3u, pArrow->GetStyle());
    EXPECT_EQ(3, pArrow->GetWidth());
    EXPECT_TRUE(t.pDoc->IsModified());

    // A wider line: width and pen follow.
    t.pDoc->SetModifiedFlag(FALSE);
    Properties(pArrow, [](HWND hPage) { ChooseInList(hPage, IDC_ARROW_WIDTH, 3); });
    EXPECT_TRUE(t.pDoc->IsModified());
    EXPECT_EQ(4, pArrow->GetWidth());
    EXPECT_EQ(4, pArrow->GetPenWidth());   // 96 dpi, zoom 100
    EXPECT_EQ(3u, pArrow->GetStyle());

    POINT line[] = {{10, 10}, {40, 40}};
    CAnnFreehand* pLine = new CAnnFreehand(line, 2, *t.pLayer);
    pLine->Attach();
    t.pDoc->SetModifiedFlag(FALSE);
    Properties(pLine, [](HWND hPage) { ChooseInList(hPage, IDC_FREEHAND_WIDTH, 0); });
    EXPECT_TRUE(t.pDoc->IsModified());
    EXPECT_EQ(1, pLine->GetWidth());
    EXPECT_EQ(1, pLine->GetPenWidth());
}

TEST(AnnotationProperties, AStampTakesTheChosenTextAndKeepsItsFont)
{
    Tools t;
    CPoint at(200, 300);
    CAnnRubberStamp* pStamp = new CAnnRubberStamp(at, *t.pLayer);
    pStamp->Attach();
    t.pDoc->Format(0);
    int nPoints = pStamp->GetPointSize();
    int nAngle = pStamp->GetAngle();
    CString chosen;
    Properties(pStamp, [&](HWND hPage) {
        HWND hList = ::GetDlgItem(hPage, IDC_STAMP_LIST);
        ASSERT_GT((int)::SendMessageA(hList, LB_GETCOUNT, 0, 0), 1);
        ChooseInList(hPage, IDC_STAMP_LIST, 1);
        char text[256] = "";
        ::SendMessageA(hList, LB_GETTEXT, 1, (LPARAM)text);
        chosen = text;
    });
    EXPECT_FALSE(chosen.IsEmpty());
    EXPECT_EQ(chosen, pStamp->GetStampText());
    EXPECT_TRUE(t.pDoc->IsModified());
    EXPECT_EQ(nPoints, pStamp->GetPointSize());
    EXPECT_EQ(nAngle, pStamp->GetAngle());
    EXPECT_TRUE(pStamp->IsAttached());
}

// ---------------------------------------------------------------------------
// Text boxes and sticky notes

namespace
{
// The tools' pages shown in a view window, where a new text box opens its
// typing control.
struct ViewedTools : Tools
{
    HWND hView;
    ViewedTools()
    {
        hView = ::CreateWindowExA(0, "STATIC", "view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                  0, 900, 1100, NULL, NULL, NULL, NULL);
        pDoc->m_hView = hView;
    }
    ~ViewedTools()
    {
        pDoc->ReleaseContents();
        ::DestroyWindow(hView);
    }
};
}

TEST(BoxTools, OneBoxPerCommandInsideThePage)
{
    struct Tool
    {
        const char* name;
        std::function<CPlacingToolManager*(Tools&)> make;
        const char* counter;
        bool countsRefused;
    } tools[] = {
        {"text", [](Tools& t) { return t.Manager<CAddTextMan>(); }, "TextAnnotations", true},
        {"note", [](Tools& t) { return t.Manager<CStickyNoteMan>(); }, "StickyNoteAnnotations",
         false},
    };
    for (const Tool& tool : tools)
    {
        ViewedTools t;
        CPlacingToolManager* pMan = tool.make(t);
        // A box whose default size passes the right or bottom edge is
        // refused; the text tool counts the try all the same.
        int nTries = 0;
        for (CPoint at : {CPoint(t.page.right - 5, 100), CPoint(100, t.page.bottom - 5),
                          CPoint(-5, 100)})
        {
            t.pDoc->SetGrabOwner(pMan);
            Mouse m;
            EXPECT_FALSE(pMan->OnLButtonDown(m.Down(at))) << tool.name << " " << at.x << "," << at.y;
            nTries++;
            EXPECT_FALSE(pMan->IsPlaced());
            EXPECT_TRUE(pMan->OnLButtonUp(m.Up(at)));
            EXPECT_EQ(pMan, t.pDoc->GetGrabOwner()) << tool.name;
        }
        EXPECT_EQ(0, t.Count());
        EXPECT_EQ(tool.countsRefused ? nTries : 0, Counter(tool.counter)) << tool.name;

        // A text box also ends the document's selection and caret.
        CMark* pCaret = new CMark(t.pWords[0], 0);
        t.pDoc->SetCaret(pCaret);
        Mouse m;
        int nFormats = t.pDoc->m_nFormats;
        ASSERT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(100, 120)))) << tool.name;
        EXPECT_TRUE(pMan->IsPlaced());
        EXPECT_EQ(1, t.Count());
        EXPECT_EQ(1, t.Undos());
        EXPECT_TRUE(t.pDoc->IsModified());
        EXPECT_GT(t.pDoc->m_nFormats, nFormats);
        EXPECT_EQ(tool.countsRefused ? nTries + 1 : 1, Counter(tool.counter));
        CBoxTextBase* pBox = FirstOf<CBoxTextBase>(t.pLayer);
        ASSERT_TRUE(pBox != NULL);
        EXPECT_EQ(CPoint(100, 120), pBox->GetRect().TopLeft());
        if (tool.countsRefused)
        {
            EXPECT_TRUE(t.pDoc->GetCaret() == NULL);
            EXPECT_TRUE(pBox->GetEditCtrl() != NULL);   // typed into at once
        }
        else
            EXPECT_EQ(pCaret, t.pDoc->GetCaret());
        EXPECT_TRUE(pMan->OnLButtonUp(m.Up(CPoint(100, 120))));
        EXPECT_TRUE(t.pDoc->GetGrabOwner() == NULL);
    }
}

// ---------------------------------------------------------------------------
// Crops, highlights, hyperlinks and selections

namespace
{
// A mouse message over a node of the tree.
CCodexEvent* Over(CCodexEvent* pEvent, CIDEG* pNode)
{
    pEvent->m_pNode = pNode;
    return pEvent;
}

template <class T>
T* SelectionAs(Tools& t)
{
    return dynamic_cast<T*>(t.pDoc->GetSelection());
}
}

TEST(AreaTools, ACropDraggedOnThePageCutsIt)
{
    Tools t;
    CCropMan* pMan = t.Manager<CCropMan>();
    t.pDoc->SetGrabOwner(pMan);
    Mouse m;
    EXPECT_FALSE(pMan->OnLButtonDown(m.Down(CPoint(50, 50), MK_LBUTTON | MK_SHIFT)));
    EXPECT_FALSE(pMan->OnLButtonDown(m.Down(CPoint(t.page.right + 5, 50))));
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);

    ASSERT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(300, 400))));
    CBoxSelection* pArea = SelectionAs<CBoxSelection>(t);
    ASSERT_TRUE(pArea != NULL);
    EXPECT_EQ(CRect(300, 400, 300, 400), pArea->GetRect());
    // Dragged up-left and past the page: normalised and cut to the page;
    // Shift held still drags.
    EXPECT_FALSE(pMan->OnMouseMove(m.Move(CPoint(100, 100), 0)));
    EXPECT_TRUE(pMan->OnMouseMove(m.Move(CPoint(-40, 100), MK_LBUTTON | MK_SHIFT)));
    EXPECT_EQ(CRect(0, 100, 300, 400), SelectionAs<CBox>(t)->GetRect());
    EXPECT_EQ(0, t.Undos());

    EXPECT_TRUE(pMan->OnLButtonUp(m.Up(CPoint(-40, 100))));
    CBoxCrop* pCrop = FirstOf<CBoxCrop>(t.pLayer);
    ASSERT_TRUE(pCrop != NULL);
    EXPECT_EQ(CRect(0, 100, 300, 400), pCrop->GetRect());
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);
    EXPECT_TRUE(t.pDoc->GetGrabOwner() == NULL);
    EXPECT_EQ(1, t.Undos());
    EXPECT_TRUE(t.pDoc->IsModified());
    EXPECT_EQ(3, t.pDoc->m_lastHint);
    EXPECT_EQ(1, Counter("Crops"));
    // A release without an area is not the tool's.
    EXPECT_FALSE(pMan->OnLButtonUp(m.Up(CPoint(0, 0))));

    // With a selection, the first press only ends it.
    t.pDoc->SetSelection(new CBoxSelection(CRect(10, 10, 50, 50), t.pLayer), NULL);
    EXPECT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(300, 400))));
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);

    // The command crops an area already selected, else switches the tool.
    UINT nGlobal = pMan->GetGlobalID(ID_TOOL_CROP);
    t.pDoc->SetSelection(new CBoxSelection(CRect(10, 10, 50, 50), t.pLayer), NULL);
    pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(2, Counter("Crops"));
    EXPECT_EQ(2, t.Undos());
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);
    EXPECT_TRUE(t.pDoc->GetGrabOwner() == NULL);
    pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(pMan, t.pDoc->GetGrabOwner());
}

TEST(AreaTools, HighlightsOfTextAndOfAreas)
{
    Tools t;
    CHighlightMan* pMan = t.Manager<CHighlightMan>();
    Mouse m;
    // Point mode: the press sets the caret on the word, the drag selects in
    // the highlight's colour, the release lays the highlight.
    ASSERT_TRUE(pMan->OnLButtonDown(Over(m.Down(CPoint(10, 10)), t.pWords[0])));
    ASSERT_TRUE(t.pDoc->GetCaret() != NULL);
    EXPECT_EQ((CIDEG*)t.pWords[0], t.pDoc->GetCaret()->GetNode());
    EXPECT_FALSE(pMan->OnMouseMove(Over(m.Move(CPoint(20, 10)), NULL)));
    ASSERT_TRUE(pMan->OnMouseMove(Over(m.Move(CPoint(20, 10), MK_LBUTTON | MK_SHIFT),
                                       t.pWords[1])));
    CSpanSelection* pText = SelectionAs<CSpanSelection>(t);
    ASSERT_TRUE(pText != NULL);
    EXPECT_EQ((COLORREF)0xFFFF, pText->GetColor());
    EXPECT_TRUE(pMan->OnLButtonUp(m.Up(CPoint(20, 10))));
    CSpanHighlight* pSpan = FirstOf<CSpanHighlight>(t.pLayer);
    ASSERT_TRUE(pSpan != NULL);
    EXPECT_EQ((CIDEG*)t.pWords[1], pSpan->GetEnd()->GetNode());
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);
    EXPECT_EQ(1, t.Undos());
    EXPECT_EQ(1, Counter("HighlightAnnotations"));

    // A press with a selection only ends it.
    ASSERT_TRUE(pMan->OnLButtonDown(Over(m.Down(CPoint(10, 10)), t.pWords[0])));
    EXPECT_TRUE(pMan->OnLButtonDown(Over(m.Down(CPoint(10, 10)), t.pWords[0])));

    // Area mode: a box highlight of the dragged area.
    t.pDoc->SetSelection(NULL, NULL);
    t.pDoc->SetCaret(NULL);
    t.pDoc->SetSelectMode(SELECTMODE_SELECT);
    ASSERT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(100, 100))));
    ASSERT_TRUE(pMan->OnMouseMove(m.Move(CPoint(200, 160))));
    // The mode changed during the drag: the area is no text to highlight.
    t.pDoc->SetSelectMode(SELECTMODE_POINT);
    EXPECT_FALSE(pMan->OnLButtonUp(m.Up(CPoint(200, 160))));
    EXPECT_EQ(1, t.Undos());
    t.pDoc->SetSelectMode(SELECTMODE_SELECT);
    EXPECT_TRUE(pMan->OnLButtonUp(m.Up(CPoint(200, 160))));
    CBoxHighlight* pBox = FirstOf<CBoxHighlight>(t.pLayer);
    ASSERT_TRUE(pBox != NULL);
    EXPECT_EQ(CRect(100, 100, 200, 160), pBox->GetRect());
    EXPECT_EQ(2, t.Undos());

    // The command: a text selection gives a span, an area a box, anything
    // else only goes; no selection switches the tool.
    UINT nGlobal = pMan->GetGlobalID(ID_TOOL_HIGHLIGHT);
    t.pDoc->SetSelection(new CSpanSelection(t.pWords[2], 0, t.pWords[3], 0, t.pLayer), NULL);
    pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(3, t.Undos());
    t.pDoc->SetSelection(new CBoxSelection(CRect(5, 5, 40, 40), t.pLayer), NULL);
    pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(4, t.Undos());
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);
    EXPECT_TRUE(t.pDoc->GetGrabOwner() == NULL);
    pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(pMan, t.pDoc->GetGrabOwner());
    EXPECT_EQ(4, Counter("HighlightAnnotations"));

    // A double click in point mode highlights the word's start at once.
    t.pDoc->SetSelectMode(SELECTMODE_POINT);
    EXPECT_FALSE(pMan->OnLButtonDblClk(Over(m.At(WM_LBUTTONDBLCLK, CPoint(5, 5)), NULL)));
    EXPECT_TRUE(pMan->OnLButtonDblClk(
        Over(m.At(WM_LBUTTONDBLCLK, CPoint(5, 5), MK_LBUTTON), t.pWords[4])));
    EXPECT_EQ(5, t.Undos());
}

TEST(AreaTools, URLsAreTakenAsGivenOrAsWebAddresses)
{
    struct Case
    {
        const char* given;
        bool taken;
        const char* url;
    } cases[] = {
        {"http://example.com/a", true, "http://example.com/a"},
        {"example.com/x", true, "http://example.com/x"},
        {"www.example.com", true, "http://www.example.com"},
        {"bad url", false, ""},
        {"mailto:someone@example.com", true, "mailto:someone@example.com"},
        {"www.example.com/a b", false, ""},
    };
    for (const Case& c : cases)
    {
        CString url = c.given;
        EXPECT_EQ(c.taken, CHyperlinkMan::CheckURL(url) != FALSE) << c.given;
        if (c.taken)
        {
            EXPECT_STREQ(c.url, url) << c.given;
        }
    }
}

TEST(AreaTools, AHyperlinkOverTheSelectionFromTheURLDialog)
{
    Tools t;
    CHyperlinkMan* pMan = t.Manager<CHyperlinkMan>();
    UINT nGlobal = pMan->GetGlobalID(ID_TOOL_HYPERLINK);
    // The dialog answers with a URL (NULL: Cancel); a message box after it
    // is seen and closed.
    struct Answer
    {
        const char* url;
        int nDialogs;
    };
    auto run = [&](const char* url, std::function<void()> act) {
        Answer answer = {url, 0};
        AutoPress press([&](HWND hDlg) {
            answer.nDialogs++;
            if (answer.nDialogs == 1 && answer.url != NULL)
            {
                HWND hEdit = ::GetNextDlgTabItem(hDlg, NULL, FALSE);
                ::SetWindowTextA(hEdit, answer.url);
                AutoPress::Press(hDlg, IDOK);
            }
            else
                AutoPress::Press(hDlg, answer.nDialogs == 1 ? IDCANCEL : IDOK);
        });
        act();
        return answer.nDialogs;
    };
    auto select = [&]() {
        t.pDoc->SetSelection(new CSpanSelection(t.pWords[0], 0, t.pWords[1], 0, t.pLayer), NULL);
    };

    // Cancel, an empty URL and a bad one lay nothing; the bad one is told.
    select();
    EXPECT_EQ(1, run(NULL, [&] { pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL); }));
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);
    select();
    EXPECT_EQ(1, run("", [&] { pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL); }));
    select();
    EXPECT_EQ(2, run("bad url", [&] { pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL); }));
    EXPECT_EQ(0, t.Count());
    EXPECT_EQ(0, t.Undos());

    // A text selection gets a span link, as a web address.
    select();
    EXPECT_EQ(1, run("example.com/x", [&] { pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL); }));
    CSpanHyperlink* pSpan = FirstOf<CSpanHyperlink>(t.pLayer);
    ASSERT_TRUE(pSpan != NULL);
    EXPECT_STREQ("http://example.com/x", pSpan->GetURL());
    EXPECT_EQ(1, t.Undos());
    EXPECT_TRUE(t.pDoc->IsModified());
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);

    // An area dragged in select mode gets a box link on release.
    t.pDoc->SetSelectMode(SELECTMODE_SELECT);
    Mouse m;
    ASSERT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(100, 100))));
    ASSERT_TRUE(pMan->OnMouseMove(m.Move(CPoint(180, 150))));
    EXPECT_EQ(1, run("mailto:someone@example.com",
                     [&] { EXPECT_TRUE(pMan->OnLButtonUp(m.Up(CPoint(180, 150)))); }));
    CBoxHyperlink* pBox = FirstOf<CBoxHyperlink>(t.pLayer);
    ASSERT_TRUE(pBox != NULL);
    EXPECT_STREQ("mailto:someone@example.com", pBox->GetURL());
    EXPECT_EQ(CRect(100, 100, 180, 150), pBox->GetRect());
    EXPECT_EQ(2, t.Undos());
    EXPECT_EQ(2, Counter("HyperlinkAnnotations"));
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);

    // Without a selection the command switches the tool.
    pMan->OnCmdMsg(nGlobal, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(pMan, t.pDoc->GetGrabOwner());
}

TEST(AreaTools, TheSelectionToolSelectsTextAndAreas)
{
    Tools t;
    CSelectionMan* pMan = t.Manager<CSelectionMan>();
    EXPECT_EQ(SystemCursor(IDC_ARROW), (HCURSOR)pMan->GetCurrentCursor());
    Mouse m;
    // Point mode: a press sets the caret, Shift-press or a drag selects up
    // to the node, a double click selects the node's start.
    EXPECT_TRUE(pMan->OnLButtonDown(Over(m.Down(CPoint(5, 5)), t.pWords[0])));
    EXPECT_EQ((CIDEG*)t.pWords[0], t.pDoc->GetCaret()->GetNode());
    EXPECT_TRUE(pMan->OnLButtonDown(Over(m.Down(CPoint(5, 5), MK_LBUTTON | MK_SHIFT),
                                         t.pWords[2])));
    CSpanSelection* pText = SelectionAs<CSpanSelection>(t);
    ASSERT_TRUE(pText != NULL);
    EXPECT_EQ((CIDEG*)t.pWords[2], pText->GetEnd()->GetNode());
    EXPECT_FALSE(pMan->OnLButtonUp(m.Up(CPoint(5, 5))));
    EXPECT_TRUE(pMan->OnLButtonDown(Over(m.Down(CPoint(5, 5)), NULL)));
    EXPECT_TRUE(t.pDoc->GetSelection() == NULL);
    EXPECT_TRUE(t.pDoc->GetCaret() == NULL);
    EXPECT_FALSE(pMan->OnLButtonDown(Over(m.Down(CPoint(5, 5), MK_LBUTTON | MK_SHIFT),
                                          t.pWords[2])));
    EXPECT_TRUE(pMan->OnLButtonDblClk(
        Over(m.At(WM_LBUTTONDBLCLK, CPoint(5, 5), MK_LBUTTON), t.pWords[3])));
    ASSERT_TRUE(SelectionAs<CSpanSelection>(t) != NULL);

    // Area mode: a press outside the page is not the tool's; a Shift-press
    // extends the area from the old anchor.
    t.pDoc->SetSelectMode(SELECTMODE_SELECT);
    EXPECT_EQ(SystemCursor(IDC_CROSS), (HCURSOR)pMan->GetCurrentCursor());
    EXPECT_FALSE(pMan->OnLButtonDown(m.Down(CPoint(t.page.right + 1, 10))));
    EXPECT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(200, 200))));
    EXPECT_TRUE(pMan->OnMouseMove(m.Move(CPoint(250, 260))));
    EXPECT_EQ(CRect(200, 200, 250, 260), SelectionAs<CBoxSelection>(t)->GetRect());
    EXPECT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(150, 120), MK_LBUTTON | MK_SHIFT)));
    EXPECT_EQ(CRect(150, 120, 200, 200), SelectionAs<CBoxSelection>(t)->GetRect());
    EXPECT_EQ(CPoint(200, 200), pMan->GetAnchor());
    EXPECT_TRUE(pMan->OnLButtonDown(m.Down(CPoint(150, 120))));
    EXPECT_EQ(CPoint(150, 120), pMan->GetAnchor());
    EXPECT_EQ(0, t.Undos());
}
