// Flat C interface: the summary information of the current document.
// Results are 1 for success and 0 for failure.
#include "QuireFlat.h"

#include "FlatDocState.h"
#include "Quire.h"

#include <cstring>
#include <vector>

namespace
{
// Looked up anew in each call, since Create, Load and Close replace or delete the document. NULL
// means that no document is current, which the callers answer with 0.
CSummary* CurrentSummary()
{
    CQuire* doc = QuireFlat::Current();
    return doc != NULL ? doc->GetSummary() : NULL;
}

// ANSI text of a UTF-16 text in the process's code page; a null text is
// the empty text.
CString FromWide(const WCHAR* text)
{
    if (text == NULL || text[0] == 0)
        return CString();
    // The first call only measures. With -1 as the length the terminator is counted too, so "Abc"
    // gives 4, and 0 means that the text could not be converted.
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, NULL, 0, NULL, NULL);
    if (n <= 0)
        return CString();
    std::vector<char> ansi((size_t)n + 1, 0);
    WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], n, NULL, NULL);
    return CString(&ansi[0]);
}

// The getter protocol over units of T: a size query (null buffer, size 0)
// answers queryLength + 1; otherwise the text is copied into the caller's
// buffer of *pSize units, zero-filled behind the value. A value that does
// not fit is cut so that it is still terminated, and reported with 0.
template <typename T>
UINT CopyUnits(const T* text, ULONG length, ULONG queryLength, T* buffer, ULONG* pSize)
{
    // For "Report", a size query sets *pSize to 7. A buffer of 7 then receives the six characters
    // and a zero, with 1 as the answer; a buffer of 4 receives "Rep" and a zero, with 0. Copying
    // leaves *pSize as it was.
    if (pSize == NULL)
        return 0;
    if (buffer == NULL)
    {
        // A missing buffer together with a size is taken as a mistake of the caller, not as a size
        // query.
        if (*pSize != 0)
            return 0;
        *pSize = queryLength + 1;
        return 1;
    }
    ULONG size = *pSize;
    if (size == 0)
        return 0;
    // Equal lengths do not fit either, because the terminator needs a unit of its own.
    if (length >= size)
    {
        std::memcpy(buffer, text, (size - 1) * sizeof(T));
        buffer[size - 1] = 0;
        return 0;
    }
    std::memcpy(buffer, text, length * sizeof(T));
    std::memset(buffer + length, 0, (size - length) * sizeof(T));
    return 1;
}

// Length and query length are the same here, as the text is copied in the code page it is held in.
UINT CopyOut(const CString& value, char* buffer, ULONG* pSize)
{
    ULONG length = (ULONG)value.GetLength();
    return CopyUnits<char>(value, length, length, buffer, pSize);
}

// The same in UTF-16 characters. The size asked for is the ANSI length
// plus 1, which is never less than the UTF-16 length plus 1.
UINT CopyOutWide(const CString& value, WCHAR* buffer, ULONG* pSize)
{
    ULONG length = (ULONG)value.GetLength();
    // These cases are decided before CopyUnits reads the text, so NULL can stand in for it and the
    // conversion is saved.
    if (buffer == NULL || pSize == NULL || *pSize == 0)
        return CopyUnits<WCHAR>(NULL, 0, length, buffer, pSize);
    // The extra element keeps &wide[0] valid for an empty value. One unit per ANSI byte is enough:
    // two double-byte characters take 4 bytes but only 2 units, so the query answers 5 while 2
    // units and the zeros behind them are copied.
    std::vector<WCHAR> wide((size_t)length + 1, 0);
    int converted = length == 0 ? 0
        : MultiByteToWideChar(CP_ACP, 0, value, (int)length, &wide[0], (int)length);
    if (converted < 0)
        converted = 0;
    return CopyUnits<WCHAR>(&wide[0], (ULONG)converted, length, buffer, pSize);
}

// The getter is passed as a pointer to a member of CSummary, so one function serves every text
// property. The value it returns lives until CopyOut is done, and only the caller's buffer keeps
// the text.
template <typename Getter>
UINT GetText(Getter get, char* buffer, ULONG* pSize)
{
    CSummary* s = CurrentSummary();
    if (s == NULL)
        return 0;
    return CopyOut((s->*get)(), buffer, pSize);
}

