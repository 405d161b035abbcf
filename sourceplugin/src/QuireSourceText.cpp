// Reading a page's XML for the engine: the font table, the span fonts, one
// region record per image, table, text division and media adaptor, and the
// text divisions' paragraphs, lines and characters.
//
// Rectangles in the page XML are in twips, each relative to its parent
// element's (the page's to the root); regions and characters are handed
// over in pixels on the page, at 300 dpi for text and line art and at 150
// for pictures.
#include "QuireSource.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// Largest coordinate (and size) taken from the page XML: 1000 inches. A
// rectangle beyond it counts as missing.
const int kMaxTwips = 1440 * 1000;

// A null node simply fails the test, so the result of FirstChild or GetHead can be passed in
// unchecked. The comparison is exact, case included.
BOOL IsTag(CQuireXMLNode* node, const char* tag)
{
    return node != NULL && node->GetTag() == tag;
}

// Looks at direct children only, in document order, and returns a pointer into the tree, so the
// result lasts no longer than the tree does. The node itself must not be null.
CQuireXMLNode* FirstChild(CQuireXMLNode* node, const char* tag)
{
    CListQuireXMLNode* children = node->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (IsTag(child, tag))
            return child;
    }
    return NULL;
}

// Decimal text: optional sign and digits, saturating.
int Decimal(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    // Accumulated in 64 bits so that a value past the int range can still be recognised at the
    // end.
    long long v = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Once v has reached ten digits' worth, further digits are consumed but dropped. v
        // therefore stays below 100000000000, far from overflowing, yet is already beyond INT_MAX
        // and saturates below.
        if (v < 10000000000LL)
            v = v * 10 + (*p - '0');
        p++;
    }
    if (negative)
        v = -v;
    // "12]" gives 12, text without digits gives 0, and "-99999999999" gives INT_MIN.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// The bounds must themselves fit an int and lo must not exceed hi, since the result is cast
// without another check.
int Clamp(long long v, long long lo, long long hi)
{
    return (int)(v < lo ? lo : v > hi ? hi : v);
}

BYTE ToByte(int v) { return (BYTE)Clamp(v, 0, 255); }

// TwipsToPixels returns its signed result as unsigned; the cast back restores negative values. At
// 300 dpi, 720 twips give 150 and -720 give -150.
int Pixels(long long twips, float dpi)
{
    return (int)ESOURCE_QUIRE::TwipsToPixels(Clamp(twips, INT_MIN, INT_MAX), dpi);
}

// Character boxes are stored in shorts. At 300 dpi a coordinate past 32767 pixels, about 109
// inches, stays at that limit instead of wrapping to a negative position.
short Pixels16(long long twips)
{
    return (short)Clamp(Pixels(twips, 300), SHRT_MIN, SHRT_MAX);
}

// An integer attribute, or dflt when absent.
int IntAttr(CQuireXMLNode* node, const char* name, int dflt)
{
    int v;
    return node->GetAttr(name, v) ? v : dflt;
}

// The number of a path step (DIV[n]): the path's first segment of that
// name; -1 when there is none or it has no number.
int PathStep(const CString& path, const char* name)
{
    // In "DIV[0]/P[2]/LINE[5]" the name "LINE" yields 5 and "WORD" yields -1. Leading and doubled
    // slashes are skipped.
    const char* p = path;
    size_t n = std::strlen(name);
    while (*p != 0)
    {
        while (*p == '/')
            p++;
        const char* end = p;
        while (*end != 0 && *end != '/')
            end++;
        // The bracket must follow the name directly, so "P" does not match "PAGE[1]". The length
        // test also demands at least one character after the bracket, which keeps the read below
        // within the segment.
        if ((size_t)(end - p) > n + 1 && std::strncmp(p, name, n) == 0 && p[n] == '[')
        {
            const char* digits = p + n + 1;
            // A bracket without a digit ends the search with -1, even if a later segment has the
            // same name. A segment with no bracket at all is merely passed over.
            if (*digits < '0' || *digits > '9')
                return -1;
            // Decimal stops at the closing bracket.
            return Decimal(digits);
        }
        p = end;
    }
    return -1;
}

// Turns text in the system's ANSI code page into UTF-16 units. The count can be smaller than the
// byte count, as with double-byte characters, so callers must size buffers from this result and
// not from the string's length. Empty text and a failed conversion both give an empty vector.
std::vector<WCHAR> Characters(const CString& text)
{
    std::vector<WCHAR> out;
    int length = text.GetLength();
    if (length == 0)
        return out;
    // The first call only measures. Because the length is passed explicitly, no terminating zero
    // is counted or written.
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, NULL, 0);
    if (n <= 0)
        return out;
    out.resize((size_t)n);
    MultiByteToWideChar(CP_ACP, 0, text, length, out.data(), n);
    return out;
}

