// Page images side by side with the reference codecs, in one process under
// one Wine: our display decoding, GetPageDIB, SaveDIB and the JBIG codec
// against jbigkit and libjpeg-turbo (built for the target like our code) on
// the same streams and planes, the JPEG references at the qualities really
// stored. Runs are interleaved (reference, ours threaded, ours on one
// thread, over and over) and each figure is the median. Prints one table
// with the goals and whether each is met.
//
//   pageimage_bench [--runs N] NAME=DOCUMENT ...   (documents from makesample)
// doclib/bench/compare makes the sample pages and runs it.
#include <DIB.h>
#include <PageImage.h>
#include <Quire.h>
#include <QuireFlat.h>
#include <jbig.h>
#include <quirekit.h>
#include "benchutil.h"
#include "reference_codecs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A missing stream, a failed Stat and a stream without data all come back as an empty vector.
std::vector<BYTE> StreamBytes(CQuire& q, const char* name)
{
    std::vector<BYTE> out;
    IStream* s = q.GetImageStream(1, STGM_READ, name);
    if (s == NULL)
        return out;
    STATSTG st;
    if (SUCCEEDED(s->Stat(&st, STATFLAG_NONAME)))
    {
        out.resize((size_t)st.cbSize.QuadPart);
        ULONG got = 0;
        s->Read(out.data(), (ULONG)out.size(), &got);
        out.resize(got);
    }
    s->Release();
    return out;
}

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the mean of
// the middle two: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Ms(const std::function<void()>& f)
{
    double t0 = Now();
    f();
    return (Now() - t0) * 1000;
}

struct Row {
    std::string what;
    double ours = 0, single = 0, ref = 0;   // medians, ms
    // With a goal of 0.5, for example, ours may take at most half the reference's time.
    double goal = 0;                        // ratio ours / ref at most; 0: none
    bool goalOnSingle = false;              // the goal is on the one-thread figure
};

struct MemRow {
    std::string what;
    double peak = 0, budget = 0;   // MB; budget 0: no goal
};

// The stripe sink of our decoder that merges the planes into levels, as
// jbigkit's merge does.
class LevelSink : public jbig::StripeSink
{
public:
    // The vector stays the caller's and has to outlive the sink. Begin must run before the first
    // Stripe, as it gives the vector its size of one byte a pixel.
    explicit LevelSink(std::vector<BYTE>* levels) : m_levels(levels) {}
    bool Begin(const jbig::Format& f) override
    {
        m_f = f;
        m_levels->assign((size_t)f.width * f.height, 0);
        return true;
    }
    bool Stripe(uint32_t y0, uint32_t rows, const uint8_t* const* planes, size_t stride) override
    {
        // The source offset counts from the start of the stripe, the target from the top of the
        // page. With y0 = 128, r = 2 and a width of 1000, the row is written from byte 130000.
        for (uint32_t r = 0; r < rows; r++)
            jbig::MergePlaneRows(planes, r * stride, m_f.width, m_f.planes, true,
                                 m_levels->data() + (size_t)(y0 + r) * m_f.width);
        return true;
    }

private:
    std::vector<BYTE>* m_levels;
    jbig::Format m_f;
};

