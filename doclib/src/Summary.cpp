// CSummary: the summary information of one open document.
#include "Summary.h"

#include <oleauto.h>
#include <stdio.h>
#include <stdlib.h>

// Keeps a document's summary properties (title, author, counts, dates) in one property-set
// section, and reads and writes them as a stream in a structured storage. Init, Load and SumCopy
// refill m_propertySet and point m_pSection at the section inside it; while m_pSection is NULL,
// the typed readers answer empty or 0 and the setters FALSE. The named accessors go through the
// typed ones for strings, numbers and file times. m_stored holds the bytes as last loaded or
// saved, and IsModified compares against them. Save writes the properties as they stand, so
// revision number, edit time and save date have to be updated before it.
const char* const CSummary::StreamName = "\005SummaryInformation";

namespace
{
// Minutes are counted in file-time units of 100 ns.
const ULONGLONG kUnitsPerMinute = 600000000ULL;

void StreamNameW(WCHAR* name, int n)
{
    // Storages take wide stream names. Length -1 converts the terminating null too, which makes 20
    // characters here, well within the callers' 64.
    MultiByteToWideChar(CP_ACP, 0, CSummary::StreamName, -1, name, n);
}

// File name of this library without folder and extension.
CString LibraryName()
{
    HMODULE hModule = NULL;
    // The address of this function identifies the module it lives in, so the library is found and
    // not the program that loaded it. Without the unchanged-refcount flag each call would add a
    // reference and keep the library loaded.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                           | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)&LibraryName, &hModule);
    char path[MAX_PATH] = "";
    GetModuleFileNameA(hModule, path, MAX_PATH);
    CString name(path);
    int slash = name.ReverseFind('\\');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    // The extension is looked for after the folder is gone, so a dot in a folder name does not
    // matter: C:\a.b\doclib.dll gives doclib. A dot in first place is kept, since cutting there
    // would leave an empty name.
    int dot = name.ReverseFind('.');
    if (dot > 0)
        name = name.Left(dot);
    return name;
}

CString UserName()
{
    char user[256] = "";
    DWORD n = sizeof(user);
    if (!GetUserNameA(user, &n))
        user[0] = 0;
    return CString(user);
}
}

// m_pSection points into m_propertySet and is not owned, so it has to be cleared or fetched again
// whenever the set is emptied. The edit clock runs from construction until StartEditTimeCount
// restarts it.
CSummary::CSummary()
    : m_pSection(NULL), m_editStart(Now())
{
}

CSummary::~CSummary()
{
    m_propertySet.RemoveAll();
    m_pSection = NULL;
}

ULONGLONG CSummary::Now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The high half is widened before the shift, because a 32-bit value cannot be shifted by 32.
    // High 1 and low 2 give 4294967298.
    return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

// Builds the summary of a new document and returns 0, or -1 when no section could be added.
// m_stored stays empty, so the document counts as modified until it is saved.
int CSummary::Init()
{
    m_stored.clear();
    m_pSection = NULL;
    m_propertySet.Reset();
    m_pSection = m_propertySet.AddSection(FMTID_QuireSummaryInformation);
    if (m_pSection == NULL)
        return -1;

    WORD codePage = (WORD)GetACP();
    ULONGLONG zeroTime = 0;
    ULONG zero = 0;
    m_pSection->Set(PIDSI_CODEPAGE_, &codePage, VT_I2);
    // Relies on the ids from title to last author being consecutive; an id placed between them
    // would become an empty string as well.
    for (DWORD id = PIDSI_TITLE_; id <= PIDSI_LASTAUTHOR_; id++)
        m_pSection->Set(id, "", VT_LPSTR);
    m_pSection->Set(PIDSI_REVNUMBER_, "0", VT_LPSTR);
    m_pSection->Set(PIDSI_EDITTIME_, &zeroTime, VT_FILETIME);
    m_pSection->Set(PIDSI_LASTPRINTED_, &zeroTime, VT_FILETIME);
    m_pSection->Set(PIDSI_LASTSAVE_DTM_, &zeroTime, VT_FILETIME);
    m_pSection->Set(PIDSI_CREATE_DTM_, &zeroTime, VT_FILETIME);
    m_pSection->Set(PIDSI_PAGECOUNT_, &zero, VT_I4);
    m_pSection->Set(PIDSI_WORDCOUNT_, &zero, VT_I4);
    m_pSection->Set(PIDSI_CHARCOUNT_, &zero, VT_I4);
    m_pSection->Set(PIDSI_SECURITY_, &zero, VT_I4);

    StartEditTimeCount();
    RecordCreateDate();
    // Both setters need the section made above, and the author must follow the loop, which would
    // blank it again.
    SetAppname(LibraryName());
    SetAuthor(UserName());
    return 0;
}

