// Structure-aware mutation of Quire documents, and the readers run on each
// mutated document. One process runs one batch of cases; drive.py starts
// the batches and collects what they report.
//
//   quire_mutate seed OUT.quire             a small valid document to start from
//   quire_mutate run SEED.quire DIR READER FIRST COUNT [SECONDS [MB]]
//   quire_mutate replay FILE...             the readers on each file as it is
//   quire_mutate corpus SEED.quire DIR      hostile documents of known kinds
//
// READER names the part of the document that is mutated, each in its own
// form: container (the compound file's header, allocation tables and
// directory), summary (property-set fields), hub and page (XML text, inflated
// and deflated again), gzip (the compressed member as stored), jbig (header
// and markers of the luminance), jpeg (segments of the colour planes and the
// thumbnail), lut (the tone table) and lineart (the archive, inflated and
// deflated again). Every case is written as a valid container (except for
// container cases) to DIR\case-BATCH.quire and read by every reader.
//
// Output, one line each: "CASE reader index" before a case, "HANG ..." and
// exit 3 when a case outlives SECONDS, "CRASH code ..." when the process
// faults, "MEMORY reader index bytes" when a case's peak goes past MB, and a
// last line "DONE cases peak-bytes peak-case".
#include "../../platform/kit/tests/fuzz_support.h"

#include <BGLookupTbl.h>
#include <Bezier.h>
#include <CompressFile.h>
#include <DIB.h>
#include <Quire.h>
#include <QuireFlat.h>
#include <afxarchive.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using fuzz::Bytes;

