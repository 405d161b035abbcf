// Tool managers of the annotation tools.
#include "ToolManagers.h"
#include "ManagerResources.h"
#include "AnnotationShared.h"
#include "AnnPropSheet.h"
#include "LineAnnotations.h"
#include "RubberStamp.h"
#include "Box.h"
#include "BoxText.h"
#include "SpanKinds.h"
#include "IDEGMenu.h"
#include "IDEGPage.h"
#include "Undo.h"
#include "ToolBarRes.h"
#include "ToolManagersRes.h"

#include <UzStatsLog.h>
#include <afxinet.h>

#include <algorithm>
#include <vector>

// Turns mouse presses, drags and releases into annotations, with one class for each tool. A
// command makes a tool the document's grab owner or lets the grab go; the mouse handlers build an
// object on the current layer, attach it, record it for undo and format the document. Line tools
// keep an unfinished object between press and release, placing tools create a whole object on the
// press, and area tools drag out a selection that the release converts. The selection tool has no
// command, and its selection is itself the result.
IMPLEMENT_DYNAMIC(CToolManager, CManager)
IMPLEMENT_DYNAMIC(CLineToolManager, CToolManager)
IMPLEMENT_SERIAL(CArrowMan, CLineToolManager, 1)
IMPLEMENT_SERIAL(CFreehandMan, CLineToolManager, 1)
IMPLEMENT_DYNAMIC(CPlacingToolManager, CToolManager)
IMPLEMENT_DYNAMIC(CAreaToolManager, CToolManager)
IMPLEMENT_SERIAL(CRubberStampMan, CPlacingToolManager, 1)
IMPLEMENT_SERIAL(CAddTextMan, CPlacingToolManager, 1)
IMPLEMENT_SERIAL(CStickyNoteMan, CPlacingToolManager, 1)
IMPLEMENT_SERIAL(CCropMan, CAreaToolManager, 1)
IMPLEMENT_SERIAL(CHighlightMan, CAreaToolManager, 1)
IMPLEMENT_SERIAL(CHyperlinkMan, CAreaToolManager, 1)
IMPLEMENT_SERIAL(CSelectionMan, CAreaToolManager, 1)

namespace
{
// The number of a system cursor, as the tools keep it.
UINT SystemCursor(LPCSTR lpszCursor)
{
    return (UINT)(UINT_PTR)lpszCursor;
}

// Gives (0, 0) when there is no point, which can't be told from a real corner press. The press
// handlers therefore rely on PressLayer to turn down an event without a point.
CPoint EventPoint(CCodexEvent* pEvent)
{
    return pEvent != NULL && pEvent->m_pPoint != NULL ? *pEvent->m_pPoint : CPoint(0, 0);
}
}

// ---------------------------------------------------------------------------
// CToolManager

CToolManager::CToolManager(UINT nCommand, UINT nResource, UINT nPointCursor, UINT nAreaCursor,
                           CLayer* pLayer)
    : CManager(pLayer), m_nCommand(nCommand), m_nResource(nResource),
      m_nPointCursor(nPointCursor), m_nAreaCursor(nAreaCursor), m_pPropPage(NULL)
{
}

CToolManager::~CToolManager()
{
    // The manager leaves its layer, with its menu and toolbar buttons, in
    // CManager's destructor: from what it recorded, not from its class.
    if (m_nCommand != 0)
        DeregisterCmdMsg(m_nCommand);
    // The page was created by NewPropertyPage for this manager alone; it is NULL for tools without
    // settings.
    delete m_pPropPage;
}

// Called from the body of each concrete tool's constructor, not from a base constructor:
// GetRuntimeClass and NewPropertyPage are virtual and would still resolve to the base class there.
// A new tool must make this call itself.
void CToolManager::Construct(CLayer* pLayer)
{
    CCodexResourceSwitch resources(GetRuntimeClass());
    if (m_nCommand != 0)
        RegisterCmdMsg(m_nCommand, GetResourceHandle(GetRuntimeClass()));
    m_pPropPage = NewPropertyPage();
    // With a NULL layer the manager is set up but joins no layer here.
    if (pLayer != NULL)
        pLayer->AddBehavior(this);
}

CAnnPropPage* CToolManager::NewPropertyPage()
{
    // The default for tools without settings, such as cropping and selecting.
    return NULL;
}

CPropertyPage* CToolManager::GetPropertyPage()
{
    return m_pPropPage;
}

HICON CToolManager::GetCurrentCursor()
{
    UINT nCursor = SelectMode() == SELECTMODE_POINT ? m_nPointCursor : m_nAreaCursor;
    // The system's cursors have numbers of their own, above any of ours.
    HINSTANCE hModule = nCursor >= (UINT)(UINT_PTR)IDC_ARROW ? NULL : GetResourceHandle(GetRuntimeClass());
    return (HICON)::LoadCursorA(hModule, MAKEINTRESOURCE(nCursor));
}

ESelectMode CToolManager::SelectMode()
{
    CCodexDoc* pDoc = GetDocument();
    // Without a document the mode counts as point mode, so callers get a usable answer.
    return pDoc != NULL ? pDoc->GetSelectMode() : SELECTMODE_POINT;
}

BOOL CToolManager::HoldsGrab()
{
    CCodexDoc* pDoc = GetDocument();
    return pDoc != NULL && pDoc->GetGrabOwner() == this;
}

