/*
 * Checks the list that pairs names with pointers: entries keep the order they were added in, and
 * lookups ignore case and return the first match. Each name is stored as its own copy, the
 * pointed-to values are never touched, and any index outside 0..Count()-1 throws
 * std::out_of_range.
 */
#include "foundation/AsciiStringPointerVector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

TEST(AsciiStringPointerVector, KeepsOrderFindsFirstIgnoringCaseAndLeavesItemsAlone)
{
    int a = 1, b = 2, c = 3;
    CAsciiStringPointerVector vec;
    EXPECT_EQ(vec.IndexOf("x"), -1);
    vec.Add("Alpha", &a);
    vec.Add("beta", &b);
    vec.Add("ALPHA", &c);
    ASSERT_EQ(vec.Count(), 3);
    // Both "Alpha" and "ALPHA" match, and the lookup returns the earlier one, index 0, not 2.
    EXPECT_EQ(vec.IndexOf("alpha"), 0);
    EXPECT_EQ(vec.IndexOf("BETA"), 1);
    EXPECT_EQ(vec.IndexOf("gamma"), -1);
    EXPECT_STREQ(vec.Item(2), "ALPHA");
    EXPECT_EQ(vec.Pointer(1), &b);
    // SetPointer replaces only the stored pointer, so b keeps its value 2.
    vec.SetPointer(1, &c);
    EXPECT_EQ(vec.Pointer(1), &c);
    EXPECT_EQ(b, 2);

    // The name is a copy: the caller's buffer may change afterwards.
    char szName[] = "temp";
    vec.Add(szName, nullptr);
    std::strcpy(szName, "xxxx");
    EXPECT_STREQ(vec.Item(3), "temp");

    vec.Clear();
    EXPECT_EQ(vec.Count(), 0);
    EXPECT_EQ(vec.IndexOf("alpha"), -1);
    // Clear drops the entries but leaves a, b and c at 1, 2 and 3, so their sum is still 6.
    EXPECT_EQ(a + b + c, 6);
    // After Clear, indexes start again from 0.
    vec.Add("beta", &a);
    EXPECT_EQ(vec.IndexOf("Beta"), 0);
}

TEST(AsciiStringPointerVector, BadIndexThrowsOutOfRange)
{
    CAsciiStringPointerVector vec;
    vec.Add("a", nullptr);
    // The list holds one entry, so only 0 is valid. Both -1 and anything from 1 up must throw in
    // all three accessors.
    for (int i : {-1, 1, 100}) {
        EXPECT_THROW(vec.Pointer(i), std::out_of_range) << i;
        EXPECT_THROW(vec.Item(i), std::out_of_range) << i;
        EXPECT_THROW(vec.SetPointer(i, nullptr), std::out_of_range) << i;
    }
}
