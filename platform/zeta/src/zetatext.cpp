// Records of recognised text and the font table of the engine stand-in.
#include "zetabase.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// One count for lines, paragraphs and font tables together; it returns to zero when all of them
// have been released.
LONG g_liveRecords = 0;
}

long ZetaLiveRecords() { return InterlockedCompareExchange(&g_liveRecords, 0, 0); }

// Takes over the character array, which must come from new[]. A NULL array or a negative count
// gives a line of zero characters.
ETEXTLINE::ETEXTLINE(EANYCODE_CHAR* chars, int count, int flag)
    : m_chars(chars), m_count(chars != NULL && count > 0 ? count : 0), m_flag(flag), m_next(NULL)
{
    InterlockedIncrement(&g_liveRecords);
}

ETEXTLINE::~ETEXTLINE()
{
    delete[] m_chars;
    InterlockedDecrement(&g_liveRecords);
}

// A new paragraph is a ring of one, so m_next and m_prev are never NULL and linking needs no
// special case.
ETEXTPAR::ETEXTPAR() : m_firstLine(NULL), m_lastLine(NULL), m_lineCount(0), m_next(this), m_prev(this)
{
    std::memset(&m_format, 0, sizeof(m_format));
    m_format.align = PARA_NONE;
    InterlockedIncrement(&g_liveRecords);
}

// Deletes its own lines but does not unlink itself, so neighbours would keep pointing at it; whole
// rings go through DeleteRing.
ETEXTPAR::~ETEXTPAR()
{
    while (m_firstLine != NULL)
    {
        ETEXTLINE* next = m_firstLine->m_next;
        delete m_firstLine;
        m_firstLine = next;
    }
    InterlockedDecrement(&g_liveRecords);
}

void ETEXTPAR::AddLine(ETEXTLINE* line)
{
    if (line == NULL)
        return;
    line->m_next = NULL;
    if (m_lastLine != NULL)
        m_lastLine->m_next = line;
    else
        m_firstLine = line;
    m_lastLine = line;
    m_lineCount++;
}

// Before the first paragraph means at the end of the ring: with A and B linked, A->InsertBefore(C)
// gives A, B, C. The new paragraph's own links are overwritten, so it should not be in another
// ring.
void ETEXTPAR::InsertBefore(ETEXTPAR* par)
{
    if (par == NULL || par == this)
        return;
    par->m_prev = m_prev;
    par->m_next = this;
    m_prev->m_next = par;
    m_prev = par;
}

void ETEXTPAR::DeleteRing(ETEXTPAR* first)
{
    if (first == NULL)
        return;
    // The first paragraph is deleted last because it marks where the walk ends.
    ETEXTPAR* p = first->m_next;
    while (p != first)
    {
        ETEXTPAR* next = p->m_next;
        delete p;
        p = next;
    }
    delete first;
}

EOCRTEXT::EOCRTEXT() : m_paragraphs(NULL), m_language(0) {}
BOOL EOCRTEXT::IsA(CLASS_ID id) const { return id == ZETA_CLASS_OCRTEXT || EHOLDER::IsA(id); }
CLASS_ID EOCRTEXT::ClassID() const { return ZETA_CLASS_OCRTEXT; }
const char* EOCRTEXT::Name() const { return "ID_EOCRTEXT"; }

// The capacity sits in a hidden word before the record.
EFONTTABLE* EFONTTABLE::Create(int entries)
{
    if (entries < 1 || entries > 0x10000)
        return NULL;
    size_t size = sizeof(EFONTTABLE_HEADER) + sizeof(EFONTDEF) * (size_t)entries;
    // Zeroed memory makes every slot look unused to ReadFonts. Reserving 8 bytes for a 4-byte
    // count keeps the table aligned to 8.
    BYTE* block = (BYTE*)std::calloc(size + 8, 1);
    if (block == NULL)
        return NULL;
    *(int*)block = entries;
    InterlockedIncrement(&g_liveRecords);
    return (EFONTTABLE*)(block + 8);
}

void EFONTTABLE::Destroy(EFONTTABLE* table)
{
    if (table == NULL)
        return;
    // The block starts 8 bytes before the table, so the table's own address must never be passed
    // to free.
    std::free((BYTE*)table - 8);
    InterlockedDecrement(&g_liveRecords);
}

int EFONTTABLE::Capacity(const EFONTTABLE* table)
{
    return table != NULL ? *(const int*)((const BYTE*)table - 8) : 0;
}