// A region's type: TYPE, or the older attribute named after the element
// (DIV="3101", IMG="3104").
BOOL RegionType(CQuireXMLNode* node, unsigned& type)
{
    // The second lookup uses the element's own tag as the attribute name, so one function serves
    // DIV, IMG and TABLE alike. The type is meaningful only when the result is true.
    return node->GetAttr("TYPE", type) || node->GetAttr(node->GetTag(), type);
}

// Marks of a span: a start step left out starts at the level's beginning,
// an end step left out (-1, the largest unsigned) runs to its end.
unsigned StartStep(int v) { return v < 0 ? 0u : (unsigned)v; }
}

// ---------------------------------------------------------------------------
// SpanFont

SpanFont::SpanFont()
    : id(-1), size(-1), bold(-1), italic(-1), underline(-1), subscript(-1), superscript(-1),
      startDivision(-1), endDivision(-1), startParagraph(-1), endParagraph(-1), startLine(-1),
      endLine(-1), startWord(-1), endWord(-1)
{
}

void SpanFont::SetStart(int division, int paragraph, int line, int word)
{
    startDivision = division;
    startParagraph = paragraph;
    startLine = line;
    startWord = word;
}

void SpanFont::SetEnd(int division, int paragraph, int line, int word)
{
    endDivision = division;
    endParagraph = paragraph;
    endLine = line;
    endWord = word;
}

// Places a word's position relative to the span, comparing division, paragraph, line and word in
// that order, with both ends included. A span from DIV[0]/P[1] to DIV[0]/P[1] has the start
// 0,1,0,0 and the end 0,1,max,max: position 0,1,3,7 is INSIDE, 0,2,0,0 is AFTER and 0,0,9,9 is
// BEFORE.
int SpanFont::Compare(unsigned division, unsigned paragraph, unsigned line, unsigned word) const
{
    const unsigned at[4] = { division, paragraph, line, word };
    const unsigned from[4] = { StartStep(startDivision), StartStep(startParagraph),
                               StartStep(startLine), StartStep(startWord) };
    // The cast turns a missing step's -1 into the largest unsigned value, which is why the whole
    // comparison is done in unsigned.
    const unsigned to[4] = { (unsigned)endDivision, (unsigned)endParagraph, (unsigned)endLine,
                             (unsigned)endWord };
    // The first step that differs decides. When it is greater than the start's, later steps no
    // longer matter, so the loop ends and the end mark is looked at.
    for (int i = 0; i < 4; i++)
        if (at[i] != from[i])
        {
            if (at[i] < from[i])
                return BEFORE;
            break;
        }
    for (int i = 0; i < 4; i++)
        if (at[i] != to[i])
            return at[i] > to[i] ? AFTER : INSIDE;
    // Every step equals the end mark's, and the word named by the end mark still belongs to the
    // span.
    return INSIDE;
}

// ---------------------------------------------------------------------------
// Conversions

unsigned ESOURCE_QUIRE::TwipsToPixels(int twips, float dpi)
{
    // In double precision: exact for every integer dpi, so halves round
    // up as they should.
    double v = (double)twips * (double)dpi / 1440.0;
    // Rounds to nearest with halves going towards positive infinity, for negative values too. At
    // 300 dpi, 12 twips are 2.5 pixels and give 3, while -12 twips are -2.5 and give -2.
    double f = std::floor(v);
    if (v - f >= 0.5)
        f += 1.0;
    // Limited while still a double, because converting an out-of-range double to int is undefined.
    if (f > (double)INT_MAX)
        f = (double)INT_MAX;
    if (f < (double)INT_MIN)
        f = (double)INT_MIN;
    // A negative result travels through the unsigned return type; callers have to cast it back to
    // int, as Pixels does.
    return (unsigned)(int)f;
}

// The strings are RTF's paragraph alignment control words without the backslash. Null, "ql" and
// unknown text all mean left; a paragraph with no ALIGN at all does not come here and gets
// PARA_NONE.
PARA_ALIGN ESOURCE_QUIRE::MapAlignmentStringToEnum(const char* text)
{
    if (text == NULL)
        return PARA_LEFT;
    if (std::strcmp(text, "qr") == 0)
        return PARA_RIGHT;
    if (std::strcmp(text, "qj") == 0)
        return PARA_JUSTIFY;
    if (std::strcmp(text, "qc") == 0)
        return PARA_CENTER;
    return PARA_LEFT;
}

