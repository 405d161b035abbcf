// Flat C interface: the current document, its page images, and the page
// operations on document files given by path.
#include "QuireFlat.h"

#include "DIB.h"
#include "FlatDocState.h"
#include "Quire.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// Runs an export's body; an exception of any kind becomes `failure`.
template <class Body> UINT Guarded(UINT failure, Body body)
{
    try
    {
        return body();
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (...)
    {
    }
    return failure;
}

CQuire* g_pCurrent = NULL;
unsigned g_generation = 0;

// The current document, closed and deleted.
void DropCurrent()
{
    if (g_pCurrent != NULL)
    {
        g_pCurrent->Close();
        delete g_pCurrent;
        g_pCurrent = NULL;
    }
    g_generation++;
}

enum Opening { OpenByCreate, OpenByLoad };

UINT OpenCurrent(const char* path, Opening how)
{
    // Whatever was current is closed first: replacing the reference would
    // leak the object and keep its file locked.
    DropCurrent();
    if (path == NULL)
        return QUIRE_NODOC;
    CQuire* q = new (std::nothrow) CQuire;
    if (q == NULL)
        return QUIRE_NODOC;
    UINT code = how == OpenByCreate ? q->Create(path) : q->Load(path);
    if (code != QUIRE_OK)
    {
        delete q;
        // CQuire::Create answers only 3 for a file it cannot make.
        return how == OpenByCreate ? (UINT)QUIRE_NODOC : code;
    }
    g_pCurrent = q;
    return QUIRE_OK;
}

// A local document for one call of the path operations.
class CScopedQuire
{
public:
    CScopedQuire() : m_bOpen(FALSE) {}
    ~CScopedQuire() { Close(); }

    UINT Load(const char* path)
    {
        UINT code = m_quire.Load(path);
        m_bOpen = code == QUIRE_OK;
        return code;
    }
    UINT Create(const char* path)
    {
        UINT code = m_quire.Create(path);
        m_bOpen = code == QUIRE_OK;
        return code;
    }
    UINT Close()
    {
        if (!m_bOpen)
            return QUIRE_OK;
        m_bOpen = FALSE;
        return m_quire.Close();
    }
    // Leaves the file as it was: nothing of a failed operation is written.
    void Discard()
    {
        if (m_bOpen)
            m_quire.Discard();
        m_bOpen = FALSE;
    }
    // Writes the document when everything before succeeded, else discards
    // it; the first failure is the answer.
    UINT Finish(UINT code)
    {
        if (code != QUIRE_OK)
        {
            Discard();
            return code;
        }
        return Close();
    }
    CQuire* operator->() { return &m_quire; }
    CQuire* Get() { return &m_quire; }

private:
    CQuire m_quire;
    BOOL m_bOpen;
};

BOOL FileExists(const CString& name)
{
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

// Position in path where the page number goes: before the first ".quire" of
// the file name (any case), else at the start of the file name. Folders
// are never touched, whatever their names hold.
int NumberPosition(const CString& path)
{
    int nameStart = 0;
    for (int i = 0; i < path.GetLength(); i++)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            nameStart = i + 1;
    CString name = path.Mid(nameStart);
    name.MakeLower();
    int ext = name.Find(".quire");
    return ext >= 0 ? nameStart + ext : nameStart;
}

// The first free name for page i: the number inserted once, and again while
// a file of that name exists. Empty when no free name fits a path.
CString NumberedName(const CString& path, int i)
{
    int at = NumberPosition(path);
    CString number;
    number.Format("%d", i);
    CString name = path;
    do
    {
        name = name.Left(at) + number + name.Mid(at);
        if (name.GetLength() >= MAX_PATH)
            return CString();
    } while (FileExists(name));
    return name;
}

UINT CopySummaryFields(CSummary* from, CSummary* to)
{
    BOOL ok = to->SetAppname(from->GetAppname());
    ok = to->SetAuthor(from->GetAuthor()) && ok;
    ok = to->SetComments(from->GetComments()) && ok;
    ok = to->SetKeywords(from->GetKeywords()) && ok;
    ok = to->SetLastAuthor(from->GetLastAuthor()) && ok;
    ok = to->SetSecurity(from->GetSecurity()) && ok;
    ok = to->SetSubject(from->GetSubject()) && ok;
    ok = to->SetTemplate(from->GetTemplate()) && ok;
    ok = to->SetTitle(from->GetTitle()) && ok;
    ok = to->RecordCreateDate() && ok;
    return ok ? (UINT)QUIRE_OK : (UINT)QUIRE_FAILED;
}
}

namespace QuireFlat
{
CQuire* Current()
{
    return g_pCurrent;
}

unsigned Generation()
{
    return g_generation;
}
}

// ---------------------------------------------------------------------------
// Current document

static UINT CreateImpl(const char* path)
{
    QUIRE_MODULE_STATE();
    return OpenCurrent(path, OpenByCreate);
}

extern "C" UINT __cdecl CreateA(const char* path)
{
    return Create(path);
}

static UINT LoadImpl(const char* path)
{
    QUIRE_MODULE_STATE();
    return OpenCurrent(path, OpenByLoad);
}

extern "C" UINT __cdecl LoadA(const char* path)
{
    return Load(path);
}

extern "C" void __cdecl Close(void)
{
    QUIRE_MODULE_STATE();
    if (g_pCurrent != NULL)
        DropCurrent();
}

extern "C" BOOL __cdecl IsReadOnly(void)
{
    QUIRE_MODULE_STATE();
    return g_pCurrent != NULL && g_pCurrent->IsReadOnly();
}

extern "C" int __cdecl GetResolution(void)
{
    return 150;
}

static UINT GetThumbnailHDIBImpl(HGLOBAL* pOut, int page)
{
    QUIRE_MODULE_STATE();
    if (pOut != NULL)
        *pOut = NULL;
    if (g_pCurrent == NULL)
        return QUIRE_NODOC;
    if (pOut == NULL)
        return QUIRE_FAILED;
    return g_pCurrent->GetThumbnailHDIB(pOut, page);
}

extern "C" UINT __cdecl GetNumPages(long* pCount)
{
    QUIRE_MODULE_STATE();
    if (g_pCurrent == NULL || pCount == NULL)
        return 0;
    *pCount = (long)g_pCurrent->GetNumPages();
    return 1;
}

static UINT GetPageDIBImpl(int page, HGLOBAL* pOut)
{
    QUIRE_MODULE_STATE();
    if (g_pCurrent == NULL)
        return QUIRE_STORAGE;
    if (pOut == NULL)
        return QUIRE_FAILED;
    // Decoded straight into the handle, which is handed out only when it
    // holds the whole page (a failed lock frees it instead).
    HGLOBAL block = NULL;
    UINT code = g_pCurrent->GetPageHandle(page, &block);
    if (code == QUIRE_OK)
        *pOut = block;
    return code;
}

static UINT PageDIBImpl(const char* bitmapFile)
{
    QUIRE_MODULE_STATE();
    if (g_pCurrent == NULL || bitmapFile == NULL)
        return QUIRE_STORAGE;
    int page = QuireFlat::BuildingPage();
    if (page < 1)
        return QUIRE_STORAGE;
    CFile file;
    if (!file.Open(bitmapFile, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return QUIRE_STORAGE;
    CDIB* dib = new (std::nothrow) CDIB(file);
    file.Close();
    if (dib == NULL)
        return QUIRE_NOMEMORY;
    // A file that holds no bitmap is malformed data, not a missing document.
    UINT code = dib->m_lpBits == NULL ? (UINT)QUIRE_FORMAT
                                      : g_pCurrent->SaveDIB(page, dib, 0, 0, NULL);
    delete dib;
    return code;
}

// ---------------------------------------------------------------------------
// Page operations on files

static UINT UnStackImpl(const char* path)
{
    QUIRE_MODULE_STATE();
    if (path == NULL)
        return QUIRE_NODOC;
    CScopedQuire source;
    UINT code = source.Load(path);
    if (code != QUIRE_OK)
        return code;
    int pages = (int)source->GetNumPages();
    if (source->IsReadOnly() || pages <= 1)
        return QUIRE_STORAGE;

    // The source is written only once every page has its file; a failure on
    // the way removes the files made so far and leaves the source as it was.
    CString base = path;
    std::vector<CString> made;
    for (int i = 1; i <= pages && code == QUIRE_OK; i++)
    {
        CString name = NumberedName(base, i);
        if (name.IsEmpty())
        {
            code = QUIRE_BADNAME;
            break;
        }
        CScopedQuire dest;
        code = dest.Create(name);
        if (code != QUIRE_OK)
            break;
        made.push_back(name);
        code = source->MovePage(1, dest.Get());
        if (code == QUIRE_OK)
            code = CopySummaryFields(source->GetSummary(), dest->GetSummary());
        code = dest.Finish(code);
    }
    code = source.Finish(code);
    if (code != QUIRE_OK)
        for (size_t i = 0; i < made.size(); i++)
            DeleteFileA(made[i]);
    return code;
}

extern "C" UINT __cdecl UnStackA(const char* path)
{
    return UnStack(path);
}

static UINT AppendImpl(const char* destPath, const char* srcPath)
{
    QUIRE_MODULE_STATE();
    if (destPath == NULL || srcPath == NULL)
        return QUIRE_NODOC;
    CScopedQuire dest;
    UINT code = dest.Load(destPath);
    if (code != QUIRE_OK)
        return code;
    if (dest->IsReadOnly())
        return QUIRE_STORAGE;
    CScopedQuire source;
    code = source.Load(srcPath);
    if (code != QUIRE_OK)
        return code;
    int pages = (int)source->GetNumPages();
    for (int page = 1; page <= pages && code == QUIRE_OK; page++)
        code = source->CopyPage(page, dest.Get());
    // The source is only read: it is not written back.
    source.Discard();
    return dest.Finish(code);
}

extern "C" UINT __cdecl AppendA(const char* destPath, const char* srcPath)
{
    return Append(destPath, srcPath);
}

static UINT PopTopPageImpl(const char* srcPath, const char* newPath)
{
    QUIRE_MODULE_STATE();
    if (srcPath == NULL || newPath == NULL)
        return QUIRE_NODOC;
    CScopedQuire source;
    UINT code = source.Load(srcPath);
    if (code != QUIRE_OK)
        return code;
    CScopedQuire dest;
    code = dest.Create(newPath);
    if (code != QUIRE_OK)
    {
        source.Discard();
        return code;
    }
    code = dest.Finish(source->MovePage(1, dest.Get()));
    code = source.Finish(code);
    // The page is in one file only: a source that could not be written keeps
    // it, and the new file goes.
    if (code != QUIRE_OK)
        DeleteFileA(newPath);
    return code;
}

extern "C" UINT __cdecl PopTopPageA(const char* srcPath, const char* newPath)
{
    return PopTopPage(srcPath, newPath);
}

static UINT MoveToPageImpl(const char* path, int from, int to)
{
    QUIRE_MODULE_STATE();
    if (path == NULL)
        return QUIRE_NODOC;
    CScopedQuire doc;
    UINT code = doc.Load(path);
    if (code != QUIRE_OK)
        return code;
    return doc.Finish(doc->MovePage(from, to));
}

extern "C" UINT __cdecl MoveToPageA(const char* path, int from, int to)
{
    return MoveToPage(path, from, to);
}

static UINT RemovePageImpl(const char* path, int page)
{
    QUIRE_MODULE_STATE();
    if (path == NULL)
        return QUIRE_NODOC;
    CScopedQuire doc;
    UINT code = doc.Load(path);
    if (code != QUIRE_OK)
        return code;
    // A document keeps at least one page.
    if (doc->GetNumPages() > 1)
        code = doc->RemovePage(page);
    return doc.Finish(code);
}

extern "C" UINT __cdecl RemovePageA(const char* path, int page)
{
    return RemovePage(path, page);
}

extern "C" void __cdecl reNumberPage(CQuireXMLNode* node, UINT page)
{
    QUIRE_MODULE_STATE();
    if (node == NULL)
        return;
    CString number;
    number.Format("%u", page);
    CListQuireXMLNode* children = node->GetChildren();
    for (POSITION pos = children->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* child = children->GetNext(pos);
        if (child == NULL || child->GetTag().CompareNoCase("PAGE") != 0)
            continue;
        unsigned held = 0;
        if (!child->GetAttr("PAGE", held) || held != page)
            child->SetAttr("PAGE", number);
    }
}

// ---------------------------------------------------------------------------
// The exports: nothing thrown inside one leaves it; out of memory or any
// other exception is the answer given here.

extern "C" UINT __cdecl Create(const char* path)
{
    return Guarded(QUIRE_NODOC, [&] { return CreateImpl(path); });
}

extern "C" UINT __cdecl Load(const char* path)
{
    return Guarded(QUIRE_NODOC, [&] { return LoadImpl(path); });
}

extern "C" UINT __cdecl GetThumbnailHDIB(HGLOBAL* pOut, int page)
{
    return Guarded(QUIRE_NOMEMORY, [&] { return GetThumbnailHDIBImpl(pOut, page); });
}

extern "C" UINT __cdecl GetPageDIB(int page, HGLOBAL* pOut)
{
    return Guarded(QUIRE_NOMEMORY, [&] { return GetPageDIBImpl(page, pOut); });
}

extern "C" UINT __cdecl PageDIB(const char* bitmapFile)
{
    return Guarded(QUIRE_NOMEMORY, [&] { return PageDIBImpl(bitmapFile); });
}

extern "C" UINT __cdecl UnStack(const char* path)
{
    return Guarded(QUIRE_NOMEMORY, [&] { return UnStackImpl(path); });
}

extern "C" UINT __cdecl Append(const char* destPath, const char* srcPath)
{
    return Guarded(QUIRE_NOMEMORY, [&] { return AppendImpl(destPath, srcPath); });
}

extern "C" UINT __cdecl PopTopPage(const char* srcPath, const char* newPath)
{
    return Guarded(QUIRE_NOMEMORY, [&] { return PopTopPageImpl(srcPath, newPath); });
}

extern "C" UINT __cdecl MoveToPage(const char* path, int from, int to)
{
    return Guarded(QUIRE_NOMEMORY, [&] { return MoveToPageImpl(path, from, to); });
}

extern "C" UINT __cdecl RemovePage(const char* path, int page)
{
    return Guarded(QUIRE_NOMEMORY, [&] { return RemovePageImpl(path, page); });
}
