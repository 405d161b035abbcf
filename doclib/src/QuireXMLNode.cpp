// XML element tree, paths, options and the writer.
#include "QuireXML.h"

#include <mbstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

IMPLEMENT_SERIAL(CListQuireXMLNode, CObList, 1)
IMPLEMENT_SERIAL(CQuireXMLNode, CObject, 1)
IMPLEMENT_SERIAL(CQuireXMLRoot, CQuireXMLNode, 1)

CMapNameToString CQuireXMLNode::c_Tags(10);

namespace
{
// The tag pool gets the table size of the attribute-name pool
// (Attributes.cpp), set here after the pool is constructed.
struct TagTable
{
    TagTable() { CQuireXMLNode::c_Tags.InitHashTable(17 * 991, FALSE); }
} s_tagTable;
}

// ---------------------------------------------------------------------------
// CListQuireXMLNode

CListQuireXMLNode::CListQuireXMLNode()
{
}

CListQuireXMLNode::CListQuireXMLNode(const CListQuireXMLNode& other) : CQuireTypedList()
{
    Copy(other);
}

CListQuireXMLNode::~CListQuireXMLNode()
{
    RemoveAll();
}

CListQuireXMLNode& CListQuireXMLNode::operator=(const CListQuireXMLNode& other)
{
    Copy(other);
    return *this;
}

void CListQuireXMLNode::Copy(const CListQuireXMLNode& other)
{
    CopyPointers(other);
}

// ---------------------------------------------------------------------------
// Writing

