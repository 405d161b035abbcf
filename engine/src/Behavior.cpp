// Event listeners and behaviours.
#include "Engine.h"
#include "ClassLib.h"
#include "PhaseWalk.h"

#include <MessageBroker.h>
#include <QuireXML.h>

// ---------------------------------------------------------------------------
// CEventListener

IMPLEMENT_SERIAL(CEventListener, CCmdTarget, 1)

// A map that adds nothing leaves the framework's ThisClass unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_MESSAGE_MAP(CEventListener, CCmdTarget)
END_MESSAGE_MAP()
#pragma GCC diagnostic pop

CEventListener::CEventListener()
    : m_pCommandMap(NULL)
{
}

CEventListener::~CEventListener()
{
    // Subclasses deregister what they registered; the map just goes.
    delete m_pCommandMap;
}

// Registering the same local identifier twice is harmless: the second call finds the existing
// global and answers TRUE without asking the broker again. So one DeregisterCmdMsg undoes any
// number of registrations of that identifier.
BOOL CEventListener::RegisterCmdMsg(UINT nLocal, HINSTANCE hModule)
{
    if (GetGlobalID(nLocal) != 0)
        return TRUE;
    UINT nGlobal = CMessageBroker::RegisterCmdMsg(nLocal, hModule);
    if (nGlobal == 0)
        return FALSE;
    // The map is made only once the broker has handed out an identifier, because its mere
    // existence changes the listener: without a map OnCmdMsg and GetLocalID pass identifiers
    // through unchanged, with one they accept registered globals only.
    if (m_pCommandMap == NULL)
        m_pCommandMap = new CCommandMap(10);
    m_pCommandMap->SetAt(nGlobal, nLocal);
    return TRUE;
}

BOOL CEventListener::DeregisterCmdMsg(UINT nLocal)
{
    if (m_pCommandMap == NULL)
        return FALSE;
    UINT nGlobal = GetGlobalID(nLocal);
    if (nGlobal == 0)
        return FALSE;
    // The map itself stays even when its last entry goes, so OnCmdMsg goes on refusing identifiers
    // it does not find rather than returning to the untranslated routing.
    m_pCommandMap->RemoveKey(nGlobal);
    CMessageBroker::DeregisterCmdMsg(nGlobal);
    return TRUE;
}

// The map is keyed by global identifier, so this direction is a linear search through the values.
// 0 means not registered, which is why RegisterCmdMsg treats a 0 from the broker as failure.
UINT CEventListener::GetGlobalID(UINT nLocal) const
{
    if (m_pCommandMap == NULL)
        return 0;
    POSITION pos = m_pCommandMap->GetStartPosition();
    while (pos != NULL)
    {
        UINT nGlobal = 0, nValue = 0;
        m_pCommandMap->GetNextAssoc(pos, nGlobal, nValue);
        if (nValue == nLocal)
            return nGlobal;
    }
    return 0;
}

// Without a map the global identifier is its own local one; with a map an unknown identifier gives
// 0, not the identifier itself.
UINT CEventListener::GetLocalID(UINT nGlobal) const
{
    if (m_pCommandMap == NULL)
        return nGlobal;
    UINT nLocal;
    return m_pCommandMap->Lookup(nGlobal, nLocal) ? nLocal : 0;
}

// Message maps are written with local identifiers, while commands arrive with global ones. The
// translation happens here, before the framework looks up a handler; a listener with a map refuses
// an identifier that is not its own, even if its number equals one of its local identifiers.
BOOL CEventListener::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                              AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pCommandMap == NULL)
        return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    UINT nLocal;
    if (!m_pCommandMap->Lookup(nID, nLocal))
        return FALSE;
    return CCmdTarget::OnCmdMsg(nLocal, nCode, pExtra, pHandlerInfo);
}

void CEventListener::Serialize(CArchive&)
{
    // A listener stores nothing.
}

BOOL CEventListener::Event(CCodexEvent*)
{
    return FALSE;
}

CCodexDoc* CEventListener::GetDocument()
{
    return NULL;
}

