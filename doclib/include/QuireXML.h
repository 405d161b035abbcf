// XML documents of the Quire container: an element tree (CQuireXMLNode under
// a CQuireXMLRoot), its writer, and the reader (CQuireXMLParseBuffer).
//
// Stored form: UTF-16 little-endian without byte-order mark. In memory all
// tags, attribute names and values and texts are ANSI strings of the
// process's code page.
#pragma once

#include "Attributes.h"
#include "TypedList.h"

class CQuireXMLNode;
class CQuireXMLParseBuffer;

// Reader result codes.
enum
{
    QXML_OK = 0,
    QXML_NODATA = 1,     // no bytes, or nothing after the declaration
    QXML_ENDTAG = 2,     // element reading: the caller's end tag was read
    QXML_COMMENT = 3,    // element reading: a comment was skipped
    QXML_FORMAT = 4,     // malformed or truncated text
    QXML_VERSION = 5,    // declaration's version is not 1.0
    QXML_NOMEMORY = 6,   // no memory for the work buffer
    QXML_NOFILE = 7,     // no file attached / data ended (low-level steps)
    QXML_EQUAL = 8,      // comparisons: equal
    QXML_NOTEQUAL = 9    // comparisons: not equal
};

// Shallow list of element pointers; never owns its elements.
class QUIRED_API CListQuireXMLNode : public CQuireTypedList<CQuireXMLNode>
{
    DECLARE_SERIAL(CListQuireXMLNode)

public:
    CListQuireXMLNode();
    CListQuireXMLNode(const CListQuireXMLNode& other);
    virtual ~CListQuireXMLNode();

    CListQuireXMLNode& operator=(const CListQuireXMLNode& other);
    void Copy(const CListQuireXMLNode& other);
};

class QUIRED_API CQuireXMLNode : public CObject
{
    DECLARE_SERIAL(CQuireXMLNode)

public:
    CQuireXMLNode();
    explicit CQuireXMLNode(CQuireXMLNode* pParent);
    CQuireXMLNode(LPCSTR tag, LPCSTR text, CQuireXMLNode* pParent);
    virtual ~CQuireXMLNode();

    virtual void Serialize(CArchive& ar);

    int Copy(const CQuireXMLNode& other);

    // Attributes
    CAttributes* GetAttrs() const { return m_pAttributes; }
    void SetAttrs(const CAttributes* pAttributes);
    BOOL GetAttr(LPCSTR name, CString& value) const;
    BOOL GetAttr(LPCSTR name, int& value) const;
    BOOL GetAttr(LPCSTR name, unsigned& value) const;
    void SetAttr(LPCSTR name, const CString& value);
    void SetAttr(LPCSTR name, LPCSTR value);
    void SetAttr(LPCSTR name, int value);
    void SetAttr(LPCSTR name, unsigned value);
    void RemoveAttr(LPCSTR name);

    // Tag and text
    CString GetTag() const { return m_strTag; }
    void SetTag(const CString& tag);
    void SetTag(LPCSTR tag);
    CString GetContent() const;
    void SetContent(const CString& text);
    void SetContent(LPCSTR text);

    int GetOffset() const { return m_nOffset; }
    void SetOffset(int offset) { m_nOffset = offset; }
    CQuireXMLNode* GetQuireParent() const { return m_pParent; }

    // Children
    void AddChild(CQuireXMLNode* pChild);
    CListQuireXMLNode* GetChildren() { return &m_children; }
    int CountChildren() const { return (int)m_children.GetCount(); }
    CQuireXMLNode* ChildAt(POSITION pos) const { return pos != NULL ? m_children.GetAt(pos) : NULL; }
    CQuireXMLNode* GetHead() const;
    CQuireXMLNode* GetTail() const;
    CQuireXMLNode* GetNext(const CQuireXMLNode* pChild) const;
    BOOL IsHead(const CQuireXMLNode* pChild) const;
    BOOL IsTail(const CQuireXMLNode* pChild) const;
    BOOL MoveToHead(CQuireXMLNode* pChild);
    BOOL MoveToTail(CQuireXMLNode* pChild);
    void RemoveChild(CQuireXMLNode* pChild);
    POSITION GetChildPosition(LPCSTR tag, LPCSTR attrName, LPCSTR attrValue) const;
    CQuireXMLNode* GetChildByAttr(LPCSTR optionName, LPCSTR optionValue) const;

