#include "updater/TrustedKeys.h"

#include "FolderFiles.h"

#include <gtest/gtest.h>

namespace {

// The program trusts exactly the keys of the file the build was given, and none without one.
TEST(TrustedKeys, BuiltInKeysAreThoseOfTheBuildsKeyFile) {
  const std::string file = VELUPDATE_TRUSTED_KEY_FILE;
  const auto expected = file.empty() ? std::vector<updater::PublicKey>{}
                                     : updater::publicKeysFromPem(vkr_test::readFile(file));
  if (!file.empty()) {
    EXPECT_FALSE(expected.empty()) << file;
  }
  EXPECT_EQ(updater::builtInTrustedKeys(), expected);
}

}  // namespace
