// Bulk row work split across a few threads that live for one operation
// (one page decoded or saved): Run(first, count, job) calls job(begin, end)
// on disjoint row ranges that cover [first, first + count), returns when
// all are done, and keeps the threads for the next Run.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

class CParallelRows
{
public:
    // Up to `threads` threads in all, the caller's among them.
    // More than eight seldom pays for a page: the rows are memory-bound.
    explicit CParallelRows(int threads) : m_nWanted(threads < 1 ? 1 : threads > 8 ? 8 : threads) {}
    ~CParallelRows()
    {
        AcquireSRWLockExclusive(&m_lock);
        m_bQuit = true;
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_wake);
        for (HANDLE t : m_threads)
        {
            WaitForSingleObject(t, INFINITE);
            CloseHandle(t);
        }
    }
    CParallelRows(const CParallelRows&) = delete;
    CParallelRows& operator=(const CParallelRows&) = delete;

    void Run(int first, int count, const std::function<void(int, int)>& job)
    {
        const int parts = count < m_nWanted * 8 ? 1 : m_nWanted;
        if (parts > 1 && (int)m_threads.size() + 1 < parts)
            Start(parts - 1);
        const int n = (int)m_threads.size() + 1 < parts ? (int)m_threads.size() + 1 : parts;
        if (n <= 1)
        {
            job(first, first + count);
            return;
        }
        AcquireSRWLockExclusive(&m_lock);
        m_pJob = &job;
        m_nFirst = first;
        m_nCount = count;
        m_nParts = n;
        m_nPending = n - 1;
        ++m_nRound;
        ReleaseSRWLockExclusive(&m_lock);
        WakeAllConditionVariable(&m_wake);
        Part(0);
        AcquireSRWLockExclusive(&m_lock);
        while (m_nPending != 0)
            SleepConditionVariableSRW(&m_done, &m_lock, INFINITE, 0);
        m_pJob = nullptr;
        ReleaseSRWLockExclusive(&m_lock);
    }

private:
    void Part(int i)
    {
        const int b = m_nFirst + (int)((long long)m_nCount * i / m_nParts);
        const int e = m_nFirst + (int)((long long)m_nCount * (i + 1) / m_nParts);
        (*m_pJob)(b, e);
    }
    void Start(int helpers)
    {
        m_threads.reserve((size_t)helpers);
        while ((int)m_threads.size() < helpers)
        {
            // Small stacks: the jobs need little, and every thread's stack
            // counts against the page's memory.
            HANDLE t = CreateThread(NULL, 128 * 1024, Entry, this,
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
            if (t == NULL)
                return;   // fewer threads: the work is only split less
            m_threads.push_back(t);
        }
    }
    static DWORD WINAPI Entry(void* p)
    {
        CParallelRows* self = static_cast<CParallelRows*>(p);
        AcquireSRWLockExclusive(&self->m_lock);
        const int index = ++self->m_nStarted;
        ReleaseSRWLockExclusive(&self->m_lock);
        self->Loop(index);
        return 0;
    }
    void Loop(int index)
    {
        unsigned seen = 0;
        AcquireSRWLockExclusive(&m_lock);
        for (;;)
        {
            while (!m_bQuit && m_nRound == seen)
                SleepConditionVariableSRW(&m_wake, &m_lock, INFINITE, 0);
            if (m_bQuit)
                break;
            seen = m_nRound;
            if (index >= m_nParts)
                continue;
            ReleaseSRWLockExclusive(&m_lock);
            Part(index);
            AcquireSRWLockExclusive(&m_lock);
            if (--m_nPending == 0)
                WakeConditionVariable(&m_done);
        }
        ReleaseSRWLockExclusive(&m_lock);
    }

    int m_nWanted;
    std::vector<HANDLE> m_threads;
    int m_nStarted = 0;
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_wake = CONDITION_VARIABLE_INIT, m_done = CONDITION_VARIABLE_INIT;
    const std::function<void(int, int)>* m_pJob = nullptr;
    int m_nFirst = 0, m_nCount = 0, m_nParts = 1, m_nPending = 0;
    unsigned m_nRound = 0;
    bool m_bQuit = false;
};