CIDEGINodeMenu* CToolManager::GetMenuIDEG()
{
    CIDEGINodeMenu* pTree = CManager::GetMenuIDEG();
    CCodexResourceSwitch resources(GetRuntimeClass());
    // A tool without a menu of its own passes on the inherited tree unchanged.
    if (!HasResource(GetRuntimeClass(), m_nResource, RT_MENU))
        return pTree;
    return LoadMenu(m_nResource, pTree);
}

int CToolManager::GetAcceleratorTable(ACCEL** ppOut)
{
    CCodexResourceSwitch resources(GetRuntimeClass());
    ACCEL* pInherited = NULL;
    int nInherited = CManager::GetAcceleratorTable(&pInherited);
    return ManagerAccelerators(this, GetRuntimeClass(), m_nResource, pInherited, nInherited, ppOut);
}

void CToolManager::LoadToolBar(CDToolBar* pFrameBar)
{
    LoadManagerToolBar(this, GetRuntimeClass(), m_nResource, pFrameBar);
}

void CToolManager::ToggleGrab()
{
    // Choosing the tool a second time releases the grab. If another tool owns it, that owner is
    // replaced.
    if (CCodexDoc* pDoc = GetDocument())
        pDoc->SetGrabOwner(pDoc->GetGrabOwner() == this ? NULL : this);
}

void CToolManager::UpdateToolCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetDocument() != NULL && AreCommandsEnabled());
    pCmdUI->SetCheck(HoldsGrab() ? 1 : 0);
}

CRect CToolManager::PageRect()
{
    CCodexDoc* pDoc = GetDocument();
    CIDEGINodePage* pPage = pDoc != NULL ? pDoc->GetPage() : NULL;
    // An empty rectangle stands for "no page". It contains no point, so StartArea and the
    // selection tool refuse the press.
    return pPage != NULL ? pPage->GetBoundingBox() : CRect(0, 0, 0, 0);
}

CPoint CToolManager::Clamp(CPoint point)
{
    CRect page = PageRect();
    // On a page with its right edge at 600, x = 650 becomes 600 and x = -5 becomes 0. The lower
    // limit is applied last, so the result is never negative.
    point.x = std::max(0L, std::min(point.x, page.right));
    point.y = std::max(0L, std::min(point.y, page.bottom));
    return point;
}

void CToolManager::Record(CContextListener* pAnnotation)
{
    // Does nothing without a document, as there is then no undo list. The annotation is expected
    // to be attached already, as it is at each call here.
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    pDoc->SetModifiedFlag(TRUE);
    pDoc->AddUndo(new CUndoCListener(pAnnotation));
}

CLayer* CToolManager::PressLayer(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    // The common gate of the press handlers. A layer returned from here also proves that the
    // document, the event and its point exist, so callers use them without testing again.
    if (pDoc == NULL || pEvent == NULL || pEvent->m_pPoint == NULL)
        return NULL;
    return pDoc->GetCurrentLayer();
}

void CToolManager::Count(const char* lpszCounter)
{
    CUzStatsLog::IncrementValue(lpszCounter, "");
}

// ---------------------------------------------------------------------------
// CLineToolManager

CLineToolManager::CLineToolManager(UINT nCommand, UINT nResource, UINT nCursor, CLayer* pLayer)
    : CToolManager(nCommand, nResource, nCursor, nCursor, pLayer), m_pDrawing(NULL)
{
}

CLineToolManager::~CLineToolManager()
{
    // A line whose release never came is still held here and must not stay behind half drawn.
    DiscardDrawing();
}

void CLineToolManager::DiscardDrawing()
{
    // The member is cleared first, so whichever way this method leaves, no stale pointer remains
    // in it.
    CContextListener* pDrawing = m_pDrawing;
    m_pDrawing = NULL;
    if (pDrawing == NULL)
        return;
    // Closing may have deleted its layer first, and the line with it.
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    CListLayer layers = pDoc->GetLayers();
    // The layers are searched by address alone, and the line is not touched until a layer is found
    // that still lists it. If none does, the pointer is just dropped, because using or deleting it
    // could hit memory already freed.
    for (POSITION pos = layers.GetHeadPosition(); pos != NULL;)
        if (layers.GetNext(pos)->GetBehaviors()->Find(pDrawing) != NULL)
        {
            pDrawing->Remove();
            delete pDrawing;
            return;
        }
}

void CLineToolManager::StartDrawing(CContextListener* pLine, const char* lpszCounter)
{
    // Held until the release hands the line over or DiscardDrawing removes it. The press handlers
    // discard an older line first, since this assignment would lose track of it.
    m_pDrawing = pLine;
    pLine->Attach();
    Count(lpszCounter);
}

BOOL CLineToolManager::Extending(CCodexEvent* pEvent)
{
    // The key state must equal MK_LBUTTON exactly: with Shift or Ctrl also down the line is not
    // extended.
    if (m_pDrawing == NULL || pEvent == NULL || pEvent->m_pPoint == NULL ||
        pEvent->m_pMessage == NULL || pEvent->m_pMessage->wParam != MK_LBUTTON)
        return FALSE;
    annot::AutoScroll(this, pEvent);
    return TRUE;
}

