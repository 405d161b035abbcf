// Windows side of the page-image interoperability check.
//   pageimage_tool write DIR   a document DIR/pages.quire of sample pages,
//                              beside it each page's source (pageN.bmp), our
//                              own reading of its streams (yN.pgm with the
//                              levels 0..31, pbN.pgm, prN.pgm, thumbN.ppm,
//                              sigN.pgm), its display decoding (displayN.ppm)
//                              and its TIFF exports (pageN.tif at 150 dpi,
//                              pageNg.tif in grey at the page's resolution)
//   pageimage_tool read IN OUT  a file through the kit's loader as PGM / PPM
//   pageimage_tool save IN OUT FORMAT QUALITY
//                              a file through the kit's loader and writer
#include <DIB.h>
#include <PageImage.h>
#include <Quire.h>
#include <quirekit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// PGM of palette indices (maxval 2^n - 1) up to 7 bits, of grey levels at 8
// bits, PPM at 24 bits.
bool WritePNM(const char* path, const KITBITMAP& bmp)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    // The depth alone picks the format: 24 bits gives a colour file, anything else a grey one. A
    // 5-bit bitmap gets the maxval (1 << 5) - 1 = 31.
    const int bpp = bmp.BitsPerPixel;
    const bool colour = bpp == 24;
    std::fprintf(f, "%s\n%d %d\n%d\n", colour ? "P6" : "P5", bmp.Width, bmp.Height,
                 colour || bpp == 8 ? 255 : (1 << bpp) - 1);
    // Three bytes a pixel is the widest case. Grey rows fill just the first Width bytes, and n
    // says how many to write.
    std::vector<BYTE> row((size_t)bmp.Width * 3);
    for (int y = 0; y < bmp.Height; y++)
    {
        const BYTE* s = KitPictureRow(&bmp, y);
        size_t n = 0;
        for (int x = 0; x < bmp.Width; x++)
        {
            if (colour)
            {
                // Rows hold blue first, PPM wants red first.
                row[n++] = s[3 * x + 2];
                row[n++] = s[3 * x + 1];
                row[n++] = s[3 * x];
            }
            else if (bpp == 8)
            {
                // The stored byte is an index, so the level comes from the palette; in a grey
                // palette one channel stands for the three.
                row[n++] = bmp.Palette[s[x]].rgbGreen;
            }
            else
            {
                // Pixels are packed from the high bit down. With 5 bits, pixel 3 starts at bit 15,
                // the last bit of byte 1. Bytes 1 and 2 are joined to 16 bits, shifted right by 16
                // - 5 - 7 = 4 and masked with 31.
                unsigned bit = (unsigned)x * bpp;
                // A pixel of at most 7 bits touches at most two bytes. At the end of the line a
                // zero stands in for the second one, so nothing is read past the row.
                unsigned v = ((unsigned)s[bit >> 3] << 8) | (((bit >> 3) + 1 < (unsigned)bmp.BytesPerLine) ? s[(bit >> 3) + 1] : 0);
                row[n++] = (BYTE)((v >> (16 - bpp - (bit & 7))) & ((1u << bpp) - 1));
            }
        }
        std::fwrite(row.data(), 1, n, f);
    }
    // Closing flushes what is still buffered, so a failed last write shows up here.
    return std::fclose(f) == 0;
}

bool WriteDIB(const char* path, CDIB* dib)
{
    KITBITMAP kit;
    if (KitBitmapFromDIB(&kit, dib->m_lpBMI, dib->m_lpBits) != KIT_SUCCESS)
        return false;
    // The result is kept until the kit's bitmap is freed, so a failed write doesn't leak it.
    bool ok = WritePNM(path, kit);
    KitFreeBitmap(&kit);
    return ok;
}

struct Page
{
    int w, h;
    UINT dpi;
    int kind;   // 0 colour pattern, 1 grey ramp, 2 colour blocks
};

// Channel c is 0 for blue, 1 for green, 2 for red, the order of the bytes in a row. Values wrap at
// 256 except in the blocks, whose channels take 20, 130 or 240: at (200, 0) blue is 130, green 240
// and red 20.
BYTE Pattern(int kind, int x, int y, int c)
{
    switch (kind)
    {
    case 1: return (BYTE)((x * 3 + y * 5) & 255);
    case 2: return (BYTE)(((x / 200 + y / 150 + c) % 3) * 110 + 20);
    default: return (BYTE)((c == 0 ? x * 4 : c == 1 ? y * 5 : (x + y) * 2) & 255);
    }
}

