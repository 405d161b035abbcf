// The XML reader: a buffered UTF-16 source over a file and the element and
// document readers on top of it.
#include "QuireXML.h"

#include <stdlib.h>
#include <string.h>
#include <wctype.h>

namespace
{
// Tag buffer of an element, with its terminating zero.
enum { TagCapacity = 64 };

// Tells whether mandatory white space is present, as after SYSTEM in a document type. The
// end-of-data mark is ruled out first, so running out of input does not count as a space.
BOOL IsSpace(WCHAR c)
{
    return c != CQuireXMLParseBuffer::EndOfData && iswspace(c);
}

// ANSI text of the process's code page from UTF-16.
CString ToAnsi(const WCHAR* text, int length)
{
    // Two passes: the first call measures the byte count, the second converts. The length is
    // passed explicitly, so the source needs no terminating zero and the count includes none. A
    // zero length or a failed measurement yields an empty string, and characters the code page
    // lacks become its default character.
    CString result;
    if (length <= 0)
        return result;
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, NULL, 0, NULL, NULL);
    if (bytes <= 0)
        return result;
    LPSTR buffer = result.GetBuffer(bytes);
    WideCharToMultiByte(CP_ACP, 0, text, length, buffer, bytes, NULL, NULL);
    // The count is given because the conversion writes no terminating zero that ReleaseBuffer
    // could search for.
    result.ReleaseBuffer(bytes);
    return result;
}

// Decodes the two entities the writer uses inside single-quoted values; any
// other ampersand stays as it stands.
int DecodeQuotedValue(WCHAR* text, int length)
{
    static const WCHAR amp[] = {'&', 'a', 'm', 'p', ';'};
    static const WCHAR apos[] = {'&', 'a', 'p', 'o', 's', ';'};
    // Decoding works in place because out never overtakes i: "a&amp;b" goes from 7 characters to
    // "a&b" with 3. The result is not terminated, so callers must use the returned length. It is a
    // single pass, so "&amp;apos;" becomes "&apos;" and is not decoded again.
    int out = 0;
    for (int i = 0; i < length;)
    {
        // The remaining length is tested before memcmp, so an entity cut short at the end of the
        // value is copied as plain characters and nothing behind the text is read.
        if (text[i] == '&' && length - i >= 5 && memcmp(text + i, amp, sizeof(amp)) == 0)
        {
            text[out++] = '&';
            i += 5;
        }
        else if (text[i] == '&' && length - i >= 6 && memcmp(text + i, apos, sizeof(apos)) == 0)
        {
            text[out++] = '\'';
            i += 6;
        }
        else
        {
            text[out++] = text[i++];
        }
    }
    return out;
}

// Growing UTF-16 text gathered across refills.
class CWideText
{
public:
    // Text starts in the inline array and moves to the heap only when the 257th character is
    // appended, so short runs need no allocation. m_pData equals m_small exactly while nothing is
    // on the heap; the destructor and Grow rely on that to decide whether to free.
    CWideText() : m_pData(m_small), m_nLength(0), m_nCapacity(SmallSize) {}
    ~CWideText()
    {
        if (m_pData != m_small)
            free(m_pData);
    }
    void Append(WCHAR c)
    {
        if (m_nLength == m_nCapacity)
            Grow();
        m_pData[m_nLength++] = c;
    }
    const WCHAR* Data() const { return m_pData; }
    int Length() const { return m_nLength; }

private:
    enum { SmallSize = 256 };
    // Doubles the room, 256 to 512 to 1024. The new block is obtained before the old one is
    // touched, so when memory runs out the exception leaves the gathered text intact for the
    // destructor to release.
    void Grow()
    {
        int capacity = m_nCapacity * 2;
        WCHAR* p = (WCHAR*)malloc(capacity * sizeof(WCHAR));
        if (p == NULL)
            AfxThrowMemoryException();
        memcpy(p, m_pData, m_nLength * sizeof(WCHAR));
        if (m_pData != m_small)
            free(m_pData);
        m_pData = p;
        m_nCapacity = capacity;
    }
    // Copying is closed off: a member-wise copy would leave m_pData pointing into the other
    // object's m_small, or have two objects free the same heap block.
    CWideText(const CWideText&);
    CWideText& operator=(const CWideText&);

