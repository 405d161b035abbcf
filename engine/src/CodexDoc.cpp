// The document's ownership of the engine's objects: tree, layers, undo
// records, selection, caret and dynamic menu; events and command routing.
#include "Engine.h"
#include "PhaseWalk.h"
#include "ImageCommands.h"
#include "../../resources/include/ViewerRes.h"
#include <Quire.h>

// Holds the working state of an open document (node tree, layers, undo and redo records,
// selection, caret, merged menu) and steers input through it. Event tries the accelerators, then a
// grab owner, then the tree and two managers; OnCmdMsg asks the grab owner, the selection and the
// layers' behaviours before the base class. Edits enter the history through AddUndo and move
// between two lists as they are undone and redone. Managers contribute menus and accelerator
// tables, which are remembered so that they can be withdrawn. ReleaseContents takes the state down
// in a fixed order, because records, listeners and layers refer to one another.
IMPLEMENT_SERIAL(CCodexDoc, COleServerDoc, 1)
IMPLEMENT_DYNAMIC(CUpdateRect, CObject)

BEGIN_MESSAGE_MAP(CCodexDoc, COleServerDoc)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCopy)
    ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
    ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
    ON_COMMAND(ID_ANNOTATION_PROPERTIES, OnAnnotationProperties)   // registered with the message broker
END_MESSAGE_MAP()

CCodexDoc::CCodexDoc()
    : m_nToolBarButtonCount(DefaultToolBarButtons), m_pOpened(NULL), m_pCopy(NULL),
      m_pSelectionMan(NULL), m_pEditOCRMan(NULL), m_eSelectMode(SELECTMODE_POINT),
      m_pCurrentLayer(NULL), m_pSystemLayer(NULL), m_pGrabOwner(NULL), m_pSelection(NULL),
      m_pCaret(NULL), m_pDynamicMenu(NULL), m_hIPContainer(NULL), m_hIPContainerParent(NULL),
      m_dwIPViewStyle(0), m_dwIPViewExStyle(0)
{
    EnableCompoundFile();
    EnableAutomation();
    // Keeps the OLE application alive while a document exists; the destructor gives back this one
    // lock as its last step.
    AfxOleLockApp();
    m_pRoot = new CIDEGINodeRoot(this, &m_attributes, NULL);
    RegisterDocumentCommands();
}

CCodexDoc::~CCodexDoc()
{
    ReleaseContents();
    ReleaseFiles();
    DeregisterDocumentCommands();
    if (m_pDynamicMenu != NULL)
    {
        // Its handles are the frame's by now.
        m_pDynamicMenu->Detach();
        delete m_pDynamicMenu;
        m_pDynamicMenu = NULL;
    }
    AfxOleUnlockApp();
}

void CCodexDoc::ReleaseContents()
{
    // Only borrowed, so it is cleared and not deleted.
    m_pGrabOwner = NULL;
    if (m_pSelection != NULL)
    {
        // The member is cleared before the listener is removed and deleted, so code reached from
        // either call finds no selection instead of a dying one. The caret below follows the same
        // pattern.
        CContextListener* pSelection = m_pSelection;
        m_pSelection = NULL;
        pSelection->Remove();
        delete pSelection;
    }
    if (m_pCaret != NULL)
    {
        CMark* pCaret = m_pCaret;
        m_pCaret = NULL;
        pCaret->Remove();
        delete pCaret;
    }
    // Before the layers: a record may own a detached listener, whose layer
    // must still be there when the record deletes it.
    FlushUndo();
    // The stack and the two layer pointers only refer to layers; m_layers is the list that owns
    // them, so the references go first and the deletes follow.
    m_layerStack.RemoveAll();
    m_pCurrentLayer = NULL;
    m_pSystemLayer = NULL;
    while (!m_layers.IsEmpty())
        delete m_layers.RemoveHead();
    m_accelerators.RemoveAll();
    ReleaseContributions();
    delete m_pRoot;
    // From here on there is no tree. GetPage and Event test for this and answer NULL or 0.
    m_pRoot = NULL;
}

