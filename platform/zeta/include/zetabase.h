// zetabase: our stand-in for the outside recognition engine, as far as its
// source plug-ins use it: the object, store, source and holder classes, the
// values and geometry they exchange, the records of recognised text, the
// error logger, and a driver that plays the engine's side of the source
// protocol over a whole document.
//
// Plug-ins derive from these classes, so a plug-in and the engine must be
// built with the same compiler (class layout, virtual tables, name
// decoration); this stand-in and its plug-ins all are.
//
// The source protocol, as the driver runs it:
//   Setup; Set(ZETA_VALUE_FILE, provider); Get(ZETA_VALUE_PAGES) opens the
//   file and answers the page count; per page PageSetup, GetNumRegions,
//   GetRegion(i) for each region, Get(ZETA_VALUE_FONTTABLE),
//   Get(ZETA_VALUE_LANGUAGE), pulls from the stores the region records
//   name, PageDone; finally Done.
//
// Ownership of what a source hands out:
//   - Everything a source makes for the current page (its bitmap store with
//     the page bitmap, its text stores with their paragraphs, lines and
//     characters, its region records, its font-table record) stays the
//     source's. It is valid from PageSetup until PageDone (or Done, Setup,
//     or the source's destruction), when the source frees it; the engine
//     copies what it wants to keep before calling PageDone and never
//     deletes any of it.
//   - GetRegion copies a region record into the engine's own record; the
//     store pointers in it are lent, as is the font table of
//     Get(ZETA_VALUE_FONTTABLE).
//   - Holders that a store's MatchHolder hands out (strips, text holders)
//     are the engine's: it deletes them; the two-entry list of the list
//     form is freed with delete[]. A text holder that was pulled lends the
//     store's paragraphs, it does not own them.
//   - The file-name provider given with ZETA_VALUE_FILE is the engine's and
//     must live while the source may open the file (until Setup, or Set
//     with the text "x").
//   - A source created by a plug-in's module is registered with
//     ZetaRegisterSource while the module is loaded; the module deletes it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#ifdef ZETABASE_BUILD
#define ZETA_API __declspec(dllexport)
#else
#define ZETA_API __declspec(dllimport)
#endif

typedef unsigned long ESTATUS;
typedef int CLASS_ID;

// Status values. The two strip answers have the top bit set but are no
// failures.
enum : ESTATUS
{
    ZETA_OK = 0,
    ZETA_E_OPEN = 0x80000007,          // the document cannot be opened or read
    ZETA_E_FILETYPE = 0x8000000B,      // a file of another type
    ZETA_S_LASTSTRIP = 0x80000064,     // the last strip has been delivered
    ZETA_S_MORE = 0x80000067,          // more strips follow; already set up
    ZETA_E_VALUEID = 0x8200000C,       // a value identifier not handled
    ZETA_E_NOTHING = 0x83000003,       // nothing there; a holder refused
    ZETA_E_NOMEMORY = 0x84000001
};

// Value identifiers of Set and Get.
enum
{
    ZETA_VALUE_FONTTABLE = 203,    // pointer to the page's font-table record
    ZETA_VALUE_LANGUAGE = 507,     // language of the page's text
    ZETA_VALUE_FILE = 1520,        // Set: the file-name provider, or "x"
    ZETA_VALUE_TEXTSOURCE = 2015,  // 1 for a source that delivers text
    ZETA_VALUE_PAGES = 2016,       // Get: pages not yet done (opens the file)
    ZETA_VALUE_HASTEXT = 2024      // byte 1 when the source has text
};

// Class identifiers of the engine's classes.
enum
{
    ZETA_CLASS_OBJECT = 4000,
    ZETA_CLASS_STORE = 4001,
    ZETA_CLASS_MANAGED_STORE = 4002,
    ZETA_CLASS_SOURCE = 4300,
    ZETA_CLASS_FILE_SOURCE = 4301,      // a source that reads files
    ZETA_CLASS_TEXT_SOURCE = 8117,      // a source that delivers recognised text
    ZETA_CLASS_FILENAME_PROVIDER = 1600,
    ZETA_CLASS_HOLDER = 5000,
    ZETA_CLASS_OCRTEXT = 5006,          // recognised-text holder
    ZETA_CLASS_BITMAP = 5100,
    ZETA_CLASS_BITMAP_STRIP = 5102,
    ZETA_CLASS_BITMAP_BAND = 5103       // a strip that carries a total height
};