    WCHAR m_small[SmallSize];
    WCHAR* m_pData;
    int m_nLength;
    int m_nCapacity;
};
} // namespace

// ---------------------------------------------------------------------------
// Buffer management

CQuireXMLParseBuffer::CQuireXMLParseBuffer()
    : m_nRawBytes(0), m_nRefillSize(RefillSize), m_nConverted(0), m_nLeft(0), m_nWorkCapacity(0),
      m_pFile(NULL), m_bUnicode(FALSE), m_pWork(NULL), m_pCurrent(NULL)
{
}

// The members must be set before the assignment runs, since operator= frees the old m_pWork; NULL
// makes that first free harmless.
CQuireXMLParseBuffer::CQuireXMLParseBuffer(const CQuireXMLParseBuffer& other)
    : m_nRawBytes(0), m_nRefillSize(RefillSize), m_nConverted(0), m_nLeft(0), m_nWorkCapacity(0),
      m_pFile(NULL), m_bUnicode(FALSE), m_pWork(NULL), m_pCurrent(NULL)
{
    *this = other;
}

CQuireXMLParseBuffer::~CQuireXMLParseBuffer()
{
    free(m_pWork);
}

// The new block is allocated before anything in this object changes, so an exception leaves the
// target as it was. The CFile pointer is copied, not the file: both buffers then read on from one
// shared file position.
CQuireXMLParseBuffer& CQuireXMLParseBuffer::operator=(const CQuireXMLParseBuffer& other)
{
    if (&other == this)
        return *this;
    // Each copy owns its own work buffer: a shared one would be freed twice.
    WCHAR* pWork = NULL;
    if (other.m_pWork != NULL)
    {
        pWork = (WCHAR*)malloc(RawSize);
        if (pWork == NULL)
            AfxThrowMemoryException();
        memcpy(pWork, other.m_pWork, RawSize);
    }
    free(m_pWork);
    memcpy(m_raw, other.m_raw, sizeof(m_raw));
    m_nRawBytes = other.m_nRawBytes;
    m_nRefillSize = other.m_nRefillSize;
    m_nConverted = other.m_nConverted;
    m_nLeft = other.m_nLeft;
    m_nWorkCapacity = other.m_nWorkCapacity;
    m_pFile = other.m_pFile;
    m_bUnicode = other.m_bUnicode;
    m_pWork = pWork;
    // The read position is carried over as an offset. If the source stands 10 characters into its
    // block, the copy stands 10 characters into its own.
    m_pCurrent = pWork != NULL ? pWork + (other.m_pCurrent - other.m_pWork) : NULL;
    return *this;
}

// Binds the buffer to a file, fills the first block and leaves m_pCurrent on the first character.
// The file is borrowed: neither this method nor the destructor closes it, so it must outlive the
// reading. A null file gives QXML_NOFILE, an empty one QXML_NODATA.
int CQuireXMLParseBuffer::Attach(CFile* pFile)
{
    if (pFile == NULL)
        return QXML_NOFILE;
    m_pFile = pFile;
    // The first block is read whole, also from files that give short reads,
    // so that the Unicode test sees as much as it can.
    m_nRawBytes = 0;
    while (m_nRawBytes < m_nRefillSize)
    {
        int wanted = m_nRefillSize - m_nRawBytes;
        int got = (int)pFile->Read(m_raw + m_nRawBytes, (UINT)wanted);
        if (got <= 0 || got > wanted)
            break;
        m_nRawBytes += got;
    }
    // Both counts go to zero so that a failed attach leaves no characters from an earlier file
    // looking unread.
    m_nConverted = m_nLeft = 0;
    if (m_nRawBytes == 0)
        return QXML_NODATA;
    // Only NT-family systems have the test.
    if ((GetVersion() & 0x80000000u) == 0)
    {
        int tests = IS_TEXT_UNICODE_ASCII16 | IS_TEXT_UNICODE_STATISTICS |
                    IS_TEXT_UNICODE_CONTROLS | IS_TEXT_UNICODE_SIGNATURE;
        if (!IsTextUnicode(m_raw, m_nRawBytes, &tests))
            return QXML_FORMAT;
    }
    m_bUnicode = TRUE;
    m_nWorkCapacity = WorkCapacity;
    if (m_pWork == NULL)
    {
        // RawSize is in bytes and is the same size operator= allocates and copies, so the two must
        // change together. A block from an earlier Attach is reused.
        m_pWork = (WCHAR*)malloc(RawSize);
        if (m_pWork == NULL)
            return QXML_NOMEMORY;
    }
    ConvertContent();
    return QXML_OK;
}