// Takes either a RECT element or an element with a RECT child. On failure *rect is left untouched,
// which ReadPageNode relies on to keep its zero origin.
ESTATUS ESOURCE_QUIRE::ReadRect(CQuireXMLNode* node, RECT* rect)
{
    if (node == NULL || rect == NULL)
        return ZETA_E_NOTHING;
    CQuireXMLNode* r = IsTag(node, "RECT") ? node : FirstChild(node, "RECT");
    int x, y, width, height;
    if (r == NULL || !r->GetAttr("X", x) || !r->GetAttr("Y", y) || !r->GetAttr("WIDTH", width)
        || !r->GetAttr("HEIGHT", height))
        return ZETA_E_NOTHING;
    // Negative positions and empty rectangles are accepted, negative sizes are not. The limits
    // also keep x + width and y + height at 2880000 or less, so the sums below cannot overflow.
    if (x < -kMaxTwips || x > kMaxTwips || y < -kMaxTwips || y > kMaxTwips || width < 0
        || width > kMaxTwips || height < 0 || height > kMaxTwips)
        return ZETA_E_NOTHING;
    rect->left = x;
    rect->top = y;
    rect->right = x + width;
    rect->bottom = y + height;
    return ZETA_OK;
}

// ---------------------------------------------------------------------------
// The page

void ESOURCE_QUIRE::ResetPositions()
{
    // These counters are the current word's position, which CoveringSpan compares with the span
    // marks, so they must start at zero for the marks' numbering to fit.
    m_nDivision = m_nParagraph = m_nLine = m_nWord = 0;
    m_nSpanFont = 0;
    // The remembered position points into the span list and would be meaningless for another
    // page's spans.
    m_spanPosition = NULL;
    m_pageOrigin.x = m_pageOrigin.y = 0;
    m_textOrigin = m_pageOrigin;
}

// Reads one page into the font table, the span list and the region list. A page that can't be
// fetched, has another root element or is empty counts as success with nothing added;
// ZETA_E_NOTHING means that the document has children but its last PAGE, if it has one, yielded
// nothing.
ESTATUS ESOURCE_QUIRE::ReadRegions(unsigned page)
{
    CQuireXMLRoot* tree = NULL;
    UINT code = m_document.GetPage((int)page, &tree);
    if (code != QUIRE_OK || tree == NULL)
    {
        delete tree;
        return ZETA_OK;
    }
    CQuireXMLNode* document = tree->GetDocument();
    if (document->GetTag().CompareNoCase("NETLEAF") != 0 || document->CountChildren() == 0)
    {
        delete tree;
        return ZETA_OK;
    }
    ESTATUS last = ZETA_E_NOTHING;
    // Children are handled in document order. Text stores take the font table pointer and language
    // current when they are built, so a FONTTABLE has to precede the PAGE that uses it.
    CListQuireXMLNode* children = document->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (IsTag(child, "FONTTABLE"))
            ReadFontTableNode(child);
        else if (IsTag(child, "PAGE"))
            last = ReadPageNode(child);
    }
    // Nodes belong to the tree, so it can go only after the last child has been read.
    delete tree;
    return last == ZETA_OK ? (ESTATUS)ZETA_OK : (ESTATUS)ZETA_E_NOTHING;
}

