// The in-memory image of one meter: its identification, the meter setting name, the names
// and profile bytes of the ten profile slots and the raw custom and user setting bytes.
// It is also the entry point of every meter operation, of the codec between slot bytes and
// ISO value blocks and of the codecs between setting bytes and setting values.
#pragma once

#include "USB/deviceMeterImage.h"
#include "VKRFlexListBuffer.h"
#include "customUserSettingData.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class deviceDataStream;

class mediaData : public deviceMeterImage {
public:
  using Bytes = std::vector<std::uint8_t>;
  // One ISO speed's values: keys "0" (ISO text) and "1" to "5".
  using ISOValueBlock = std::map<std::string, std::string>;
  using ISOValueList = std::vector<ISOValueBlock>;
  using AlertDictionary = std::map<std::string, std::string>;

  static constexpr int kSlotCount = 10;
  static constexpr int kSectionCount = 4;
  // A slot read over the serial link holds the word memory's 424 data words.
  static constexpr std::size_t kSerialSlotSize = 848;
  // A slot read over HID, or made here, always has room for the largest layout.
  static constexpr std::size_t kHIDSlotSize = 1340;
  static constexpr std::size_t kUserSettingSize = 1250;
  // A model code outside the known ones keeps the identification call this long, so that
  // the polling does not hammer an unknown device.
  static constexpr std::chrono::milliseconds kUnknownModelMinimumDuration{2000};

  enum Section {
    IncidenceRegular = 0,
    IncidenceFlash = 1,
    reflectionRegular = 2,
    reflectionFlash = 3
  };

  mediaData();
  ~mediaData() override;
  mediaData(const mediaData&) = delete;
  mediaData& operator=(const mediaData&) = delete;

  // The command layer through which every operation reaches the meter (not owned).
  void setDeviceConnection(deviceDataStream* stream) { olDeviceConnection = stream; }
  deviceDataStream* deviceConnection() const { return olDeviceConnection; }

  // --- identification and plain accessors (no lock, no meter) ---
  static int meterIDForModelCode(const std::string& modelCode);
  static int connectionModelTypeFor(int meterID);
  std::int32_t getConnectionModelType() const override;
  std::optional<std::vector<std::string>> getISODataArray() const;
  int getConnectionMeterID() const { return connectionMeterID; }
  void setConnectionMeterID(int meterID) { connectionMeterID = meterID; }
  bool getOpenState() const { return openStat.load(); }
  void setOpenState(bool open) { openStat.store(open); }
  std::uint64_t getConnectionMeterCount() const { return connectUnitCnt; }

  std::optional<std::string> getStructB_cameraInfo() const { return structB_cameraInfo; }
  void setStructB_cameraInfo(const std::string& name) { structB_cameraInfo = name; }
  // Slot 1 to 10; any other slot answers absent and stores nothing.
  std::optional<std::string> getStructC_cameraInfo(int slot) const;
  void setStructC_cameraInfo(int slot, const std::string& name);

#define VKR_MEDIA_SLOT_NAME(n)                                    \
  std::optional<std::string> getStructC_camera##n##Info() const { \
    return getStructC_cameraInfo(n);                              \
  }                                                               \
  void setStructC_camera##n##Info(const std::string& name) {      \
    setStructC_cameraInfo(n, name);                               \
  }
  VKR_MEDIA_SLOT_NAME(1)
  VKR_MEDIA_SLOT_NAME(2) VKR_MEDIA_SLOT_NAME(3) VKR_MEDIA_SLOT_NAME(4) VKR_MEDIA_SLOT_NAME(5)
      VKR_MEDIA_SLOT_NAME(6) VKR_MEDIA_SLOT_NAME(7) VKR_MEDIA_SLOT_NAME(8) VKR_MEDIA_SLOT_NAME(9)
          VKR_MEDIA_SLOT_NAME(10)
#undef VKR_MEDIA_SLOT_NAME

