// CString: buffer sharing, formatting, comparison, trimming, buffers.
#include <afx.h>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(CStringSharing, CopiesShareTextUntilWritten)
{
    CString a("interned");
    CString b(a);
    CString c;
    c = b;
    const char* p = a;
    EXPECT_EQ(p, (const char*)b);
    EXPECT_EQ(p, (const char*)c);
    // Construction and assignment share instead of copying, so a, b and c point at one buffer and
    // its count is 3.
    EXPECT_EQ(3, a.GetData()->nRefs);

    c += "!";                          // the writer gets its own buffer
    EXPECT_NE(p, (const char*)c);
    EXPECT_STREQ("interned!", c);
    EXPECT_EQ(p, (const char*)a);      // the others keep theirs
    EXPECT_STREQ("interned", b);

    b.SetAt(0, 'I');
    EXPECT_NE(p, (const char*)b);
    EXPECT_STREQ("Interned", b);
    EXPECT_STREQ("interned", a);
    // The count went from 3 to 2 when c was written and to 1 when b was, so a is now the sole
    // owner.
    EXPECT_EQ(1, a.GetData()->nRefs);
}

TEST(CStringSharing, ReadOnlyOperationsKeepSharing)
{
    CString a("  name  ");
    CString b(a);
    CString untouched("name");
    CString c(untouched);
    c.TrimLeft();                      // nothing to trim: still shared
    c.TrimRight();
    // A search without a match has to leave the shared buffer alone too, as "name" holds no 'x'.
    c.Replace('x', 'y');
    EXPECT_EQ((const char*)untouched, (const char*)c);
    b.Trim();                          // something to trim: copied first
    EXPECT_STREQ("name", b);
    EXPECT_STREQ("  name  ", a);
}

TEST(CStringSharing, EmptyStringsShareOneBuffer)
{
    CString a, b("");
    CString c("x");
    c.Empty();
    EXPECT_EQ((const char*)a, (const char*)b);
    EXPECT_EQ((const char*)a, (const char*)c);
    EXPECT_EQ((const char*)a, (const char*)afxEmptyString);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(0, c.GetLength());
}

TEST(CStringSharing, LockedBufferIsNotShared)
{
    CString a("locked");
    // While p is out for writing, a copy must take its own text, or writes through p would show up
    // in it. After UnlockBuffer the same buffer may be shared again, as c shows.
    char* p = a.LockBuffer();
    CString b(a);
    EXPECT_NE(p, (const char*)b);
    EXPECT_STREQ("locked", b);
    a.UnlockBuffer();
    CString c(a);
    EXPECT_EQ(p, (const char*)c);
}

TEST(CStringOps, ConcatenationIncludingSelf)
{
    CString s("ab");
    s += s;
    EXPECT_STREQ("abab", s);
    // The source points into the string's own buffer: s is "abab", so s + 2 is "ab". The old text
    // must stay readable until it has been appended, even if the buffer has to grow.
    s += (const char*)s + 2;           // a piece of itself
    EXPECT_STREQ("ababab", s);
    s += 'c';
    EXPECT_STREQ("abababc", s);
    EXPECT_STREQ("x-abababc", "x-" + s);
    EXPECT_STREQ("abababc!", s + '!');
    EXPECT_STREQ("abababcabababc", s + s);

    CString big;
    // Appending one character at a time makes the buffer outgrow itself on the way to 20000, so
    // text lost in a move would show in the final comparison.
    for (int i = 0; i < 20000; i++)
        big += 'z';
    EXPECT_EQ(20000, big.GetLength());
    EXPECT_EQ(std::string(20000, 'z'), (const char*)big);
}

