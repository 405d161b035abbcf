/*
 * Wraps jbigkit and libjpeg in plain C calls that each set up a codec state on the stack, run one
 * whole image through it and free it. Nothing is shared between calls. JBIG output arrives in
 * chunks through a callback that gathers them in a caller's buffer, while JPEG rows are passed one
 * at a time.
 */
#include "reference_codecs.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jbig.h>
#include <jpeglib.h>

struct Sink {
    unsigned char* p;
    size_t n, cap;
};

static void Collect(unsigned char* start, size_t len, void* user)
{
    struct Sink* s = (struct Sink*)user;
    /* A chunk that does not fit is dropped but still counted, so a total above cap marks overflow.
       With cap 100 and 90 bytes held, a 20-byte chunk leaves n at 110 and RefJbigEncode returns 0. */
    if (s->n + len <= s->cap)
        memcpy(s->p + s->n, start, len);
    s->n += len;
}

int RefJbigDecode(const unsigned char* data, size_t size, unsigned char** planes,
                  unsigned char* levels, unsigned long* width, unsigned long* height,
                  int* planeCount)
{
    struct jbg_dec_state d;
    jbg_dec_init(&d);
    size_t used = 0;
    int rc = jbg_dec_in(&d, (unsigned char*)data, size, &used);
    /* A stream that ends early gives JBG_EAGAIN, so it is refused too. */
    if (rc != JBG_EOK) {
        jbg_dec_free(&d);
        return -1;
    }
    *width = jbg_dec_getwidth(&d);
    *height = jbg_dec_getheight(&d);
    *planeCount = jbg_dec_getplanes(&d);
    /* Rows are padded to whole bytes: a width of 1001 takes 126 bytes. */
    size_t planeBytes = (*width + 7) / 8 * *height;
    if (planes)
        for (int p = 0; p < *planeCount; p++)
            memcpy(planes[p], jbg_dec_getimage(&d, p), planeBytes);
    if (levels) {
        struct Sink s = {levels, 0, (size_t)*width * *height};
        jbg_dec_merge_planes(&d, 1, Collect, &s);
    }
    jbg_dec_free(&d);
    return 0;
}

size_t RefJbigEncode(unsigned char** planes, int planeCount, unsigned long width,
                     unsigned long height, unsigned char* out, size_t cap)
{
    struct jbg_enc_state e;
    struct Sink s = {out, 0, cap};
    jbg_enc_init(&e, width, height, planeCount, planes, Collect, &s);
    jbg_enc_options(&e, JBG_ILEAVE | JBG_SMID, JBG_TPBON, 128, 8, 0);
    jbg_enc_out(&e);
    jbg_enc_free(&e);
    return s.n <= cap ? s.n : 0;
}

int RefJpegDecode(const unsigned char* data, size_t size, unsigned char* pixels, int* width,
                  int* height, int* components)
{
    struct jpeg_decompress_struct d;
    struct jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data, (unsigned long)size);
    jpeg_read_header(&d, TRUE);
    /* Must sit between reading the header, which sets a default, and starting, which fixes
       output_components. */
    d.out_color_space = d.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    *width = (int)d.output_width;
    *height = (int)d.output_height;
    *components = d.output_components;
    size_t stride = (size_t)d.output_width * d.output_components;
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return 0;
}

size_t RefJpegEncode(const unsigned char* pixels, int width, int height, int components,
                     int quality, unsigned char** out)
{
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr err;
    unsigned long size = 0;
    *out = NULL;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    /* The library keeps both addresses and fills them in at jpeg_finish_compress, so size is valid
       only after that. */
    jpeg_mem_dest(&c, out, &size);
    c.image_width = (JDIMENSION)width;
    c.image_height = (JDIMENSION)height;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    /* Reads in_color_space and resets the quality tables, so it goes between those two settings. */
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    size_t stride = (size_t)width * components;
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = (JSAMPROW)(pixels + stride * c.next_scanline);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return size;
}

void RefFree(void* p)
{
    free(p);
}
