// Speed and memory of page-image coding on a scanned page: 2480 x 3508
// pixels, 24 bits, 300 dpi (A4), saved through SaveDIB into a document and
// read back through the display decoding.
//
//   pageimage_bench               the save and the read, with stream sizes,
//                                 times and peak memory
//   pageimage_bench --planes DIR  also the page's luminance (levels 0..31),
//                                 colour-difference planes and thumbnail as
//                                 PGM / PPM files in DIR, and the kit's JBIG
//                                 coding of the luminance alone, timed, for
//                                 the reference tools (bench/pageimage_compare.py)
//   pageimage_bench --quick       a small page, for a smoke run
#include <DIB.h>
#include <PageImage.h>
#include <Quire.h>
#include <quirekit.h>
#include "benchutil.h"

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int gWidth = 2480, gHeight = 3508;
const int kDpi = 300;

// Something like a scanned colour page: light paper with noise, text rows,
// a coloured photo patch and a tinted heading.
void PaintPage(CDIB& d)
{
    unsigned seed = 12345;
    for (int y = 0; y < gHeight; ++y)
    {
        BYTE* p = static_cast<BYTE*>(d.GetLine(gHeight - 1 - y));
        bool textRow = (y / 24) % 3 == 1;
        for (int x = 0; x < gWidth; ++x, p += 3)
        {
            seed = seed * 1103515245u + 12345u;
            int noise = (seed >> 16) & 7;
            int v = 236 + noise;
            if (textRow && ((x / 7) % 5 < 2) && x > gWidth / 12 && x < gWidth * 11 / 12)
                v = 30 + noise;
            p[0] = p[1] = p[2] = (BYTE)v;
            if (y > gHeight * 3 / 4 && y < gHeight * 9 / 10 && x > gWidth / 8 && x < gWidth / 2)
            {
                p[0] = (BYTE)((x * 3 + y) & 255);
                p[1] = (BYTE)((x + y * 2) & 255);
                p[2] = (BYTE)(255 - ((x + y) & 255));
            }
            if (y < gHeight / 20 && v < 100)
                p[0] = 180;
        }
    }
    d.SetXRes(kDpi);
    d.SetYRes(kDpi);
}

double MB(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

ULONGLONG StreamSize(CQuire& q, const char* name)
{
    IStream* s = q.GetImageStream(1, STGM_READ, name);
    if (s == NULL)
        return 0;
    STATSTG st;
    ULONGLONG n = SUCCEEDED(s->Stat(&st, STATFLAG_NONAME)) ? st.cbSize.QuadPart : 0;
    s->Release();
    return n;
}

bool WritePNM(const std::string& path, const KITBITMAP& bmp, bool levels)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool colour = bmp.BitsPerPixel == 24;
    std::fprintf(f, "%s\n%d %d\n%d\n", colour ? "P6" : "P5", bmp.Width, bmp.Height,
                 levels ? 31 : 255);
    std::vector<BYTE> row((size_t)bmp.Width * 3);
    for (int y = 0; y < bmp.Height; y++)
    {
        const BYTE* s = KitPictureRow(&bmp, y);
        for (int x = 0; x < bmp.Width; x++)
        {
            if (colour)
            {
                row[3 * x] = s[3 * x + 2];
                row[3 * x + 1] = s[3 * x + 1];
                row[3 * x + 2] = s[3 * x];
            }
            else if (levels)
            {
                unsigned bit = (unsigned)x * 5;
                unsigned v = ((unsigned)s[bit >> 3] << 8) | s[(bit >> 3) + 1];
                row[x] = (BYTE)((v >> (11 - (bit & 7))) & 31);
            }
            else
            {
                row[x] = s[x];
            }
        }
        std::fwrite(row.data(), 1, (size_t)bmp.Width * (colour ? 3 : 1), f);
    }
    return std::fclose(f) == 0;
}

