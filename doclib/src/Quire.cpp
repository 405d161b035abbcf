// CQuire: open, create, copy and close a document; hub and page XML.
#include "Quire.h"

#include "BGLookupTbl.h"
#include "CompressFile.h"

#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <new>
#include <vector>

IMPLEMENT_SERIAL(CQuire, CObject, 1)

namespace
{
const DWORD kModeCreateFile = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
// Documents are read into memory whole; larger files are refused.
const DWORD kMaxDocumentBytes = 1u << 30;
const WCHAR kHubName[] = L"HUB";

// Wide form of an ANSI path; FALSE when it is no valid name.
BOOL WidePath(const char* path, WCHAR* wide, int n)
{
    if (path == NULL || path[0] == 0)
        return FALSE;
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide, n) != 0;
}

// The platform's compound-file reader trusts the file's tables: a chain of
// sectors that loops or a directory tree whose links meet again makes it
// loop for ever. These are checked here first; FALSE only for such damage
// (a file that cannot be read here is left to the platform to judge).
class CCompoundCheck
{
public:
    enum { NoSector = 0xFFFFFFFFu, EndOfChain = 0xFFFFFFFEu };

    explicit CCompoundCheck(const WCHAR* path)
        : m_file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL)),
          m_shift(0), m_sectors(0)
    {
    }
    ~CCompoundCheck()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }

    BOOL IsSound()
    {
        LARGE_INTEGER size;
        BYTE header[512];
        if (m_file == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_file, &size)
            || size.QuadPart < 512 || !ReadAt(0, header, 512))
            return TRUE;
        static const BYTE magic[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
        if (memcmp(header, magic, 8) != 0)
            return TRUE;
        m_shift = Word(header, 0x1E);
        if (m_shift != 9 && m_shift != 12)
            return FALSE;
        const DWORD sectorSize = 1u << m_shift;
        // Sectors after the header's, the last one possibly cut short.
        ULONGLONG blocks = ((ULONGLONG)size.QuadPart + sectorSize - 1) / sectorSize;
        m_sectors = (DWORD)std::min<ULONGLONG>(blocks - 1, 0x7FFFFFF);

        // The allocation table, from the header's list and the chain of
        // further lists.
        DWORD fatSectors = Dword(header, 0x2C);
        if (fatSectors > m_sectors)
            return FALSE;
        std::vector<DWORD> where;
        for (DWORD i = 0; i < 109 && where.size() < fatSectors; i++)
            where.push_back(Dword(header, 0x4C + 4 * i));
        DWORD more = Dword(header, 0x44);
        std::vector<BYTE> sector(sectorSize);
        for (DWORD steps = 0; where.size() < fatSectors; steps++)
        {
            if (steps >= m_sectors || !ReadSector(more, sector))
                return FALSE;
            for (DWORD i = 0; i + 1 < sectorSize / 4 && where.size() < fatSectors; i++)
                where.push_back(Dword(sector.data(), 4 * i));
            more = Dword(sector.data(), sectorSize - 4);
        }
        m_fat.clear();
        for (DWORD at : where)
        {
            if (!ReadSector(at, sector))
                return FALSE;
            for (DWORD i = 0; i < sectorSize / 4; i++)
                m_fat.push_back(Dword(sector.data(), 4 * i));
        }

        // The directory.
        std::vector<DWORD> dirChain;
        if (!Chain(m_fat, Dword(header, 0x30), dirChain) || dirChain.empty())
            return FALSE;
        std::vector<BYTE> dir;
        for (DWORD at : dirChain)
        {
            if (!ReadSector(at, sector))
                return FALSE;
            dir.insert(dir.end(), sector.begin(), sector.end());
        }
        const DWORD entries = (DWORD)(dir.size() / 128);
        if (entries == 0 || dir[66] != 5)
            return FALSE;

        // Every entry of the tree is reached once only.
        std::vector<char> seen(entries, 0);
        std::vector<DWORD> todo(1, 0);
        while (!todo.empty())
        {
            DWORD id = todo.back();
            todo.pop_back();
            if (id == NoSector)
                continue;
            if (id >= entries || seen[id])
                return FALSE;
            seen[id] = 1;
            const BYTE* e = &dir[(size_t)id * 128];
            BYTE type = e[66];
            if (type != 1 && type != 2 && type != 5)
                return FALSE;
            if (id != 0)
            {
                todo.push_back(Dword(e, 68));
                todo.push_back(Dword(e, 72));
            }
            if (type != 2)
                todo.push_back(Dword(e, 76));
        }

        // The small-block table and every stream's chain end.
        std::vector<DWORD> miniChain;
        if (!Chain(m_fat, Dword(header, 0x3C), miniChain))
            return FALSE;
        std::vector<DWORD> miniFat;
        for (DWORD at : miniChain)
        {
            if (!ReadSector(at, sector))
                return FALSE;
            for (DWORD i = 0; i < sectorSize / 4; i++)
                miniFat.push_back(Dword(sector.data(), 4 * i));
        }
        const DWORD cutoff = Dword(header, 0x38);
        std::vector<DWORD> chain;
        for (DWORD id = 0; id < entries; id++)
        {
            const BYTE* e = &dir[(size_t)id * 128];
            if (!seen[id] || (e[66] != 2 && e[66] != 5))
                continue;
            DWORD start = Dword(e, 116);
            DWORD length = Dword(e, 120);
            if (length == 0)
                continue;
            BOOL small = e[66] == 2 && length < cutoff;
            if (!Chain(small ? miniFat : m_fat, start, chain))
                return FALSE;
        }
        return TRUE;
    }

