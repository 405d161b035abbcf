// File and stream input and output, the codec registry, load and save.
#include "kitinternal.h"

#include <atomic>
#include <cstdlib>
#include <new>

using namespace kit;

// One open stream, either a Windows file or a set of callbacks with their own integer handle;
// redirected tells which fields count. OpenIO fills it and CloseIO ends it.
struct KITIO {
    bool redirected;
    HANDLE file;
    int handle;
    KITREADPROC read;
    KITWRITEPROC write;
    KITSEEKPROC seek;
    void* user;
    int wantBits;       // what the loader's caller asked for (KitLoadFile)
};

namespace {

struct Redirection {
    KITOPENPROC open;
    KITREADPROC read;
    KITWRITEPROC write;
    KITSEEKPROC seek;
    KITCLOSEPROC close;
    void* user;
};

// Redirection belongs to the thread that set it: two threads saving to two
// streams do not see each other's callbacks.
thread_local Redirection t_redirect = {};

// Guards the codec table, its count and g_builtinsAdded. Lookups take it exclusively too, because
// each may be the first call and add the built-in codec.
SRWLOCK g_codecLock = SRWLOCK_INIT;
const int kMaxCodecs = 16;
// A fixed array, because Probe and KitFindCodec return pointers into it that are used after the
// lock is released; a table that moved as it grew would leave them dangling.
KITCODEC g_codecs[kMaxCodecs];
int g_codecCount = 0;
bool g_builtinsAdded = false;
std::atomic<int> g_threads{0};

// Each function that uses the table calls this first, so the BMP codec takes slot 0 before any
// codec is registered.
void AddBuiltins()
{
    // Called with the lock held exclusively.
    if (g_builtinsAdded)
        return;
    g_builtinsAdded = true;
    g_codecs[g_codecCount++] = *BmpCodec();
}

// The write callback is not required here, so a read-only redirection works; OpenIO asks for it
// when opening to write. Missing any of the other four sends I/O to real files.
bool Redirected()
{
    return t_redirect.open && t_redirect.read && t_redirect.seek && t_redirect.close;
}

// On success the stream must be given to CloseIO. A null name is passed on to a redirected open,
// which may not need one, but is refused for a real file.
int OpenIO(KITIO* io, const char* name, int mode)
{
    std::memset(io, 0, sizeof(*io));
    io->file = INVALID_HANDLE_VALUE;
    if (Redirected()) {
        if (mode == KIT_OPEN_WRITE && !t_redirect.write)
            return KIT_ERR_FILEOPEN;
        int h = t_redirect.open(name, mode, 0, t_redirect.user);
        if (h < 0)
            return KIT_ERR_FILEOPEN;
        io->redirected = true;
        io->handle = h;
        // Reads, writes and seeks on this stream use these copies and do not look at the thread's
        // settings again.
        io->read = t_redirect.read;
        io->write = t_redirect.write;
        io->seek = t_redirect.seek;
        io->user = t_redirect.user;
        return KIT_SUCCESS;
    }
    if (!name)
        return KIT_ERR_INVALID;
    // Opening to write empties an existing file at once and shares it with nobody, so callers
    // should finish their checks first.
    io->file = mode == KIT_OPEN_WRITE
        ? CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
        : CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return io->file == INVALID_HANDLE_VALUE ? KIT_ERR_FILEOPEN : KIT_SUCCESS;
}

int CloseIO(KITIO* io, bool flush)
{
    int rc = KIT_SUCCESS;
    if (io->redirected) {
        if (t_redirect.close && t_redirect.close(io->handle, io->user) < 0)
            rc = KIT_ERR_FILEIO;
    } else if (io->file != INVALID_HANDLE_VALUE) {
        // The flush makes delayed write errors show up as a result the caller can act on. It is
        // requested only after a successful save.
        if (flush && !FlushFileBuffers(io->file))
            rc = KIT_ERR_FILEIO;
        CloseHandle(io->file);
    }
    io->file = INVALID_HANDLE_VALUE;
    return rc;
}

// Picks the codec by content, not by file name. The first match in table order wins, and null
// means no match or a stream that could not be read or rewound.
const KITCODEC* Probe(KITIO* io)
{
    BYTE head[32];
    int n = KitIoRead(io, head, sizeof(head));
    // A file shorter than 32 bytes is still tried, with its real length passed on. The rewind lets
    // the codec's Load start at the first byte.
    if (n <= 0 || KitIoSeek(io, 0, KIT_SEEK_SET) != 0)
        return nullptr;
    AcquireSRWLockExclusive(&g_codecLock);
    AddBuiltins();
    const KITCODEC* found = nullptr;
    // The codec's Probe runs with the lock held. It must not call KitFindCodec or
    // KitRegisterCodec, since the lock cannot be taken twice by one thread.
    for (int i = 0; i < g_codecCount && !found; ++i)
        if (g_codecs[i].Probe && g_codecs[i].Load && g_codecs[i].Probe(head, (DWORD)n))
            found = &g_codecs[i];
    ReleaseSRWLockExclusive(&g_codecLock);
    return found;
}

} // namespace