ESTATUS ESOURCE_QUIRE::ReadFontTableNode(CQuireXMLNode* node)
{
    if (node == NULL)
        return ZETA_E_NOTHING;
    // The old table goes first, and if creating the new one fails the member stays null, which
    // ReadFontNode checks for.
    EFONTTABLE::Destroy(m_pFontTable);
    // Every child is allowed for, whether or not it is a FONTDEF, plus one entry that ReadFontNode
    // keeps out of its index range.
    m_pFontTable = EFONTTABLE::Create(node->CountChildren() + 1);
    if (m_pFontTable == NULL)
        return ZETA_E_NOMEMORY;
    int lang;
    m_nLanguage = node->GetAttr("LANG", lang) ? (short)(lang & 0xFFFF) : (short)1033;
    EFONTTABLE_HEADER& header = m_pFontTable->header;
    header.version = 2;
    header.language = m_nLanguage;
    lstrcpynA(header.name, "Quire File", sizeof(header.name));
    lstrcpynA(header.versionText, "1.0", sizeof(header.versionText));
    CListQuireXMLNode* children = node->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (!IsTag(child, "FONTDEF"))
            continue;
        // Counts FONTDEF elements, including one that ReadFontNode turns down.
        header.count++;
        ReadFontNode(child);
    }
    // A language given for font 0 takes precedence over LANG in the header. m_nLanguage, which the
    // text stores are given, keeps the LANG value.
    if (header.count > 0 && m_pFontTable->entries[0].language != 0
        && m_pFontTable->entries[0].language != header.language)
        header.language = m_pFontTable->entries[0].language;
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::ReadFontNode(CQuireXMLNode* fontdef)
{
    if (fontdef == NULL || m_pFontTable == NULL || fontdef->CountChildren() == 0)
        return ZETA_E_NOTHING;
    // The entries of the fonts the table's children can define.
    const int fonts = EFONTTABLE::Capacity(m_pFontTable) - 1;
    // FONT_ID selects the entry for the elements that follow it. Anything before it goes to entry
    // 0.
    int index = 0;
    CListQuireXMLNode* children = fontdef->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        CString tag = child->GetTag();
        CString content = child->GetContent();
        if (tag == "FONT_ID")
        {
            index = Decimal(content);
            continue;
        }
        // The index comes straight from the XML. One outside the table makes the font's remaining
        // fields be skipped until another FONT_ID follows.
        if (index < 0 || index >= fonts)
            continue;
        EFONTDEF& entry = m_pFontTable->entries[index];
        // Numbers are cut to the width of their field. The name is limited to 34 characters and
        // its terminating zero.
        if (tag == "FONT_LANGUAGE")
            entry.language = (short)Decimal(content);
        else if (tag == "FONT_FAMILY")
            entry.family = (BYTE)Decimal(content);
        else if (tag == "FONT_CHARSET")
            entry.charset = (BYTE)Decimal(content);
        else if (tag == "FONT_PITCH")
            entry.pitch = (BYTE)Decimal(content);
        else if (tag == "FONT_NAME")
            lstrcpynA(entry.name, content, 35);
    }
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::ReadPageNode(CQuireXMLNode* page)
{
    if (page == NULL || page->CountChildren() == 0)
        return ZETA_E_NOTHING;
    RECT origin = { 0, 0, 0, 0 };
    CListQuireXMLNode* children = page->GetChildren();
    // A first pass collects the page's rectangle and the spans, because both are needed while the
    // text divisions are read and may stand after them in the XML.
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (IsTag(child, "RECT"))
            ReadRect(child, &origin);
        else if (IsTag(child, "SPANFONT"))
        {
            SpanFont* span = ReadSpanFontNode(child);
            if (span != NULL)
                m_spanFonts.AddTail(span);
        }
    }
    // Kept in twips for TextStoreFromNode, which places the characters; the regions get the same
    // origin through the parameter of ReadRegion.
    m_pageOrigin.x = origin.left;
    m_pageOrigin.y = origin.top;
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (IsTag(child, "SPANFONT"))
            continue;
        // Elements that are not regions, the page's own RECT among them, come back as NULL and add
        // nothing.
        rnode* record = ReadRegion(child, &origin);
        if (record != NULL)
            m_regions.AddTail(record);
    }
    return ZETA_OK;
}

// ---------------------------------------------------------------------------
// Regions

rnode* ESOURCE_QUIRE::NewRegion(int type, const RECT& twips, const RECT& origin, int dpi,
                                ETEXT_STORE* text)
{
    // Returns NULL when memory runs out, and then the text store still belongs to the caller.
    rnode* record = new (std::nothrow) rnode;
    if (record == NULL)
        return NULL;
    // Fields not set below are handed over as zero.
    std::memset(record, 0, sizeof(*record));
    // The image store goes with every region; only a text region with a store has the second slot
    // in use.
    record->count = text != NULL ? 2 : 1;
    record->stores[0] = m_pImageStore;
    record->stores[1] = text;
    record->type = type;
    // Origin and offset are added in twips and rounded once. At 300 dpi, 3 + 3 twips are 1.25
    // pixels and give 1, whereas rounding each 3 on its own would give 1 + 1 = 2.
    record->left = Pixels((long long)origin.left + twips.left, (float)dpi);
    record->top = Pixels((long long)origin.top + twips.top, (float)dpi);
    record->right = Pixels((long long)origin.left + twips.right, (float)dpi);
    record->bottom = Pixels((long long)origin.top + twips.bottom, (float)dpi);
    record->resolution = dpi;
    return record;
}

