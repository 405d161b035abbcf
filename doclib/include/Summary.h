// Summary information of a Quire document: the "\005SummaryInformation"
// stream of the root storage, in the OLE property-set format.
//
// CSummaryPropertySet is the stream, CSummarySection one section of it and
// CSummaryProperty one typed value; CSummary is what the container and its
// callers use.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <objbase.h>
#include <objidl.h>

#include <vector>

#include "QuireDExport.h"

// Value types (OLE variant type numbers) understood by the property set.
enum
{
    SUMMARY_VT_VECTOR = 0x1000
};

// One typed value, held in its stream form.
class QUIRED_API CSummaryProperty : public CObject
{
    DECLARE_DYNAMIC(CSummaryProperty)

public:
    CSummaryProperty();
    CSummaryProperty(DWORD dwID, const void* pValue, DWORD dwType);
    virtual ~CSummaryProperty();

    // Stores a copy of the value. Fixed-size types are given as one item,
    // the plain string types (8, 30, 66 to 69; 31 as UTF-16) as
    // zero-terminated text; counted blobs and vectors in their stream form.
    BOOL Set(DWORD dwID, const void* pValue, DWORD dwType);
    BOOL Set(const void* pValue, DWORD dwType);
    BOOL Set(const void* pValue);
    // The value (for strings, the text after the count); NULL without one.
    LPVOID Get(DWORD* pcbSize = NULL) const;

    DWORD GetID() const { return m_dwPropID; }
    void SetID(DWORD dwID) { m_dwPropID = dwID; }
    DWORD GetType() const { return m_dwType; }
    void SetType(DWORD dwType) { m_dwType = dwType; }
    void FreeValue();

    // Reading takes the property from buf[offset..limit): type, then value.
    BOOL ReadFrom(const BYTE* pBuf, DWORD dwOffset, DWORD dwLimit);
    // Appends type, value and padding to a multiple of 4 bytes.
    BOOL WriteTo(std::vector<BYTE>& out) const;

    // Size of one item of a type at pItem (bounded by dwAvail); 0 when the
    // type is unknown or the item runs past dwAvail. Fixed sizes need no data.
    static BOOL ItemSize(DWORD dwType, const BYTE* pItem, DWORD dwAvail, DWORD& size);
    static BOOL IsSupported(DWORD dwType);

protected:
    DWORD m_dwPropID;
    DWORD m_dwType;
    BYTE* m_pValue;       // stream form, followed by two zero bytes
    DWORD m_cbValue;      // bytes of the stream form
};

class QUIRED_API CSummarySection : public CObject
{
    DECLARE_DYNAMIC(CSummarySection)

public:
    CSummarySection();
    explicit CSummarySection(REFCLSID fmtid);
    virtual ~CSummarySection();

    CLSID GetFormatID() const { return m_FormatID; }
    void SetFormatID(REFCLSID fmtid) { m_FormatID = fmtid; }
    void RemoveAll();

    CSummaryProperty* GetProperty(DWORD dwPropID) const;
    BOOL Set(DWORD dwPropID, const void* pValue, DWORD dwType);
    BOOL Set(DWORD dwPropID, const void* pValue);
    LPVOID Get(DWORD dwPropID, DWORD* pcbSize = NULL) const;
    void AddProperty(CSummaryProperty* pProp);
    DWORD GetCount() const { return m_dwPropertyCount; }
    CObList& GetList() { return m_PropList; }

    // Names of properties (kept lower-case; an existing name stays).
    BOOL SetName(DWORD dwPropID, LPCTSTR pszName);
    CString GetSectionName() const { return m_strSectionName; }
    void SetSectionName(LPCTSTR pszName) { m_strSectionName = pszName; }

    BOOL ReadFrom(const BYTE* pBuf, DWORD dwOffset, DWORD dwLimit);
    BOOL WriteTo(std::vector<BYTE>& out);

protected:
    BOOL ReadNameDictionary(const BYTE* pBuf, DWORD dwOffset, DWORD dwLimit);
    void WriteNameDictionary(std::vector<BYTE>& out) const;

    CLSID m_FormatID;
    DWORD m_SectionSize;
    DWORD m_dwPropertyCount;
    CObList m_PropList;
    CMapStringToPtr m_NameMap;
    CString m_strSectionName;
};

class QUIRED_API CSummaryPropertySet : public CObject
{
    DECLARE_DYNAMIC(CSummaryPropertySet)

public:
    CSummaryPropertySet();
    explicit CSummaryPropertySet(REFCLSID clsID);
    virtual ~CSummaryPropertySet();

    // Drops every section and sets the header of a new set.
    void Reset();
    void RemoveAll();

    CSummarySection* GetSection(REFCLSID fmtid) const;
    CSummarySection* AddSection(REFCLSID fmtid);
    CObList& GetList() { return m_SectionList; }
    int GetCount() const { return m_SectionList.GetCount(); }

    WORD GetByteOrder() const { return m_byteOrder; }
    WORD GetFormatVersion() const { return m_formatVersion; }
    void SetFormatVersion(WORD w) { m_formatVersion = w; }
    DWORD GetOSVersion() const { return m_OSVersion; }
    void SetOSVersion(DWORD dw) { m_OSVersion = dw; }
    CLSID GetClassID() const { return m_clsID; }
    void SetClassID(REFCLSID clsid) { m_clsID = clsid; }