// Prepares the inputs outside the timers, times the operations, then samples memory, and appends
// the results to rows and mem. On failure it prints the reason and returns false, upon which main
// ends without printing the tables.
bool BenchDocument(const std::string& name, const std::string& path, int runs,
                   std::vector<Row>* rows, std::vector<MemRow>* mem)
{
    // The flat interface opens a copy of its own, made before the document
    // is open here (an open document's file is held against other openers).
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string flatPath = std::string(tmp) + "pageimage_bench_flat_" + name + ".quire";
    if (!CopyFileA(path.c_str(), flatPath.c_str(), FALSE))
    {
        std::printf("%s: cannot copy %s\n", name.c_str(), path.c_str());
        return false;
    }
    CQuire doc;
    if (doc.Load(path.c_str()) != 0)
    {
        std::printf("%s: cannot open %s\n", name.c_str(), path.c_str());
        return false;
    }
    const std::vector<BYTE> y = StreamBytes(doc, "Y.JBG");
    const std::vector<BYTE> pb = StreamBytes(doc, "PB.JPG");
    const std::vector<BYTE> pr = StreamBytes(doc, "PR.JPG");
    const std::vector<BYTE> thumb = StreamBytes(doc, "THUMBNAIL.JPG");
    const std::vector<BYTE> sig = StreamBytes(doc, "SIGNATURE.JPG");
    CDIB* page = NULL;
    if (y.empty() || pb.empty() || doc.GetDIB(1, &page, 0) != 0 || page == NULL)
    {
        std::printf("%s: no page image\n", name.c_str());
        return false;
    }
    // A DIB's height may be negative, which marks rows stored from the top down; the sizes below
    // need its magnitude.
    const int w = page->GetWidth(), h = page->GetHeight() < 0 ? -page->GetHeight() : page->GetHeight();

    // The reference inputs: the bit planes and the decoded JPEG planes.
    unsigned long jw = 0, jh = 0;
    int np = 0;
    // Room for eight planes of one bit a pixel, with rows rounded up to whole bytes: a width of
    // 1001 takes 126.
    std::vector<std::vector<BYTE>> planes(8, std::vector<BYTE>((size_t)(w + 7) / 8 * h));
    std::vector<BYTE*> planePtrs;
    for (auto& p : planes)
        planePtrs.push_back(p.data());
    std::vector<BYTE> levels((size_t)w * h);
    // Fills the planes that the encoders below take as input, and np with their number. It also
    // makes sure that the stream and the page bitmap agree in size.
    if (RefJbigDecode(y.data(), y.size(), planePtrs.data(), NULL, &jw, &jh, &np) != 0 ||
        (int)jw != w || (int)jh != h)
    {
        std::printf("%s: jbigkit cannot read Y.JBG\n", name.c_str());
        return false;
    }
    struct Plane { std::vector<BYTE> px; int w = 0, h = 0, c = 0; };
    // Also used inside the timed reference runs, where a fresh Plane means that the 4 MiB buffer
    // is allocated again at each call.
    auto decodeJpeg = [](const std::vector<BYTE>& d, Plane* out) {
        out->px.resize(4u << 20);
        RefJpegDecode(d.data(), d.size(), out->px.data(), &out->w, &out->h, &out->c);
    };
    Plane ppb, ppr, pth, psg;
    decodeJpeg(pb, &ppb);
    decodeJpeg(pr, &ppr);
    decodeJpeg(thumb, &pth);
    decodeJpeg(sig, &psg);
    // The encoded length is not known beforehand, so this is twice the stored stream plus 1 MiB.
    std::vector<BYTE> refOut(y.size() * 2 + (1u << 20));

    // Our SaveDIB goes into a scratch document.
    std::string scratchPath = std::string(tmp) + "pageimage_bench_" + name + ".quire";
    // Clears away a scratch file that an earlier, broken-off run may have left.
    DeleteFileA(scratchPath.c_str());
    CQuire scratch;
    // The new document needs a page, because SaveDIB below writes to page 1.
    if (scratch.Create(scratchPath.c_str()) != 0 || scratch.AddPageTail(STGM_READWRITE) == NULL)
    {
        std::printf("%s: cannot create %s\n", name.c_str(), scratchPath.c_str());
        return false;
    }
    // The free function, not CQuire's: it opens the document that the free GetPageDIB reads, until
    // the free Close near the end.
    if (Load(flatPath.c_str()) != 0)
    {
        std::printf("%s: the flat interface cannot open %s\n", name.c_str(), flatPath.c_str());
        return false;
    }

    // Stored qualities: the kit's factor 30 (colour difference) and 100
    // (thumbnail, signature) map to these.
    const int qPlane = 88, qSmall = 61;
    // The reference work for showing a page: the JBIG stream to levels and the two
    // colour-difference planes. It puts no page bitmap together, whereas GetDIB and GetPageDIB
    // hand one back.
    auto refDecode = [&] {
        RefJbigDecode(y.data(), y.size(), NULL, levels.data(), &jw, &jh, &np);
        Plane a, b;
        decodeJpeg(pb, &a);
        decodeJpeg(pr, &b);
    };
    // The counterpart of SaveDIB: the bit planes and four JPEG images. Comparing addresses picks
    // the quality, 88 for the two colour-difference planes and 61 for the thumbnail and signature.
    auto refEncode = [&] {
        RefJbigEncode(planePtrs.data(), np, jw, jh, refOut.data(), refOut.size());
        for (const Plane* p : {&ppb, &ppr, &pth, &psg})
        {
            BYTE* out = NULL;
            RefJpegEncode(p->px.data(), p->w, p->h, p->c, p == &ppb || p == &ppr ? qPlane : qSmall, &out);
            RefFree(out);
        }
    };
    // Each call makes a new bitmap that the caller owns, so freeing it is part of the measured
    // time.
    auto displayDecode = [&] {
        CDIB* d = NULL;
        doc.GetDIB(1, &d, 300);
        delete d;
    };
    auto pageDib = [&] {
        HGLOBAL g = NULL;
        GetPageDIB(1, &g);
        if (g)
            GlobalFree(g);
    };
    auto save = [&] { scratch.SaveDIB(1, page); };
    // The JBIG codecs alone, on the same stream and planes.
    jbig::Format fmt;
    // The header supplies the page's size and planes; the settings that follow replace its coding
    // options, so our encoder runs with these whatever the stream was stored with.
    jbig::ReadHeader(y.data(), y.size(), &fmt);
    fmt.options = jbig::kOptTpbOn;
    fmt.stripeRows = 128;
    fmt.maxAtShift = 8;
    fmt.order = jbig::kOrderIleave | jbig::kOrderSmid;
    auto oursJbigEncode = [&] {
        std::vector<uint8_t> out;
        jbig::Encode(fmt, planePtrs.data(), fmt.stride(), &out);
    };
    auto oursJbigPlanes = [&] {
        jbig::Image img;
        jbig::Decode(y.data(), y.size(), &img);
    };
    auto oursJbigLevels = [&] {
        // The vector already has the page's size, so Begin clears it but need not allocate.
        LevelSink sink(&levels);
        jbig::Decode(y.data(), y.size(), &sink, jbig::Limits(), 1);
    };
    auto refJbigEncode = [&] { RefJbigEncode(planePtrs.data(), np, jw, jh, refOut.data(), refOut.size()); };
    auto refJbigPlanes = [&] { RefJbigDecode(y.data(), y.size(), planePtrs.data(), NULL, &jw, &jh, &np); };
    auto refJbigLevels = [&] { RefJbigDecode(y.data(), y.size(), NULL, levels.data(), &jw, &jh, &np); };
    // One colour-difference plane through the kit against the library.
    auto kitJpegDecode = [&] {
        char tmpFile[MAX_PATH];
        std::snprintf(tmpFile, sizeof tmpFile, "%spageimage_bench_pb.jpg", tmp);
        static bool written = false;
        if (!written)
        {
            HANDLE f = CreateFileA(tmpFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            DWORD put = 0;
            WriteFile(f, pb.data(), (DWORD)pb.size(), &put, NULL);
            CloseHandle(f);
            written = true;
        }
        // Opens and reads a file on every run, while the reference decodes from memory. The row
        // has no goal and is printed for information.
        KITBITMAP k;
        if (KitLoadFile(tmpFile, &k, 0, KIT_ORDER_BGRORGRAY, NULL) == KIT_SUCCESS)
            KitFreeBitmap(&k);
    };
    auto refJpegDecode = [&] { Plane a; decodeJpeg(pb, &a); };

    struct Op {
        const char* what;
        std::function<void()> ours, ref;
        double goal;
        bool goalOnSingle;
    } ops[] = {
        {"display decode GetDIB(300)", displayDecode, refDecode, 0.5, false},
        {"GetPageDIB", pageDib, refDecode, 0.55, false},
        {"SaveDIB", save, refEncode, 0.6, false},
        {"JBIG encode", oursJbigEncode, refJbigEncode, 1.0, true},
        {"JBIG decode to planes", oursJbigPlanes, refJbigPlanes, 0.85, true},
        {"JBIG decode to levels", oursJbigLevels, refJbigLevels, 0.85, true},
        {"JPEG plane decode (file)", kitJpegDecode, refJpegDecode, 0, false},
    };
    const size_t n = sizeof(ops) / sizeof(ops[0]);
    std::vector<std::vector<double>> tOurs(n), tSingle(n), tRef(n);
    for (auto& op : ops)
    {
        op.ref();   // warm-up: first use loads and builds what it needs
        op.ours();
    }
    // The reference and both of our variants take turns within a round, so a slow spell of the
    // machine falls on all of them and not on one column.
    for (int r = 0; r < runs; r++)
        for (size_t i = 0; i < n; i++)
        {
            tRef[i].push_back(Ms(ops[i].ref));
            // 0 is the threaded setting and 1 the single thread. The count is put back to 0
            // afterwards, so that no later step runs on one thread by accident.
            KitSetThreadCount(0);
            tOurs[i].push_back(Ms(ops[i].ours));
            KitSetThreadCount(1);
            tSingle[i].push_back(Ms(ops[i].ours));
            KitSetThreadCount(0);
        }
    for (size_t i = 0; i < n; i++)
    {
        Row row;
        row.what = name + " " + ops[i].what;
        row.ours = Median(tOurs[i]);
        row.single = Median(tSingle[i]);
        row.ref = Median(tRef[i]);
        row.goal = ops[i].goal;
        row.goalOnSingle = ops[i].goalOnSingle;
        rows->push_back(row);
    }

    // Memory beyond what existed before: the result plus one 8-bit plane
    // at most for the display decoding; no second copy for GetPageDIB.
    const double resultMB = (double)((w * 3 + 3) & ~3) * h / (1024.0 * 1024.0);
    // At 1001 x 1000, a 24-bit row of 3003 bytes is padded to 3004. The bitmap then takes 2.86 MB
    // and the plane 0.95 MB, a budget of about 3.82 MB.
    const double planeMB = (double)w * h / (1024.0 * 1024.0);
    // Even passes decode for display and odd ones call GetPageDIB; the first two run on one
    // thread. Those two alone have a budget, as worker stacks would add to the others.
    for (int i = 0; i < 4; i++)
    {
        KitSetThreadCount(i < 2 ? 1 : 0);
        MemRow m;
        m.what = name + (i % 2 == 0 ? " display decode" : " GetPageDIB") + (i < 2 ? ", 1 thread" : "");
        PeakSampler s;
        s.Start();
        if (i % 2 == 0)
            displayDecode();
        else
            pageDib();
        s.Stop();
        m.peak = s.Growth() / (1024.0 * 1024.0);
        m.budget = i < 2 ? resultMB + planeMB : 0;
        mem->push_back(m);
    }
    KitSetThreadCount(0);
    std::printf("%s: %d x %d, Y.JBG %zu bytes, PB.JPG %zu, PR.JPG %zu, THUMBNAIL.JPG %zu\n",
                name.c_str(), w, h, y.size(), pb.size(), pr.size(), thumb.size());
    // An open document holds its file, so each is closed before its file is deleted.
    Close();
    DeleteFileA(flatPath.c_str());
    // Kept until now because the save operation stores this very bitmap on each run.
    delete page;
    scratch.Close();
    DeleteFileA(scratchPath.c_str());
    return true;
}

} // namespace

