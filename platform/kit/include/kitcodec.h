/*
 * Plugging a codec into the imaging kit.
 *
 * A codec is a KITCODEC record registered once with KitRegisterCodec (a later
 * record for the same format number replaces the earlier one). The kit opens
 * the file or the redirected stream and hands the codec a KITIO; the codec
 * reads and writes through KitIoRead / KitIoWrite / KitIoSeek only, so the
 * same code serves files and OLE streams.
 *
 * Load must check every size and count it reads before using it, and return
 * KIT_ERR_BADDATA (or KIT_ERR_FORMAT) for data it cannot read; on failure
 * the bitmap is left empty. On success it creates the bitmap (KitCreateBitmap)
 * at the stored depth, top-down, with the resolutions filled in; the kit
 * converts depths afterwards when the caller asked for another one.
 *
 * Save receives the bitmap at the depth the caller asked for (the kit has
 * converted it when needed, within what the codec's Depths allow) and the
 * caller's quality factor (see quirekit.h for what each format makes of it).
 */
#ifndef KITCODEC_H
#define KITCODEC_H

#include "quirekit.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KITIO KITIO;

/* Bytes read (may be fewer at the end of the data), or a negative code. */
KITAPI int       KitIoRead(KITIO* io, void* buffer, DWORD count);
/* KIT_SUCCESS when all bytes were written, else KIT_ERR_FILEIO. */
KITAPI int       KitIoWrite(KITIO* io, const void* buffer, DWORD count);
/* New position, or a negative code. */
KITAPI LONGLONG  KitIoSeek(KITIO* io, LONGLONG offset, int origin);
/* Length of the data (seeks to the end and back). */
KITAPI LONGLONG  KitIoLength(KITIO* io);

typedef struct KITCODEC {
    DWORD       StructSize;     /* sizeof(KITCODEC) */
    int         Format;         /* KIT_FORMAT_ number */
    const char* Name;
    DWORD       Depths;         /* bit n set: saves n bits per pixel (n < 32),
                                   bit 31: saves 32 bits */
    /* Non-zero when the first bytes (count may be short) look like this format. */
    int (__cdecl *Probe)(const BYTE* head, DWORD count);
    int (__cdecl *Load)(KITIO* io, KITBITMAP* bmp);
    int (__cdecl *Save)(KITIO* io, KITBITMAP* bmp, int quality);
} KITCODEC;

#define KIT_DEPTH(n) ((n) >= 32 ? 0x80000000u : (1u << (n)))

KITAPI int KitRegisterCodec(const KITCODEC* codec);
KITAPI const KITCODEC* KitFindCodec(int format);

#ifdef __cplusplus
}
#endif

#endif
