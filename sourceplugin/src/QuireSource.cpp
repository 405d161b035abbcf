// The source's side of the engine protocol: the file to read, opening it,
// setting pages up and handing out their region records.
#include "QuireSource.h"

#include <DIB.h>

#include <cstring>
#include <new>

namespace
{
const char kExtension[] = ".quire";
const char kDocumentsKey[] = "Software\\Corvane\\Brevia Q3x";

// Compares only the tail, ignoring case: "A.QUIRE" has 7 characters and the extension 6, so the
// comparison starts at the second. The length test keeps the start from falling before the name.
BOOL HasDocumentExtension(const char* name)
{
    size_t n = std::strlen(name), e = sizeof(kExtension) - 1;
    return n >= e && CString(name + n - e).CompareNoCase(kExtension) == 0;
}

// The engine's status for a failed document-library call: the library's
// own codes are small positive numbers that the engine would take for
// success.
ESTATUS FromQuireCode(UINT code)
{
    return code == QUIRE_NOMEMORY ? ZETA_E_NOMEMORY : ZETA_E_OPEN;
}

// The work's result, or onMemory when the framework or the library ran out
// of memory on the way.
template <class Result, class Work> Result Guarded(Work work, Result onMemory)
{
    try
    {
        return work();
    }
    catch (CException* e)
    {
        // Framework exceptions are thrown as pointers and need not be on the heap, so they are
        // released with Delete(). Every CException ends in onMemory, whatever its kind.
        e->Delete();
    }
    catch (std::bad_alloc&)
    {
    }
    return onMemory;
}

// The array has one byte more than MAX_PATH, so a provider that fills MAX_PATH bytes without a
// terminator still leaves a terminated name. Without a provider the name is empty.
void ProviderName(EFILENAME_PROVIDER* provider, char (&name)[MAX_PATH + 1])
{
    std::memset(name, 0, sizeof(name));
    if (provider != NULL)
        provider->GetFileName(name);
    name[MAX_PATH] = 0;
}
}

// m_nCurrentPage counts from 1; 0 means no page has been started and -1 that all are done.
// m_nPageSetUp is 0 while no page is set up. The 10 given to the lists is their allocation block,
// not a limit.
ESOURCE_QUIRE::ESOURCE_QUIRE()
    : m_pImageStore(NULL), m_pProvider(NULL), m_nSpanFont(0), m_spanPosition(NULL),
      m_nDivision(0), m_nParagraph(0), m_nLine(0), m_nWord(0), m_nCurrentPage(0),
      m_nPageSetUp(0), m_nPages(0), m_nPagesDone(0), m_nFontID(0), m_nPointSize(10),
      m_nEnhancement(0), m_nLanguage(1033), m_bOpen(FALSE), m_pFontTable(NULL), m_regions(10),
      m_spanFonts(10)
{
    m_pageOrigin.x = m_pageOrigin.y = 0;
    m_textOrigin = m_pageOrigin;
}

// The page's stores, records and font table are owned through plain pointers, so sharing them
// would have both destructors free them.
ESOURCE_QUIRE::ESOURCE_QUIRE(const ESOURCE_QUIRE&)
    : ESOURCE(), m_pImageStore(NULL), m_pProvider(NULL), m_nSpanFont(0), m_spanPosition(NULL),
      m_nDivision(0), m_nParagraph(0), m_nLine(0), m_nWord(0), m_nCurrentPage(0),
      m_nPageSetUp(0), m_nPages(0), m_nPagesDone(0), m_nFontID(0), m_nPointSize(10),
      m_nEnhancement(0), m_nLanguage(1033), m_bOpen(FALSE), m_pFontTable(NULL), m_regions(10),
      m_spanFonts(10)
{
    m_pageOrigin.x = m_pageOrigin.y = 0;
    m_textOrigin = m_pageOrigin;
}

ESOURCE_QUIRE::~ESOURCE_QUIRE()
{
    Done();
}

BOOL ESOURCE_QUIRE::IsA(CLASS_ID id) const
{
    return id == ZETA_CLASS_FILE_SOURCE || id == QUIRE_CLASS_SOURCE
        || id == ZETA_CLASS_TEXT_SOURCE || ESOURCE::IsA(id);
}

CLASS_ID ESOURCE_QUIRE::ClassID() const { return QUIRE_CLASS_SOURCE; }
const char* ESOURCE_QUIRE::Name() const { return ID_ESOURCE_QUIRE; }
ESTATUS ESOURCE_QUIRE::Cancel() { return ZETA_OK; }