// The arrow is a shared system cursor, so callers must not destroy it.
HICON CEventListener::GetCurrentCursor()
{
    return (HICON)::LoadCursor(NULL, IDC_ARROW);
}

BOOL CEventListener::HandlePopupID(UINT, POINT)
{
    return FALSE;
}

// An override returns a tree made with new and gives it away: GetMenu deletes it after taking the
// menu handle out. The same holds for GetMenuPopupIDEG and GetMenuPopup.
CIDEGINodeMenu* CEventListener::GetMenuIDEG()
{
    return NULL;
}

CIDEGINodeMenu* CEventListener::GetMenuPopupIDEG()
{
    return NULL;
}

HMENU CEventListener::GetMenu()
{
    CIDEGINodeMenu* pTree = GetMenuIDEG();
    if (pTree == NULL)
        return NULL;
    HMENU hMenu = NULL;
    // The handle is detached before the tree is deleted, so that it outlives the tree; from then
    // on the caller owns it. A tree without a valid menu yields NULL.
    if (::IsMenu(pTree->GetSafeHmenu()))
        hMenu = pTree->Detach();
    delete pTree;
    return hMenu;
}

HMENU CEventListener::GetMenuPopup()
{
    CIDEGINodeMenu* pTree = GetMenuPopupIDEG();
    if (pTree == NULL)
        return NULL;
    HMENU hTop = ::IsMenu(pTree->GetSafeHmenu()) ? pTree->Detach() : NULL;
    delete pTree;
    if (hTop == NULL)
        return NULL;
    // The first submenu goes to the caller; the top-level menu that held it
    // is taken away here, so that nothing is left behind.
    HMENU hPopup = NULL;
    int nCount = ::GetMenuItemCount(hTop);
    for (int i = 0; i < nCount && hPopup == NULL; i++)
    {
        HMENU hSub = ::GetSubMenu(hTop, i);
        if (hSub != NULL && ::IsMenu(hSub))
        {
            // RemoveMenu takes the entry out without destroying its submenu. If the popup were
            // still attached, the DestroyMenu of the top-level menu below would destroy it too.
            hPopup = hSub;
            ::RemoveMenu(hTop, i, MF_BYPOSITION);
        }
    }
    ::DestroyMenu(hTop);
    return hPopup;
}

CSize CEventListener::GetScreenResolution()
{
    CWnd* pMain = AfxGetMainWnd();
    HWND hWnd = pMain != NULL ? pMain->GetSafeHwnd() : NULL;
    HDC hDC = ::GetDC(hWnd);
    // 96 dots per inch is the fallback for when no device context can be had, so callers never
    // receive a zero resolution to divide by.
    CSize dpi(96, 96);
    if (hDC != NULL)
    {
        dpi.cx = ::GetDeviceCaps(hDC, LOGPIXELSX);
        dpi.cy = ::GetDeviceCaps(hDC, LOGPIXELSY);
        ::ReleaseDC(hWnd, hDC);
    }
    return dpi;
}

// Merges a menu resource into pTarget and returns the result. With nID 0 or a resource that fails
// to load, pTarget comes back untouched, which may be NULL. When pTarget is NULL and the load
// succeeds, a new tree is made and the caller must delete it.
CIDEGINodeMenu* CEventListener::LoadMenu(UINT nID, CIDEGINodeMenu* pTarget)
{
    CIDEGINodeMenu* pLoaded = new CIDEGINodeMenu(0);
    if (nID != 0 && pLoaded->LoadMenu(nID))
    {
        // Identifiers are translated while the loaded tree still stands alone. After the merge it
        // would sit among entries of other listeners, whose identifiers could equal this
        // listener's local ones.
        ResetMenuItemIds(pLoaded);
        if (pTarget == NULL)
        {
            pTarget = new CIDEGINodeMenu(0);
            pTarget->CreateMenu();
        }
        pTarget->MergeMenu(pLoaded);
        pLoaded->DestroyMenu();
    }
    delete pLoaded;
    return pTarget;
}

