// Timing and memory measurement shared by the benchmark programs.
#pragma once

#include <windows.h>
#include <psapi.h>

// Seconds from the performance counter.
inline double Now()
{
    static LARGE_INTEGER f = {};
    if (!f.QuadPart)
        QueryPerformanceFrequency(&f);
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

// The process's private bytes now.
inline SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    return pmc.PagefileUsage;
}

// Peak private bytes while a piece of work runs, sampled by a thread: Wine's
// PeakPagefileUsage follows the current value, and the process peak could
// not be reset between phases anyway.
class PeakSampler
{
public:
    PeakSampler() = default;
    PeakSampler(const PeakSampler&) = delete;
    PeakSampler& operator=(const PeakSampler&) = delete;
    ~PeakSampler() { if (m_thread) Stop(); }

    void Start()
    {
        m_base = m_peak = PrivateBytes();
        m_stop = false;
        m_thread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }
    // The peak seen since Start (at least the value now).
    SIZE_T Stop()
    {
        m_stop = true;
        if (m_thread)
        {
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            m_thread = NULL;
        }
        SIZE_T now = PrivateBytes();
        if (now > m_peak)
            m_peak = now;
        return m_peak;
    }
    // How far the peak rose above the value at Start.
    SIZE_T Growth() const { return m_peak > m_base ? m_peak - m_base : 0; }

private:
    static DWORD WINAPI Run(void* p)
    {
        PeakSampler* s = static_cast<PeakSampler*>(p);
        while (!s->m_stop)
        {
            SIZE_T now = PrivateBytes();
            if (now > s->m_peak)
                s->m_peak = now;
            Sleep(0);
        }
        return 0;
    }
    SIZE_T m_base = 0;
    volatile SIZE_T m_peak = 0;
    volatile bool m_stop = false;
    HANDLE m_thread = NULL;
};