namespace
{
// Writes one piece of text, as UTF-16LE when wide, else as ANSI bytes.
void WritePiece(CFile* pFile, LPCSTR text, int length, BOOL bWide)
{
    if (length <= 0)
        return;
    if (!bWide)
    {
        pFile->Write(text, (UINT)length);
        return;
    }
    int wideLength = MultiByteToWideChar(CP_ACP, 0, text, length, NULL, 0);
    if (wideLength <= 0)
        return;
    WCHAR small[512];
    WCHAR* wide = wideLength <= 512 ? small : new WCHAR[wideLength];
    MultiByteToWideChar(CP_ACP, 0, text, length, wide, wideLength);
    try
    {
        pFile->Write(wide, (UINT)wideLength * sizeof(WCHAR));
    }
    catch (...)
    {
        if (wide != small)
            delete[] wide;
        throw;
    }
    if (wide != small)
        delete[] wide;
}

void WritePiece(CFile* pFile, const CString& text, BOOL bWide)
{
    WritePiece(pFile, (LPCSTR)text, text.GetLength(), bWide);
}

// An attribute value between quotes. Values are stored as they stand
// between double quotes; only a value holding a double quote goes between
// single quotes, with its ampersands and single quotes as entities, which
// the reader decodes in single-quoted values.
void AppendAttributeValue(CString& out, const CString& value)
{
    if (value.Find('"') < 0)
    {
        out += '"';
        out += value;
        out += '"';
        return;
    }
    out += '\'';
    for (LPCSTR p = value; *p; p++)
    {
        if (*p == '&')
            out += "&amp;";
        else if (*p == '\'')
            out += "&apos;";
        else
            out += *p;
    }
    out += '\'';
}

// Local time in the C library's fixed-width form, without the line feed.
CString TimeStamp()
{
    static const char days[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(NULL);
    struct tm* t = localtime(&now);
    CString text;
    if (t == NULL)
        return text;
    text.Format("%s %s %2d %02d:%02d:%02d %04d", days[t->tm_wday % 7], months[t->tm_mon % 12],
                t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, t->tm_year + 1900);
    return text;
}
} // namespace

// ---------------------------------------------------------------------------
// CQuireXMLNode

CQuireXMLNode::CQuireXMLNode()
    : m_pAttributes(NULL), m_pText(NULL), m_nOffset(0), m_pParent(NULL)
{
}

CQuireXMLNode::CQuireXMLNode(CQuireXMLNode* pParent)
    : m_pAttributes(NULL), m_pText(NULL), m_nOffset(0), m_pParent(NULL)
{
    if (pParent != NULL)
    {
        m_nOffset = pParent->m_pText != NULL ? pParent->m_pText->GetLength() : 0;
        pParent->AddChild(this);
    }
}

CQuireXMLNode::CQuireXMLNode(LPCSTR tag, LPCSTR text, CQuireXMLNode* pParent)
    : m_pAttributes(NULL), m_pText(NULL), m_nOffset(0), m_pParent(NULL)
{
    SetTag(tag);
    m_pText = new CString(text != NULL ? text : "");
    if (pParent != NULL)
    {
        m_nOffset = pParent->m_pText != NULL ? pParent->m_pText->GetLength() : 0;
        pParent->AddChild(this);
    }
}

CQuireXMLNode::~CQuireXMLNode()
{
    // Each child takes itself out of the list as it goes.
    while (!m_children.IsEmpty())
    {
        CQuireXMLNode* pChild = m_children.GetHead();
        if (pChild->m_pParent != this)
        {
            m_children.RemoveHead();
            continue;
        }
        delete pChild;
    }
    delete m_pAttributes;
    m_pAttributes = NULL;
    if (m_pParent != NULL)
    {
        POSITION pos = m_pParent->m_children.Find(this);
        if (pos != NULL)
            m_pParent->m_children.RemoveAt(pos);
        m_pParent = NULL;
    }
    delete m_pText;
    m_pText = NULL;
}

void CQuireXMLNode::Serialize(CArchive&)
{
}

BOOL CQuireXMLNode::IsSelfOrAncestor(const CQuireXMLNode* pNode) const
{
    for (const CQuireXMLNode* p = this; p != NULL; p = p->m_pParent)
        if (p == pNode)
            return TRUE;
    return FALSE;
}

int CQuireXMLNode::Depth() const
{
    int depth = 0;
    for (const CQuireXMLNode* p = this; p != NULL; p = p->m_pParent)
        depth++;
    return depth;
}

void CQuireXMLNode::CopyFrom(const CQuireXMLNode& other)
{
    if (other.m_pAttributes != NULL)
        SetAttrs(other.m_pAttributes);
    m_strTag = other.m_strTag;
    if (other.m_pText != NULL)
        SetContent(*other.m_pText);
    POSITION pos = other.m_children.GetHeadPosition();
    while (pos != NULL)
    {
        const CQuireXMLNode* pOther = other.m_children.GetNext(pos);
        CQuireXMLNode* pChild = new CQuireXMLNode(this);
        pChild->CopyFrom(*pOther);
        pChild->m_nOffset = pOther->m_nOffset;
    }
}

int CQuireXMLNode::Copy(const CQuireXMLNode& other)
{
    if (IsSelfOrAncestor(&other))
    {
        // Copying an element into itself or below itself: take a snapshot
        // first, or the copy would walk the children it is adding.
        CQuireXMLNode snapshot;
        snapshot.CopyFrom(other);
        CopyFrom(snapshot);
        return 0;
    }
    CopyFrom(other);
    return 0;
}

void CQuireXMLNode::SetAttrs(const CAttributes* pAttributes)
{
    if (pAttributes == m_pAttributes && pAttributes != NULL)
        return;
    delete m_pAttributes;
    m_pAttributes = NULL;
    if (pAttributes != NULL)
        m_pAttributes = new CAttributes(*pAttributes);
}

BOOL CQuireXMLNode::GetAttr(LPCSTR name, CString& value) const
{
    return m_pAttributes != NULL && m_pAttributes->GetAttr(name, value);
}

BOOL CQuireXMLNode::GetAttr(LPCSTR name, int& value) const
{
    return m_pAttributes != NULL && m_pAttributes->GetAttr(name, value);
}

BOOL CQuireXMLNode::GetAttr(LPCSTR name, unsigned& value) const
{
    return m_pAttributes != NULL && m_pAttributes->GetAttr(name, value);
}

void CQuireXMLNode::SetAttr(LPCSTR name, const CString& value)
{
    if (m_pAttributes == NULL)
        m_pAttributes = new CAttributes;
    m_pAttributes->SetAttr(name, value);
}

void CQuireXMLNode::SetAttr(LPCSTR name, LPCSTR value)
{
    if (m_pAttributes == NULL)
        m_pAttributes = new CAttributes;
    m_pAttributes->SetAttr(name, value);
}

void CQuireXMLNode::SetAttr(LPCSTR name, int value)
{
    if (m_pAttributes == NULL)
        m_pAttributes = new CAttributes;
    m_pAttributes->SetAttr(name, value);
}

void CQuireXMLNode::SetAttr(LPCSTR name, unsigned value)
{
    if (m_pAttributes == NULL)
        m_pAttributes = new CAttributes;
    m_pAttributes->SetAttr(name, value);
}

void CQuireXMLNode::RemoveAttr(LPCSTR name)
{
    if (m_pAttributes != NULL)
        m_pAttributes->RemoveKey(name);
}

void CQuireXMLNode::SetTag(const CString& tag)
{
    GlobalTag(tag, m_strTag);
}

void CQuireXMLNode::SetTag(LPCSTR tag)
{
    GlobalTag(tag, m_strTag);
}

CString CQuireXMLNode::GetContent() const
{
    return m_pText != NULL ? *m_pText : CString();
}

void CQuireXMLNode::SetContent(const CString& text)
{
    if (m_pText == NULL)
        m_pText = new CString(text);
    else
        *m_pText = text;
}

void CQuireXMLNode::SetContent(LPCSTR text)
{
    if (text == NULL)
        text = "";
    if (m_pText == NULL)
        m_pText = new CString(text);
    else
        *m_pText = text;
}

void CQuireXMLNode::AddChild(CQuireXMLNode* pChild)
{
    // An element cannot hold itself or one of its ancestors.
    if (pChild == NULL || IsSelfOrAncestor(pChild))
        return;
    // One parent, listed once: take it out of wherever it is listed now.
    if (pChild->m_pParent != NULL)
    {
        POSITION pos = pChild->m_pParent->m_children.Find(pChild);
        if (pos != NULL)
            pChild->m_pParent->m_children.RemoveAt(pos);
    }
    pChild->m_pParent = this;
    m_children.AddTail(pChild);
}

CQuireXMLNode* CQuireXMLNode::GetHead() const
{
    return m_children.IsEmpty() ? NULL : m_children.GetHead();
}

CQuireXMLNode* CQuireXMLNode::GetTail() const
{
    return m_children.IsEmpty() ? NULL : m_children.GetTail();
}

CQuireXMLNode* CQuireXMLNode::GetNext(const CQuireXMLNode* pChild) const
{
    POSITION pos = m_children.Find(const_cast<CQuireXMLNode*>(pChild));
    if (pos == NULL)
        return NULL;
    m_children.GetNext(pos);
    return pos != NULL ? m_children.GetAt(pos) : NULL;
}

BOOL CQuireXMLNode::IsHead(const CQuireXMLNode* pChild) const
{
    return pChild != NULL && !m_children.IsEmpty() && m_children.GetHead() == pChild;
}

BOOL CQuireXMLNode::IsTail(const CQuireXMLNode* pChild) const
{
    return pChild != NULL && !m_children.IsEmpty() && m_children.GetTail() == pChild;
}

BOOL CQuireXMLNode::MoveToHead(CQuireXMLNode* pChild)
{
    POSITION pos = m_children.Find(pChild);
    if (pos == NULL)
        return FALSE;
    m_children.RemoveAt(pos);
    m_children.AddHead(pChild);
    pChild->m_nOffset = 0;
    return TRUE;
}

BOOL CQuireXMLNode::MoveToTail(CQuireXMLNode* pChild)
{
    POSITION pos = m_children.Find(pChild);
    if (pos == NULL)
        return FALSE;
    m_children.RemoveAt(pos);
    m_children.AddTail(pChild);
    pChild->m_nOffset = m_pText != NULL ? m_pText->GetLength() : 0;
    return TRUE;
}

void CQuireXMLNode::RemoveChild(CQuireXMLNode* pChild)
{
    if (pChild == NULL)
        return;
    POSITION pos = m_children.Find(pChild);
    if (pos != NULL)
        m_children.RemoveAt(pos);
    delete pChild;
}

POSITION CQuireXMLNode::GetChildPosition(LPCSTR tag, LPCSTR attrName, LPCSTR attrValue) const
{
    if (tag == NULL || attrName == NULL)
        return NULL;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        POSITION here = pos;
        const CQuireXMLNode* pChild = m_children.GetNext(pos);
        if (pChild->m_strTag.CompareNoCase(tag) != 0)
            continue;
        if (attrValue == NULL)
            return here;
        CString value;
        if (pChild->GetAttr(attrName, value) && value.CompareNoCase(attrValue) == 0)
            return here;
    }
    return NULL;
}

