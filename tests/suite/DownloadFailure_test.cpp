/*
 * Checks that text bound for the console has control characters and invalid UTF-8 bytes replaced
 * by visible escapes, while printable text, multi-byte characters included, passes unchanged.
 */
#include "suite/DownloadFailure.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleText, EscapesEveryControlCharacterAndKeepsText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"APLM,5.02,20240131", "APLM,5.02,20240131"},
      {"Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac", "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac"},
      {"\x1b[2J\x07\r\t\x7f", "\\x1b[2J\\x07\\x0d\\x09\\x7f"},
      {"a\nb", "a\\nb"},
      {"\xc2\x9b" "1m", "\\xc2\\x9b" "1m"},      // C1 control as UTF-8
      {"\x9b" "1m\xff\xc3", "\\x9b" "1m\\xff\\xc3"},  // bytes that are no UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(suite::consoleText(c.in), c.out);
  }
  // consoleLines keeps the line feed as a line end, where consoleText writes it as a backslash and
  // an n.
  EXPECT_EQ(suite::consoleLines("one\r\ntwo\x1b\n"), "one\\x0d\ntwo\\x1b\n");
}

}  // namespace
