// The meter link end to end over a real pseudo-terminal served by the simulated meter.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "LinkRig.h"

using namespace linkrig;

namespace {
// Whether the terminal is held for exclusive use. The kernel keeps that flag on the terminal
// for every opener, and an ordinary user's open of an exclusive terminal fails as busy.
bool terminalExclusive(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the terminal from
  // becoming the test's controlling one. The descriptor closes on return, so the probe leaves no
  // opener behind.
  platform::OwnedFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  // A failure for another reason, such as a missing path, counts as not exclusive.
  if (!fd) return errno == EBUSY;
  int exclusive = 0;
  // A privileged user gets past the exclusive flag and opens the terminal anyway, so after a
  // successful open the flag itself is asked for.
  return ::ioctl(fd.get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}
}  // namespace

// Both added links lead to the same working terminal as the rig's own, yet neither is listed: one
// has the cu. prefix with a foreign name, the other the meter's name with the tty. prefix.
TEST(SerialLink, FindsMetersByNameInTheDeviceFolder) {
  Rig rig(2);
  rig.plugSerial();
  std::filesystem::create_symlink(rig.port->terminalPath(), rig.dev.path() / "cu.Other");
  std::filesystem::create_symlink(rig.port->terminalPath(),
                                  rig.dev.path() / "tty.BRIVANT_Lightmeter-1");

  EXPECT_EQ(rig.stream.getSerialDeviceArray(), std::vector<std::string>{rig.linkPath().string()});
  std::uint64_t count = 0;
  ASSERT_TRUE(rig.stream.deviseOpenCheck(&count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(rig.stream.interfaceType(), deviceDataStream::kInterfaceSerial);
  EXPECT_EQ(rig.stream.driverName(), rig.linkPath().string());
}

TEST(SerialLink, OpensExclusiveRawAt115200AndRestoresTheSettings) {
  Rig rig(2);
  rig.plugSerial();
  // Read before the link opens, because opening replaces the settings that closing has to bring
  // back.
  termios before{};
  ASSERT_TRUE(rig.port->terminalSettings(before));
  ASSERT_TRUE(rig.open());
  EXPECT_EQ(rig.meter.transcript().front(), "[");

  termios raw{};
  ASSERT_TRUE(rig.serial.terminalSettings(raw));
  // Just the flags that would swallow, translate or mark bytes, or stop the flow, are masked in;
  // other input flags are left open.
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), 0u);
  EXPECT_EQ(raw.c_oflag, 0u);
  // The mask holds wanted and unwanted flags together, so one comparison shows eight data bits,
  // CLOCAL and CREAD set, and parity, a second stop bit, hardware flow control and hang-up on
  // close cleared.
  EXPECT_EQ(raw.c_cflag & (CSIZE | CLOCAL | CREAD | PARENB | CSTOPB | CRTSCTS | HUPCL),
            static_cast<tcflag_t>(CS8 | CLOCAL | CREAD));
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(cfgetispeed(&raw), B115200);
  EXPECT_EQ(cfgetospeed(&raw), B115200);

  // The same driver object is refused here and opens the terminal at the end, so a failed open
  // must leave it usable.
  usbSerialDriver second(fastSerial());
  EXPECT_FALSE(second.openUsbSerial(rig.linkPath().string()));  // held for exclusive use
  EXPECT_TRUE(terminalExclusive(rig.port->terminalPath()));

  rig.stream.deviseClose();
  // The simulator still holds its terminal open; the next opener must not be shut out.
  EXPECT_FALSE(terminalExclusive(rig.port->terminalPath()));
  termios after{};
  ASSERT_TRUE(rig.port->terminalSettings(after));
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_TRUE(second.openUsbSerial(rig.linkPath().string()));
}

// The test holds the master side and plays the meter: what it writes there is the driver's input,
// and what the driver sends is read back from it.
TEST(SerialLink, PassesEveryByteUnchangedAndIsNotStoppedByXoff) {
  // A terminal of the test's own, to see the bytes as they are.
  platform::OwnedFd master(posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_TRUE(master);
  // The terminal side can be opened by name once grantpt and unlockpt have run, so both come
  // before openUsbSerial.
  ASSERT_EQ(grantpt(master.get()), 0);
  ASSERT_EQ(unlockpt(master.get()), 0);
  char name[128];
  ASSERT_EQ(ptsname_r(master.get(), name, sizeof name), 0);
  usbSerialDriver serial(fastSerial());
  ASSERT_TRUE(serial.openUsbSerial(name));

  // The length is given because the text holds a zero byte. XOFF, CR, LF, XON, NUL and 0xFF are
  // bytes that a terminal left in its usual mode may act on, translate or mark.
  const std::string sent("\x13\r\n\x11\x00\xFF", 6);
  ASSERT_EQ(::write(master.get(), sent.data(), sent.size()), 6);
  auto got = serial.serialReciveData(6);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(got->begin(), got->end()), sent);

  // After an XOFF the link still sends.
  ASSERT_EQ(::write(master.get(), "\x13", 1), 1);
  // Reading the XOFF back shows that it arrived as plain data, and that it was taken in before the
  // send below starts.
  ASSERT_TRUE(serial.serialReciveData(1));
  ASSERT_TRUE(serial.serialSend("G00000\r"));
  char echo[7] = {};
  std::size_t have = 0;
  const auto start = Clock::now();
  // The seven bytes may come in pieces, so they are gathered until complete or until kPrompt has
  // passed. Each poll ends after 100 ms at most, so a silent link fails the comparison below
  // instead of hanging the test.
  while (have < 7 && since(start) < kPrompt.count()) {
    pollfd p{master.get(), POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      const ssize_t n = ::read(master.get(), echo + have, 7 - have);
      if (n > 0) have += static_cast<std::size_t>(n);
    }
  }
  EXPECT_EQ(std::string(echo, have), "G00000\r");  // no CR/LF translation on the way out
  serial.closeUsbSerial();
}

TEST(SerialLink, IdentifiesEveryModelAndBuildsItsVersionString) {
  for (std::int32_t id : {2, 3, 10, 11, 12, 13, 20}) {
    SCOPED_TRACE(id);
    Rig rig(id);
    rig.plugSerial();
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(rig.stream.meterID(), id);
    std::string version;
    ASSERT_TRUE(rig.stream.getVersion(version));
    const auto state = rig.meter.state();
    EXPECT_EQ(version, state.expectedVersionString());
    // Models 2 and 3 have no radio part in their version string; those from 10 on also fill the
    // two radio fields of the image.
    const bool radioPath = id >= 10;
    if (radioPath) {
      // Replies are four digits and the last one is the value: "0005" gives 5.
      EXPECT_EQ(rig.image.umu.load(), state.identification.at("G00007")[3] - '0');
      EXPECT_EQ(rig.image.syuBT.load(), state.identification.at("G0000B")[3] - '0');
    } else {
      // The rest after the first 20 characters must be exactly 32 zeros, which also fixes the
      // whole length at 52.
      EXPECT_EQ(version.substr(20), std::string(32, '0'));
    }
  }
}

TEST(SerialLink, VersionStringCarriesTheMeterFields) {
  Rig rig(11);
  // The state is replaced before the meter is plugged in, so the opening exchange already sees
  // these values.
  auto s = metersim::makeMeterState(11);
  s.identification["G00001"] = "0016";  // before "0017": the first settled radio state is taken
  s.identification["G00005"] = "0777";
  s.identification["G0000B"] = "0005";
  rig.meter.setState(s);
  rig.plugSerial();
  ASSERT_TRUE(rig.open());
  // Drops the commands of the opening, so the counts at the end cover getVersion alone.
  rig.meter.clearTranscript();
  std::string v;
  ASSERT_TRUE(rig.stream.getVersion(v));
  ASSERT_EQ(v.size(), 52u);
  EXPECT_EQ(v.substr(0, 4), "0011");
  // The last two digits of the "0016" set above.
  EXPECT_EQ(v.substr(6, 2), "16");
  EXPECT_EQ(v.substr(8, 8), "20240315");
  EXPECT_EQ(v.substr(16, 4), "0102");
  EXPECT_EQ(v.substr(20, 4), "0777");
  EXPECT_EQ(v.substr(48, 4), "0005");
  EXPECT_EQ(rig.image.syuBT.load(), 5);
  const auto t = rig.meter.transcript();
  EXPECT_EQ(std::count(t.begin(), t.end(), "G00007"), 2);  // once settled, once in the list
  EXPECT_EQ(t.size(), 14u);
}

TEST(SerialLink, ReadsAndWritesNamesAndProfileDataAndCommits) {
  Rig rig(2);
  rig.plugSerial();
  ASSERT_TRUE(rig.open());
  // A copy taken before any write, used below both for the expected reads and for the bytes that
  // must stay as they were.
  const auto before = rig.meter.state();

  std::string name;
  ASSERT_TRUE(rig.stream.getBStruct(name));
  EXPECT_EQ(name, before.settingNameText());
  for (int slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_TRUE(rig.stream.getCStructCameraName(name, slot));
    EXPECT_EQ(name, before.slotNameText(slot));
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(rig.stream.getCStructCameraData(data, slot));
    const auto& expected = before.slotData[static_cast<std::size_t>(slot - 1)];
    EXPECT_EQ(data, std::vector<std::uint8_t>(expected.begin(), expected.begin() + 848));
  }
  EXPECT_FALSE(rig.stream.getCStructCameraName(name, 4));  // a serial meter has three slots

  std::vector<std::uint8_t> data(848);
  // Runs from 255 down to 5 and starts again after 251 bytes. As 251 is odd, data shifted by a
  // word or by a block of a power of two does not match itself.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(255 - i % 251);
  rig.meter.clearTranscript();
  ASSERT_TRUE(rig.stream.setBStruct("STUDIO"));
  ASSERT_TRUE(rig.stream.setCStructCameraName("THIRTY-TWO CHARACTER NAME EXACT", 2));
  ASSERT_TRUE(rig.stream.setCStructCameraData(data, 2));
  EXPECT_EQ(rig.meter.state().settingNameText(), before.settingNameText());  // not yet committed
  ASSERT_TRUE(rig.stream.saveUpdate());

  const auto after = rig.meter.state();
  EXPECT_EQ(after.commitCount, 1);
  EXPECT_EQ(after.settingNameText(), "STUDIO");
  EXPECT_EQ(after.slotNameText(2), "THIRTY-TWO CHARACTER NAME EXACT");
  const auto& written = after.slotData[1];
  // Byte 0 of the profile data is word 16, so word w starts at byte 2 * (w - 16) and the 848 bytes
  // are words 16 to 439.
  for (std::size_t i = 0; i < 848; ++i) {
    // Words 298 and 299 (bytes 564 to 567) are never written.
    const bool skipped = i >= 2 * (298 - 16) && i < 2 * (300 - 16);
    ASSERT_EQ(written[i], skipped ? before.slotData[1][i] : data[i]) << i;
  }
  const auto t = rig.meter.transcript();
  // Commands ending in 3 carry a data word. Each name takes 16 of them, and the profile's 424
  // words less the two skipped ones take 422, which makes 454.
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& c) { return c.back() == '3'; }),
            16 + 16 + 422);
}

