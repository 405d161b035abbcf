/*
 * QuireKit: the imaging kit shared by every module of the process.
 *
 * A kit bitmap (KITBITMAP) is a plain record that callers read directly:
 * size, depth, row stride, resolutions, palette and row order. Pixels live in
 * one block of BytesPerLine x Height bytes. Row numbers given to the row
 * calls are storage rows: row 0 is the first row of the block, which is the
 * top row of the picture when RowOrder is KIT_ROWS_TOPDOWN and the bottom row
 * when it is KIT_ROWS_BOTTOMUP (the order of a DIB with a positive height).
 *
 * Pixel layouts:
 *   1..8 bits   palette indices packed from the most significant bit of each
 *               byte (1, 2, 4 and 8 bits are exactly the DIB layouts; the
 *               other depths, e.g. the 5-bit luminance planes of page images,
 *               pack the same way).
 *   16 bits     little-endian 5-5-5 (x, red, green, blue).
 *   24 bits     blue, green, red.
 *   32 bits     blue, green, red, unused.
 *
 * Results: KIT_SUCCESS (1) or a negative KIT_ERR_ code. Functions returning a
 * count (rows, bytes) return it on success and a negative code on failure.
 *
 * Format numbers (KitSaveFile's format, KitRegisterCodec's KITCODEC.Format)
 * and their quality factors:
 *
 *   KIT_FORMAT_BMP   6    Windows BMP file with file header; built into the
 *                         kit. Written at 1, 4, 8, 16 (bit fields 5-5-5),
 *                         24 or 32 (bit fields 8-8-8) bits; other palette
 *                         depths are written as 8 bits. Quality is ignored.
 *   KIT_FORMAT_TIFF  3    TIFF through the platform's imaging component
 *                         (WIC), registered with the kit. Always lossless:
 *                         the encoder is asked for LZW (CCITT group 4 at 1
 *                         bit) and may store uncompressed strips instead
 *                         (Wine's does); WIC has no JPEG coding inside TIFF,
 *                         so factors 1..255 store the same as 0, and factors
 *                         outside 0..255 are KIT_ERR_INVALID. Written at 1
 *                         (black and white, or palette), 4 and 8 (grey ramp
 *                         as grey, else palette) and 24 bits, with the
 *                         resolutions in dots per inch.
 *   KIT_FORMAT_JPEG  10   JPEG (ITU-T T.81) through libjpeg-turbo (built for
 *                         the target by the setup). The quality factor runs
 *                         from 2 (best) to 255 (smallest file); 0 means
 *                         the default factor 20; outside 0..255 it is
 *                         KIT_ERR_INVALID. The encoder's image quality
 *                         is q = 100 - (factor * 100 + 127) / 255, limited to
 *                         1..100, as a fraction q / 100: factor 30 gives 88,
 *                         factor 100 gives 61 (Wine's encoder ignores it and
 *                         always codes at 75). 8-bit bitmaps are coded as one
 *                         grey component (each pixel the grey level of its
 *                         palette entry), 24-bit ones as YCbCr with
 *                         the colour halved both ways (4:2:0). The JFIF
 *                         header carries the resolutions in dots per inch,
 *                         or no unit when the bitmap has none (loading then
 *                         gives 0). Loading refuses, before allocating, frame
 *                         sizes beyond the kit's limits (KIT_ERR_TOOBIG) or
 *                         beyond what the data can code, and data without its
 *                         end marker (KIT_ERR_BADDATA).
 *   KIT_FORMAT_JBIG  115  JBIG (ITU-T T.82), our own codec: lossless, so the
 *                         quality factor is ignored. A bitmap of n bits per
 *                         pixel is coded as n bit planes of the grey level
 *                         of each pixel's palette entry on the n-bit ramp,
 *                         Gray-coded when n > 1 (a standard decoder gives
 *                         the PGM of that level); loading gives the grey
 *                         ramp as palette, or 8-bit grey levels when the
 *                         caller asks for 8 bits. The resolution travels in
 *                         a comment segment ("QKRES") that decoders skip.
 *                         The bit planes are coded and decoded on several
 *                         threads (KitSetThreadCount).
 *
 * Loading (KitLoadFile) finds the format from the data itself: each codec's
 * Probe looks at the first bytes. Loaded bitmaps are top-down.
 *
 * File input and output normally use the named file. KitRedirectIO hands
 * them to five callbacks instead (e.g. to read and write an OLE stream); the
 * redirection belongs to the calling thread and stays until it is undone by
 * KitRedirectIO with null callbacks.
 */