BOOL CLineToolManager::OnLButtonUp(CCodexEvent*)
{
    annot::ReleaseMouse();
    CContextListener* pDrawing = m_pDrawing;
    // A release with no line in progress, for example after a refused press, leaves nothing to
    // record.
    if (pDrawing == NULL || !pDrawing->IsAttached())
        return FALSE;
    Record(pDrawing);
    // If the pointer stayed, the next press would reach the finished line through DiscardDrawing
    // and delete it.
    m_pDrawing = NULL;   // its layer's now
    if (CCodexDoc* pDoc = GetDocument())
        pDoc->Format(0);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CArrowMan

BEGIN_MESSAGE_MAP(CArrowMan, CLineToolManager)
    ON_COMMAND(ID_TOOL_ARROW, OnEditViewArrow)
    ON_UPDATE_COMMAND_UI(ID_TOOL_ARROW, OnUpdateOnEditViewArrow)
END_MESSAGE_MAP()

CArrowMan::CArrowMan() : CLineToolManager(ID_TOOL_ARROW, IDR_ARROW_TOOL, SystemCursor(IDC_CROSS), NULL)
{
    Construct(NULL);
}

CArrowMan::CArrowMan(CLayer* pLayer) : CLineToolManager(ID_TOOL_ARROW, IDR_ARROW_TOOL, SystemCursor(IDC_CROSS), pLayer)
{
    Construct(pLayer);
}

CAnnPropPage* CArrowMan::NewPropertyPage()
{
    return new CArrowPropPage();
}

void CArrowMan::OnEditViewArrow()
{
    ToggleGrab();
}

void CArrowMan::OnUpdateOnEditViewArrow(CCmdUI* pCmdUI)
{
    UpdateToolCommand(pCmdUI);
}

BOOL CArrowMan::OnLButtonDown(CCodexEvent* pEvent)
{
    CLayer* pLayer = PressLayer(pEvent);
    if (pLayer == NULL)
        return FALSE;
    annot::CaptureMouse(pEvent, GetDocument());
    CPoint point = EventPoint(pEvent);
    CRect page = PageRect();
    // Tested before Clamp, which would pull a point beyond the right or bottom edge back onto the
    // page and hide that it was outside. A negative coordinate is not refused but moved to 0.
    if (point.x >= page.right || point.y >= page.bottom)
        return FALSE;
    point = Clamp(point);
    DiscardDrawing();
    // Both ends start at the press point; OnMouseMove then moves the second one.
    StartDrawing(new CAnnArrow(point, point, *pLayer), "ArrowAnnotations");
    return TRUE;
}

BOOL CArrowMan::OnMouseMove(CCodexEvent* pEvent)
{
    if (!Extending(pEvent))
        return FALSE;
    // Only the end moves, and clamping it keeps the arrow's tip on the page while the pointer goes
    // beyond it.
    GetArrow()->SetEndPoint(Clamp(EventPoint(pEvent)));
    return TRUE;
}

// ---------------------------------------------------------------------------
// CFreehandMan

BEGIN_MESSAGE_MAP(CFreehandMan, CLineToolManager)
    ON_COMMAND(ID_TOOL_FREEHAND, OnEditViewDraw)
    ON_UPDATE_COMMAND_UI(ID_TOOL_FREEHAND, OnUpdateOnEditViewDraw)
END_MESSAGE_MAP()

CFreehandMan::CFreehandMan() : CLineToolManager(ID_TOOL_FREEHAND, IDR_FREEHAND_TOOL, IDC_FREEHAND_TOOL, NULL)
{
    Construct(NULL);
}

CFreehandMan::CFreehandMan(CLayer* pLayer)
    : CLineToolManager(ID_TOOL_FREEHAND, IDR_FREEHAND_TOOL, IDC_FREEHAND_TOOL, pLayer)
{
    Construct(pLayer);
}

CAnnPropPage* CFreehandMan::NewPropertyPage()
{
    return new CFreehandPropPage();
}

void CFreehandMan::OnEditViewDraw()
{
    ToggleGrab();
}

void CFreehandMan::OnUpdateOnEditViewDraw(CCmdUI* pCmdUI)
{
    UpdateToolCommand(pCmdUI);
}

BOOL CFreehandMan::OnLButtonDown(CCodexEvent* pEvent)
{
    CLayer* pLayer = PressLayer(pEvent);
    if (pLayer == NULL)
        return FALSE;
    annot::CaptureMouse(pEvent, GetDocument());
    // Unlike the arrow tool, a press beyond the page edge is accepted and starts the line at the
    // nearest edge.
    CPoint point = Clamp(EventPoint(pEvent));
    DiscardDrawing();
    StartDrawing(new CAnnFreehand(&point, 1, *pLayer), "FreehandAnnotations");
    return TRUE;
}

BOOL CFreehandMan::OnMouseMove(CCodexEvent* pEvent)
{
    if (!Extending(pEvent))
        return FALSE;
    CPoint point = Clamp(EventPoint(pEvent));
    // Each move adds a point, so the path keeps its whole course, where the arrow replaces its
    // end.
    GetLine()->AddPoint(point);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CPlacingToolManager

CPlacingToolManager::CPlacingToolManager(UINT nCommand, UINT nResource, UINT nCursor, CLayer* pLayer)
    : CToolManager(nCommand, nResource, nCursor, nCursor, pLayer), m_bPlaced(FALSE)
{
}

BOOL CPlacingToolManager::OnLButtonUp(CCodexEvent*)
{
    CCodexDoc* pDoc = GetDocument();
    // One placement for each activation: the release after a successful press gives the grab back.
    // A refused placement clears m_bPlaced, and the tool stays active for another try.
    if (m_bPlaced && pDoc != NULL)
        pDoc->SetGrabOwner(NULL);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CRubberStampMan

BEGIN_MESSAGE_MAP(CRubberStampMan, CPlacingToolManager)
    ON_COMMAND(ID_TOOL_RUBBERSTAMP, OnEditViewRubberStamp)
    ON_UPDATE_COMMAND_UI(ID_TOOL_RUBBERSTAMP, OnUpdateOnEditViewRubberStamp)
END_MESSAGE_MAP()

CRubberStampMan::CRubberStampMan()
    : CPlacingToolManager(ID_TOOL_RUBBERSTAMP, IDR_RUBBERSTAMP_TOOL, IDC_RUBBERSTAMP_TOOL, NULL)
{
    Construct(NULL);
}

CAnnPropPage* CRubberStampMan::NewPropertyPage()
{
    return new CRubberStampPropPage();
}

void CRubberStampMan::OnEditViewRubberStamp()
{
    ToggleGrab();
}

void CRubberStampMan::OnUpdateOnEditViewRubberStamp(CCmdUI* pCmdUI)
{
    UpdateToolCommand(pCmdUI);
}

BOOL CRubberStampMan::OnLButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    CLayer* pLayer = PressLayer(pEvent);
    if (pLayer == NULL)
        return FALSE;
    CPoint point = EventPoint(pEvent);
    // The stamp has to exist before its place can be judged, because its outline depends on the
    // font, text and angle it loads for itself.
    CAnnRubberStamp* pStamp = new CAnnRubberStamp(point, *pLayer);
    pStamp->UpdateRgn();
    CRect rect = pStamp->GetRect(), page = PageRect();
    int h = abs(pStamp->GetLogFont().lfHeight);
    // At least a font height must remain to the right and below. With the page's right edge at 600
    // and a height of 40, a box starting at 560 is refused and one at 559 is accepted.
    if (rect.left >= page.right - h || rect.top >= page.bottom - h)
    {
        // Not attached yet, so it can be deleted directly.
        delete pStamp;
        m_bPlaced = FALSE;
        return FALSE;
    }
    pStamp->Attach();
    Record(pStamp);
    pStamp->Repaint();
    m_bPlaced = TRUE;
    Count("RubberStampAnnotations");
    // Formatted at once, so that its document origin is fixed before any
    // save could store it.
    pDoc->Format(0);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CAddTextMan and CStickyNoteMan

BOOL CPlacingToolManager::Refused(CContextListener* pBox, CPoint corner)
{
    // The whole box must fit. On a page 600 wide, a box 100 wide placed at x = 550 ends at 650 and
    // is refused. When this returns TRUE the box has been deleted, and the caller must not use it
    // again.
    CRect rect = pBox->GetRect(), page = PageRect();
    if (rect.right <= page.right && rect.bottom <= page.bottom && corner.x >= page.left &&
        corner.y >= page.top)
        return FALSE;
    delete pBox;
    m_bPlaced = FALSE;
    return TRUE;
}

BEGIN_MESSAGE_MAP(CAddTextMan, CPlacingToolManager)
    ON_COMMAND(ID_TOOL_ADDTEXT, OnEditViewText)
    ON_UPDATE_COMMAND_UI(ID_TOOL_ADDTEXT, OnUpdateOnEditViewText)
END_MESSAGE_MAP()

CAddTextMan::CAddTextMan() : CPlacingToolManager(ID_TOOL_ADDTEXT, IDR_ADDTEXT_TOOL, SystemCursor(IDC_IBEAM), NULL)
{
    Construct(NULL);
}

CAddTextMan::CAddTextMan(CLayer* pLayer)
    : CPlacingToolManager(ID_TOOL_ADDTEXT, IDR_ADDTEXT_TOOL, SystemCursor(IDC_IBEAM), pLayer)
{
    Construct(pLayer);
}

CAnnPropPage* CAddTextMan::NewPropertyPage()
{
    return new CAddTextPropPage();
}

void CAddTextMan::OnEditViewText()
{
    ToggleGrab();
}

void CAddTextMan::OnUpdateOnEditViewText(CCmdUI* pCmdUI)
{
    UpdateToolCommand(pCmdUI);
}

BOOL CAddTextMan::OnLButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    CLayer* pLayer = PressLayer(pEvent);
    if (pLayer == NULL)
        return FALSE;
    CPoint point = EventPoint(pEvent);
    CBoxAddText* pBox = new CBoxAddText(point, pLayer);
    Count("TextAnnotations");
    if (Refused(pBox, point))
        return FALSE;
    // Only an accepted box is attached; Refused deletes the others, which by then must not be on a
    // page list.
    pBox->Attach();
    pDoc->SetModifiedFlag(TRUE);
    CUndo* pUndo = new CUndoCListener(pBox);
    // Placing a text box also drops the current selection and caret, which placing a sticky note
    // leaves alone.
    pDoc->SetSelection(NULL, NULL);
    pDoc->SetCaret(NULL);
    pDoc->Format(0);
    pDoc->AddUndo(pUndo);
    pBox->Repaint();
    m_bPlaced = TRUE;
    return TRUE;
}

BEGIN_MESSAGE_MAP(CStickyNoteMan, CPlacingToolManager)
    ON_COMMAND(ID_TOOL_STICKYNOTE, OnEditViewStickyNote)
    ON_UPDATE_COMMAND_UI(ID_TOOL_STICKYNOTE, OnUpdateOnEditViewStickyNote)
END_MESSAGE_MAP()

CStickyNoteMan::CStickyNoteMan()
    : CPlacingToolManager(ID_TOOL_STICKYNOTE, IDR_STICKYNOTE_TOOL, IDC_STICKYNOTE_TOOL, NULL)
{
    Construct(NULL);
}

CStickyNoteMan::CStickyNoteMan(CLayer* pLayer)
    : CPlacingToolManager(ID_TOOL_STICKYNOTE, IDR_STICKYNOTE_TOOL, IDC_STICKYNOTE_TOOL, pLayer)
{
    Construct(pLayer);
}

CAnnPropPage* CStickyNoteMan::NewPropertyPage()
{
    return new CStickyNotePropPage();
}

void CStickyNoteMan::OnEditViewStickyNote()
{
    ToggleGrab();
}

void CStickyNoteMan::OnUpdateOnEditViewStickyNote(CCmdUI* pCmdUI)
{
    UpdateToolCommand(pCmdUI);
}

BOOL CStickyNoteMan::OnLButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    CLayer* pLayer = PressLayer(pEvent);
    if (pLayer == NULL)
        return FALSE;
    CPoint point = EventPoint(pEvent);
    CBoxSticky* pNote = new CBoxSticky(point, pLayer);
    // Checked before attaching, counting and recording, so a refused note leaves no trace in the
    // undo list.
    if (Refused(pNote, point))
        return FALSE;
    pNote->Attach();
    Count("StickyNoteAnnotations");
    Record(pNote);
    pDoc->Format(0);
    pNote->Repaint();
    m_bPlaced = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CAreaToolManager

CAreaToolManager::CAreaToolManager(UINT nCommand, UINT nResource, UINT nPointCursor,
                                   UINT nAreaCursor, CLayer* pLayer)
    : CToolManager(nCommand, nResource, nPointCursor, nAreaCursor, pLayer), m_ptAnchor(0, 0)
{
}

BOOL CAreaToolManager::ShiftHeld(CCodexEvent* pEvent)
{
    // A bit test, so Shift is recognised together with the mouse button and other keys.
    return pEvent != NULL && pEvent->m_pMessage != NULL &&
           (pEvent->m_pMessage->wParam & MK_SHIFT) != 0;
}

void CAreaToolManager::ClearSelection()
{
    if (CCodexDoc* pDoc = GetDocument())
    {
        pDoc->SetSelection(NULL, NULL);
        pDoc->SetCaret(NULL);
    }
}

BOOL CAreaToolManager::StartArea(CCodexEvent* pEvent)
{
    CLayer* pLayer = PressLayer(pEvent);
    CPoint point = EventPoint(pEvent);
    // PtInRect leaves out the right and bottom edges: on a page 600 wide, x = 599 starts an area
    // and x = 600 does not.
    if (pLayer == NULL || !PageRect().PtInRect(point))
        return FALSE;
    m_ptAnchor = point;
    // An area of no size is selected at once. Its presence is how the drag handlers know that an
    // area was begun, since they do nothing while the selection is NULL.
    GetDocument()->SetSelection(new CBoxSelection(CRect(point, point), pLayer), NULL);
    return TRUE;
}

void CAreaToolManager::DragArea(CCodexEvent* pEvent)
{
    CLayer* pLayer = PressLayer(pEvent);
    if (pLayer == NULL)
        return;
    // The area is rebuilt from the fixed anchor on each move, so dragging back shrinks it. From
    // anchor (200, 200) to pointer (150, 260) it covers 150 to 200 across and 200 to 260 down once
    // normalized.
    CRect area(m_ptAnchor, EventPoint(pEvent));
    area.NormalizeRect();
    // Cuts the area at the page edge when the pointer goes beyond it.
    area.IntersectRect(area, PageRect());
    GetDocument()->SetSelection(new CBoxSelection(area, pLayer), pEvent->m_pView);
}

BOOL CAreaToolManager::PlaceCaret(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pEvent == NULL || pEvent->m_pNode == NULL)
        return FALSE;
    pDoc->SetSelection(NULL, NULL);
    // The caret is the fixed start from which SelectText stretches the selection during the drag.
    // A press that hits no node returns earlier and changes nothing.
    pDoc->SetCaret(new CMark(pEvent->m_pNode, 0));
    return TRUE;
}

CSpanSelection* CAreaToolManager::SelectText(CCodexEvent* pEvent, BOOL bHighlightColour)
{
    CCodexDoc* pDoc = GetDocument();
    CLayer* pLayer = PressLayer(pEvent);
    // Needs a caret from an earlier press and a node under the pointer. Without either it returns
    // NULL and the present selection stays as it is.
    if (pLayer == NULL || pDoc->GetCaret() == NULL || pEvent->m_pNode == NULL)
        return NULL;
    CMark end(pEvent->m_pNode, 0);
    CSpanSelection* pSpan = new CSpanSelection(pDoc->GetCaret(), &end, pLayer);
    // Shows the text being dragged over in the highlight tool's stored colour, before any
    // highlight exists.
    if (bHighlightColour)
        pSpan->SetColor((COLORREF)GETPROFILELONG(ANNOTATION_HIGHLIGHT_SECTION, "Color", 0xFFFF));
    pDoc->SetSelection(pSpan, pEvent->m_pView);
    return pSpan;
}

BOOL CAreaToolManager::PressToSelect(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || ShiftHeld(pEvent))
        return FALSE;
    annot::CaptureMouse(pEvent, pDoc);
    // With a selection present the press only clears it. Caret and selection are then both gone,
    // so dragging on from the same press selects nothing; a new press is needed.
    if (pDoc->GetSelection() != NULL)
    {
        ClearSelection();
        return TRUE;
    }
    switch (SelectMode())
    {
    case SELECTMODE_POINT: return PlaceCaret(pEvent);
    case SELECTMODE_SELECT: return StartArea(pEvent);
    }
    return FALSE;
}

