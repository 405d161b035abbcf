// Quireview.src: the source plug-in through which the recognition engine
// reads Quire documents. ESOURCE_QUIRE opens a document, hands each page to
// the engine as region records whose stores serve the page bitmap in strips
// (EDIB_STORE) and each text division's recognised text (ETEXT_STORE), read
// from the page XML.
//
// The plug-in derives from the engine's classes (zetabase.h), so only an
// engine built with the same compiler can load it. What the source makes for
// a page belongs to it until the page is done (zetabase.h says how).
#pragma once

#include <Quire.h>
#include <zetabase.h>

#ifdef QUIRESOURCE_BUILD
#define QUIRESRC_API __declspec(dllexport)
#else
#define QUIRESRC_API __declspec(dllimport)
#endif

class CDIB;
class ETEXT_STORE;

// The engine class identifiers of the plug-in's classes.
enum
{
    QUIRE_CLASS_SOURCE = 4310,
    QUIRE_CLASS_DIB_STORE = 4028,
    QUIRE_CLASS_TEXT_STORE = 4026
};

// Region types handed to the engine.
enum
{
    QUIRE_REGION_BITMAP = 3003,
    QUIRE_REGION_TEXT = 3101,
    QUIRE_REGION_LINEART = 3108
};

// The font of a stretch of a page's text, from a SPANFONT element. Values
// not given are -1; a position is (division, paragraph, line, word),
// counted from 0 as the marks' paths count them.
class QUIRESRC_API SpanFont
{
public:
    enum { BEFORE = -1, INSIDE = 0, AFTER = 1 };

    SpanFont();
    void SetStart(int division, int paragraph, int line, int word);
    void SetEnd(int division, int paragraph, int line, int word);
    // Where a word lies against the span, positions compared in reading
    // order; a step a mark leaves out spans its whole level.
    int Compare(unsigned division, unsigned paragraph, unsigned line, unsigned word) const;

    int id, size, bold, italic, underline, subscript, superscript;
    int startDivision, endDivision, startParagraph, endParagraph;
    int startLine, endLine, startWord, endWord;
};

// The page bitmap as strips. Strips are grey (one byte a pixel) or colour
// (red, green, blue); the first strip row is the top image row.
class QUIRESRC_API EDIB_STORE : public EMANAGED_STORE
{
public:
    EDIB_STORE();
    virtual ~EDIB_STORE();

    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    virtual ESTATUS Cancel();
    virtual ESTATUS Done();
    virtual ESTATUS Setup();
    virtual ESTATUS Get(int id, EVALUE* out);
    using ESTORE::MatchHolder;
    virtual ESTATUS MatchHolder(EHOLDER* request, EHOLDER** out);
    virtual ESTATUS ConfirmHolder(EHOLDER* holder);
    virtual ESTATUS Pull(EHOLDER* holder);
    virtual ESTATUS Rewind();

    // Takes over the page bitmap; one that is not 24 bits a pixel is
    // brought to 24 bits first. ZETA_E_NOTHING for an empty bitmap (the
    // store then holds none), ZETA_E_NOMEMORY when it cannot be converted.
    ESTATUS SetDIB(CDIB* dib);
    CDIB* GetDIB() const { return m_pDIB; }
    int RowsDelivered() const { return m_nRowsDelivered; }

private:
    int m_nRowsDelivered;
    CDIB* m_pDIB;
};

// One text division's paragraphs, for a recognised-text holder.
class QUIRESRC_API ETEXT_STORE : public ESTORE
{
public:
    ETEXT_STORE();
    virtual ~ETEXT_STORE();

    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    virtual ESTATUS Setup();
    virtual ESTATUS Get(int id, EVALUE* out);
    virtual ESTATUS MatchHolder(EHOLDER* request, EHOLDER*** out);
    virtual ESTATUS MatchHolder(EHOLDER* request, EHOLDER** out);
    virtual ESTATUS ConfirmHolder(EHOLDER* holder);
    virtual ESTATUS Pull(EHOLDER* holder);
    virtual ESTATUS Rewind();
    using ESTORE::Set;
    // The source offers the font table here (ZETA_VALUE_FONTTABLE); kept
    // nowhere.
    virtual ESTATUS Set(int id, EVALUE& value);

    // Takes over the paragraph, at the end of the list.
    void AddParagraph(ETEXTPAR* paragraph);
    ETEXTPAR* GetParagraphs() const { return m_pFirst; }
    void SetLanguage(short language) { m_nLanguage = language; }
    short GetLanguage() const { return m_nLanguage; }

private:
    ETEXTPAR* m_pFirst;
    short m_nLanguage;
};