rnode* ESOURCE_QUIRE::ReadRegion(CQuireXMLNode* node, RECT* origin)
{
    if (node == NULL || origin == NULL)
        return NULL;
    if (IsTag(node, "IMG"))
        return ReadImageRegion(node, origin);
    if (IsTag(node, "TABLE"))
        return ReadTableRegion(node, origin);
    if (IsTag(node, "DIV"))
        return ReadTextRegion(node, origin);
    if (IsTag(node, "MEDIAADAPTOR"))
        return ReadMediaAdaptorNode(node, origin);
    return NULL;
}

// Type and rectangle are both required; without either there is no record. The type number is
// passed on as it stands in the XML.
rnode* ESOURCE_QUIRE::ReadImageRegion(CQuireXMLNode* node, RECT* origin)
{
    unsigned type;
    RECT rect;
    if (node == NULL || origin == NULL || !RegionType(node, type) || ReadRect(node, &rect) != ZETA_OK)
        return NULL;
    return NewRegion((int)type, rect, *origin, 150, NULL);
}

// A table is handed over like a picture, at 150 dpi and without a text store. Its type may come
// from TYPE or from an attribute named TABLE.
rnode* ESOURCE_QUIRE::ReadTableRegion(CQuireXMLNode* node, RECT* origin)
{
    return ReadImageRegion(node, origin);
}

rnode* ESOURCE_QUIRE::ReadTextRegion(CQuireXMLNode* node, RECT* origin)
{
    if (node == NULL || origin == NULL)
        return NULL;
    unsigned type;
    RECT rect;
    rnode* record = NULL;
    // A division of another type or without a usable rectangle gives no region, and its paragraphs
    // are not read.
    if (RegionType(node, type) && type == QUIRE_REGION_TEXT && ReadRect(node, &rect) == ZETA_OK)
    {
        // Must run before the division counter moves on, because the words inside are matched
        // against the spans by that counter. A NULL store still gives a region, one without text.
        ETEXT_STORE* text = TextStoreFromNode(node);
        record = NewRegion(QUIRE_REGION_TEXT, rect, *origin, 300, text);
        if (record == NULL)
            delete text;
    }
    // Every division counts, as the marks' paths count them.
    m_nDivision++;
    return record;
}

rnode* ESOURCE_QUIRE::ReadLineArtRegion(CQuireXMLNode* node, RECT* origin)
{
    RECT rect;
    if (node == NULL || origin == NULL || ReadRect(node, &rect) != ZETA_OK)
        return NULL;
    unsigned type;
    // Unlike images, line art may omit TYPE; only that attribute is looked at, not one named after
    // the element.
    if (!node->GetAttr("TYPE", type))
        type = QUIRE_REGION_LINEART;
    return NewRegion((int)type, rect, *origin, 300, NULL);
}

// TYPE is not read here: the record is a bitmap region whatever the element says.
rnode* ESOURCE_QUIRE::ReadRawRegion(CQuireXMLNode* node, RECT* origin)
{
    RECT rect;
    if (node == NULL || origin == NULL || ReadRect(node, &rect) != ZETA_OK)
        return NULL;
    return NewRegion(QUIRE_REGION_BITMAP, rect, *origin, 150, NULL);
}

rnode* ESOURCE_QUIRE::ReadMediaAdaptorNode(CQuireXMLNode* node, RECT* origin)
{
    if (node == NULL)
        return NULL;
    // The element's own text names the kind of content and must match exactly. Other adaptors
    // yield no region.
    CString adaptor = node->GetContent();
    if (adaptor == "CMediaAdaptorLineArt")
        return ReadLineArtRegion(node, origin);
    if (adaptor == "CMediaAdaptorDIB")
        return ReadRawRegion(node, origin);
    return NULL;
}

// Each string is changed only if its element is present, so the caller's values serve as defaults.
// With repeated elements the last one wins.
ESTATUS ESOURCE_QUIRE::ReadLineArtOptionsNode(CQuireXMLNode* node, CString& name, CString& value)
{
    if (node == NULL)
        return ZETA_OK;
    CListQuireXMLNode* children = node->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (IsTag(child, "NAME"))
            name = child->GetContent();
        else if (IsTag(child, "VALUE"))
            value = child->GetContent();
    }
    return ZETA_OK;
}

// ---------------------------------------------------------------------------
// Text

