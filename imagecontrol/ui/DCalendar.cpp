/*
 * Lays out a calendar by cutting one rectangle into ever smaller ones: BuildCalendar takes the
 * frame of the page's last image, SubRect divides it into bands, months and day cells, and the
 * helpers put text and rectangle objects there. Their look comes from one record, which
 * MakeCalendarRecord can prepare and which is passed down unchanged except for the alignment of
 * month titles. The date functions keep no state and decide which cell gets which day. Months
 * count from 0 throughout, days from 1.
 */
#include "DCalendar.h"
#include "DDialogIds.h"
#include "DDialogUtil.h"
#include "DLanguage.h"
#include "DObject.h"

#include <cstdio>
#include <string>

namespace {

const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

void AddCalendarText(CDPageObject* page, const std::string& text, const RECT& r,
                     const CDAttributeRecord& record)
{
    CDTextObject* t = new CDTextObject(true);
    t->SetText(text.c_str());
    int changed = 0;
    t->SetAttributes(record, changed);
    // The bounds are set after SetAttributes because a text object resizes its own box when the
    // point size or the shadow changes; set earlier, the cell's rectangle would be lost.
    t->bounds = r;
    t->attributes->transparent = 1;
    page->Insert(t, false, false);
}

void AddCalendarFrame(CDPageObject* page, const RECT& r, const CDAttributeRecord& record)
{
    CDRectObject* f = new CDRectObject;
    int changed = 0;
    f->SetAttributes(record, changed);
    f->bounds = r;
    f->attr.drawMode = R2_COPYPEN;
    f->attr.rop = SRCCOPY;
    // Set after the record is applied, so that a fill in the record cannot cover what lies under
    // the frame.
    f->attr.filled = 0;
    page->Insert(f, false, false);
}

// The first character of a text, a double-byte one whole.
std::string FirstCharacter(const std::string& s)
{
    if (s.empty()) return s;
    // A double-byte character comes back as lead byte times 256 plus trail byte, so a value above
    // 0xFF means that two bytes belong together.
    return s.substr(0, MbcsCharAt(s.c_str()) > 0xFF ? 2 : 1);
}

void WeekdayHeader(CDPageObject* page, const RECT& r, const CDAttributeRecord& record)
{
    AddCalendarFrame(page, r, record);
    for (int d = 0; d < 7; ++d)
        AddCalendarText(page, FirstCharacter(LoadResString(IDS_WEEKDAY0 + d)),
                        SubRect(r, d / 7.0, 0, (d + 1) / 7.0, 1), record);
}

void Month(CDPageObject* page, const RECT& r, long year, int month, bool showYear,
           const CDAttributeRecord& record)
{
    AddCalendarFrame(page, r, record);
    std::string title = LoadResString(IDS_MONTH0 + month);
    if (showYear) title += " " + std::to_string(year);
    CDAttributeRecord left = record;
    left.alignment = 0;
    AddCalendarText(page, title, SubRect(r, 1 / 14.0, 0, 6 / 7.0, 0.15), left);
    const double rowHeight = (1 - 0.15) / 6;
    // In a month that starts on a Wednesday the value begins at -2: columns 0 to 2 stay empty and
    // day 1 lands in column 3. Six rows are enough, since at most 6 empty cells and 31 days take
    // 37 of the 42.
    int value = FirstCellValue(year, month), length = MonthLength(year, month);
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 7; ++col, ++value) {
            if (value < 1 || value > length) continue;
            double top = 0.15 + row * rowHeight;
            AddCalendarText(page, std::to_string(value),
                            SubRect(r, col / 7.0, top, (col + 1) / 7.0, top + rowHeight), record);
        }
    }
}

}  // namespace

