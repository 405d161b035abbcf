// Objects, values, stores, sources, the logger and the source registry of
// the engine stand-in.
#include "zetabase.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// Counts constructed objects minus destroyed ones. It is changed only by interlocked calls, so
// objects may be created on several threads.
LONG g_liveObjects = 0;

// Sources of loaded modules; plug-ins register from their entry point, one
// thread at a time under the loader, so a plain list serves.
std::vector<ESOURCE*>& Sources()
{
    // Built on first use, so a source that registers during static initialisation finds the list
    // ready.
    static std::vector<ESOURCE*> sources;
    return sources;
}
}

// ---------------------------------------------------------------------------
// EVALUE

EVALUE::EVALUE() : m_type(NONE), m_number(0), m_pointer(NULL), m_text(NULL) {}
EVALUE::EVALUE(int value) : m_type(INT), m_number(value), m_pointer(NULL), m_text(NULL) {}
// A Windows long has 32 bits, so values from 0x80000000 up read back as negative: 0xFFFFFFFF
// becomes -1.
EVALUE::EVALUE(unsigned value)
    : m_type(UNSIGNED), m_number((long)value), m_pointer(NULL), m_text(NULL)
{
}
EVALUE::EVALUE(long value) : m_type(LONG), m_number(value), m_pointer(NULL), m_text(NULL) {}
EVALUE::EVALUE(unsigned char value)
    : m_type(BYTE), m_number(value), m_pointer(NULL), m_text(NULL)
{
}
EVALUE::EVALUE(void* value) : m_type(POINTER), m_number(0), m_pointer(value), m_text(NULL) {}
// A NULL text is stored as a NULL pointer value. TEXT therefore implies a real string, and the
// accessors use m_text without checking it.
EVALUE::EVALUE(const char* text)
    : m_type(text != NULL ? TEXT : POINTER), m_number(0), m_pointer(NULL),
      m_text(text != NULL ? new std::string(text) : NULL)
{
}
// Only the address is kept, so the caller must keep the object alive as long as the value or its
// copies are used.
EVALUE::EVALUE(EOBJECT* object)
    : m_type(OBJECT), m_number(0), m_pointer(object), m_text(NULL)
{
}
// Text is duplicated because each value deletes its own string; plain pointers are shared.
EVALUE::EVALUE(const EVALUE& other)
    : m_type(other.m_type), m_number(other.m_number), m_pointer(other.m_pointer),
      m_text(other.m_text != NULL ? new std::string(*other.m_text) : NULL)
{
}
EVALUE::~EVALUE() { delete m_text; }

EVALUE& EVALUE::operator=(const EVALUE& other)
{
    if (this != &other)
    {
        // The new string is made before the old one is deleted, so if the allocation throws, this
        // value is unchanged.
        std::string* text = other.m_text != NULL ? new std::string(*other.m_text) : NULL;
        delete m_text;
        m_text = text;
        m_type = other.m_type;
        m_number = other.m_number;
        m_pointer = other.m_pointer;
    }
    return *this;
}

// A value that is not a number gives 0, which callers cannot tell from a stored 0.
long EVALUE::Long() const
{
    return m_type == INT || m_type == UNSIGNED || m_type == LONG || m_type == BYTE ? m_number : 0;
}

void* EVALUE::Pointer() const
{
    // The address points into this value's own string and is good only until the value is assigned
    // to or destroyed.
    if (m_type == TEXT)
        return (void*)m_text->c_str();
    return m_type == POINTER || m_type == OBJECT ? m_pointer : NULL;
}

const char* EVALUE::Text() const { return m_type == TEXT ? m_text->c_str() : NULL; }

// The cast is valid because the OBJECT constructor stored an EOBJECT pointer. A POINTER value
// gives NULL, since its original type is unknown.
EOBJECT* EVALUE::Object() const { return m_type == OBJECT ? (EOBJECT*)m_pointer : NULL; }

// ---------------------------------------------------------------------------
// EOBJECT, EHOLDER