CIDEGINodePage* CCodexDoc::GetPage(int nPage)
{
    // Page numbers start at 1. Testing the sign before the cast matters: -1 as a UINT would be
    // 4294967295 and pass for a huge page number.
    return m_pRoot != NULL && nPage > 0 ? m_pRoot->GetPage((UINT)nPage) : NULL;
}

CIDEGINodePage* CCodexDoc::GetPage()
{
    return GetPage((int)GetPageNumber());
}

// ---------------------------------------------------------------------------
// Layers

void CCodexDoc::AddLayer(CLayer* pLayer)
{
    // A layer is owned once however often it is added; a second entry would make ReleaseContents
    // delete it twice.
    if (pLayer == NULL || m_layers.Find(pLayer) != NULL)
        return;
    m_layers.AddTail(pLayer);
    pLayer->SetDocument(this);
    if (m_pSystemLayer == NULL && pLayer->GetName() == "SYSTEM")
        m_pSystemLayer = pLayer;
}

void CCodexDoc::PushLayer(CLayer* pLayer)
{
    if (pLayer == NULL)
        return;
    // Pushing also hands the layer over to the document if it was not added before, so a pushed
    // layer is always an owned one.
    AddLayer(pLayer);
    m_layerStack.AddHead(pLayer);
    m_pCurrentLayer = pLayer;
}

void CCodexDoc::PopLayer()
{
    if (!m_layerStack.IsEmpty())
        m_pCurrentLayer = m_layerStack.RemoveHead();
}

CLayer* CCodexDoc::GetLayer(const char* name)
{
    POSITION pos = m_layers.GetHeadPosition();
    while (pos != NULL)
    {
        CLayer* pLayer = m_layers.GetNext(pos);
        if (name != NULL && strcmp(pLayer->GetName(), name) == 0)
            return pLayer;
    }
    return NULL;
}

// ---------------------------------------------------------------------------
// Selection, caret, grab owner

void CCodexDoc::SetSelection(CContextListener* pSelection, CView*)
{
    // The document owns the selection and deletes the one being replaced. Passing the current
    // listener again skips this, or the pointer stored below would already be deleted. NULL just
    // drops the selection.
    if (m_pSelection != NULL && m_pSelection != pSelection)
    {
        CContextListener* pOld = m_pSelection;
        m_pSelection = NULL;
        pOld->Remove();
        delete pOld;
    }
    m_pSelection = pSelection;
    if (pSelection != NULL)
    {
        pSelection->Attach();
        Format(0);
        pSelection->Repaint();
    }
    SetStatusText("");
}

void CCodexDoc::SetCaret(CMark* pCaret)
{
    if (m_pCaret != NULL && m_pCaret != pCaret)
    {
        CMark* pOld = m_pCaret;
        m_pCaret = NULL;
        // Asked for before Remove, while the mark can still name its node; m_pCaret is already
        // NULL by then, so the document no longer counts this mark as its caret.
        if (pOld->GetNode() != NULL)
            pOld->GetNode()->Repaint();
        pOld->Remove();
        delete pOld;
    }
    m_pCaret = pCaret;
    if (pCaret != NULL)
    {
        pCaret->Attach();
        if (pCaret->GetNode() != NULL)
            pCaret->GetNode()->Repaint();
    }
    // Called for NULL as well, so that the system caret follows when the document's caret goes
    // away.
    ShowSystemCaret(pCaret);
}

void CCodexDoc::SetGrabOwner(CEventListener* pListener)
{
    // While set, this listener gets each event that no accelerator takes, and is offered commands
    // first. The pointer is not owned: whoever sets it must reset it to NULL before the listener
    // dies.
    m_pGrabOwner = pListener;
    SetViewCursor();
}

// ---------------------------------------------------------------------------
// Undo stack