// Slides the unread bytes to the front of m_raw and reads more behind them. With 7 raw bytes, 3
// characters converted and 1 unread, 4 bytes are consumed and 3 kept; one further byte makes 4,
// which completes a second character and ends the loop. Pointers into the work buffer taken before
// this call no longer mark the same text.
int CQuireXMLParseBuffer::LoadBuffer()
{
    if (m_pFile == NULL || m_pWork == NULL)
        return 1;
    // Keep every byte not consumed yet, a trailing odd byte included, so a
    // character split across two reads is joined again.
    int consumedBytes = (m_nConverted - m_nLeft) * 2;
    if (consumedBytes < 0 || consumedBytes > m_nRawBytes)
        consumedBytes = m_nRawBytes;
    int kept = m_nRawBytes - consumedBytes;
    if (kept > 0 && consumedBytes > 0)
        memmove(m_raw, m_raw + consumedBytes, kept);
    // A short read may bring half a character only: read on until a whole
    // new one is there or the file has no more.
    int total = kept;
    for (;;)
    {
        // Kept bytes count against the refill size, so a window full of unread text reads nothing
        // and the raw buffer is not overrun.
        int wanted = m_nRefillSize - total;
        if (wanted <= 0)
            break;
        int got = (int)m_pFile->Read(m_raw + total, (UINT)wanted);
        if (got <= 0 || got > wanted)
            break;
        total += got;
        if (total / 2 > kept / 2)
            break;
    }
    m_nRawBytes = total;
    return ConvertContent();
}

// Copies byte pairs unchanged, so the file must be in the machine's own byte order. From 7 bytes
// come 3 characters; the odd byte stays in m_raw for LoadBuffer to join. The work block must hold
// m_nWorkCapacity characters plus the zero.
int CQuireXMLParseBuffer::ConvertContent()
{
    if (m_pWork == NULL)
        return 1;
    int count = m_nRawBytes / 2;
    if (count > m_nWorkCapacity)
        count = m_nWorkCapacity;
    memcpy(m_pWork, m_raw, count * sizeof(WCHAR));
    m_pWork[count] = 0;
    m_nConverted = count;
    m_nLeft = count;
    m_pCurrent = m_pWork;
    // The result reports only whether raw bytes are there. A lone odd byte returns 0 with no
    // character available, which is why callers test m_nLeft instead.
    return m_nRawBytes < 1 ? 1 : 0;
}

// Peeks at the current character without consuming it, refilling when nothing is left. The end
// mark could also occur as a character in the data, so callers that must tell the two apart check
// m_nLeft <= 0 as well.
WCHAR CQuireXMLParseBuffer::ReadChar()
{
    if (m_nLeft <= 0)
    {
        LoadBuffer();
        if (m_nLeft <= 0)
            return (WCHAR)EndOfData;
    }
    return *m_pCurrent;
}

// Consumes n characters, across refills if needed. Stepping exactly onto the end still succeeds;
// the end is noticed by the next call. On failure the characters before the end are already
// consumed.
int CQuireXMLParseBuffer::Increment(int n)
{
    while (n > 0)
    {
        if (m_nLeft <= 0)
        {
            LoadBuffer();
            if (m_nLeft <= 0)
                return QXML_NOFILE;
        }
        int step = n < m_nLeft ? n : m_nLeft;
        m_pCurrent += step;
        m_nLeft -= step;
        n -= step;
    }
    return QXML_OK;
}

int CQuireXMLParseBuffer::CompareChar(WCHAR ch)
{
    WCHAR c = ReadChar();
    if (c == (WCHAR)EndOfData && m_nLeft <= 0)
        return QXML_NOFILE;
    return c == ch ? QXML_EQUAL : QXML_NOTEQUAL;
}