// Replaces local identifiers by global ones in both the Windows menu and the tree's own item
// records, descending into submenus. Identifiers this listener never registered are left as they
// are, and without a map there is nothing to translate.
void CEventListener::ResetMenuItemIds(CIDEGINodeMenu* pTree)
{
    if (pTree == NULL || !pTree->HasMenu() || m_pCommandMap == NULL)
        return;
    HMENU hMenu = pTree->GetSafeHmenu();
    int nEntries = ::GetMenuItemCount(hMenu);
    // The entry of each child is addressed by its position, never by its
    // identifier: a global identifier handed out for one entry may equal the
    // local identifier of a later one.
    int nPos = 0;
    POSITION pos = pTree->GetChildren()->GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = pTree->GetChildren()->GetNext(pos);
        if (pChild->IsKindOf(RUNTIME_CLASS(CIDEGINodeMenu)))
            ResetMenuItemIds((CIDEGINodeMenu*)pChild);
        else if (pChild->IsKindOf(RUNTIME_CLASS(CIDEGLeafMenuItem)))
        {
            CIDEGLeafMenuItem* pItem = (CIDEGLeafMenuItem*)pChild;
            UINT nOld = pItem->GetItemInfo().wID;
            UINT nGlobal = GetGlobalID(nOld);
            if (nGlobal != 0)
            {
                // The child's entry, searched from its expected position
                // (entries the tree could not read are not children).
                for (int nTry = nPos; nTry < nEntries; nTry++)
                {
                    // An entry that opens a submenu reports (UINT)-1 here and is passed over.
                    // Example: with children at entries 0 and 2 and an unreadable entry 1, the
                    // second child is expected at 1 and found at 2; nPos becomes 2, then 3 for the
                    // next child.
                    if (::GetMenuItemID(hMenu, nTry) == nOld)
                    {
                        MENUITEMINFOA info;
                        memset(&info, 0, sizeof(info));
                        info.cbSize = sizeof(info);
                        info.fMask = MIIM_ID;
                        info.wID = nGlobal;
                        ::SetMenuItemInfoA(hMenu, nTry, TRUE, &info);
                        nPos = nTry;
                        break;
                    }
                }
                // The tree's record is changed even when no matching menu entry was found.
                pItem->ItemInfo().wID = nGlobal;
            }
        }
        nPos++;
    }
}

// ---------------------------------------------------------------------------
// CBehavior

IMPLEMENT_SERIAL(CBehavior, CEventListener, 1)

CBehavior::CBehavior(CAttributes* pAttrs, CLayer* pLayer)
    : m_pLayer(pLayer), m_hAccel(NULL), m_ownedObjects(10), m_bCommandsEnabled(TRUE)
{
    if (pAttrs != NULL)
        m_attributes.Copy(*pAttrs);
}

// The order matters: walks in progress drop this behaviour first, so that none of them calls into
// it while it is being taken apart. Then go the accelerator table and the owned objects, then its
// place in the layer, and the nodes last.
CBehavior::~CBehavior()
{
    CBehaviorWalk::Forget(this);
    if (m_hAccel != NULL)
        ::DestroyAcceleratorTable(m_hAccel);
    while (!m_ownedObjects.IsEmpty())
        delete m_ownedObjects.RemoveHead();
    if (m_pLayer != NULL)
        m_pLayer->RemoveBehavior(this);
    // Rule a: every node still pointing at this behaviour forgets it.
    while (!m_links.IsEmpty())
    {
        CIDEG* pNode = m_links.GetHead();
        pNode->ForgetBehavior(this);
        // This removes every remaining link to the node on both sides, duplicates included. It
        // guarantees that the list shrinks on each round, whatever ForgetBehavior did, so the loop
        // ends.
        UnlinkAll(pNode);
    }
}

// A link is recorded on both sides, so that whichever object dies first can tell the other. Links
// are counted by repetition: linking a node twice adds two entries and needs two UnlinkNode calls,
// for instance when two members point at the same node.
void CBehavior::LinkNode(CIDEG* pNode)
{
    if (pNode == NULL)
        return;
    m_links.AddTail(pNode);
    pNode->m_links.AddTail(this);
}