// Returns FALSE when the storage or the stream is missing or the read fails. The edit clock is not
// restarted here; a caller that wants to count from the moment of loading calls
// StartEditTimeCount.
BOOL CSummary::Load(IStorage* pStorage)
{
    // Whatever was held before belongs to another file.
    m_stored.clear();
    m_pSection = NULL;
    m_propertySet.RemoveAll();
    if (pStorage == NULL)
        return FALSE;
    WCHAR name[64];
    StreamNameW(name, 64);
    IStream* pStream = NULL;
    if (FAILED(pStorage->OpenStream(name, NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &pStream)))
        return FALSE;
    BOOL ok = m_propertySet.ReadFromStream(pStream);
    pStream->Release();
    m_pSection = m_propertySet.GetSection(FMTID_QuireSummaryInformation);
    // Kept in our own stream form, so that values read and not changed
    // compare equal however the file's writer laid them out.
    if (!ok || !m_propertySet.WriteTo(m_stored))
        m_stored.clear();
    return ok;
}

BOOL CSummary::Save(IStorage* pStorage)
{
    if (pStorage == NULL)
        return FALSE;
    WCHAR name[64];
    StreamNameW(name, 64);
    IStream* pStream = NULL;
    // STGM_CREATE replaces an existing stream of this name, so a shorter summary leaves no old
    // bytes behind it.
    if (FAILED(pStorage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                      0, 0, &pStream)))
        return FALSE;
    BOOL ok = m_propertySet.WriteToStream(pStream);
    pStream->Release();
    // For a storage opened in transacted mode the new stream becomes permanent with this commit,
    // so a failed commit counts as a failed save.
    if (ok)
        ok = SUCCEEDED(pStorage->Commit(STGC_DEFAULT));
    // Cleared first, so that after a failed save m_stored is empty and IsModified keeps answering
    // TRUE.
    m_stored.clear();
    if (ok)
        m_propertySet.WriteTo(m_stored);
    return ok;
}

// Writes the current properties to memory and compares the bytes with m_stored. With nothing to
// compare against, or when writing fails, the answer is TRUE, so a change is not missed.
BOOL CSummary::IsModified()
{
    std::vector<BYTE> now;
    if (m_stored.empty() || !m_propertySet.WriteTo(now))
        return TRUE;
    return now != m_stored;
}

// Replaces this summary with the values of another one, read through its typed getters; properties
// not listed here are not carried over. Returns -1 for NULL or for itself, before anything is
// changed.
int CSummary::SumCopy(CSummary* pOther)
{
    if (pOther == NULL || pOther == this)
        return -1;
    // Read everything first: the other summary is left untouched.
    CString title = pOther->GetTitle(), subject = pOther->GetSubject();
    CString author = pOther->GetAuthor(), keywords = pOther->GetKeywords();
    CString comments = pOther->GetComments(), templ = pOther->GetTemplate();
    CString lastAuthor = pOther->GetLastAuthor(), revNum = pOther->GetRevNum();
    CString appname = pOther->GetAppname();
    ULONGLONG editTime = pOther->GetFileTime(PIDSI_EDITTIME_);
    ULONGLONG printed = pOther->GetFileTime(PIDSI_LASTPRINTED_);
    ULONGLONG saved = pOther->GetFileTime(PIDSI_LASTSAVE_DTM_);
    ULONGLONG created = pOther->GetFileTime(PIDSI_CREATE_DTM_);
    ULONG pages = pOther->GetNumPages(), words = pOther->GetNumWords();
    ULONG chars = pOther->GetNumChars(), security = pOther->GetSecurity();
    WORD format = pOther->m_propertySet.GetFormatVersion();

    // From here on the old contents are gone, even if adding the section fails. The code page is
    // set from this system and not taken from the other summary.
    m_stored.clear();
    m_pSection = NULL;
    m_propertySet.Reset();
    m_propertySet.SetFormatVersion(format);
    m_pSection = m_propertySet.AddSection(FMTID_QuireSummaryInformation);
    if (m_pSection == NULL)
        return -1;

    WORD codePage = (WORD)GetACP();
    m_pSection->Set(PIDSI_CODEPAGE_, &codePage, VT_I2);
    SetTitle(title);
    SetSubject(subject);
    SetAuthor(author);
    SetKeywords(keywords);
    SetComments(comments);
    SetTemplate(templ);
    SetLastAuthor(lastAuthor);
    m_pSection->Set(PIDSI_REVNUMBER_, (LPCTSTR)revNum, VT_LPSTR);
    SetFileTime(PIDSI_EDITTIME_, editTime);
    SetFileTime(PIDSI_LASTPRINTED_, printed);
    SetFileTime(PIDSI_LASTSAVE_DTM_, saved);
    SetFileTime(PIDSI_CREATE_DTM_, created);
    SetNumPages(pages);
    SetNumWords(words);
    SetNumChars(chars);
    SetAppname(appname);
    SetSecurity(security);
    return 0;
}