// Returns 2 for wrong usage and 1 when a document cannot be measured. A missed goal shows in the
// output only; the exit code is still 0.
int main(int argc, char** argv)
{
    // An odd number makes the median one of the measured values and not a mean of two.
    int runs = 7;
    std::vector<std::pair<std::string, std::string>> docs;
    for (int i = 1; i < argc; i++)
    {
        // The name ends at the first equals sign, so the path may hold more of them. Other
        // arguments are ignored, and so is --runs without a number after it. A value that is no
        // number reads as 0 and leads to the usage text.
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (const char* eq = std::strchr(argv[i], '='))
            docs.push_back({std::string(argv[i], (size_t)(eq - argv[i])), eq + 1});
    }
    if (docs.empty() || runs < 1)
    {
        std::printf("usage: pageimage_bench [--runs N] NAME=DOCUMENT ...\n");
        return 2;
    }
    std::vector<Row> rows;
    std::vector<MemRow> mem;
    for (const auto& d : docs)
        if (!BenchDocument(d.first, d.second, runs, &rows, &mem))
            return 1;
    std::printf("\nmedians of %d interleaved runs, ms; threads: %d\n", runs, KitGetThreadCount());
    std::printf("%-38s %9s %9s %9s %7s %7s %6s\n", "", "ours", "1 thread", "reference", "ratio",
                "goal", "met");
    bool all = true;
    for (const Row& r : rows)
    {
        double base = r.goalOnSingle ? r.single : r.ours;
        // 40 ms against 100 ms gives 0.40, which meets a goal of 0.5. A reference time of 0 gives
        // a ratio of 0, not a division by zero.
        double ratio = r.ref > 0 ? base / r.ref : 0;
        bool met = r.goal == 0 || ratio <= r.goal;
        all = all && met;
        char goal[16] = "-";
        if (r.goal > 0)
            std::snprintf(goal, sizeof goal, "%.2f%s", r.goal, r.goalOnSingle ? "*" : "");
        std::printf("%-38s %9.1f %9.1f %9.1f %7.2f %7s %6s\n", r.what.c_str(), r.ours, r.single,
                    r.ref, ratio, goal, r.goal == 0 ? "" : met ? "yes" : "NO");
    }
    std::printf("(* the goal is on the one-thread figure; ratio = that figure / reference)\n\n");
    std::printf("%-38s %9s %9s %6s\n", "memory beyond the inputs, MB", "peak", "budget", "met");
    for (const MemRow& m : mem)
    {
        // Rows without a budget count as met, so they cannot spoil the overall verdict; their last
        // column stays blank.
        bool met = m.budget == 0 || m.peak <= m.budget;
        all = all && met;
        char budget[16] = "-";
        if (m.budget > 0)
            std::snprintf(budget, sizeof budget, "%.1f", m.budget);
        std::printf("%-38s %9.1f %9s %6s\n", m.what.c_str(), m.peak, budget,
                    m.budget == 0 ? "" : met ? "yes" : "NO");
    }
    std::printf("(peak growth of private bytes; budget: the result bitmap plus one 8-bit plane\n"
                " of the page; with threads Wine adds about 1 MB a worker thread for its stack)\n");
    std::printf("\nall goals met: %s\n", all ? "yes" : "no");
    return 0;
}