bool IsLeapYear(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int MonthLength(long year, int month)
{
    if (month < 0 || month > 11) return 0;
    return month == 1 && IsLeapYear(year) ? 29 : kLengths[month];
}

// January and February count with the year before, which puts the leap day at the end of the
// counted year. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5,
// a Friday.
int Weekday(long year, int month, int day)
{
    static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    long y = month < 2 ? year - 1 : year;
    return int((y + y / 4 - y / 100 + y / 400 + t[month] + day) % 7);
}

int FirstCellValue(long year, int month) { return 2 - (Weekday(year, month, 1) + 1); }

RECT SubRect(const RECT& r, double fx0, double fy0, double fx1, double fy1)
{
    double w = RectWidth(r), h = RectHeight(r);
    return RECT{LONG(r.left + w * fx0), LONG(r.top + h * fy0), LONG(r.left + w * fx1),
                LONG(r.top + h * fy1)};
}

void MakeCalendarRecord(const CDAttributeRecord& current, long size, COLORREF text,
                        COLORREF border, long shadowDist, COLORREF shadowColour,
                        CDAttributeRecord& out)
{
    out = current;
    if (size >= 0 && size <= 2) {
        LOGFONTA font;
        // A description that does not parse keeps the current font.
        if (ParseFontDescription(LoadResString(IDS_FONT_SMALL + UINT(size)).c_str(), font)) {
            out.font = font;
            // The parsed description carries its size in lfHeight; the record keeps it as a point
            // size too.
            out.pointSize = font.lfHeight;
            out.maskB = BM_ALL;
        }
    }
    out.textColour = text;
    out.lineColour = border;
    out.alignment = 2;
    out.shadowOn = shadowDist > 0 ? 1 : 0;
    // A distance of 3 gives an offset of 750.
    out.shadowOffset = shadowDist * 250;
    out.shadowDirection = 4;
    out.shadowColour = shadowColour;
    out.maskA |= AM_TEXTCOLOUR | AM_LINECOLOUR | AM_ALIGNMENT | AM_SHADOWON | AM_SHADOWOFFSET |
                 AM_SHADOWDIR | AM_SHADOWCOLOUR;
    // The mask may also have come in with the current record, so the font flag follows maskB and
    // not the size.
    if (out.maskB) out.maskA |= AM_FONT;
}

long BuildCalendar(CDPageObject* page, const CDPageObject* host, long year, bool allMonths,
                   long month, const CDAttributeRecord& record)
{
    if (!page || !host || year < 1 || year > 9999 || (!allMonths && (month < 0 || month > 11)))
        return 1;
    int images = page->CountImages();
    if (images < 1) return 1;
    page->SelectNthImage(images - 1);
    CDObject* placeholder = page->SingleSelected();
    if (!placeholder) return 1;
    // Copied before the placeholder is deleted, because the layout below still needs it. No object
    // has been removed up to this point.
    RECT frame = placeholder->bounds;
    page->Delete(placeholder);
    if (!allMonths) {
        WeekdayHeader(page, SubRect(frame, 0, 0, 1, 1 / 7.0), record);
        Month(page, SubRect(frame, 0, 1 / 7.0, 1, 1), year, int(month), true, record);
    } else {
        AddCalendarText(page, std::to_string(year), SubRect(frame, 0.4, 0, 0.6, 0.05), record);
        // Four columns by three rows: June (m = 5) goes to row 1, column 1 and spans 0.4 to 0.7 of
        // the frame's height.
        for (int m = 0; m < 12; ++m) {
            int row = m / 4, col = m % 4;
            double top = 0.1 + 0.3 * row, bottom = 0.1 + 0.3 * (row + 1);
            // The months of the first row each get their weekday header in
            // the band above them.
            if (row == 0) WeekdayHeader(page, SubRect(frame, 0.25 * col, 0.05, 0.25 * (col + 1), 0.1), record);
            Month(page, SubRect(frame, 0.25 * col, top, 0.25 * (col + 1), bottom), year, m, false, record);
        }
    }
    // The calendar is already on the page here, so a failure of this step gives 1 but does not
    // bring the placeholder back.
    return page->ReplaceLastImageWithPage(*host, true) ? 0 : 1;
}
