// The meter's driver housekeeping at every start. The meter needs no driver of its own on
// Linux, but an ordinary user needs the right to open it: our "driver installer package" is
// an installer of a udev rule (read and write on the meter's hidraw node for the user at the
// seat, and the "/dev/cu.BRIVANT_Lightmeter*" link to its serial interface), run as root
// through polkit's pkexec and waited for. The installation of the suite may leave it, and an
// uninstaller, in the install folder; this moves the uninstaller to its package name, runs
// the installer when one is there, and removes the installer files no longer needed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

class DriverHousekeeping {
public:
  static constexpr const char* kUninstallerBundle = "BRIVANT_Lightmeter_Uninstaller.app";
  static constexpr const char* kUninstallerPackage = "BRIVANT_Lightmeter_Uninstaller.pkg";
  static constexpr const char* kDriverInstaller = "BRIVANTVelmoraUSBDriver.app";
  static constexpr const char* kDriverPackage = "BRIVANTVelmoraUSBDriver.pkg";
  static constexpr const char* kSecondDriverInstaller = "BRIVANTVelmoraUSBDriverYos.app";
  static constexpr const char* kSecondDriverPackage = "BRIVANTVelmoraUSBDriverYos.pkg";
  // Where the installer puts the rule; once it is there the second installer's files go.
  static constexpr const char* kInstalledRule = "/etc/udev/rules.d/70-brivant-lightmeter.rules";
  // Runs the package as root after asking the user, and ends when the package has ended.
  static constexpr const char* kPackageOpener = "/usr/bin/pkexec";

  struct Options {
    std::filesystem::path folder;  // the install folder
    std::filesystem::path installedSecondDriver = kInstalledRule;
    // The opener and the arguments before the package path (tests use a program of theirs).
    std::filesystem::path opener = kPackageOpener;
    std::vector<std::string> openerArguments;
  };

  explicit DriverHousekeeping(Options options);

  // The start-up step: the uninstaller renamed when it is there, then the installer run and
  // its files cleaned up when any of them is there. Answers nothing; failures are left for
  // the next start.
  void run();

  bool unInstallerUpDateAction();
  void updateUSBlib();
  bool usbDriverUpDateAction();
  bool delInstFile();

  // The user asked for the access rule (the Option menu): the installer, written into the
  // install folder when none is there, is run as at the start. True when it ran and ended
  // well; a cancelled or failed run keeps it for the next offer.
  bool installAgain();

  // The udev rule the installer puts in place, for the meter maker's vendor ID.
  static std::string udevRule();
  // The installer program itself (a shell script run as root): writes the rule, and has udev
  // reload its rules and apply them to meters already attached.
  static std::string installerProgram();
  // Writes it into the install folder under its delivered name, as the suite's installation
  // leaves it (mode 0755, writable by its owner only); false when it cannot.
  static bool writeInstaller(const std::filesystem::path& installFolder);

  // Whether the last usbDriverUpDateAction ran the opener, and its exit status.
  bool openerRan() const { return _openerRan; }
  int openerStatus() const { return _openerStatus; }

private:
  std::filesystem::path at(const char* name) const { return _o.folder / name; }
  bool packageTrusted(const std::filesystem::path& package) const;
  // Runs the opener on the package and waits for it, reading both of its output pipes the
  // whole time; false when it could not be started.
  bool openAndWait(const std::filesystem::path& package);

  Options _o;
  bool _openerRan = false;
  int _openerStatus = -1;
};

}  // namespace app