private:
    static DWORD Word(const BYTE* p, size_t at) { return p[at] | (p[at + 1] << 8); }
    static DWORD Dword(const BYTE* p, size_t at)
    {
        return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | ((DWORD)p[at + 3] << 24);
    }

    BOOL ReadAt(ULONGLONG offset, BYTE* buffer, DWORD n)
    {
        LARGE_INTEGER to;
        to.QuadPart = (LONGLONG)offset;
        DWORD got = 0;
        return SetFilePointerEx(m_file, to, NULL, FILE_BEGIN)
               && ReadFile(m_file, buffer, n, &got, NULL) && got == n;
    }

    // A sector inside the file (the last one may be cut short).
    BOOL ReadSector(DWORD at, std::vector<BYTE>& sector)
    {
        if (at >= m_sectors)
            return FALSE;
        std::fill(sector.begin(), sector.end(), 0);
        LARGE_INTEGER to;
        to.QuadPart = ((LONGLONG)at + 1) << m_shift;
        DWORD got = 0;
        return SetFilePointerEx(m_file, to, NULL, FILE_BEGIN)
               && ReadFile(m_file, sector.data(), (DWORD)sector.size(), &got, NULL);
    }

    // The blocks of a chain; FALSE when it leaves the table or loops.
    static BOOL Chain(const std::vector<DWORD>& table, DWORD start, std::vector<DWORD>& out)
    {
        out.clear();
        for (DWORD at = start; at != EndOfChain;)
        {
            if (at >= table.size() || out.size() >= table.size())
                return FALSE;
            out.push_back(at);
            at = table[at];
        }
        return TRUE;
    }

    HANDLE m_file;
    DWORD m_shift;
    DWORD m_sectors;
    std::vector<DWORD> m_fat;
};

// A fresh file name in the folder of path.
BOOL NameBeside(const char* path, CString& temp)
{
    char full[MAX_PATH];
    char* filePart = NULL;
    DWORD n = GetFullPathNameA(path, MAX_PATH, full, &filePart);
    if (n == 0 || n >= MAX_PATH || filePart == NULL)
        return FALSE;
    *filePart = 0;
    char name[MAX_PATH];
    if (GetTempFileNameA(full, "qu~", 0, name) == 0)
        return FALSE;
    temp = name;
    return TRUE;
}

