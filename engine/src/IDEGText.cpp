// Word leaves and the stand-in leaf of unknown content.
#include "Engine.h"
#include "ClassLib.h"
#include "PhaseWalk.h"
#include "SpanFont.h"

#include <mbstring.h>

// Word leaves keep their text as a list of strings whose head is the text in force. SetText() puts
// a new string at the head and leaves the earlier ones behind it, while splitting, joining and
// storing work on the same list. In the NLM leaf, FormatNodeContent() must run before painting,
// since it works out the anchor that PaintNodeContent() draws at, and CBCopyNodeContent() gathers
// the selected words as plain text and paints through the same path. The unknown leaf has no
// content of its own: it is tied in both directions to the adaptor that holds the content.
IMPLEMENT_SERIAL(CIDEGLeafText, CIDEGLeaf, 1)
IMPLEMENT_SERIAL(CIDEGLeafTextNLM, CIDEGLeafText, 1)
IMPLEMENT_SERIAL(CIDEGLeafUnknown, CIDEGLeaf, 1)

// A map that adds nothing leaves the framework's ThisClass unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_MESSAGE_MAP(CIDEGLeafText, CIDEGLeaf)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIDEGLeafTextNLM, CIDEGLeafText)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIDEGLeafUnknown, CIDEGLeaf)
END_MESSAGE_MAP()
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------
// CIDEGLeafText

CIDEGLeafText::CIDEGLeafText()
    : m_dwTextState(0)
{
}

// A null text leaves the list empty, while an empty string becomes one empty entry. Size() is 0
// for both, but GetText() returns NULL for the first and an empty string for the second.
CIDEGLeafText::CIDEGLeafText(const char* name, const char* text, CAttributes* pAttrs)
    : CIDEGLeaf(name, pAttrs), m_dwTextState(0)
{
    if (text != NULL)
        m_texts.AddHead(text);
}

// Strings are appended in their order, so the copy has the same head and therefore the same text
// in force.
CIDEGLeafText::CIDEGLeafText(const CIDEGLeafText& other)
    : CIDEGLeaf(other), m_dwTextState(other.m_dwTextState)
{
    POSITION pos = other.m_texts.GetHeadPosition();
    while (pos != NULL)
        m_texts.AddTail(other.m_texts.GetNext(pos));
}

CIDEGLeafText::~CIDEGLeafText()
{
    m_texts.RemoveAll();
    // Rule f: the undo records that correct this word go with it.
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        while (pDoc->RemoveUndo(this))
            ;
}

// The pointer leads into the head string and lasts until the list changes. A clipped word answers
// NULL although its strings are still there, so callers must test the result; Size() and GetName()
// do not look at the clipping.
const char* CIDEGLeafText::GetText()
{
    if (m_dwClipped || m_texts.IsEmpty())
        return NULL;
    return m_texts.GetHead();
}

// Moves a string to the front instead of overwriting. From "teh", setting "the" gives "the",
// "teh"; setting "teh" again gives "teh", "the", with no duplicate. Null counts as an empty
// string.
void CIDEGLeafText::SetText(const char* text)
{
    // A copy first: text may be one of this leaf's own strings, which the
    // removal below would free.
    CString copy(text != NULL ? text : "");
    POSITION pos = m_texts.Find(copy);
    if (pos != NULL)
        m_texts.RemoveAt(pos);
    m_texts.AddHead(copy);
    // The state belongs to the text in force, so it starts again at 0 even when the same text is
    // set.
    m_dwTextState = 0;
}

// The length is in bytes, the unit of mark offsets: a double-byte character counts as two.
int CIDEGLeafText::Size()
{
    return m_texts.IsEmpty() ? 0 : m_texts.GetHead().GetLength();
}

// A word is hit as a whole: the answer is its start or its end, not an offset inside. For a word
// of 4 bytes, x = -3 gives 0 and x = 1 gives 4.
int CIDEGLeafText::SubElementHit(int x)
{
    int nSize = Size();
    if (nSize <= 0)
        return nSize;
    return x <= 0 ? 0 : nSize;
}

BOOL CIDEGLeafText::ContainsText()
{
    return TRUE;
}