// Stops at the first step that fails and returns that step's own number, 2 to 12, so the exit code
// tells where it stopped. Files written up to then stay.
int Write(const std::string& dir)
{
    // Widths 67, 101 and 1 give rows of 201, 303 and 3 bytes, which a DIB pads to a multiple of
    // four; 500 needs no padding. The last page is a single pixel with resolution 0.
    const Page pages[] = {{67, 51, 200, 0}, {101, 77, 300, 1}, {500, 1005, 120, 2}, {1, 1, 0, 0}};
    std::string path = dir + "\\pages.quire";
    DeleteFileA(path.c_str());
    CQuire q;
    if (q.Create(path.c_str()) != 0)
        return 2;
    int n = 0;
    for (const Page& p : pages)
    {
        // Pages count from 1, in the document's calls as in the file names.
        n++;
        if (q.AddPageTail(STGM_READWRITE) == NULL)
            return 3;
        CDIB dib(p.w, p.h, 24);
        dib.SetXRes(p.dpi);
        dib.SetYRes(p.dpi);
        for (int y = 0; y < p.h; y++)
        {
            BYTE* line = (BYTE*)dib.GetLine(p.h - 1 - y);
            for (int x = 0; x < p.w; x++)
                for (int c = 0; c < 3; c++)
                    line[3 * x + c] = Pattern(p.kind, x, y, p.kind == 1 ? 0 : c);
        }
        char name[64];
        std::snprintf(name, sizeof name, "\\page%d.bmp", n);
        {
            // The block ends the CFile's life, which closes the bitmap file before the page is
            // saved.
            CFile f;
            if (!f.Open((dir + name).c_str(), CFile::modeCreate | CFile::modeWrite) ||
                !dib.SaveImage(f))
                return 4;
        }
        // Must come before the dumps below, which read the streams back from the document.
        if (q.SaveDIB(n, &dib) != 0)
            return 5;

        CPageImageCodec codec(&q);
        // The depth is handed to the reader and also picks the extension, so the thumbnail becomes
        // a ppm and the others pgm.
        static const struct { const char* stream; const char* file; int bpp; } dumps[] = {
            {"Y.JBG", "y", 0}, {"PB.JPG", "pb", 0}, {"PR.JPG", "pr", 0},
            {"THUMBNAIL.JPG", "thumb", 24}, {"SIGNATURE.JPG", "sig", 0}};
        for (const auto& d : dumps)
        {
            KITBITMAP kit;
            if (codec.ReadImageStream(&kit, n, d.stream, d.bpp) != 0)
                return 6;
            std::snprintf(name, sizeof name, "\\%s%d.%s", d.file, n, d.bpp == 24 ? "ppm" : "pgm");
            bool ok = WritePNM((dir + name).c_str(), kit);
            KitFreeBitmap(&kit);
            if (!ok)
                return 7;
        }
        UINT code = 0;
        CDIB* display = codec.DecodeDisplay(n, &code);
        if (display == NULL)
            return 8;
        std::snprintf(name, sizeof name, "\\display%d.ppm", n);
        bool ok = WriteDIB((dir + name).c_str(), display);
        // Deleted before the result is looked at, so both ways out release it.
        delete display;
        if (!ok)
            return 9;
        std::snprintf(name, sizeof name, "\\page%d.tif", n);
        if (q.GetTIFF(n, 150, 24, (dir + name).c_str(), 0) != 0)
            return 10;
        std::snprintf(name, sizeof name, "\\page%dg.tif", n);
        if (q.GetTIFF(n, 0, 8, (dir + name).c_str(), 0) != 0)
            return 11;
    }
    return q.Close() == 0 ? 0 : 12;
}

int Read(const char* in, const char* out)
{
    KITBITMAP kit;
    // The byte order asked for is the one WritePNM expects: blue first in colour rows.
    int rc = KitLoadFile(in, &kit, 0, KIT_ORDER_BGRORGRAY, NULL);
    if (rc != KIT_SUCCESS)
    {
        std::fprintf(stderr, "load failed: %d\n", rc);
        return 2;
    }
    bool ok = WritePNM(out, kit);
    KitFreeBitmap(&kit);
    return ok ? 0 : 3;
}

// A file through the kit's loader and out through its writer.
int Save(const char* in, const char* out, int format, int quality)
{
    KITBITMAP kit;
    if (KitLoadFile(in, &kit, 0, KIT_ORDER_BGRORGRAY, NULL) != KIT_SUCCESS)
        return 2;
    int rc = KitSaveFile(out, &kit, format, 0, quality, 0);
    KitFreeBitmap(&kit);
    return rc == KIT_SUCCESS ? 0 : 3;
}

} // namespace

// The counts include the program name and the command word. A wrong count or an unknown command
// ends in the usage text and code 1, which the commands themselves don't return: their failures
// start at 2.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "write") == 0)
        return Write(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "read") == 0)
        return Read(argv[2], argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "save") == 0)
        return Save(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: pageimage_tool write DIR | read IN OUT | save IN OUT FORMAT QUALITY\n");
    return 1;
}