class EOBJECT;
class ESTORE;
class EHOLDER;
class ETYPEDREGION;
struct PROGRESSINFO;

// A typed value: what it holds is known, so a text is never read as an
// object or an object as a text.
class ZETA_API EVALUE
{
public:
    enum TYPE { NONE, INT, UNSIGNED, LONG, BYTE, POINTER, TEXT, OBJECT };

    EVALUE();
    EVALUE(int value);
    EVALUE(unsigned value);
    EVALUE(long value);
    EVALUE(unsigned char value);
    EVALUE(void* value);
    EVALUE(const char* text);      // the text is copied
    EVALUE(EOBJECT* object);
    EVALUE(const EVALUE& other);
    ~EVALUE();
    EVALUE& operator=(const EVALUE& other);

    TYPE Type() const { return m_type; }
    long Long() const;             // numbers; 0 otherwise
    void* Pointer() const;         // pointer, object or text; NULL otherwise
    const char* Text() const;      // a text only; NULL otherwise
    EOBJECT* Object() const;       // an object only; NULL otherwise

private:
    TYPE m_type;
    long m_number;
    void* m_pointer;
    std::string* m_text;
};

// Base of every engine object; counts the live ones (for leak checks).
class ZETA_API EOBJECT
{
public:
    EOBJECT();
    EOBJECT(const EOBJECT& other);
    EOBJECT& operator=(const EOBJECT&) = default;

    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    virtual ~EOBJECT();
    virtual ESTATUS Cancel();
    virtual ESTATUS Done();
    virtual ESTATUS Setup();
    // The engine's own: no identifier is handled.
    virtual ESTATUS Set(int id, const EVALUE& value);
    virtual ESTATUS Get(int id, EVALUE* out);

    static long LiveObjects();
};

// A holder: what a store fills when the engine pulls.
class ZETA_API EHOLDER : public EOBJECT
{
public:
    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
};

// A store: holds data of a source and fills holders with it.
class ZETA_API ESTORE : public EOBJECT
{
public:
    ESTORE();
    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    virtual ESTATUS SetSource(ESTORE* source);
    virtual ESTORE* GetSource();
    // The list form: the single-holder form's holder in a new two-entry
    // list (holder, NULL).
    virtual ESTATUS MatchHolder(EHOLDER* request, EHOLDER*** out);
    virtual ESTATUS MatchHolder(EHOLDER* request, EHOLDER** out);
    virtual ESTATUS ConfirmHolder(EHOLDER* holder);
    virtual ESTATUS Pull(EHOLDER* holder);
    virtual ESTATUS GetRegion(short index, ETYPEDREGION** out);
    virtual ESTATUS Rewind();
    virtual ESTATUS Lock(unsigned char lock);

protected:
    ESTORE* m_pSource;
};

// Resolution in dots per inch, one per axis.
struct ZETA_API ERESOLUTION
{
    ERESOLUTION() : x(0), y(0) {}
    explicit ERESOLUTION(int both) : x(both), y(both) {}
    ERESOLUTION(int xdpi, int ydpi) : x(xdpi), y(ydpi) {}
    int x, y;
};

// Converts coordinates held at one resolution to the active one (the one
// they are read at). A resolution of 0 on either side converts nothing.
class ZETA_API ECOORDXLATOR
{
public:
    ECOORDXLATOR() {}
    void SetResolution(const ERESOLUTION& r) { m_native = r; }
    void SetActiveResolution(const ERESOLUTION& r) { m_active = r; }
    const ERESOLUTION& GetResolution() const { return m_native; }
    const ERESOLUTION& GetActiveResolution() const { return m_active; }
    double ToActiveX(double v) const;
    double ToActiveY(double v) const;
    double FromActiveX(double v) const;
    double FromActiveY(double v) const;

private:
    ERESOLUTION m_native, m_active;
};

// A rectangle held at its translator's resolution and read (Int...) at the
// active one, each edge rounded to the nearest pixel.
class ZETA_API ERECTANGLE
{
public:
    ERECTANGLE();
    ERECTANGLE(long left, long top, long right, long bottom);