void CBehavior::UnlinkNode(CIDEG* pNode)
{
    if (pNode == NULL)
        return;
    POSITION pos = m_links.Find(pNode);
    if (pos != NULL)
        m_links.RemoveAt(pos);
    pos = pNode->m_links.Find(this);
    if (pos != NULL)
        pNode->m_links.RemoveAt(pos);
}

// Unlike UnlinkNode, this takes out every entry of the pair at once and expects a node that is not
// NULL.
void CBehavior::UnlinkAll(CIDEG* pNode)
{
    POSITION pos;
    while ((pos = m_links.Find(pNode)) != NULL)
        m_links.RemoveAt(pos);
    while ((pos = pNode->m_links.Find(this)) != NULL)
        pNode->m_links.RemoveAt(pos);
}

// Subclasses that hold node pointers override this to clear them; the base class keeps none
// besides its links.
void CBehavior::ForgetNode(CIDEG*)
{
}

BOOL CBehavior::GetAttr(const char* name, CString& value) const
{
    return m_attributes.GetAttr(name, value);
}

BOOL CBehavior::GetAttr(const char* name, int& value) const
{
    return m_attributes.GetAttr(name, value);
}

BOOL CBehavior::GetAttr(const char* name, UINT& value) const
{
    return m_attributes.GetAttr(name, value);
}

void CBehavior::SetAttr(const char* name, const char* value)
{
    m_attributes.SetAttr(name, value);
}

void CBehavior::SetAttr(const char* name, int value)
{
    m_attributes.SetAttr(name, value);
}

void CBehavior::SetAttr(const char* name, UINT value)
{
    m_attributes.SetAttr(name, value);
}

void CBehavior::RemoveAttr(const char* name)
{
    m_attributes.RemoveKey(name);
}

// EventAfter runs only when EventBefore took the event, and its own answer is ignored: the result
// says just whether EventBefore took it.
BOOL CBehavior::Event(CCodexEvent* pEvent)
{
    if (EventBefore(pEvent))
    {
        EventAfter(pEvent);
        return TRUE;
    }
    return FALSE;
}

CCodexDoc* CBehavior::GetDocument()
{
    return m_pLayer != NULL ? m_pLayer->GetDocument() : NULL;
}

// Takes effect only while the behaviour has no layer; later calls change neither attributes nor
// layer. It sets the pointer alone and does not enter the behaviour in the layer's list.
void CBehavior::Initialize(CAttributes* pAttrs, CLayer* pLayer)
{
    if (m_pLayer != NULL)
        return;
    if (pAttrs != NULL)
        m_attributes.Copy(*pAttrs);
    else
        m_attributes.RemoveAll();
    m_pLayer = pLayer;
}

// Reads the first OPTIONS child into the attributes, then calls the virtual Restore() so that a
// subclass finds them already set. A missing element or missing OPTIONS is no error and goes
// straight to that call.
UINT CBehavior::Restore(CQuireXMLNode* pElement, CIDEGINode*)
{
    CQuireXMLNode* pOptions = NULL;
    if (pElement != NULL)
    {
        for (CQuireXMLNode* pChild = pElement->GetHead(); pChild != NULL;
             pChild = pElement->GetNext(pChild))
        {
            if (pChild->GetTag().CompareNoCase("OPTIONS") == 0)
            {
                pOptions = pChild;
                break;
            }
        }
    }
    if (pOptions != NULL)
    {
        // The name still waiting for its value. A name followed by another name, or by the end,
        // gets an empty value: NAME A, NAME B, VALUE 7 gives A empty and B "7".
        CString pending;
        for (CQuireXMLNode* pChild = pOptions->GetHead(); pChild != NULL;
             pChild = pOptions->GetNext(pChild))
        {
            CString tag = pChild->GetTag();
            if (tag.CompareNoCase("NAME") == 0)
            {
                if (!pending.IsEmpty())
                    m_attributes.SetAttr(pending, "");
                pending = pChild->GetContent();
            }
            else if (tag.CompareNoCase("VALUE") == 0)
            {
                // A value with no name before it, or a second value for one name, ends the restore
                // with 5. Attributes read so far stay set, and Restore() is not called.
                if (pending.IsEmpty())
                    return 5;
                m_attributes.SetAttr(pending, pChild->GetContent());
                pending.Empty();
            }
        }
        if (!pending.IsEmpty())
            m_attributes.SetAttr(pending, "");
    }
    return Restore();
}

