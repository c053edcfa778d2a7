// The driver housekeeping against a temporary install folder, with a test program in place
// of the package opener.
#include "meterflows/DriverHousekeeping.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>

#include "TempDir.h"

using app::DriverHousekeeping;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the driver housekeeping over a temporary install folder and judges it by what is left there
// and by what the opener program wrote to a record file. Tests put package files or bundle folders
// in place, run one or more housekeeping objects, then compare the folder's names and the record's
// lines. The opener is a separate program, so its record path, output volume and exit status reach
// it through environment variables, which have to be set before it is started.
class Housekeeping : public ::testing::Test {
protected:
  void SetUp() override {
    record = folder / "opener-record.txt";
    setenv("VKR_OPENER_RECORD", record.c_str(), 1);
    unsetenv("VKR_OPENER_FLOOD");
    unsetenv("VKR_OPENER_STATUS");
    fs::create_directories(install);
  }
  void TearDown() override {
    unsetenv("VKR_OPENER_RECORD");
    unsetenv("VKR_OPENER_FLOOD");
  }
  DriverHousekeeping::Options options() const {
    DriverHousekeeping::Options o;
    o.folder = install;
    o.installedSecondDriver = folder / "rules.d" / "70-brivant-lightmeter.rules";
    o.opener = VKR_TEST_OPENER;
    return o;
  }
  // A package file of ours (mode 0644), or a bundle folder with a file inside.
  void put(const char* name, bool bundle = false, const std::string& mark = "x") {
    const fs::path p = install / name;
    if (bundle) {
      fs::create_directories(p);
      std::ofstream(p / "mark") << mark;
    } else {
      // The mode is set outright, since the process umask would otherwise decide it and a
      // group-writable file would not be run.
      std::ofstream(p) << mark;
      ::chmod(p.c_str(), 0644);
    }
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(install)) names.insert(e.path().filename());
    return names;
  }
  std::vector<std::string> openerCalls() const {
    std::vector<std::string> lines;
    // A record that was never written leaves the stream closed and the result empty, which the
    // tests take as no opener run. Each run adds two lines, the opener's own path and the
    // package's.
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  vkr_test::TempDir folder{"vkr-housekeeping"};
  fs::path install = folder / "Velmora";
  fs::path record;
};

}  // namespace

TEST_F(Housekeeping, TheUninstallerAloneTakesItsPackageNameAndNothingRuns) {
  put(DriverHousekeeping::kUninstallerBundle, true);
  DriverHousekeeping(options()).run();
  EXPECT_EQ(files(), std::set<std::string>{DriverHousekeeping::kUninstallerPackage});
  EXPECT_TRUE(openerCalls().empty());
}

TEST_F(Housekeeping, AnOldUninstallerPackageMakesWayForTheBundle) {
  put(DriverHousekeeping::kUninstallerBundle, true, "new");
  put(DriverHousekeeping::kUninstallerPackage, false, "old");
  DriverHousekeeping(options()).run();
  EXPECT_EQ(files(), std::set<std::string>{DriverHousekeeping::kUninstallerPackage});
  std::ifstream mark(install / DriverHousekeeping::kUninstallerPackage / "mark");
  std::string text;
  mark >> text;
  EXPECT_EQ(text, "new");
}

TEST_F(Housekeeping, TheSecondInstallerIsNeverRunAndGoesOnlyOnceItsRuleIsInstalled) {
  const std::set<std::string> second = {DriverHousekeeping::kSecondDriverInstaller,
                                        DriverHousekeeping::kSecondDriverPackage};
  put(DriverHousekeeping::kSecondDriverInstaller);
  put(DriverHousekeeping::kSecondDriverPackage);
  DriverHousekeeping(options()).run();
  EXPECT_EQ(files(), second);
  EXPECT_TRUE(openerCalls().empty());

  // The first pass keeps both files because no rule is installed; once a file with the rule's text
  // exists, the second pass removes them, still without an opener run.
  fs::create_directories(options().installedSecondDriver.parent_path());
  std::ofstream(options().installedSecondDriver) << DriverHousekeeping::udevRule();
  DriverHousekeeping(options()).run();
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(openerCalls().empty());
}