// The bytes of a compound file in memory. Space the file grows into reads
// as zeros, as a file's does: the platform's storage leaves parts of its
// sectors unwritten, and memory of the process must never reach a file.
// It tells whether its bytes still are those of the file: every way of
// changing a document (ours, or a caller's writes through a stream or
// storage it was handed) ends in WriteAt or SetSize; a sector written back
// as it was does not count.
class CMemoryLockBytes : public ILockBytes
{
public:
    CMemoryLockBytes() : m_refs(1), m_data(NULL), m_size(0), m_capacity(0), m_changed(false) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv)
    {
        if (ppv == NULL)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ILockBytes))
        {
            *ppv = static_cast<ILockBytes*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release()
    {
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHODIMP ReadAt(ULARGE_INTEGER offset, void* pv, ULONG cb, ULONG* pRead)
    {
        ULONG n = 0;
        if (offset.QuadPart < m_size)
        {
            ULONGLONG left = m_size - offset.QuadPart;
            n = cb < left ? cb : (ULONG)left;
            memcpy(pv, m_data + offset.QuadPart, n);
        }
        if (pRead != NULL)
            *pRead = n;
        return S_OK;
    }
    STDMETHODIMP WriteAt(ULARGE_INTEGER offset, const void* pv, ULONG cb, ULONG* pWritten)
    {
        if (pWritten != NULL)
            *pWritten = 0;
        ULONGLONG end = offset.QuadPart + cb;
        if (!m_changed && (end > m_size || memcmp(m_data + offset.QuadPart, pv, cb) != 0))
            m_changed = true;
        if (end > m_size && !Grow(end))
            return STG_E_MEDIUMFULL;
        memcpy(m_data + offset.QuadPart, pv, cb);
        if (pWritten != NULL)
            *pWritten = cb;
        return S_OK;
    }
    STDMETHODIMP Flush() { return S_OK; }
    STDMETHODIMP SetSize(ULARGE_INTEGER size)
    {
        if (size.QuadPart != m_size)
            m_changed = true;
        if (size.QuadPart > m_size)
            return Grow(size.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
        m_size = size.QuadPart;
        return S_OK;
    }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return S_OK; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return S_OK; }
    STDMETHODIMP Stat(STATSTG* st, DWORD)
    {
        if (st == NULL)
            return STG_E_INVALIDPOINTER;
        memset(st, 0, sizeof(*st));
        st->type = STGTY_LOCKBYTES;
        st->cbSize.QuadPart = m_size;
        return S_OK;
    }

    const BYTE* Data() const { return m_data; }
    DWORD Size() const { return (DWORD)m_size; }
    // Whether the bytes differ from the file's since it was read or written.
    bool Changed() const { return m_changed; }
    void MarkWritten() { m_changed = false; }

private:
    virtual ~CMemoryLockBytes() { free(m_data); }
    bool Grow(ULONGLONG size)
    {
        if (size > kMaxDocumentBytes)
            return false;
        if (size > m_capacity)
        {
            ULONGLONG want = m_capacity * 2 > size ? m_capacity * 2 : size;
            if (want > kMaxDocumentBytes)
                want = kMaxDocumentBytes;
            BYTE* p = (BYTE*)realloc(m_data, (size_t)want);
            if (p == NULL)
                return false;
            memset(p + m_capacity, 0, (size_t)(want - m_capacity));
            m_data = p;
            m_capacity = want;
        }
        // Bytes given up by an earlier shrink read as zeros again.
        if (size > m_size)
            memset(m_data + m_size, 0, (size_t)(size - m_size));
        m_size = size;
        return true;
    }

    ULONG m_refs;
    BYTE* m_data;
    ULONGLONG m_size, m_capacity;
    bool m_changed;
};

// The whole file in memory behind an ILockBytes.
HRESULT ReadIntoMemory(HANDLE file, ILockBytes** ppBytes)
{
    *ppBytes = NULL;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return STG_E_READFAULT;
    if (size.QuadPart > (LONGLONG)kMaxDocumentBytes)
        return STG_E_INSUFFICIENTMEMORY;
    CMemoryLockBytes* pBytes = new (std::nothrow) CMemoryLockBytes;
    if (pBytes == NULL)
        return STG_E_INSUFFICIENTMEMORY;
    std::vector<BYTE> chunk(1u << 20);
    ULARGE_INTEGER at;
    at.QuadPart = 0;
    for (;;)
    {
        DWORD n = 0;
        if (!ReadFile(file, chunk.data(), (DWORD)chunk.size(), &n, NULL))
        {
            pBytes->Release();
            return STG_E_READFAULT;
        }
        if (n == 0)
            break;
        if (FAILED(pBytes->WriteAt(at, chunk.data(), n, NULL)))
        {
            pBytes->Release();
            return STG_E_INSUFFICIENTMEMORY;
        }
        at.QuadPart += n;
    }
    pBytes->MarkWritten();
    *ppBytes = pBytes;
    return S_OK;
}
}