void CCodexDoc::AddUndo(CUndo* pRecord)
{
    if (pRecord == NULL)
        return;
    // A record that is already listed is moved to the front instead of being added twice, and then
    // the redo list is left alone.
    POSITION pos = m_undo.Find(pRecord);
    // A new edit: what was undone before it can no longer be redone.  A
    // listener the new record is about now belongs to that record only.
    if (pos == NULL)
        while (!m_redo.IsEmpty())
        {
            CUndo* pUndone = m_redo.RemoveHead();
            if (pUndone->GetOwner() != NULL && pUndone->GetOwner() == pRecord->GetOwner())
                pUndone->ForgetOwner();
            delete pUndone;
        }
    // Moving a record leaves the count as it was, so the limit is tested for new records only; at
    // MaxUndo the oldest one, at the tail, makes room.
    if (pos != NULL)
        m_undo.RemoveAt(pos);
    else if (m_undo.GetCount() >= MaxUndo)
        delete m_undo.RemoveTail();
    m_undo.AddHead(pRecord);
}

CUndo* CCodexDoc::FindUndo(CEventListener* pOwner)
{
    POSITION pos = m_undo.GetHeadPosition();
    while (pos != NULL)
    {
        CUndo* pRecord = m_undo.GetNext(pos);
        if (pRecord->GetOwner() == pOwner)
            return pRecord;
    }
    return NULL;
}