namespace {

// ---------------------------------------------------------------------------
// A compound file held in memory: every stream by its path ("PAGE0001/NLM").

typedef std::map<std::wstring, Bytes> Streams;

// Keys are paths from the root with "/" between the parts, and a storage's key ends in "/". An
// element that cannot be opened is passed over, so the map holds what was readable and no error is
// reported.
void ReadTree(IStorage* stg, const std::wstring& prefix, Streams& out)
{
    IEnumSTATSTG* e = NULL;
    if (FAILED(stg->EnumElements(0, NULL, 0, &e)))
        return;
    STATSTG st;
    while (e->Next(1, &st, NULL) == S_OK)
    {
        std::wstring name = prefix + st.pwcsName;
        if (st.type == STGTY_STORAGE)
        {
            IStorage* sub = NULL;
            // A compound file opens its inner storages and streams only with exclusive sharing.
            if (SUCCEEDED(stg->OpenStorage(st.pwcsName, NULL, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                           NULL, 0, &sub)))
            {
                out[name + L"/"];   // storages are kept even when empty
                ReadTree(sub, name + L"/", out);
                sub->Release();
            }
        }
        else if (st.type == STGTY_STREAM)
        {
            IStream* s = NULL;
            if (SUCCEEDED(stg->OpenStream(st.pwcsName, NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                          &s)))
            {
                Bytes b((size_t)st.cbSize.QuadPart);
                ULONG got = 0;
                if (!b.empty())
                    s->Read(b.data(), (ULONG)b.size(), &got);
                // cbSize comes from the directory and the read may deliver less, so the buffer is
                // cut to the bytes that came.
                b.resize(got);
                out[name] = b;
                s->Release();
            }
        }
        // The enumerator allocates each name for the caller, who has to free it after its last
        // use.
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
}

// False means only that the root could not be opened; elements lost further down do not show in
// the result.
bool ReadDocument(const char* path, Streams& out)
{
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    IStorage* root = NULL;
    if (FAILED(StgOpenStorage(wide, NULL, STGM_READ | STGM_SHARE_DENY_WRITE, NULL, 0, &root)))
        return false;
    ReadTree(root, L"", out);
    root->Release();
    return true;
}

// Gives the storage a path's last part belongs in, creating the missing ones from the top down.
// For "PAGE0001/IMAGE/Y.JBG" it makes PAGE0001, then IMAGE inside it. A path without a slash
// belongs to the root. The caller does not release the result: WriteDocument releases all that is
// in the map.
IStorage* StorageFor(IStorage* root, const std::wstring& path,
                     std::map<std::wstring, IStorage*>& open)
{
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return root;
    std::wstring dir = path.substr(0, slash);
    // Each storage is created once and then found here. Creating it a second time with STGM_CREATE
    // would replace it and lose the streams already written.
    auto it = open.find(dir);
    if (it != open.end())
        return it->second;
    IStorage* parent = StorageFor(root, dir, open);
    if (parent == NULL)
        return NULL;
    std::wstring leaf = dir.substr(dir.rfind(L'/') == std::wstring::npos ? 0 : dir.rfind(L'/') + 1);
    IStorage* sub = NULL;
    parent->CreateStorage(leaf.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                          &sub);
    // A failed creation is kept as NULL, so everything below that storage is skipped without
    // another attempt.
    open[dir] = sub;
    return sub;
}

// False means the file itself could not be created. A storage or stream that fails inside it is
// left out silently.
bool WriteDocument(const char* path, const Streams& streams)
{
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    IStorage* root = NULL;
    if (FAILED(StgCreateDocfile(wide, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                &root)))
        return false;
    std::map<std::wstring, IStorage*> open;
    for (const auto& kv : streams)
    {
        const std::wstring& name = kv.first;
        if (!name.empty() && name.back() == L'/')
        {
            // StorageFor drops the last part of a path, so the "x" only stands in for a stream
            // name: the storage is made and nothing is put into it.
            StorageFor(root, name + L"x", open);
            continue;
        }
        IStorage* parent = StorageFor(root, name, open);
        if (parent == NULL)
            continue;
        std::wstring leaf = name.substr(name.rfind(L'/') == std::wstring::npos ? 0 : name.rfind(L'/') + 1);
        IStream* s = NULL;
        if (SUCCEEDED(parent->CreateStream(leaf.c_str(),
                                           STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                           &s)))
        {
            if (!kv.second.empty())
                s->Write(kv.second.data(), (ULONG)kv.second.size(), NULL);
            s->Release();
        }
    }
    // Children before parents.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (it->second != NULL)
        {
            // A path sorts after its own prefix, so walking the map backwards meets PAGE0001/IMAGE
            // before PAGE0001. The root is committed last.
            it->second->Commit(STGC_DEFAULT);
            it->second->Release();
        }
    root->Commit(STGC_DEFAULT);
    root->Release();
    return true;
}

// A file that cannot be opened gives the same empty result as an empty one.
Bytes FileBytes(const char* path)
{
    Bytes b;
    FILE* f = fopen(path, "rb");
    if (f == NULL)
        return b;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        b.insert(b.end(), buf, buf + n);
    fclose(f);
    return b;
}

void PutFile(const char* path, const Bytes& b)
{
    FILE* f = fopen(path, "wb");
    if (f == NULL)
        return;
    if (!b.empty())
        fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

// ---------------------------------------------------------------------------
// Compressed members: inflated for mutation and deflated again.

Bytes Inflate(const Bytes& in)
{
    CMemFile src;
    if (!in.empty())
        src.Write(in.data(), (UINT)in.size());
    // Writing left the position at the end, where the reader would find nothing.
    src.SeekToBegin();
    CCompressFile z(&src, CCompressFile::ModeRead, 0);
    // A mutated member can claim to inflate without end; the reader is limited to 64 << 20 bytes,
    // 64 MB.
    z.SetReadLimit(64u << 20);
    Bytes out;
    BYTE buf[16384];
    UINT n;
    while ((n = z.Read(buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    z.Detach();
    return out;
}

Bytes Deflate(const Bytes& in)
{
    CMemFile dst;
    {
        // The writer lives in a block of its own, so that it is detached and destroyed before the
        // length is taken. Whatever it writes on finishing is then in the file.
        CCompressFile z(&dst, CCompressFile::ModeWrite, 12);
        if (!in.empty())
            z.Write(in.data(), (UINT)in.size());
        z.Detach();
    }
    Bytes out((size_t)dst.GetLength());
    dst.SeekToBegin();
    if (!out.empty())
        dst.Read(out.data(), (UINT)out.size());
    return out;
}

// ---------------------------------------------------------------------------
// The shapes of the inner formats.

fuzz::Shape XmlShape()
{
    fuzz::Shape s;
    const char* tokens[] = {"<", ">", "/>", "</", "=\"", "\"", "'", "&", "&amp;", "&#60;",
                            "<!--", "-->", "<?xml version=\"1.0\"?>", "<!DOCTYPE NETLEAF SYSTEM \"x\">",
                            "<PAGE>", "</PAGE>", "<RECT X=\"0\" Y=\"0\" WIDTH=\"999999999\" HEIGHT=\"-1\"/>",
                            "<MEDIAADAPTOR>CMediaAdaptorNLM<OPTIONS><NAME>PAGE</NAME><VALUE>99999</VALUE></OPTIONS></MEDIAADAPTOR>",
                            " A=\"1\"", "\xff\xfe", "\0"};
    for (const char* t : tokens)
    {
        // XML is mutated as UTF-16 text: the tokens are widened.
        Bytes w;
        // The second condition lets in the token that is only a zero character: it adds two zero
        // bytes and leaves by the break. A token such as "<" gives 3C 00 and ends at its
        // terminator as usual.
        for (const char* p = t; *p || p == t; ++p)
        {
            w.push_back((BYTE)*p);
            w.push_back(0);
            if (!*p)
                break;
        }
        s.tokens.push_back(w);
    }
    return s;
}

fuzz::Shape JbigShape()
{
    fuzz::Shape s;
    // Each field is an offset, a size and whether the high byte comes first. The three long ones
    // are the width, the height and the rows per stripe, as JbigHeader writes them.
    s.fields = {{0, 1, true}, {1, 1, true}, {2, 1, true}, {4, 4, true}, {8, 4, true},
                {12, 4, true}, {16, 1, true}, {17, 1, true}, {18, 1, true}, {19, 1, true}};
    // Some markers carry operands near the top of their range, so one insertion brings in both the
    // marker and an extreme value.
    s.tokens = {{0xFF, 0x02}, {0xFF, 0x03}, {0xFF, 0x04}, {0xFF, 0x05}, {0xFF, 0x06},
                {0xFF, 0x07}, {0xFF, 0x08}, {0xFF, 0x00}, {0xFF, 0x05, 0x7F, 0xFF, 0xFF, 0xFF},
                {0xFF, 0x06, 0, 0, 0, 0, 0x7F, 0},
                {0xFF, 0x08, 0xFF, 0xFF, 0xFF, 0xFF}};
    return s;
}

fuzz::Shape JpegShape(const Bytes& b)
{
    fuzz::Shape s;
    // The segment lengths and the frame header's fields where they are.
    for (size_t i = 2; i + 4 <= b.size();)
    {
        if (b[i] != 0xFF)
            break;
        BYTE m = b[i + 1];
        size_t len = ((size_t)b[i + 2] << 8) | b[i + 3];
        s.fields.push_back({i + 2, 2, true});
        if (m >= 0xC0 && m <= 0xC3)
        {
            // Behind the marker and the length, two bytes each, comes one byte of sample
            // precision, which puts the height at i + 5.
            s.fields.push_back({i + 5, 2, true});   // height
            s.fields.push_back({i + 7, 2, true});   // width
            s.fields.push_back({i + 9, 1, true});   // components
            s.fields.push_back({i + 11, 1, true});  // sampling
        }
        // Coded image data follows the scan header without lengths to step over, so the walk
        // cannot go on.
        if (m == 0xDA)
            break;
        // A segment's length counts its own two bytes but not the marker: a segment at 2 with
        // length 16 is followed by the next at 20.
        i += 2 + len;
    }
    s.tokens = {{0xFF, 0xD8}, {0xFF, 0xD9}, {0xFF, 0xDA}, {0xFF, 0xC0, 0, 11, 8, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0x11, 0},
                {0xFF, 0xC4, 0, 3, 0}, {0xFF, 0xDB, 0, 2}, {0xFF, 0xDD, 0, 4, 0, 0}, {0xFF, 0xD0}};
    return s;
}

fuzz::Shape SummaryShape(const Bytes& b)
{
    fuzz::Shape s;
    // The property set's fixed fields, low byte first; the last one holds the offset of the first
    // section.
    s.fields = {{0, 2, false}, {2, 2, false}, {24, 4, false}, {44, 4, false}};
    // Section size, property count, the offset table and each value's type.
    if (b.size() >= 48)
    {
        uint32_t at = b[44] | (b[45] << 8) | (b[46] << 16) | ((uint32_t)b[47] << 24);
        if (at + 8 <= b.size())
        {
            s.fields.push_back({at, 4, false});
            s.fields.push_back({at + 4, 4, false});
            uint32_t n = b[at + 4] | (b[at + 5] << 8);
            // Each property takes eight bytes, an identifier and an offset, behind the section's
            // size and count. With the section at 48, the second entry lies at 48 + 8 + 8 = 64. At
            // most 64 entries are taken, whatever the count says.
            for (uint32_t k = 0; k < n && k < 64 && at + 8 + 8 * k + 8 <= b.size(); ++k)
            {
                size_t e = at + 8 + 8 * k;
                s.fields.push_back({e, 4, false});
                s.fields.push_back({e + 4, 4, false});
                uint32_t off = b[e + 4] | (b[e + 5] << 8) | (b[e + 6] << 16) | ((uint32_t)b[e + 7] << 24);
                // A value's offset counts from the start of its section and not from the start of
                // the stream.
                if (at + off + 8 <= b.size())
                {
                    s.fields.push_back({at + off, 4, false});
                    s.fields.push_back({at + off + 4, 4, false});
                }
            }
        }
    }
    return s;
}

fuzz::Shape ArchiveShape()
{
    fuzz::Shape s;
    s.fields = {{0, 2, false}, {2, 2, false}, {4, 4, false}};
    // The first token is how CArchive announces a new class: 0xFFFF, a schema of 0, a name length
    // of 7 and the name. 0x8001, stored low byte first, refers back to the first class already
    // read, and 0x7FFF introduces a 32-bit tag.
    s.tokens = {{0xFF, 0xFF, 0, 0, 7, 0, 'C', 'B', 'e', 'z', 'i', 'e', 'r'}, {0x01, 0x80},
                {0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x80}, {0x7F, 0xFF, 0xFF, 0xFF}};
    return s;
}

// The compound file's own structures: header fields, the sector numbers of
// the allocation tables and the directory, and directory-entry fields.
fuzz::Shape ContainerShape(const Bytes& b)
{
    fuzz::Shape s;
    const int header[][2] = {{24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2}, {44, 4}, {48, 4},
                             {56, 4}, {60, 4}, {64, 4}, {68, 4}, {72, 4}, {76, 4}, {80, 4}};
    for (auto& f : header)
        s.fields.push_back({(size_t)f[0], f[1], false});
    if (b.size() >= 512)
    {
        uint32_t dir = b[48] | (b[49] << 8) | (b[50] << 16) | ((uint32_t)b[51] << 24);
        // Sector 0 follows the 512-byte header, so sector n starts at 512 + 512 n; a directory in
        // sector 1 is at 1024.
        size_t at = 512 + (size_t)dir * 512;
        // Up to sixteen entries of 128 bytes span four sectors, which are taken to lie one after
        // another.
        for (int e = 0; e < 16 && at + 128 * (e + 1) <= b.size(); ++e)
        {
            size_t base = at + 128 * e;
            const int entry[][2] = {{64, 2}, {66, 1}, {67, 1}, {68, 4}, {72, 4}, {76, 4},
                                    {116, 4}, {120, 4}};
            for (auto& f : entry)
                s.fields.push_back({base + f[0], f[1], false});
        }
    }
    // Low byte first, the first four are the format's reserved sector numbers: end of chain,
    // allocation table sector, highest regular sector and free. The last two are the ordinary
    // sectors 0 and 1.
    s.tokens = {{0xFE, 0xFF, 0xFF, 0xFF}, {0xFD, 0xFF, 0xFF, 0xFF}, {0xFA, 0xFF, 0xFF, 0xFF},
                {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}, {1, 0, 0, 0}};
    return s;
}

// ---------------------------------------------------------------------------
// One case: the seed document with one part mutated in its own form.

const char* const kReaders[] = {"container", "summary", "hub", "page", "gzip",
                                "jbig", "jpeg", "lut", "lineart"};

// The name must match exactly. MutateCase has no branch for an unknown one and would write the
// seed unchanged.
bool KnownReader(const std::string& r)
{
    for (const char* k : kReaders)
        if (r == k)
            return true;
    return false;
}

std::vector<std::wstring> Matching(const Streams& s, const wchar_t* leaf)
{
    std::vector<std::wstring> out;
    for (const auto& kv : s)
    {
        const std::wstring& n = kv.first;
        size_t slash = n.rfind(L'/');
        std::wstring tail = slash == std::wstring::npos ? n : n.substr(slash + 1);
        // Only the start of the last part is compared, without regard to case, so "LineArt" finds
        // LineArt0.zip. Storages end in a slash, have an empty last part and are left out. The
        // names come in the map's order, which keeps the choice in MutateCase repeatable.
        if (_wcsnicmp(tail.c_str(), leaf, wcslen(leaf)) == 0 && !tail.empty())
            out.push_back(n);
    }
    return out;
}

// The result depends on the seed document, the reader and the index alone, so one case can be made
// again without the rest of its batch. Adding, dropping or reordering draws from the generator
// changes the cases that existing numbers stand for.
void MutateCase(const Streams& seed, const std::string& reader, uint64_t index, const char* out)
{
    // The reader's name is hashed with FNV-1a, so the same index gives different draws for
    // different readers.
    uint64_t h = 1469598103934665603ull;
    for (char c : reader)
        h = (h ^ (BYTE)c) * 1099511628211ull;
    fuzz::Rng rng(h ^ (index * 0x9E3779B97F4A7C15ull));
    Streams s = seed;
    auto pick = [&](const wchar_t* leaf) -> Bytes* {
        std::vector<std::wstring> names = Matching(s, leaf);
        if (names.empty())
            return NULL;
        // The pointer leads into the copy s, so a branch changes the stream in place and the seed
        // stays whole for the next case. Where no stream matches, the branch does nothing and the
        // case is the seed as it was.
        return &s[names[rng.Below(names.size())]];
    };
    if (reader == "summary")
    {
        Bytes* b = pick(L"\005SummaryInformation");
        if (b)
        {
            // This shape depends on offsets read from the stream itself and is built anew each
            // time; the XML, JBIG and archive shapes are fixed and kept.
            fuzz::Shape shape = SummaryShape(*b);
            *b = fuzz::Mutate(*b, rng, 64, &shape);
        }
    }
    else if (reader == "hub" || reader == "page")
    {
        static const fuzz::Shape shape = XmlShape();
        Bytes* b = pick(reader == "hub" ? L"HUB" : L"NLM");
        if (b)
        {
            // The text is mutated inflated and packed again afterwards, so the damage reaches the
            // XML parser and does not end at the compression layer.
            Bytes text = Inflate(*b);
            // Many rounds now and then: structure built up from tokens.
            int rounds = rng.Below(8) == 0 ? 1 + (int)rng.Below(40) : 1;
            for (int i = 0; i < rounds; i++)
                text = fuzz::Mutate(text, rng, 80, &shape);
            *b = Deflate(text);
        }
    }
    else if (reader == "gzip")
    {
        // Here the packed bytes themselves are changed, for the decompressor to deal with.
        Bytes* b = pick(rng.Below(2) ? L"NLM" : L"HUB");
        if (b)
        {
            fuzz::Shape shape;
            // The first four are in the gzip header. The last eight bytes of the member are its
            // checksum and its inflated length; in a stream too short for them the offset falls
            // back to 0.
            shape.fields = {{2, 1, false}, {3, 1, false}, {4, 4, false}, {10, 2, false},
                            {b->size() >= 8 ? b->size() - 8 : 0, 4, false},
                            {b->size() >= 4 ? b->size() - 4 : 0, 4, false}};
            shape.tokens = {{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0x0B}, {0x1F, 0x8B, 8, 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}};
            *b = fuzz::Mutate(*b, rng, 24, &shape);
        }
    }
    else if (reader == "jbig")
    {
        static const fuzz::Shape shape = JbigShape();
        Bytes* b = pick(L"Y.JBG");
        if (b)
            *b = fuzz::Mutate(*b, rng, 40, &shape);
    }
    else if (reader == "jpeg")
    {
        static const wchar_t* names[] = {L"PB.JPG", L"PR.JPG", L"THUMBNAIL.JPG", L"SIGNATURE.JPG"};
        // One of four names is drawn. If the seed has no stream of that name, the case goes out
        // unchanged.
        Bytes* b = pick(names[rng.Below(4)]);
        if (b)
        {
            fuzz::Shape shape = JpegShape(*b);
            *b = fuzz::Mutate(*b, rng, 400, &shape);
        }
    }
    else if (reader == "lut")
    {
        Bytes* b = pick(L"BGLUT");
        if (b)
        {
            fuzz::Shape shape;
            // The first and the last byte of a 257-byte table: the option and the final entry.
            shape.fields = {{0, 1, false}, {256, 1, false}};
            *b = fuzz::Mutate(*b, rng, 8, &shape);
        }
    }
    else if (reader == "lineart")
    {
        static const fuzz::Shape shape = ArchiveShape();
        Bytes* b = pick(L"LineArt");
        if (b)
        {
            Bytes raw = Inflate(*b);
            *b = Deflate(fuzz::Mutate(raw, rng, 64, &shape));
        }
    }
    WriteDocument(out, s);
    if (reader == "container")
    {
        // The container's tables exist only once the file is written, so this case reads the
        // finished file back and mutates it as a whole.
        Bytes file = FileBytes(out);
        fuzz::Shape shape = ContainerShape(file);
        PutFile(out, fuzz::Mutate(file, rng, 512, &shape));
    }
}

// ---------------------------------------------------------------------------
// The readers, as a user's program calls them.

// TRUE when a stroke list was read whole.
bool ReadLineArt(CQuire& doc, int page)
{
    bool read = false;
    for (int k = 0; k < 2; k++)
    {
        CString name;
        name.Format("LineArt%d.zip", k);
        // Either stream may be missing, which is no error.
        IStream* s = doc.GetPageStream(page, STGM_READ | STGM_SHARE_EXCLUSIVE, name);
        if (s == NULL)
            continue;
        try
        {
            // The reader is declared inside the try block, so an exception destroys it before the
            // catch runs. The stream outlives it and is released below on both paths.
            CCompressFile z(s, CCompressFile::ModeRead, 0);
            z.SetReadLimit(16u << 20);
            CListBezier list;
            {
                // The archive reads through z and needs a block of its own, to be closed and gone
                // before z is detached.
                CArchive ar(&z, CArchive::load, 4096);
                list.Serialize(ar);
                ar.Close();
            }
            read = !list.IsEmpty();
            // The list holds plain pointers, so the strokes are deleted one by one. GetNext moves
            // p on before the stroke it returns is deleted.
            for (POSITION p = list.GetHeadPosition(); p != NULL;)
                delete list.GetNext(p);
            z.Detach();
        }
        catch (CException* e)
        {
            // MFC throws pointers, and the catcher has to free them through Delete.
            e->Delete();
        }
        s->Release();
    }
    return read;
}

// What Load answered, and whether the first page's image decoded: the
// driver shows how deep the mutated documents got.
struct Outcome
{
    UINT load;
    bool image, hub, page, lineart, lut;
};

Outcome RunReaders(const char* path)
{
    // Load's answer overwrites the first field; the flags stay false for a document that does not
    // load.
    Outcome outcome = {QUIRE_FAILED, false, false, false, false, false};
    CQuire doc;
    outcome.load = doc.Load(path);
    if (outcome.load == QUIRE_OK)
    {
        // Starting from NULL makes the delete harmless when GetHub fails without setting it. The
        // tree and the bitmaps below follow the same pattern.
        CQuireXMLRoot* hub = NULL;
        outcome.hub = doc.GetHub(&hub) == QUIRE_OK;
        delete hub;
        CString title = doc.GetSummary()->GetTitle();
        int pages = (int)doc.GetNumPages();
        // A mutated document can claim any number of pages; three bound the time for a case. The
        // flags speak for page 1 alone.
        for (int p = 1; p <= pages && p <= 3; p++)
        {
            CQuireXMLRoot* tree = NULL;
            if (doc.GetPage(p, &tree) == QUIRE_OK && p == 1)
                outcome.page = true;
            delete tree;
            for (int dpi : {0, 75})
            {
                CDIB* dib = NULL;
                // A bitmap object without pixels does not count as a decoded image.
                if (doc.GetDIB(p, &dib, dpi) == QUIRE_OK && dib != NULL && dib->m_lpBits != NULL &&
                    p == 1)
                    outcome.image = true;
                delete dib;
            }
            CDIB* grey = NULL;
            doc.GetGrayDIB(p, &grey, 0);
            delete grey;
            HGLOBAL thumb = NULL;
            doc.GetThumbnailHDIB(&thumb, p);
            if (thumb != NULL)
                GlobalFree(thumb);
            CBGLookupTbl* lut = doc.GetLUT(p);
            if (p == 1 && lut != NULL && lut->GetLUTOption() == CBGLookupTbl::OptionToneMap)
                outcome.lut = true;
            delete lut;
            if (ReadLineArt(doc, p) && p == 1)
                outcome.lineart = true;
        }
        // The document is closed before the flat interface opens the same file.
        doc.Close();
    }
    // The flat interface over the same file (left out by long runs that
    // set QUIRE_MUTATE_CLASSES_ONLY: the same readers under another entry).
    if (getenv("QUIRE_MUTATE_CLASSES_ONLY") == NULL && Load(path) == QUIRE_OK)
    {
        HGLOBAL h = NULL;
        if (GetPageDIB(1, &h) == QUIRE_OK && h != NULL)
            GlobalFree(h);
        DWORD bytes = 0;
        // The handle was freed above, so it is cleared; otherwise a GetWords that fails to set it
        // could lead to a second free.
        h = NULL;
        if (GetWords(&h, &bytes) == QUIRE_OK && h != NULL)
            GlobalFree(h);
        char title[64];
        // The call is told how much room the buffer has.
        ULONG size = sizeof(title);
        GetTitle(title, &size);
        // Reached only when the flat Load succeeded.
        Close();
    }
    return outcome;
}

// The peak belongs to the whole process and not to one case. Zero stands for a failed query.
SIZE_T PeakBytes()
{
    PROCESS_MEMORY_COUNTERS pmc;
    pmc.cb = sizeof(pmc);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)))
        return 0;
    return pmc.PeakPagefileUsage;
}

SIZE_T NowBytes()
{
    PROCESS_MEMORY_COUNTERS pmc;
    pmc.cb = sizeof(pmc);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)))
        return 0;
    return pmc.PagefileUsage;
}