CQuire::CQuire()
    : m_pLockBytes(NULL), m_hFile(INVALID_HANDLE_VALUE), m_LUTList(10), m_pRootStorage(NULL),
      m_bReadOnly(FALSE),
      m_PageStorages(10), m_ImageStorages(10), m_LUTStorages(10), m_nCopyResult(QUIRE_OK)
{
    m_PageStorages.InitHashTable(17, FALSE);
    m_ImageStorages.InitHashTable(17, FALSE);
    m_LUTStorages.InitHashTable(17, FALSE);
}

CQuire::CQuire(CQuire* pSource, const char* path)
    : m_pLockBytes(NULL), m_hFile(INVALID_HANDLE_VALUE), m_LUTList(10), m_pRootStorage(NULL),
      m_bReadOnly(FALSE),
      m_PageStorages(10), m_ImageStorages(10), m_LUTStorages(10), m_nCopyResult(QUIRE_OK)
{
    m_PageStorages.InitHashTable(17, FALSE);
    m_ImageStorages.InitHashTable(17, FALSE);
    m_LUTStorages.InitHashTable(17, FALSE);
    QUIRE_MODULE_STATE();
    m_nCopyResult = CopyFrom(pSource, path);
}

CQuire::~CQuire()
{
    QUIRE_MODULE_STATE();
    if (m_pRootStorage != NULL)
        Close();
    ReleaseMemory();
    DeleteLUTList();
    m_PageStorages.RemoveAll();
    m_ImageStorages.RemoveAll();
    m_LUTStorages.RemoveAll();
}

void CQuire::Serialize(CArchive&)
{
}

UINT CQuire::GetNumPages() const
{
    QUIRE_MODULE_STATE();
    return m_summary.GetNumPages();
}

void CQuire::SetNumPages(UINT n)
{
    m_summary.SetNumPages(n);
}

void CQuire::ReleaseRoot(BOOL bWriteSummary)
{
    ReleaseStorageMaps();
    if (m_pRootStorage != NULL)
    {
        if (bWriteSummary && !m_bReadOnly)
            m_summary.Save(m_pRootStorage);
        m_pRootStorage->Release();
        m_pRootStorage = NULL;
    }
    m_bReadOnly = FALSE;
}

UINT CQuire::Close()
{
    QUIRE_MODULE_STATE();
    UINT result = QUIRE_OK;
    m_strPath.Empty();
    ReleaseStorageMaps();
    if (m_pRootStorage != NULL)
    {
        // An unchanged summary stays as the file has it.
        if (!m_bReadOnly && m_summary.IsModified() && !m_summary.Save(m_pRootStorage))
            result = QUIRE_STORAGE;
        if (FAILED(m_pRootStorage->Commit(STGC_DEFAULT)))
            result = QUIRE_STORAGE;
        m_pRootStorage->Release();
        m_pRootStorage = NULL;
    }
    // Nothing of a document whose summary failed goes to the file.
    if (result == QUIRE_OK && !m_bReadOnly)
        result = WriteBack();
    ReleaseMemory();
    m_bReadOnly = FALSE;
    return result;
}