CQuireXMLNode* CQuireXMLNode::GetChildByAttr(LPCSTR optionName, LPCSTR optionValue) const
{
    if (optionName == NULL || optionValue == NULL)
        return NULL;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CQuireXMLNode* pChild = m_children.GetNext(pos);
        CQuireXMLNode* pOptions = pChild->GetHead();
        if (pOptions == NULL || pOptions->m_strTag != "OPTIONS")
            continue;
        POSITION opt = pOptions->m_children.GetHeadPosition();
        while (opt != NULL)
        {
            const CQuireXMLNode* pName = pOptions->m_children.GetNext(opt);
            if (opt == NULL)
                break; // a last entry has no partner
            if (pName->m_strTag == "NAME" && pName->GetContent().CompareNoCase(optionName) == 0)
            {
                // The walk goes on at the sibling when it is no match.
                const CQuireXMLNode* pValue = pOptions->m_children.GetAt(opt);
                if (pValue->m_strTag == "VALUE" &&
                    pValue->GetContent().CompareNoCase(optionValue) == 0)
                    return pChild;
                continue;
            }
            pOptions->m_children.GetNext(opt);
        }
    }
    return NULL;
}

void CQuireXMLNode::GetXPath(CString& path, int index) const
{
    CString segment;
    if (m_pParent != NULL)
    {
        m_pParent->GetXPath(path);
        int before = 0;
        POSITION pos = m_pParent->m_children.GetHeadPosition();
        while (pos != NULL)
        {
            const CQuireXMLNode* pSibling = m_pParent->m_children.GetNext(pos);
            if (pSibling == this)
                break;
            if (pSibling->m_strTag == m_strTag)
                before++;
        }
        segment.Format("/%s[%d]", (LPCSTR)m_strTag, before);
    }
    else
    {
        segment.Format("/%s", (LPCSTR)m_strTag);
    }
    path += segment;
    if (index >= 0)
    {
        segment.Format("/[%d]", index);
        path += segment;
    }
}