class QUIRESRC_API ESOURCE_QUIRE : public ESOURCE
{
public:
    ESOURCE_QUIRE();
    // A source in the initial state: nothing of the other is copied.
    ESOURCE_QUIRE(const ESOURCE_QUIRE& other);
    virtual ~ESOURCE_QUIRE();

    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    virtual ESTATUS Cancel();
    virtual ESTATUS Done();
    virtual ESTATUS Setup();
    virtual ESTATUS Get(int id, EVALUE* out);
    virtual ESTATUS SetSource(ESTORE* source);
    virtual ESTORE* GetSource();
    virtual ESTATUS MatchHolder(EHOLDER* request, EHOLDER*** out);
    virtual ESTATUS MatchHolder(EHOLDER* request, EHOLDER** out);
    virtual ESTATUS ConfirmHolder(EHOLDER* holder);
    virtual ESTATUS Pull(EHOLDER* holder);
    virtual ESTATUS GetRegion(short index, ETYPEDREGION** out);
    virtual ESTATUS Rewind();
    virtual ESTATUS Lock(unsigned char lock);
    virtual int GetNumRegions();
    virtual ESTATUS GetRegion(int index, rnode* out);
    virtual BOOL HasData(int kind);
    virtual ESTATUS SetProgressMonitor(PROGRESSINFO* monitor);
    using ESOURCE::Set;
    virtual ESTATUS Set(int id, EVALUE& value);
    virtual BOOL IsActive();
    virtual ESTATUS PageSetup(int page);
    virtual ESTATUS PageDone();
    virtual ESTATUS Description(const char** text);

    // Page readers: the page XML into the font table, span fonts and region
    // records of the current page.
    ESTATUS ReadRegions(unsigned page);
    ESTATUS ReadFontTableNode(CQuireXMLNode* node);
    ESTATUS ReadFontNode(CQuireXMLNode* fontdef);
    ESTATUS ReadPageNode(CQuireXMLNode* page);
    rnode* ReadRegion(CQuireXMLNode* node, RECT* origin);
    rnode* ReadImageRegion(CQuireXMLNode* node, RECT* origin);
    rnode* ReadTableRegion(CQuireXMLNode* node, RECT* origin);
    rnode* ReadTextRegion(CQuireXMLNode* node, RECT* origin);
    rnode* ReadLineArtRegion(CQuireXMLNode* node, RECT* origin);
    rnode* ReadRawRegion(CQuireXMLNode* node, RECT* origin);
    rnode* ReadMediaAdaptorNode(CQuireXMLNode* node, RECT* origin);
    ETEXT_STORE* TextStoreFromNode(CQuireXMLNode* division);
    ETEXTPAR* ReadParagraphNode(CQuireXMLNode* p);
    // paragraph: the paragraph's rectangle on the page (twips).
    ETEXTLINE* ReadLineNode(CQuireXMLNode* line, RECT* paragraph);
    SpanFont* ReadSpanFontNode(CQuireXMLNode* node);
    ESTATUS ReadSpanFontMarkNode(CQuireXMLNode* mark, SpanFont* span);
    ESTATUS ReadRect(CQuireXMLNode* node, RECT* rect);
    ESTATUS ReadLineArtOptionsNode(CQuireXMLNode* node, CString& name, CString& value);
    static unsigned TwipsToPixels(int twips, float dpi);
    static PARA_ALIGN MapAlignmentStringToEnum(const char* text);

    // What the current page holds, for the page's readers and their checks.
    int CountRegionRecords() const { return (int)m_regions.GetCount(); }
    const rnode* RegionRecord(int index) const;
    EFONTTABLE* GetFontTable() const { return m_pFontTable; }
    int CountSpanFonts() const { return (int)m_spanFonts.GetCount(); }
    const SpanFont* SpanFontAt(int index) const;
    short GetLanguage() const { return m_nLanguage; }
    EDIB_STORE* GetImageStore() const { return m_pImageStore; }
    void SetImageStore(EDIB_STORE* store);
    // Frees everything read or made for the current page.
    void FreePage();

private:
    ESTATUS PrepareFile();
    ESTATUS OpenDocument(const char* name);
    ESTATUS SetupPage();
    void CloseDocument();
    rnode* NewRegion(int type, const RECT& twips, const RECT& origin, int dpi, ETEXT_STORE* text);
    const SpanFont* CoveringSpan();
    void ResetPositions();

    EDIB_STORE* m_pImageStore;
    EFILENAME_PROVIDER* m_pProvider;
    // Position of the text being read, and the span font last found.
    int m_nSpanFont;
    POSITION m_spanPosition;
    unsigned m_nDivision, m_nParagraph, m_nLine, m_nWord;
    int m_nCurrentPage;
    int m_nPageSetUp;
    int m_nPages;
    int m_nPagesDone;
    // Paragraph defaults while reading.
    short m_nFontID;
    BYTE m_nPointSize;
    BYTE m_nEnhancement;
    short m_nLanguage;
    BOOL m_bOpen;
    CQuire m_document;
    EFONTTABLE* m_pFontTable;
    CPtrList m_regions;      // rnode*
    CPtrList m_spanFonts;    // SpanFont*
    // The page's origin, and where the division being read lies on the page
    // (twips): every position of its text is moved by it.
    POINT m_pageOrigin;
    POINT m_textOrigin;
};

extern "C" QUIRESRC_API const char ID_ESOURCE_QUIRE[];

// The folder of the machine's documents, from the registry value
// "DocumentsDir": out must hold MAX_PATH (260) bytes and is always
// terminated. ZETA_E_NOTHING when the value is missing or too long.
extern "C" QUIRESRC_API ESTATUS __cdecl GetDocumentDirectory(char* out);
