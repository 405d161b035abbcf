// The XML reader at scale: many attributes on one element, many documents
// with new names in one process, and members that inflate without end.
#include "xml_test_support.h"

#include <Attributes.h>
#include <CompressFile.h>
#include <Quire.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using xmltest::Utf16;

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A document whose one element carries `count` attributes named prefix0...
std::string ManyAttributes(int count, const std::string& prefix)
{
    std::string text = "<?xml version=\"1.0\"?>\n<NETLEAF";
    for (int i = 0; i < count; i++)
        text += " " + prefix + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    text += "/>\n";
    return Utf16(text);
}

std::unique_ptr<CQuireXMLRoot> Parse(const std::string& utf16, int* code)
{
    CMemFile file;
    file.Write(utf16.data(), (UINT)utf16.size());
    file.SeekToBegin();
    std::unique_ptr<CQuireXMLRoot> root(new CQuireXMLRoot);
    *code = root->Load(&file);
    return root;
}

double ThreadSeconds()
{
    FILETIME created, ended, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
    return (double)(((ULONGLONG)user.dwHighDateTime << 32) | user.dwLowDateTime) / 1e7;
}

// The thread's processor time, the least of three runs: the machines are
// shared, and time spent waiting for a processor says nothing about how the
// work grows.
template <class F> double Fastest(F f)
{
    double best = 1e9;
    for (int i = 0; i < 3; i++)
    {
        double start = ThreadSeconds();
        f();
        double t = ThreadSeconds() - start;
        best = t < best ? t : best;
    }
    return best;
}

TEST(XmlScale, ManyAttributesOnOneElementReadInLinearTime)
{
    int code = -1;
    const std::string small = ManyAttributes(10000, "s"), big = ManyAttributes(80000, "l");
    double t10 = Fastest([&] { Parse(small, &code); });
    ASSERT_EQ(0, code);
    std::unique_ptr<CQuireXMLRoot> large;
    double t80 = Fastest([&] { large = Parse(big, &code); });
    ASSERT_EQ(0, code);
    EXPECT_EQ(80000, large->GetDocument()->GetAttrs()->GetCount());
    CString value;
    EXPECT_TRUE(large->GetDocument()->GetAttr("l79999", value));
    EXPECT_STREQ("79999", value);
    // Eight times the attributes: far less than 64 times the time (about 15
    // here, where the name pool's growth shows; 10,000 took 2 s when reading
    // was quadratic).
    EXPECT_LT(t80, 32 * t10 + 0.05);

    // A repeated name keeps the last value, also among many.
    std::string text = "<?xml version=\"1.0\"?>\n<A";
    for (int i = 0; i < 3000; i++)
        text += " n" + std::to_string(i) + "=\"x\"";
    text += " n17=\"last\" N18=\"case\"/>\n";
    std::unique_ptr<CQuireXMLRoot> repeated = Parse(Utf16(text), &code);
    ASSERT_EQ(0, code);
    CAttributes* attrs = repeated->GetDocument()->GetAttrs();
    EXPECT_TRUE(attrs->GetAttr("n17", value));
    EXPECT_STREQ("last", value);
    CAttributes one;
    one.SetAttr("n18", "x");
    one.SetAttr("N18", "case");
    EXPECT_EQ(one.GetCount() + 3000 - 1, attrs->GetCount());
}

// Ten documents, each with its own new names, read one after the other in
// one process: each costs the same, and the name pool holds nothing of a
// document once its trees are gone.
TEST(XmlScale, DocumentsWithNewNamesDoNotSlowTheProcess)
{
    const int baseline = CAttributes::c_Attributes.GetCount();
    double first = 1e9, last = 1e9;   // the fastest of the first and of the last three
    for (int d = 0; d < 10; d++)
    {
        std::string doc = ManyAttributes(20000, "d" + std::to_string(d) + "_");
        int code = -1;
        double start = ThreadSeconds();
        std::unique_ptr<CQuireXMLRoot> root = Parse(doc, &code);
        double t = ThreadSeconds() - start;
        ASSERT_EQ(0, code);
        EXPECT_GE(CAttributes::c_Attributes.GetCount(), baseline + 20000);
        root.reset();
        EXPECT_EQ(baseline, CAttributes::c_Attributes.GetCount());
        if (d < 3 && t < first)
            first = t;
        if (d >= 7 && t < last)
            last = t;
    }
    EXPECT_LT(last, 3 * first + 0.2);

    // A name still held survives its document; the pooled text stays.
    CAttributes kept;
    {
        int code = -1;
        std::unique_ptr<CQuireXMLRoot> root = Parse(ManyAttributes(3, "keep"), &code);
        kept = *root->GetDocument()->GetAttrs();
    }
    CString value;
    EXPECT_TRUE(kept.GetAttr("keep2", value));
    EXPECT_STREQ("2", value);
    CAttributes other;
    other.SetAttr("keep2", "again");
    POSITION a = kept.GetStartPosition(), b = other.GetStartPosition();
    LPCSTR nameA = NULL, nameB = NULL;
    CString v;
    while (a != NULL)
    {
        kept.GetNextAssoc(a, nameA, v);
        if (strcmp(nameA, "keep2") == 0)
            break;
    }
    other.GetNextAssoc(b, nameB, v);
    EXPECT_EQ(nameA, nameB);
}

// A page member that inflates beyond the cap is refused with the stream
// code, quickly; one well inside it reads.
TEST(XmlScale, InflatedMembersAreCapped)
{
    struct Case { const char* what; size_t chars; UINT code; };
    const Case cases[] = {
        {"inside the cap", 1u << 20, QUIRE_OK},
        {"beyond the cap", QUIRE_MAX_XML_BYTES / 2 + 4096, QUIRE_STORAGE},
        {"far beyond", 4 * QUIRE_MAX_XML_BYTES, QUIRE_STORAGE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeleteFileA("inflate.quire");
        CQuire doc;
        ASSERT_EQ(0u, doc.Create("inflate.quire"));
        ASSERT_NE(nullptr, doc.AddPageTail(STGM_READWRITE));
        IStream* s = doc.GetPageStream(1, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                       "NLM");
        ASSERT_NE(nullptr, s);
        {
            CCompressFile gz(s, CCompressFile::ModeWrite, 12);
            std::string head = Utf16("<?xml version=\"1.0\"?>\n<NETLEAF>");
            gz.Write(head.data(), (UINT)head.size());
            std::string chunk = Utf16(std::string(65536, 'a'));
            for (size_t done = 0; done < c.chars; done += 65536)
                gz.Write(chunk.data(), (UINT)chunk.size());
            std::string tail = Utf16("</NETLEAF>\n");
            gz.Write(tail.data(), (UINT)tail.size());
            gz.Detach();
        }
        s->Release();
        CQuireXMLRoot* tree = NULL;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.code, doc.GetPage(1, &tree));
        EXPECT_LT(Seconds(start), 5.0);
        EXPECT_EQ(c.code == QUIRE_OK, tree != NULL);
        delete tree;
        doc.Close();
    }
    DeleteFileA("inflate.quire");
}

} // namespace
