// The statistics library (crvUzGeneric.dll): usage counters of the
// programs, kept as decimal numbers in an ini file.
//
//   CUzStatsLog::FileName("crvstats.ini");      once, at start-up
//   CUzStatsLog::FileSection("Document Viewer");
//   CUzStatsLog::IncrementValue("TimesRun", "");  the counter goes up by one
//
// The file name goes to the platform's profile functions as it is: a bare
// name means the file of that name in the Windows folder, as for the other
// ini files of the system.  The value argument is the amount to add, in
// decimal; an empty one means 1.  A stored value that is not a decimal
// number of at most 4294967295 counts as 0; counters stop at 4294967295.
// Each read and rewrite of a counter holds a machine-wide lock, so programs
// counting at the same time lose no increment.
//
// Every call answers FALSE and changes nothing when an argument is refused:
// an empty or overlong name, a name with a line break, a section with ']',
// a key with '=' or beginning with ';' or '[', an amount that is not a
// decimal number, and counting before a file and a section are set.
#ifndef QUIRE_UZSTATSLOG_H
#define QUIRE_UZSTATSLOG_H

#include <windows.h>

#ifdef UZSTATS_BUILD
#define UZSTATS_API __declspec(dllexport)
#else
#define UZSTATS_API __declspec(dllimport)
#endif

class UZSTATS_API CUzStatsLog
{
public:
    // The file and section of every later call (process-wide).
    static BOOL FileName(LPCTSTR lpszFileName);
    static BOOL FileSection(LPCTSTR lpszSection);
    // Raises the counter lpszKey of the current section by the amount.
    static BOOL IncrementValue(LPCTSTR lpszKey, LPCTSTR lpszValue);
    // The counter as IncrementValue would read it (0 when absent or bad).
    static DWORD GetValue(LPCTSTR lpszKey);

private:
    CUzStatsLog() = delete;
};

#endif // QUIRE_UZSTATSLOG_H