ETEXT_STORE* ESOURCE_QUIRE::TextStoreFromNode(CQuireXMLNode* division)
{
    if (division == NULL)
        return NULL;
    ETEXT_STORE* store = new (std::nothrow) ETEXT_STORE;
    if (store == NULL)
        return NULL;
    // Source, font table and language are set before any paragraph is added, so that a store
    // returned early without text has them too.
    store->SetSource(this);
    EVALUE table((void*)m_pFontTable);
    store->Set(ZETA_VALUE_FONTTABLE, table);
    store->SetLanguage(m_nLanguage);
    RECT rect;
    if (ReadRect(division, &rect) != ZETA_OK || division->CountChildren() == 0)
        return store;
    // Still in twips: rounding waits until each word's edge is known on the page. With the page at
    // 100 and the division at 200, paragraphs are placed from 300.
    m_textOrigin.x = m_pageOrigin.x + rect.left;
    m_textOrigin.y = m_pageOrigin.y + rect.top;
    // Paragraph steps in the marks are counted within their division.
    m_nParagraph = 0;
    CListQuireXMLNode* children = division->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (!IsTag(child, "P"))
            continue;
        ETEXTPAR* paragraph = ReadParagraphNode(child);
        if (paragraph != NULL)
            store->AddParagraph(paragraph);
    }
    return store;
}

ETEXTPAR* ESOURCE_QUIRE::ReadParagraphNode(CQuireXMLNode* p)
{
    if (p == NULL)
        return NULL;
    ETEXTPAR* paragraph = new (std::nothrow) ETEXTPAR;
    if (paragraph == NULL)
        return NULL;
    // Lengths are stored in pixels at 300 dpi, while counts, flags, the font id and the point size
    // are taken over unconverted.
    EPARA_FORMAT& f = paragraph->Format();
    CString align;
    f.align = p->GetAttr("ALIGN", align) ? MapAlignmentStringToEnum(align) : PARA_NONE;
    f.blockBottom = Pixels(IntAttr(p, "BLOCK_BOTTOM", 0), 300);
    f.blockLeft = Pixels(IntAttr(p, "BLOCK_LEFT", 0), 300);
    // The misspelt form stands in for a missing BLOCK_RIGHT.
    f.blockRight = Pixels(IntAttr(p, "BLOCK_RIGHT", IntAttr(p, "BLOGK_RIGHT", 0)), 300);
    f.blockTop = Pixels(IntAttr(p, "BLOCK_TOP", 0), 300);
    f.definiteBreak = IntAttr(p, "DEFINITE_BREAK", 0);
    f.enhancement = IntAttr(p, "ENHANCEMENT", 0);
    // The line-end bit is the characters' own.
    m_nEnhancement = (BYTE)(f.enhancement & 0xFF & ~ZETA_STYLE_LINEEND);
    int indent = IntAttr(p, "INDENT", 0);
    // FIRST_INDENT is relative to INDENT, while firstIndent includes it: INDENT 720 with
    // FIRST_INDENT -360 gives 150 and 75 pixels. The sum is made in 64 bits, as two attributes can
    // exceed an int.
    f.indent = Pixels(indent, 300);
    f.firstIndent = Pixels((long long)IntAttr(p, "FIRST_INDENT", 0) + indent, 300);
    // A number of lines, not a length.
    f.lineCount = IntAttr(p, "LINE_COUNT", 0);
    f.lineSpacing = Pixels(IntAttr(p, "LINE_SPACING", 0), 300);
    f.meanHeight = Pixels(IntAttr(p, "MEAN_HEIGHT", 0), 300);
    f.fontId = IntAttr(p, "ID", 0);
    // Font, point size and enhancement are also kept in members as the defaults ReadLineNode gives
    // to words that no span covers.
    m_nFontID = (short)f.fontId;
    f.pointSize = IntAttr(p, "POINTSIZE", 10);
    // The paragraph keeps the full number, but a character has one byte for it, so 300 becomes 255
    // there.
    m_nPointSize = ToByte(f.pointSize);
    f.realBlockBottom = Pixels(IntAttr(p, "REAL_BLOCK_BOTTOM", 0), 300);
    f.realBlockRight = Pixels(IntAttr(p, "REAL_BLOCK_RIGHT", 0), 300);
    f.rightIndent = Pixels(IntAttr(p, "RIGHT_INDENT", 0), 300);
    f.rtfBreak = IntAttr(p, "RTF_BREAK", 0);
    f.spaceBefore = Pixels(IntAttr(p, "SPACE_BEFORE", 0), 300);

    RECT rect;
    // Without a rectangle the lines can't be placed, so the paragraph is returned with its format
    // and no lines.
    if (ReadRect(p, &rect) == ZETA_OK)
    {
        // Where the paragraph lies on the page.
        OffsetRect(&rect, m_textOrigin.x, m_textOrigin.y);
        // Line steps in the marks start again in each paragraph.
        m_nLine = 0;
        CListQuireXMLNode* children = p->GetChildren();
        for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
        {
            CQuireXMLNode* child = children->GetNext(pos);
            if (!IsTag(child, "LINE"))
                continue;
            ETEXTLINE* line = ReadLineNode(child, &rect);
            if (line != NULL)
                paragraph->AddLine(line);
        }
    }
    // Every paragraph counts, as the marks' paths count them.
    m_nParagraph++;
    return paragraph;
}

