// Background tone tables: the default table, options, the stored 257-byte
// form and streams of the wrong length.
#include <BGLookupTbl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<BYTE> Bytes;

Bytes Identity()
{
    Bytes m(256);
    for (int v = 0; v < 256; ++v)
        m[v] = (BYTE)v;
    return m;
}

// A tone map that whitens everything above 200.
Bytes Whitening()
{
    Bytes m = Identity();
    for (int v = 200; v < 256; ++v)
        m[v] = 255;
    m[0] = 3;
    return m;
}

Bytes Exported(const CBGLookupTbl& t)
{
    Bytes m(256);
    t.ExportToneMap(m.data());
    return m;
}

Bytes Record(CBGLookupTbl& t)
{
    return Bytes(t.GetLUT(), t.GetLUT() + CBGLookupTbl::StoredSize);
}

IStream* StreamWith(const Bytes& data)
{
    IStream* s = NULL;
    EXPECT_EQ(S_OK, ::CreateStreamOnHGlobal(NULL, TRUE, &s));
    if (!data.empty())
        s->Write(data.data(), (ULONG)data.size(), NULL);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    s->Seek(zero, STREAM_SEEK_SET, NULL);
    return s;
}

Bytes StreamContents(IStream* s)
{
    STATSTG st;
    s->Stat(&st, STATFLAG_NONAME);
    Bytes b((size_t)st.cbSize.QuadPart);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    s->Seek(zero, STREAM_SEEK_SET, NULL);
    ULONG n = 0;
    if (!b.empty())
        s->Read(b.data(), (ULONG)b.size(), &n);
    return b;
}

// A new page's table leaves the page as scanned and, stored, says so.
TEST(ToneTable, DefaultIsTheIdentity)
{
    CBGLookupTbl t(5);
    EXPECT_EQ(5, t.GetPage());
    EXPECT_EQ(CBGLookupTbl::OptionIdentity, t.GetLUTOption());
    EXPECT_EQ(Identity(), Exported(t));
    Bytes stored = Record(t);
    EXPECT_EQ(1, stored[0]);   // the option in force, not "map in force"
    EXPECT_EQ(Identity(), Bytes(stored.begin() + 1, stored.end()));

    // Even put in force, the default map keeps white paper white.
    t.SetLUTOption(CBGLookupTbl::OptionToneMap);
    EXPECT_EQ(255, Exported(t)[255]);
    EXPECT_EQ(Identity(), Exported(t));
}

TEST(ToneTable, OptionsAndCopies)
{
    CBGLookupTbl t(2);
    Bytes map = Whitening();
    t.SetLUT(map.data());
    EXPECT_EQ(Identity(), Exported(t));   // option 1: the map is not consulted
    t.SetLUTOption(CBGLookupTbl::OptionToneMap);
    EXPECT_EQ(map, Exported(t));
    EXPECT_EQ(1, t.GetLUT()[0]);          // not stored until committed

    Bytes before = Record(t);
    t.CommitLutOption();
    Bytes after = Record(t);
    EXPECT_EQ(0, after[0]);
    after[0] = before[0];
    EXPECT_EQ(before, after);             // nothing else changed

    CBGLookupTbl copy(t);
    CBGLookupTbl assigned(9);
    assigned = t;
    for (CBGLookupTbl* c : {&copy, &assigned})
    {
        EXPECT_EQ(2, c->GetPage());
        EXPECT_EQ(CBGLookupTbl::OptionToneMap, c->GetLUTOption());
        EXPECT_EQ(Record(t), Record(*c));
    }
}

TEST(ToneTable, StoredFormIsTheCurrentOptionAndTheMap)
{
    struct Case { BYTE option; BYTE stored; };
    const Case cases[] = {
        {CBGLookupTbl::OptionToneMap, 0},
        {CBGLookupTbl::OptionIdentity, 1},
        {CBGLookupTbl::OptionNone, 1},   // what a reader would make of 3 anyway
    };
    Bytes map = Whitening();
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int)c.option);
        CBGLookupTbl t(1);
        t.SetLUT(map.data());
        t.SetLUTOption(c.option);
        Bytes want(1, c.stored);
        want.insert(want.end(), map.begin(), map.end());

        // An old stream of 258 bytes is cut to the 257 of the stored form.
        IStream* s = StreamWith(Bytes(258, 0xAA));
        EXPECT_TRUE(t.WriteStored(s));
        EXPECT_EQ(want, StreamContents(s));
        s->Release();

        CMemFile f;
        EXPECT_TRUE(t.WriteStored(&f));
        Bytes got(f.GetLength());
        f.SeekToBegin();
        f.Read(got.data(), (UINT)got.size());
        EXPECT_EQ(want, got);
        EXPECT_EQ(c.option, t.GetLUTOption());
    }
    CBGLookupTbl t(1);
    EXPECT_FALSE(t.WriteStored((IStream*)NULL));
}

