/*
 * Checks how VKRLib_String copies, cuts and replaces its text. Each assignment moves the current
 * buffer to m_buff_prev and frees the one held there before, so a pointer taken from m_buff
 * survives one assignment but not two.
 */
#include "VKRLib_String.h"

#include <gtest/gtest.h>

#include <string>

TEST(VKRLibString, ConstructsFromPrefixOrNull) {
  struct Case {
    const char* text;
    int maxLen;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, INT_MAX, ""}, {"abcdef", 3, "abc"}, {"abcdef", INT_MAX, "abcdef"},
      {"abc", 10, "abc"},     {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + std::to_string(c.maxLen));
    VKRLib_String s(c.text, c.maxLen);
    ASSERT_NE(s.m_buff, nullptr);
    EXPECT_STREQ(s.m_buff, c.expected);
    EXPECT_EQ(s.m_buff_prev, nullptr);
  }
}

TEST(VKRLibString, ReadsNoFurtherThanMaxLenFromUnterminatedText) {
  const char raw[3] = {'x', 'y', 'z'};  // no terminating NUL
  VKRLib_String s(raw, 3);
  EXPECT_STREQ(s.m_buff, "xyz");
}

TEST(VKRLibString, LeftTakesAPrefix) {
  const VKRLib_String s("abcdef");
  // A length below zero counts as zero and one past the end as the whole text.
  EXPECT_STREQ(s.Left(-1).m_buff, "");
  EXPECT_STREQ(s.Left(0).m_buff, "");
  EXPECT_STREQ(s.Left(2).m_buff, "ab");
  EXPECT_STREQ(s.Left(100).m_buff, "abcdef");
}

TEST(VKRLibString, EarlierTextStaysReadableForOneAssignment) {
  VKRLib_String s("a");
  const char* before = s.m_buff;
  s = "b";
  EXPECT_STREQ(s.m_buff, "b");
  EXPECT_EQ(s.m_buff_prev, before);
  EXPECT_STREQ(before, "a");
  const char* second = s.m_buff;
  // From here on `before` points to freed memory and must not be read.
  s = VKRLib_String("c");
  EXPECT_STREQ(s.m_buff, "c");
  EXPECT_EQ(s.m_buff_prev, second);  // "a" was freed (ASan would flag a leak otherwise)
  // The cast selects the const char* assignment; null becomes empty text.
  s = static_cast<const char*>(nullptr);
  EXPECT_STREQ(s.m_buff, "");
}

TEST(VKRLibString, SelfAssignmentKeepsText) {
  VKRLib_String s("keep");
  const VKRLib_String& alias = s;
  s = alias;
  EXPECT_STREQ(s.m_buff, "keep");
  // The source is the buffer being replaced, so it must be copied before anything is freed.
  s = s.m_buff;  // assigning its own current text
  EXPECT_STREQ(s.m_buff, "keep");
  VKRLib_String copy(s);
  EXPECT_STREQ(copy.m_buff, "keep");
  EXPECT_EQ(copy.m_buff_prev, nullptr);
}

TEST(VKRLibPathSpecA, HoldsThePath) {
  VKRLib_PathSpecA path("/tmp/\xc3\xa9.PPF");
  EXPECT_STREQ(path.m_strFilePath.m_buff, "/tmp/\xc3\xa9.PPF");
  EXPECT_STREQ(VKRLib_PathSpecA().m_strFilePath.m_buff, "");
}
