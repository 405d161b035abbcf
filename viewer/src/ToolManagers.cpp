// Tool managers of the annotation tools.
#include "ToolManagers.h"
#include "AnnotationShared.h"
#include "AnnPropSheet.h"
#include "LineAnnotations.h"
#include "RubberStamp.h"
#include "IDEGMenu.h"
#include "IDEGPage.h"
#include "Undo.h"
#include "ToolBarRes.h"
#include "ToolManagersRes.h"

#include <UzStatsLog.h>

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CToolManager, CManager)
IMPLEMENT_DYNAMIC(CLineToolManager, CToolManager)
IMPLEMENT_SERIAL(CArrowMan, CLineToolManager, 1)
IMPLEMENT_SERIAL(CFreehandMan, CLineToolManager, 1)
IMPLEMENT_SERIAL(CRubberStampMan, CToolManager, 1)

namespace
{
BOOL ModuleHolds(CRuntimeClass* pClass, UINT nID, LPCSTR lpszType)
{
    HINSTANCE hModule = GetResourceHandle(pClass);
    return hModule != NULL && ::FindResourceA(hModule, MAKEINTRESOURCE(nID), lpszType) != NULL;
}

CPoint EventPoint(CCodexEvent* pEvent)
{
    return pEvent != NULL && pEvent->m_pPoint != NULL ? *pEvent->m_pPoint : CPoint(0, 0);
}
}

// ---------------------------------------------------------------------------
// CToolManager

CToolManager::CToolManager(UINT nCommand, UINT nResource, CLayer* pLayer)
    : CManager(pLayer), m_nCommand(nCommand), m_nResource(nResource), m_pPropPage(NULL)
{
}

CToolManager::~CToolManager()
{
    // Out of its layer while its toolbar and menu are still known as its own.
    if (m_pLayer != NULL)
    {
        CLayer* pLayer = m_pLayer;
        pLayer->RemoveBehavior(this);
        m_pLayer = NULL;
    }
    DeregisterCmdMsg(m_nCommand);
    delete m_pPropPage;
}

void CToolManager::Construct(CLayer* pLayer)
{
    CCodexResourceSwitch resources(GetRuntimeClass());
    RegisterCmdMsg(m_nCommand, GetResourceHandle(GetRuntimeClass()));
    m_pPropPage = NewPropertyPage();
    if (pLayer != NULL)
        pLayer->AddBehavior(this);
}

CAnnPropPage* CToolManager::NewPropertyPage()
{
    return NULL;
}

CPropertyPage* CToolManager::GetPropertyPage()
{
    return m_pPropPage;
}

HCURSOR CToolManager::LoadToolCursor()
{
    return NULL;
}

HICON CToolManager::GetCurrentCursor()
{
    return (HICON)LoadToolCursor();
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
    if (!ModuleHolds(GetRuntimeClass(), m_nResource, RT_MENU))
        return pTree;
    return LoadMenu(m_nResource, pTree);
}

int CToolManager::GetAcceleratorTable(ACCEL** ppOut)
{
    CCodexResourceSwitch resources(GetRuntimeClass());
    HACCEL hAccel = ModuleHolds(GetRuntimeClass(), m_nResource, RT_ACCELERATOR)
                        ? ::LoadAcceleratorsA(GetResourceHandle(GetRuntimeClass()),
                                              MAKEINTRESOURCE(m_nResource))
                        : NULL;
    if (hAccel == NULL)
        return CManager::GetAcceleratorTable(ppOut);
    // Resources carry the module's own identifiers; the frame routes global
    // ones.
    std::vector<ACCEL> entries((size_t)::CopyAcceleratorTableA(hAccel, NULL, 0));
    if (!entries.empty())
        ::CopyAcceleratorTableA(hAccel, &entries[0], (int)entries.size());
    for (ACCEL& entry : entries)
        if (UINT nGlobal = GetGlobalID(entry.cmd))
            entry.cmd = (WORD)nGlobal;
    ACCEL* pInherited = NULL;
    int nInherited = CManager::GetAcceleratorTable(&pInherited);
    if (pInherited != NULL)
        entries.insert(entries.end(), pInherited, pInherited + nInherited);
    delete[] pInherited;
    if (ppOut == NULL)
        return (int)entries.size();
    *ppOut = new ACCEL[entries.size()];
    std::copy(entries.begin(), entries.end(), *ppOut);
    return (int)entries.size();
}

void CToolManager::LoadToolBar(CDToolBar* pFrameBar)
{
    if (ModuleHolds(GetRuntimeClass(), m_nResource, MAKEINTRESOURCE(241)))
        CManager::LoadToolBar(m_nResource, pFrameBar);
}

void CToolManager::RemoveToolBar(CDToolBar* pFrameBar)
{
    if (ModuleHolds(GetRuntimeClass(), m_nResource, MAKEINTRESOURCE(241)))
        CManager::RemoveToolBar(m_nResource, pFrameBar);
}

void CToolManager::ToggleGrab()
{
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
    return pPage != NULL ? pPage->GetBoundingBox() : CRect(0, 0, 0, 0);
}