// ---------------------------------------------------------------------------
// A small valid document with every part a reader reads.

int MakeSeed(const char* path)
{
    // The flat interface builds the pages first; the tone table and the line art are then added
    // through CQuire to the closed file. Any return of 1 means the seed is incomplete.
    DeleteFileA(path);
    if (Create(path) != 0 || BeginQuireDoc() != 0)
        return 1;
    for (int page = 1; page <= 2; page++)
    {
        // The page in twips, 1440 to the inch, for 96 x 64 pixels at 150 dpi: 921 x 614 after
        // integer division.
        RECT r = {0, 0, 1440 * 96 / 150, 1440 * 64 / 150};
        if (BeginQuirePage(page, &r) != 0)
            return 1;
        CDIB dib(96, 64, 24);
        dib.SetXRes(150);
        dib.SetYRes(150);
        for (int y = 0; y < 64; y++)
        {
            BYTE* line = (BYTE*)dib.GetLine(y);
            for (int x = 0; x < 96; x++)
            {
                // Blocks of 6 x 5 pixels, one in four inked along diagonals. The page number
                // shifts the pattern, so the two pages differ: on page 1 the top row's first ink
                // starts at x = 18, where 3 + 0 + 1 is 4.
                bool ink = ((x / 6 + y / 5 + page) % 4) == 0;
                line[3 * x] = ink ? 30 : 220;
                line[3 * x + 1] = ink ? 40 : 230;
                line[3 * x + 2] = ink ? (BYTE)(90 * page) : 240;
            }
        }
        // PageDIB takes a file, so the bitmap goes through one in the current directory. It is
        // rewritten for each page and deleted after the last.
        CFile bmp("seed.bmp", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        dib.SaveImage(bmp);
        bmp.Close();
        if (PageDIB("seed.bmp") != 0)
            return 1;
        RECT w = {100, 100, 900, 300};
        LOGFONTA f;
        memset(&f, 0, sizeof(f));
        f.lfHeight = 200;
        f.lfWeight = 400;
        strcpy(f.lfFaceName, "Arial");
        RegionParagraph(&w);
        RegionTextLine(&w, &f);
        RegionText(&w, page == 1 ? "alpha" : "beta");
        RegionImage(&w, 0);
        if (EndQuirePage() != 0)
            return 1;
    }
    if (EndQuireDoc() != 0)
        return 1;
    SetTitle("seed");
    SetAuthor("mutation");
    Close();
    DeleteFileA("seed.bmp");

    // A tone table in force and a line-art stream on page 1.
    CQuire doc;
    if (doc.Load(path) != 0)
        return 1;
    IStream* s = doc.GetBGLUTStreamCreate(1, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                          "BGLUT");
    if (s != NULL)
    {
        // One option byte and then an entry for each of the 256 grey levels. Levels up to 200 stay
        // as they are and 201 jumps to 255, so the table visibly changes an image.
        BYTE lut[257];
        lut[0] = 0;
        for (int v = 0; v < 256; v++)
            lut[1 + v] = (BYTE)(v > 200 ? 255 : v);
        s->Write(lut, sizeof(lut), NULL);
        s->Release();
    }
    s = doc.GetPageStream(1, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, "LineArt0.zip");
    if (s != NULL)
    {
        CCompressFile z(s, CCompressFile::ModeWrite, 12);
        CListBezier list;
        CBezier* a = new CBezier;
        POINT pts[4] = {{0, 0}, {100, 50}, {200, 50}, {300, 0}};
        a->SetPoints(pts, 4);
        CBezier* child = new CBezier;
        child->SetPoints(pts, 4);
        // A stroke inside a stroke makes the stored list nested, so the readers meet children as
        // well.
        a->GetChildren().AddTail(child);
        list.AddTail(a);
        {
            CArchive ar(&z, CArchive::store, 4096);
            list.Serialize(ar);
            // The layers finish from the inside out: the archive empties into z, z into the
            // stream, and only then is the stream released.
            ar.Close();
        }
        z.Detach();
        s->Release();
        delete a;
    }
    doc.Close();
    return 0;
}


// ---------------------------------------------------------------------------
// The corpus: documents of the kinds that once broke a reader, made from the
// seed. Replayed in CI; files found by later runs join them as they are.

Bytes JbigHeader(uint32_t w, uint32_t h, int planes)
{
    // Numbers are stored high byte first: 30000 becomes 00 00 75 30. The height appears twice
    // because the second is the rows per stripe, which makes the image one stripe. Two marker
    // bytes end it without coded data, so 22 bytes announce an image of any size.
    Bytes b(20, 0);
    b[2] = (BYTE)planes;
    for (int i = 0; i < 4; i++)
    {
        b[4 + i] = (BYTE)(w >> (24 - 8 * i));
        b[8 + i] = (BYTE)(h >> (24 - 8 * i));
        b[12 + i] = (BYTE)(h >> (24 - 8 * i));
    }
    b.push_back(0xFF);
    b.push_back(0x02);
    return b;
}

// Widens each byte to a UTF-16 unit, low byte first.
Bytes Wide(const std::string& text)
{
    Bytes w;
    for (char c : text)
    {
        w.push_back((BYTE)c);
        w.push_back(0);
    }
    return w;
}

int MakeCorpus(const char* seedPath, const std::string& dir)
{
    Streams seed;
    if (!ReadDocument(seedPath, seed))
        return 1;
    // The results of the writes are not looked at; the 1 that MakeCorpus can return comes from an
    // unreadable seed.
    auto write = [&](const char* name, const Streams& s) {
        WriteDocument((dir + "\\" + name).c_str(), s);
    };
    const std::wstring y = L"PAGE0001/IMAGE/Y.JBG";
    // As packed bits the first frame would take 30000 * 20000 * 8 / 8 = 600 million bytes and the
    // second about 537 million; the other two need roughly 67 and 51 million.
    struct Frame { const char* name; uint32_t w, h; int planes; } frames[] = {
        {"jbig-30000x20000x8.quire", 30000, 20000, 8},
        {"jbig-65535x65535x1.quire", 65535, 65535, 1},
        {"jbig-16384x4096x8.quire", 16384, 4096, 8},
        {"jbig-9000x9000x5.quire", 9000, 9000, 5},
    };
    for (const Frame& f : frames)
    {
        Streams s = seed;
        // The seed's luminance is replaced by the bare header; each document starts again from an
        // unchanged copy of the seed.
        s[y] = JbigHeader(f.w, f.h, f.planes);
        write(f.name, s);
    }
    {
        // One element with 40000 attributes whose names all differ, so the document is well formed
        // and the load is in their number.
        std::string text = "<?xml version=\"1.0\"?>\n<NETLEAF";
        for (int i = 0; i < 40000; i++)
            text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        text += "/>\n";
        Streams s = seed;
        s[L"PAGE0001/NLM"] = Deflate(Wide(text));
        write("xml-40000-attributes.quire", s);
    }
    {
        Bytes text = Wide("<?xml version=\"1.0\"?>\n<NETLEAF>");
        // 2^20 characters are 2 MB once widened, and 24 such runs make 48 MB of text in one
        // element. Being a single repeated letter, it packs into a small stream.
        Bytes run = Wide(std::string(1 << 20, 'a'));
        for (int i = 0; i < 24; i++)
            text.insert(text.end(), run.begin(), run.end());
        Bytes tail = Wide("</NETLEAF>\n");
        text.insert(text.end(), tail.begin(), tail.end());
        Streams s = seed;
        s[L"HUB"] = Deflate(text);
        write("xml-inflates-48mb.quire", s);
    }
    {
        Streams s = seed;
        Bytes lut(257);
        // Byte k holds k, so behind the option byte level v maps to v + 1 and level 255, at byte
        // 256, wraps to 0.
        for (int k = 0; k < 257; k++)
            lut[k] = (BYTE)(k & 0xFF);
        s[L"PAGE0001/IMAGE/LUT/BGLUT"] = lut;
        write("lut-older-default.quire", s);
    }
    {
        // The directory's sector chain loops back on itself.
        write("container-directory-loop.quire", seed);
        std::string path = dir + "\\container-directory-loop.quire";
        Bytes file = FileBytes(path.c_str());
        // A header and at least one whole sector must be there before their fields are used.
        if (file.size() >= 1024)
        {
            uint32_t dirSector = file[48] | (file[49] << 8) | (file[50] << 16) | ((uint32_t)file[51] << 24);
            uint32_t fat = file[76] | (file[77] << 8) | (file[78] << 16) | ((uint32_t)file[79] << 24);
            // The table has four bytes for each sector, naming the one that follows it. With the
            // table in sector 0 and the directory in sector 1 the entry is at 512 + 4 = 516;
            // writing the directory's own number there makes it its own successor.
            size_t at = 512 + (size_t)fat * 512 + 4 * (size_t)dirSector;
            if (at + 4 <= file.size())
                fuzz::Put32(file, at, dirSector);
            PutFile(path.c_str(), file);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Output is unbuffered, so the CASE line is already out when the process dies in the case it
    // names.
    setvbuf(stdout, NULL, _IONBF, 0);
    // The storage functions used throughout need COM on this thread.
    CoInitialize(NULL);
    // A fault ends the process at once and opens no dialog that would hold up the batch.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc == 3 && strcmp(argv[1], "seed") == 0)
        return MakeSeed(argv[2]);
    if (argc == 4 && strcmp(argv[1], "corpus") == 0)
        return MakeCorpus(argv[2], argv[3]);
    if (argc >= 3 && strcmp(argv[1], "replay") == 0)
    {
        // Each file gets 20 seconds; replay takes no limit from the command line.
        fuzz::Watchdog watchdog(20);
        for (int i = 2; i < argc; i++)
        {
            fuzz::Begin(argv[i], i - 2);
            printf("CASE replay %s\n", argv[i]);
            RunReaders(argv[i]);
        }
        printf("DONE %d %lu -\n", argc - 2, (unsigned long)PeakBytes());
        return 0;
    }
    // The count is tested first, so argv[4] exists when it is looked at. SECONDS and MB may be
    // left out.
    if (argc < 7 || strcmp(argv[1], "run") != 0 || !KnownReader(argv[4]))
    {
        fprintf(stderr, "usage: quire_mutate seed OUT | run SEED DIR READER FIRST COUNT "
                        "[SECONDS [MB]] | replay FILE...\n");
        return 2;
    }
    Streams seed;
    if (!ReadDocument(argv[2], seed))
    {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    std::string dir = argv[3], reader = argv[4];
    unsigned long long first = strtoull(argv[5], NULL, 10), count = strtoull(argv[6], NULL, 10);
    int seconds = argc > 7 ? atoi(argv[7]) : 10;
    // The limit is given in megabytes, 512 by default, and shifted into bytes.
    SIZE_T limit = (SIZE_T)(argc > 8 ? atoi(argv[8]) : 512) << 20;
    // The name holds the reader and the first index, so batches with different starts can share a
    // directory. Within a batch each case overwrites the one before, and after a crash the file
    // left behind is the case that caused it.
    std::string casePath = dir + "\\case-" + reader + "-" + std::to_string(first) + ".quire";
    fuzz::Watchdog watchdog(seconds);
    SIZE_T peak = 0;
    unsigned long long peakCase = first;
    std::map<UINT, unsigned long> loads;
    unsigned long images = 0, hubs = 0, pages = 0, arts = 0, luts = 0;
    for (unsigned long long i = first; i < first + count; i++)
    {
        printf("CASE %s %llu\n", reader.c_str(), i);
        fuzz::Begin(reader.c_str(), (int)i);
        MutateCase(seed, reader, i, casePath.c_str());
        // Taken after the mutation, so what the process still holds then, the seed included,
        // belongs to the baseline and does not count towards the limit.
        SIZE_T before = NowBytes();
        Outcome o = RunReaders(casePath.c_str());
        loads[o.load]++;
        images += o.image ? 1 : 0;
        hubs += o.hub ? 1 : 0;
        pages += o.page ? 1 : 0;
        arts += o.lineart ? 1 : 0;
        luts += o.lut ? 1 : 0;
        SIZE_T p = PeakBytes();
        // Only a higher peak replaces the old one, so the first case to reach the maximum is
        // reported.
        if (p > peak)
        {
            peak = p;
            peakCase = i;
        }
        if (p > before + limit)
            printf("MEMORY %s %llu %lu\n", reader.c_str(), i, (unsigned long)p);
    }
    // Reached only when the whole batch came through.
    DeleteFileA(casePath.c_str());
    printf("CODES %s images:%lu hub:%lu page:%lu lineart:%lu lut:%lu", reader.c_str(), images,
           hubs, pages, arts, luts);
    // One count for each answer Load gave; with the flags before them they show how many cases got
    // past the outer layers.
    for (const auto& kv : loads)
        printf(" load%u:%lu", kv.first, kv.second);
    printf("\n");
    printf("DONE %llu %lu %llu\n", count, (unsigned long)peak, peakCase);
    return 0;
}
