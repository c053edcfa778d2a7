// The meter's command layer: chooses the device (a USB HID meter first, else a serial one),
// opens it, checks the link and carries out the exchange every meter command rests on: one
// six-character ASCII command out, one six-byte reply in whose first byte repeats the command
// letter. On it sit the identification commands, the register commands (W over HID, L words
// over serial) and the settings transfers, and the progress counters of a meter operation.
//
// Every operation answers true (YES) or false (NO) and shows nothing. Meter operations run
// one at a time (the caller serialises them); deviseClose may come from another thread while
// an exchange runs and then makes that exchange answer NO.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HIDDriver;
class usbSerialDriver;
class deviceMeterImage;
class deviceProgressIndicator;

class deviceDataStream {
public:
  using deviceReply = std::array<std::uint8_t, 6>;
  struct Range {
    std::size_t location = 0;
    std::size_t length = 0;
  };

  // Pauses and limits of the identification, the radio-state poll and the commit. Tests
  // shorten them; the defaults are the meter's.
  struct Timing {
    std::chrono::duration<double> busyRetryInterval{0.2};
    std::chrono::duration<double> busyRetryLimit{5.0};
    std::chrono::duration<double> radioPause{0.5};
    std::chrono::duration<double> radioPollInterval{0.2};
    std::chrono::duration<double> radioSettledLimit{3.0};
    std::chrono::duration<double> radioUnknownLimit{5.0};
    // A commit the meter never finishes ends with NO after this long.
    std::chrono::duration<double> commitPollLimit{30.0};
    // After a reply did not come in time, or a close cut its exchange short, the next
    // command (also the first after a reopen) first waits up to this long from then for the
    // late reply and drops it, so that it is never taken as the answer to that command.
    std::chrono::duration<double> lateReplyGrace{1.0};
  };

  struct Options {
    // Where serial meters are listed; tests point it at a folder of their own.
    std::filesystem::path deviceFolder = "/dev";
    Timing timing;
    // The pause between sending a command and reading its reply in
    // devideSendReciveStrWithSleep; a real sleep when unset. Velflash hands its clock over
    // here (and tests in virtual time learn which command the pause follows).
    std::function<void(const std::string& command, double seconds)> pause;
    // Whether this user may read and write the device node; the kernel's answer (access(2))
    // when unset. Tests, which may run as root, stand in for a user without the rights.
    std::function<bool(const std::string& node)> mayOpen;
  };

  // interfaceType values.
  static constexpr std::int32_t kInterfaceNone = 0;
  static constexpr std::int32_t kInterfaceHID = 1;
  static constexpr std::int32_t kInterfaceSerial = 2;

  // Default maximum of the progress bar.
  static constexpr std::int64_t kDeviceMaxAccessDataSize = 1336;

  deviceDataStream(usbSerialDriver& serial, HIDDriver& hid);
  deviceDataStream(usbSerialDriver& serial, HIDDriver& hid, Options options);
  ~deviceDataStream();
  deviceDataStream(const deviceDataStream&) = delete;
  deviceDataStream& operator=(const deviceDataStream&) = delete;

  // Wiring (neither is owned; both may stay unset, as in Velflash).
  void setMediaData(deviceMeterImage* mediaData);
  void setProgressInstances(deviceProgressIndicator* progress);

  // State of the device choice.
  std::int32_t interfaceType() const;
  std::optional<std::string> driverName() const;
  // -1 while the meter is not identified.
  std::int32_t meterID() const;
  std::int64_t accsessLoadDataSize() const;
  std::int64_t accsessSaveDataSize() const;

  // ---- Device choice, open, link check, close, exchange ----
  bool deviseOpenCheck(std::uint64_t* count);
  std::vector<std::string> getSerialDeviceArray() const;
  bool deviseOpen();
  // The chosen device is there but this user may not open it for reading and writing (no
  // access rule installed yet): the open would fail however often it is tried.
  bool deviceAccessDenied() const;
  bool connection();
  void deviseClose();
  void deviseClose314();
  void setEndian(std::uint8_t endian);
  std::uint8_t getEndian() const;