    ECOORDXLATOR& Translator() { return m_xlator; }
    const ECOORDXLATOR& Translator() const { return m_xlator; }

    int IntLeft() const;
    int IntTop() const;
    int IntRight() const;
    int IntBottom() const;
    int IntWidth() const;
    int IntHeight() const;
    // Height at the active resolution; the top stays.
    void SetHeight(int height);

private:
    double m_left, m_top, m_right, m_bottom;
    ECOORDXLATOR m_xlator;
};

// A store whose data covers an area: the engine sets the area it wants
// (area 0); area 1 keeps the store's whole area.
class ZETA_API EMANAGED_STORE : public ESTORE
{
public:
    EMANAGED_STORE();
    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    virtual ESTATUS SetArea(const ERECTANGLE& area);
    virtual ESTATUS GetArea(ERECTANGLE* out);

protected:
    ERECTANGLE m_area[2];
    int m_resolution;
};

// A region record (48 bytes): the stores that hold the region's data, its
// type and its edges in pixels at its resolution.
struct rnode
{
    unsigned reserved;
    unsigned count;          // store pointers that follow (at most 4)
    ESTORE* stores[4];
    int type;
    int left, top, right, bottom;
    int resolution;
};
static_assert(sizeof(rnode) == 48, "region record layout");

// A source: delivers documents page by page as regions.
class ZETA_API ESOURCE : public ESTORE
{
public:
    using EOBJECT::Set;
    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    virtual int GetNumRegions();
    virtual ESTATUS GetRegion(int index, rnode* out);
    virtual BOOL HasData(int kind);
    virtual ESTATUS SetProgressMonitor(PROGRESSINFO* monitor);
    virtual ESTATUS Set(int id, EVALUE& value);
    virtual BOOL IsActive();
    virtual ESTATUS PageSetup(int page);
    virtual ESTATUS PageDone();
    virtual ESTATUS Description(const char** text);
    using ESTORE::GetRegion;
};

// What the engine hands a file source: it writes the name of the file to
// read into a buffer of MAX_PATH (260) bytes, always terminated.
class ZETA_API EFILENAME_PROVIDER : public EOBJECT
{
public:
    explicit EFILENAME_PROVIDER(const char* path);
    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    virtual void GetFileName(char* buffer);

private:
    std::string m_path;
};

// A bitmap held by the engine: rows of width pixels, each of sample depth
// samples of bits-per-sample bits, rows padded to 4 bytes, top row first.
// Type 0 grey, 1 colour (samples red, green, blue).
class ZETA_API EBITMAP : public EHOLDER
{
public:
    EBITMAP();
    virtual ~EBITMAP();
    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;

    void SetBitmapType(int type) { m_type = type; }
    int GetBitmapType() const { return m_type; }
    void SetSampleDepth(int samples) { m_depth = samples; }
    int GetSampleDepth() const { return m_depth; }
    void SetBitsPerSample(int bits) { m_bitsPerSample = bits; }
    int GetBitsPerSample() const { return m_bitsPerSample; }
    void SetWidth(int width) { m_width = width; }
    int GetWidth() const { return m_width; }
    void SetHeight(int height) { m_height = height; }
    int GetHeight() const { return m_height; }
    void SetXResolution(int dpi) { m_xres = dpi; }
    int GetXResolution() const { return m_xres; }
    void SetYResolution(int dpi) { m_yres = dpi; }
    int GetYResolution() const { return m_yres; }
    int GetBitsPerPixel() const { return m_depth * m_bitsPerSample; }
    int GetBytesPerLine() const;

    // Room for the current geometry, zeroed; ZETA_E_NOMEMORY for a
    // geometry that cannot be held. A bitmap whose geometry grew past
    // its buffer counts as not allocated.
    ESTATUS Allocate();
    BOOL IsAllocated() const;
    ESTATUS Lock();
    ESTATUS Unlock();
    BYTE* GetAddress() const;

private:
    EBITMAP(const EBITMAP&);
    EBITMAP& operator=(const EBITMAP&);
    size_t BytesNeeded() const;

    int m_type, m_depth, m_bitsPerSample, m_width, m_height, m_xres, m_yres;
    BYTE* m_data;
    size_t m_size;
    int m_locks;
};

