// Per-channel maps, brightness and contrast.
#include "kitinternal.h"

#include <cmath>

using namespace kit;

namespace {

// Applies one map to each channel (blue, green, red order of maps).
int ApplyMaps(KITBITMAP* bmp, const BYTE* mb, const BYTE* mg, const BYTE* mr)
{
    // A bitmap of 8 bits or fewer is changed through its palette alone: all 256 entries are mapped
    // and the pixel indices stay as they are. Deeper bitmaps have each pixel rewritten in place.
    if (!bmp || !bmp->Data)
        return KIT_ERR_INVALID;
    const int bpp = bmp->BitsPerPixel;
    if (bpp <= 8) {
        for (int i = 0; i < 256; ++i) {
            RGBQUAD& q = bmp->Palette[i];
            q.rgbBlue = mb[q.rgbBlue];
            q.rgbGreen = mg[q.rgbGreen];
            q.rgbRed = mr[q.rgbRed];
        }
        if (bmp->ColorOrder == KIT_ORDER_GRAY)
            bmp->ColorOrder = KIT_ORDER_BGR;   // no longer the identity ramp
        return KIT_SUCCESS;
    }
    for (int y = 0; y < bmp->Height; ++y) {
        BYTE* row = KitRowPointer(bmp, y);
        if (bpp == 16) {
            for (int x = 0; x < bmp->Width; ++x) {
                BYTE bgr[3];
                PixelBGR(bmp, row, x, bgr);
                // The maps work on 8-bit values, so each result drops its low three bits to fit
                // 5-5-5. Mapped red 255, green 128 and blue 0 become 31, 16 and 0, packed as
                // 0x7E00 and stored low byte first. The top bit is written as 0.
                unsigned b = mb[bgr[0]] >> 3, g = mg[bgr[1]] >> 3, r = mr[bgr[2]] >> 3;
                unsigned p = (r << 10) | (g << 5) | b;
                row[2 * x] = (BYTE)p;
                row[2 * x + 1] = (BYTE)(p >> 8);
            }
            continue;
        }
        // The step is 3 or 4 bytes; at 32 bits the fourth byte is left alone.
        const int step = bpp / 8;
        BYTE* end = row + (size_t)bmp->Width * step;
        for (BYTE* p = row; p < end; p += step) {
            p[0] = mb[p[0]];
            p[1] = mg[p[1]];
            p[2] = mr[p[2]];
        }
    }
    return KIT_SUCCESS;
}

void Identity(BYTE* m)
{
    for (int i = 0; i < 256; ++i)
        m[i] = (BYTE)i;
}

BYTE Clamp(double v)
{
    // The range is tested before the cast, because converting an out-of-range double to BYTE is
    // undefined.
    if (v <= 0)
        return 0;
    if (v >= 255)
        return 255;
    return (BYTE)(v + 0.5);
}

} // namespace

extern "C" {

KITAPI int KitChannelMap(KITBITMAP* bmp, const BYTE* map, int channel)
{
    if (!bmp || !bmp->Data || !map)
        return KIT_ERR_INVALID;
    // The identity map keeps the channels that were not asked for at their values.
    BYTE id[256];
    Identity(id);
    switch (channel) {
    case KIT_CHANNEL_MASTER: return ApplyMaps(bmp, map, map, map);
    case KIT_CHANNEL_RED:    return ApplyMaps(bmp, id, id, map);
    case KIT_CHANNEL_GREEN:  return ApplyMaps(bmp, id, map, id);
    case KIT_CHANNEL_BLUE:   return ApplyMaps(bmp, map, id, id);
    default:                 return KIT_ERR_INVALID;
    }
}

// The amount is in thousandths of full range: 200 adds 51, so 100 becomes 151 and 210 stops at
// 255.
KITAPI int KitBrightness(KITBITMAP* bmp, int amount)
{
    if (!bmp || !bmp->Data || amount < -1000 || amount > 1000)
        return KIT_ERR_INVALID;
    BYTE m[256];
    for (int i = 0; i < 256; ++i)
        m[i] = Clamp(i + amount * 255.0 / 1000.0);
    return ApplyMaps(bmp, m, m, m);
}

// An amount of 500 gives slope 2, so level 100 becomes 72.5 and rounds to 73. At +1000 the formula
// would divide by zero, so a slope of 256 is used instead: 127 goes to 0 and 128 to 255. At -1000
// every level becomes 128.
KITAPI int KitContrast(KITBITMAP* bmp, int amount)
{
    if (!bmp || !bmp->Data || amount < -1000 || amount > 1000)
        return KIT_ERR_INVALID;
    // Slope around mid-grey: -1000 flattens to grey, +1000 thresholds.
    double f = amount <= 0 ? (1000.0 + amount) / 1000.0
                           : (amount >= 1000 ? 256.0 : 1000.0 / (1000.0 - amount));
    BYTE m[256];
    for (int i = 0; i < 256; ++i)
        m[i] = Clamp((i - 127.5) * f + 127.5);
    return ApplyMaps(bmp, m, m, m);
}

} // extern "C"
