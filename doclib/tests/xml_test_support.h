// Helpers shared by the XML test programs.
#pragma once

#include <QuireXML.h>

#include <string>
#include <vector>

namespace xmltest
{
// UTF-16LE bytes of an ANSI (code page 1252) text.
inline std::string Utf16(const std::string& ansi)
{
    std::string out;
    if (ansi.empty())
        return out;
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), NULL, 0);
    std::vector<WCHAR> wide(n);
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), wide.data(), n);
    for (WCHAR c : wide)
    {
        out += (char)(c & 0xFF);
        out += (char)(c >> 8);
    }
    return out;
}

// ANSI text of UTF-16LE bytes (a trailing odd byte is dropped).
inline std::string Ansi(const std::string& utf16)
{
    int chars = (int)utf16.size() / 2;
    if (chars == 0)
        return std::string();
    std::vector<WCHAR> wide(chars);
    memcpy(wide.data(), utf16.data(), chars * 2);
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, NULL, 0, NULL, NULL);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, &out[0], n, NULL, NULL);
    return out;
}

// A file in memory over a copy of the given bytes that hands out at most
// `chunk` bytes per Read, as a compressed or piped stream may.
class CChunkedFile : public CMemFile
{
public:
    explicit CChunkedFile(const std::string& bytes, UINT chunk = 0x7FFFFFFF)
        : CMemFile(1024), m_chunk(chunk), m_reads(0)
    {
        if (!bytes.empty())
            CMemFile::Write(bytes.data(), (UINT)bytes.size());
        SeekToBegin();
    }
    virtual UINT Read(void* lpBuf, UINT nCount)
    {
        m_reads++;
        return CMemFile::Read(lpBuf, nCount < m_chunk ? nCount : m_chunk);
    }
    int Reads() const { return m_reads; }

private:
    UINT m_chunk;
    int m_reads;
};

// Everything written to a memory file, as bytes.
inline std::string Contents(CMemFile& file)
{
    std::string out(file.GetLength(), '\0');
    file.SeekToBegin();
    if (!out.empty())
        file.Read(&out[0], (UINT)out.size());
    return out;
}

// Reads a document from UTF-16LE bytes; returns the reader's code.
inline int LoadRoot(CQuireXMLRoot& root, const std::string& utf16, UINT chunk = 0x7FFFFFFF)
{
    CChunkedFile file(utf16, chunk);
    return root.Load(&file);
}

// Writes a root (wide) and returns the bytes.
inline std::string SaveRoot(CQuireXMLRoot& root, BOOL wide = TRUE)
{
    CMemFile file;
    root.Save(&file, wide);
    return Contents(file);
}

inline std::string SaveNode(CQuireXMLNode& node, BOOL wide = FALSE)
{
    CMemFile file;
    node.Save(&file, wide);
    return Contents(file);
}

// Attribute pairs in the map's iteration order.
inline std::vector<std::pair<std::string, std::string>> Pairs(const CAttributes* attrs)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (attrs == NULL)
        return out;
    POSITION pos = attrs->GetStartPosition();
    while (pos != NULL)
    {
        LPCSTR name;
        CString value;
        attrs->GetNextAssoc(pos, name, value);
        out.emplace_back(name, (LPCSTR)value);
    }
    return out;
}
} // namespace xmltest
