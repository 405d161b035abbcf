// Event listeners and behaviours: command identifiers and routing, stored
// options, initialisation, destruction, event dispatch; context listeners:
// events while hidden, the popup menu, undoable removal, zoom.
#include "engine_test_support.h"

#include <MessageBroker.h>
#include <QuireXML.h>

namespace {

// Records the call instead of enabling a menu item or control, so the handlers can run without
// either. -1 means that Enable was not called.
class CTestCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override { m_nEnabled = bOn ? 1 : 0; }
    int m_nEnabled = -1;
};

// A listener whose message map is written with the local identifier.
class CCommandListener : public CEventListener
{
public:
    afx_msg void OnUpdateRemove(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
    DECLARE_MESSAGE_MAP()
};

// The map holds the local number as a constant, so a command that arrives under a global number
// has to be translated before the map is searched. Commands not listed here go on to the base
// class's map.
BEGIN_MESSAGE_MAP(CCommandListener, CEventListener)
    ON_UPDATE_COMMAND_UI(32815, OnUpdateRemove)
END_MESSAGE_MAP()

// Records which handler the dispatch picked.
class CDispatchBehavior : public CHandlerLogger<CBehavior>
{
public:
    BOOL OnCaptureChanged(CCodexEvent*) override { return Log("CaptureChanged"); }
    // Logged too, so that the test can see that it runs after the handler, and only when there was
    // one.
    BOOL EventAfter(CCodexEvent*) override { return Log("after"); }
};

// Leaves a trace at its end, so the number of entries in the log tells how many were deleted.
class COwned : public CObject
{
public:
    ~COwned() override { HookLog().push_back("owned.~"); }
};

// A context listener with an area on page 1.
class CBoxListener : public CContextListener
{
public:
    explicit CBoxListener(CLayer& layer) : CContextListener(layer) {}
    BOOL IsInside(CPoint point, UINT nPage) override
    {
        // PtInRect counts the left and top edges as inside but not the right and bottom ones: (10,
        // 10) is in, (50, 50) is out.
        return nPage == 1 && CRect(10, 10, 50, 50).PtInRect(point);
    }
    // TRUE reports the event as handled, so a FALSE from EventBefore shows that this handler's
    // answer was not passed on.
    BOOL OnKeyDown(CCodexEvent*) override { return TRUE; }
    BOOL OnMouseMove(CCodexEvent*) override { return TRUE; }
    // Makes the listener's translation available to the tests, which need the numbers that its
    // menu carries.
    UINT Global(UINT nLocal) const { return GetGlobalID(nLocal); }
};


TEST(Commands, AListenerSeesItsOwnCommandsUnderTheirLocalIdentifiers)
{
    // Another module holds 32815: this listener gets a number of the range.
    HINSTANCE hOther = (HINSTANCE)0x12340000;
    // The number is free, so the first module to ask gets 32815 itself. That forces another number
    // on the listener below.
    ASSERT_EQ(CMessageBroker::RegisterCmdMsg(32815, hOther), 32815u);
    CCommandListener listener;
    HINSTANCE hMine = (HINSTANCE)0x56780000;
    ASSERT_TRUE(listener.RegisterCmdMsg(32815, hMine));
    UINT nGlobal = listener.GetGlobalID(32815);
    EXPECT_GE(nGlobal, 0x8000u);
    EXPECT_LE(nGlobal, 0xDFFFu);
    // Registering again succeeds and keeps the number; a new one would cut off menus that already
    // carry the first.
    EXPECT_TRUE(listener.RegisterCmdMsg(32815, hMine));   // already: unchanged
    EXPECT_EQ(listener.GetGlobalID(32815), nGlobal);
    EXPECT_EQ(listener.GetLocalID(nGlobal), 32815u);
    CTestCmdUI ui;
    ui.m_nID = nGlobal;
    // The global number is turned back into 32815, which finds the entry in the message map. The
    // raw 32815 tried next belongs to the other module here, so the listener must refuse it and
    // leave the state at -1.
    EXPECT_TRUE(listener.OnCmdMsg(nGlobal, CN_UPDATE_COMMAND_UI, &ui, NULL));
    EXPECT_EQ(ui.m_nEnabled, 1);
    CTestCmdUI raw;
    raw.m_nID = 32815;
    EXPECT_FALSE(listener.OnCmdMsg(32815, CN_UPDATE_COMMAND_UI, &raw, NULL));
    EXPECT_EQ(raw.m_nEnabled, -1);
    EXPECT_TRUE(listener.DeregisterCmdMsg(32815));
    // Only the first call finds something to remove. After it the listener gives 0 for the number,
    // and the broker gives null.
    EXPECT_FALSE(listener.DeregisterCmdMsg(32815));
    EXPECT_EQ(listener.GetGlobalID(32815), 0u);
    EXPECT_EQ(CMessageBroker::GetLocalID(nGlobal), nullptr);
    // Without a command map the identifiers pass as they are.
    CCommandListener plain;
    CTestCmdUI direct;
    direct.m_nID = 32815;
    EXPECT_TRUE(plain.OnCmdMsg(32815, CN_UPDATE_COMMAND_UI, &direct, NULL));
    // The broker's table is static and outlives the test, so the number held for the other module
    // has to be given back.
    CMessageBroker::DeregisterCmdMsg(32815, hOther);
}

// Each attribute becomes a NAME, followed by a VALUE only if the value isn't empty. Four names and
// two values make six children. Reading back must therefore close a name without a value when the
// next NAME or the end of the list comes, and give it an empty string.
TEST(StoredOptions, OptionsAreWrittenAsNamesAndValuesAndReadBack)
{
    struct { const char* name; const char* value; } attrs[] = {
        {"COLOR", "255"}, {"EMPTY", ""}, {"WIDTH", "12"}, {"LAST", ""},
    };
    CBehavior behavior;
    for (auto& a : attrs)
        behavior.SetAttr(a.name, a.value);
    CQuireXMLNode parent;
    behavior.Save(&parent);
    CQuireXMLNode* pElement = parent.GetHead();
    ASSERT_NE(pElement, nullptr);
    EXPECT_STREQ(pElement->GetTag(), "BEHAVIOR");
    // The element's content is the name of the behaviour's class.
    EXPECT_STREQ(pElement->GetContent(), "CBehavior");
    CQuireXMLNode* pOptions = pElement->GetHead();
    ASSERT_NE(pOptions, nullptr);
    EXPECT_STREQ(pOptions->GetTag(), "OPTIONS");
    EXPECT_EQ(pOptions->CountChildren(), 6);   // four NAMEs, two VALUEs
    CBehavior restored;
    // 0 means success; the malformed layouts in the next test give 5.
    EXPECT_EQ(restored.Restore(pElement, NULL), 0u);
    for (auto& a : attrs)
    {
        CString value;
        EXPECT_TRUE(restored.GetAttr(a.name, value)) << a.name;
        EXPECT_STREQ(value, a.value);
    }
    // Without attributes there is no OPTIONS at all.
    CBehavior bare;
    CQuireXMLNode other;
    bare.Save(&other);
    // The element itself is still written, with no children.
    EXPECT_EQ(other.GetHead()->CountChildren(), 0);
}

// A VALUE needs a NAME straight before it, so one at the start or a second in a row gives 5. What
// was read before the error stays: in the last case A keeps "1". Tags match in either case, other
// elements such as RECT are passed over, and a second OPTIONS is ignored. An empty attr means that
// no attribute is checked.
TEST(StoredOptions, MalformedOptionsAreRefusedAndOnlyTheFirstOptionsCounts)
{
    struct { const char* layout; UINT code; const char* attr; const char* value; } cases[] = {
        {"OPTIONS(VALUE=1)", 5, "", ""},
        {"options(name=A,value=1)", 0, "A", "1"},
        {"OPTIONS(NAME=A,VALUE=1) OPTIONS(NAME=B,VALUE=2)", 0, "A", "1"},
        {"RECT() OPTIONS(NAME=A,NAME=B,VALUE=2)", 0, "A", ""},
        {"OPTIONS(NAME=A,VALUE=1,VALUE=2)", 5, "A", "1"},
    };
    for (auto& c : cases)
    {
        // Built from the layout: element(tag=text,...) children.
        CQuireXMLNode element("BEHAVIOR", "CBehavior", NULL);
        std::string layout = c.layout;
        size_t at = 0;
        while (at < layout.size())
        {
            // Each round takes one "tag(items)" group. For the second group the search starts at
            // the blank between the two, which the tag then begins with and which is stripped
            // below.
            size_t open = layout.find('(', at), close = layout.find(')', open);
            std::string tag = layout.substr(at, open - at);
            while (!tag.empty() && tag[0] == ' ')
                tag.erase(0, 1);
            // The pointer needn't be kept for cleaning up here: the third argument hangs the node
            // under its parent.
            CQuireXMLNode* pChild = new CQuireXMLNode(tag.c_str(), "", &element);
            std::string items = layout.substr(open + 1, close - open - 1);
            size_t p = 0;
            // Empty brackets, as in "RECT()", give no rounds and so a node without children.
            while (p < items.size())
            {
                size_t comma = items.find(',', p);
                // The last item has no comma behind it, so the end of the string serves as one. In
                // "NAME=A,VALUE=1" the first comma is at 6 and the next item starts at 7; then 14,
                // the length, sets p to 15 and the loop ends.
                if (comma == std::string::npos)
                    comma = items.size();
                std::string item = items.substr(p, comma - p);
                size_t eq = item.find('=');
                new CQuireXMLNode(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), pChild);
                p = comma + 1;
            }
            at = close + 1;
        }
        CBehavior behavior;
        EXPECT_EQ(behavior.Restore(&element, NULL), c.code) << c.layout;
        if (*c.attr)
        {
            CString value;
            EXPECT_TRUE(behavior.GetAttr(c.attr, value)) << c.layout;
            EXPECT_STREQ(value, c.value) << c.layout;
        }
    }
}