CQuireXMLNode* CQuireXMLNode::FindFromXPath(LPCSTR path)
{
    CQuireXMLNode* pNode = this;
    // Walk segment by segment instead of recursing: paths come from outside.
    for (;;)
    {
        if (path == NULL || path[0] != '/')
            return NULL;
        if (path[1] == '\0')
            return pNode;
        LPCSTR name = path + 1;
        LPCSTR end = name;
        while (*end && *end != '[' && *end != '/' && *end != ':')
            end++;
        CString segment(name, (int)(end - name));
        if (*end == ':')
            return segment == "string" ? pNode : NULL;
        int index = 0;
        LPCSTR rest = end;
        if (*end == '[')
        {
            LPCSTR close = strchr(end, ']');
            if (close == NULL)
                return NULL;
            index = atoi(CString(end + 1, (int)(close - end - 1)));
            rest = close + 1;
        }
        CQuireXMLNode* pFound = NULL;
        POSITION pos = pNode->m_children.GetHeadPosition();
        while (pos != NULL)
        {
            CQuireXMLNode* pChild = pNode->m_children.GetNext(pos);
            if (pChild->m_strTag == segment && index-- == 0)
            {
                pFound = pChild;
                break;
            }
        }
        if (pFound == NULL)
            return NULL;
        if (*rest == '\0')
            return pFound;
        pNode = pFound;
        path = rest;
    }
}

int CQuireXMLNode::WriteContent(CFile* pFile, int from, int to, BOOL bWide)
{
    if (m_pText == NULL)
        return 0;
    int length = m_pText->GetLength();
    if (to > length)
        to = length;
    if (from < 0)
        from = 0;
    if (to <= from)
        return 0;
    LPCSTR text = *m_pText;
    // Sized first: texts can be long and appending byte by byte would copy.
    int escapedLength = 0;
    for (int i = from; i < to; i++)
    {
        switch (text[i])
        {
        case '&': escapedLength += 5; break;
        case '<': case '>': escapedLength += 4; break;
        case '"': case '\'': escapedLength += 6; break;
        default: escapedLength += 1; break;
        }
    }
    CString escaped;
    LPSTR out = escaped.GetBuffer(escapedLength);
    for (int i = from; i < to; i++)
    {
        LPCSTR entity = NULL;
        switch (text[i])
        {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default: *out++ = text[i]; continue;
        }
        size_t n = strlen(entity);
        memcpy(out, entity, n);
        out += n;
    }
    escaped.ReleaseBuffer(escapedLength);
    WritePiece(pFile, escaped, bWide);
    return to - from;
}