TEST(CStringOps, Format)
{
    CString s;
    // Written as a subtraction because 2147483648 does not fit a 32-bit long before the minus sign
    // is applied.
    s.Format("%ld", -2147483647L - 1);
    EXPECT_STREQ("-2147483648", s);
    // 4294967295 has all 32 bits set, which is -1 as an int and stays -1 when converted to long.
    s.Format("%ld", (long)(int)4294967295u);
    EXPECT_STREQ("-1", s);
    // 3.14159 becomes "3.14" with two decimals, four characters, so the width of 5 adds one
    // leading space.
    s.Format("%s=%d [%5.2f] %c%%", "x", 42, 3.14159, 'q');
    EXPECT_STREQ("x=42 [ 3.14] q%", s);
    s.Format("");
    EXPECT_TRUE(s.IsEmpty());

    std::string longText(5000, 'w');
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(5002, s.GetLength());

    CString self("abc");
    self.Format("%s%s", (const char*)self, (const char*)self);   // argument is the target
    EXPECT_STREQ("abcabc", self);
}

TEST(CStringOps, Comparisons)
{
    CString s("Attribute");
    EXPECT_EQ(0, s.Compare("Attribute"));
    EXPECT_LT(s.Compare("attribute"), 0);
    EXPECT_EQ(0, s.CompareNoCase("ATTRIBUTE"));
    EXPECT_EQ(0, s.CompareNoCase("attribute"));
    // A string that ends first sorts first: the nine letters match, then s has no counterpart for
    // the final 's'.
    EXPECT_LT(s.CompareNoCase("attributes"), 0);
    EXPECT_GT(s.CompareNoCase("ATTR"), 0);
    EXPECT_EQ(0, CString("").CompareNoCase(""));
    EXPECT_TRUE(s == "Attribute");
    EXPECT_TRUE("Attribute" == s);
    EXPECT_TRUE(s != CString("attribute"));
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("b") > "a");
    EXPECT_TRUE(CString("a") <= "a");
}

TEST(CStringOps, Trimming)
{
    struct Case { const char* in; const char* left; const char* right; const char* both; };
    const Case cases[] = {
        { "  a b \t\r\n", "a b \t\r\n", "  a b", "a b" },
        { "", "", "", "" },
        { " \t\n ", "", "", "" },
        { "x", "x", "x", "x" },
        { "\xe9t\xe9 ", "\xe9t\xe9 ", "\xe9t\xe9", "\xe9t\xe9" },   // 0xE9 is a letter, not space
    };
    for (const Case& c : cases)
    {
        // Trimming works in place, so each variant needs its own copy of the input.
        CString l(c.in), r(c.in), b(c.in);
        l.TrimLeft();
        r.TrimRight();
        b.Trim();
        EXPECT_STREQ(c.left, l) << c.in;
        EXPECT_STREQ(c.right, r) << c.in;
        EXPECT_STREQ(c.both, b) << c.in;
        // EXPECT_STREQ stops at the terminator, so the stored length is checked separately.
        EXPECT_EQ((int)strlen(c.both), b.GetLength());
    }
    CString t("xx-value-xy");
    t.TrimLeft('x');
    // The argument is a set of characters, not a suffix. From the end 'y' and 'x' are removed, and
    // '-' ends the trimming.
    t.TrimRight("yx");
    EXPECT_STREQ("-value-", t);
}

TEST(CStringOps, ExtractionAndSearch)
{
    CString s("path/to/file.xml");
    EXPECT_STREQ("path", s.Left(4));
    EXPECT_STREQ("xml", s.Right(3));
    EXPECT_STREQ("to", s.Mid(5, 2));
    EXPECT_STREQ("file.xml", s.Mid(8));
    EXPECT_STREQ("", s.Mid(100));
    EXPECT_STREQ("", s.Mid(3, -1));
    EXPECT_STREQ(s, s.Left(1000));
    EXPECT_STREQ("", s.Right(-2));
    EXPECT_EQ(4, s.Find('/'));
    // The second argument is where the search starts, but the result still counts from the
    // beginning of the string: 7, not 2.
    EXPECT_EQ(7, s.Find('/', 5));
    EXPECT_EQ(-1, s.Find('/', 8));
    EXPECT_EQ(-1, s.Find('/', 1000));
    EXPECT_EQ(7, s.ReverseFind('/'));
    EXPECT_EQ(8, s.Find("file"));
    EXPECT_EQ(-1, s.Find("FILE"));
    // The earliest position of either character wins: '.' is at 12 and 'x' at 13.
    EXPECT_EQ(12, s.FindOneOf(".x"));
    EXPECT_STREQ("path", s.SpanExcluding("/"));
    EXPECT_STREQ("pat", s.SpanIncluding("apt"));
}