template <typename Getter>
UINT GetTextWide(Getter get, WCHAR* buffer, ULONG* pSize)
{
    CSummary* s = CurrentSummary();
    if (s == NULL)
        return 0;
    return CopyOutWide((s->*get)(), buffer, pSize);
}

// A null text sets the property to the empty text. The setter's own result decides between 1 and
// 0.
template <typename Setter>
UINT SetText(Setter set, const char* text)
{
    CString value = text != NULL ? text : "";
    CSummary* s = CurrentSummary();
    if (s == NULL)
        return 0;
    return (s->*set)(value) ? 1 : 0;
}

// *pValue is written only on success; without a document it keeps what the caller had in it.
template <typename Getter>
UINT GetNumber(Getter get, ULONG* pValue)
{
    CSummary* s = CurrentSummary();
    if (s == NULL || pValue == NULL)
        return 0;
    *pValue = (s->*get)();
    return 1;
}

template <typename Setter>
UINT SetNumber(Setter set, ULONG value)
{
    CSummary* s = CurrentSummary();
    if (s == NULL)
        return 0;
    return (s->*set)(value) ? 1 : 0;
}

// For the members of CSummary that take no argument and report success themselves.
template <typename Operation>
UINT Record(Operation op)
{
    CSummary* s = CurrentSummary();
    if (s == NULL)
        return 0;
    return (s->*op)() ? 1 : 0;
}
}

