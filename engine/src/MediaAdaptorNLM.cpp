// The page adaptor: page XML to the page subtree and back, thumbnails and
// the splitting of font spans.
#include "Engine.h"
#include "ClassLib.h"
#include "ClassLibMessages.h"
#include "ContentShared.h"
#include "MediaAdaptorNLM.h"
#include "MediaContent.h"
#include "PhaseWalk.h"
#include "SpanFont.h"
#include "IDEGImage.h"

#include <DIB.h>
#include <Quire.h>
#include <afxcmn.h>
#include <afxres.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Turns the XML of one page into a page subtree with behaviours on the current layer, and writes
// it back. Restore() drops the former build and lets XmlToIdeg() descend through the elements;
// Save() goes the other way with IdegToXml(). Content that cannot be built is kept as it was read,
// in the tree or in two lists for before and after the page. Behaviours made on the way are noted
// in m_pBuilt, so DiscardBuild() can undo a failed build. Later BuildAfter() splits font spans,
// and the two format calls bring the thumbnail to the page bar.
IMPLEMENT_SERIAL(CMediaAdaptorNLM, CMediaAdaptor, 1)

// The behaviours one page build made.  Each is linked to this record (a
// node outside the tree), so that one deleted by anybody else leaves it at
// once and the record never holds a stale pointer.
class CBuildRecord : public CIDEG
{
public:
    // A behaviour is entered once, since two entries would have it deleted twice. The link brings
    // the call to ForgetBehavior() when somebody else deletes it.
    void Add(CBehavior* pBehavior)
    {
        if (pBehavior != NULL && m_built.Find(pBehavior) == NULL)
        {
            m_built.AddTail(pBehavior);
            pBehavior->LinkNode(this);
        }
    }
    // The oldest one, taken off the record; NULL when none is left.
    CBehavior* TakeFirst()
    {
        if (m_built.IsEmpty())
            return NULL;
        CBehavior* pBehavior = m_built.RemoveHead();
        // Unlinked before it is handed out, so the record hears no more of it and the caller may
        // delete it.
        pBehavior->UnlinkNode(this);
        return pBehavior;
    }
    BOOL IsEmpty() const { return m_built.IsEmpty(); }
    virtual void ForgetBehavior(CBehavior* pBehavior)
    {
        POSITION pos;
        while ((pos = m_built.Find(pBehavior)) != NULL)
            m_built.RemoveAt(pos);
        CIDEG::ForgetBehavior(pBehavior);
    }

private:
    CListBehavior m_built;
};

