// Windows side of the BMP interoperability checks for the document
// library's bitmap (same commands as kitbmptool):
//   dibtool read IN.bmp OUT.ppm
//   dibtool write OUT.bmp BPP OUT.ppm
#include "DIB.h"

#include <quirekit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Loads a BMP into a CDIB, or builds a 37 by 11 test picture in one and saves it, then writes the
// pixels as a binary PPM for comparison. Both commands in main end in WritePpm, which wraps the
// CDIB as a kit bitmap and converts it to 24 bits. The conversion precedes the opening of the
// output, so a failed one leaves an existing file alone.
bool WritePpm(const char* path, CDIB& d)
{
    KITBITMAP kb = {}, rgb = {};
    if (KitBitmapFromDIB(&kb, d.m_lpBMI, d.m_lpBits) != KIT_SUCCESS)
        return false;
    bool ok = KitColorRes(&kb, &rgb, 24, 0, nullptr, nullptr, 0, nullptr, nullptr) == KIT_SUCCESS;
    FILE* f = ok ? std::fopen(path, "wb") : nullptr;
    if (f) {
        std::fprintf(f, "P6\n%d %d\n255\n", rgb.Width, rgb.Height);
        for (int y = 0; y < rgb.Height; ++y) {
            const BYTE* row = KitPictureRow(&rgb, y);
            for (int x = 0; x < rgb.Width; ++x) {
                // PPM wants red first, while the kit's row holds blue first.
                BYTE px[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
                std::fwrite(px, 1, 3, f);
            }
        }
        // Buffered write errors may surface only at closing, so its result decides success.
        ok = std::fclose(f) == 0;
    } else {
        ok = false;
    }
    KitFreeBitmap(&kb);
    KitFreeBitmap(&rgb);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && !std::strcmp(argv[1], "read")) {
            CFile f(argv[2], CFile::modeRead);
            CDIB d(f);
            if (!d.m_lpBits) {
                std::printf("load %s failed\n", argv[2]);
                return 1;
            }
            std::printf("%d %d %d\n", d.GetWidth(), d.GetHeight(), d.m_lpBMIH->biBitCount);
            return WritePpm(argv[3], d) ? 0 : 2;
        }
        if (argc == 5 && !std::strcmp(argv[1], "write")) {
            int bpp = std::atoi(argv[3]);
            const int w = 37, h = 11;
            CDIB d(w, h, bpp);
            if (!d.m_lpBits)
                return 1;
            // Entries are blue, green, red: index 1 becomes 7, 254, 3. Depths above 8 get no
            // palette.
            for (int i = 0; i < (bpp <= 8 ? 1 << bpp : 0); ++i)
                d.m_lpBMI->bmiColors[i] = {(BYTE)(i * 7), (BYTE)(255 - i), (BYTE)(i * 3), 0};
            for (int y = 0; y < h; ++y) {
                BYTE* row = static_cast<BYTE*>(d.GetLine(y));
                for (int i = 0; i < d.GetBytesPerLine(); ++i)
                    row[i] = (BYTE)(y * 29 + i * 13);
                // Clears the top bit of each little-endian 16-bit pixel, which 5-5-5 colour leaves
                // unused.
                if (bpp == 16)
                    for (int i = 1; i < w * 2; i += 2)
                        row[i] &= 0x7F;
            }
            d.SetXRes(300);
            d.SetYRes(300);
            CFile f(argv[2], CFile::modeCreate | CFile::modeWrite);
            if (!d.SaveImage(f))
                return 1;
            // Closed explicitly so that an error while closing reaches the handler below.
            f.Close();
            return WritePpm(argv[4], d) ? 0 : 1;
        }
    } catch (CException* e) {
        // MFC throws exceptions by pointer, and the handler must release them.
        e->Delete();
        std::printf("file error\n");
        return 1;
    }
    std::fprintf(stderr, "usage: dibtool read IN OUT.ppm | write OUT.bmp BPP OUT.ppm\n");
    return 3;
}