BOOL CAreaToolManager::DragToSelect(CCodexEvent* pEvent, BOOL bHighlightColour)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || !annot::LeftButtonHeld(pEvent))
        return FALSE;
    annot::AutoScroll(this, pEvent);
    // The mode is read anew on each move. Text is stretched from the caret, while an area is
    // continued only if the press began one.
    if (SelectMode() == SELECTMODE_POINT)
        return SelectText(pEvent, bHighlightColour) != NULL;
    if (SelectMode() == SELECTMODE_SELECT && pDoc->GetSelection() != NULL)
    {
        DragArea(pEvent);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// CCropMan

BEGIN_MESSAGE_MAP(CCropMan, CAreaToolManager)
    ON_COMMAND(ID_TOOL_CROP, OnEditViewCrop)
    ON_UPDATE_COMMAND_UI(ID_TOOL_CROP, OnUpdateEditViewCrop)
END_MESSAGE_MAP()

CCropMan::CCropMan() : CAreaToolManager(ID_TOOL_CROP, 0, IDC_CROP_TOOL, IDC_CROP_TOOL, NULL)
{
    Construct(NULL);
}

CCropMan::CCropMan(CLayer* pLayer) : CAreaToolManager(ID_TOOL_CROP, 0, IDC_CROP_TOOL, IDC_CROP_TOOL, pLayer)
{
    Construct(pLayer);
}

// Works on areas in either select mode, so it doesn't use PressToSelect, which would place a caret
// in point mode.
BOOL CCropMan::OnLButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || ShiftHeld(pEvent))
        return FALSE;
    annot::CaptureMouse(pEvent, pDoc);
    if (pDoc->GetSelection() != NULL)
    {
        // The press only ends the old selection.
        ClearSelection();
        return TRUE;
    }
    return StartArea(pEvent);
}