EOBJECT::EOBJECT() { InterlockedIncrement(&g_liveObjects); }
// Copies must be counted too, or their destructors would take the total below the true number.
EOBJECT::EOBJECT(const EOBJECT&) { InterlockedIncrement(&g_liveObjects); }
EOBJECT::~EOBJECT() { InterlockedDecrement(&g_liveObjects); }
// Each derived class tests its own id and then asks its base, so an object answers to every class
// in its chain.
BOOL EOBJECT::IsA(CLASS_ID id) const { return id == ZETA_CLASS_OBJECT; }
CLASS_ID EOBJECT::ClassID() const { return ZETA_CLASS_OBJECT; }
const char* EOBJECT::Name() const { return "ID_EOBJECT"; }
ESTATUS EOBJECT::Cancel() { return ZETA_OK; }
ESTATUS EOBJECT::Done() { return ZETA_OK; }
ESTATUS EOBJECT::Setup() { return ZETA_OK; }
ESTATUS EOBJECT::Set(int, const EVALUE&) { return ZETA_E_VALUEID; }
ESTATUS EOBJECT::Get(int, EVALUE*) { return ZETA_E_VALUEID; }
// Exchanging 0 for 0 changes nothing and serves as an atomic read.
long EOBJECT::LiveObjects() { return InterlockedCompareExchange(&g_liveObjects, 0, 0); }

BOOL EHOLDER::IsA(CLASS_ID id) const { return id == ZETA_CLASS_HOLDER || EOBJECT::IsA(id); }
CLASS_ID EHOLDER::ClassID() const { return ZETA_CLASS_HOLDER; }
const char* EHOLDER::Name() const { return "ID_EHOLDER"; }

// ---------------------------------------------------------------------------
// ESTORE, EMANAGED_STORE

ESTORE::ESTORE() : m_pSource(NULL) {}
BOOL ESTORE::IsA(CLASS_ID id) const { return id == ZETA_CLASS_STORE || EOBJECT::IsA(id); }
CLASS_ID ESTORE::ClassID() const { return ZETA_CLASS_STORE; }
const char* ESTORE::Name() const { return "ID_ESTORE"; }

ESTATUS ESTORE::SetSource(ESTORE* source)
{
    m_pSource = source;
    return ZETA_OK;
}

ESTORE* ESTORE::GetSource() { return m_pSource; }

// Wraps the single-holder form in a NULL-terminated list of one. On success the caller owns both
// parts: the array goes with delete[], the holder with delete.
ESTATUS ESTORE::MatchHolder(EHOLDER* request, EHOLDER*** out)
{
    if (out == NULL)
        return ZETA_E_NOTHING;
    *out = NULL;
    EHOLDER* holder = NULL;
    ESTATUS status = MatchHolder(request, &holder);
    if (status != ZETA_OK)
        return status;
    EHOLDER** list = new (std::nothrow) EHOLDER*[2];
    if (list == NULL)
    {
        // The holder has not reached the caller yet, so it would leak if it were not deleted here.
        delete holder;
        return ZETA_E_NOMEMORY;
    }
    list[0] = holder;
    list[1] = NULL;
    *out = list;
    return ZETA_OK;
}

// The base store offers nothing, but it clears the output so that a caller testing the pointer
// never sees a stale one.
ESTATUS ESTORE::MatchHolder(EHOLDER*, EHOLDER** out)
{
    if (out != NULL)
        *out = NULL;
    return ZETA_E_NOTHING;
}

ESTATUS ESTORE::ConfirmHolder(EHOLDER*) { return ZETA_E_NOTHING; }
ESTATUS ESTORE::Pull(EHOLDER*) { return ZETA_E_NOTHING; }

ESTATUS ESTORE::GetRegion(short, ETYPEDREGION** out)
{
    if (out != NULL)
        *out = NULL;
    return ZETA_E_NOTHING;
}

ESTATUS ESTORE::Rewind() { return ZETA_OK; }
ESTATUS ESTORE::Lock(unsigned char) { return ZETA_OK; }

EMANAGED_STORE::EMANAGED_STORE() : m_resolution(0) {}

BOOL EMANAGED_STORE::IsA(CLASS_ID id) const
{
    return id == ZETA_CLASS_MANAGED_STORE || ESTORE::IsA(id);
}

CLASS_ID EMANAGED_STORE::ClassID() const { return ZETA_CLASS_MANAGED_STORE; }
const char* EMANAGED_STORE::Name() const { return "ID_EMANAGED_STORE"; }

ESTATUS EMANAGED_STORE::SetArea(const ERECTANGLE& area)
{
    m_area[0] = area;
    return ZETA_OK;
}