// A second Initialize must change neither the attributes nor the layer, even though both its
// arguments differ from the first ones.
TEST(Behaviour, TheFirstInitialisationWins)
{
    CLayer layer, other;
    CAttributes attrs;
    attrs.SetAttr("A", "1");
    CBehavior behavior;
    behavior.Initialize(&attrs, &layer);
    CAttributes more;
    more.SetAttr("B", "2");
    behavior.Initialize(&more, &other);
    CString value;
    EXPECT_TRUE(behavior.GetAttr("A", value));
    EXPECT_FALSE(behavior.GetAttr("B", value));
    EXPECT_EQ(behavior.GetLayer(), &layer);
}

TEST(Behaviour, ItsEndDeletesWhatItOwnsAndLeavesItsLayer)
{
    CLayer layer;
    CBehavior* pBehavior = new CBehavior(NULL, &layer);
    layer.AddBehavior(pBehavior);
    // Objects in this list belong to the behaviour, which deletes them in its destructor; the test
    // must not delete them itself.
    pBehavior->GetOwnedObjects().AddTail(new COwned);
    pBehavior->GetOwnedObjects().AddTail(new COwned);
    HookLog().clear();
    delete pBehavior;
    EXPECT_EQ(Joined(HookLog()), "owned.~ owned.~");
    // The list must be empty before the layer goes, since the layer deletes what it still holds
    // and would delete the behaviour a second time.
    EXPECT_TRUE(layer.GetBehaviors()->IsEmpty());
    HookLog().clear();
}

