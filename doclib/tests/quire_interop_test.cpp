// Documents for the interoperability checks of quire_interop_check.py, and
// the reader it runs on documents that other tools made.
#include <CompressFile.h>
#include <Quire.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A fixed creation time: 2020-02-03 04:05:06 UTC.
const ULONGLONG kCreated = 132251763060000000ULL;

// The caller deletes the root; the nodes hang below it and are not deleted one by one.
CQuireXMLRoot* PageTree(int page)
{
    CQuireXMLRoot* root = new CQuireXMLRoot("NETLEAF");
    CQuireXMLNode* text = new CQuireXMLNode("TEXT", ("Text of page " + std::to_string(page)).c_str(),
                                            root->GetDocument());
    // 10 on the first page and 20 on the second, so swapped pages can be told apart.
    text->SetAttr("X", page * 10);
    // A byte above 127 and the characters XML must escape, to test both the encoding and the
    // escaping.
    new CQuireXMLNode("REGION", "caf\xE9 & <more>", root->GetDocument());
    return root;
}

TEST(QuireInterop, WriteDocuments)
{
    DeleteFileA("interop.quire");
    CQuire q;
    ASSERT_EQ(0u, q.Create("interop.quire"));
    // Collects a record for both pages while the loop runs and is stored once after it.
    CQuireXMLRoot hub("TESSARY");
    for (int page = 1; page <= 2; page++)
    {
        CQuireXMLRoot* tree = PageTree(page);
        ASSERT_EQ(0u, q.SavePage(page, tree));
        // SavePage leaves the tree with the caller.
        delete tree;
        CQuireXMLNode* rec = new CQuireXMLNode("MEDIAADAPTOR", "CPageAdaptor", hub.GetDocument());
        // Made with its parent alone, so the tag has to be set afterwards. The NAME and VALUE
        // below it form one option, PAGE = 1 for the first page.
        CQuireXMLNode* opt = new CQuireXMLNode(rec);
        opt->SetTag("OPTIONS");
        new CQuireXMLNode("NAME", "PAGE", opt);
        new CQuireXMLNode("VALUE", std::to_string(page).c_str(), opt);

        UINT e = 0;
        IStream* s = q.GetImageStream(page, STGM_CREATE | STGM_READWRITE, "Y.JBG", &e);
        ASSERT_TRUE(s != NULL);
        s->Write("jbig", 4, NULL);
        // Released before s is used again for the next stream.
        s->Release();
        IStorage* lut = q.GetLUTStorage(page, STGM_READWRITE);
        ASSERT_TRUE(lut != NULL);
        ASSERT_EQ(S_OK, lut->CreateStream(L"BGLUT", STGM_CREATE | STGM_READWRITE
                                                        | STGM_SHARE_EXCLUSIVE,
                                          0, 0, &s));
        // One option byte, here 1, followed by 256 map entries, here zero: 257 bytes in total.
        BYTE table[257] = { 1 };
        s->Write(table, sizeof table, NULL);
        s->Release();
        // Created and released without a write, so the document also holds a stream of length
        // zero.
        s = q.GetPageStream(page, STGM_CREATE | STGM_READWRITE, "LineArt0.zip");
        ASSERT_TRUE(s != NULL);
        s->Release();
    }
    ASSERT_EQ(0u, q.SaveHub(&hub));
    CSummary* sum = q.GetSummary();
    sum->SetTitle("Interop title");
    sum->SetAuthor("Interop author");
    sum->SetSubject("Checked by other tools");
    // Overwrites the creation time with the constant, so it is the same in each run.
    sum->SetFileTime(PIDSI_CREATE_DTM_, kCreated);
    sum->RecordSaveDate();
    ASSERT_EQ(2u, q.GetNumPages());
    ASSERT_EQ(0u, q.Close());
}

// Reads the document named by QUIRE_FOREIGN_FILE and writes what it found
// to QUIRE_FOREIGN_REPORT: one "key value" line each.
TEST(QuireInterop, ReadForeignDocument)
{
    char path[MAX_PATH], report[MAX_PATH];
    // The call returns 0 for a variable that isn't set, so an ordinary test run skips this test.
    if (!GetEnvironmentVariableA("QUIRE_FOREIGN_FILE", path, MAX_PATH)
        || !GetEnvironmentVariableA("QUIRE_FOREIGN_REPORT", report, MAX_PATH))
        GTEST_SKIP() << "run by quire_interop_check.py";
    // Opened before the document, so that a failed load still leaves its "load" line.
    std::ofstream out(report, std::ios::trunc);
    CQuire q;
    UINT r = q.Load(path);
    out << "load " << r << "\n";
    // A document that doesn't load is not a test failure here; the report simply ends after the
    // code.
    if (r != 0)
        return;
    out << "pages " << q.GetNumPages() << "\n";
    out << "title " << (LPCSTR)q.GetSummary()->GetTitle() << "\n";
    CQuireXMLRoot* hub = NULL;
    r = q.GetHub(&hub);
    out << "hub " << r << "\n";
    // The code is already written, so a missing hub just leaves out the next two lines.
    if (hub != NULL)
    {
        out << "hubtag " << (LPCSTR)hub->GetDocument()->GetTag() << "\n";
        out << "records " << hub->GetDocument()->CountChildren() << "\n";
        delete hub;
    }
    // At most 100 pages are listed, however large a count the document gives.
    for (UINT page = 1; page <= q.GetNumPages() && page <= 100; page++)
    {
        CQuireXMLRoot* tree = NULL;
        r = q.GetPage((int)page, &tree);
        // The page and its code come first, then the root's tag and the first child's text if
        // there is a tree. A page written by the test above gives "page1 0 NETLEAF Text of page
        // 1".
        out << "page" << page << " " << r;
        if (tree != NULL)
        {
            CQuireXMLNode* first = tree->GetDocument()->GetHead();
            out << " " << (LPCSTR)tree->GetDocument()->GetTag() << " "
                << (first ? (LPCSTR)first->GetContent() : "");
            delete tree;
        }
        out << "\n";
    }
    out << "close " << q.Close() << "\n";
}

} // namespace