void CQuireXMLNode::Save(CFile* pFile, BOOL bWide)
{
    if (m_pAttributes != NULL)
    {
        CString value;
        if (m_pAttributes->GetAttr("DATE", value))
            m_pAttributes->SetAttr("DATE", TimeStamp());
        else if (m_pAttributes->GetAttr("CREATEDAT", value))
            m_pAttributes->SetAttr("CREATEDAT", TimeStamp());
    }

    CString start("<");
    start += m_strTag;
    if (m_pAttributes != NULL)
    {
        POSITION pos = m_pAttributes->GetStartPosition();
        while (pos != NULL)
        {
            LPCSTR name;
            CString value;
            m_pAttributes->GetNextAssoc(pos, name, value);
            start += ' ';
            start += name;
            start += '=';
            AppendAttributeValue(start, value);
        }
    }

    BOOL hasText = m_pText != NULL && !m_pText->IsEmpty();
    if (m_children.IsEmpty() && !hasText)
    {
        start += "/>\n";
        WritePiece(pFile, start, bWide);
        return;
    }
    start += '>';
    WritePiece(pFile, start, bWide);
    if (hasText)
        WriteContent(pFile, 0, m_pText->GetLength(), bWide);
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
        m_children.GetNext(pos)->Save(pFile, bWide);
    if (!m_strTag.IsEmpty())
    {
        CString end("</");
        end += m_strTag;
        end += ">\n";
        WritePiece(pFile, end, bWide);
    }
}

void CQuireXMLNode::GlobalTag(LPCSTR name, CString& pooled)
{
    CAttributes::InternIn(c_Tags, name, pooled);
}

void CQuireXMLNode::GlobalContent(LPCSTR text, CString& pooled)
{
    if (m_pParent != NULL)
        m_pParent->GlobalContent(text, pooled);
    else
        pooled = text != NULL ? text : "";
}

// ---------------------------------------------------------------------------
// CQuireXMLRoot

CQuireXMLRoot::CQuireXMLRoot() : m_content(10)
{
    m_pAttributes = new CAttributes;
}

CQuireXMLRoot::CQuireXMLRoot(LPCSTR name) : m_content(10)
{
    m_pAttributes = new CAttributes;
    m_document.SetTag(name);
}

CQuireXMLRoot::~CQuireXMLRoot()
{
    m_content.RemoveAll();
}

int CQuireXMLRoot::Copy(const CQuireXMLRoot& other)
{
    if (&other == this)
        return 0;
    if (m_pAttributes == NULL)
        m_pAttributes = new CAttributes;
    if (other.m_pAttributes != NULL)
        m_pAttributes->Copy(*other.m_pAttributes);
    return m_document.Copy(other.m_document);
}

void CQuireXMLRoot::Save(CFile* pFile, BOOL bWide)
{
    CString head("<?xml version=\"1.0\"");
    CString value;
    if (m_pAttributes != NULL && m_pAttributes->GetAttr("encoding", value))
    {
        head += " encoding=\"";
        head += value;
        head += '"';
    }
    head += "?>\n";
    CString name, url;
    if (m_pAttributes != NULL && m_pAttributes->GetAttr("DTDName", name) &&
        m_pAttributes->GetAttr("DTDURL", url))
    {
        head += "<!DOCTYPE ";
        head += name;
        head += " SYSTEM \"";
        head += url;
        head += "\">\n";
    }
    WritePiece(pFile, head, bWide);
    m_document.Save(pFile, bWide);
}

CQuireXMLNode* CQuireXMLRoot::FindFromXPath(LPCSTR path)
{
    if (path == NULL || path[0] != '/')
        return NULL;
    CString tag = m_document.GetTag();
    int length = tag.GetLength();
    if (strncmp(path + 1, tag, length) != 0)
        return NULL;
    return m_document.FindFromXPath(path + 1 + length);
}

void CQuireXMLRoot::GlobalContent(LPCSTR text, CString& pooled)
{
    CAttributes::InternIn(m_content, text, pooled);
}