TEST(Behaviour, EventsGoToTheHandlerOfTheirMessage)
{
    // The behaviour's dispatch also hears of capture changes.
    std::vector<HandlerCase> cases(std::begin(g_handlerCases), std::end(g_handlerCases));
    cases.push_back({WM_CAPTURECHANGED, "CaptureChanged"});
    CDispatchBehavior behavior;
    for (auto& c : cases)
    {
        MSG msg;
        CPoint point;
        HookLog().clear();
        BOOL bResult = behavior.Event(EventAt(msg, point, c.message));
        // An empty handler name stands for a message that no handler takes. Then nothing at all is
        // logged, not even "after", and Event returns FALSE.
        EXPECT_EQ(Joined(HookLog()), *c.handler ? std::string(c.handler) + " after" : "");
        EXPECT_EQ(bResult, *c.handler != '\0');
    }
    HookLog().clear();
}

// A listener has to be both attached and shown to get events. The last round meets both
// conditions, which proves that the refusals before it come from the listener's state and not from
// the events.
TEST(ContextListener, HiddenOrDetachedListenersIgnoreEveryEvent)
{
    CTestDoc doc;
    CLayer* pLayer = AddLayer(&doc, "PERSONAL");
    CBoxListener* pListener = new CBoxListener(*pLayer);
    MSG msg;
    CPoint point(20, 20);
    struct { BOOL attached, shown, handled; } cases[] = {
        {FALSE, TRUE, FALSE}, {TRUE, FALSE, FALSE}, {TRUE, TRUE, TRUE},
    };
    for (auto& c : cases)
    {
        // Remove detaches the listener without deleting it, so the same object can be attached
        // again in the next round.
        c.attached ? pListener->Attach() : pListener->Remove();
        pListener->Show(c.shown);
        EXPECT_EQ(pListener->EventBefore(EventAt(msg, point, WM_KEYDOWN)), c.handled);
        EXPECT_EQ(pListener->EventBefore(EventAt(msg, point, WM_MOUSEMOVE)), c.handled);
    }
    // Two rounds attach the listener, yet its layer lists it once.
    EXPECT_EQ(pLayer->GetBehaviors()->GetCount(), 1);
}