// Tests whether the unread text starts with the given ANSI text, consuming nothing: after a match
// callers advance by its length themselves. NULL or empty text matches. Text that does not fit in
// 64 characters fails to convert and counts as unequal, as does input that ends too early.
int CQuireXMLParseBuffer::CompareStringA(LPCSTR text, int n)
{
    if (text == NULL || n <= 0)
        return QXML_EQUAL;
    WCHAR wide[64];
    int wideLength = MultiByteToWideChar(CP_ACP, 0, text, n, wide, 64);
    if (wideLength <= 0)
        return QXML_NOTEQUAL;
    // Refilling keeps the unread characters and appends behind them, so
    // reading ahead never consumes; short reads need several refills.
    while (m_nLeft < wideLength)
    {
        int before = m_nLeft;
        LoadBuffer();
        if (m_nLeft <= before)
            break;
    }
    if (m_nLeft < wideLength)
        return QXML_NOTEQUAL;
    return memcmp(m_pCurrent, wide, wideLength * sizeof(WCHAR)) == 0 ? QXML_EQUAL : QXML_NOTEQUAL;
}

int CQuireXMLParseBuffer::CompareStringA(LPCSTR text)
{
    return CompareStringA(text, text != NULL ? (int)strlen(text) : 0);
}

// Returns 0 standing on a character that is not white space, or 1 when the data ran out. Callers
// treat 1 as an error wherever more markup has to follow.
int CQuireXMLParseBuffer::EatSpace()
{
    for (;;)
    {
        WCHAR c = ReadChar();
        if (c == (WCHAR)EndOfData && m_nLeft <= 0)
            return 1;
        if (!iswspace(c))
            return 0;
        Increment(1);
    }
}

// Skips any number of comments and the space around them. Data ending between comments is not an
// error here and is left to the next reader; data ending inside a comment is QXML_FORMAT.
int CQuireXMLParseBuffer::EatComments()
{
    for (;;)
    {
        if (EatSpace() != 0)
            return 0;
        if (CompareStringA("<!--") != QXML_EQUAL)
            return 0;
        Increment(4);
        for (;;)
        {
            if (CompareStringA("-->") == QXML_EQUAL)
            {
                Increment(3);
                break;
            }
            // Advancing one character at a time lets the end marker be found at any position, also
            // across a refill, because the comparison reads ahead without consuming.
            if (Increment(1) != QXML_OK)
                return QXML_FORMAT;
        }
    }
}

// ---------------------------------------------------------------------------
// Runs of characters

// Reads characters up to the quote (not consumed); keeps at most
// MaxAttrChars of them in buffer and skips the rest.
int CQuireXMLParseBuffer::ReadQuoted(WCHAR quote, WCHAR* buffer, int& length, BOOL& cut)
{
    length = 0;
    cut = FALSE;
    for (;;)
    {
        WCHAR c = ReadChar();
        if (c == (WCHAR)EndOfData && m_nLeft <= 0)
            return QXML_FORMAT;
        if (c == quote)
            return QXML_OK;
        if (length < MaxAttrChars)
            buffer[length++] = c;
        else
            cut = TRUE;
        Increment(1);
    }
}

// Reads up to the first character that stop accepts, leaving that one unread. Characters past
// MaxAttrChars are consumed but dropped, so the reader stays in step with the markup. The buffer
// gets no terminating zero; length is the sole measure.
int CQuireXMLParseBuffer::ReadRun(WCHAR* buffer, int& length, BOOL (*stop)(WCHAR))
{
    length = 0;
    for (;;)
    {
        WCHAR c = ReadChar();
        if (c == (WCHAR)EndOfData && m_nLeft <= 0)
            return QXML_FORMAT;
        if (stop(c))
            return QXML_OK;
        if (length < MaxAttrChars)
            buffer[length++] = c;
        Increment(1);
    }
}

namespace
{
BOOL StopAtSpace(WCHAR c)
{
    return iswspace(c) != 0;
}

// Ends an attribute name at "=" or at space, so that b="x" and b = "x" both give the name b.
BOOL StopAtNameEnd(WCHAR c)
{
    return c == '=' || iswspace(c);
}

BOOL IsQuote(WCHAR c)
{
    return c == '"' || c == '\'';
}
} // namespace

// ---------------------------------------------------------------------------
// Declaration and document type