#ifndef QUIREKIT_H
#define QUIREKIT_H

#include <windows.h>

#ifdef QUIREKIT_BUILD
#define KITAPI __declspec(dllexport)
#else
#define KITAPI __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define KIT_SUCCESS          1
#define KIT_ERR_NOMEMORY    (-1)   /* an allocation failed */
#define KIT_ERR_INVALID     (-2)   /* bad argument or empty bitmap */
#define KIT_ERR_TOOBIG      (-3)   /* sizes beyond what the kit can hold */
#define KIT_ERR_FORMAT      (-4)   /* data of no known format */
#define KIT_ERR_FILEOPEN    (-5)   /* file or stream cannot be opened */
#define KIT_ERR_BADDATA     (-6)   /* known format, but damaged or unreadable */
#define KIT_ERR_DEPTH       (-7)   /* depth not supported by the operation */
#define KIT_ERR_FILEIO      (-8)   /* read, write or seek failed */
#define KIT_ERR_NOCODEC     (-9)   /* format number without a codec */

#define KIT_FORMAT_TIFF      3
#define KIT_FORMAT_BMP       6
#define KIT_FORMAT_JPEG      10
#define KIT_FORMAT_JBIG      115

#define KIT_MEMORY_CONVENTIONAL 1

#define KIT_ROWS_TOPDOWN     0
#define KIT_ROWS_BOTTOMUP    2

#define KIT_ORDER_RGB        0
#define KIT_ORDER_BGR        1
#define KIT_ORDER_GRAY       2   /* 8-bit with the identity grey palette */
#define KIT_ORDER_BGRORGRAY  3   /* loading: grey files stay 8-bit grey */

/* KitColorRes flags */
#define KIT_CRF_USERPALETTE  0x10  /* map to the caller's palette, nearest entry */

/* KitChannelMap channels */
#define KIT_CHANNEL_MASTER   0     /* red, green and blue alike */
#define KIT_CHANNEL_RED      1
#define KIT_CHANNEL_GREEN    2
#define KIT_CHANNEL_BLUE     3

/* KitOpenProc modes */
#define KIT_OPEN_READ        0
#define KIT_OPEN_WRITE       1     /* create or truncate */

/* KitSeekProc origins */
#define KIT_SEEK_SET         0
#define KIT_SEEK_CUR         1
#define KIT_SEEK_END         2

#define KIT_MAX_DIMENSION    65535
#define KIT_MAX_IMAGE_BYTES  0x40000000u   /* 1 GiB of pixels */

typedef struct KITBITMAP {
    DWORD   StructSize;     /* sizeof(KITBITMAP) once created, 0 when empty */
    int     Width;
    int     Height;         /* always positive; see RowOrder */
    int     BitsPerPixel;   /* 1..8, 16, 24, 32 */
    int     BytesPerLine;   /* row stride, a multiple of 4 */
    int     XResolution;    /* dots per inch */
    int     YResolution;
    int     RowOrder;       /* KIT_ROWS_TOPDOWN or KIT_ROWS_BOTTOMUP */
    int     ColorOrder;     /* KIT_ORDER_BGR, KIT_ORDER_GRAY ... */
    int     Colors;         /* palette entries in use (depths up to 8) */
    RGBQUAD Palette[256];
    BYTE*   Data;           /* BytesPerLine x Height bytes */
    DWORD   Size;
    int     Access;         /* KitAccessBitmap nesting count */
    DWORD   Flags;          /* KIT_BMF_ */
} KITBITMAP;