    // Paths
    void GetXPath(CString& path, int index = -1) const;
    CQuireXMLNode* FindFromXPath(LPCSTR path);

    // Text form
    void Save(CFile* pFile, BOOL bWide);
    int Load(CQuireXMLParseBuffer& buffer);

    // Deepest nesting the reader accepts; deeper documents are malformed.
    enum { MaxLoadDepth = 256 };

    // Process-wide pool of tag names.
    static CMapNameToString c_Tags;

protected:
    int WriteContent(CFile* pFile, int from, int to, BOOL bWide);
    static void GlobalTag(LPCSTR name, CString& pooled);
    virtual void GlobalContent(LPCSTR text, CString& pooled);

    CAttributes* m_pAttributes;
    CString* m_pText;
    CString m_strTag;
    int m_nOffset;
    CQuireXMLNode* m_pParent;
    CListQuireXMLNode m_children;

private:
    CQuireXMLNode(const CQuireXMLNode&);
    CQuireXMLNode& operator=(const CQuireXMLNode&);

    void CopyFrom(const CQuireXMLNode& other);
    BOOL IsSelfOrAncestor(const CQuireXMLNode* pNode) const;
    int Depth() const;
};

class QUIRED_API CQuireXMLRoot : public CQuireXMLNode
{
    DECLARE_SERIAL(CQuireXMLRoot)

public:
    CQuireXMLRoot();
    explicit CQuireXMLRoot(LPCSTR name);
    virtual ~CQuireXMLRoot();

    CQuireXMLNode* GetDocument() { return &m_document; }
    const CQuireXMLNode* GetDocument() const { return &m_document; }

    int Load(CFile* pFile);
    void Save(CFile* pFile, BOOL bWide);
    int Copy(const CQuireXMLRoot& other);
    CQuireXMLNode* FindFromXPath(LPCSTR path);

protected:
    virtual void GlobalContent(LPCSTR text, CString& pooled);

    CQuireXMLNode m_document;
    CMapNameToString m_content;
};

// Buffered UTF-16 character source over a file, for the reader.
class QUIRED_API CQuireXMLParseBuffer
{
public:
    enum { RawSize = 8192, RefillSize = 8190, WorkCapacity = 4095 };
    enum { EndOfData = 0xFFFF };
    // Longest attribute name or value kept; longer ones are cut.
    enum { MaxAttrChars = 1023 };

    CQuireXMLParseBuffer();
    CQuireXMLParseBuffer(const CQuireXMLParseBuffer& other);
    ~CQuireXMLParseBuffer();
    CQuireXMLParseBuffer& operator=(const CQuireXMLParseBuffer& other);

    int Attach(CFile* pFile);
    WCHAR ReadChar();
    int Increment(int n);
    int CompareChar(WCHAR ch);
    int CompareStringA(LPCSTR text, int n);
    int CompareStringA(LPCSTR text);
    int EatSpace();
    int EatComments();
    int CheckXMLDecl(CAttributes* pAttributes);
    int CheckXMLDTD(CAttributes* pAttributes);
    // Appends a tag name to buffer (capacity characters with the zero).
    int ReadTag(WCHAR* buffer, int& length, int capacity = 64);
    int ReadAttributes(CAttributes& attributes);
    int ReadContent(CString& text);

protected:
    int LoadBuffer();
    int ConvertContent();

    BYTE m_raw[RawSize];
    int m_nRawBytes;
    int m_nRefillSize;
    int m_nConverted;
    int m_nLeft;
    int m_nWorkCapacity;
    CFile* m_pFile;
    int m_bUnicode;
    WCHAR* m_pWork;
    WCHAR* m_pCurrent;

private:
    int ReadQuoted(WCHAR quote, WCHAR* buffer, int& length, BOOL& cut);
    int ReadRun(WCHAR* buffer, int& length, BOOL (*stop)(WCHAR));
};
