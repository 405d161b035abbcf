// Windows side of the BMP interoperability checks.
//   kitbmptool read IN.bmp OUT.ppm     load with the kit, write the pixels as PPM
//   kitbmptool write OUT.bmp BPP OUT.ppm  write a test picture, and its pixels as PPM
// Exit code 0 on success; a failure prints the kit's code.
#include "quirekit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Loads a BMP with the kit, or creates and saves a 37 by 11 test picture, and writes the same
// pixels as a binary PPM. WritePpm takes 24-bit pictures directly and converts others into a
// temporary copy. In both commands main owns the bitmap and frees it after WritePpm returns; a
// create or load that fails ends the run earlier.
bool WritePpm(const char* path, const KITBITMAP* b)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", b->Width, b->Height);
    KITBITMAP rgb = {};
    const KITBITMAP* src = b;
    if (b->BitsPerPixel != 24) {
        // KitColorRes takes a non-const source, hence the cast.
        if (KitColorRes(const_cast<KITBITMAP*>(b), &rgb, 24, 0, nullptr, nullptr, 0, nullptr,
                        nullptr) != KIT_SUCCESS) {
            std::fclose(f);
            return false;
        }
        src = &rgb;
    }
    for (int y = 0; y < src->Height; ++y) {
        const BYTE* row = KitPictureRow(src, y);
        for (int x = 0; x < src->Width; ++x) {
            BYTE px[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            std::fwrite(px, 1, 3, f);
        }
    }
    // Frees only the converted copy; the picture passed in still belongs to the caller.
    if (src == &rgb)
        KitFreeBitmap(&rgb);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && !std::strcmp(argv[1], "read")) {
        KITBITMAP b = {};
        // Depth 0 requests no conversion, so the line printed below reports the loaded depth.
        int rc = KitLoadFile(argv[2], &b, 0, KIT_ORDER_BGR, nullptr);
        if (rc != KIT_SUCCESS) {
            std::printf("load %s: %d\n", argv[2], rc);
            return 1;
        }
        bool ok = WritePpm(argv[3], &b);
        std::printf("%d %d %d\n", b.Width, b.Height, b.BitsPerPixel);
        KitFreeBitmap(&b);
        return ok ? 0 : 2;
    }
    if (argc == 5 && !std::strcmp(argv[1], "write")) {
        int bpp = std::atoi(argv[3]);
        KITBITMAP b = {};
        const int w = 37, h = 11;
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i)
            pal[i] = {(BYTE)(i * 7), (BYTE)(255 - i), (BYTE)(i * 3), 0};
        int rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, w, h, bpp, KIT_ORDER_BGR,
                                 bpp <= 8 ? pal : nullptr, KIT_ROWS_BOTTOMUP, nullptr, 0);
        if (rc != KIT_SUCCESS) {
            std::printf("create: %d\n", rc);
            return 1;
        }
        for (int y = 0; y < h; ++y) {
            BYTE* row = KitRowPointer(&b, y);
            // Rounds up to whole bytes: 37 pixels take 5 bytes at 1 bit, 19 at 4 bits and 111 at
            // 24. Values wrap at 256, so the pattern depends only on row and byte position.
            for (int i = 0; i < (w * bpp + 7) / 8; ++i)
                row[i] = (BYTE)(y * 29 + i * 13);
            // Odd bytes are the high halves of 16-bit pixels; masking keeps the unused fifteenth
            // bit, counted from zero, clear.
            if (bpp == 16)
                for (int i = 1; i < w * 2; i += 2)
                    row[i] &= 0x7F;
        }
        b.XResolution = 300;
        b.YResolution = 300;
        rc = KitSaveFile(argv[2], &b, KIT_FORMAT_BMP, 0, 0, 0);
        // The PPM is written from the bitmap in memory, not from the saved file, and only after a
        // successful save. A reader of the BMP can therefore be checked against independent
        // pixels.
        bool ok = rc == KIT_SUCCESS && WritePpm(argv[4], &b);
        if (rc != KIT_SUCCESS)
            std::printf("save: %d\n", rc);
        KitFreeBitmap(&b);
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: kitbmptool read IN OUT.ppm | write OUT.bmp BPP OUT.ppm\n");
    return 3;
}