// ---------------------------------------------------------------------------
// Typed access

BOOL CSummary::SetString(DWORD dwPropID, LPCTSTR text)
{
    if (m_pSection == NULL)
        return FALSE;
    return m_pSection->Set(dwPropID, text != NULL ? text : "", VT_LPSTR);
}

CString CSummary::GetString(DWORD dwPropID) const
{
    if (m_pSection == NULL)
        return CString();
    CSummaryProperty* p = m_pSection->GetProperty(dwPropID);
    if (p == NULL)
        return CString();
    // The stored type decides how the bytes are read; a property that is not a string gives an
    // empty text instead of misread bytes.
    DWORD size = 0;
    LPVOID value = p->Get(&size);
    if (value == NULL)
        return CString();
    switch (p->GetType())
    {
    case VT_LPSTR:
    case VT_BSTR:
        return CString((LPCSTR)value);
    case VT_LPWSTR:
        return CString((LPCWSTR)value);
    default:
        return CString();
    }
}

BOOL CSummary::SetLong(DWORD dwPropID, ULONG n)
{
    if (m_pSection == NULL)
        return FALSE;
    return m_pSection->Set(dwPropID, &n, VT_I4);
}

ULONG CSummary::GetLong(DWORD dwPropID) const
{
    if (m_pSection == NULL)
        return 0;
    CSummaryProperty* p = m_pSection->GetProperty(dwPropID);
    if (p == NULL)
        return 0;
    DWORD size = 0;
    const BYTE* v = (const BYTE*)p->Get(&size);
    if (v == NULL)
        return 0;
    // Assembled byte by byte, low byte first, so the value needs no alignment: 10 27 00 00 (hex)
    // gives 10000.
    if (p->GetType() == VT_I4 && size >= 4)
        return (ULONG)v[0] | ((ULONG)v[1] << 8) | ((ULONG)v[2] << 16) | ((ULONG)v[3] << 24);
    // A 16-bit value is sign-extended: FFFF becomes FFFFFFFF, not 65535.
    if (p->GetType() == VT_I2 && size >= 2)
        return (ULONG)(SHORT)(v[0] | (v[1] << 8));
    return 0;
}

ULONGLONG CSummary::GetFileTime(DWORD dwPropID) const
{
    if (m_pSection == NULL)
        return 0;
    CSummaryProperty* p = m_pSection->GetProperty(dwPropID);
    if (p == NULL || p->GetType() != VT_FILETIME)
        return 0;
    DWORD size = 0;
    const BYTE* v = (const BYTE*)p->Get(&size);
    if (v == NULL || size < 8)
        return 0;
    ULONGLONG t = 0;
    // Starts at the highest byte, the last one stored, and shifts it up as the lower ones follow;
    // SetFileTime lays the bytes out in the matching order.
    for (int i = 7; i >= 0; i--)
        t = (t << 8) | v[i];
    return t;
}

BOOL CSummary::SetFileTime(DWORD dwPropID, ULONGLONG value)
{
    if (m_pSection == NULL)
        return FALSE;
    BYTE v[8];
    for (int i = 0; i < 8; i++)
        v[i] = (BYTE)(value >> (8 * i));
    return m_pSection->Set(dwPropID, v, VT_FILETIME);
}

BOOL CSummary::SetTitle(LPCTSTR text) { return SetString(PIDSI_TITLE_, text); }
CString CSummary::GetTitle() const { return GetString(PIDSI_TITLE_); }
BOOL CSummary::SetSubject(LPCTSTR text) { return SetString(PIDSI_SUBJECT_, text); }
CString CSummary::GetSubject() const { return GetString(PIDSI_SUBJECT_); }
BOOL CSummary::SetAuthor(LPCTSTR text) { return SetString(PIDSI_AUTHOR_, text); }
CString CSummary::GetAuthor() const { return GetString(PIDSI_AUTHOR_); }
BOOL CSummary::SetKeywords(LPCTSTR text) { return SetString(PIDSI_KEYWORDS_, text); }
CString CSummary::GetKeywords() const { return GetString(PIDSI_KEYWORDS_); }
BOOL CSummary::SetComments(LPCTSTR text) { return SetString(PIDSI_COMMENTS_, text); }
CString CSummary::GetComments() const { return GetString(PIDSI_COMMENTS_); }
BOOL CSummary::SetTemplate(LPCTSTR text) { return SetString(PIDSI_TEMPLATE_, text); }
CString CSummary::GetTemplate() const { return GetString(PIDSI_TEMPLATE_); }
BOOL CSummary::SetLastAuthor(LPCTSTR text) { return SetString(PIDSI_LASTAUTHOR_, text); }
CString CSummary::GetLastAuthor() const { return GetString(PIDSI_LASTAUTHOR_); }
BOOL CSummary::SetAppname(LPCTSTR text) { return SetString(PIDSI_APPNAME_, text); }
CString CSummary::GetAppname() const { return GetString(PIDSI_APPNAME_); }
CString CSummary::GetRevNum() const { return GetString(PIDSI_REVNUMBER_); }