namespace
{
struct TagEntry
{
    const char* name;
    int code;
};

// By name, in the byte order strcmp uses.
const TagEntry s_tags[] = {
    { "BEHAVIOR", TAG_BEHAVIOR },   { "BEZIER", TAG_BEZIER },
    { "CELL", TAG_CELL },           { "COLOR", TAG_COLOR },
    { "CREATEDAT", TAG_CREATEDAT }, { "DATE", TAG_DATE },
    { "DIV", TAG_DIV },             { "FONTTABLE", TAG_FONTTABLE },
    { "FONT_CHARSET", TAG_FONT_CHARSET }, { "FONT_FAMILY", TAG_FONT_FAMILY },
    { "FONT_ID", TAG_FONT_ID },     { "FONT_LANGUAGE", TAG_FONT_LANGUAGE },
    { "FONT_NAME", TAG_FONT_NAME }, { "FONT_PITCH", TAG_FONT_PITCH },
    { "IDEGMEDIAADAPTOR", TAG_IDEGMEDIAADAPTOR }, { "IMAGE", TAG_IMAGE },
    { "IMG", TAG_IMG },             { "KNOT", TAG_KNOT },
    { "LINE", TAG_LINE },           { "LINE-ART", TAG_LINE_ART },
    { "LIST", TAG_LIST },           { "LISTELEMENT", TAG_LISTELEMENT },
    { "MARK", TAG_MARK },           { "MEDIAADAPTOR", TAG_MEDIAADAPTOR },
    { "NAME", TAG_NAME },           { "OPTIONS", TAG_OPTIONS },
    { "P", TAG_P },                 { "PAGE", TAG_PAGE },
    { "POINT", TAG_POINT },         { "RECT", TAG_RECT },
    { "ROW", TAG_ROW },             { "SPANFONT", TAG_SPANFONT },
    { "TABLE", TAG_TABLE },         { "THUMBNAIL", TAG_THUMBNAIL },
    { "VALUE", TAG_VALUE },         { "WORD", TAG_WORD },
};

// The default font of a span whose identifier the table does not hold:
// default character set, true-type precision, variable pitch and roman.
void DefaultFont(LOGFONT& font)
{
    // Fields not set below must be zero, among them the height and the face name.
    memset(&font, 0, sizeof(font));
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
}

CString Trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

void DeleteElements(CObList& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

CQuireXMLNode* CopyOf(const CQuireXMLNode* pElement)
{
    CQuireXMLNode* pCopy = new CQuireXMLNode();
    pCopy->Copy(*pElement);
    return pCopy;
}
}

CMediaAdaptorNLM::CMediaAdaptorNLM()
    : m_pPage(NULL), m_bThumbnail(FALSE), m_pBuilt(new CBuildRecord()), m_nSaveResult(0)
{
    // The size of the hash table has to be set while the map is still empty.
    m_fonts.InitHashTable(17);
}

CMediaAdaptorNLM::~CMediaAdaptorNLM()
{
    // This needs the record, which is therefore deleted after it.
    DiscardBuild();
    delete m_pBuilt;
    m_pBuilt = NULL;
}

// A binary search, so a new tag must go to its place in strcmp order: FONTTABLE stands before
// FONT_CHARSET because 'T' is below '_'. Case counts, and a tag in lower case is not found.
int CMediaAdaptorNLM::GetTagCode(const char* name)
{
    if (name == NULL)
        return TAG_NOTFOUND;
    int lo = 0, hi = (int)(sizeof(s_tags) / sizeof(s_tags[0])) - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        int cmp = strcmp(name, s_tags[mid].name);
        if (cmp == 0)
            return s_tags[mid].code;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return TAG_NOTFOUND;
}

// TYPE is looked up first, then an attribute named like the element itself: a P with P="3" and no
// TYPE gives 3. A missing or non-numeric value gives 0.
int CMediaAdaptorNLM::GetRegionType(CIDEG* pNode)
{
    if (pNode == NULL)
        return 0;
    CString value;
    if (pNode->GetAttr("TYPE", value) || pNode->GetAttr(pNode->GetElementName(), value))
        return atoi(value);
    return 0;
}

BOOL CMediaAdaptorNLM::GetFont(int nID, QUIREFONTRECORD& record) const
{
    return const_cast<CMediaAdaptorNLM*>(this)->m_fonts.Lookup(nID, record);
}

// The page is changed through this call so that the pointer and the link stay in step;
// ForgetNode() covers the case of the page going first.
void CMediaAdaptorNLM::SetPage(CIDEGINodePage* pPage)
{
    stored::RelinkNode(this, m_pPage, pPage);
}

void CMediaAdaptorNLM::ForgetNode(CIDEG* pNode)
{
    if ((CIDEG*)m_pPage == pNode)
        m_pPage = NULL;
    CMediaAdaptor::ForgetNode(pNode);
}

// Brings the adaptor back to the state before a build and may be called when nothing is built. A
// cleared m_pPage matters to the next build: XmlToIdeg() refuses a page while one is set, and
// KeepVerbatim() takes NULL to mean that the page is still to come.
void CMediaAdaptorNLM::DiscardBuild()
{
    // The behaviours first, so that none of them is left pointing into the
    // page as it goes; each one leaves its layer as it is deleted.
    if (m_pBuilt != NULL)
        while (CBehavior* pBehavior = m_pBuilt->TakeFirst())
            delete pBehavior;
    // The pointer is saved because SetPage(NULL) clears the member, and the page is unlinked
    // before it is deleted.
    CIDEGINodePage* pPage = m_pPage;
    SetPage(NULL);
    delete pPage;   // leaves the root's children
    m_fonts.RemoveAll();
    m_fontTableAttrs.RemoveAll();
    DeleteElements(m_keptBefore);
    DeleteElements(m_keptAfter);
}

// The document, the layer and the page XML are checked before DiscardBuild(), so a failure up to
// there leaves the earlier build standing. A failure during the new build leaves this adaptor with
// no page.
UINT CMediaAdaptorNLM::Restore()
{
    CCodexDoc* pDoc = GetDocument();
    int nPage = 0;
    if (pDoc == NULL || !GetAttr("PAGE", nPage))
        return QUIRE_FAILED;
    CQuire* pCopy = pDoc->GetWorkingCopy();
    // The root and the layer that receives the page's behaviours are needed
    // before anything is built.
    if (pCopy == NULL || pDoc->GetRoot() == NULL || pDoc->GetCurrentLayer() == NULL)
        return QUIRE_FAILED;
    // One page adaptor a page: a hub that names a page twice is malformed.
    CIDEGINodePage* pBuilt = pDoc->GetRoot()->GetPage((UINT)nPage);
    // The page this adaptor built earlier is no clash, so it can be restored again.
    if (pBuilt != NULL && pBuilt != m_pPage)
        return QUIRE_FORMAT;
    CQuireXMLRoot* pTree = NULL;
    UINT nCode = pCopy->GetPage(nPage, &pTree);
    if (nCode != QUIRE_OK)
    {
        delete pTree;
        return nCode;
    }
    DiscardBuild();
    CQuireXMLNode* pDocument = pTree != NULL ? pTree->GetDocument() : NULL;
    // The starting value means failure: unless the top element is NETLEAF, whatever its case, it
    // stays and ends as QUIRE_FORMAT.
    UINT nBuilt = 5;
    if (pDocument != NULL && pDocument->GetTag().CompareNoCase("NETLEAF") == 0)
        nBuilt = XmlToIdeg(pDocument, NULL, NULL);
    // The tree goes as soon as the build is over, so nothing built may keep a pointer into it.
    delete pTree;
    if (nBuilt != 0)
    {
        DiscardBuild();
        return nBuilt == 2 ? 2 : QUIRE_FORMAT;
    }
    pDoc->GetRoot()->InsertActive(this, FALSE);
    return QUIRE_OK;
}

// The caller gets an object that no layer owns yet and passes it to Adopt(). NULL means that the
// element is to be kept verbatim, not that the page is malformed.
CBehavior* CMediaAdaptorNLM::CreateNamed(CQuireXMLNode* pElement, BOOL bMediaAdaptor)
{
    CString name = Trimmed(pElement->GetContent());
    CRuntimeClass* pClass = ::GetRuntimeClass(name);
    // Only a class of the kind the element stands for is ever made: nothing
    // else named by a document is constructed.  Pages come from the hub, so
    // a page adaptor inside a page is refused.
    if (pClass == NULL || !pClass->IsDerivedFrom(bMediaAdaptor ? RUNTIME_CLASS(CMediaAdaptor)
                                                               : RUNTIME_CLASS(CBehavior)) ||
        pClass->IsDerivedFrom(RUNTIME_CLASS(CMediaAdaptorNLM)))
        return NULL;
    CObject* pObject = pClass->CreateObject();
    CBehavior* pBehavior = KindOf<CBehavior>(pObject);
    if (pBehavior == NULL)
        delete pObject;
    return pBehavior;
}

// Takes the behaviour over whatever happens: after FALSE it has been deleted and the caller must
// not touch it. After TRUE it is on the current layer and in the build record.
BOOL CMediaAdaptorNLM::Adopt(CBehavior* pBehavior, CQuireXMLNode* pElement)
{
    CCodexDoc* pDoc = GetDocument();
    CLayer* pLayer = pDoc != NULL ? pDoc->GetCurrentLayer() : NULL;
    if (pLayer == NULL)
    {
        // No layer to own it: it is not made at all.
        delete pBehavior;
        return FALSE;
    }
    // Attributes and layer are given first, since AddBehavior() sorts by the behaviour's priority.
    pBehavior->Initialize(pElement->GetAttrs(), pLayer);
    // Listeners learn their page here, which works because XmlToIdeg() sets m_pPage before it
    // reads the page's content.
    if (KindOf<CContextListener>(pBehavior) != NULL && m_pPage != NULL)
        pBehavior->SetParentPage(m_pPage);
    pLayer->AddBehavior(pBehavior);
    m_pBuilt->Add(pBehavior);
    return TRUE;
}

// Keeps a copy of an element that cannot be built. With a node to hold it, it becomes an unknown
// adaptor whose leaf is added to that node.
void CMediaAdaptorNLM::KeepVerbatim(CQuireXMLNode* pElement, CIDEGINode* pNode)
{
    if (pNode == NULL)
    {
        // Directly under NETLEAF no node can hold it: the adaptor keeps it
        // and writes it back on its side of the page.
        (m_pPage == NULL ? m_keptBefore : m_keptAfter).AddTail(CopyOf(pElement));
        return;
    }
    CMediaAdaptorUnknown* pUnknown = new CMediaAdaptorUnknown();
    if (Adopt(pUnknown, pElement))
        pUnknown->Restore(pElement, pNode);
}

// The font table has to come before the spans in the XML, since the font is looked up here and an
// identifier not yet loaded gets the default font.
UINT CMediaAdaptorNLM::RestoreSpanFont(CQuireXMLNode* pElement)
{
    CSpanFont* pSpan = new CSpanFont();
    if (!Adopt(pSpan, pElement))
        return 1;
    if (pSpan->Restore(pElement, NULL) != 0)
    {
        // The span is already on the layer and in the record; both let go of it as it is deleted.
        delete pSpan;
        return 1;
    }
    QUIREFONTRECORD record;
    if (m_fonts.Lookup(pSpan->GetID(), record))
        pSpan->LoadFont(&record.logFont);
    else
    {
        LOGFONT font;
        DefaultFont(font);
        pSpan->LoadFont(&font);
    }
    return 0;
}

// Builds the children of pElement under pNode, which is NULL directly under NETLEAF. The first
// malformed child ends the work with a non-zero code, and what was built by then is left for
// Restore() to discard.
UINT CMediaAdaptorNLM::XmlToIdeg(CQuireXMLNode* pElement, CIDEG* pNode, CObject*)
{
    if (pElement == NULL)
        return 1;
    CCodexDoc* pDoc = GetDocument();
    // Content under a leaf has no inner node of its own: it goes next to
    // the leaf, in the leaf's parent.
    CIDEGINode* pInner = KindOf<CIDEGINode>(pNode);
    CIDEGLeaf* pLeaf = KindOf<CIDEGLeaf>(pNode);
    CIDEGINode* pHolder = pInner != NULL ? pInner : (pLeaf != NULL ? pLeaf->GetParent() : NULL);
    for (CQuireXMLNode* pChild = pElement->GetHead(); pChild != NULL;
         pChild = pElement->GetNext(pChild))
    {
        CString tag = pChild->GetTag();
        int nCode = GetTagCode(tag);
        // A leaf cannot hold nodes, and the cases below would fail the whole page for want of an
        // inner node. Treated as unknown, the element is kept beside the leaf instead. A RECT
        // still passes, as it places the leaf itself.
        if (pLeaf != NULL && (nCode == TAG_PAGE || nCode == TAG_DIV || nCode == TAG_P ||
                              nCode == TAG_LINE || nCode == TAG_IMG || nCode == TAG_WORD))
            nCode = TAG_NOTFOUND;
        switch (nCode)
        {
        case TAG_FONTTABLE:
            if (LoadFonttable(pChild) != 0)
                return 1;
            break;
        case TAG_PAGE:
        {
            // One page per page XML: a second one is malformed content.
            if (m_pPage != NULL || pDoc == NULL || pDoc->GetRoot() == NULL)
                return 1;
            CIDEGINodePage* pPage = new CIDEGINodePage(tag, pChild->GetAttrs());
            // The page joins the root and becomes m_pPage before its content is read, so
            // behaviours inside can be given their page and a build that fails halfway can still
            // be found and deleted.
            pDoc->GetRoot()->AddChild(pPage);
            SetPage(pPage);
            int nNumber = 1;
            GetAttr("PAGE", nNumber);
            pPage->SetPageNumber((UINT)nNumber);
            UINT nResult = XmlToIdeg(pChild, pPage, NULL);
            if (nResult != 0)
                return nResult;
            break;
        }
        case TAG_RECT:
        {
            CRect rect;
            // The rectangle belongs to the element around it, so one directly under NETLEAF has
            // nothing to place and is malformed.
            if (pNode == NULL || !stored::ReadRect(pChild, rect))
                return 1;
            stored::PlaceNode(pNode, rect);
            break;
        }
        case TAG_DIV:
        case TAG_P:
        case TAG_LINE:
        case TAG_IMG:
        case TAG_WORD:
        {
            if (pInner == NULL)
                return 1;
            CIDEG* pNew = NULL;
            if (nCode == TAG_IMG)
                pNew = new CIDEGLeafImage(tag, pChild->GetAttrs());
            else if (nCode == TAG_WORD)
                pNew = new CIDEGLeafTextNLM(tag, pChild->GetContent(), pChild->GetAttrs());
            else
                pNew = new CIDEGINode(tag, pChild->GetAttrs());
            // Added before its content is read: when the new node is a leaf, the next level finds
            // its holder through the leaf's parent.
            pInner->AddChild(pNew);
            UINT nResult = XmlToIdeg(pChild, pNew, NULL);
            if (nResult != 0)
                return nResult;
            break;
        }
        case TAG_BEHAVIOR:
        case TAG_MEDIAADAPTOR:
        {
            // An element that names no class is malformed, while one that names an unusable class
            // is kept.
            if (Trimmed(pChild->GetContent()).IsEmpty())
                return 1;
            CBehavior* pBehavior = CreateNamed(pChild, nCode == TAG_MEDIAADAPTOR);
            if (pBehavior == NULL)
            {
                KeepVerbatim(pChild, pHolder);
                break;
            }
            // The holder is passed on, so a behaviour inside a WORD is restored with the node
            // around the word. If Restore() fails, the behaviour is still in the build record and
            // goes with the discarded build.
            if (!Adopt(pBehavior, pChild) || pBehavior->Restore(pChild, pHolder) != 0)
                return 1;
            break;
        }
        case TAG_SPANFONT:
            if (RestoreSpanFont(pChild) != 0)
                return 1;
            break;
        // Besides unknown tags this takes those the table holds but no case above builds, such as
        // TABLE or ROW.
        default:
            KeepVerbatim(pChild, pHolder);
            break;
        }
    }
    return 0;
}

// Reads each FONTDEF into a record under its identifier; a repeated identifier replaces the
// earlier one. Missing fields keep the starting values below. A tag missing from the table fails
// the font table, while a known tag that is no font field is passed over.
UINT CMediaAdaptorNLM::LoadFonttable(CQuireXMLNode* pElement)
{
    if (pElement->GetAttrs() != NULL)
        m_fontTableAttrs.Copy(*pElement->GetAttrs());
    for (CQuireXMLNode* pDef = pElement->GetHead(); pDef != NULL; pDef = pElement->GetNext(pDef))
    {
        if (pDef->GetTag().CompareNoCase("FONTDEF") != 0)
            continue;
        int nID = -1, nFamily = 0, nCharSet = 1, nPitch = 0;
        int nLanguage = 1033;
        CString face;
        for (CQuireXMLNode* pField = pDef->GetHead(); pField != NULL;
             pField = pDef->GetNext(pField))
        {
            int nValue = atoi(Trimmed(pField->GetContent()));
            switch (GetTagCode(pField->GetTag()))
            {
            case TAG_FONT_ID: nID = nValue; break;
            case TAG_FONT_LANGUAGE: nLanguage = nValue; break;
            case TAG_FONT_FAMILY: nFamily = nValue; break;
            case TAG_FONT_CHARSET: nCharSet = nValue; break;
            case TAG_FONT_PITCH: nPitch = nValue; break;
            case TAG_FONT_NAME: face = Trimmed(pField->GetContent()); break;
            case TAG_NOTFOUND: return 1;
            default: break;
            }
        }
        // No usable identifier was given, and no span could refer to the font.
        if (nID < 0)
            return 1;
        QUIREFONTRECORD record;
        memset(&record, 0, sizeof(record));
        record.logFont.lfCharSet = (BYTE)nCharSet;
        record.logFont.lfOutPrecision = OUT_TT_PRECIS;
        // Pitch sits in the low bits and family in the upper four: pitch 2 and family 1 give 2 |
        // 16 = 18, which is VARIABLE_PITCH | FF_ROMAN. SaveFonttable() takes them apart again as
        // 18 >> 4 = 1 and 18 & 3 = 2.
        record.logFont.lfPitchAndFamily = (BYTE)(nPitch | (nFamily << 4));
        // A face name longer than the record holds is cut.
        lstrcpynA(record.logFont.lfFaceName, face, LF_FACESIZE);
        record.dwLanguage = (DWORD)nLanguage;
        m_fonts.SetAt(nID, record);
    }
    return 0;
}

// Elements join the tree through the parent given to their constructor, which is why the results
// of new are not kept. The table is written even when it has no fonts.
UINT CMediaAdaptorNLM::SaveFonttable(CQuireXMLNode* pParent)
{
    CQuireXMLNode* pTable = new CQuireXMLNode("FONTTABLE", NULL, pParent);
    if (!m_fontTableAttrs.IsEmpty())
        pTable->SetAttrs(&m_fontTableAttrs);
    // In the order of the identifiers (the map's own order is free).
    CArray<int, int> ids;
    POSITION pos = m_fonts.GetStartPosition();
    while (pos != NULL)
    {
        int nID = 0;
        QUIREFONTRECORD record;
        m_fonts.GetNextAssoc(pos, nID, record);
        // An insertion sort: with 2 and 7 in the array, 5 steps back past 7 and lands between
        // them. Equal identifiers cannot occur, as they are keys of the map.
        int i = (int)ids.GetSize();
        while (i > 0 && ids[i - 1] > nID)
            i--;
        ids.InsertAt(i, nID);
    }
    for (int i = 0; i < ids.GetSize(); i++)
    {
        QUIREFONTRECORD record;
        m_fonts.Lookup(ids[i], record);
        CQuireXMLNode* pDef = new CQuireXMLNode("FONTDEF", NULL, pTable);
        CString value;
        value.Format("%d", ids[i]);
        new CQuireXMLNode("FONT_ID", value, pDef);
        value.Format("%d", (int)record.dwLanguage);
        new CQuireXMLNode("FONT_LANGUAGE", value, pDef);
        value.Format("%d", (record.logFont.lfPitchAndFamily >> 4) & 15);
        new CQuireXMLNode("FONT_FAMILY", value, pDef);
        value.Format("%d", (int)record.logFont.lfCharSet);
        new CQuireXMLNode("FONT_CHARSET", value, pDef);
        value.Format("%d", record.logFont.lfPitchAndFamily & 3);
        new CQuireXMLNode("FONT_PITCH", value, pDef);
        new CQuireXMLNode("FONT_NAME", record.logFont.lfFaceName, pDef);
    }
    return 0;
}

// Fills pParent, the element already made for pNode, with the node's rectangle and children.
// Behaviours go into the separate pBehaviors, so they do not mix with the content. A child that
// cannot be written makes the result non-zero without stopping the others.
UINT CMediaAdaptorNLM::IdegToXml(CIDEG* pNode, CQuireXMLNode* pParent, CQuireXMLNode* pBehaviors)
{
    if (pNode == NULL || pParent == NULL)
        return 1;
    stored::WriteRect(pParent, pNode);
    if (pBehaviors != NULL)
    {
        // The walk stands between the loop and the active list, and an entry is tested before use
        // in case a behaviour has gone while others were saved.
        CBehaviorWalk behaviors(pNode->GetActive());
        for (int i = 0; i < behaviors.GetCount(); i++)
            if (behaviors[i] != NULL)
                behaviors[i]->Save(pBehaviors);
    }
    CIDEGINode* pInner = KindOf<CIDEGINode>(pNode);
    if (pInner == NULL)
        return 0;
    UINT nResult = 0;
    CListIDEG* pChildren = pInner->GetChildren();
    for (POSITION pos = pChildren->GetHeadPosition(); pos != NULL;)
    {
        CIDEG* pChild = pChildren->GetNext(pos);
        const CString& name = pChild->GetElementName();
        switch (GetTagCode(name))
        {
        case TAG_DIV:
        case TAG_IMG:
        case TAG_P:
        case TAG_LINE:
        case TAG_WORD:
        {
            const char* text = NULL;
            CIDEGLeafText* pText = KindOf<CIDEGLeafText>(pChild);
            if (pText != NULL)
                text = pText->GetText();
            // A clipped word has no text to give, so its element is written without any.
            CQuireXMLNode* pElement = new CQuireXMLNode(name, text, pParent);
            if (!pChild->GetAttrs()->IsEmpty())
                pElement->SetAttrs(pChild->GetAttrs());
            // Collected with |=, so a failure deep in the tree is not lost when a later sibling
            // succeeds.
            nResult |= IdegToXml(pChild, pElement, pBehaviors);
            break;
        }
        case TAG_IDEGMEDIAADAPTOR:
        {
            // Unknown content returns to its place among its siblings, because its leaf stands
            // there. A leaf whose adaptor has gone writes nothing.
            CMediaAdaptor* pAdaptor = pChild->GetMediaAdaptor();
            if (pAdaptor != NULL)
                pAdaptor->Save(pParent);
            break;
        }
        case TAG_NOTFOUND:
            // A node of no stored kind: it has no element, but nothing after
            // it is dropped for its sake.
            nResult = 1;
            break;
        default:
            break;
        }
    }
    return nResult;
}

// The number is refreshed before the base class writes the element, as the page may have been
// renumbered since it was read. The base call ends in Save() without arguments, which stores the
// page's own XML.
void CMediaAdaptorNLM::Save(CQuireXMLNode* pParent)
{
    if (m_pPage != NULL)
        SetAttr("PAGE", (int)m_pPage->GetPageNumber());
    CMediaAdaptor::Save(pParent);
}

// Builds the page XML in the order loading expects: fonts, what stood before the page, the page,
// what stood after it. The tree is local and is freed with its elements, so the kept ones are
// added as copies and remain for the next save.
void CMediaAdaptorNLM::Save()
{
    CCodexDoc* pDoc = GetDocument();
    CQuire* pCopy = pDoc != NULL ? pDoc->GetWorkingCopy() : NULL;
    if (pCopy == NULL || m_pPage == NULL)
    {
        m_nSaveResult = QUIRE_FAILED;
        return;
    }
    CQuireXMLRoot tree("NETLEAF");
    CQuireXMLNode* pDocument = tree.GetDocument();
    SaveFonttable(pDocument);
    for (POSITION pos = m_keptBefore.GetHeadPosition(); pos != NULL;)
        pDocument->AddChild(CopyOf((CQuireXMLNode*)m_keptBefore.GetNext(pos)));
    // The page keeps the attributes it was read with.
    CQuireXMLNode* pPage = new CQuireXMLNode(m_pPage->GetElementName(), NULL, pDocument);
    if (!m_pPage->GetAttrs()->IsEmpty())
        pPage->SetAttrs(m_pPage->GetAttrs());
    // Gathers the behaviours of the whole subtree, which are then put after the page's content. On
    // loading, the words are thus built before the spans that follow them.
    CQuireXMLNode collector;
    IdegToXml(m_pPage, pPage, &collector);
    // AddChild() has to take the element from the collector, as the loop ends when the collector
    // is empty.
    while (CQuireXMLNode* pBehavior = collector.GetHead())
        pPage->AddChild(pBehavior);
    for (POSITION pos = m_keptAfter.GetHeadPosition(); pos != NULL;)
        pDocument->AddChild(CopyOf((CQuireXMLNode*)m_keptAfter.GetNext(pos)));
    m_nSaveResult = pCopy->SavePage((int)m_pPage->GetPageNumber(), &tree);
    if (m_nSaveResult != QUIRE_OK)
    {
        // The page was not stored: the user hears of it, and the document
        // can tell (GetSaveResult).
        CCodexResourceSwitch resources(RUNTIME_CLASS(CMediaAdaptorNLM));
        CString text;
        text.LoadString(AFX_IDP_FAILED_TO_SAVE_DOC);
        DisplayMessage(text, GetQuireErrorMsg((int)m_nSaveResult, NULL), 3, 0, 0);
    }
}

// Spans are split after the build because the words and the spans over them must all be there to
// be measured.
void CMediaAdaptorNLM::BuildAfter(CIDEGINode*)
{
    if (m_pPage != NULL)
        SetFontSpans();
}

// Compares each word's measured width with its box. Words of one span should differ from their
// boxes by a like ratio; where one strays from the running mean by more than 0.35, a new span
// begins. With ratios 0.10 and 0.14 the mean is 0.12, so 0.60 starts a new span (0.48 away) and
// 0.45 does not (0.33 away).
void CMediaAdaptorNLM::SetFontSpans()
{
    if (m_pPage == NULL)
        return;
    // The view's device context (the screen's without a view), with no
    // font selected into it.
    stored::CScopedWindowDC view(stored::ViewWindowOf(GetDocument()));
    CDC* pDC = view.Get();
    if (pDC == NULL)
        return;
    int nResolution = CEventListener::GetScreenResolution().cx;
    CSpanFont* pPrevSpan = NULL;
    CIDEGLeafTextNLM* pPrevLeaf = NULL;
    double sum = 0;
    int nCount = 0;
    // Called for the words in document order; the previous span and leaf, the sum and the count
    // carry over from call to call.
    auto measure = [&](CIDEGLeafTextNLM* pWord) {
        CSpanFont* pSpan = pWord->GetSpanFont();
        if (pSpan == NULL)
            return;
        if (pSpan != pPrevSpan)
        {
            sum = 0;
            nCount = 0;
        }
        // Document units are 1440 to the inch, so a width of 720 at 96 pixels an inch is a box of
        // 48 pixels, comparable with the text extent.
        int nBox = MulDiv(pWord->GetDocumentRect().Width(), nResolution, 1440);
        const char* text = pWord->GetText();
        // A word without width or text gives no ratio: it neither starts a
        // span nor moves the running mean.
        if (nBox > 0 && text != NULL && *text != '\0')
        {
            double ratio = (double)pDC->GetTextExtent(text, (int)strlen(text)).cx / nBox - 1;
            // The count is tested first: it guards the division and lets the first word of a span
            // set the mean.
            if (nCount != 0 && pPrevLeaf != NULL && fabs(ratio - sum / nCount) > 0.35)
            {
                CSpanFont* pNew = new CSpanFont(pSpan);
                CMark* pEnd = pSpan->GetEnd();
                // The new span takes over the old one's end, so this must come before the old span
                // is shortened.
                pNew->Move(pWord, 0, pEnd->GetNode(), pEnd->GetOffset());
                const char* previous = pPrevLeaf->GetText();
                // The old span now ends behind the last character of the previous word. From here
                // on GetSpanFont() finds the new span for the words that follow.
                pSpan->Move(pSpan->GetStart()->GetNode(), pSpan->GetStart()->GetOffset(), pPrevLeaf,
                            previous != NULL ? (int)strlen(previous) : 0);
                // The new span belongs to the covering span's layer, as a
                // part of this page's build.
                pNew->Attach();
                m_pBuilt->Add(pNew);
                pSpan = pNew;
                // The word that caused the split becomes the first of the new mean.
                sum = 0;
                nCount = 0;
            }
            nCount++;
            sum += ratio;
        }
        // Set even for a word that gave no ratio, so that a span cut at the next word ends right
        // before it.
        pPrevLeaf = pWord;
        pPrevSpan = pSpan;
    };
    stored::ForEachLeaf<CIDEGLeafTextNLM>(m_pPage->First(), m_pPage->Last(), measure);
}

// Fetches the page's thumbnail if the page is to be reformatted or has none yet. m_bThumbnail
// tells FormatAfter() that there is a new tile to draw.
BOOL CMediaAdaptorNLM::FormatBefore(CIDEG*, CGraphicsContext*)
{
    m_bThumbnail = FALSE;
    if (m_pPage == NULL || (!m_pPage->GetReformatFlag() && m_pPage->GetThumbnail() != NULL))
        return FALSE;
    // Never a claim: the format of the pages goes on whatever happens here.
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return FALSE;
    CQuire* pCopy = pDoc->GetWorkingCopy();
    CDIB* pThumbnail = NULL;
    HGLOBAL hThumbnail = NULL;
    if (pCopy != NULL && pCopy->GetThumbnailHDIB(&hThumbnail, (int)m_pPage->GetPageNumber()) == 0 &&
        hThumbnail != NULL)
    {
        pThumbnail = new CDIB((void*)hThumbnail);
        // An image that could not be read counts as no thumbnail.
        if (pThumbnail->m_lpBits == NULL)
        {
            delete pThumbnail;
            pThumbnail = NULL;
        }
    }
    // The memory is released whether or not an image was made of it, so the CDIB must not depend
    // on the handle.
    if (hThumbnail != NULL)
        ::GlobalFree(hThumbnail);
    // Also called with NULL, so that an outdated thumbnail does not stay on the page.
    m_pPage->SetThumbnail(pThumbnail);
    m_bThumbnail = TRUE;
    return FALSE;
}

// Draws the thumbnail onto a tile of 100 by 100 pixels and puts it into the page bar's image list.
// Clearing the flag early makes this happen once for each fetch, even if a later step gives up.
BOOL CMediaAdaptorNLM::FormatAfter(CIDEG*, CGraphicsContext*)
{
    if (!m_bThumbnail || m_pPage == NULL)
        return FALSE;
    m_bThumbnail = FALSE;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL)
        return FALSE;
    // Without a page bar there is no tile to place.
    CImageList* pList = pDoc->GetThumbnailList();
    if (pList == NULL)
        return FALSE;
    CDIB tile(100, 100, 24);
    if (tile.m_lpBits == NULL)
        return FALSE;
    // Each colour byte becomes 100, a dark grey. The size is taken from the bytes per line, which
    // include the padding of each row.
    memset(tile.m_lpBits, 100, (size_t)tile.GetBytesPerLine() * 100);
    CDIB* pThumbnail = m_pPage->GetThumbnail();
    if (pThumbnail != NULL)
    {
        // Centred; a thumbnail larger than the tile is cut to it.
        int w = pThumbnail->GetWidth(), h = pThumbnail->GetHeight();
        // A thumbnail of 60 by 80 is placed from (20, 10) to (80, 90). One 140 wide runs from -20
        // to 120, and the parts outside the tile are cut off.
        RECT place = { (100 - w) / 2, (100 - h) / 2, (100 - w) / 2 + w, (100 - h) / 2 + h };
        tile.ReplaceSubImage(place, pThumbnail, 0);
    }
    CBitmap* pBitmap = NULL;
    {
        // The inner block gives the device context back as soon as the bitmap is made.
        stored::CScopedWindowDC main(stored::MainWindow());
        if (main.Get() != NULL)
            pBitmap = tile.CreateDDB(main.Get());
    }
    if (pBitmap != NULL)
    {
        // Images count from 0 and pages from 1. The image list makes its own copy, so the bitmap
        // can be deleted at once.
        pList->Replace((int)m_pPage->GetPageNumber() - 1, pBitmap, NULL);
        delete pBitmap;
        pDoc->InvalidatePageBar();
    }
    return FALSE;
}