TEST(CStringOps, Modification)
{
    CString s("a-b-c");
    EXPECT_EQ(2, s.Replace('-', '+'));
    EXPECT_STREQ("a+b+c", s);
    // Here the replacement is longer than the match, so the text grows from 5 to 7 characters.
    EXPECT_EQ(2, s.Replace("+", "<>"));
    EXPECT_STREQ("a<>b<>c", s);
    EXPECT_EQ(0, s.Replace("zz", "y"));
    EXPECT_EQ(2, s.Replace("<>", ""));
    EXPECT_STREQ("abc", s);
    EXPECT_EQ(4, s.Insert(1, 'X'));
    EXPECT_STREQ("aXbc", s);
    // An index past the end appends. Insert returns the new length, 4 + 2 = 6.
    EXPECT_EQ(6, s.Insert(100, "YZ"));
    EXPECT_STREQ("aXbcYZ", s);
    // Delete returns the length that remains: 6 - 3 = 3.
    EXPECT_EQ(3, s.Delete(1, 3));
    EXPECT_STREQ("aYZ", s);
    EXPECT_EQ(3, s.Delete(10));
    s.MakeUpper();
    EXPECT_STREQ("AYZ", s);
    s.MakeLower();
    EXPECT_STREQ("ayz", s);
    s.MakeReverse();
    EXPECT_STREQ("zya", s);
    EXPECT_EQ(1, s.Remove('y'));
    EXPECT_STREQ("za", s);
    EXPECT_EQ(5, CString('x', 5).GetLength());
    CString w(L"wide \x00e9");
    EXPECT_STREQ("wide \xe9", w);
}

TEST(CStringBuffer, GetBufferReleaseBuffer)
{
    CString s("shared");
    CString other(s);
    char* p = s.GetBuffer(20);
    EXPECT_NE((const char*)other, p);         // writing through it never touches copies
    EXPECT_STREQ("shared", p);
    strcpy(p, "written text");
    // Without an argument the length is found from the terminator that strcpy wrote, giving 12.
    s.ReleaseBuffer();
    EXPECT_EQ(12, s.GetLength());
    EXPECT_STREQ("written text", s);
    EXPECT_STREQ("shared", other);

    p = s.GetBuffer(0);
    p[3] = '\0';
    s.ReleaseBuffer(-1);
    EXPECT_STREQ("wri", s);

    p = s.GetBufferSetLength(5);
    memcpy(p, "12345", 5);
    // memcpy wrote no terminator, so the length is passed in, and only the first two of the five
    // characters are kept.
    s.ReleaseBuffer(2);
    EXPECT_STREQ("12", s);

    // a length past the buffer is taken up to the buffer's end, never beyond
    CString t;
    p = t.GetBuffer(4);
    memcpy(p, "abcd", 4);
    t.ReleaseBuffer(1000);
    EXPECT_EQ(4, t.GetLength());
    EXPECT_STREQ("abcd", t);
    t.FreeExtra();
    EXPECT_STREQ("abcd", t);
}

TEST(CStringBuffer, ImpossibleBufferThrowsMemoryException)
{
    CString s("keep");
    bool bCaught = false;
    try
    {
        // This size is just 15 below the largest int, so adding any bookkeeping bytes must not
        // wrap round to a small allocation.
        s.GetBuffer(0x7FFFFFF0);
    }
    catch (CMemoryException* e)
    {
        bCaught = true;
        // Framework exceptions are caught by pointer and released with Delete(), which frees the
        // object only if it was allocated for the throw.
        e->Delete();
    }
    EXPECT_TRUE(bCaught);
    EXPECT_STREQ("keep", s);   // the string is left as it was
}

} // namespace