    // Parse a whole stream held in memory; every offset, count and length
    // is checked against its size.
    BOOL ReadFrom(const BYTE* pBuf, DWORD cbBuf);
    BOOL WriteTo(std::vector<BYTE>& out);
    BOOL ReadFromStream(IStream* pStream);
    BOOL WriteToStream(IStream* pStream);

    // Operating-system version of a new set: the platform version's low
    // 16 bits, with the Win32 kind (2) above.
    static DWORD CurrentOSVersion();

    // Largest stream the reader takes into memory.
    enum { MaxStreamSize = 16 * 1024 * 1024 };

protected:
    WORD m_byteOrder;
    WORD m_formatVersion;
    DWORD m_OSVersion;
    CLSID m_clsID;
    CObList m_SectionList;
};

// Summary information of one open document.
class QUIRED_API CSummary
{
public:
    CSummary();
    ~CSummary();

    int Init();
    BOOL Load(IStorage* pStorage);
    BOOL Save(IStorage* pStorage);
    int SumCopy(CSummary* pOther);
    // Whether the values differ from the stream last loaded or saved (always
    // so after Init or SumCopy).
    BOOL IsModified();

    BOOL SetTitle(LPCTSTR text);
    CString GetTitle() const;
    BOOL SetSubject(LPCTSTR text);
    CString GetSubject() const;
    BOOL SetAuthor(LPCTSTR text);
    CString GetAuthor() const;
    BOOL SetKeywords(LPCTSTR text);
    CString GetKeywords() const;
    BOOL SetComments(LPCTSTR text);
    CString GetComments() const;
    BOOL SetTemplate(LPCTSTR text);
    CString GetTemplate() const;
    BOOL SetLastAuthor(LPCTSTR text);
    CString GetLastAuthor() const;
    BOOL SetAppname(LPCTSTR text);
    CString GetAppname() const;

    BOOL IncrRevNum();
    CString GetRevNum() const;

    void StartEditTimeCount();
    BOOL AddCountToEditTime();
    CString GetEditTime() const;

    BOOL RecordPrintDate();
    BOOL RecordCreateDate();
    BOOL RecordSaveDate();
    CString GetLastPrintDate() const;
    CString GetCreateDate() const;
    CString GetLastSaveDate() const;

    BOOL SetNumPages(ULONG n);
    ULONG GetNumPages() const;
    BOOL SetNumWords(ULONG n);
    ULONG GetNumWords() const;
    BOOL SetNumChars(ULONG n);
    ULONG GetNumChars() const;
    BOOL SetSecurity(ULONG n);
    ULONG GetSecurity() const;

    // Raw access for tests and copying: the section (NULL before Init or
    // Load) and its file-time values.
    CSummarySection* GetSection() const { return m_pSection; }
    CSummaryPropertySet& GetPropertySet() { return m_propertySet; }
    ULONGLONG GetFileTime(DWORD dwPropID) const;
    BOOL SetFileTime(DWORD dwPropID, ULONGLONG value);

    static const char* const StreamName;   // "\005SummaryInformation"

protected:
    BOOL SetString(DWORD dwPropID, LPCTSTR text);
    CString GetString(DWORD dwPropID) const;
    BOOL SetLong(DWORD dwPropID, ULONG n);
    ULONG GetLong(DWORD dwPropID) const;
    CString FormatDate(DWORD dwPropID) const;
    static ULONGLONG Now();

    CSummaryPropertySet m_propertySet;
    CSummarySection* m_pSection;
    ULONGLONG m_editStart;
    std::vector<BYTE> m_stored;    // stream form last loaded or saved; empty for none

private:
    CSummary(const CSummary&);
    CSummary& operator=(const CSummary&);
};

// Property IDs of the SummaryInformation section.
const DWORD PIDSI_CODEPAGE_ = 1;
const DWORD PIDSI_TITLE_ = 2;
const DWORD PIDSI_SUBJECT_ = 3;
const DWORD PIDSI_AUTHOR_ = 4;
const DWORD PIDSI_KEYWORDS_ = 5;
const DWORD PIDSI_COMMENTS_ = 6;
const DWORD PIDSI_TEMPLATE_ = 7;
const DWORD PIDSI_LASTAUTHOR_ = 8;
const DWORD PIDSI_REVNUMBER_ = 9;
const DWORD PIDSI_EDITTIME_ = 10;
const DWORD PIDSI_LASTPRINTED_ = 11;
const DWORD PIDSI_CREATE_DTM_ = 12;
const DWORD PIDSI_LASTSAVE_DTM_ = 13;
const DWORD PIDSI_PAGECOUNT_ = 14;
const DWORD PIDSI_WORDCOUNT_ = 15;
const DWORD PIDSI_CHARCOUNT_ = 16;
const DWORD PIDSI_APPNAME_ = 18;
const DWORD PIDSI_SECURITY_ = 0x80000002;

// Format identifier of the SummaryInformation section.
extern QUIRED_API const GUID FMTID_QuireSummaryInformation;