// The name of a word is its text with markup characters escaped, so a<b reads a&lt;b. Bytes can be
// tested singly because trail bytes in the Windows double-byte code pages start at 0x40, above
// these four characters.
CString CIDEGLeafText::GetName()
{
    CString escaped;
    const char* text = m_texts.IsEmpty() ? "" : (const char*)m_texts.GetHead();
    for (const char* p = text; *p != '\0'; p++)
    {
        switch (*p)
        {
        case '"': escaped += "&quot;"; break;
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += *p; break;
        }
    }
    return escaped;
}

// Without case matching just the leaf's own text is lowered here, so the caller must pass word in
// lower case already. A clipped or empty leaf is compared as an empty string.
BOOL CIDEGLeafText::Matches(const CString& word, int nMatchCase, int nWholeWord)
{
    const char* current = GetText();
    CString copy(current != NULL ? current : "");
    if (!nMatchCase)
        copy.MakeLower();
    // The multibyte functions compare whole characters, so a trail byte is not taken for a
    // character of its own.
    if (nWholeWord)
        return _mbscmp((const unsigned char*)(LPCSTR)copy, (const unsigned char*)(LPCSTR)word) == 0;
    return _mbsstr((const unsigned char*)(LPCSTR)copy, (const unsigned char*)(LPCSTR)word) != NULL;
}

// Moves characters from the end of left to right until their widths stand as the two rectangles
// do, so both rectangles must be set before the call. With 10 units a character, own width 40 and
// new width 20, "abcdef" stops at "abcd" (40) and "ef" (20), since 20 >= 40 * 20 / 40.
void CIDEGLeafText::SplitNodeContent(UINT, int, CIDEG* pNewNode)
{
    CIDEGLeafText* pNew = KindOf<CIDEGLeafText>(pNewNode);
    if (pNew == NULL)
        return;
    CString left(m_texts.IsEmpty() ? "" : (LPCSTR)m_texts.GetHead());
    CString right;
    // Divided in the proportion of the two rectangles, measured in the
    // default font of the main window.
    CWnd* pMain = AfxGetMainWnd();
    HWND hWnd = pMain != NULL ? pMain->GetSafeHwnd() : NULL;
    HDC hDC = ::GetDC(hWnd);
    int nNewWidth = pNew->GetDocumentRect().Width();
    int nOwnWidth = m_rectDocument.Width();
    while (!left.IsEmpty())
    {
        SIZE leftSize = {0, 0}, rightSize = {0, 0};
        ::GetTextExtentPoint32A(hDC, left, left.GetLength(), &leftSize);
        ::GetTextExtentPoint32A(hDC, right, right.GetLength(), &rightSize);
        // With an own width of 0 MulDiv() returns -1, so the loop ends in its first round and the
        // text stays undivided.
        if (rightSize.cx >= MulDiv(leftSize.cx, nNewWidth, nOwnWidth))
            break;
        // The last character moves over whole, even when it takes two bytes.
        const unsigned char* pStart = (const unsigned char*)(LPCSTR)left;
        const unsigned char* pLast = _mbsdec(pStart, pStart + left.GetLength());
        int nCut = pLast != NULL ? (int)(pLast - pStart) : 0;
        right = left.Mid(nCut) + right;
        left = left.Left(nCut);
    }
    ::ReleaseDC(hWnd, hDC);
    // SetText() puts the left part in front of the undivided word, which stays in the list as an
    // earlier string.
    SetText(left);
    pNew->SetText(right);
}

// The other leaf's current text is joined to every string of this list, so the earlier strings
// cover the joined word too. Joining "bar" to "foo" gives "foobar" with nFlag 0 and "barfoo"
// otherwise.
void CIDEGLeafText::JoinNodeContent(CIDEG* pOther, int nFlag)
{
    CIDEGLeafText* pText = KindOf<CIDEGLeafText>(pOther);
    if (pText == NULL || pText->m_texts.IsEmpty())
        return;
    CString other = pText->m_texts.GetHead();
    if (other.IsEmpty())
        return;
    POSITION pos = m_texts.GetHeadPosition();
    while (pos != NULL)
    {
        CString& text = m_texts.GetNext(pos);
        text = nFlag ? other + text : text + other;
    }
}