BOOL CCropMan::OnMouseMove(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || !annot::LeftButtonHeld(pEvent))
        return FALSE;
    annot::AutoScroll(this, pEvent);
    // No selection means that the press was outside the page or only ended an old selection;
    // either way there is no area to stretch.
    if (pDoc->GetSelection() == NULL)
        return FALSE;
    DragArea(pEvent);
    return TRUE;
}

CContextListener* CCropMan::CropSelection()
{
    CCodexDoc* pDoc = GetDocument();
    // DYNAMIC_DOWNCAST gives NULL for no selection as well as for one that is not a box, so a text
    // selection is never cropped.
    CBox* pArea = pDoc != NULL ? DYNAMIC_DOWNCAST(CBox, pDoc->GetSelection()) : NULL;
    if (pArea == NULL)
        return NULL;
    CBoxCrop* pCrop = new CBoxCrop(pArea);
    Count("Crops");
    pCrop->Attach();
    Record(pCrop);
    return pCrop;
}

BOOL CCropMan::OnLButtonUp(CCodexEvent*)
{
    annot::ReleaseMouse();
    CCodexDoc* pDoc = GetDocument();
    // NULL also covers a missing document, so pDoc can be used freely below.
    if (CropSelection() == NULL)
        return FALSE;
    pDoc->SetSelection(NULL, NULL);
    pDoc->SetViewCursor();
    // One crop ends the tool's turn, whereas the highlight and hyperlink tools keep the grab after
    // their release.
    pDoc->SetGrabOwner(NULL);
    pDoc->Format(0);
    pDoc->Repaint(NULL, 3);
    return TRUE;
}