UINT CQuire::Save()
{
    QUIRE_MODULE_STATE();
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    if (m_bReadOnly)
        return QUIRE_STORAGE;
    // Open storages stay open (callers may hold them); they are committed,
    // children first, before the root.
    CMapPageToStorage* maps[3] = { &m_LUTStorages, &m_ImageStorages, &m_PageStorages };
    for (CMapPageToStorage* map : maps)
        for (POSITION pos = map->GetStartPosition(); pos != NULL;)
        {
            int page = 0;
            IStorage* p = NULL;
            map->GetNextAssoc(pos, page, p);
            if (p != NULL)
                p->Commit(STGC_DEFAULT);
        }
    if ((m_summary.IsModified() && !m_summary.Save(m_pRootStorage))
        || FAILED(m_pRootStorage->Commit(STGC_DEFAULT)))
        return QUIRE_STORAGE;
    UINT code = WriteBack();
    // Held again after the move; without it the file still is the document's.
    if (code == QUIRE_OK && !m_strFile.IsEmpty() && !HoldFile())
        code = QUIRE_STORAGE;
    return code;
}

void CQuire::Discard()
{
    QUIRE_MODULE_STATE();
    m_strPath.Empty();
    ReleaseStorageMaps();
    if (m_pRootStorage != NULL)
    {
        m_pRootStorage->Release();
        m_pRootStorage = NULL;
    }
    ReleaseMemory();
    m_bReadOnly = FALSE;
}

void CQuire::ReleaseMemory()
{
    if (m_pLockBytes != NULL)
    {
        m_pLockBytes->Release();
        m_pLockBytes = NULL;
    }
    if (m_hFile != INVALID_HANDLE_VALUE)
    {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
    m_strFile.Empty();
}

BOOL CQuire::HoldFile()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        return TRUE;
    m_hFile = CreateFileA(m_strFile, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, NULL);
    return m_hFile != INVALID_HANDLE_VALUE;
}

