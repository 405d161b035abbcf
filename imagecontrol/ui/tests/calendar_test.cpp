// Calendars built from page objects: the Gregorian grid, the objects a
// month and a year make, their attributes, and pages that cannot take one.
#include "uifixtures.h"
#include "DCalendar.h"

namespace {

// A page with a picture frame (left) and the calendar's placeholder (right).
CDPageObject* TemplatePage()
{
    // The order of the two images matters to the tests: the first is the picture's place, and
    // deleting children[0] leaves a page with the calendar's placeholder alone.
    CDPageObject* page = NewPage(100000, 50000);
    page->Insert(NewImage(0, 0, 40000, 40000), false, false);
    page->Insert(NewImage(50000, 0, 99000, 49000), false, false);
    return page;
}

CDPageObject* HostPage()
{
    CDPageObject* host = NewPage(20000, 20000);
    host->Insert(NewRect(0, 0, 20000, 20000, true, RGB(0, 200, 0)), false, false);
    return host;
}

// Keeps the order of the page's children, by which the tests index titles and days. The pointers
// still belong to the page and end with it.
std::vector<CDTextObject*> Texts(CDPageObject* page)
{
    std::vector<CDTextObject*> out;
    for (CDObject* o : page->children)
        if (o->IsText()) out.push_back(static_cast<CDTextObject*>(o));
    return out;
}

int CountOfType(CDPageObject* page, int type)
{
    int n = 0;
    for (CDObject* o : page->children) n += o->GetType() == type;
    return n;
}

// Gives the record for the calendar's texts from a default one. The shadow is in points, so 3
// becomes an offset of 750 page units, and size 1 stands for 14 points.
CDAttributeRecord Record(long shadow = 0, long size = 1)
{
    CDAttributeRecord current, out;
    MakeDefaultRecord(current, false);
    MakeCalendarRecord(current, size, RGB(0, 0, 128), RGB(128, 0, 0), shadow, RGB(9, 9, 9), out);
    return out;
}

}  // namespace

// Months count from 0, so 1 is February. The first cell's value is the day number that falls on
// the Sunday of the first row: 1 if the month starts on a Sunday, 0 on a Monday, -5 on a Saturday.
// 1900 and 2100 have 28 days in February but 2000 has 29, by the century rule.
TEST(Calendar, GregorianMonths)
{
    struct Case { long year; int month; int length; int firstCell; } cases[] = {
        {2000, 1, 29, -1},  // Tuesday, 1 February 2000
        {2100, 1, 28, 0},   // Monday
        {1900, 1, 28, -3},  // Thursday
        {2024, 1, 29, -3},  // Thursday
        {2023, 9, 31, 1},   // Sunday, 1 October 2023
        {2023, 3, 30, -5},  // Saturday, 1 April 2023
        {1, 0, 31, 0},      // Monday, 1 January of year 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.length, MonthLength(c.year, c.month)) << c.year << "/" << c.month;
        EXPECT_EQ(c.firstCell, FirstCellValue(c.year, c.month)) << c.year << "/" << c.month;
    }
    // Months run from 0 to 11; 12 has no length and gives 0.
    EXPECT_EQ(0, MonthLength(2000, 12));
    // Weekdays count from Sunday as 0, so Saturday, 1 April 2023, is 6.
    EXPECT_EQ(6, Weekday(2023, 3, 1));
    // Fractions of a unit are cut, not rounded: the right edge is 10 + 6/7 of 100 = 95.7 and
    // becomes 95, the top is 20 + 10.5 and becomes 30.
    RECT r = SubRect(R(10, 20, 110, 90), 1 / 7.0, 0.15, 6 / 7.0, 1);
    EXPECT_TRUE(SameRect(R(24, 30, 95, 90), r));
}