ESTATUS EMANAGED_STORE::GetArea(ERECTANGLE* out)
{
    if (out == NULL)
        return ZETA_E_NOTHING;
    *out = m_area[0];
    return ZETA_OK;
}

// ---------------------------------------------------------------------------
// ESOURCE, EFILENAME_PROVIDER

BOOL ESOURCE::IsA(CLASS_ID id) const { return id == ZETA_CLASS_SOURCE || ESTORE::IsA(id); }
CLASS_ID ESOURCE::ClassID() const { return ZETA_CLASS_SOURCE; }
const char* ESOURCE::Name() const { return "ID_ESOURCE"; }
int ESOURCE::GetNumRegions() { return 0; }
ESTATUS ESOURCE::GetRegion(int, rnode*) { return ZETA_E_NOTHING; }
BOOL ESOURCE::HasData(int) { return FALSE; }
ESTATUS ESOURCE::SetProgressMonitor(PROGRESSINFO*) { return ZETA_OK; }
// Passes on to the base, which knows no ids. A source that does not handle ZETA_VALUE_FILE itself
// thus makes ZetaRun stop at its "Set file" step.
ESTATUS ESOURCE::Set(int id, EVALUE& value) { return EOBJECT::Set(id, value); }
BOOL ESOURCE::IsActive() { return FALSE; }
// Refuses by default, unlike PageDone, so a source has to supply its own PageSetup before the
// driver will read a page.
ESTATUS ESOURCE::PageSetup(int) { return ZETA_E_NOTHING; }
ESTATUS ESOURCE::PageDone() { return ZETA_OK; }

ESTATUS ESOURCE::Description(const char** text)
{
    if (text != NULL)
        *text = "";
    return ZETA_OK;
}

EFILENAME_PROVIDER::EFILENAME_PROVIDER(const char* path) : m_path(path != NULL ? path : "") {}

BOOL EFILENAME_PROVIDER::IsA(CLASS_ID id) const
{
    return id == ZETA_CLASS_FILENAME_PROVIDER || EOBJECT::IsA(id);
}

CLASS_ID EFILENAME_PROVIDER::ClassID() const { return ZETA_CLASS_FILENAME_PROVIDER; }
const char* EFILENAME_PROVIDER::Name() const { return "ID_EFILENAME_PROVIDER"; }

void EFILENAME_PROVIDER::GetFileName(char* buffer)
{
    if (buffer == NULL)
        return;
    // The buffer must have room for MAX_PATH characters. A longer path is cut to MAX_PATH - 1
    // characters plus the terminator.
    lstrcpynA(buffer, m_path.c_str(), MAX_PATH);
}

// ---------------------------------------------------------------------------
// Logger, registry

ZETA_ERR zeta_err;

ZETA_ERR::ZETA_ERR() : m_last(ZETA_OK), m_count(0) {}

// Hands the status back unchanged, so a caller can log and return in one statement.
ESTATUS ZETA_ERR::log(ESTATUS status, const char* file, int line, int, int, int, int,
                      const char* text)
{
    m_last = status;
    m_count++;
    std::fprintf(stderr, "zeta: %s(%d): %s (0x%08lX)\n", file != NULL ? file : "?", line,
                 text != NULL ? text : "", status);
    return status;
}

// The list holds plain pointers and does not own them. A source registered twice is listed twice
// and needs two removals.
void ZetaRegisterSource(ESOURCE* source)
{
    if (source != NULL)
        Sources().push_back(source);
}

// Must be called before the source goes away, or ZetaFindSource would call Name() through a
// dangling pointer. An unknown source is ignored.
void ZetaUnregisterSource(ESOURCE* source)
{
    std::vector<ESOURCE*>& list = Sources();
    for (size_t i = 0; i < list.size(); i++)
        if (list[i] == source)
        {
            list.erase(list.begin() + (long)i);
            // Leaves at once, so the index is not used again after the erase and only one entry is
            // removed.
            return;
        }
}

ESOURCE* ZetaFindSource(const char* name)
{
    if (name == NULL)
        return NULL;
    std::vector<ESOURCE*>& list = Sources();
    // Names are compared case-sensitively, and of two sources with the same name the one
    // registered first wins.
    for (size_t i = 0; i < list.size(); i++)
        if (std::strcmp(list[i]->Name(), name) == 0)
            return list[i];
    return NULL;
}