#define VKR_MEDIA_TEXT_FIELD(Name, field)                   \
  std::optional<std::string> get##Name() const {            \
    return field;                                           \
  }                                                         \
  void set##Name(const std::optional<std::string>& value) { \
    field = value;                                          \
  }
              std::optional<std::string> getFirmWareVersion() const override {
    return firmWareVersion;
  }
  void setFirmWareVersion(const std::optional<std::string>& value) {
    firmWareVersion = value;
  }
  VKR_MEDIA_TEXT_FIELD(BootVersion, bootVersion)
  VKR_MEDIA_TEXT_FIELD(RomMakeYmd, romMakeYmd)
  VKR_MEDIA_TEXT_FIELD(FirmWareBuildNo, firmWareBuildNo)
  VKR_MEDIA_TEXT_FIELD(DestinationCode, destinationCode)
  VKR_MEDIA_TEXT_FIELD(RfModuleFlag, rfModuleFlag)
  VKR_MEDIA_TEXT_FIELD(RfModuleFirmClass, rfModuleFirmClass)
  VKR_MEDIA_TEXT_FIELD(RfModuleFirmRelease, rfModuleFirmRelease)
  VKR_MEDIA_TEXT_FIELD(RfModuleLoaderClass, rfModuleLoaderClass)
  VKR_MEDIA_TEXT_FIELD(RfModuleLoaderRelease, rfModuleLoaderRelease)
  VKR_MEDIA_TEXT_FIELD(RfModuleSyubetu, rfModuleSyubetu)
#undef VKR_MEDIA_TEXT_FIELD

  std::int32_t getRfModuleUmu() const override {
    return rfModuleUmu;
  }
  void setRfModuleUmu(std::int32_t value) override {
    rfModuleUmu = value;
  }
  std::int32_t getRfModuleSyuBT() const override {
    return rfModuleSyuBT;
  }
  void setRfModuleSyuBT(std::int32_t value) override {
    rfModuleSyuBT = value;
  }

  void copyVersionInformation(const mediaData& other);

  // Raw buffers, for the backup files, the tests and the simulator checks. Slot 1 to 10.
  const std::optional<Bytes>& slotData(int slot) const;
  void setSlotData(int slot, std::optional<Bytes> bytes);
  const std::optional<Bytes>& customSettingBytes() const {
    return structB_customSettingData;
  }
  void setCustomSettingBytes(std::optional<Bytes> bytes) {
    structB_customSettingData = std::move(bytes);
  }
  const std::optional<Bytes>& userSettingBytes() const {
    return userSettingData;
  }
  void setUserSettingBytes(std::optional<Bytes> bytes) {
    userSettingData = std::move(bytes);
  }

  // --- slot codec ---
  // The word addresses of a section's main records and of its allowance records.
  static int sectionMainAddress(int section);
  static int sectionAllowanceAddress(int section);
  std::optional<ISOValueList> getCM_DataList(const std::optional<Bytes>& bytes, int dataPoint,
                                             int dataPoint2) const;
  // Grows a buffer that is shorter than the layout of the connection model type to the HID
  // slot size first, so that no record is written past its end.
  void setCM_DataList(std::optional<Bytes>& bytes, int dataPoint, int dataPoint2,
                      const ISOValueList& list) const;
  // Slot 1 to 10, section 0 to 3.
  std::optional<ISOValueList> getCM_Section(int slot, int section) const;
  void setCM_Section(int slot, int section, const ISOValueList& list);

#define VKR_MEDIA_SECTION(n, Name)                        \
  std::optional<ISOValueList> getCM##n##_##Name() const { \
    return getCM_Section(n, Name);                        \
  }                                                       \
  void setCM##n##_##Name(const ISOValueList& list) {      \
    setCM_Section(n, Name, list);                         \
  }
#define VKR_MEDIA_SLOT_SECTIONS(n)                                             \
  VKR_MEDIA_SECTION(n, IncidenceRegular)                                       \
  VKR_MEDIA_SECTION(n, IncidenceFlash) VKR_MEDIA_SECTION(n, reflectionRegular) \
      VKR_MEDIA_SECTION(n, reflectionFlash)
  VKR_MEDIA_SLOT_SECTIONS(1)
  VKR_MEDIA_SLOT_SECTIONS(2) VKR_MEDIA_SLOT_SECTIONS(3) VKR_MEDIA_SLOT_SECTIONS(4)
      VKR_MEDIA_SLOT_SECTIONS(5) VKR_MEDIA_SLOT_SECTIONS(6) VKR_MEDIA_SLOT_SECTIONS(7)
          VKR_MEDIA_SLOT_SECTIONS(8) VKR_MEDIA_SLOT_SECTIONS(9) VKR_MEDIA_SLOT_SECTIONS(10)