TEST(Calendar, OneMonthFillsThePlaceholderAndTheHostPageTakesThePicture)
{
    ComInit com;
    LanguageLibrary lang;
    CDPageObject* page = TemplatePage();
    CDPageObject* host = HostPage();
    EXPECT_EQ(0, BuildCalendar(page, host, 2000, false, 1, Record()));
    // Header: a frame and seven letters; the month: a frame, its title, 29 days;
    // the host's rectangle at the front, in the picture's place.
    EXPECT_EQ(0, page->CountImages());
    EXPECT_EQ(3, CountOfType(page, DOT_RECT));
    std::vector<CDTextObject*> texts = Texts(page);
    ASSERT_EQ(7u + 1 + 29, texts.size());
    const char* letters = "SMTWTFS";
    for (int d = 0; d < 7; ++d) EXPECT_EQ(std::string(1, letters[d]), texts[d]->text);
    EXPECT_STREQ("February 2000", texts[7]->text);
    EXPECT_EQ(0, texts[7]->attributes->alignment);
    EXPECT_STREQ("1", texts[8]->text);
    EXPECT_STREQ("29", texts.back()->text);
    EXPECT_EQ(2, texts[8]->attributes->alignment);
    EXPECT_EQ(RGB(0, 0, 128), texts[8]->attributes->textColour);
    EXPECT_EQ(1, texts[8]->attributes->transparent);
    EXPECT_EQ(14, texts[8]->attributes->pointSize);
    EXPECT_EQ(DOT_RECT, page->children[0]->GetType());
    // The host's rectangle, 20000 units square on its own page, is stretched to the picture's
    // 40000.
    EXPECT_TRUE(SameRect(R(0, 0, 40000, 40000), page->children[0]->bounds));
    // 1 February 2000 is a Tuesday: third column of the first row below the title.
    RECT month = SubRect(R(50000, 0, 99000, 49000), 0, 1 / 7.0, 1, 1);
    // The title takes 15 % of the month's height; six rows of weeks share the other 85 %, however
    // many the month needs.
    double rowH = 0.85 / 6;
    EXPECT_TRUE(SameRect(SubRect(month, 2 / 7.0, 0.15, 3 / 7.0, 0.15 + rowH), texts[8]->bounds));
    for (CDObject* o : page->children) {
        EXPECT_FALSE(o->Selected());
        if (o->GetType() == DOT_RECT && o != page->children[0]) {
            const CDVectorObject* v = static_cast<CDVectorObject*>(o);
            EXPECT_EQ(0, v->attr.filled);
            EXPECT_EQ(R2_COPYPEN, v->attr.drawMode);
            EXPECT_EQ(RGB(128, 0, 0), v->attr.lineColour);
        }
    }
    // The host page stays the caller's after the build and is deleted apart from the page.
    delete host;
    delete page;
}

TEST(Calendar, MonthsStartingOnSundayAndOnSaturday)
{
    ComInit com;
    LanguageLibrary lang;
    // October 2023 starts in column 0, so its 31st is cell 30 and falls in row 30 / 7 = 4. April
    // starts in column 6, so its 30th is cell 35 and needs row 5, the last of the six.
    struct Case { int month; int column; int lastRow; } cases[] = {{9, 0, 4}, {3, 6, 5}};
    for (const Case& c : cases) {
        CDPageObject* page = TemplatePage();
        CDPageObject* host = HostPage();
        ASSERT_EQ(0, BuildCalendar(page, host, 2023, false, c.month, Record()));
        std::vector<CDTextObject*> texts = Texts(page);
        RECT month = SubRect(R(50000, 0, 99000, 49000), 0, 1 / 7.0, 1, 1);
        double rowH = 0.85 / 6;
        EXPECT_TRUE(SameRect(SubRect(month, c.column / 7.0, 0.15, (c.column + 1) / 7.0, 0.15 + rowH),
                             texts[8]->bounds)) << c.month;
        double top = 0.15 + c.lastRow * rowH;
        EXPECT_EQ(SubRect(month, 0, top, 1, top + rowH).top, texts.back()->bounds.top) << c.month;
        delete host;
        delete page;
    }
}

