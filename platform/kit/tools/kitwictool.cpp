// Windows side of the JPEG and TIFF interoperability checks.
//   kitwictool write OUT jpeg|tiff BPP QUALITY DPI SOURCE.pnm
//       saves the test picture (8-bit grey or 24-bit colour; 1 and 4 bits
//       for TIFF) and writes the pixels it saved as PGM (grey, 1 and 4 bits
//       as their grey levels) or PPM
//   kitwictool read IN OUT.pnm
//       loads IN with the kit and writes its pixels as PGM (8-bit grey) or
//       PPM, printing "width height bpp xdpi ydpi"
// Exit code 0 on success; a failure prints the kit's code.
#include "quirekit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int kWidth = 67, kHeight = 45;

// Smooth ramps with one hard edge, so a lossy coder has something of both.
void Picture(int x, int y, BYTE* r, BYTE* g, BYTE* b)
{
    *r = (BYTE)(x * 255 / (kWidth - 1));
    *g = (BYTE)(y * 255 / (kHeight - 1));
    *b = (BYTE)(x < kWidth / 2 ? 40 : 210);
}

bool IsGreyBitmap(const KITBITMAP* bmp)
{
    if (bmp->BitsPerPixel > 8)
        return false;
    for (int i = 0; i < bmp->Colors; ++i) {
        const RGBQUAD& q = bmp->Palette[i];
        if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue)
            return false;
    }
    return true;
}

unsigned Index(const BYTE* row, int x, int bpp)
{
    unsigned bit = (unsigned)x * (unsigned)bpp;
    return (row[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1);
}

bool WritePnm(const char* path, const KITBITMAP* b)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool grey = IsGreyBitmap(b);
    std::fprintf(f, "%s\n%d %d\n255\n", grey ? "P5" : "P6", b->Width, b->Height);
    for (int y = 0; y < b->Height; ++y) {
        const BYTE* row = KitPictureRow(b, y);
        for (int x = 0; x < b->Width; ++x) {
            BYTE px[3];
            if (b->BitsPerPixel == 24) {
                px[0] = row[3 * x + 2], px[1] = row[3 * x + 1], px[2] = row[3 * x];
            } else {
                const RGBQUAD& q = b->Palette[Index(row, x, b->BitsPerPixel)];
                px[0] = q.rgbRed, px[1] = q.rgbGreen, px[2] = q.rgbBlue;
            }
            std::fwrite(px, 1, grey ? 1 : 3, f);
        }
    }
    return std::fclose(f) == 0;
}

int MakePicture(KITBITMAP* b, int bpp)
{
    int rc = KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, bpp == 8 ? 0 : bpp,
                             KIT_ORDER_BGR, nullptr, KIT_ROWS_BOTTOMUP, nullptr, 0);
    if (rc != KIT_SUCCESS)
        return rc;
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = KitPictureRow(b, y);
        for (int x = 0; x < kWidth; ++x) {
            BYTE r, g, bl;
            Picture(x, y, &r, &g, &bl);
            if (bpp == 24) {
                row[3 * x] = bl, row[3 * x + 1] = g, row[3 * x + 2] = r;
            } else {
                unsigned levels = 1u << bpp;
                unsigned v = (r + g) / 2 * (levels - 1) / 255;
                if (bpp == 1)
                    v = ((x / 5 + y / 3) & 1);
                unsigned bit = (unsigned)x * (unsigned)bpp;
                row[bit >> 3] |= (BYTE)(v << (8 - bpp - (bit & 7)));
            }
        }
    }
    return KIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && !std::strcmp(argv[1], "read")) {
        KITBITMAP b = {};
        int rc = KitLoadFile(argv[2], &b, 0, KIT_ORDER_BGRORGRAY, nullptr);
        if (rc != KIT_SUCCESS) {
            std::printf("load %s: %d\n", argv[2], rc);
            return 1;
        }
        bool ok = WritePnm(argv[3], &b);
        std::printf("%d %d %d %d %d\n", b.Width, b.Height, b.BitsPerPixel, b.XResolution,
                    b.YResolution);
        KitFreeBitmap(&b);
        return ok ? 0 : 2;
    }
    if (argc == 8 && !std::strcmp(argv[1], "write")) {
        int format = !std::strcmp(argv[3], "jpeg") ? KIT_FORMAT_JPEG : KIT_FORMAT_TIFF;
        int bpp = std::atoi(argv[4]);
        KITBITMAP b = {};
        int rc = MakePicture(&b, bpp);
        if (rc != KIT_SUCCESS) {
            std::printf("create: %d\n", rc);
            return 1;
        }
        b.XResolution = b.YResolution = std::atoi(argv[6]);
        rc = KitSaveFile(argv[2], &b, format, bpp, std::atoi(argv[5]), 0);
        bool ok = rc == KIT_SUCCESS && WritePnm(argv[7], &b);
        if (rc != KIT_SUCCESS)
            std::printf("save %s: %d\n", argv[2], rc);
        KitFreeBitmap(&b);
        return ok ? 0 : 1;
    }
    std::printf("usage: kitwictool write OUT jpeg|tiff BPP QUALITY DPI SOURCE.pnm\n"
                "       kitwictool read IN OUT.pnm\n");
    return 2;
}