// A horizontal strip of a larger bitmap: with a total height it is a band
// (ZETA_CLASS_BITMAP_BAND) whose first row says where it lies.
class ZETA_API EBITMAP_STRIP : public EBITMAP
{
public:
    EBITMAP_STRIP();
    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;

    void SetFirstRow(int row) { m_firstRow = row; }
    int GetFirstRow() const { return m_firstRow; }
    void SetTotalHeight(int height) { m_totalHeight = height; }
    int GetTotalHeight() const { return m_totalHeight; }

private:
    int m_firstRow, m_totalHeight;
};

// One character of recognised text (16 bytes). Edges in pixels at the
// region's resolution; left only on a word's first character and right only
// on its last (-1 elsewhere).
struct EANYCODE_CHAR
{
    WORD code;               // UTF-16 code unit
    short left, right, top, bottom;
    short font;              // index into the page's font table
    BYTE reserved;
    BYTE pointSize;
    BYTE wordStart;          // 1 on the first character of a word
    BYTE style;              // ZETA_STYLE_... bits
};
static_assert(sizeof(EANYCODE_CHAR) == 16, "character record layout");

enum
{
    ZETA_STYLE_BOLD = 0x01,
    ZETA_STYLE_ITALIC = 0x02,
    ZETA_STYLE_UNDERLINE = 0x04,
    ZETA_STYLE_SUBSCRIPT = 0x08,
    ZETA_STYLE_SUPERSCRIPT = 0x10,
    ZETA_STYLE_LINEEND = 0x40      // the last character of its line
};

// Records of the text lines and paragraphs count themselves too.
ZETA_API long ZetaLiveRecords();

// A line of text: owns its characters.
class ZETA_API ETEXTLINE
{
public:
    // Takes over chars (new[]), count of them.
    ETEXTLINE(EANYCODE_CHAR* chars, int count, int flag);
    ~ETEXTLINE();
    const EANYCODE_CHAR* GetChars() const { return m_chars; }
    int GetCount() const { return m_count; }
    int GetFlag() const { return m_flag; }
    ETEXTLINE* GetNext() const { return m_next; }

private:
    friend class ETEXTPAR;
    ETEXTLINE(const ETEXTLINE&);
    ETEXTLINE& operator=(const ETEXTLINE&);
    EANYCODE_CHAR* m_chars;
    int m_count, m_flag;
    ETEXTLINE* m_next;
};

enum PARA_ALIGN { PARA_LEFT = 0, PARA_RIGHT = 1, PARA_JUSTIFY = 2, PARA_CENTER = 3, PARA_NONE = 4 };

// Layout of a paragraph, in pixels at 300 dpi where a length.
struct EPARA_FORMAT
{
    PARA_ALIGN align;
    int blockBottom, blockLeft, blockRight, blockTop;
    int definiteBreak, enhancement, indent, firstIndent, lineCount, lineSpacing;
    int meanHeight, fontId, pointSize, realBlockBottom, realBlockRight, rightIndent;
    int rtfBreak, spaceBefore;
};

// A paragraph: owns its lines; paragraphs form a circular list.
class ZETA_API ETEXTPAR
{
public:
    ETEXTPAR();
    ~ETEXTPAR();

    EPARA_FORMAT& Format() { return m_format; }
    const EPARA_FORMAT& Format() const { return m_format; }
    void AddLine(ETEXTLINE* line);
    ETEXTLINE* GetFirstLine() const { return m_firstLine; }
    int GetLineCount() const { return m_lineCount; }

    ETEXTPAR* GetNext() const { return m_next; }
    // Puts par into this paragraph's ring, before this one (at the end
    // when this is the first).
    void InsertBefore(ETEXTPAR* par);
    // Deletes every paragraph of the ring.
    static void DeleteRing(ETEXTPAR* first);

private:
    ETEXTPAR(const ETEXTPAR&);
    ETEXTPAR& operator=(const ETEXTPAR&);
    EPARA_FORMAT m_format;
    ETEXTLINE* m_firstLine;
    ETEXTLINE* m_lastLine;
    int m_lineCount;
    ETEXTPAR* m_next;
    ETEXTPAR* m_prev;
};