void CCropMan::OnEditViewCrop()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    // With an area already selected the command crops it at once. Otherwise it switches the tool
    // on or off, so that an area can be drawn.
    if (CropSelection() == NULL)
    {
        ToggleGrab();
        return;
    }
    pDoc->Format(0);
    pDoc->SetSelection(NULL, NULL);
    pDoc->Repaint(NULL, 3);
}

void CCropMan::OnUpdateEditViewCrop(CCmdUI* pCmdUI)
{
    UpdateToolCommand(pCmdUI);
}

// ---------------------------------------------------------------------------
// CHighlightMan

BEGIN_MESSAGE_MAP(CHighlightMan, CAreaToolManager)
    ON_COMMAND(ID_TOOL_HIGHLIGHT, OnEditViewHighlight)
    ON_UPDATE_COMMAND_UI(ID_TOOL_HIGHLIGHT, OnUpdateEditViewHighlight)
END_MESSAGE_MAP()

CHighlightMan::CHighlightMan() : CAreaToolManager(ID_TOOL_HIGHLIGHT, IDR_HIGHLIGHT_TOOL, IDC_HIGHLIGHT_TEXT,
                       IDC_HIGHLIGHT_AREA, NULL)
{
    Construct(NULL);
}

CHighlightMan::CHighlightMan(CLayer* pLayer)
    : CAreaToolManager(ID_TOOL_HIGHLIGHT, IDR_HIGHLIGHT_TOOL, IDC_HIGHLIGHT_TEXT,
                       IDC_HIGHLIGHT_AREA, pLayer)
{
    Construct(pLayer);
}

CAnnPropPage* CHighlightMan::NewPropertyPage()
{
    return new CHighlightPropPage();
}

BOOL CHighlightMan::OnLButtonDown(CCodexEvent* pEvent)
{
    return PressToSelect(pEvent);
}

BOOL CHighlightMan::OnMouseMove(CCodexEvent* pEvent)
{
    return DragToSelect(pEvent, TRUE);
}

CContextListener* CHighlightMan::HighlightOf(CContextListener* pSelection)
{
    // Returns a new, unattached highlight matching the selection's kind, or NULL if it is neither
    // text nor a box. Lay then attaches and records it.
    if (CSpan* pSpan = DYNAMIC_DOWNCAST(CSpan, pSelection))
        return new CSpanHighlight(pSpan);
    if (CBox* pBox = DYNAMIC_DOWNCAST(CBox, pSelection))
        return new CBoxHighlight(pBox);
    return NULL;
}