// The bytes in memory go to a new file beside the old one, flushed, then
// moved over it. Any failure leaves the old file and removes the new one.
// Bytes that still are the file's are not written: readers of a document
// leave its file untouched (contents and time), even where it cannot be
// written.
UINT CQuire::WriteBack()
{
    if (m_pLockBytes == NULL || m_strFile.IsEmpty())
        return QUIRE_OK;
    CMemoryLockBytes* bytes = static_cast<CMemoryLockBytes*>(m_pLockBytes);
    if (!bytes->Changed())
        return QUIRE_OK;
    CString temp;
    if (!NameBeside(m_strFile, temp))
        return QUIRE_STORAGE;
    HANDLE out = CreateFileA(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             NULL);
    BOOL ok = out != INVALID_HANDLE_VALUE;
    const BYTE* data = bytes->Data();
    DWORD left = bytes->Size();
    while (ok && left > 0)
    {
        DWORD chunk = left < (1u << 20) ? left : (1u << 20), done = 0;
        ok = WriteFile(out, data, chunk, &done, NULL) && done == chunk;
        data += done;
        left -= done;
    }
    if (out != INVALID_HANDLE_VALUE)
    {
        if (ok)
            ok = FlushFileBuffers(out);
        if (!CloseHandle(out))
            ok = FALSE;
    }
    if (ok)
    {
        // Our own handle would stop the move.
        if (m_hFile != INVALID_HANDLE_VALUE)
        {
            CloseHandle(m_hFile);
            m_hFile = INVALID_HANDLE_VALUE;
        }
        ok = MoveFileExA(temp, m_strFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok)
    {
        DeleteFileA(temp);
        return QUIRE_STORAGE;
    }
    bytes->MarkWritten();
    return QUIRE_OK;
}

UINT CQuire::Create(const char* path)
{
    QUIRE_MODULE_STATE();
    // A document still open is closed properly first, so that its file is
    // neither leaked nor left without its summary.
    if (m_pRootStorage != NULL)
        Close();
    ReleaseStorageMaps();
    ReleaseMemory();
    m_strPath = path != NULL ? path : "";
    m_pRootStorage = NULL;
    m_summary.Init();

    m_pLockBytes = new (std::nothrow) CMemoryLockBytes;
    HRESULT hr = m_pLockBytes != NULL ? S_OK : STG_E_INSUFFICIENTMEMORY;
    if (SUCCEEDED(hr))
        hr = StgCreateDocfileOnILockBytes(m_pLockBytes, kModeCreateFile, 0, &m_pRootStorage);
    if (SUCCEEDED(hr) && path != NULL)
    {
        WCHAR wide[MAX_PATH];
        if (!WidePath(path, wide, MAX_PATH))
            hr = STG_E_INVALIDNAME;
        else
        {
            // The file is there from now on, as an empty document that
            // opens (with its summary).
            m_strFile = path;
            if (!m_summary.Save(m_pRootStorage))
                hr = STG_E_WRITEFAULT;
            m_pRootStorage->Commit(STGC_DEFAULT);
            if (FAILED(hr) || WriteBack() != QUIRE_OK || !HoldFile())
                hr = STG_E_WRITEFAULT;
        }
    }
    if (FAILED(hr) || m_pRootStorage == NULL)
    {
        if (m_pRootStorage != NULL)
            m_pRootStorage->Release();
        m_pRootStorage = NULL;
        ReleaseMemory();
        m_strPath.Empty();
        return QUIRE_NODOC;
    }
    return QUIRE_OK;
}

UINT CQuire::Load(const char* path)
{
    QUIRE_MODULE_STATE();
    if (path == NULL || path[0] == 0)
        return QUIRE_NODOC;
    if (!m_strPath.IsEmpty() && strcmp(m_strPath, path) == 0)
        return QUIRE_SAMEPATH;

    WCHAR wide[MAX_PATH];
    if (strlen(path) >= MAX_PATH || !WidePath(path, wide, MAX_PATH))
        return QUIRE_BADNAME;
    // Characters no file name may hold; the platform's probe does not
    // always tell them from a missing file.
    for (const WCHAR* p = wide; *p != 0; p++)
        if (*p < 32 || wcschr(L"<>\"|?*", *p) != NULL)
            return QUIRE_BADNAME;

    // Probe first: a failed probe leaves whatever is open as it was.
    HRESULT hr = StgIsStorageFile(wide);
    // A file there that the probe cannot open is held by someone else.
    DWORD attributes = GetFileAttributesW(wide);
    if (FAILED(hr) && attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QUIRE_STORAGE;
    if (hr == STG_E_FILENOTFOUND || hr == STG_E_PATHNOTFOUND
        || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
        || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        return QUIRE_NODOC;
    if (hr == STG_E_INVALIDNAME || hr == HRESULT_FROM_WIN32(ERROR_INVALID_NAME))
        return QUIRE_BADNAME;
    if (hr == S_FALSE)
        return QUIRE_FORMAT;
    if (hr != S_OK)
        return QUIRE_FAILED;
    if (!CCompoundCheck(wide).IsSound())
        return QUIRE_FORMAT;

    if (m_pRootStorage != NULL)
        Close();
    ReleaseStorageMaps();

    // Opened for writing and held exclusively, as the platform's storage
    // holds it; a file that cannot be (another handle denies writing, or
    // this user may not write it) is opened for reading beside the other
    // readers and the document is read-only.
    BOOL readOnly = FALSE;
    HANDLE file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
    {
        file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        readOnly = TRUE;
    }
    if (file == INVALID_HANDLE_VALUE)
        return QUIRE_STORAGE;
    ILockBytes* pBytes = NULL;
    IStorage* pRoot = NULL;
    hr = ReadIntoMemory(file, &pBytes);
    if (SUCCEEDED(hr))
        hr = StgOpenStorageOnILockBytes(pBytes, NULL,
                                        STGM_SHARE_EXCLUSIVE |
                                            (readOnly ? STGM_READ : STGM_READWRITE),
                                        NULL, 0, &pRoot);
    if (FAILED(hr) || pRoot == NULL)
    {
        if (pBytes != NULL)
            pBytes->Release();
        CloseHandle(file);
        return QUIRE_STORAGE;
    }

    if (!m_summary.Load(pRoot))
    {
        // Nothing of the file is kept, so the same path can be loaded again.
        pRoot->Release();
        pBytes->Release();
        CloseHandle(file);
        return QUIRE_FAILED;
    }

    // A page count beyond the elements the root holds is damage: every page
    // is a storage of the root.
    IEnumSTATSTG* pEnum = NULL;
    ULONG elements = 0;
    if (SUCCEEDED(pRoot->EnumElements(0, NULL, 0, &pEnum)) && pEnum != NULL)
    {
        STATSTG stat;
        ULONG fetched = 0;
        while (pEnum->Next(1, &stat, &fetched) == S_OK && fetched == 1)
        {
            if (stat.type == STGTY_STORAGE)
                elements++;
            CoTaskMemFree(stat.pwcsName);
        }
        pEnum->Release();
    }
    if (m_summary.GetNumPages() > elements)
    {
        pRoot->Release();
        pBytes->Release();
        CloseHandle(file);
        return QUIRE_FAILED;
    }

    m_pRootStorage = pRoot;
    m_pLockBytes = pBytes;
    m_hFile = file;
    m_strFile = path;
    m_bReadOnly = readOnly;
    m_strPath = path;
    return QUIRE_OK;
}

// ---------------------------------------------------------------------------
// Copies

UINT CQuire::CopyContents(CQuire* pSource)
{
    if (m_summary.SumCopy(&pSource->m_summary) != 0)
        return QUIRE_FAILED;
    // The source's open sub-storages are released (and committed) first:
    // they are opened exclusively and would block the copy.
    pSource->ReleaseStorageMaps();
    if (FAILED(pSource->m_pRootStorage->CopyTo(0, NULL, NULL, m_pRootStorage)))
        return QUIRE_STORAGE;
    UINT pages = GetNumPages();
    for (UINT page = 1; page <= pages; page++)
    {
        if (GetImageStorage((int)page, STGM_READWRITE) == NULL)
            return QUIRE_STORAGE;
        CBGLookupTbl* pTable = NULL;
        if (GetLUTStorage((int)page, STGM_READWRITE) != NULL)
            pTable = GetLUT((int)page);
        if (pTable == NULL)
        {
            pTable = new CBGLookupTbl((int)page);
            pTable->SetLUTOption(CBGLookupTbl::OptionNone);
        }
        m_LUTList.AddTail(pTable);
    }
    return QUIRE_OK;
}

UINT CQuire::CopyFrom(CQuire* pSource, const char* path)
{
    if (pSource == NULL || pSource->m_pRootStorage == NULL || pSource == this)
        return QUIRE_NODOC;

    if (path == NULL)
    {
        UINT r = Create(NULL);
        if (r != QUIRE_OK)
            return r;
        return CopyContents(pSource);
    }

    // Writing to a path never puts the file there at risk: the copy is
    // built in memory, then written beside the old file, flushed and only
    // then moved over it.
    WCHAR wide[MAX_PATH];
    if (!WidePath(path, wide, MAX_PATH))
        return QUIRE_NODOC;
    UINT r = Create(NULL);
    if (r != QUIRE_OK)
        return r;
    r = CopyContents(pSource);
    if (r == QUIRE_OK)
    {
        ReleaseStorageMaps();
        if (!m_summary.Save(m_pRootStorage) || FAILED(m_pRootStorage->Commit(STGC_DEFAULT)))
            r = QUIRE_STORAGE;
    }
    if (r == QUIRE_OK)
    {
        m_strFile = path;
        r = WriteBack();
    }
    if (r == QUIRE_OK && !HoldFile())
        r = QUIRE_STORAGE;
    if (r != QUIRE_OK)
    {
        Discard();
        return r;
    }
    m_strPath = path;
    return QUIRE_OK;
}

// ---------------------------------------------------------------------------
// XML streams

UINT CQuire::ReadXML(IStream* pStream, CQuireXMLRoot** ppOut)
{
    CQuireXMLRoot* pRoot = NULL;
    int code = 0;
    BOOL streamFailed = FALSE;
    try
    {
        CCompressFile file(pStream, CCompressFile::ModeRead, 0);
        file.SetReadLimit(QUIRE_MAX_XML_BYTES);
        pRoot = new CQuireXMLRoot;
        code = pRoot->Load(&file);
        if (code == QXML_OK)
        {
            // Read to the end of the member: its CRC-32 and length are only
            // checked there.
            BYTE rest[4096];
            while (file.Read(rest, sizeof(rest)) > 0)
                ;
        }
        streamFailed = file.Failed();
        file.Detach();
    }
    catch (CException* e)
    {
        e->Delete();
        streamFailed = TRUE;
    }

    UINT result;
    if (streamFailed)
        result = QUIRE_STORAGE;
    else
    {
        switch (code)
        {
        case QXML_NODATA: result = QUIRE_NOTEXT; break;
        case QXML_FORMAT: result = QUIRE_FORMAT; break;
        case QXML_VERSION: result = QUIRE_VERSION; break;
        case QXML_NOMEMORY: result = QUIRE_NOMEMORY; break;
        case QXML_NOFILE: result = QUIRE_STORAGE; break;
        default: result = QUIRE_OK; break;
        }
    }
    if (result != QUIRE_OK)
    {
        delete pRoot;
        pRoot = NULL;
    }
    *ppOut = pRoot;
    return result;
}

UINT CQuire::WriteXML(IStream* pStream, CQuireXMLRoot* pTree)
{
    BOOL failed = FALSE;
    try
    {
        CCompressFile file(pStream, CCompressFile::ModeWrite, 12);
        if (file.Failed())
            failed = TRUE;
        else
        {
            pTree->Save(&file, TRUE);
            failed = file.Failed();
            file.Detach();
            failed = failed || file.Failed();
        }
    }
    catch (CException* e)
    {
        e->Delete();
        failed = TRUE;
    }
    return failed ? QUIRE_STORAGE : QUIRE_OK;
}

UINT CQuire::GetHub(CQuireXMLRoot** ppHub)
{
    QUIRE_MODULE_STATE();
    if (ppHub == NULL)
        return QUIRE_STORAGE;
    *ppHub = NULL;
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    IStream* pStream = NULL;
    if (FAILED(m_pRootStorage->OpenStream(kHubName, NULL, STGM_SHARE_EXCLUSIVE | STGM_READ, 0,
                                          &pStream)))
        return QUIRE_STORAGE;
    UINT r = ReadXML(pStream, ppHub);
    pStream->Release();
    return r;
}

UINT CQuire::SaveHub(CQuireXMLRoot* pHub)
{
    QUIRE_MODULE_STATE();
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    if (m_bReadOnly || pHub == NULL)
        return QUIRE_STORAGE;
    IStream* pStream = NULL;
    if (FAILED(m_pRootStorage->CreateStream(kHubName,
                                            STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0,
                                            0, &pStream)))
        return QUIRE_STORAGE;
    UINT r = WriteXML(pStream, pHub);
    pStream->Release();
    if (FAILED(m_pRootStorage->Commit(STGC_DEFAULT)))
        r = QUIRE_STORAGE;
    return r;
}

UINT CQuire::GetPage(int page, CQuireXMLRoot** ppTree)
{
    QUIRE_MODULE_STATE();
    if (ppTree == NULL)
        return QUIRE_STORAGE;
    *ppTree = NULL;
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    IStream* pStream = GetPageStream(page, STGM_SHARE_EXCLUSIVE | STGM_READ, "NLM");
    if (pStream == NULL)
        return QUIRE_STORAGE;
    UINT r = ReadXML(pStream, ppTree);
    pStream->Release();
    return r;
}

UINT CQuire::SavePage(int page, CQuireXMLRoot* pTree)
{
    QUIRE_MODULE_STATE();
    if (m_pRootStorage == NULL)
        return QUIRE_NODOC;
    if (m_bReadOnly || pTree == NULL)
        return QUIRE_STORAGE;
    IStream* pStream = GetPageStream(page, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                     "NLM");
    if (pStream == NULL)
        return QUIRE_STORAGE;
    UINT r = WriteXML(pStream, pTree);
    pStream->Release();
    IStorage* pPage = GetPageStorage(page, STGM_READWRITE);
    if (pPage == NULL || FAILED(pPage->Commit(STGC_DEFAULT)))
        r = QUIRE_STORAGE;
    if (FAILED(m_pRootStorage->Commit(STGC_DEFAULT)))
        r = QUIRE_STORAGE;
    return r;
}