TEST_F(Housekeeping, TheDeliveredInstallerIsOpenedUnderItsPackageNameWaitedForAndRemoved) {
  put(DriverHousekeeping::kDriverInstaller);
  DriverHousekeeping keeper(options());
  keeper.run();
  EXPECT_TRUE(keeper.openerRan());
  EXPECT_EQ(keeper.openerStatus(), 0);
  // The file was put under its installer name, so the package name in the record shows that it was
  // renamed before it was opened.
  EXPECT_EQ(openerCalls(), (std::vector<std::string>{
                               VKR_TEST_OPENER, (install / DriverHousekeeping::kDriverPackage)}));
  EXPECT_TRUE(files().empty());
}

TEST_F(Housekeeping, ATalkativeInstallerIsWaitedForWithoutBlockingOnItsOutput) {
  // Far more than a pipe holds, on both streams.
  setenv("VKR_OPENER_FLOOD", std::to_string(4 << 20).c_str(), 1);
  put(DriverHousekeeping::kDriverPackage);
  // 4 << 20 is 4,194,304 bytes, while a Linux pipe holds 65,536 by default, so an opener whose
  // output goes unread would stall as housekeeping waits for it. The run has its own thread so
  // that the wait can be given a limit.
  auto done = std::async(std::launch::async, [&] {
    DriverHousekeeping keeper(options());
    keeper.run();
    return keeper.openerRan();
  });
  ASSERT_EQ(done.wait_for(120s), std::future_status::ready) << "the installer blocked";
  EXPECT_TRUE(done.get());
  EXPECT_TRUE(files().empty());
}

TEST_F(Housekeeping, OnlyAPackageNoOneElseCouldHaveWrittenIsRun) {
  // Group write, others' write and both, in that order. The opener must not start for any of them.
  for (mode_t mode : {0664, 0646, 0666}) {
    SCOPED_TRACE(mode);
    put(DriverHousekeeping::kDriverPackage);
    ::chmod((install / DriverHousekeeping::kDriverPackage).c_str(), mode);
    DriverHousekeeping keeper(options());
    keeper.run();
    EXPECT_FALSE(keeper.openerRan());
    EXPECT_TRUE(openerCalls().empty());
  }
  // A link in the package's place is not followed.
  const fs::path elsewhere = folder / "elsewhere.pkg";
  std::ofstream(elsewhere) << "x";
  ::chmod(elsewhere.c_str(), 0644);
  // create_symlink throws if the name is taken, so this also needs the refused package of the last
  // pass to be gone.
  fs::create_symlink(elsewhere, install / DriverHousekeeping::kDriverPackage);
  DriverHousekeeping linked(options());
  linked.run();
  EXPECT_FALSE(linked.openerRan());
  if (::geteuid() == 0) {  // only root can hand a file to another user
    put(DriverHousekeeping::kDriverPackage);
    // The mode stays 0644, so this case turns on the owner and not on write rights.
    ASSERT_EQ(::chown((install / DriverHousekeeping::kDriverPackage).c_str(), 65534, 65534), 0);
    DriverHousekeeping foreign(options());
    foreign.run();
    EXPECT_FALSE(foreign.openerRan());
  }
  EXPECT_TRUE(openerCalls().empty());
}

TEST_F(Housekeeping, AnOpenerThatCannotStartLetsStartUpGoOnAndKeepsTheInstaller) {
  put(DriverHousekeeping::kDriverInstaller);
  auto o = options();
  o.opener = folder / "no-such-opener";
  DriverHousekeeping keeper(o);
  keeper.run();
  EXPECT_FALSE(keeper.openerRan());
  EXPECT_EQ(files(), std::set<std::string>{DriverHousekeeping::kDriverPackage});
}