void CHighlightMan::Lay(CContextListener* pHighlight)
{
    // Leaves formatting and the clearing of the selection to the caller, since the callers do
    // these steps differently.
    pHighlight->Attach();
    Count("HighlightAnnotations");
    Record(pHighlight);
}

BOOL CHighlightMan::OnLButtonUp(CCodexEvent*)
{
    annot::ReleaseMouse();
    CCodexDoc* pDoc = GetDocument();
    CContextListener* pSelection = pDoc != NULL ? pDoc->GetSelection() : NULL;
    if (pSelection == NULL)
        return FALSE;
    // The kind of the selection decides, in the mode that makes it: a mode
    // changed during the drag leaves the other kind, which is no target.
    CContextListener* pHighlight = NULL;
    if ((SelectMode() == SELECTMODE_POINT && pSelection->IsKindOf(RUNTIME_CLASS(CSpan))) ||
        (SelectMode() == SELECTMODE_SELECT && pSelection->IsKindOf(RUNTIME_CLASS(CBox))))
        pHighlight = HighlightOf(pSelection);
    // Nothing is cleared on this path, so a selection of the wrong kind stays in place.
    if (pHighlight == NULL)
        return FALSE;
    Lay(pHighlight);
    pDoc->SetSelection(NULL, NULL);
    pDoc->SetViewCursor();
    pHighlight->Repaint();
    pDoc->Format(0);
    return TRUE;
}

BOOL CHighlightMan::OnLButtonDblClk(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    CLayer* pLayer = PressLayer(pEvent);
    // Only in point mode, where a node stands for text; in area mode a double click makes no
    // highlight.
    if (pLayer == NULL || pEvent->m_pNode == NULL || SelectMode() != SELECTMODE_POINT)
        return FALSE;
    CMark mark(pEvent->m_pNode, 0);
    // The clicked node gives both ends of the span, so no drag is needed.
    CSpanHighlight* pHighlight = new CSpanHighlight(&mark, &mark, pLayer);
    Lay(pHighlight);
    pDoc->SetSelection(NULL, NULL);
    pDoc->SetViewCursor();
    pHighlight->Repaint();
    return TRUE;
}

void CHighlightMan::OnEditViewHighlight()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    CContextListener* pSelection = pDoc->GetSelection();
    if (pSelection == NULL)
    {
        ToggleGrab();
        return;
    }
    // Here the selection's kind alone decides, without the mode check that the release makes. The
    // selection is cleared below even when it yields no highlight.
    if (CContextListener* pHighlight = HighlightOf(pSelection))
    {
        Lay(pHighlight);
        pDoc->Format(0);
    }
    pDoc->SetSelection(NULL, NULL);
}

void CHighlightMan::OnUpdateEditViewHighlight(CCmdUI* pCmdUI)
{
    UpdateToolCommand(pCmdUI);
}

// ---------------------------------------------------------------------------
// CHyperlinkMan

BEGIN_MESSAGE_MAP(CHyperlinkMan, CAreaToolManager)
    ON_COMMAND(ID_TOOL_HYPERLINK, OnToolsAddHyperlink)
    ON_UPDATE_COMMAND_UI(ID_TOOL_HYPERLINK, OnUpdateToolsAddHyperlink)
END_MESSAGE_MAP()

CHyperlinkMan::CHyperlinkMan() : CAreaToolManager(ID_TOOL_HYPERLINK, IDR_HYPERLINK_TOOL, IDC_HYPERLINK_TEXT,
                       IDC_HYPERLINK_AREA, NULL)
{
    Construct(NULL);
}

CHyperlinkMan::CHyperlinkMan(CLayer* pLayer)
    : CAreaToolManager(ID_TOOL_HYPERLINK, IDR_HYPERLINK_TOOL, IDC_HYPERLINK_TEXT,
                       IDC_HYPERLINK_AREA, pLayer)
{
    Construct(pLayer);
}

CAnnPropPage* CHyperlinkMan::NewPropertyPage()
{
    return new CHyperlinkPropPage();
}

BOOL CHyperlinkMan::CheckURL(CString& url)
{
    DWORD dwService = 0;
    CString server, object;
    INTERNET_PORT nPort = 0;
    if (AfxParseURL(url, dwService, server, object, nPort))
        return TRUE;
    // Reached only when the text doesn't parse as it stands. Text with a space is refused before a
    // scheme is tried, so "my page" fails.
    if (url.Find(' ') >= 0)
        return FALSE;
    // A bare host name gets the http scheme and is parsed again. The caller's string is changed
    // only when that succeeds.
    CString web = "http://" + url;
    if (!AfxParseURL(web, dwService, server, object, nPort))
        return FALSE;
    url = web;
    return TRUE;
}