// Reads the leading digits of the stored text, so "7" becomes "8", and an empty or non-numeric
// text counts as 0 and becomes "1".
BOOL CSummary::IncrRevNum()
{
    if (m_pSection == NULL)
        return FALSE;
    ULONG n = strtoul(GetRevNum(), NULL, 10);
    CString text;
    text.Format("%lu", n + 1);
    return SetString(PIDSI_REVNUMBER_, text);
}

void CSummary::StartEditTimeCount()
{
    m_editStart = Now();
}

// Adds the time since m_editStart to the stored edit time, which is a duration in 100 ns units and
// not a date. With 5 minutes stored and a start 3 minutes ago, 8 minutes are stored. If storing
// fails, the start stays put and the interval is not lost.
BOOL CSummary::AddCountToEditTime()
{
    if (m_pSection == NULL)
        return FALSE;
    ULONGLONG now = Now();
    // A system clock set back would make the unsigned difference huge; such an interval counts as
    // 0.
    ULONGLONG spent = now > m_editStart ? now - m_editStart : 0;
    if (!SetFileTime(PIDSI_EDITTIME_, GetFileTime(PIDSI_EDITTIME_) + spent))
        return FALSE;
    // The interval is counted now; the next count starts here, so saving
    // twice does not count the same minutes twice.
    m_editStart = now;
    return TRUE;
}

// Shows the stored time plus the running interval without storing either, so asking does not make
// the document modified. Whole minutes are shown: 90 seconds are 900000000 units and give "1 min".
CString CSummary::GetEditTime() const
{
    ULONGLONG now = Now();
    ULONGLONG spent = now > m_editStart ? now - m_editStart : 0;
    ULONGLONG total = GetFileTime(PIDSI_EDITTIME_) + spent;
    CString text;
    text.Format("%lu min", (unsigned long)(total / kUnitsPerMinute));
    return text;
}

BOOL CSummary::RecordPrintDate() { return SetFileTime(PIDSI_LASTPRINTED_, Now()); }
BOOL CSummary::RecordCreateDate() { return SetFileTime(PIDSI_CREATE_DTM_, Now()); }
BOOL CSummary::RecordSaveDate() { return SetFileTime(PIDSI_LASTSAVE_DTM_, Now()); }

CString CSummary::FormatDate(DWORD dwPropID) const
{
    ULONGLONG t = GetFileTime(dwPropID);
    // Zero is what Init stores for a date not yet recorded, such as the print date of a document
    // never printed; it shows as empty text.
    if (t == 0)
        return CString();
    FILETIME utc, local;
    utc.dwLowDateTime = (DWORD)t;
    utc.dwHighDateTime = (DWORD)(t >> 32);
    SYSTEMTIME st;
    DATE date = 0;
    // The time is stored in UTC and turned into local time before it is formatted in the user's
    // locale. A time that one of these steps rejects gives empty text.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)
        || !SystemTimeToVariantTime(&st, &date))
        return CString();
    BSTR bstr = NULL;
    if (FAILED(VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, &bstr)) || bstr == NULL)
        return CString();
    // The text is copied before the BSTR is freed; the BSTR belongs to this function.
    CString text((LPCWSTR)bstr);
    SysFreeString(bstr);
    return text;
}

CString CSummary::GetLastPrintDate() const { return FormatDate(PIDSI_LASTPRINTED_); }
CString CSummary::GetCreateDate() const { return FormatDate(PIDSI_CREATE_DTM_); }
CString CSummary::GetLastSaveDate() const { return FormatDate(PIDSI_LASTSAVE_DTM_); }

BOOL CSummary::SetNumPages(ULONG n) { return SetLong(PIDSI_PAGECOUNT_, n); }
ULONG CSummary::GetNumPages() const { return GetLong(PIDSI_PAGECOUNT_); }
BOOL CSummary::SetNumWords(ULONG n) { return SetLong(PIDSI_WORDCOUNT_, n); }
ULONG CSummary::GetNumWords() const { return GetLong(PIDSI_WORDCOUNT_); }
BOOL CSummary::SetNumChars(ULONG n) { return SetLong(PIDSI_CHARCOUNT_, n); }
ULONG CSummary::GetNumChars() const { return GetLong(PIDSI_CHARCOUNT_); }
BOOL CSummary::SetSecurity(ULONG n) { return SetLong(PIDSI_SECURITY_, n); }
ULONG CSummary::GetSecurity() const { return GetLong(PIDSI_SECURITY_); }