// The luminance alone through the kit's JBIG codec (file to file), as the
// reference tools do it.
void TimeJbig(CQuire& q, const std::string& dir)
{
    CPageImageCodec codec(&q);
    KITBITMAP y;
    if (codec.ReadImageStream(&y, 1, "Y.JBG", 0) != 0)
        return;
    std::string path = dir + "\\y_ours.jbg";
    double best = 1e9, bestLoad = 1e9;
    for (int run = 0; run < 3; run++)
    {
        double t0 = Now();
        KitSaveFile(path.c_str(), &y, KIT_FORMAT_JBIG, 5, 100, 0);
        double t1 = Now();
        KITBITMAP back;
        KitLoadFile(path.c_str(), &back, 0, KIT_ORDER_BGRORGRAY, NULL);
        double t2 = Now();
        KitFreeBitmap(&back);
        if (t1 - t0 < best) best = t1 - t0;
        if (t2 - t1 < bestLoad) bestLoad = t2 - t1;
    }
    std::printf("jbig-encode       %8.1f ms   (kit, 5 planes, file)\n", best * 1000);
    std::printf("jbig-decode       %8.1f ms   (kit, 5 planes, file)\n", bestLoad * 1000);
    WritePNM(dir + "\\y.pgm", y, true);
    KitFreeBitmap(&y);
    static const struct { const char* stream; const char* file; int bpp; } planes[] = {
        {"PB.JPG", "\\pb.pgm", 0}, {"PR.JPG", "\\pr.pgm", 0}, {"THUMBNAIL.JPG", "\\thumb.ppm", 24}};
    for (const auto& p : planes)
    {
        KITBITMAP k;
        if (codec.ReadImageStream(&k, 1, p.stream, p.bpp) == 0)
        {
            WritePNM(dir + p.file, k, false);
            KitFreeBitmap(&k);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string planes;
    for (int i = 1; i < argc; i++)
    {
        if (std::strcmp(argv[i], "--planes") == 0 && i + 1 < argc)
            planes = argv[++i];
        else if (std::strcmp(argv[i], "--quick") == 0)
            gWidth = 248, gHeight = 351;
    }
    CDIB page(gWidth, gHeight, 24);
    if (page.m_lpBits == NULL)
        return 2;
    PaintPage(page);

    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string doc = std::string(path) + "pageimage_bench.quire";
    DeleteFileA(doc.c_str());
    CQuire q;
    if (q.Create(doc.c_str()) != 0 || q.AddPageTail(STGM_READWRITE) == NULL)
        return 3;

    // Warm-up: the codecs' first use loads the imaging component.
    {
        CDIB small(64, 64, 24);
        std::memset(small.m_lpBits, 200, small.m_lpBMIH->biSizeImage);
        small.SetXRes(kDpi);
        q.SaveDIB(1, &small);
    }

    // Best of three saves (the machine may be busy); the peak of the first.
    PeakSampler saving;
    saving.Start();
    double best = 1e9;
    SIZE_T savePeak = 0;
    for (int run = 0; run < 3; run++)
    {
        double t0 = Now();
        UINT code = q.SaveDIB(1, &page);
        double t1 = Now();
        if (run == 0)
        {
            saving.Stop();
            savePeak = saving.Growth();
        }
        if (code != 0)
        {
            std::printf("SaveDIB failed: %u\n", code);
            return 4;
        }
        if (t1 - t0 < best)
            best = t1 - t0;
    }
    UINT code = 0;

    // The same save in its two phases: rows into the five codings, then the
    // streams.
    {
        CPageImageCodec codec(&q);
        double r0 = Now();
        CPageImageWriter* w = codec.StartSave(1, gWidth, gHeight, kDpi, 24, NULL, PAGEIMAGE_BGR, NULL);
        for (int y = 0; w != NULL && y < gHeight; y++)
            codec.SaveLine(y, (BYTE*)page.GetLine(y), w);
        double r1 = Now();
        double r2 = Now();
        if (w != NULL)
        {
            // The luminance's steps on a copy: to 5 bits, then coded.
            for (int i = 0; i < CPageImageWriter::KIT_COUNT; i++)
                KitReleaseBitmap(&w->m_Kit[i]);
            KITBITMAP y;
            KitCopyBitmap(&y, &w->m_Kit[CPageImageWriter::KIT_Y]);
            RGBQUAD pal[32];
            for (int i = 0; i < 32; i++)
            {
                pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = PageImagePaletteLevel(i, 32);
                pal[i].rgbReserved = 0;
            }
            double c0 = Now();
            KitColorRes(&y, &y, 5, KIT_CRF_USERPALETTE, pal, NULL, 32, NULL, NULL);
            double c1 = Now();
            char tmp[MAX_PATH];
            GetTempPathA(MAX_PATH, tmp);
            std::string f = std::string(tmp) + "pageimage_bench.tmp";
            KitSaveFile(f.c_str(), &y, KIT_FORMAT_JBIG, 5, 100, 0);
            double c2 = Now();
            KitSaveFile(f.c_str(), &w->m_Kit[CPageImageWriter::KIT_PB], KIT_FORMAT_JPEG, 8, 30, 0);
            double c3 = Now();
            DeleteFileA(f.c_str());
            KitFreeBitmap(&y);
            std::printf("  y-to-5-bits     %8.1f ms\n  y-jbig          %8.1f ms\n  pb-jpeg         %8.1f ms\n",
                        (c1 - c0) * 1000, (c2 - c1) * 1000, (c3 - c2) * 1000);
            r2 = Now();
        }
        codec.FinishSave(w);
        double r3 = Now();
        r2 = r1 + (r3 - r2);
        std::printf("save-rows         %8.1f ms   conversion, planes, thumbnail, signature\n",
                    (r1 - r0) * 1000);
        std::printf("save-streams      %8.1f ms   the five codings written\n", (r2 - r1) * 1000);
    }

    PeakSampler reading;
    reading.Start();
    double t2 = Now();
    CDIB* back = NULL;
    code = q.GetDIB(1, &back, kDpi);
    double t3 = Now();
    reading.Stop();
    SIZE_T readPeak = reading.Growth();
    if (code != 0 || back == NULL)
    {
        std::printf("GetDIB failed: %u\n", code);
        return 5;
    }

    const double pixels = (double)gWidth * gHeight;
    // What the writer holds besides: the five codings (the luminance twice
    // while it is brought to 5 bits) and the caller's bitmap (not counted:
    // it existed before).
    const double codings = pixels + pixels * 5 / 8 + 2 * (pixels / 4);
    std::printf("page              %d x %d, 24 bits, %d dpi\n", gWidth, gHeight, kDpi);
    std::printf("save              %8.1f ms   SaveDIB, five streams\n", best * 1000);
    std::printf("display-decode    %8.1f ms   GetDIB at %d dpi\n", (t3 - t2) * 1000, kDpi);
    static const char* names[] = {"Y.JBG", "PB.JPG", "PR.JPG", "THUMBNAIL.JPG", "SIGNATURE.JPG"};
    for (const char* n : names)
        std::printf("stream %-14s %10llu bytes\n", n, (unsigned long long)StreamSize(q, n));
    std::printf("save-peak         %8.1f MB   (codings %.1f MB, rest %.1f MB = %.0f rows)\n",
                MB((double)savePeak), MB(codings), MB((double)savePeak - codings),
                ((double)savePeak - codings) / (3.0 * gWidth));
    std::printf("read-peak         %8.1f MB   (result bitmap %.1f MB)\n", MB((double)readPeak),
                MB(pixels * 3));
    delete back;

    if (!planes.empty())
        TimeJbig(q, planes);
    q.Close();
    DeleteFileA(doc.c_str());
    return 0;
}