// The text entries are added to the base class's menu; if the resource is not found, that menu is
// returned as it is. The switch must come before the lookup, because AfxGetResourceHandle() is
// asked while it is in force.
CIDEGINodeMenu* CIDEGLeafText::GetMenuPopupIDEG()
{
    CIDEGINodeMenu* pMenu = CIDEGLeaf::GetMenuPopupIDEG();
    CCodexResourceSwitch resources(RUNTIME_CLASS(CIDEGLeafText));
    if (::FindResourceA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_TEXT_POPUP), RT_MENU) == NULL)
        return pMenu;
    return LoadMenu(IDR_TEXT_POPUP, pMenu);
}

// Reading must follow the order of writing: base part, strings from head to tail, then the state.
// Appending on load brings the text in force back to the head.
void CIDEGLeafText::Serialize(CArchive& ar)
{
    CIDEGLeaf::Serialize(ar);
    // The string list's form: the count, then each string.
    if (ar.IsStoring())
    {
        ar.WriteCount((DWORD)m_texts.GetCount());
        POSITION pos = m_texts.GetHeadPosition();
        while (pos != NULL)
            ar << m_texts.GetNext(pos);
        ar << (DWORD)m_dwTextState;
    }
    else
    {
        m_texts.RemoveAll();
        DWORD nCount = ar.ReadCount();
        while (nCount--)
        {
            CString text;
            ar >> text;
            m_texts.AddTail(text);
        }
        ar >> m_dwTextState;
    }
}

// ---------------------------------------------------------------------------
// CIDEGLeafTextNLM

CIDEGLeafTextNLM::CIDEGLeafTextNLM()
    : m_nTextX(0), m_nTextY(0)
{
}

CIDEGLeafTextNLM::CIDEGLeafTextNLM(const char* name, const char* text, CAttributes* pAttrs)
    : CIDEGLeafText(name, text, pAttrs), m_nTextX(0), m_nTextY(0)
{
}

CIDEGLeafTextNLM::CIDEGLeafTextNLM(const CIDEGLeafTextNLM& other)
    : CIDEGLeafText(other), m_nTextX(other.m_nTextX), m_nTextY(other.m_nTextY)
{
}

CIDEGLeafTextNLM::~CIDEGLeafTextNLM()
{
}

// Climbs from the word through its ancestors and takes the first font span in their active lists
// that covers the word, so a span held by a nearer node wins over one held further up.
CSpanFont* CIDEGLeafTextNLM::GetSpanFont()
{
    for (CIDEG* pNode = this; pNode != NULL; pNode = pNode->GetParent())
    {
        POSITION pos = pNode->GetActive().GetHeadPosition();
        while (pos != NULL)
        {
            CSpanFont* pFont = KindOf<CSpanFont>(pNode->GetActive().GetNext(pos));
            if (pFont != NULL && pFont->IsInside(this, 0, 0))
                return pFont;
        }
    }
    return NULL;
}

// Stretches the word's device rectangle to the full height of its line, or to the full width for
// upright text, and sets the corner where the text starts. The parent's bounding box must be known
// by then; a word without a parent uses its own rectangle.
int CIDEGLeafTextNLM::FormatNodeContent(CGraphicsContext* pContext)
{
    if (m_dwClipped)
        return 0;
    CRect line = m_pParent != NULL ? m_pParent->GetBoundingBox() : m_rectDevice;
    // A word that no font span covers reads as unrotated text.
    CSpanFont* pFont = GetSpanFont();
    int nAngle = (pFont != NULL ? pFont->GetEscapement() : 0) + pContext->m_nRotation;
    // Brings the angle, in tenths of a degree, into 0 to 3599, since % keeps the sign: -900
    // becomes 2700, and 2700 + 1800 = 4500 becomes 900.
    nAngle = ((nAngle % 3600) + 3600) % 3600;
    switch (nAngle)
    {
    // Text turned by 90 degrees reads upwards, so it starts at the bottom of the word and the
    // line's sides bound it.
    case 900:
        m_rectDevice.left = line.left;
        m_rectDevice.right = line.right;
        m_nTextX = line.left;
        m_nTextY = m_rectDevice.bottom;
        break;
    case 1800:
        m_rectDevice.top = line.top;
        m_rectDevice.bottom = line.bottom;
        m_nTextX = m_rectDevice.right;
        m_nTextY = line.bottom;
        break;
    case 2700:
        m_rectDevice.left = line.left;
        m_rectDevice.right = line.right;
        m_nTextX = line.right;
        m_nTextY = m_rectDevice.top;
        break;
    // Unrotated text and angles that are no quarter turn both come here.
    default:
        m_rectDevice.top = line.top;
        m_rectDevice.bottom = line.bottom;
        m_nTextX = m_rectDevice.left;
        m_nTextY = line.top;
        break;
    }
    return 0;
}