UINT CBehavior::Restore()
{
    return 0;
}

// The element carries the run-time class name, so a subclass is stored under its own name without
// overriding this. The parameterless Save() comes last, when the element is already complete.
void CBehavior::Save(CQuireXMLNode* pParent)
{
    CQuireXMLNode* pElement =
        new CQuireXMLNode("BEHAVIOR", GetRuntimeClass()->m_lpszClassName, pParent);
    SaveStruct(pElement);
    SaveOptions(pElement);
    Save();
}

void CBehavior::Save()
{
}

void CBehavior::SaveStruct(CQuireXMLNode*)
{
}

void CBehavior::UpdateScrollPosition(POINT screenPoint, CScrollView* pView)
{
    HWND hWnd = pView != NULL ? pView->GetSafeHwnd() : NULL;
    if (hWnd == NULL)
        return;
    CPoint point(screenPoint);
    ::ScreenToClient(hWnd, &point);
    CRect client;
    ::GetClientRect(hWnd, &client);
    // PtInRect leaves out the right and bottom edges, hence the >= below. In a client area 200
    // wide, x = 199 is inside and x = 200 scrolls one line to the right.
    if (client.PtInRect(point))
        return;
    // The scroll view's own line handlers, one step per axis.
    if (point.x >= client.right)
        pView->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    else if (point.x < client.left)
        pView->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    if (point.y >= client.bottom)
        pView->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    else if (point.y < client.top)
        pView->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
}

void CBehavior::SaveOptions(CQuireXMLNode* pElement)
{
    if (pElement == NULL || m_attributes.IsEmpty())
        return;
    CQuireXMLNode* pOptions = new CQuireXMLNode("OPTIONS", NULL, pElement);
    POSITION pos = m_attributes.GetStartPosition();
    while (pos != NULL)
    {
        LPCSTR name;
        CString value;
        m_attributes.GetNextAssoc(pos, name, value);
        new CQuireXMLNode("NAME", name, pOptions);
        // An empty value is written as a NAME alone, which Restore reads back as an empty value.
        if (!value.IsEmpty())
            new CQuireXMLNode("VALUE", value, pOptions);
    }
}

// Defaults for the hooks: they do nothing and answer FALSE, NULL or 0, so a subclass overrides
// just the phases it takes part in.
void CBehavior::MoveNode(UINT) {}
void CBehavior::BuildBefore(CIDEGINode*) {}
void CBehavior::BuildAfter(CIDEGINode*) {}
BOOL CBehavior::FormatBefore(CIDEG*, CGraphicsContext*) { return FALSE; }
BOOL CBehavior::FormatAfter(CIDEG*, CGraphicsContext*) { return FALSE; }
BOOL CBehavior::CommitBefore(CIDEG*, CGraphicsContext*) { return FALSE; }
BOOL CBehavior::CommitAfter(CIDEG*, CGraphicsContext*) { return FALSE; }
BOOL CBehavior::PaintBefore(CDC*, CGraphicsContext*, CIDEG*) { return FALSE; }
BOOL CBehavior::PaintAfter(CDC*, CGraphicsContext*, CIDEG*) { return FALSE; }
BOOL CBehavior::PaintBeforeEx(CDC*, CGraphicsContext*, CIDEG*) { return FALSE; }
BOOL CBehavior::PaintAfterEx(CDC*, CGraphicsContext*, CIDEG*) { return FALSE; }
BOOL CBehavior::EventAfter(CCodexEvent*) { return FALSE; }
BOOL CBehavior::SplitBefore(UINT, int, CIDEG*, CIDEG*) { return FALSE; }
BOOL CBehavior::SplitAfter(UINT, int, CIDEG*, CIDEG*) { return FALSE; }
BOOL CBehavior::JoinBefore(CIDEG*, int) { return FALSE; }
CPropertyPage* CBehavior::GetPropertyPage() { return NULL; }
int CBehavior::GetPriority() { return 0; }
void CBehavior::SetParentPage(CIDEGINodePage*) {}
CIDEGINodePage* CBehavior::GetParentPage() { return NULL; }
void CBehavior::Offset(POINT&) {}
BOOL CBehavior::OnLButtonDown(CCodexEvent*) { return FALSE; }
BOOL CBehavior::OnRButtonDown(CCodexEvent*) { return FALSE; }
BOOL CBehavior::OnLButtonUp(CCodexEvent*) { return FALSE; }
BOOL CBehavior::OnRButtonUp(CCodexEvent*) { return FALSE; }
BOOL CBehavior::OnKeyDown(CCodexEvent*) { return FALSE; }
BOOL CBehavior::OnLButtonDblClk(CCodexEvent*) { return FALSE; }
BOOL CBehavior::OnMouseMove(CCodexEvent*) { return FALSE; }
BOOL CBehavior::OnCaptureChanged(CCodexEvent*) { return FALSE; }
void CBehavior::SelectRelease() {}