// A hint that lets a codec decode straight to the wanted depth. 0 means no wish was set.
int kit::IoWantedBits(KITIO* io)
{
    return io ? io->wantBits : 0;
}

kit::Buffer::~Buffer()
{
    std::free(data);
}

// Reads the whole stream from its start, wherever it stood. buf must come in empty, as its pointer
// is overwritten; its destructor frees the memory, also when the read fails halfway. maxBytes must
// stay below 2 GB, because KitIoRead reports its count as an int.
int kit::ReadAll(KITIO* io, Buffer* buf, LONGLONG maxBytes)
{
    LONGLONG length = KitIoLength(io);
    if (length < 0)
        return KIT_ERR_FILEIO;
    if (length == 0)
        return KIT_ERR_BADDATA;
    if (length > maxBytes)
        return KIT_ERR_TOOBIG;
    if (KitIoSeek(io, 0, KIT_SEEK_SET) != 0)
        return KIT_ERR_FILEIO;
    buf->data = static_cast<BYTE*>(std::malloc((size_t)length));
    if (!buf->data)
        return KIT_ERR_NOMEMORY;
    int got = KitIoRead(io, buf->data, (DWORD)length);
    if (got < 0)
        return got;
    if ((LONGLONG)got != length)
        return KIT_ERR_BADDATA;
    buf->size = (DWORD)got;
    return KIT_SUCCESS;
}