// The provider is kept, so a later PageSetup can open the same file again from page 1. After the
// last page the document is already closed, and m_nCurrentPage stays -1 until Setup clears it.
ESTATUS ESOURCE_QUIRE::Done()
{
    if (m_bOpen)
    {
        CloseDocument();
        m_nPages = 0;
        m_nCurrentPage = 0;
        m_nPagesDone = 0;
    }
    FreePage();
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::Setup()
{
    Done();
    m_nCurrentPage = 0;
    m_nPageSetUp = 0;
    m_pProvider = NULL;
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::Get(int id, EVALUE* out)
{
    if (out == NULL)
        return ZETA_E_NOTHING;
    switch (id)
    {
    case ZETA_VALUE_FONTTABLE:
        *out = EVALUE((void*)m_pFontTable);
        return ZETA_OK;
    case ZETA_VALUE_LANGUAGE:
        *out = EVALUE((int)m_nLanguage);
        return ZETA_OK;
    case ZETA_VALUE_TEXTSOURCE:
        *out = EVALUE(1);
        return ZETA_OK;
    case ZETA_VALUE_HASTEXT:
        *out = EVALUE((unsigned char)TRUE);
        return ZETA_OK;
    case ZETA_VALUE_PAGES:
        break;
    default:
        return ZETA_E_VALUEID;
    }
    // With the document open, the answer is the pages still to do: 5 pages with 2 done give 3.
    if (m_bOpen)
    {
        int left = m_nPages - m_nPagesDone;
        *out = EVALUE((unsigned)(left > 0 ? left : 0));
        return ZETA_OK;
    }
    *out = EVALUE(0u);
    if (m_nCurrentPage == -1)
        return ZETA_OK;
    if (m_pProvider == NULL)
        return ZETA_E_OPEN;
    char name[MAX_PATH + 1];
    ProviderName(m_pProvider, name);
    // Asking for the page count opens the document and leaves it open; PrepareFile then finds it
    // open and does not load it again.
    ESTATUS status = OpenDocument(name);
    if (status != ZETA_OK)
        return status;
    *out = EVALUE((unsigned)m_nPages);
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::SetSource(ESTORE*) { return ZETA_OK; }
ESTORE* ESOURCE_QUIRE::GetSource() { return NULL; }

ESTATUS ESOURCE_QUIRE::MatchHolder(EHOLDER*, EHOLDER*** out)
{
    if (out != NULL)
        *out = NULL;
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::MatchHolder(EHOLDER*, EHOLDER** out)
{
    if (out != NULL)
        *out = NULL;
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::ConfirmHolder(EHOLDER*) { return ZETA_OK; }
ESTATUS ESOURCE_QUIRE::Pull(EHOLDER*) { return ZETA_OK; }

ESTATUS ESOURCE_QUIRE::GetRegion(short, ETYPEDREGION** out)
{
    if (out != NULL)
        *out = NULL;
    return ZETA_E_NOTHING;
}

ESTATUS ESOURCE_QUIRE::Rewind() { return ZETA_OK; }
ESTATUS ESOURCE_QUIRE::Lock(unsigned char) { return ZETA_OK; }

// Zero until PageSetup has run, even if the file opens here, because only PageSetup moves
// m_nCurrentPage to 1. Between PageDone and the next PageSetup the list is empty, so the answer is
// zero again.
int ESOURCE_QUIRE::GetNumRegions()
{
    // A file that cannot be prepared has no regions (its status is no
    // count).
    if (m_nCurrentPage == 0 && PrepareFile() != ZETA_OK)
        return 0;
    if (m_nCurrentPage == 0 || m_nCurrentPage == -1)
        return 0;
    // A page past the last (a document without pages) has none either.
    return (int)m_regions.GetCount();
}

// The record is copied, but its store pointers still belong to the source and die with FreePage.
ESTATUS ESOURCE_QUIRE::GetRegion(int index, rnode* out)
{
    const rnode* record = RegionRecord(index);
    if (record == NULL || out == NULL)
        return ZETA_E_NOTHING;
    out->reserved = record->reserved;
    out->count = record->count;
    // At most four pointers are copied, and entries beyond the count keep what the caller had in
    // them.
    for (unsigned i = 0; i < record->count && i < 4; i++)
        out->stores[i] = record->stores[i];
    out->type = record->type;
    out->left = record->left;
    out->top = record->top;
    out->right = record->right;
    out->bottom = record->bottom;
    out->resolution = record->resolution;
    return ZETA_OK;
}

BOOL ESOURCE_QUIRE::HasData(int) { return TRUE; }
ESTATUS ESOURCE_QUIRE::SetProgressMonitor(PROGRESSINFO*) { return ZETA_OK; }

ESTATUS ESOURCE_QUIRE::Set(int id, EVALUE& value)
{
    if (id == ZETA_VALUE_PAGES)
        return ZETA_OK;
    if (id != ZETA_VALUE_FILE)
        return ZETA_E_VALUEID;
    // This comes before the value is examined, so even a rejected value closes the current
    // document and forgets its provider.
    Setup();
    // The value is typed: a text is only ever the "x" that forgets the
    // provider, and only an engine object of the provider's kind is taken
    // for one.
    if (value.Text() != NULL)
        return std::strcmp(value.Text(), "x") == 0 ? (ESTATUS)ZETA_OK : (ESTATUS)ZETA_E_OPEN;
    EOBJECT* object = value.Object();
    if (object == NULL || !object->IsA(ZETA_CLASS_FILENAME_PROVIDER))
        return ZETA_E_OPEN;
    EFILENAME_PROVIDER* provider = static_cast<EFILENAME_PROVIDER*>(object);
    char name[MAX_PATH + 1];
    ProviderName(provider, name);
    // An empty name is accepted here; PrepareFile asks the provider again and answers
    // ZETA_E_NOTHING if it is still empty.
    if (name[0] != 0 && !HasDocumentExtension(name))
        return ZETA_E_FILETYPE;
    // Only the pointer is kept and it is never deleted here, so the provider must outlive its use
    // by the source.
    m_pProvider = provider;
    return ZETA_OK;
}

BOOL ESOURCE_QUIRE::IsActive() { return TRUE; }

// The page argument is ignored: pages go strictly in order, and PageDone is what moves on to the
// next.
ESTATUS ESOURCE_QUIRE::PageSetup(int)
{
    // Every page has been done: nothing is left to set up.
    if (m_nCurrentPage == -1)
        return ZETA_E_NOTHING;
    if (m_nCurrentPage == 0)
    {
        ESTATUS status = PrepareFile();
        if (status != ZETA_OK)
            return status;
        m_nCurrentPage = 1;
    }
    // A repeated call must not rebuild the page, since the engine may still hold its stores.
    if (m_nPageSetUp == m_nCurrentPage)
        return ZETA_S_MORE;
    FreePage();
    ESTATUS status = Guarded([this] { return SetupPage(); }, (ESTATUS)ZETA_E_NOMEMORY);
    // A page that could not be set up keeps nothing: the engine may try
    // again.
    if (status != ZETA_OK)
    {
        FreePage();
        return status;
    }
    // Set only after success, and after FreePage, which resets it to 0.
    m_nPageSetUp = m_nCurrentPage;
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::SetupPage()
{
    EDIB_STORE* store = new (std::nothrow) EDIB_STORE;
    if (store == NULL)
        return ZETA_E_NOMEMORY;
    // Stored in the member before anything can fail, so that the caller's FreePage deletes it on
    // every error path.
    m_pImageStore = store;
    // A document without pages gets here with page 1 of 0. The set-up succeeds with no regions,
    // and PageDone then ends the run.
    if (m_nCurrentPage > m_nPages)
        return ZETA_OK;
    CDIB* dib = NULL;
    UINT code = m_document.GetDIB(m_nCurrentPage, &dib, 0, 0);
    if (code != QUIRE_OK)
    {
        delete dib;
        return FromQuireCode(code);
    }
    // The store takes the bitmap over, so it is not deleted here. An empty bitmap's ZETA_E_NOTHING
    // becomes ZETA_E_OPEN, because from PageSetup the former also means that no pages are left.
    ESTATUS status = store->SetDIB(dib);
    if (status != ZETA_OK)
        return status == ZETA_E_NOMEMORY ? status : (ESTATUS)ZETA_E_OPEN;
    store->SetSource(this);
    ResetPositions();
    return ReadRegions((unsigned)m_nCurrentPage);
}

// Does nothing unless a page is set up, so a second call cannot count a page twice. With two
// pages, the first call leaves current page 2 and one done; the second makes two done, closes the
// document and sets the current page to -1.
ESTATUS ESOURCE_QUIRE::PageDone()
{
    if (m_nPageSetUp == 0)
        return ZETA_OK;
    m_nPageSetUp = 0;
    m_nCurrentPage++;
    m_nPagesDone++;
    FreePage();
    if (m_nPagesDone >= m_nPages)
    {
        CloseDocument();
        m_nCurrentPage = -1;
        m_nPagesDone = 0;
        m_nPages = 0;
    }
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::Description(const char** text)
{
    if (text != NULL)
        *text = "Quire File Source";
    return ZETA_OK;
}

ESTATUS ESOURCE_QUIRE::PrepareFile()
{
    char name[MAX_PATH + 1];
    ProviderName(m_pProvider, name);
    if (m_pProvider == NULL || name[0] == 0)
        return ZETA_E_NOTHING;
    if (!HasDocumentExtension(name))
        return ZETA_E_OPEN;
    if (m_bOpen)
        return ZETA_OK;
    return OpenDocument(name);
}

ESTATUS ESOURCE_QUIRE::OpenDocument(const char* name)
{
    UINT code = Guarded([this, name] { return m_document.Load(name); }, (UINT)QUIRE_NOMEMORY);
    if (code != QUIRE_OK)
    {
        // Drops whatever a failed load left behind, so that the next attempt starts from a closed
        // document.
        m_document.Close();
        return FromQuireCode(code);
    }
    m_nPages = (int)m_document.GetNumPages();
    m_nPagesDone = 0;
    m_bOpen = TRUE;
    return ZETA_OK;
}

void ESOURCE_QUIRE::CloseDocument()
{
    m_document.Close();
    m_bOpen = FALSE;
}

void ESOURCE_QUIRE::SetImageStore(EDIB_STORE* store)
{
    // Handing in the store already held must not delete it; any other store is replaced and freed,
    // as the source owns it.
    if (store != m_pImageStore)
        delete m_pImageStore;
    m_pImageStore = store;
}

const rnode* ESOURCE_QUIRE::RegionRecord(int index) const
{
    if (index < 0 || index >= (int)m_regions.GetCount())
        return NULL;
    return (const rnode*)m_regions.GetAt(m_regions.FindIndex(index));
}

const SpanFont* ESOURCE_QUIRE::SpanFontAt(int index) const
{
    if (index < 0 || index >= (int)m_spanFonts.GetCount())
        return NULL;
    return (const SpanFont*)m_spanFonts.GetAt(m_spanFonts.FindIndex(index));
}

// Each pointer and list is reset after its contents are freed, so this can run repeatedly: before
// a page, after a failed one, from PageDone and from Done.
void ESOURCE_QUIRE::FreePage()
{
    for (POSITION pos = m_regions.GetHeadPosition(); pos != NULL;)
    {
        rnode* record = (rnode*)m_regions.GetNext(pos);
        // A text division's store is named by its region only.
        if (record->count >= 2)
            delete record->stores[1];
        delete record;
    }
    m_regions.RemoveAll();
    for (POSITION pos = m_spanFonts.GetHeadPosition(); pos != NULL;)
        delete (SpanFont*)m_spanFonts.GetNext(pos);
    m_spanFonts.RemoveAll();
    // The remembered position points into the list just emptied and would dangle.
    m_spanPosition = NULL;
    m_nSpanFont = 0;
    EFONTTABLE::Destroy(m_pFontTable);
    m_pFontTable = NULL;
    // The page bitmap's store is freed once, through its own member; the loop above leaves the
    // records' first store alone.
    delete m_pImageStore;
    m_pImageStore = NULL;
    m_nPageSetUp = 0;
}

// A const at namespace scope is local to its source file by default; extern makes it visible for
// export.
extern "C" QUIRESRC_API const char ID_ESOURCE_QUIRE[] = "ID_ESOURCE_QUIRE";

extern "C" ESTATUS __cdecl GetDocumentDirectory(char* out)
{
    if (out == NULL)
        return ZETA_E_NOTHING;
    // Cleared first, so that each later failure leaves an empty, terminated string.
    out[0] = 0;
    // Opened for reading only: a read must not create the key.
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDocumentsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ZETA_E_NOTHING;
    char value[MAX_PATH + 1];
    // One byte less than the buffer is offered, so value[size] stays inside it even when all 260
    // bytes are used.
    DWORD type = 0, size = MAX_PATH;
    LONG result = RegQueryValueExA(key, "DocumentsDir", NULL, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    // REG_EXPAND_SZ is accepted, but variables in it are returned unexpanded.
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size > MAX_PATH)
        return ZETA_E_NOTHING;
    // The stored value need not be terminated; one that fills the whole
    // buffer has no room left for the terminator.
    value[size] = 0;
    // A path of 259 characters and its terminator just fit the caller's 260 bytes; 260 characters
    // without one are refused.
    size_t length = std::strlen(value);
    if (length >= MAX_PATH)
        return ZETA_E_NOTHING;
    std::memcpy(out, value, length + 1);
    return ZETA_OK;
}