void CHyperlinkMan::DoUrlDlg(CContextListener* pTarget)
{
    // Stays in force to the end of the method, so that the dialog and the message text are both
    // looked up along this class's resource chain.
    CCodexResourceSwitch resources(GetRuntimeClass());
    CDlgHyperlink dlg(annot::ViewWnd(GetDocument()));
    // An empty address counts as cancelling, without a message.
    if (dlg.DoModal() != IDOK || dlg.m_strURL.IsEmpty())
        return;
    CString url = dlg.m_strURL;
    if (!CheckURL(url))
    {
        AfxMessageBox(IDS_INVALID_URL, MB_ICONINFORMATION);
        return;
    }
    CContextListener* pLink = NULL;
    if (CSpan* pSpan = DYNAMIC_DOWNCAST(CSpan, pTarget))
        pLink = new CSpanHyperlink(pSpan, url);
    else if (CBox* pBox = DYNAMIC_DOWNCAST(CBox, pTarget))
        pLink = new CBoxHyperlink(pBox, url);
    // A selection that is neither text nor a box can't carry a link, so nothing is attached or
    // recorded.
    if (pLink == NULL)
        return;
    pLink->Attach();
    Count("HyperlinkAnnotations");
    // Recorded only where a document keeps its undo records.
    if (CCodexDoc* pDoc = GetDocument())
    {
        Record(pLink);
        pDoc->Format(0);
    }
    pLink->Repaint();
}

BOOL CHyperlinkMan::OnLButtonDown(CCodexEvent* pEvent)
{
    return PressToSelect(pEvent);
}

BOOL CHyperlinkMan::OnMouseMove(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || !annot::LeftButtonHeld(pEvent))
        return FALSE;
    annot::AutoScroll(this, pEvent);
    // Treats any mode other than SELECTMODE_SELECT as text selection, where DragToSelect insists
    // on SELECTMODE_POINT.
    if (SelectMode() != SELECTMODE_SELECT)
        return SelectText(pEvent, FALSE) != NULL;
    if (pDoc->GetSelection() != NULL)
    {
        DragArea(pEvent);
        return TRUE;
    }
    return FALSE;
}

BOOL CHyperlinkMan::OnLButtonUp(CCodexEvent*)
{
    // The capture is let go before DoUrlDlg opens its modal dialog, which needs the mouse itself.
    annot::ReleaseMouse();
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pDoc->GetSelection() == NULL)
        return FALSE;
    DoUrlDlg(pDoc->GetSelection());
    // The selection goes even if the dialog was cancelled or the address refused, so a further try
    // starts with a new selection.
    pDoc->SetSelection(NULL, NULL);
    pDoc->Format(0);
    pDoc->SetViewCursor();
    return TRUE;
}

void CHyperlinkMan::OnToolsAddHyperlink()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    // The same choice as in the other area tools: link what is selected, or toggle the tool when
    // nothing is.
    if (pDoc->GetSelection() == NULL)
    {
        ToggleGrab();
        return;
    }
    DoUrlDlg(pDoc->GetSelection());
    pDoc->SetSelection(NULL, NULL);
}

void CHyperlinkMan::OnUpdateToolsAddHyperlink(CCmdUI* pCmdUI)
{
    UpdateToolCommand(pCmdUI);
}

// ---------------------------------------------------------------------------
// CSelectionMan

CSelectionMan::CSelectionMan() : CAreaToolManager(0, 0, SystemCursor(IDC_ARROW), SystemCursor(IDC_CROSS), NULL)
{
    // Both numbers passed to the base are 0, so Construct registers no command, and no ToggleGrab
    // handler exists for this tool.
    Construct(NULL);
}

BOOL CSelectionMan::OnLButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    CLayer* pLayer = PressLayer(pEvent);
    if (pLayer == NULL)
        return FALSE;
    annot::CaptureMouse(pEvent, pDoc);
    CPoint point = EventPoint(pEvent);
    switch (SelectMode())
    {
    case SELECTMODE_SELECT:
    {
        if (!PageRect().PtInRect(point))
            return FALSE;
        // Shift extends the current area from its old anchor.
        if (!ShiftHeld(pEvent) || pDoc->GetSelection() == NULL)
            m_ptAnchor = point;
        // With the old anchor at (50, 50), a Shift press at (200, 120) selects 50 to 200 across
        // and 50 to 120 down. A plain press starts with an area of no size. An old selection
        // doesn't use up the press here, as it does in PressToSelect.
        CRect area(m_ptAnchor, point);
        area.NormalizeRect();
        pDoc->SetSelection(new CBoxSelection(area, pLayer), NULL);
        return TRUE;
    }
    case SELECTMODE_POINT:
        // Shift stretches the text from the existing caret to the clicked node, so the caret must
        // not be moved first.
        if (ShiftHeld(pEvent))
            return SelectText(pEvent, FALSE) != NULL;
        if (pDoc->GetSelection() != NULL)
            ClearSelection();
        // The new caret is the start for the drag that may follow. A press on no node is still
        // handled and keeps the caret unless a selection was just cleared.
        if (pEvent->m_pNode != NULL)
            pDoc->SetCaret(new CMark(pEvent->m_pNode, 0));
        return TRUE;
    }
    return FALSE;
}

BOOL CSelectionMan::OnMouseMove(CCodexEvent* pEvent)
{
    return DragToSelect(pEvent, FALSE);
}

BOOL CSelectionMan::OnLButtonUp(CCodexEvent*)
{
    annot::ReleaseMouse();
    // The selection stays for later commands, such as crop, highlight or hyperlink, to work on.
    return FALSE;
}

BOOL CSelectionMan::OnLButtonDblClk(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    CLayer* pLayer = PressLayer(pEvent);
    if (pLayer == NULL || pEvent->m_pNode == NULL || SelectMode() != SELECTMODE_POINT)
        return FALSE;
    CMark mark(pEvent->m_pNode, 0);
    // Both ends lie on the clicked node, and the selection is left standing instead of being
    // turned into an annotation.
    pDoc->SetSelection(new CSpanSelection(&mark, &mark, pLayer), NULL);
    pDoc->SetViewCursor();
    return TRUE;
}