#undef VKR_MEDIA_SLOT_SECTIONS
#undef VKR_MEDIA_SECTION

              std::vector<ISOValueList> getAllCameraData() const;
  void createAllData(const std::vector<std::string>& values);
  ISOValueList createViewList(const std::vector<std::string>& values) const;
  void createValueData(const ISOValueList& list);
  void AllRoundValue(int modelType);
  void roundValue(int modelType, ISOValueList& targetData) const;

  // The five texts of the default ISO value block, split from "+0.0,-1.0,-2.5,+2.5,+1.0".
  static std::vector<std::string> defaultValueTexts();

  // Adjustments of one value of a block; L and U are -7/+7 for type 1, -10/+10 otherwise.
  static std::string convCorrection(const std::string& value);
  static std::string convReappearanceMinus(const std::string& value, int modelType);
  static std::string convReappearancePlus(const std::string& value, int modelType);
  static std::string convAllowanceMinus(const std::string& value, const std::string& add,
                                        int modelType);
  static std::string convAllowancePlus(const std::string& value, const std::string& add,
                                       int modelType);

  // --- setting codecs ---
  customUserSettingData getCustomSettingData() const;
  void setCustomSettingData(const customUserSettingData& values);
  std::optional<customUserSettingData> getUserSettingData() const;
  void setUserSettingData(const customUserSettingData& values);

  static bool isUSFR(const std::string& key);
  static bool isUSFRUS(const std::string& key);
  static bool isUSFRUSFR(const std::string& key);
  static bool isUSSA(const std::string& key);
  static bool isUSSAUS(const std::string& key);
  static bool isUSSAUSAS(const std::string& key);
  static bool isUSFI(const std::string& key);
  static bool isUSFIUS(const std::string& key);
  static bool isUSFIUSFN(const std::string& key);
  static bool isUSFIUSFC(const std::string& key);

  // --- meter operations ---
  bool driverCheck();
  void driverClose();
  void driverClose314();
  bool checkConnection();
  bool checkConnection_noAlert();
  bool loadVersion();
  bool loadBasicData();
  bool loadCameraNames();
  bool loadCustomSetting();
  bool saveDataForCustomSetting();
  bool loadUserSetting();
  bool saveDataForUserSetting();
  bool allDataLoad();
  bool allDataSave(bool all);
  bool saveDataForCamera1(bool c1, bool c2, bool c3, bool c4, bool c5, bool c6, bool c7, bool c8,
                          bool c9, bool c10);
  bool resetProfile();
  // Shows the alert of the request's "title", "message" and "button" IDs and returns when
  // the user has closed it.
  void performSelectorAlert(const AlertDictionary& request);

  // Tests shorten the minimum duration of an unknown model's identification.
  void setUnknownModelMinimumDuration(std::chrono::milliseconds d) {
    _unknownModelDuration = d;
  }

private:
  class Operation;
  friend class Operation;
  bool identify(bool alert);
  bool readSettingBuffer(std::int64_t maximum,
                         bool (deviceDataStream::*read)(std::vector<std::uint8_t>&),
                         std::optional<Bytes>& target, bool emptyIsNothing);
  bool writeSettingBuffer(std::int64_t maximum,
                          bool (deviceDataStream::*write)(const std::vector<std::uint8_t>&),
                          const std::optional<Bytes>& source);
  int slotsHandled() const;
  const _VKRFLexListBuffer* customTable() const;

  deviceDataStream* olDeviceConnection = nullptr;
  std::atomic<bool> openStat{false};
  std::optional<std::string> structB_cameraInfo;
  std::array<std::optional<std::string>, kSlotCount> structC_cameraInfo;
  std::array<std::optional<Bytes>, kSlotCount> structC_cameraData;
  std::optional<Bytes> structB_customSettingData;
  std::optional<Bytes> userSettingData;
  // Read by the windows while a worker identifies the meter.
  std::atomic<int> connectionMeterID{-1};
  std::optional<std::string> firmWareVersion;
  std::optional<std::string> bootVersion;
  std::optional<std::string> romMakeYmd;
  std::optional<std::string> firmWareBuildNo;
  std::optional<std::string> destinationCode;
  std::optional<std::string> rfModuleFlag;
  std::optional<std::string> rfModuleFirmClass;
  std::optional<std::string> rfModuleFirmRelease;
  std::optional<std::string> rfModuleLoaderClass;
  std::optional<std::string> rfModuleLoaderRelease;
  std::optional<std::string> rfModuleSyubetu;
  std::atomic<int> rfModuleUmu{0};
  std::atomic<int> rfModuleSyuBT{0};
  std::atomic<std::uint64_t> connectUnitCnt{0};
  std::mutex _lock;
  std::chrono::milliseconds _unknownModelDuration = kUnknownModelMinimumDuration;
};