// Clipping merely hides the text until this point. On commit the strings themselves are deleted,
// so the word cannot be brought back from this leaf.
int CIDEGLeafTextNLM::CommitNodeContent(CGraphicsContext*)
{
    if (m_dwClipped)
        m_texts.RemoveAll();
    return 0;
}

void CIDEGLeafTextNLM::PaintNodeContent(CDC* pDC, CGraphicsContext* pContext)
{
    const char* text = GetText();
    if (pDC == NULL || text == NULL || !(pContext->m_nDisplay & 2))
        return;
    pDC->TextOut(m_nTextX, m_nTextY, text, (int)strlen(text));
}

// Two lines "one two" and "three" give "one two ", a line feed, then "three ". A change of parent
// from the previous leaf marks the start of a line.
void CIDEGLeafTextNLM::CBCopyNodeContent(CRect&, CRect&, CString& text, CMetaFileDC&,
                                         CDC* pDC, CGraphicsContext* pContext,
                                         CContextListener* pSelection)
{
    if (pSelection == NULL)
        return;
    if (!pSelection->IsAttached())
        pSelection->Attach();
    if (pSelection->IsInside(this, 0, 1))
    {
        // A line feed before each word that begins a line (the first word of
        // the document has nothing before it), a space after every word.
        CIDEGLeaf* pPrev = Prev();
        if (pPrev != NULL && pPrev->GetParent() != GetParent())
            text += (char)10;
        const char* current = GetText();
        if (current != NULL)
            text += current;
        text += (char)32;
    }
    PaintNodeContent(pDC, pContext);
    if (pSelection->IsAttached())
        pSelection->Remove();
}

// ---------------------------------------------------------------------------
// CIDEGLeafUnknown

CIDEGLeafUnknown::CIDEGLeafUnknown()
    : CIDEGLeaf("IDEGMEDIAADAPTOR", NULL), m_pAdaptor(NULL)
{
}

// The pointer starts as NULL and goes through SetAdaptor(), so that the adaptor is linked to the
// new leaf as well. Were it copied directly, the adaptor would not know this leaf.
CIDEGLeafUnknown::CIDEGLeafUnknown(const CIDEGLeafUnknown& other)
    : CIDEGLeaf(other), m_pAdaptor(NULL)
{
    SetAdaptor(other.m_pAdaptor);
}

CIDEGLeafUnknown::~CIDEGLeafUnknown()
{
}

// Keeps pointer and link in step: the old adaptor is unlinked before the new one is linked.
// Setting the same adaptor again does nothing, which avoids a second link, and NULL detaches the
// leaf.
void CIDEGLeafUnknown::SetAdaptor(CMediaAdaptorUnknown* pAdaptor)
{
    if (pAdaptor == m_pAdaptor)
        return;
    if (m_pAdaptor != NULL)
        m_pAdaptor->UnlinkNode(this);
    m_pAdaptor = pAdaptor;
    if (pAdaptor != NULL)
        pAdaptor->LinkNode(this);
}

// Saving a page reaches the kept element through this. The result is NULL once the adaptor has
// gone, and callers have to allow for that.
CMediaAdaptor* CIDEGLeafUnknown::GetMediaAdaptor()
{
    return m_pAdaptor;
}

// Pointers are merely compared here, so it does not matter that the behaviour may be partly
// destroyed.
void CIDEGLeafUnknown::ForgetBehavior(CBehavior* pBehavior)
{
    if ((CBehavior*)m_pAdaptor == pBehavior)
        m_pAdaptor = NULL;
    CIDEGLeaf::ForgetBehavior(pBehavior);
}
