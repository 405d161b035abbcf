// Bad input, over and over: each call answers with its error, and after a
// thousand of them the process holds no more handles and no more memory
// than after the first few.
#include "HostSupport.h"

#include <QuireFlat.h>

#include <functional>

using namespace fetest;

namespace {

class LeakTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_HRESULT_SUCCEEDED(com.hr);
        ASSERT_HRESULT_SUCCEEDED(CreateByProgID(L"QuireControl.QuireControl", IID_IDQuireControl,
                                                control.OutVoid()));
        ASSERT_HRESULT_SUCCEEDED(CreateByProgID(L"Quireadapter.DDocFile", IID_IDDocFile, adapter.OutVoid()));
        good = FullPath("good.quire");
        MakeDocument(good, {{48, 32}, {40, 24}});
        text = FullPath("text.quire");
        cut = FullPath("cut.quire");
        zeroed = FullPath("zeroed.quire");
        MakeDamaged(good, text, TextFile);
        MakeDamaged(good, cut, Truncated);
        MakeDamaged(good, zeroed, ZeroedMiddle);
    }
    void TearDown() override
    {
        control.Reset();
        adapter.Reset();
        Close();
    }

    // Runs the calls a few times each to settle, then 1,000 calls taking
    // them in turn, and compares what the process holds.
    void ExpectNoGrowth(const char* what, const std::vector<std::function<void()>>& calls)
    {
        SCOPED_TRACE(what);
        for (int i = 0; i < 5; i++)
            for (const auto& call : calls)
                call();
        Usage before = CurrentUsage();
        for (size_t i = 0; i < 1000; i++)
            calls[i % calls.size()]();
        Usage after = CurrentUsage();
        EXPECT_LE(after.nextHandle, before.nextHandle + 8) << "handles left open";
        // The heaps hold exactly as much after as before; 4 KB of slack
        // still shows a leak of some bytes in each of the calls' hundreds
        // of turns.
        EXPECT_LT((long long)after.heapBytes - (long long)before.heapBytes, 4096);
        EXPECT_LT((long long)after.committed - (long long)before.committed, 1 << 20);
    }

    ComScope com;
    Ptr<IDQuireControl> control;
    Ptr<IDDocFile> adapter;
    std::string good, text, cut, zeroed;
};

TEST_F(LeakTest, TheControlOnBadInput)
{
    Bstr missing(FullPath("missing.quire")), textName(text), cutName(cut), zeroedName(zeroed),
        goodName(good);
    long code = -1, dib = 0;
    ExpectNoGrowth("missing and damaged files", {
        [&] { EXPECT_EQ(S_OK, control->Load(missing, &code)); EXPECT_EQ(3, code); },
        [&] { EXPECT_EQ(S_OK, control->Load(textName, &code)); EXPECT_EQ(5, code); },
        [&] { EXPECT_EQ(S_OK, control->Load(cutName, &code)); EXPECT_NE(0, code); },
        [&] {
            control->Load(zeroedName, &code);  // may open; its pages may not
            dib = 0;
            control->GetPageDIB(1, &dib, &code);
            if (dib != 0)
                GlobalFree((HGLOBAL)dib);
        },
    });
    ASSERT_EQ(S_OK, control->Load(goodName, NULL));
    ExpectNoGrowth("pages out of range and null pointers", {
        [&] { EXPECT_EQ(S_OK, control->GetPageDIB(3, &dib, &code)); EXPECT_NE(0, code); },
        [&] { EXPECT_EQ(S_OK, control->GetThumbnailHDIB(&dib, 0, &code)); EXPECT_NE(0, code); },
        [&] { EXPECT_EQ(E_POINTER, control->GetPageDIB(1, NULL, &code)); },
        [&] { EXPECT_EQ(E_POINTER, control->GetNumPages(NULL, &code)); },
    });
    ExpectNoGrowth("loading, reading and freeing", {[&] {
        EXPECT_EQ(S_OK, control->Load(goodName, &code));
        EXPECT_EQ(0, code);
        EXPECT_EQ(S_OK, control->GetPageDIB(2, &dib, &code));
        EXPECT_EQ(NULL, GlobalFree((HGLOBAL)dib));
    }});
}

TEST_F(LeakTest, TheAdapterOnBadInput)
{
    Bstr missing(FullPath("missing.quire")), textName(text), cutName(cut), goodName(good);
    ExpectNoGrowth("missing, damaged and null names", {
        [&] { EXPECT_EQ(E_FAIL, adapter->OpenDocument(missing, 0, 0)); },
        [&] { EXPECT_EQ(E_FAIL, adapter->OpenDocument(textName, 0, 0)); },
        [&] { EXPECT_EQ(E_FAIL, adapter->OpenDocument(cutName, 0, 0)); },
        [&] { EXPECT_EQ(E_INVALIDARG, adapter->OpenDocument(NULL, 0, 0)); },
        [&] { EXPECT_EQ(E_ACCESSDENIED, adapter->OpenDocument(goodName, 0, 2)); },
    });
    ASSERT_EQ(S_OK, adapter->OpenDocument(goodName, 0, 0));
    long count = -1;
    VARIANT v;
    ExpectNoGrowth("pages out of range and null pointers", {
        [&] { EXPECT_EQ(E_INVALIDARG, adapter->GetPage(3, &count, &v)); },
        [&] { EXPECT_EQ(E_FAIL, adapter->GetPage(0, &count, &v)); },
        [&] { EXPECT_EQ(E_POINTER, adapter->GetPage(1, NULL, &v)); },
        [&] { EXPECT_EQ(E_POINTER, adapter->GetNumberOfPages(NULL)); },
    });
    // What a host frees of a page: the image object, the blocks, the array.
    ExpectNoGrowth("pages fetched and freed", {[&] {
        ASSERT_EQ(S_OK, adapter->GetPage(1, &count, &v));
        ULONG refs = 99;
        FreeRecords(v, &refs);
        EXPECT_EQ(0u, refs);
    }});
    // A file damaged after it was opened.
    std::string copy = FullPath("copy.quire");
    CopyFileA(good.c_str(), copy.c_str(), FALSE);
    ASSERT_EQ(S_OK, adapter->OpenDocument(Bstr(copy), 0, 0));
    MakeDamaged(good, copy, Truncated);
    ExpectNoGrowth("a document damaged since", {
        [&] { EXPECT_EQ(E_FAIL, adapter->GetNumberOfPages(&count)); },
        [&] { EXPECT_EQ(E_FAIL, adapter->GetPage(1, &count, &v)); },
    });
}

}  // namespace