// Unlike the hooks above, this default has an effect: the behaviour enters itself at the node. An
// override that still wants that must call it.
BOOL CBehavior::JoinAfter(CIDEG* pNode, int nFlag)
{
    if (pNode != NULL)
        pNode->InsertActive(this, nFlag == 0);
    return FALSE;
}

// 0 stands for no page, which is the answer for any class that does not override GetParentPage.
UINT CBehavior::GetParentPageNumber()
{
    CIDEGINodePage* pPage = GetParentPage();
    return pPage != NULL ? pPage->GetPageNumber() : 0;
}

// A TRUE flag switches commands off in every receiver except the sender, and FALSE switches them
// on again, so a sender can pass itself along with the others and keep its own state.
void CBehavior::CommandControl(CBehavior* pSender, BOOL bFlag)
{
    if (pSender != this)
        m_bCommandsEnabled = !bFlag;
}

BOOL CBehavior::EventBefore(CCodexEvent* pEvent)
{
    return DispatchByMessage(this, pEvent);
}

// ---------------------------------------------------------------------------
// CBehaviorWalk

CBehaviorWalk* CBehaviorWalk::s_pInnermost = NULL;

// Copies the list, so that behaviours may be added or removed while the walk runs; ones added
// later are not visited. Short lists use the inline array and cost no allocation. The walk joins
// the chain last, when its items are complete.
CBehaviorWalk::CBehaviorWalk(const CListBehavior& list)
    : m_ppItems(m_inline), m_nCount(0), m_pOuter(s_pInnermost)
{
    int nCount = (int)list.GetCount();
    if (nCount > InlineSize)
        m_ppItems = new CBehavior*[nCount];
    POSITION pos = list.GetHeadPosition();
    while (pos != NULL)
        m_ppItems[m_nCount++] = list.GetNext(pos);
    s_pInnermost = this;
}

CBehaviorWalk::~CBehaviorWalk()
{
    // Walks must end in the reverse order of their start, as local variables do; otherwise the
    // chain would lead to a walk that is gone.
    s_pInnermost = m_pOuter;
    if (m_ppItems != m_inline)
        delete[] m_ppItems;
}

// Clears the behaviour from every nested walk, not just the innermost. The slot becomes NULL and
// the count stays, so positions do not shift under a running loop, and whoever reads the items
// must skip NULL.
void CBehaviorWalk::Forget(CBehavior* pBehavior)
{
    for (CBehaviorWalk* pWalk = s_pInnermost; pWalk != NULL; pWalk = pWalk->m_pOuter)
        for (int i = 0; i < pWalk->m_nCount; i++)
            if (pWalk->m_ppItems[i] == pBehavior)
                pWalk->m_ppItems[i] = NULL;
}