TEST(DriverInstaller, TheRuleGivesTheUserTheMetersHidNodeAndTheSerialLink) {
  const std::string rule = DriverHousekeeping::udevRule();
  EXPECT_NE(rule.find("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"2f5a\", TAG+=\"uaccess\""),
            std::string::npos);
  // udev replaces %n with the device's kernel number, so ttyACM0 would get the link
  // cu.BRIVANT_Lightmeter0.
  EXPECT_NE(rule.find("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"2f5a\", "
                      "SYMLINK+=\"cu.BRIVANT_Lightmeter%n\""),
            std::string::npos);
  const std::string program = DriverHousekeeping::installerProgram();
  EXPECT_TRUE(program.starts_with("#!/bin/sh\n"));
  EXPECT_NE(program.find(rule), std::string::npos);
  EXPECT_NE(program.find(DriverHousekeeping::kInstalledRule), std::string::npos);
}

TEST_F(Housekeeping, TheWrittenInstallerIsRunAndItsFilesGo) {
  ASSERT_TRUE(DriverHousekeeping::writeInstaller(install));
  struct stat st {};
  ASSERT_EQ(::stat((install / DriverHousekeeping::kDriverInstaller).c_str(), &st), 0);
  // The mask keeps the permission bits and the set-id and sticky bits, so the mode has to be
  // exactly 0755. Write access for group or others would keep the file from being run.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  std::ifstream in(install / DriverHousekeeping::kDriverInstaller);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), DriverHousekeeping::installerProgram());
  DriverHousekeeping keeper(options());
  keeper.run();
  EXPECT_TRUE(keeper.openerRan());
  EXPECT_TRUE(files().empty());
}

TEST_F(Housekeeping, ACancelledOrFailedInstallKeepsTheInstallerAndItIsOfferedAgain) {
  // pkexec ends with 126 when the password question is dismissed, 127 when refused.
  for (const char* status : {"126", "127", "1"}) {
    SCOPED_TRACE(status);
    ::unlink(record.c_str());
    put(DriverHousekeeping::kDriverInstaller);
    setenv("VKR_OPENER_STATUS", status, 1);
    DriverHousekeeping keeper(options());
    keeper.run();
    // openerRan tells that the opener was started, not that it succeeded.
    EXPECT_TRUE(keeper.openerRan());
    EXPECT_EQ(files(), std::set<std::string>{DriverHousekeeping::kDriverPackage});
    // The next start offers it again, under its package name.
    DriverHousekeeping next(options());
    next.run();
    // Two runs with two lines each; the record is unlinked at the top of the loop, so earlier
    // passes do not count.
    EXPECT_EQ(openerCalls().size(), 4u);
    EXPECT_EQ(files(), std::set<std::string>{DriverHousekeeping::kDriverPackage});
    fs::remove(install / DriverHousekeeping::kDriverPackage);
  }
  unsetenv("VKR_OPENER_STATUS");
}

TEST_F(Housekeeping, AskedForAgainTheInstallerIsWrittenWhenGoneAndRemovedOnceItRan) {
  setenv("VKR_OPENER_STATUS", "126", 1);
  DriverHousekeeping first(options());
  // The folder is empty here, so installAgain writes the installer itself. The status 126 makes it
  // return false and leave the file for the second call, which finds it and removes it after
  // status 0.
  EXPECT_FALSE(first.installAgain());
  EXPECT_EQ(files(), std::set<std::string>{DriverHousekeeping::kDriverPackage});
  std::ifstream in(install / DriverHousekeeping::kDriverPackage);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), DriverHousekeeping::installerProgram());
  unsetenv("VKR_OPENER_STATUS");
  DriverHousekeeping second(options());
  EXPECT_TRUE(second.installAgain());
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(openerCalls().size(), 4u);
}
