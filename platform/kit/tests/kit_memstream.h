// An in-memory stream behind the kit's input and output redirection, for
// tests: counts opens and closes and can fail writes past a given size.
#pragma once

#include "quirekit.h"

#include <cstring>
#include <vector>

struct MemStream {
    std::vector<BYTE> data;
    size_t pos = 0;
    int opens = 0, closes = 0;
    // Highest end position a write may reach; the default, the largest size_t, never fails one.
    size_t failWritesAfter = (size_t)-1;
};

inline int __cdecl MemOpen(const char*, int mode, int, void* user)
{
    // The name is ignored, so every open sees the same bytes. Only write mode clears them, which
    // lets a test save and then load back.
    auto* s = static_cast<MemStream*>(user);
    ++s->opens;
    s->pos = 0;
    if (mode == KIT_OPEN_WRITE)
        s->data.clear();
    return 317;
}
inline int __cdecl MemRead(int, void* buf, int count, void* user)
{
    auto* s = static_cast<MemStream*>(user);
    // Clamps to what is left: with 10 bytes and pos 8, a request for 5 returns 2, and at or past
    // the end 0.
    size_t n = std::min((size_t)count, s->data.size() - std::min(s->pos, s->data.size()));
    std::memcpy(buf, s->data.data() + s->pos, n);
    s->pos += n;
    return (int)n;
}
inline int __cdecl MemWrite(int, const void* buf, int count, void* user)
{
    auto* s = static_cast<MemStream*>(user);
    // A refused write changes neither data nor pos.
    if (s->pos + count > s->failWritesAfter)
        return -1;
    if (s->pos + count > s->data.size())
        s->data.resize(s->pos + count);
    std::memcpy(s->data.data() + s->pos, buf, count);
    s->pos += count;
    return count;
}
inline int __cdecl MemSeek(int, long off, int origin, void* user)
{
    auto* s = static_cast<MemStream*>(user);
    long base = origin == KIT_SEEK_SET ? 0 : origin == KIT_SEEK_CUR ? (long)s->pos : (long)s->data.size();
    if (base + off < 0)
        return -1;
    // Positions past the end are allowed; a later write fills the gap with zeros.
    s->pos = base + off;
    return (int)s->pos;
}
inline int __cdecl MemClose(int, void* user)
{
    ++static_cast<MemStream*>(user)->closes;
    return 0;
}

// The stream must outlive this object, as its address is handed to the kit until the destructor
// passes nulls.
struct Redirect {
    explicit Redirect(MemStream& s) { KitRedirectIO(MemOpen, MemRead, MemWrite, MemSeek, MemClose, &s); }
    ~Redirect() { KitRedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }
};