CPoint CToolManager::Clamp(CPoint point)
{
    CRect page = PageRect();
    point.x = std::max(0L, std::min(point.x, page.right));
    point.y = std::max(0L, std::min(point.y, page.bottom));
    return point;
}

void CToolManager::Record(CContextListener* pAnnotation)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    pDoc->SetModifiedFlag(TRUE);
    pDoc->AddUndo(new CUndoCListener(pAnnotation));
}

CLayer* CToolManager::PressLayer(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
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

CLineToolManager::CLineToolManager(UINT nCommand, UINT nResource, CLayer* pLayer)
    : CToolManager(nCommand, nResource, pLayer), m_pDrawing(NULL)
{
}

CLineToolManager::~CLineToolManager()
{
    DiscardDrawing();
}

void CLineToolManager::DiscardDrawing()
{
    CContextListener* pDrawing = m_pDrawing;
    m_pDrawing = NULL;
    if (pDrawing == NULL)
        return;
    // Closing may have deleted its layer first, and the line with it.
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return;
    CListLayer layers = pDoc->GetLayers();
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
    m_pDrawing = pLine;
    pLine->Attach();
    Count(lpszCounter);
}

BOOL CLineToolManager::Extending(CCodexEvent* pEvent)
{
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
    if (pDrawing == NULL || !pDrawing->IsAttached())
        return FALSE;
    Record(pDrawing);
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

CArrowMan::CArrowMan() : CLineToolManager(ID_TOOL_ARROW, IDR_ARROW_TOOL, NULL)
{
    Construct(NULL);
}

CArrowMan::CArrowMan(CLayer* pLayer) : CLineToolManager(ID_TOOL_ARROW, IDR_ARROW_TOOL, pLayer)
{
    Construct(pLayer);
}

CAnnPropPage* CArrowMan::NewPropertyPage()
{
    return new CArrowPropPage();
}

HCURSOR CArrowMan::LoadToolCursor()
{
    return ::LoadCursorA(NULL, IDC_CROSS);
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
    if (point.x >= page.right || point.y >= page.bottom)
        return FALSE;
    point = Clamp(point);
    DiscardDrawing();
    StartDrawing(new CAnnArrow(point, point, *pLayer), "ArrowAnnotations");
    return TRUE;
}

BOOL CArrowMan::OnMouseMove(CCodexEvent* pEvent)
{
    if (!Extending(pEvent))
        return FALSE;
    GetArrow()->SetEndPoint(Clamp(EventPoint(pEvent)));
    return TRUE;
}

// ---------------------------------------------------------------------------
// CFreehandMan

BEGIN_MESSAGE_MAP(CFreehandMan, CLineToolManager)
    ON_COMMAND(ID_TOOL_FREEHAND, OnEditViewDraw)
    ON_UPDATE_COMMAND_UI(ID_TOOL_FREEHAND, OnUpdateOnEditViewDraw)
END_MESSAGE_MAP()

CFreehandMan::CFreehandMan() : CLineToolManager(ID_TOOL_FREEHAND, IDR_FREEHAND_TOOL, NULL)
{
    Construct(NULL);
}

CFreehandMan::CFreehandMan(CLayer* pLayer)
    : CLineToolManager(ID_TOOL_FREEHAND, IDR_FREEHAND_TOOL, pLayer)
{
    Construct(pLayer);
}

CAnnPropPage* CFreehandMan::NewPropertyPage()
{
    return new CFreehandPropPage();
}

HCURSOR CFreehandMan::LoadToolCursor()
{
    return ::LoadCursorA(GetResourceHandle(GetRuntimeClass()), MAKEINTRESOURCE(IDC_FREEHAND_TOOL));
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
    GetLine()->AddPoint(point);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CRubberStampMan

BEGIN_MESSAGE_MAP(CRubberStampMan, CToolManager)
    ON_COMMAND(ID_TOOL_RUBBERSTAMP, OnEditViewRubberStamp)
    ON_UPDATE_COMMAND_UI(ID_TOOL_RUBBERSTAMP, OnUpdateOnEditViewRubberStamp)
END_MESSAGE_MAP()

CRubberStampMan::CRubberStampMan()
    : CToolManager(ID_TOOL_RUBBERSTAMP, IDR_RUBBERSTAMP_TOOL, NULL), m_bPlaced(FALSE)
{
    Construct(NULL);
}

CAnnPropPage* CRubberStampMan::NewPropertyPage()
{
    return new CRubberStampPropPage();
}

HCURSOR CRubberStampMan::LoadToolCursor()
{
    return ::LoadCursorA(GetResourceHandle(GetRuntimeClass()),
                         MAKEINTRESOURCE(IDC_RUBBERSTAMP_TOOL));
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
    CAnnRubberStamp* pStamp = new CAnnRubberStamp(point, *pLayer);
    pStamp->UpdateRgn();
    CRect rect = pStamp->GetRect(), page = PageRect();
    int h = abs(pStamp->GetLogFont().lfHeight);
    if (rect.left >= page.right - h || rect.top >= page.bottom - h)
    {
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

BOOL CRubberStampMan::OnLButtonUp(CCodexEvent*)
{
    CCodexDoc* pDoc = GetDocument();
    if (m_bPlaced && pDoc != NULL)
        pDoc->SetGrabOwner(NULL);
    return TRUE;
}
