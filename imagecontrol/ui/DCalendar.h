// Calendars built from ordinary page objects: a month, or a whole year, of
// text and rectangle objects laid into the frame of a placeholder image.
#pragma once

#include <windows.h>
#include "DAttributeRecord.h"

class CDPageObject;

// Gregorian calendar: the weekday of a date (0 Sunday .. 6 Saturday) and
// the length of a month (0 January .. 11 December).
int Weekday(long year, int month, int day);
bool IsLeapYear(long year);
int MonthLength(long year, int month);
// The value of the first cell of a month's grid (1 when it starts on a
// Sunday, -5 when on a Saturday).
int FirstCellValue(long year, int month);

// (left + width * fx0, top + height * fy0, ...), each truncated.
RECT SubRect(const RECT& r, double fx0, double fy0, double fx1, double fy1);

// The record calendar texts and frames are made with: the current record
// with the font of the given size (0, 1 or 2: strings 1001 to 1003; any
// other size keeps the font), the colours and the shadow.
void MakeCalendarRecord(const CDAttributeRecord& current, long size, COLORREF text,
                        COLORREF border, long shadowDist, COLORREF shadowColour,
                        CDAttributeRecord& out);

// Fills the frame of the page's last image with a calendar (the image is
// deleted) and puts `host` into the page's last image at the front.
// 0 when that succeeded, 1 otherwise. A page without an image, a month
// outside 0..11 (for a single month) or a year outside 1..9999 changes
// nothing and gives 1.
long BuildCalendar(CDPageObject* page, const CDPageObject* host, long year, bool allMonths,
                   long month, const CDAttributeRecord& record);