#define KIT_BMF_OWNDATA      0x1   /* Data is freed by KitFreeBitmap */

typedef int (__cdecl *KITOPENPROC)(const char* name, int mode, int share, void* user);
typedef int (__cdecl *KITREADPROC)(int handle, void* buffer, int count, void* user);
typedef int (__cdecl *KITWRITEPROC)(int handle, const void* buffer, int count, void* user);
typedef int (__cdecl *KITSEEKPROC)(int handle, long offset, int origin, void* user);
typedef int (__cdecl *KITCLOSEPROC)(int handle, void* user);

/* --- bitmaps ------------------------------------------------------------ */

/* bitsPerPixel 0 makes an 8-bit grey bitmap. palette (up to 2^bpp entries)
 * may be null: palette bitmaps then get a grey ramp. data, when given, is
 * used in place (not copied, not freed) and must hold dataSize >= stride x
 * height bytes; otherwise a zeroed block is allocated. */
KITAPI int  KitCreateBitmap(KITBITMAP* bmp, int memoryType, int width, int height,
                            int bitsPerPixel, int colorOrder, const RGBQUAD* palette,
                            int rowOrder, void* data, DWORD dataSize);
KITAPI int  KitFreeBitmap(KITBITMAP* bmp);
KITAPI int  KitCopyBitmap(KITBITMAP* dst, const KITBITMAP* src);
KITAPI int  KitAccessBitmap(KITBITMAP* bmp);
KITAPI int  KitReleaseBitmap(KITBITMAP* bmp);
KITAPI int  KitPutRow(KITBITMAP* bmp, const void* buffer, int row, DWORD bytes);
KITAPI int  KitGetRow(const KITBITMAP* bmp, void* buffer, int row, DWORD bytes);
KITAPI BYTE* KitRowPointer(const KITBITMAP* bmp, int row);
/* Row of the picture counted from the top, whatever the row order. */
KITAPI BYTE* KitPictureRow(const KITBITMAP* bmp, int top);
KITAPI int  KitSetRowOrder(KITBITMAP* bmp, int rowOrder);

/* --- colour resolution -------------------------------------------------- */

/* Converts src into dst (which may be src itself) at bitsPerPixel: 24 or 32
 * from any depth; 1..8 with KIT_CRF_USERPALETTE and the caller's palette of
 * `colors` entries, each pixel taking the nearest entry (no dithering). */
KITAPI int  KitColorRes(KITBITMAP* src, KITBITMAP* dst, int bitsPerPixel, DWORD flags,
                        const RGBQUAD* palette, void* reserved, int colors,
                        void* reserved2, void* reserved3);
/* In place to 8-bit grey (bitsPerPixel must be 8): each pixel takes the grey
 * level of its colour. */
KITAPI int  KitGrayScale(KITBITMAP* bmp, int bitsPerPixel);

/* --- packed bitmap handles ------------------------------------------------ */

/* A kit bitmap of a DIB: info header (40 bytes or longer), colour area and
 * bits. Uncompressed DIBs of 1, 4, 8, 16, 24 and 32 bits; 16 and 32 bits
 * also as bit fields with their masks. */
KITAPI int  KitBitmapFromDIB(KITBITMAP* bmp, const BITMAPINFO* info, const void* bits);
/* New movable global block: BITMAPINFOHEADER, colour area, rows bottom-up.
 * Depths 2, 3, 5, 6, 7 come out as 8 bits; 16 and 32 bits as bit fields with
 * their three masks. Null on failure. The caller frees it. */
KITAPI HGLOBAL KitBitmapToHandle(const KITBITMAP* bmp);
KITAPI int  KitBitmapFromHandle(KITBITMAP* bmp, HGLOBAL handle);

/* Checking and normalising DIB data from outside (BMP files, packed
 * handles, clipboard). KitParseDIB checks every size against the bytes
 * really there and describes the canonical form: a 40-byte header with a
 * positive height, the colour area (full table of 2^bpp entries up to 8
 * bits, three masks at 16 and 32 bits), then the rows bottom-up.
 * pixelOffset is the offset of the first pixel byte from the start of the
 * info header, or KIT_PACKED_OFFSET when the rows follow the colour table. */