// The recognised-text holder: lent the paragraphs of a text store.
class ZETA_API EOCRTEXT : public EHOLDER
{
public:
    EOCRTEXT();
    virtual BOOL IsA(CLASS_ID id) const;
    virtual CLASS_ID ClassID() const;
    virtual const char* Name() const;
    void SetParagraphs(ETEXTPAR* first) { m_paragraphs = first; }
    ETEXTPAR* GetParagraphs() const { return m_paragraphs; }
    void SetLanguage(short language) { m_language = language; }
    short GetLanguage() const { return m_language; }

private:
    ETEXTPAR* m_paragraphs;
    short m_language;
};

// The font-table record of a page: a 112-byte header and entries of 40
// bytes indexed by font identifier.
struct EFONTTABLE_HEADER
{
    int version;             // 2
    int count;               // fonts defined
    short language;
    char name[66];
    char versionText[36];
};
struct EFONTDEF
{
    short language;
    BYTE family, charset, pitch;
    char name[35];
};
struct ZETA_API EFONTTABLE
{
    EFONTTABLE_HEADER header;
    EFONTDEF entries[1];     // room for as many as were allocated

    // A zeroed record with room for entries; NULL when out of memory.
    static EFONTTABLE* Create(int entries);
    static void Destroy(EFONTTABLE* table);
    static int Capacity(const EFONTTABLE* table);
};
static_assert(sizeof(EFONTTABLE_HEADER) == 112 && sizeof(EFONTDEF) == 40,
              "font-table record layout");

// The engine's error logger.
class ZETA_API ZETA_ERR
{
public:
    ZETA_ERR();
    // Records the failure and answers its status.
    ESTATUS log(ESTATUS status, const char* file, int line, int label, int show, int action,
                int detail, const char* text);
    ESTATUS LastStatus() const { return m_last; }
    int Count() const { return m_count; }

private:
    ESTATUS m_last;
    int m_count;
};
extern ZETA_API ZETA_ERR zeta_err;

// Sources of loaded plug-in modules, found by name.
ZETA_API void ZetaRegisterSource(ESOURCE* source);
ZETA_API void ZetaUnregisterSource(ESOURCE* source);
ZETA_API ESOURCE* ZetaFindSource(const char* name);

// ---------------------------------------------------------------------------
// The driver: the engine's side of the protocol over one document, keeping
// what it received.

struct ZETA_WORD
{
    std::wstring text;
    int left, top, right, bottom;
    int font, pointSize, style;
};

struct ZETA_LINE
{
    std::vector<ZETA_WORD> words;
};

struct ZETA_PARAGRAPH
{
    EPARA_FORMAT format;
    std::vector<ZETA_LINE> lines;
};

struct ZETA_TEXT
{
    int region;
    short language;
    std::vector<ZETA_PARAGRAPH> paragraphs;
};

struct ZETA_FONT
{
    int id;
    EFONTDEF def;
};

struct ZETA_PAGE
{
    int number;
    ESTATUS status;                // of the first failing step, else 0
    std::string failedStep;
    std::vector<rnode> regions;
    short language;
    short tableLanguage;
    std::vector<ZETA_FONT> fonts;
    // The page image as pulled: rows top first, width x channels bytes each.
    int width, height, xres, yres, channels, strips;
    std::vector<BYTE> pixels;
    std::vector<ZETA_TEXT> text;
};

struct ZETA_OPTIONS
{
    BOOL grey;                     // pull grey strips instead of colour
    int stripRows;                 // rows per strip at the page's resolution
};

struct ZETA_RUN
{
    ESTATUS status;                // of the first failing step, else 0
    std::string failedStep;
    long pageCount;                // the first answer to Get(ZETA_VALUE_PAGES)
    std::vector<ZETA_PAGE> pages;
};

// Runs the protocol over the document with this source.
ZETA_API ESTATUS ZetaRun(ESOURCE* source, const char* document, const ZETA_OPTIONS& options,
                         ZETA_RUN& run);
// Loads the plug-in module, finds the source named by its exported string
// (sourceName), runs it and unloads the module.
ZETA_API ESTATUS ZetaRunPlugin(const char* module, const char* sourceName, const char* document,
                               const ZETA_OPTIONS& options, ZETA_RUN& run);
// Writes the run into a folder: page-NNN.ppm (or .pgm) per page image, and
// text.txt with the regions, fonts and words (UTF-8). FALSE when a file
// cannot be written.
ZETA_API BOOL ZetaWriteRun(const ZETA_RUN& run, const char* folder);