TEST(ContextListener, ThePopupMenuOffersRemoveAndPropertiesInsideOnly)
{
    CTestDoc doc;
    CLayer* pLayer = AddLayer(&doc, "PERSONAL");
    CBoxListener* pListener = new CBoxListener(*pLayer);
    pListener->Attach();
    MSG msg;
    CPoint outside(100, 100);
    EXPECT_FALSE(pListener->EventBefore(EventAt(msg, outside, WM_RBUTTONDOWN)));
    // Still the start value: outside the area no menu was shown.
    EXPECT_EQ(doc.m_nMenuEntries, -1);
    // Inside: the menu holds the two commands under the listener's global
    // identifiers; choosing Remove removes it, undoably.
    CPoint inside(20, 20);
    // Set before the click, because the menu is shown and answered within the EventBefore call.
    // The answer has to be the global number, as that is what the entries carry.
    doc.m_nChoice = pListener->Global(ID_CLISTENER_REMOVE);
    EXPECT_TRUE(pListener->EventBefore(EventAt(msg, inside, WM_RBUTTONDOWN)));
    EXPECT_EQ(doc.m_nMenuEntries, 2);
    EXPECT_FALSE(::IsMenu(doc.m_hTrackedMenu));   // destroyed after use
    EXPECT_FALSE(pListener->IsAttached());
    // The removal leaves one record in the document's undo list and marks the document as
    // modified.
    EXPECT_EQ(doc.GetUndoList().GetCount(), 1);
    EXPECT_TRUE(doc.IsModified());
    // Nothing chosen: nothing happens.
    pListener->Attach();
    // 0 is also what a tracked Windows menu returns when it is closed without a choice. The event
    // then counts as not handled, and the listener stays attached.
    doc.m_nChoice = 0;
    EXPECT_FALSE(pListener->EventBefore(EventAt(msg, inside, WM_RBUTTONDOWN)));
    EXPECT_TRUE(pListener->IsAttached());
}

TEST(ContextListener, MenuEntriesCarryTheListenersGlobalIdentifiers)
{
    CTestDoc doc;
    CLayer* pLayer = AddLayer(&doc, "PERSONAL");
    CBoxListener* pListener = new CBoxListener(*pLayer);
    // Here the menu is fetched without being shown, so the test has to destroy it. EventBefore, in
    // the test above, does that for the menu it shows.
    HMENU hPopup = pListener->GetMenuPopup();
    ASSERT_NE(hPopup, nullptr);
    ASSERT_EQ(::GetMenuItemCount(hPopup), 2);
    EXPECT_EQ(::GetMenuItemID(hPopup, 0), pListener->Global(ID_CLISTENER_REMOVE));
    EXPECT_EQ(::GetMenuItemID(hPopup, 1), pListener->Global(ID_CLISTENER_PROPERTIES));
    char text[64];
    ::GetMenuStringA(hPopup, 0, text, sizeof(text), MF_BYPOSITION);
    // The ampersand marks the access key and is part of the stored text.
    EXPECT_STREQ(text, "&Remove");
    ::DestroyMenu(hPopup);
    POINT pt = {0, 0};
    // A number that isn't one of the listener's commands is refused, so a caller can go on to look
    // elsewhere.
    EXPECT_FALSE(pListener->HandlePopupID(ID_CLISTENER_REMOVE + 1000, pt));
    EXPECT_TRUE(pListener->HandlePopupID(pListener->Global(ID_CLISTENER_PROPERTIES), pt));
}

TEST(ContextListener, RemovalIsUndoneWithoutDuplicateRecords)
{
    CTestDoc doc;
    CLayer* pLayer = AddLayer(&doc, "PERSONAL");
    CBoxListener* pListener = new CBoxListener(*pLayer);
    pListener->Attach();
    pListener->OnRemove();
    pListener->OnRemove();   // the record found is moved, not added twice
    EXPECT_EQ(doc.GetUndoList().GetCount(), 1);
    // Undoing attaches the listener again and uses up the record, so the next removal has to add
    // one afresh rather than find the old one.
    doc.OnEditUndo();
    EXPECT_TRUE(pListener->IsAttached());
    EXPECT_EQ(doc.GetUndoList().GetCount(), 0);
    pListener->OnRemove();
    EXPECT_EQ(doc.GetUndoList().GetCount(), 1);
    // The search by listener finds the very record at the head of the list.
    EXPECT_EQ(doc.FindUndo(pListener), doc.GetUndoList().GetHead());
}

TEST(ContextListener, ZoomIsTheViewsOr100)
{
    CBoxListener* pAlone;
    {
        CLayer layer;
        pAlone = new CBoxListener(layer);
        // This layer was made without a document, so there is no view to ask and both zooms fall
        // back to 100 percent.
        EXPECT_EQ(pAlone->GetZoom(), CSize(100, 100));
        EXPECT_EQ(pAlone->GetLastZoom(), CSize(100, 100));
    }
    CTestDoc doc;
    doc.m_bView = TRUE;
    doc.m_zoom = CSize(200, 150);
    doc.m_lastZoom = CSize(50, 50);
    CBoxListener* pListener = new CBoxListener(*AddLayer(&doc, "PERSONAL"));
    // Width and height differ on purpose, so that swapped or merged values would show, and the
    // last zoom differs from the current one for the same reason.
    EXPECT_EQ(pListener->GetZoom(), CSize(200, 150));
    EXPECT_EQ(pListener->GetLastZoom(), CSize(50, 50));
}

} // namespace