BOOL CCodexDoc::RemoveUndo(CEventListener* pOwner)
{
    // Records may have no owner, and a NULL argument would match the first of those.
    if (pOwner == NULL)
        return FALSE;
    CListUndo* lists[2] = { &m_undo, &m_redo };
    for (CListUndo* pList : lists)
    {
        POSITION pos = pList->GetHeadPosition();
        while (pos != NULL)
        {
            // GetNext moves pos on, so the position of the record itself is kept for RemoveAt.
            POSITION cur = pos;
            CUndo* pRecord = pList->GetNext(pos);
            if (pRecord->GetOwner() == pOwner)
            {
                pList->RemoveAt(cur);
                // The owner is going away: the record must not delete it
                // again.
                pRecord->ForgetOwner();
                delete pRecord;
                // One record at most goes per call, the newest match on the undo list before any
                // on the redo list.
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CCodexDoc::FlushUndo()
{
    while (!m_undo.IsEmpty())
        delete m_undo.RemoveHead();
    while (!m_redo.IsEmpty())
        delete m_redo.RemoveHead();
}

void CCodexDoc::OnEditUndo()
{
    CIDEGINodePage* pPage = GetPage();
    if (pPage != NULL)
        pPage->SetCaptureOwner(NULL);
    if (m_undo.IsEmpty())
        return;
    // The record is off the list while it runs, so a change to the history made from Do cannot
    // delete it. After edits A, B and C, two undos leave A to undo and B, C to redo, with B at the
    // head, so redo replays them in their original order.
    CUndo* pRecord = m_undo.RemoveHead();
    pRecord->Do();
    if (pRecord->CanRedo())
        m_redo.AddHead(pRecord);
    else
        delete pRecord;
}

void CCodexDoc::OnEditRedo()
{
    CIDEGINodePage* pPage = GetPage();
    if (pPage != NULL)
        pPage->SetCaptureOwner(NULL);
    if (m_redo.IsEmpty())
        return;
    CUndo* pRecord = m_redo.RemoveHead();
    pRecord->Do();
    SetModifiedFlag();
    if (!pRecord->CanRedo())
    {
        delete pRecord;
        return;
    }
    // Back on the undo list as the newest edit, keeping the rest to redo.
    if (m_undo.GetCount() >= MaxUndo)
        delete m_undo.RemoveTail();
    // Put in directly because AddUndo would take the record for a new edit and empty the redo
    // list.
    m_undo.AddHead(pRecord);
}

// ---------------------------------------------------------------------------
// Dynamic menu

void CCodexDoc::InitializeDynamicMenu(HMENU& hMenu)
{
    // Later calls only hand back the merged menu; hMenu is the frame's menu going in and the
    // document's menu coming out.
    if (m_pDynamicMenu != NULL)
    {
        hMenu = m_pDynamicMenu->GetSafeHmenu();
        return;
    }
    CIDEGINodeMenu frame(0);
    BOOL bFrame = frame.Attach(hMenu);
    m_pDynamicMenu = new CIDEGINodeMenu(0);
    m_pDynamicMenu->CreateMenu();
    if (bFrame)
        m_pDynamicMenu->MergeMainMenu(&frame);
    hMenu = m_pDynamicMenu->GetSafeHmenu();
    frame.Detach();   // the frame's own menu survives
    if (m_pRoot != NULL)
        m_pRoot->AddChild(m_pDynamicMenu);
    // The managers contribute once, when the tree is made: merging them
    // again at every activation would raise every count for good.
    CDToolBar* pBar = GetMainToolBar();
    // Walks a copy, so the loop does not depend on the layer's own list staying unchanged while
    // managers are called.
    CListBehavior managers;
    if (m_pSystemLayer != NULL)
        managers.Copy(*m_pSystemLayer->GetBehaviors());
    POSITION pos = managers.GetHeadPosition();
    while (pos != NULL)
    {
        CManager* pManager = KindOf<CManager>(managers.GetNext(pos));
        if (pManager == NULL)
            continue;
        InsertDynamicMenu(pManager);
        if (pBar != NULL)
            pManager->LoadToolBar(pBar);
    }
    RecalcFrameLayout();
}

void CCodexDoc::InsertDynamicMenu(CManager* pManager)
{
    if (pManager == NULL)
        return;
    void* pKept = NULL;
    // The map entry marks a manager as merged already, so a repeated call cannot add its menu
    // twice.
    if (m_pDynamicMenu != NULL && !m_contributions.Lookup(pManager, pKept))
    {
        // The handle is this method's to dispose of: it ends up in m_contributions or is
        // destroyed.
        HMENU hMenu = pManager->GetMenu();
        if (hMenu != NULL && ::IsMenu(hMenu))
        {
            CIDEGINodeMenu contribution(0);
            if (contribution.Attach(hMenu))
            {
                m_pDynamicMenu->MergeMainMenu(&contribution);
                // Kept for taking it out again: a manager that is being
                // destroyed can no longer say what its menu was.
                m_contributions.SetAt(pManager, contribution.Detach());
            }
            else
                ::DestroyMenu(hMenu);
        }
    }
    HACCEL hAccel = pManager->GetAccel();
    // Managers may share a table; it is listed once.
    if (hAccel != NULL && m_accelerators.Find(hAccel) == NULL)
        m_accelerators.AddTail(hAccel);
}

void CCodexDoc::RemoveDynamicMenu(CManager* pManager)
{
    if (pManager == NULL)
        return;
    void* pKept = NULL;
    if (m_contributions.Lookup(pManager, pKept))
    {
        // The entry goes first: from here the kept handle belongs to the local wrapper, which
        // subtracts its items from the merged menu and then destroys it.
        m_contributions.RemoveKey(pManager);
        CIDEGINodeMenu contribution(0);
        if (contribution.Attach((HMENU)pKept))
        {
            if (m_pDynamicMenu != NULL)
                m_pDynamicMenu->SubtractMenu(&contribution);
            contribution.DestroyMenu();
        }
    }
    // The table itself stays the manager's (it goes with the manager).
    POSITION pos = m_accelerators.GetHeadPosition();
    while (pos != NULL)
    {
        POSITION cur = pos;
        HACCEL hAccel = (HACCEL)m_accelerators.GetNext(pos);
        // Compares with PeekAccel, not the GetAccel used when inserting.
        if (hAccel == pManager->PeekAccel())
            m_accelerators.RemoveAt(cur);
    }
}

void CCodexDoc::ReleaseContributions()
{
    // Destroys just the kept handles. The keys are manager pointers that may be stale by now and
    // are not followed.
    POSITION pos = m_contributions.GetStartPosition();
    while (pos != NULL)
    {
        void* pManager = NULL;
        void* pKept = NULL;
        m_contributions.GetNextAssoc(pos, pManager, pKept);
        ::DestroyMenu((HMENU)pKept);
    }
    m_contributions.RemoveAll();
}

void CCodexDoc::RemoveDynamicToolBar(CManager* pManager)
{
    CDToolBar* pBar = GetMainToolBar();
    if (pManager == NULL || pBar == NULL)
        return;
    pManager->RemoveToolBar(pBar);
    RecalcFrameLayout();
}

UINT CCodexDoc::TrackMenu(HMENU hMenu, CPoint screenPoint)
{
    CWnd* pMain = AfxGetMainWnd();
    HWND hOwner = pMain != NULL ? pMain->GetSafeHwnd() : NULL;
    if (hMenu == NULL || hOwner == NULL)
        return 0;
    // With TPM_RETURNCMD the chosen command's id is returned instead of being sent to the owner
    // window; 0 means nothing was chosen.
    return (UINT)::TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                  screenPoint.x, screenPoint.y, 0, hOwner, NULL);
}

// ---------------------------------------------------------------------------
// Events and commands

int CCodexDoc::Event(CCodexEvent* pEvent)
{
    if (m_pRoot == NULL || pEvent == NULL || pEvent->m_pMessage == NULL)
        return 0;
    HWND hView = pEvent->m_pView != NULL ? pEvent->m_pView->GetSafeHwnd() : NULL;
    // Accelerators come before the grab owner, so keyboard shortcuts work during a grab too.
    for (POSITION pos = m_accelerators.GetHeadPosition(); pos != NULL;)
    {
        HACCEL hAccel = (HACCEL)m_accelerators.GetNext(pos);
        if (hView != NULL && ::TranslateAccelerator(hView, hAccel, pEvent->m_pMessage))
            return 1;
    }
    pEvent->m_pNode = pEvent->m_pPoint != NULL ? m_pRoot->FindNode(pEvent->m_pPoint, 4) : NULL;
    // The grab owner's answer is final: even when it declines, neither the tree nor the managers
    // see the event.
    if (m_pGrabOwner != NULL)
        return m_pGrabOwner->Event(pEvent) ? 1 : 0;
    UINT nMessage = pEvent->GetMessageCode();
    // In point mode, a left press or release that hits no node clears selection and caret, then
    // the event still travels on.
    if (pEvent->m_pNode == NULL && m_eSelectMode == SELECTMODE_POINT &&
        (nMessage == WM_LBUTTONDOWN || nMessage == WM_LBUTTONUP))
    {
        SetSelection(NULL, NULL);
        SetCaret(NULL);
        RemoveEditOCR(1);
    }
    // The word-correction manager notes which word was pressed: the spans
    // over the words claim the press in the tree before it is asked.
    if (nMessage == WM_LBUTTONDOWN && m_pEditOCRMan != NULL)
        static_cast<CEditOCRMan*>(m_pEditOCRMan)->OnLButtonDown(pEvent);
    if (m_pRoot->Event(pEvent))
        return 1;
    if (m_pEditOCRMan != NULL && m_pEditOCRMan->Event(pEvent))
        return 1;
    return m_pSelectionMan != NULL && m_pSelectionMan->Event(pEvent) ? 1 : 0;
}

BOOL CCodexDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pGrabOwner != NULL && m_pGrabOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (m_pSelection != NULL && m_pSelection->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Over a snapshot: a handler may add or delete behaviours.
    CListLayer layers;
    layers.Copy(m_layers);
    for (POSITION pos = layers.GetHeadPosition(); pos != NULL;)
    {
        CLayer* pLayer = layers.GetNext(pos);
        // An earlier handler may have removed this layer, so the copied pointer is used only if
        // the live list still holds it.
        if (m_layers.Find(pLayer) == NULL)
            continue;
        CBehaviorWalk walk(*pLayer->GetBehaviors());
        // Entries of the walk can be NULL and are skipped.
        for (int i = 0; i < walk.GetCount(); i++)
            if (walk[i] != NULL && walk[i]->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                return TRUE;
    }
    return COleServerDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CCodexDoc::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    // Serves Cut as well as Copy: the message map names this handler for both.
    pCmdUI->Enable(m_pSelection != NULL);
}

void CCodexDoc::OnUpdateEditUndo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_undo.IsEmpty());
}

void CCodexDoc::OnUpdateEditRedo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_redo.IsEmpty());
}
