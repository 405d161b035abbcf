// The benchmark's reference codecs, called straight as their own tools
// would: jbigkit for the luminance, libjpeg-turbo for the JPEG planes.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Decodes a JBIG stream: planes (when given) receive the bit planes, each
// rows x (width + 7) / 8 bytes; levels (when given) the merged Gray-decoded
// values, one byte a pixel. Returns 0, or -1 when the stream is refused.
int RefJbigDecode(const unsigned char* data, size_t size, unsigned char** planes,
                  unsigned char* levels, unsigned long* width, unsigned long* height,
                  int* planeCount);
// Encodes bit planes (rows of (width + 7) / 8 bytes) with the options our
// page images use: interleaved planes in stripes of 128 rows, typical
// prediction, a movable template pixel up to 8 to the left. Returns the
// stream size, or 0 when it does not fit `cap`.
size_t RefJbigEncode(unsigned char** planes, int planeCount, unsigned long width,
                     unsigned long height, unsigned char* out, size_t cap);

// Decodes a JPEG file into rows of components x width bytes. -1 on error.
int RefJpegDecode(const unsigned char* data, size_t size, unsigned char* pixels,
                  int* width, int* height, int* components);
// Encodes 8-bit grey (components 1) or blue, green, red (3) rows at the
// given quality into a buffer the library allocates (free with RefFree).
size_t RefJpegEncode(const unsigned char* pixels, int width, int height, int components,
                     int quality, unsigned char** out);
void RefFree(void* p);

#ifdef __cplusplus
}
#endif