extern "C" {

// Returns the number of bytes read, which is less than count only at the end of the data, or a
// negative code. The loop is needed because one read may deliver only part of the request.
KITAPI int KitIoRead(KITIO* io, void* buffer, DWORD count)
{
    if (!io || (!buffer && count))
        return KIT_ERR_INVALID;
    BYTE* p = static_cast<BYTE*>(buffer);
    DWORD done = 0;
    while (done < count) {
        DWORD want = count - done;
        // Pieces of at most 256 MB keep the length within the int that the callback takes.
        if (want > 0x10000000u)
            want = 0x10000000u;
        DWORD got = 0;
        if (io->redirected) {
            int r = io->read(io->handle, p + done, (int)want, io->user);
            if (r < 0)
                return KIT_ERR_FILEIO;
            got = (DWORD)r;
        } else if (!ReadFile(io->file, p + done, want, &got, nullptr)) {
            return KIT_ERR_FILEIO;
        }
        if (got == 0)
            break;
        done += got;
    }
    return (int)done;
}

// Unlike KitIoRead this returns a status, not a count: either everything was written or the call
// failed. A write that accepts 0 bytes is an error, as the loop would otherwise never end.
KITAPI int KitIoWrite(KITIO* io, const void* buffer, DWORD count)
{
    if (!io || (!buffer && count))
        return KIT_ERR_INVALID;
    const BYTE* p = static_cast<const BYTE*>(buffer);
    DWORD done = 0;
    while (done < count) {
        DWORD want = count - done;
        if (want > 0x10000000u)
            want = 0x10000000u;
        DWORD put = 0;
        if (io->redirected) {
            if (!io->write)
                return KIT_ERR_FILEIO;
            int r = io->write(io->handle, p + done, (int)want, io->user);
            if (r <= 0)
                return KIT_ERR_FILEIO;
            put = (DWORD)r;
        } else if (!WriteFile(io->file, p + done, want, &put, nullptr) || put == 0) {
            return KIT_ERR_FILEIO;
        }
        done += put;
    }
    return KIT_SUCCESS;
}

KITAPI LONGLONG KitIoSeek(KITIO* io, LONGLONG offset, int origin)
{
    if (!io || origin < KIT_SEEK_SET || origin > KIT_SEEK_END)
        return KIT_ERR_INVALID;
    if (io->redirected) {
        // Callbacks take a long, which has 32 bits on Windows, so larger offsets are refused
        // before they could be cut off.
        if (offset < -0x7FFFFFFFLL || offset > 0x7FFFFFFFLL)
            return KIT_ERR_FILEIO;
        int r = io->seek(io->handle, (long)offset, origin, io->user);
        if (r < 0)
            return KIT_ERR_FILEIO;
        return (LONGLONG)(unsigned)r;
    }
    LARGE_INTEGER d, pos;
    d.QuadPart = offset;
    // Indexed by origin, so the three KIT_SEEK values must stay 0, 1 and 2 in the order set,
    // current, end.
    static const DWORD methods[3] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (!SetFilePointerEx(io->file, d, &pos, methods[origin]))
        return KIT_ERR_FILEIO;
    return pos.QuadPart;
}

// Measures by seeking to the end and then back, so the position is unchanged on success. If the
// old position cannot be restored the call fails, since later reads would start in the wrong
// place.
KITAPI LONGLONG KitIoLength(KITIO* io)
{
    LONGLONG here = KitIoSeek(io, 0, KIT_SEEK_CUR);
    if (here < 0)
        return here;
    LONGLONG end = KitIoSeek(io, 0, KIT_SEEK_END);
    if (end < 0 || KitIoSeek(io, here, KIT_SEEK_SET) != here)
        return KIT_ERR_FILEIO;
    return end;
}

// 0 restores the default, where KitGetThreadCount returns the number of processors. The setting is
// shared by all threads.
KITAPI int KitSetThreadCount(int threads)
{
    if (threads < 0)
        return KIT_ERR_INVALID;
    g_threads = threads;
    return KIT_SUCCESS;
}

KITAPI int KitGetThreadCount(void)
{
    int n = g_threads;
    if (n > 0)
        return n;
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return si.dwNumberOfProcessors > 0 ? (int)si.dwNumberOfProcessors : 1;
}

// The descriptor is copied, so the caller's struct may go away afterwards, but the functions it
// points to must remain loaded. A format already in the table is replaced in its slot, the
// built-in one included.
KITAPI int KitRegisterCodec(const KITCODEC* codec)
{
    if (!codec || codec->StructSize < sizeof(KITCODEC) || codec->Format <= 0)
        return KIT_ERR_INVALID;
    AcquireSRWLockExclusive(&g_codecLock);
    AddBuiltins();
    int rc = KIT_SUCCESS;
    int i = 0;
    while (i < g_codecCount && g_codecs[i].Format != codec->Format)
        ++i;
    if (i == g_codecCount) {
        // Only a new format can fail for lack of room; replacing one works even when the table is
        // full.
        if (g_codecCount == kMaxCodecs)
            rc = KIT_ERR_TOOBIG;
        else
            ++g_codecCount;
    }
    if (rc == KIT_SUCCESS)
        g_codecs[i] = *codec;
    ReleaseSRWLockExclusive(&g_codecLock);
    return rc;
}

KITAPI const KITCODEC* KitFindCodec(int format)
{
    AcquireSRWLockExclusive(&g_codecLock);
    AddBuiltins();
    const KITCODEC* found = nullptr;
    for (int i = 0; i < g_codecCount && !found; ++i)
        if (g_codecs[i].Format == format)
            found = &g_codecs[i];
    ReleaseSRWLockExclusive(&g_codecLock);
    return found;
}

// Sets the callbacks for the calling thread. Passing null for open, read, seek or close switches
// back to real files.
KITAPI int KitRedirectIO(KITOPENPROC open, KITREADPROC read, KITWRITEPROC write,
                         KITSEEKPROC seek, KITCLOSEPROC close, void* user)
{
    t_redirect.open = open;
    t_redirect.read = read;
    t_redirect.write = write;
    t_redirect.seek = seek;
    t_redirect.close = close;
    t_redirect.user = user;
    return KIT_SUCCESS;
}

// A codec that throws fails with a code: nothing thrown inside a codec
// (out of memory or anything else) leaves the kit.
static int GuardedLoad(const KITCODEC* codec, KITIO* io, KITBITMAP* bmp)
{
    try {
        return codec->Load(io, bmp);
    } catch (const std::bad_alloc&) {
        return KIT_ERR_NOMEMORY;
    } catch (...) {
        return KIT_ERR_BADDATA;
    }
}

static int GuardedSave(const KITCODEC* codec, KITIO* io, KITBITMAP* bmp, int quality)
{
    try {
        return codec->Save(io, bmp, quality);
    } catch (const std::bad_alloc&) {
        return KIT_ERR_NOMEMORY;
    } catch (...) {
        return KIT_ERR_FILEIO;
    }
}

// Finds the codec by content, loads, then converts to the requested depth and colour order. bmp is
// cleared first without being freed, so it must not own pixels on entry. On failure nothing is
// left for the caller to free.
KITAPI int KitLoadFile(const char* name, KITBITMAP* bmp, int bitsPerPixel, int colorOrder, void*)
{
    if (!bmp)
        return KIT_ERR_INVALID;
    std::memset(bmp, 0, sizeof(*bmp));
    KITIO io;
    int rc = OpenIO(&io, name, KIT_OPEN_READ);
    if (rc != KIT_SUCCESS)
        return rc;
    io.wantBits = bitsPerPixel;
    const KITCODEC* codec = Probe(&io);
    if (!codec) {
        rc = KIT_ERR_FORMAT;
    } else {
        rc = GuardedLoad(codec, &io, bmp);
        // A codec may report success without having created a bitmap; this turns that into an
        // error before the conversion touches it.
        if (rc == KIT_SUCCESS && (!bmp->Data || bmp->StructSize != sizeof(KITBITMAP)))
            rc = KIT_ERR_BADDATA;
        if (rc == KIT_SUCCESS)
            rc = ConvertDepth(bmp, bitsPerPixel, colorOrder);
        if (rc != KIT_SUCCESS)
            KitFreeBitmap(bmp);
    }
    CloseIO(&io, false);
    return rc;
}

// Hands the picture to proc as 8-bit grey, top-down rows. A result other than KIT_SUCCESS from
// proc stops the load and is returned.
KITAPI int KitLoadFileRows(const char* name, KITROWSPROC proc, void* user)
{
    if (!proc)
        return KIT_ERR_INVALID;
    KITIO io;
    int rc = OpenIO(&io, name, KIT_OPEN_READ);
    if (rc != KIT_SUCCESS)
        return rc;
    io.wantBits = 8;
    const KITCODEC* codec = Probe(&io);
    if (!codec) {
        rc = KIT_ERR_FORMAT;
    } else if (IsKitJbig(codec)) {
        rc = JbigLoadRows(&io, proc, user);
    } else {
        KITBITMAP bmp = {};
        rc = codec->Load(&io, &bmp);
        if (rc == KIT_SUCCESS && (!bmp.Data || bmp.StructSize != sizeof(KITBITMAP)))
            rc = KIT_ERR_BADDATA;
        if (rc == KIT_SUCCESS)
            rc = ConvertDepth(&bmp, 8, KIT_ORDER_GRAY);
        if (rc == KIT_SUCCESS && bmp.RowOrder != KIT_ROWS_TOPDOWN)
            rc = KitSetRowOrder(&bmp, KIT_ROWS_TOPDOWN);
        if (rc == KIT_SUCCESS)
            rc = proc(user, &bmp, 0, 0);
        if (rc == KIT_SUCCESS)
            rc = proc(user, &bmp, 0, bmp.Height);
        if (bmp.Data)
            KitFreeBitmap(&bmp);
    }
    CloseIO(&io, false);
    return rc;
}

KITAPI int KitSaveFile(const char* name, KITBITMAP* bmp, int format, int bitsPerPixel,
                       int quality, DWORD)
{
    if (!bmp || !bmp->Data)
        return KIT_ERR_INVALID;
    // Codec, depth and conversion are all settled before the file is opened, so a request that
    // cannot be met leaves an existing file untouched.
    const KITCODEC* codec = KitFindCodec(format);
    if (!codec || !codec->Save)
        return KIT_ERR_NOCODEC;
    // A depth of 0 keeps the bitmap's own.
    int bpp = bitsPerPixel ? bitsPerPixel : bmp->BitsPerPixel;
    if (!(codec->Depths & KIT_DEPTH(bpp)))
        return KIT_ERR_DEPTH;
    KITBITMAP converted = {};
    KITBITMAP* what = bmp;
    if (bpp != bmp->BitsPerPixel) {
        if (bpp != 24 && bpp != 32)
            return KIT_ERR_DEPTH;     // fewer colours: KitColorRes with a palette first
        int rc = KitColorRes(bmp, &converted, bpp, 0, nullptr, nullptr, 0, nullptr, nullptr);
        if (rc != KIT_SUCCESS)
            return rc;
        what = &converted;
    }
    KITIO io;
    int rc = OpenIO(&io, name, KIT_OPEN_WRITE);
    if (rc == KIT_SUCCESS) {
        rc = GuardedSave(codec, &io, what, quality);
        // The stream is closed even after a failed save, and the save's error takes precedence
        // over the one from closing.
        int closed = CloseIO(&io, rc == KIT_SUCCESS);
        if (rc == KIT_SUCCESS)
            rc = closed;
        // Deleting has to wait for CloseIO, because the file was opened without sharing. It also
        // sits inside the branch for a successful open, so a file that could not be opened is not
        // removed.
        if (rc != KIT_SUCCESS && !io.redirected && name)
            DeleteFileA(name);        // no half-written file left behind
    }
    if (what == &converted)
        KitFreeBitmap(&converted);
    return rc;
}

} // extern "C"