// A word goes out as an address command ending in 1 and a data command ending in 3. The bytes 12
// 34 are sent as 1234 at first and as 3412 after setEndian(1), while the address 03B7 keeps its
// digits.
TEST(SerialLink, WordsFollowTheByteOrder) {
  Rig rig(2);
  rig.plugSerial();
  ASSERT_TRUE(rig.open());
  rig.meter.clearTranscript();
  const std::uint8_t word[2] = {0x12, 0x34};
  ASSERT_TRUE(rig.stream.setDevice2ByteChar(0x3B7, word));
  rig.stream.setEndian(1);
  ASSERT_TRUE(rig.stream.setDevice2ByteChar(0x3B7, word));
  EXPECT_EQ(rig.meter.transcript(),
            (std::vector<std::string>{"L03B71", "L12343", "L03B71", "L34123"}));
}

TEST(SerialLink, ReadsAndWritesCustomSettingsAndHasNoUserSettings) {
  Rig rig(3);
  rig.plugSerial();
  ASSERT_TRUE(rig.open());
  std::vector<std::uint8_t> custom;
  ASSERT_TRUE(rig.stream.getCustomSetting(custom));
  const auto before = rig.meter.state();
  EXPECT_EQ(custom,
            std::vector<std::uint8_t>(before.serialCustom.begin(), before.serialCustom.end()));
  EXPECT_EQ(rig.stream.getEndian(), 0);

  ASSERT_TRUE(rig.stream.setCustomSetting({0x04, 0x00, 0x00, 0x08}));
  ASSERT_TRUE(rig.stream.saveUpdate());
  EXPECT_EQ(rig.meter.state().serialCustom, (std::array<std::uint8_t, 4>{0x04, 0x00, 0x00, 0x08}));

  std::vector<std::uint8_t> user{1, 2, 3};
  // Reading user settings from a serial meter reports success but leaves the caller's vector
  // untouched, whereas writing them and resetting the profile are refused.
  EXPECT_TRUE(rig.stream.getUserSetting(user));
  EXPECT_EQ(user, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(rig.stream.setUserSetting(std::vector<std::uint8_t>(1250)));
  EXPECT_FALSE(rig.stream.setProfileReset());
}
