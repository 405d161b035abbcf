// String and number tables read from the current resource module (this
// program's own resources, restables_test.rc).
#include <gtest/gtest.h>
#include <ClassLib.h>

namespace {

TEST(StringTables, AppendTheRangeWithMissingStringsEmpty)
{
    CStringArray array;
    array.Add("kept");
    // Both ends count: 3, 4 and 5 give three entries. String 4 is missing but keeps its place as
    // an empty one, and the result leaves out "kept".
    EXPECT_EQ(LoadStringArray(3, 5, &array), 3);
    ASSERT_EQ(array.GetSize(), 4);
    EXPECT_STREQ(array[0], "kept");
    EXPECT_STREQ(array[1], "three");
    EXPECT_STREQ(array[2], "");
    EXPECT_STREQ(array[3], "five");

    EXPECT_EQ(LoadStringArray(5, 3, &array), 0);   // an empty range
    EXPECT_EQ(array.GetSize(), 4);
    EXPECT_EQ(LoadStringArray(5, &array), 1);
    EXPECT_STREQ(array[4], "five");
    EXPECT_EQ(LoadStringArray(13, &array), 1);     // missing: one empty string
    EXPECT_STREQ(array[5], "");
    EXPECT_EQ(LoadStringArray(3, 5, NULL), 0);
}

TEST(StringTables, NumbersFromStrings)
{
    // The default stands in only for an empty or missing string: 4 gives 9 and 13 gives -5. String
    // 3 is "three", text without a number, and gives 0 despite its default of 9.
    const struct { UINT id; int def, expected; } cases[] = {
        {10, -1, 12}, {11, 0, -40}, {12, 0, 7}, {3, 9, 0}, {4, 9, 9}, {13, -5, -5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetIntFromResStr(c.id, c.def), c.expected) << c.id;
}

TEST(NumberTables, ReadHexadecimalStringsUpToTheEmptyOne)
{
    const struct { UINT id; std::vector<DWORD> expected; } cases[] = {
        {100, {0xFF, 0x10, 0xFFFFFFFF, 0x1F}},
        {101, {}},
        {102, {1, 2}},        // ends with the resource
        {103, {0, 0xA, 7}},   // no number reads as 0
        {104, {}},            // missing
    };
    for (const auto& c : cases)
    {
        CDWordArray array;
        // An entry already present shows that loading appends: for 100 the result is 4 while the
        // size becomes 5.
        array.Add(0x5A5A);
        EXPECT_EQ(LoadDWordArray(c.id, &array), (int)c.expected.size()) << c.id;
        // Stops the test here on a wrong size, since the loop below indexes up to the expected
        // count.
        ASSERT_EQ(array.GetSize(), (INT_PTR)c.expected.size() + 1) << c.id;
        EXPECT_EQ(array[0], 0x5A5Au);
        // Shifted by one to pass over the entry added beforehand.
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(array[(INT_PTR)i + 1], c.expected[i]) << c.id << "[" << i << "]";
    }
    EXPECT_EQ(LoadDWordArray(100, NULL), 0);
}

} // namespace
