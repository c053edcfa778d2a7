/*
 * Opens a real library through SharedLibrary and checks that resolve gives a callable pointer and
 * an empty error on success, and a null pointer and an error naming the missing library or symbol
 * on failure.
 */
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::SharedLibrary;

TEST(SharedLibrary, ResolvesAFunctionThatCanBeCalled) {
  SharedLibrary library = SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(library.isOpen()) << library.error();
  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(library.resolve("strlen", length)) << library.error();
  EXPECT_EQ(length("meter"), 5u);
  EXPECT_TRUE(library.error().empty());
}

TEST(SharedLibrary, AMissingLibraryOrSymbolIsAnErrorNamingIt) {
  struct Case {
    const char* library;
    const char* symbol;
    bool opens;
    const char* named;  // what the error names
  };
  const Case cases[] = {
      {"libvelmora-no-such-library.so.9", "strlen", false, "libvelmora-no-such-library.so.9"},
      {"/nonexistent/libc.so.6", "strlen", false, "/nonexistent/libc.so.6"},
      {"libc.so.6", "velmora_no_such_function", true, "velmora_no_such_function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    SharedLibrary library = SharedLibrary::open(c.library);
    // The last case opens, so only resolve can fail there; in the others the error must still name
    // the library after resolve ran on an unopened object.
    EXPECT_EQ(library.isOpen(), c.opens);
    // Starts non-null, so the null check below proves that a failed resolve clears the pointer.
    void (*function)() = reinterpret_cast<void (*)()>(&std::abort);
    EXPECT_FALSE(library.resolve(c.symbol, function));
    EXPECT_EQ(function, nullptr);
    EXPECT_NE(library.error().find(c.named), std::string::npos) << library.error();
  }
}

}  // namespace