TEST(ToneTable, ReadingStoredStreams)
{
    Bytes map = Whitening();
    auto stored = [&](BYTE option, size_t size) {
        Bytes b(1, option);
        b.insert(b.end(), map.begin(), map.end());
        b.resize(size, 0x55);
        return b;
    };
    struct Case { const char* what; Bytes data; BOOL ok; BYTE option; };
    const Case cases[] = {
        {"map in force", stored(0, 257), TRUE, 0},
        {"identity", stored(1, 257), TRUE, 1},
        {"unknown option reads as identity", stored(2, 257), TRUE, 1},
        {"option 3 stored reads as identity", stored(3, 257), TRUE, 1},
        {"258 bytes", stored(0, 258), TRUE, 0},
        {"empty", {}, FALSE, 3},
        {"one byte", {0}, FALSE, 3},
        {"short by one", stored(0, 256), FALSE, 3},
        {"long by one", stored(0, 259), FALSE, 3},
        {"far too long", stored(0, 10000), FALSE, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int via = 0; via < 2; ++via)
        {
            CBGLookupTbl t(4);
            BOOL ok;
            if (via == 0)
            {
                IStream* s = StreamWith(c.data);
                ok = t.ReadStored(s);
                s->Release();
            }
            else
            {
                CMemFile f;
                if (!c.data.empty())
                    f.Write(c.data.data(), (UINT)c.data.size());
                f.SeekToBegin();
                ok = t.ReadStored(&f);
            }
            EXPECT_EQ(c.ok, ok);
            EXPECT_EQ(c.option, t.GetLUTOption());
            EXPECT_EQ(4, t.GetPage());
            if (c.ok)
            {
                EXPECT_EQ(t.GetLUTOption(), t.GetLUT()[0]);   // stored = what the stream holds
                EXPECT_EQ(map, Bytes(t.GetLUT() + 1, t.GetLUT() + 257));
                EXPECT_EQ(c.option == 0 ? map : Identity(), Exported(t));
            }
            else
                EXPECT_EQ(Identity(), Exported(t));   // a damaged table changes nothing
        }
    }

    // Read, option changed, written: the stored map is kept, only the
    // option byte changes.
    IStream* s = StreamWith(stored(1, 257));
    CBGLookupTbl t(1);
    ASSERT_TRUE(t.ReadStored(s));
    t.SetLUTOption(CBGLookupTbl::OptionToneMap);
    ASSERT_TRUE(t.WriteStored(s));
    EXPECT_EQ(stored(0, 257), StreamContents(s));
    s->Release();
}

// Tables from older writers: option 0 with a map that sends white to black
// (their default: each level to the next, 255 to 0). Such a map is kept as
// stored but never put in force; a real whitening map still is.
TEST(ToneTable, MapsThatDarkenPaperAreNotPutInForce)
{
    Bytes shifted(256), inverted(256);
    for (int v = 0; v < 256; ++v)
    {
        shifted[v] = (BYTE)((v + 1) & 0xFF);
        inverted[v] = (BYTE)(255 - v);
    }
    struct Case { const char* what; Bytes map; BYTE option; };
    const Case cases[] = {
        {"older writers' default", shifted, 1},
        {"white to black", inverted, 1},
        {"whitening", Whitening(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes b(1, 0);
        b.insert(b.end(), c.map.begin(), c.map.end());
        IStream* s = StreamWith(b);
        CBGLookupTbl t(2);
        EXPECT_TRUE(t.ReadStored(s));
        s->Release();
        EXPECT_EQ(c.option, t.GetLUTOption());
        EXPECT_EQ(0, t.GetLUT()[0]);                                // as stored
        EXPECT_EQ(c.map, Bytes(t.GetLUT() + 1, t.GetLUT() + 257));
        EXPECT_EQ(c.option == 0 ? c.map : Identity(), Exported(t));
    }
}

} // namespace
