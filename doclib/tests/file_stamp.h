// A file's bytes and last-write time, to show that a reader of a document
// left its file exactly as it was.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace filestamp {

struct Stamp
{
    std::string bytes;
    ULONGLONG written;   // last write time, or 0 when it could not be read
};

// Sets the last write time to a fixed day in the past, so that any write
// since shows however coarse the file system's times are.
inline void Backdate(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
    SYSTEMTIME st = { 2001, 3, 0, 14, 12, 0, 0, 0 };
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    EXPECT_TRUE(SetFileTime(h, NULL, NULL, &ft));
    CloseHandle(h);
}

inline Stamp Take(const std::string& path)
{
    Stamp s;
    std::ifstream f(path.c_str(), std::ios::binary);
    std::stringstream all;
    all << f.rdbuf();
    s.bytes = all.str();
    s.written = 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        s.written = ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32)
                    | data.ftLastWriteTime.dwLowDateTime;
    return s;
}

// Backdates the file and answers its stamp.
inline Stamp Before(const std::string& path)
{
    Backdate(path);
    return Take(path);
}

inline ::testing::AssertionResult Unchanged(const std::string& path, const Stamp& before)
{
    Stamp now = Take(path);
    if (now.bytes != before.bytes)
        return ::testing::AssertionFailure()
               << path << ": bytes changed (" << before.bytes.size() << " -> "
               << now.bytes.size() << " bytes)";
    if (now.written != before.written)
        return ::testing::AssertionFailure() << path << ": written again";
    return ::testing::AssertionSuccess();
}

}  // namespace filestamp