int CQuireXMLParseBuffer::CheckXMLDecl(CAttributes* pAttributes)
{
    if (CompareStringA("<?xml") != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(5);
    EatSpace();
    if (CompareStringA("version") != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(7);
    EatSpace();
    if (CompareChar('=') != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(1);
    EatSpace();

    WCHAR quote = ReadChar();
    if (!IsQuote(quote))
        return QXML_FORMAT;
    Increment(1);
    int r = CompareChar('1');
    if (r != QXML_EQUAL)
        return r == QXML_NOTEQUAL ? QXML_VERSION : QXML_FORMAT;
    Increment(1);
    if (CompareChar('.') != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(1);
    r = CompareChar('0');
    if (r != QXML_EQUAL)
        return r == QXML_NOTEQUAL ? QXML_VERSION : QXML_FORMAT;
    Increment(1);
    // The closing quote must be the same kind as the opening one, which is why quote is kept from
    // above.
    if (CompareChar(quote) != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(1);
    if (EatSpace() != 0)
        return QXML_FORMAT;

    if (CompareStringA("encoding") == QXML_EQUAL)
    {
        Increment(8);
        EatSpace();
        if (CompareChar('=') != QXML_EQUAL)
            return QXML_FORMAT;
        Increment(1);
        EatSpace();
        quote = ReadChar();
        if (!IsQuote(quote))
            return QXML_FORMAT;
        Increment(1);
        WCHAR value[MaxAttrChars];
        int length;
        BOOL cut;
        if (ReadQuoted(quote, value, length, cut) != QXML_OK)
            return QXML_FORMAT;
        Increment(1);
        // The encoding name is only recorded as an attribute; it does not change how the bytes are
        // converted.
        if (pAttributes != NULL)
            pAttributes->SetAttr("encoding", ToAnsi(value, length));
        if (EatSpace() != 0)
            return QXML_FORMAT;
    }

    // Nothing but the end marker may follow the version and the optional encoding.
    if (CompareStringA("?>") != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(2);
    return EatSpace() != 0 ? QXML_NODATA : QXML_OK;
}

// The document type is optional: without one this returns QXML_OK and consumes nothing. When
// present it must have the form <!DOCTYPE name SYSTEM "url">; another keyword or an internal
// subset is QXML_FORMAT.
int CQuireXMLParseBuffer::CheckXMLDTD(CAttributes* pAttributes)
{
    if (CompareStringA("<!DOCTYPE") != QXML_EQUAL)
        return QXML_OK;
    Increment(9);
    if (EatSpace() != 0)
        return QXML_FORMAT;
    WCHAR name[MaxAttrChars];
    int nameLength;
    if (ReadRun(name, nameLength, StopAtSpace) != QXML_OK)
        return QXML_FORMAT;
    if (EatSpace() != 0)
        return QXML_FORMAT;
    if (CompareStringA("SYSTEM") != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(6);
    if (!IsSpace(ReadChar()) || EatSpace() != 0)
        return QXML_FORMAT;
    WCHAR quote = ReadChar();
    if (!IsQuote(quote))
        return QXML_FORMAT;
    Increment(1);
    WCHAR url[MaxAttrChars];
    int urlLength;
    BOOL cut;
    if (ReadQuoted(quote, url, urlLength, cut) != QXML_OK)
        return QXML_FORMAT;
    Increment(1);
    // Both values are stored only once the whole quoted URL was read, so a failure further up adds
    // neither.
    if (pAttributes != NULL)
    {
        pAttributes->SetAttr("DTDName", ToAnsi(name, nameLength));
        pAttributes->SetAttr("DTDURL", ToAnsi(url, urlLength));
    }
    EatSpace();
    if (CompareChar('>') != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(1);
    EatSpace();
    return QXML_OK;
}

// ---------------------------------------------------------------------------
// Tags, attributes and text

int CQuireXMLParseBuffer::ReadTag(WCHAR* buffer, int& length, int capacity)
{
    if (buffer == NULL || length < 0 || length >= capacity)
        return QXML_FORMAT;
    if (CompareChar('<') != QXML_EQUAL)
        return QXML_FORMAT;
    Increment(1);
    WCHAR c = ReadChar();
    if ((c == (WCHAR)EndOfData && m_nLeft <= 0) || iswspace(c))
        return QXML_FORMAT;
    for (;;)
    {
        c = ReadChar();
        if (c == (WCHAR)EndOfData && m_nLeft <= 0)
            return QXML_FORMAT;
        if (iswspace(c) || c == '>')
            break;
        // A slash ends the name only as part of "/>". Thus "<br/>" gives "br", while "</br>" gives
        // "/br", and that leading slash is how Load recognises an end tag.
        if (c == '/' && CompareStringA("/>") == QXML_EQUAL)
            break;
        // A name longer than the caller's buffer is malformed.
        if (length >= capacity - 1)
            return QXML_FORMAT;
        buffer[length++] = c;
        Increment(1);
    }
    buffer[length] = 0;
    return EatSpace() != 0 ? QXML_FORMAT : QXML_OK;
}

// Collects attributes until ">" or "/>" and leaves that closing mark unread, because Load needs it
// to tell an empty element from one with content. Names and values longer than MaxAttrChars are
// shortened.
int CQuireXMLParseBuffer::ReadAttributes(CAttributes& attributes)
{
    if (CompareChar('>') == QXML_EQUAL)
        return QXML_OK;
    WCHAR name[MaxAttrChars + 1];
    WCHAR value[MaxAttrChars + 1];
    CAttrBuilder builder(attributes);
    for (;;)
    {
        if (CompareStringA("/>") == QXML_EQUAL)
            return QXML_OK;
        int nameLength;
        if (ReadRun(name, nameLength, StopAtNameEnd) != QXML_OK)
            return QXML_FORMAT;
        if (EatSpace() != 0)
            return QXML_FORMAT;
        if (Increment(1) != QXML_OK) // the "="
            return QXML_FORMAT;
        if (EatSpace() != 0)
            return QXML_FORMAT;
        WCHAR quote = ReadChar();
        if (!IsQuote(quote))
            return QXML_FORMAT;
        Increment(1);
        int valueLength;
        BOOL cut;
        if (ReadQuoted(quote, value, valueLength, cut) != QXML_OK)
            return QXML_FORMAT;
        Increment(1);
        if (EatSpace() != 0)
            return QXML_FORMAT;
        // Our writer puts only values holding a double quote between single
        // quotes, with entities for ampersands and single quotes.
        if (quote == '\'')
            valueLength = DecodeQuotedValue(value, valueLength);
        builder.SetAttr(ToAnsi(name, nameLength), ToAnsi(value, valueLength));
        if (CompareChar('>') == QXML_EQUAL)
            return QXML_OK;
    }
}

// Gathers text up to the next "<", which stays unread for the caller. Conversion waits until the
// whole run is gathered, so a refill cannot split it, and text is appended to only on success. A
// run of no characters leaves it unchanged.
int CQuireXMLParseBuffer::ReadContent(CString& text)
{
    CWideText gathered;
    for (;;)
    {
        WCHAR c = ReadChar();
        if (c == (WCHAR)EndOfData && m_nLeft <= 0)
            return QXML_FORMAT;
        if (c == '<')
            break;
        Increment(1);
        if (c != '&')
        {
            gathered.Append(c);
            continue;
        }
        // Entities are told apart by their first letters.
        WCHAR first = ReadChar();
        WCHAR decoded;
        if (first == 'a')
        {
            // Only "a" needs a second letter, to separate "&amp;" from "&apos;". In the other
            // cases the first letter stays unread and the loop below skips it along with the rest
            // of the name.
            Increment(1);
            WCHAR second = ReadChar();
            if (second == 'm')
                decoded = '&';
            else if (second == 'p')
                decoded = '\'';
            else
                return QXML_FORMAT;
        }
        else if (first == 'g')
            decoded = '>';
        else if (first == 'l')
            decoded = '<';
        else if (first == 'q')
            decoded = '"';
        else
            return QXML_FORMAT;
        // Skips to the semicolon. For "&lt;" it passes "l", "t" and ";" and one "<" is appended.
        // Meeting a real "<" or the end first means the entity was never closed.
        for (;;)
        {
            c = ReadChar();
            if ((c == (WCHAR)EndOfData && m_nLeft <= 0) || c == '<')
                return QXML_FORMAT;
            Increment(1);
            if (c == ';')
                break;
        }
        gathered.Append(decoded);
    }
    text += ToAnsi(gathered.Data(), gathered.Length());
    return QXML_OK;
}

// ---------------------------------------------------------------------------
// Elements and documents

int CQuireXMLNode::Load(CQuireXMLParseBuffer& buffer)
{
    WCHAR tag[TagCapacity];
    int length = 0;
    if (buffer.ReadTag(tag, length, TagCapacity) != QXML_OK)
        return QXML_FORMAT;
    if (buffer.EatSpace() != 0)
        return QXML_FORMAT;
    SetTag(ToAnsi(tag, length));

    // An end tag is first met by a temporary child node, so its name is compared with the
    // parent's: inside "a", "</a>" arrives as "/a" and the text after the slash must equal "a".
    // With no parent, an end tag is an error.
    if (tag[0] == '/')
    {
        if (m_pParent != NULL && length > 1 && strcmp((LPCSTR)m_strTag + 1, m_pParent->m_strTag) == 0 &&
            buffer.CompareChar('>') == QXML_EQUAL)
        {
            buffer.Increment(1);
            return QXML_ENDTAG;
        }
        return QXML_FORMAT;
    }

    // ReadTag stops at space, so "<!-- note -->" arrives here with this tag and the buffer
    // standing on "note".
    if (m_strTag == "!--")
    {
        for (;;)
        {
            if (buffer.CompareStringA("-->") == QXML_EQUAL)
            {
                buffer.Increment(3);
                return QXML_COMMENT;
            }
            if (buffer.Increment(1) != QXML_OK)
                return QXML_FORMAT;
        }
    }

    // Nesting is bounded so no document can exhaust the stack.
    if (Depth() > MaxLoadDepth)
        return QXML_FORMAT;

    {
        // The list is destroyed at the end of this block, before any child is loaded, so nested
        // levels do not each hold one during the recursion.
        CAttributes attributes;
        if (buffer.ReadAttributes(attributes) != QXML_OK)
            return QXML_FORMAT;
        if (buffer.ReadChar() == (WCHAR)CQuireXMLParseBuffer::EndOfData)
            return QXML_FORMAT;
        if (!attributes.IsEmpty())
            SetAttrs(&attributes);
    }

    if (buffer.CompareStringA("/>") == QXML_EQUAL)
    {
        buffer.Increment(2);
        return QXML_OK;
    }
    if (buffer.CompareChar('>') != QXML_EQUAL)
        return QXML_FORMAT;
    buffer.Increment(1);

    // Each round handles at most one child and then the text behind it. Space before the text is
    // skipped here, and when another "<" follows directly ReadContent returns nothing and no
    // content is set.
    for (;;)
    {
        if (buffer.ReadChar() == '<')
        {
            CQuireXMLNode* pChild = new CQuireXMLNode(this);
            int r = pChild->Load(buffer);
            if (r == QXML_OK)
            {
                // A child's text is complete only when its Load has returned, so trailing space is
                // trimmed here by the parent: "  hi  " was stored as "hi  " and becomes "hi".
                if (pChild->m_pText != NULL && !pChild->m_pText->IsEmpty())
                {
                    pChild->m_pText->TrimLeft();
                    pChild->m_pText->TrimRight();
                }
            }
            else
            {
                // End tags, comments and failed elements must not remain in the tree. An end tag
                // also completes this element, whereas after a comment the loop goes on.
                delete pChild;
                if (r == QXML_ENDTAG)
                    return QXML_OK;
                if (r != QXML_COMMENT)
                    return r;
            }
        }
        if (buffer.EatSpace() != 0)
            return QXML_FORMAT;
        CString text;
        if (buffer.ReadContent(text) != QXML_OK)
            return QXML_FORMAT;
        if (!text.IsEmpty())
            SetContent(text);
    }
}

// Runs the stages in document order and returns the first failure. Comments are skipped before the
// document type because CheckXMLDTD compares at the current position, and again before the root
// element because m_document.Load would otherwise return QXML_COMMENT. Declaration and document
// type values share m_pAttributes. The caller keeps ownership of the file.
int CQuireXMLRoot::Load(CFile* pFile)
{
    CQuireXMLParseBuffer buffer;
    int r = buffer.Attach(pFile);
    if (r == QXML_OK)
        r = buffer.CheckXMLDecl(m_pAttributes);
    if (r == QXML_OK)
        r = buffer.EatComments();
    if (r == QXML_OK)
        r = buffer.CheckXMLDTD(m_pAttributes);
    if (r == QXML_OK)
        r = buffer.EatComments();
    if (r == QXML_OK)
        r = m_document.Load(buffer);
    return r;
}