// Works in passes over the same children: find the line's rectangle, count the characters, then
// fill one array for the whole line. The paragraph rectangle must already be in page twips. NULL
// means there is no line to add, but the line has been counted all the same.
ETEXTLINE* ESOURCE_QUIRE::ReadLineNode(CQuireXMLNode* line, RECT* paragraph)
{
    if (line == NULL || paragraph == NULL)
        return NULL;
    // A line or a first word without a rectangle lies at its parent's
    // corner.
    RECT lineRect = { 0, 0, 0, 0 };
    // The RECT is looked for among all children, so it may follow the words; the last valid one
    // counts.
    CListQuireXMLNode* children = line->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        RECT r;
        if (IsTag(child, "RECT") && ReadRect(child, &r) == ZETA_OK)
            lineRect = r;
    }
    m_nWord = 0;
    size_t total = 0;
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (IsTag(child, "WORD"))
            total += Characters(child->GetContent()).size();
    }
    // The upper limit keeps the array's size in bytes, and with it the count cast to int below,
    // within INT_MAX.
    if (total == 0 || total > (size_t)INT_MAX / sizeof(EANYCODE_CHAR))
    {
        // Every way out after the argument check advances the counter; skipping it here would
        // shift the spans of all later lines in the paragraph.
        m_nLine++;
        return NULL;
    }
    EANYCODE_CHAR* chars = new (std::nothrow) EANYCODE_CHAR[total];
    if (chars == NULL)
    {
        m_nLine++;
        return NULL;
    }
    const long long left = (long long)paragraph->left + lineRect.left;
    const long long top = (long long)paragraph->top + lineRect.top;
    // Declared outside the loop on purpose: a later word without a rectangle takes over that of
    // the word before it.
    RECT wordRect = { 0, 0, 0, 0 };
    size_t k = 0;
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* word = children->GetNext(pos);
        if (!IsTag(word, "WORD"))
            continue;
        RECT r;
        // For a word only the very first child is considered as its rectangle.
        CQuireXMLNode* head = word->GetHead();
        if (IsTag(head, "RECT") && ReadRect(head, &r) == ZETA_OK)
            wordRect = r;
        std::vector<WCHAR> text = Characters(word->GetContent());
        // Asked once per word, before m_nWord moves on; a span applies to whole words. Words
        // without characters are counted too.
        const SpanFont* span = CoveringSpan();
        short font = m_nFontID;
        BYTE size = m_nPointSize, style = m_nEnhancement;
        if (span != NULL)
        {
            // -1 marks an attribute the span does not have, and the paragraph's value then stays.
            if (span->id != -1)
                font = (short)span->id;
            if (span->size != -1)
                size = ToByte(span->size);
            // Span styles are added to the paragraph's: a span can set a bit but not clear one.
            style |= (span->bold != -1 ? ZETA_STYLE_BOLD : 0)
                | (span->italic != -1 ? ZETA_STYLE_ITALIC : 0)
                | (span->underline != -1 ? ZETA_STYLE_UNDERLINE : 0)
                | (span->subscript != -1 ? ZETA_STYLE_SUBSCRIPT : 0)
                | (span->superscript != -1 ? ZETA_STYLE_SUPERSCRIPT : 0);
        }
        // Both edges are summed in twips and then converted, saturating at the short limits.
        const short l = Pixels16(left + wordRect.left), rt = Pixels16(left + wordRect.right);
        const short t = Pixels16(top + wordRect.top), b = Pixels16(top + wordRect.bottom);
        // k runs on across the words while i restarts. Only a word's outer edges are known, so in
        // a word of three characters the lefts are l, -1, -1 and the rights -1, -1, rt; a single
        // character carries both. Top and bottom are the same for all.
        for (size_t i = 0; i < text.size() && k < total; i++, k++)
        {
            EANYCODE_CHAR& c = chars[k];
            c.code = text[i];
            c.left = i == 0 ? l : (short)-1;
            c.right = i + 1 == text.size() ? rt : (short)-1;
            c.top = t;
            c.bottom = b;
            c.font = font;
            c.reserved = 0;
            c.pointSize = size;
            c.wordStart = i == 0 ? 1 : 0;
            c.style = style;
        }
        m_nWord++;
    }
    // total is at least 1 here, and the last element is the line's last character even when empty
    // words follow it.
    chars[total - 1].style |= ZETA_STYLE_LINEEND;
    // Once the line exists it holds the array; if it can't be created, the array has to be freed
    // here.
    ETEXTLINE* result = new (std::nothrow) ETEXTLINE(chars, (int)total, 0);
    if (result == NULL)
        delete[] chars;
    m_nLine++;
    return result;
}

