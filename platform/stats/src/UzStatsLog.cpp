/*
 * Keeps usage counters as text in an ini file through the Windows profile functions. The two
 * setters check a name and store it in process-wide strings guarded by a reader/writer lock.
 * Counting copies both strings out, takes a named mutex, reads the old number, adds to it and
 * writes it back. Reading a counter follows the same path without the mutex. Both names must be
 * set before either works.
 */
#include "UzStatsLog.h"

#include <cstring>
#include <string>

namespace {

const size_t kMaxName = 255;
const DWORD kMaxCount = 0xFFFFFFFF;

// Where counting goes; set once at start-up, read by every increment.
SRWLOCK g_lock = SRWLOCK_INIT;
std::string g_file;
std::string g_section;

bool PlainName(LPCTSTR s, const char* forbidden)
{
    if (s == NULL || *s == '\0')
        return false;
    // The scan stops after 256 characters, so 255 pass and anything longer is refused without
    // being read to its end.
    size_t n = strnlen(s, kMaxName + 1);
    if (n > kMaxName)
        return false;
    // Without the unsigned cast, bytes from 0x80 up could compare as negative and be refused as
    // control characters.
    for (size_t i = 0; i < n; i++)
        if ((unsigned char)s[i] < ' ' || strchr(forbidden, s[i]) != NULL)
            return false;
    return true;
}

bool ValidKey(LPCTSTR key)
{
    return PlainName(key, "=") && key[0] != ';' && key[0] != '[';
}

// A decimal number of at most kMaxCount, nothing else.
bool ParseCount(const char* s, DWORD& out)
{
    if (*s == '\0')
        return false;
    unsigned long long v = 0;
    for (; *s; s++)
    {
        if (*s < '0' || *s > '9')
            return false;
        v = v * 10 + (unsigned)(*s - '0');
        // Checked after every digit, so v is below 2^32 before each multiplication and the 64-bit
        // arithmetic cannot wrap.
        if (v > kMaxCount)
            return false;
    }
    out = (DWORD)v;
    return true;
}

bool Target(std::string& file, std::string& section)
{
    AcquireSRWLockShared(&g_lock);
    file = g_file;
    section = g_section;
    ReleaseSRWLockShared(&g_lock);
    return !file.empty() && !section.empty();
}

DWORD ReadCount(const std::string& file, const std::string& section, LPCTSTR key)
{
    char buf[32];
    GetPrivateProfileStringA(section.c_str(), key, "", buf, sizeof(buf), file.c_str());
    DWORD v = 0;
    return ParseCount(buf, v) ? v : 0;
}

// Held across the read and rewrite of a counter, by every process.
class CounterLock
{
public:
    CounterLock() : m_h(CreateMutexA(NULL, FALSE, "QuireUsageCounters")), m_owned(false)
    {
        if (m_h != NULL)
        {
            DWORD r = WaitForSingleObject(m_h, 10000);
            // An abandoned mutex, whose holder ended without releasing it, still passes to the
            // waiter, so it counts as owned and must be released.
            m_owned = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        }
    }
    ~CounterLock()
    {
        if (m_owned)
            ReleaseMutex(m_h);
        if (m_h != NULL)
            CloseHandle(m_h);
    }
    bool Owned() const { return m_owned; }

private:
    HANDLE m_h;
    bool m_owned;
};

BOOL SetName(std::string& target, LPCTSTR value, const char* forbidden)
{
    if (!PlainName(value, forbidden))
        return FALSE;
    AcquireSRWLockExclusive(&g_lock);
    target = value;
    ReleaseSRWLockExclusive(&g_lock);
    return TRUE;
}

} // namespace

BOOL CUzStatsLog::FileName(LPCTSTR lpszFileName)
{
    if (lpszFileName != NULL && strnlen(lpszFileName, MAX_PATH) >= MAX_PATH)
        return FALSE;
    return SetName(g_file, lpszFileName, "");
}

BOOL CUzStatsLog::FileSection(LPCTSTR lpszSection)
{
    return SetName(g_section, lpszSection, "]");
}

BOOL CUzStatsLog::IncrementValue(LPCTSTR lpszKey, LPCTSTR lpszValue)
{
    DWORD amount = 1;
    if (!ValidKey(lpszKey) || (lpszValue != NULL && *lpszValue != '\0' && !ParseCount(lpszValue, amount)))
        return FALSE;
    std::string file, section;
    if (!Target(file, section))
        return FALSE;
    CounterLock lock;
    if (!lock.Owned())
        return FALSE;
    DWORD v = ReadCount(file, section, lpszKey);
    // Compares with the room left because the sum itself could wrap: at 4294967290 the room is 5,
    // so adding 100 gives 4294967295.
    v = amount > kMaxCount - v ? kMaxCount : v + amount;
    char buf[16];
    wsprintfA(buf, "%lu", (unsigned long)v);
    return WritePrivateProfileStringA(section.c_str(), lpszKey, buf, file.c_str());
}

DWORD CUzStatsLog::GetValue(LPCTSTR lpszKey)
{
    std::string file, section;
    if (!ValidKey(lpszKey) || !Target(file, section))
        return 0;
    return ReadCount(file, section, lpszKey);
}
