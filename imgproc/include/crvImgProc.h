// crvImgProc: reading, drawing, warping and blurring 24-bit packed bitmaps.
//
// A packed bitmap is a global-memory block that starts with a 40-byte
// BITMAPINFOHEADER; its pixel rows follow at offset biSize, 3 bytes per
// pixel, each row padded to a multiple of 4 bytes. Every block this library
// returns belongs to the caller, who frees it with GlobalFree.
#pragma once

#include <windows.h>

#ifdef CRVIMGPROC_BUILD
#define CRVIMGPROC_API extern "C"
#else
#define CRVIMGPROC_API extern "C" __declspec(dllimport)
#endif

// A coordinate map: for output row `row` it fills xs[j] (source column) and
// ys[j] (source row) for j = 0 .. width-1, in pixels of the source counted
// in stored row order. Called once per output row, in increasing order, with
// the same two arrays each time.
typedef void(__cdecl* CodexImgMap)(void* params, long width, long height, long row,
                                   double* xs, double* ys);

// The parameter record that the built-in maps read.
struct WarpParams {
  long axis;       // cylinder: 0 or more bends the columns, below 0 the rows
  long reserved;   // read by no map
  long period;     // wave: period in columns (0 or less: no wave)
  long amplitude;  // wave: amplitude in rows
  long mode;       // wave: 1 sawtooth, 2 triangle, 4 alternating triangle, 8 sine
};

// Flags of CodexImg_Affine. Map bits take precedence in the order
// cylinder, sphere, wave, caller's map.
enum {
  CODEXIMG_USER_MAP = 0x0001,
  CODEXIMG_WAVE = 0x0008,
  CODEXIMG_CYLINDER = 0x0010,
  CODEXIMG_SPHERE = 0x0020,
  CODEXIMG_SMOOTH = 0x1000,
};

// Geometry of a packed bitmap handle. Returns 1; 0 (all outputs 0) when the
// handle cannot be locked.
CRVIMGPROC_API int __cdecl GetDIB_Dim(void* dib, long* width, long* height, long* bytesPerPixel,
                                      long* stride, long* imageSize);

// Draws the packed bitmap that starts at `dib` (an address, not a handle)
// stretched into the rectangle x, y, width, height of the device context.
CRVIMGPROC_API void __cdecl StretchBMPToDC(long dc, void* dib, long x, long y, long width,
                                           long height);

// Reads a BMP file (8 or 24 bits, uncompressed) into a fixed block holding
// a 24-bit packed bitmap; NULL when the file cannot be read or is not one.
CRVIMGPROC_API void* __cdecl D_ReadDIB(unsigned short* path);

// Resamples `dib` through a coordinate map; NULL on failure.
CRVIMGPROC_API void* __stdcall CodexImg_Affine(void* dib, void* params, CodexImgMap map,
                                               long flags);

// Rotational blur about the centre over +-amount whole degrees.
CRVIMGPROC_API void* __stdcall CodexImg_RotBlur(void* dib, long amount);

// Horizontal box blur over +-amount columns; the second argument is not read.
CRVIMGPROC_API void* __stdcall CodexImg_MotionBlur(void* dib, long unused, long amount);