// Finds the span for the word at the current counters, or NULL. The pointer stays owned by the
// list. Where spans overlap, the remembered one is kept as long as it covers the word, even if
// another stands earlier in the list.
const SpanFont* ESOURCE_QUIRE::CoveringSpan()
{
    if (m_spanFonts.IsEmpty())
        return NULL;
    // Words come in reading order and spans mostly do too: the span found
    // last is tried first, then every span.
    if (m_spanPosition != NULL)
    {
        const SpanFont* span = (const SpanFont*)m_spanFonts.GetAt(m_spanPosition);
        if (span->Compare(m_nDivision, m_nParagraph, m_nLine, m_nWord) == SpanFont::INSIDE)
            return span;
    }
    int index = 0;
    for (POSITION pos = m_spanFonts.GetHeadPosition(); pos != NULL; index++)
    {
        // GetNext moves pos on to the next element, so the position of this one is saved first.
        POSITION at = pos;
        const SpanFont* span = (const SpanFont*)m_spanFonts.GetNext(pos);
        if (span->Compare(m_nDivision, m_nParagraph, m_nLine, m_nWord) == SpanFont::INSIDE)
        {
            m_spanPosition = at;
            m_nSpanFont = index;
            return span;
        }
    }
    // The remembered position is left alone on a miss, so the next word tries it first again.
    return NULL;
}

SpanFont* ESOURCE_QUIRE::ReadSpanFontNode(CQuireXMLNode* node)
{
    if (node == NULL)
        return NULL;
    SpanFont* span = new (std::nothrow) SpanFont;
    if (span == NULL)
        return NULL;
    // -1 stands for an absent attribute throughout, the value ReadLineNode tests for.
    span->id = IntAttr(node, "ID", -1);
    span->size = IntAttr(node, "SIZE", -1);
    span->bold = IntAttr(node, "BOLD", -1);
    span->underline = IntAttr(node, "UNDERLINE", -1);
    span->italic = IntAttr(node, "ITALIC", -1);
    span->superscript = IntAttr(node, "SUPERSCRIPT", -1);
    span->subscript = IntAttr(node, "SUBSCRIPT", -1);
    // Each mark sets one end of the span. Without any marks both ends stay open and the span
    // covers the whole page.
    CListQuireXMLNode* children = node->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (IsTag(child, "MARK"))
            ReadSpanFontMarkNode(child, span);
    }
    return span;
}

ESTATUS ESOURCE_QUIRE::ReadSpanFontMarkNode(CQuireXMLNode* mark, SpanFont* span)
{
    if (mark == NULL || span == NULL)
        return ZETA_E_NOTHING;
    CString type;
    BOOL start = FALSE;
    // A mark without TYPE counts as an end mark. Any other unknown type leaves the span as it was.
    if (mark->GetAttr("TYPE", type) && type != "END")
    {
        if (type != "START")
            return ZETA_E_NOTHING;
        start = TRUE;
    }
    CString path = mark->GetContent();
    // Steps are numbered from 0, like the counters. "DIV[0]/P[2]" gives 0, 2, -1, -1: as a start
    // it means the first word of paragraph 2, as an end the last word of that paragraph.
    int division = PathStep(path, "DIV"), paragraph = PathStep(path, "P");
    int line = PathStep(path, "LINE"), word = PathStep(path, "WORD");
    if (start)
        span->SetStart(division, paragraph, line, word);
    else
        span->SetEnd(division, paragraph, line, word);
    return ZETA_OK;
}