  bool devideSendReciveDat(const std::string& command, deviceReply& recive);
  // reciveData gets reply bytes [startIndex, startIndex + readSize); start + size is at most 6.
  bool sendCommandResponse(const std::string& command, std::uint8_t* reciveData,
                           std::int32_t startIndex, std::int32_t readSize, bool setProgress);
  // Send, then the next six characters as text; the letter is not compared. Over HID the
  // command goes as one output report of its own length, also a whole firmware line.
  bool devideSendReciveStr(const std::string& command, std::string& recive);
  bool devideSendReciveStrWithSleep(const std::string& command, std::string& recive,
                                    double seconds);
  // The longest command devideSendReciveStr can carry over the chosen link.
  std::size_t maxStringCommandLength() const;

  // ---- Helpers shared by the command methods ----
  // "FFFC" -4 busy, "FFFD" -3, "FFFE" -2, "FFFF" -1, anything else 0.
  static std::int32_t checkResponse(const std::string& fourCharacters);
  static bool compareData(const std::string& text, const deviceReply& target, Range range);
  static bool compareDataBuffer(const std::string& text, const std::uint8_t* target,
                                std::size_t targetSize, Range range);
  static void hexToChar(char* twoCharacters, std::uint8_t src);
  static void charToHex(std::uint8_t* out, const char* twoCharacters);
  static void charToHexCStr(std::vector<std::uint8_t>& out, const char* src);
  // Two upper-case hexadecimal digits of a byte.
  static std::string hex2(std::uint8_t byte);
  // A command from its pieces; one() makes a piece of a single character.
  static std::string command(std::string_view head, std::string_view middle, std::string_view tail);
  static std::string_view one(const char& c) { return std::string_view(&c, 1); }

  // ---- Progress ----
  static std::int64_t getDeviceMaxAccessDataSize() { return kDeviceMaxAccessDataSize; }
  void clearProgress();
  void clearProgress(std::int64_t maximum);
  void clearProgressFor612(std::int32_t slots);
  void clearProgressFor314(std::int32_t slots);
  void startProgress();
  void stopProgress();
  void progressMaxUpdate(double d);
  std::int64_t getProgressValue() const;
  double progressMaximum() const;
  static void sleep(double seconds);

  // ---- Identification and version string ----
  bool getMeterID(std::string& modelCode);
  bool getVersion(std::string& version);

  // ---- Register commands: names, profile data, commit, reset ----
  bool getBStruct(std::string& name);
  bool setBStruct(const std::string& name);
  bool getCStructCameraName(std::string& name, std::int32_t cameraNo);
  bool setCStructCameraName(const std::string& name, std::int32_t cameraNo);
  // 1340 bytes over HID, 848 over serial.
  bool getCStructCameraData(std::vector<std::uint8_t>& data, std::int32_t cameraNo);
  bool setCStructCameraData(const std::vector<std::uint8_t>& data, std::int32_t cameraNo);
  bool setProfileReset();
  bool saveUpdate();

  bool sendProfileSettingGetMeterSettingName(const std::string& select, std::uint8_t* reciveData65);
  bool sendProfileSettingSetMeterSettingName(const std::string& select,
                                             const std::uint8_t* setData32);
  bool sendProfileSettingGetProfileName(const std::string& select, std::uint8_t* reciveData65);
  bool sendProfileSettingSetProfileName(const std::string& select, const std::uint8_t* setData32);
  bool sendProfileSettingGetProfileData(const std::string& select, std::uint8_t* reciveData1340);
  bool sendProfileSettingSetProfileData(const std::string& select, const std::uint8_t* setData1340);

  bool getDeviceDataRange(std::uint16_t base, std::uint16_t st, std::uint16_t ed,
                          std::vector<std::uint8_t>& rData);
  bool setDeviceDataRange(std::uint16_t base, std::uint16_t st, std::uint16_t ed,
                          const std::vector<std::uint8_t>& sData);
  bool setDeviceDataLen(std::uint16_t base, std::uint16_t st,
                        const std::vector<std::uint8_t>& sData);
  bool getDevice2ByteChar(std::uint16_t address, std::uint8_t* cData2);
  bool setDevice2ByteChar(std::uint16_t address, const std::uint8_t* cData2);