TEST(Calendar, AWholeYear)
{
    ComInit com;
    LanguageLibrary lang;
    CDPageObject* page = TemplatePage();
    CDPageObject* host = HostPage();
    // The month is ignored for a whole year: 77 is accepted here, while a single month beyond 11
    // is refused.
    EXPECT_EQ(0, BuildCalendar(page, host, 2024, true, 77, Record(3)));
    std::vector<CDTextObject*> texts = Texts(page);
    // The year, four weekday headers over the first row, twelve titles, 366 days.
    EXPECT_EQ(1u + 4 * 7 + 12 + 366, texts.size());
    // Four header frames, twelve month frames and the host's rectangle.
    EXPECT_EQ(4 + 12 + 1, CountOfType(page, DOT_RECT));
    EXPECT_STREQ("2024", texts[0]->text);
    int titles = 0;
    for (CDTextObject* t : texts) {
        // Compares the whole text, so a title such as "January 2024" would not be counted.
        titles += std::string(t->text) == "January" || std::string(t->text) == "December";
        EXPECT_EQ(1, t->attributes->shadowOn);
        EXPECT_EQ(750, t->attributes->shadowOffset);
        EXPECT_EQ(4, t->attributes->shadowDirection);
        EXPECT_EQ(RGB(9, 9, 9), t->attributes->shadowColour);
    }
    EXPECT_EQ(2, titles) << "titles of a year are shown without the year";
    delete host;
    delete page;
}

TEST(Calendar, RecordFontBySizeAndNoShadowAtDistanceZero)
{
    LanguageLibrary lang;
    // A zero in point or weight means that the current record's value has to stay, which is the
    // case for size 7, outside the known 0 to 2.
    struct Case { long size; LONG point; LONG weight; } cases[] = {{0, 10, 400}, {1, 14, 400}, {2, 20, 700}, {7, 0, 0}};
    CDAttributeRecord current;
    MakeDefaultRecord(current, false);
    for (const Case& c : cases) {
        CDAttributeRecord r;
        MakeCalendarRecord(current, c.size, 0, 0, 0, 0, r);
        EXPECT_EQ(c.point ? c.point : current.pointSize, r.pointSize) << c.size;
        EXPECT_EQ(c.weight ? c.weight : current.font.lfWeight, r.font.lfWeight) << c.size;
        EXPECT_EQ(0, r.shadowOn);
        EXPECT_EQ(0, r.shadowOffset);
        EXPECT_EQ(2, r.alignment);
    }
}

TEST(Calendar, PagesAndDatesThatCannotTakeOne)
{
    ComInit com;
    LanguageLibrary lang;
    CDPageObject* host = HostPage();
    CDPageObject* empty = NewPage();
    empty->Insert(NewRect(0, 0, 100, 100), false, false);
    // Without an image there is no place for a calendar; the call returns 1 and the page keeps its
    // one rectangle.
    EXPECT_EQ(1, BuildCalendar(empty, host, 2024, false, 0, Record()));
    EXPECT_EQ(1u, empty->children.size());
    for (long month : {-1L, 12L, 100000L}) {
        CDPageObject* page = TemplatePage();
        EXPECT_EQ(1, BuildCalendar(page, host, 2024, false, month, Record())) << month;
        EXPECT_EQ(2u, page->children.size());
        delete page;
    }
    CDPageObject* page = TemplatePage();
    // Year 0 and a null host are both refused before anything is changed, so one page serves for
    // both calls and still has its two images.
    EXPECT_EQ(1, BuildCalendar(page, host, 0, true, 0, Record()));
    EXPECT_EQ(1, BuildCalendar(page, nullptr, 2024, true, 0, Record()));
    EXPECT_EQ(2u, page->children.size());
    // Only the calendar's placeholder: the calendar is laid, but no image is
    // left for the host's page.
    page->Delete(page->children[0]);
    // Here 1 does not mean an unchanged page: the one image went to the calendar, and the failure
    // came after it.
    EXPECT_EQ(1, BuildCalendar(page, host, 2024, false, 5, Record()));
    EXPECT_EQ(0, page->CountImages());
    delete page;
    delete empty;
    delete host;
}