// Defines three exports for one property; for Title these are GetTitle, GetTitleA and GetTitleW.
// The name must match a getter of CSummary exactly, because it is pasted into the member pointer
// too. The A form only forwards, while the W form converts on the way out.
#define FLAT_SUMMARY_GETTER(name)                                              \
    extern "C" UINT __cdecl Get##name(char* buffer, ULONG* pSize)              \
    {                                                                          \
        QUIRE_MODULE_STATE();                                                  \
        return GetText(&CSummary::Get##name, buffer, pSize);                   \
    }                                                                          \
    extern "C" UINT __cdecl Get##name##A(char* buffer, ULONG* pSize)           \
    {                                                                          \
        return Get##name(buffer, pSize);                                       \
    }                                                                          \
    extern "C" UINT __cdecl Get##name##W(WCHAR* buffer, ULONG* pSize)          \
    {                                                                          \
        QUIRE_MODULE_STATE();                                                  \
        return GetTextWide(&CSummary::Get##name, buffer, pSize);               \
    }

// Adds the three setters to the getters. The W form converts to ANSI and calls the plain one; the
// temporary string from FromWide lives until that call returns. Characters the code page lacks are
// therefore not kept as they were.
#define FLAT_SUMMARY_TEXT(name)                                                \
    FLAT_SUMMARY_GETTER(name)                                                  \
    extern "C" UINT __cdecl Set##name(const char* text)                        \
    {                                                                          \
        QUIRE_MODULE_STATE();                                                  \
        return SetText(&CSummary::Set##name, text);                            \
    }                                                                          \
    extern "C" UINT __cdecl Set##name##A(const char* text)                     \
    {                                                                          \
        return Set##name(text);                                                \
    }                                                                          \
    extern "C" UINT __cdecl Set##name##W(const WCHAR* text)                    \
    {                                                                          \
        QUIRE_MODULE_STATE();                                                  \
        return Set##name(FromWide(text));                                      \
    }

// Numbers need no conversion, so they have no A and W forms.
#define FLAT_SUMMARY_NUMBER(name)                                              \
    extern "C" UINT __cdecl Set##name(ULONG value)                             \
    {                                                                          \
        QUIRE_MODULE_STATE();                                                  \
        return SetNumber(&CSummary::Set##name, value);                         \
    }                                                                          \
    extern "C" UINT __cdecl Get##name(ULONG* pValue)                           \
    {                                                                          \
        QUIRE_MODULE_STATE();                                                  \
        return GetNumber(&CSummary::Get##name, pValue);                        \
    }

// Here the export has the same name as the CSummary member it calls, with no Get or Set before it.
#define FLAT_SUMMARY_RECORD(name)                                              \
    extern "C" UINT __cdecl name(void)                                         \
    {                                                                          \
        QUIRE_MODULE_STATE();                                                  \
        return Record(&CSummary::name);                                        \
    }

// A property listed with FLAT_SUMMARY_GETTER gets no setter in this interface. To add one, use
// FLAT_SUMMARY_TEXT for it instead of listing it twice, as that macro already contains the
// getters.
FLAT_SUMMARY_TEXT(Title)
FLAT_SUMMARY_TEXT(Subject)
FLAT_SUMMARY_TEXT(Author)
FLAT_SUMMARY_TEXT(Keywords)
FLAT_SUMMARY_TEXT(Comments)
FLAT_SUMMARY_TEXT(Template)
FLAT_SUMMARY_TEXT(LastAuthor)
FLAT_SUMMARY_TEXT(Appname)
FLAT_SUMMARY_GETTER(RevNum)
FLAT_SUMMARY_GETTER(EditTime)
FLAT_SUMMARY_GETTER(LastPrintDate)
FLAT_SUMMARY_GETTER(CreateDate)
FLAT_SUMMARY_GETTER(LastSaveDate)
FLAT_SUMMARY_NUMBER(NumWords)
FLAT_SUMMARY_NUMBER(NumChars)
FLAT_SUMMARY_NUMBER(Security)
FLAT_SUMMARY_RECORD(IncrRevNum)
FLAT_SUMMARY_RECORD(AddCountToEditTime)
FLAT_SUMMARY_RECORD(RecordPrintDate)
FLAT_SUMMARY_RECORD(RecordCreateDate)
FLAT_SUMMARY_RECORD(RecordSaveDate)

extern "C" UINT __cdecl SetNumPages(ULONG value)
{
    // Written by hand because FLAT_SUMMARY_NUMBER would also define GetNumPages, a name already
    // taken by the export that counts the pages of the current document.
    QUIRE_MODULE_STATE();
    return SetNumber(&CSummary::SetNumPages, value);
}

extern "C" UINT __cdecl LoadSummary(void)
{
    QUIRE_MODULE_STATE();
    CQuire* doc = QuireFlat::Current();
    if (doc == NULL || doc->GetRootStorage() == NULL)
        return 0;
    // A missing stream gives empty values and success; a stream that cannot
    // be read is a failure.
    BOOL missing = FALSE;
    // The storage interface takes UTF-16 names. If the name cannot be converted, the test is
    // skipped and the result of Load alone decides.
    WCHAR name[64];
    if (MultiByteToWideChar(CP_ACP, 0, CSummary::StreamName, -1, name, 64) > 0)
    {
        // Opened only to learn whether the stream exists. Streams in a storage are opened
        // exclusively, so it has to be released before Load opens it again.
        IStream* pStream = NULL;
        HRESULT hr = doc->GetRootStorage()->OpenStream(name, NULL,
                                                       STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                                       &pStream);
        if (SUCCEEDED(hr) && pStream != NULL)
            pStream->Release();
        missing = hr == STG_E_FILENOTFOUND;
    }
    // Called even when the stream is missing, so that the values of an earlier load do not remain.
    BOOL ok = doc->GetSummary()->Load(doc->GetRootStorage());
    return ok || missing ? 1 : 0;
}

extern "C" UINT __cdecl InitSummary(void)
{
    QUIRE_MODULE_STATE();
    CSummary* s = CurrentSummary();
    if (s == NULL)
        return 0;
    // Init reports success as 0, unlike the setters, so the result is turned round here.
    return s->Init() == 0 ? 1 : 0;
}

// Goes through the same CQuire::Save as EndQuireDoc, so it is a save of the document and not of
// the summary alone.
extern "C" UINT __cdecl SaveSummary(void)
{
    QUIRE_MODULE_STATE();
    CQuire* doc = QuireFlat::Current();
    if (doc == NULL || doc->GetRootStorage() == NULL)
        return 0;
    // Written to the file at once, so that a failed write is answered here.
    return doc->Save() == QUIRE_OK ? 1 : 0;
}

extern "C" void __cdecl StartEditTimeCount(void)
{
    QUIRE_MODULE_STATE();
    CSummary* s = CurrentSummary();
    if (s != NULL)
        s->StartEditTimeCount();
}