  // ---- Settings transfers ----
  bool getCustomSetting(std::vector<std::uint8_t>& data);
  bool setCustomSetting(const std::vector<std::uint8_t>& data);
  // 1250 bytes; over serial YES without reading and without touching data.
  bool getUserSetting(std::vector<std::uint8_t>& data);
  bool setUserSetting(const std::vector<std::uint8_t>& data);

  bool sendCustomSettingGetValue(const std::string& command, std::uint8_t* reciveData1);
  bool sendCustomSettingSetValue(const std::string& command, std::uint8_t value);
  bool sendUserSettingGetValue(const std::string& command, std::uint8_t* reciveData5);
  bool sendUserSettingSetValue(const std::string& command, const std::uint8_t* setData5);
  bool sendUserSettingGetValueAndString(const std::string& command, std::uint8_t* reciveData35);
  bool sendUserSettingSetValueAndString(const std::string& command, const std::uint8_t* setData35);

  // The HID custom item codes that go to this meter, in order (from the meter ID and the
  // meter image's radio module and firmware version).
  std::vector<std::string> customSettingItemCodes() const;

private:
  bool exchange(const std::string& command, deviceReply& reply);
  bool transportSend(const std::string& command);
  std::optional<std::vector<std::uint8_t>> transportReceive(std::size_t n);
  void dropLateReply();
  void forgetDevice();
  void countLoadStep();
  void countSaveStep();
  void postProgressValue(std::int64_t value);
  bool sendChecked(const std::string& command, deviceReply& reply, std::size_t replyFrom,
                   const std::string& expected);
  bool hidTextRead(const std::string& select, bool nameSelect, std::uint8_t* reciveData65);
  bool hidTextWrite(const std::string& select, bool nameSelect, const std::uint8_t* setData32);
  bool hidTextPairs(const std::uint8_t* text32);
  bool hidTextReadPairs(std::uint8_t* text, std::size_t capacity);
  bool hidSlotDataTransfer(const std::string& select, std::uint8_t* data, bool write);
  bool serialTextRead(std::uint16_t base, std::string& text);
  bool serialTextWrite(std::uint16_t base, const std::string& text);
  std::size_t hidSlotPartSize() const;
  bool hidSelectSlots(std::int32_t cameraNo, std::string& select);
  static std::string wordSelect(std::uint16_t address);
  static void setMeterIDFromCode(const std::string& code, std::atomic<std::int32_t>& meterID);
  bool askField(const std::string& command, std::string& field);
  // One upper-case hexadecimal digit of a nibble.
  static char hexDigit(unsigned nibble);
  // The byte that reply characters at, at + 1 spell in hexadecimal.
  static std::uint8_t replyByte(const deviceReply& reply, std::size_t at);
  // Reply characters from `from` on equal `expected` (hexadecimal letters in either case).
  static bool replyEquals(const deviceReply& reply, std::size_t from, std::string_view expected);

  usbSerialDriver& olSerial;
  HIDDriver& olHIDDriver;
  Options _options;

  mutable std::mutex _nameLock;  // guards driverName
  std::optional<std::string> _driverName;
  std::atomic<std::int32_t> _interfaceType{kInterfaceNone};
  std::atomic<std::int32_t> _meterID{-1};
  std::uint8_t _endianStream = 0;
  std::atomic<std::int64_t> _accsessLoadDataSize{0};
  std::atomic<std::int64_t> _accsessSaveDataSize{0};
  std::atomic<double> _progressMaximum{static_cast<double>(kDeviceMaxAccessDataSize)};
  std::atomic<std::int64_t> _progressValue{0};

  // Set when a reply did not come, in time or before a close: until then a late reply may
  // still arrive. Written and read by the operation's thread; operations run one at a time.
  std::optional<std::chrono::steady_clock::time_point> _lateReplyUntil;

  deviceMeterImage* _mediaData = nullptr;
  deviceProgressIndicator* olProgressInstances = nullptr;
};