#define KIT_PACKED_OFFSET 0xFFFFFFFFu
typedef struct KITDIBINFO {
    BITMAPINFOHEADER Header;    /* canonical header */
    DWORD ColorAreaSize;        /* bytes after the header before the rows */
    DWORD BlockSize;            /* 40 + ColorAreaSize + Header.biSizeImage */
    /* where the source holds things */
    DWORD SourceHeaderSize;
    DWORD SourceColorOffset;
    DWORD SourceColors;
    DWORD SourceEntrySize;      /* 4, or 3 for the old core header */
    DWORD SourcePixelOffset;
    DWORD SourceStride;
    BOOL  SourceTopDown;
    DWORD Masks[3];             /* red, green, blue at 16 and 32 bits */
    DWORD SourceCompression;    /* BI_RGB, BI_RLE8 or BI_RLE4 (decoded by KitCopyDIB) */
    DWORD SourceCodedSize;      /* bytes of run-length data */
} KITDIBINFO;
KITAPI int  KitParseDIB(const void* data, DWORD size, DWORD pixelOffset, KITDIBINFO* info);
/* Writes the canonical block (info->BlockSize bytes); KIT_ERR_BADDATA for
 * damaged run-length data (the block is then undefined). */
KITAPI int  KitCopyDIB(const void* data, const KITDIBINFO* info, void* block);

/* --- colour operations -------------------------------------------------- */

/* On 16-, 24- and 32-bit bitmaps the pixels change; on palette bitmaps the
 * palette entries do. */
KITAPI int  KitChannelMap(KITBITMAP* bmp, const BYTE* map, int channel);
KITAPI int  KitBrightness(KITBITMAP* bmp, int amount);     /* -1000..1000 */
KITAPI int  KitContrast(KITBITMAP* bmp, int amount);       /* -1000..1000 */

/* --- threads ------------------------------------------------------------- */

/* How many threads the kit's codecs and bulk pixel work may use at once:
 * 0 (the default) as many as the machine has processors, 1 only the
 * caller's. Results never depend on it. */
KITAPI int  KitSetThreadCount(int threads);
KITAPI int  KitGetThreadCount(void);

/* --- files ---------------------------------------------------------------- */

KITAPI int  KitRedirectIO(KITOPENPROC open, KITREADPROC read, KITWRITEPROC write,
                          KITSEEKPROC seek, KITCLOSEPROC close, void* user);
/* bitsPerPixel 0 keeps the stored depth; 24 converts to 24 bits; 8 with
 * KIT_ORDER_GRAY converts to grey. The bitmap is created by the call. */
KITAPI int  KitLoadFile(const char* name, KITBITMAP* bmp, int bitsPerPixel,
                        int colorOrder, void* reserved);
/* Loads a file as 8-bit grey a block of rows at a time, top row first,
 * without ever holding the whole picture where the format allows it (JBIG:
 * a stripe at a time, the bit planes decoded on several threads ahead of
 * the caller; other formats are loaded whole and handed over as one block).
 * proc is called first with rows 0 and the picture's size and resolutions
 * in `info` (no pixels), then for each block with info describing the
 * block's rows (Height rows of BytesPerLine bytes at Data) and the picture
 * row of its first row; it returns KIT_SUCCESS to go on, or a KIT_ERR_ code
 * that stops the load and is returned. */
typedef int (__cdecl *KITROWSPROC)(void* user, const KITBITMAP* info, int firstRow, int rows);
KITAPI int  KitLoadFileRows(const char* name, KITROWSPROC proc, void* user);
/* bitsPerPixel 0 keeps the bitmap's depth. */
KITAPI int  KitSaveFile(const char* name, KITBITMAP* bmp, int format,
                        int bitsPerPixel, int quality, DWORD flags);

#ifdef __cplusplus
}
#endif

#endif
