// The meter operations of the meter image. Each holds the image's lock from start to end,
// opens the connection when it is closed, retries a failed first exchange once after
// reopening, stores what it read only when the whole read succeeded, and turns a failure
// into an alert by message ID before it answers NO.
#include "mediaData.h"

#include "USB/deviceDataStream.h"
#include "platform/Alert.h"

#include <thread>

namespace {

constexpr const char* kTitleID = "20000";
constexpr const char* kButtonID = "OK";
// Opening or reading the meter failed.
constexpr const char* kReadFailedID = "20005";
// Writing to the meter or committing the written data failed.
constexpr const char* kWriteFailedID = "20004";

// The four-character fields that loadVersion cuts out start at 20 and the eighth ends at 20 + 8 *
// 4 = 52. A shorter reply is refused first, because substr throws when its start lies past the
// end.
constexpr std::size_t kVersionLength = 52;

// Used here to choose progress maxima; how many slots are handled depends on the connection model
// type instead.
bool isRadioCapable(int meterID) {
  return (meterID >= 10 && meterID <= 13) || meterID == 20;
}
bool isQ612(int meterID) {
  return meterID == 2 || meterID == 3;
}

// The progress maximum for both reading and writing the custom settings. For ID 20 it also depends
// on rfModuleUmu: 0 gives 28, 1 gives 31 and any other value falls back to the device maximum.
std::int64_t customProgressMaximum(int meterID, int rfModuleUmu) {
  switch (meterID) {
    case 2:
    case 3:
      return 4;
    case 10:
      return 22;
    case 11:
    case 12:
    case 13:
      return 24;
    case 20:
      if (rfModuleUmu == 0) return 28;
      if (rfModuleUmu == 1) return 31;
      return deviceDataStream::kDeviceMaxAccessDataSize;
    default:
      return deviceDataStream::kDeviceMaxAccessDataSize;
  }
}

// Decides which message a failed exchange shows: 20005 for a read, 20004 for a write.
enum class Direction { Read, Write };

// What a read gathers before it is stored all at once.
struct Staged {
  std::optional<std::string> settingName;
  std::array<std::optional<std::string>, mediaData::kSlotCount> names;
  std::array<std::optional<mediaData::Bytes>, mediaData::kSlotCount> data;
  std::optional<mediaData::Bytes> custom;
  // Stays absent when the meter hands out nothing, so that loadBasicData can tell this from real
  // bytes and keep the earlier ones.
  std::optional<mediaData::Bytes> user;
};

}  // namespace

// The common frame of an operation that takes the lock.
class mediaData::Operation {
public:
  // Blocks until a running operation releases the image. The mutex is not recursive, so one
  // operation must not start another while it holds the lock. Leaving scope releases a lock still
  // held but does not stop the progress; every exit has to do that itself, and loadVersion relies
  // on it to leave its span running.
  Operation(mediaData& image, bool alerts = true)
      : _image(image), _lock(image._lock), _dev(image.olDeviceConnection), _alerts(alerts) {}
  // Dereferences without a check, so a caller needs hasDevice() or a successful open() first.
  deviceDataStream& dev() { return *_dev; }
  bool hasDevice() const { return _dev != nullptr; }

  // Opens the connection when this image counts it as closed.
  bool open() {
    if (!_dev) return fail(kReadFailedID);
    // The flag is believed without asking the device. A connection that has died meanwhile shows
    // up in the first exchange, which first() then repeats after reopening.
    if (_image.openStat.load()) return true;
    if (!_dev->deviseOpen()) return fail(kReadFailedID);
    _image.openStat.store(true);
    return true;
  }

  void start() {
    _dev->startProgress();
    _started = true;
  }

  // Continues a progress span that an earlier operation started.
  void adoptProgress() { _started = _dev != nullptr; }

  // The first exchange, once more after closing and reopening the connection.
  bool first(const std::function<bool()>& exchange, Direction direction) {
    // The exchange may run twice, so it must be repeatable and must not build on what a failed
    // attempt left behind.
    if (exchange()) return true;
    // Cleared before the reopening, so that if this fails the image counts the connection as
    // closed and the next operation tries to open it again.
    _image.openStat.store(false);
    _dev->deviseClose();
    // A failed reopening is reported as a read failure even when the exchange was a write, because
    // nothing could be sent.
    if (!_dev->deviseOpen()) return fail(kReadFailedID);
    _image.openStat.store(true);
    if (exchange()) return true;
    return fail(direction == Direction::Read ? kReadFailedID : kWriteFailedID);
  }

  // Takes the result of an exchange that has already run, so it cannot repeat it: any failure
  // after the first exchange ends the operation.
  bool next(bool ok, Direction direction) {
    if (ok) return true;
    // An exchange cut off because another thread closed the connection (sleep, quit) is
    // reported as the lost connection it is, not as a refused write.
    if (!_image.openStat.load()) return fail(kReadFailedID);
    return fail(direction == Direction::Read ? kReadFailedID : kWriteFailedID);
  }

  // The connection was closed by another thread (sleep, quit) while the transfer ran.
  bool stillOpen() { return _image.openStat.load() || fail(kReadFailedID); }

  // Failure exit: progress stopped, lock released, then the alert; answers NO.
  bool fail(const char* messageID) {
    stopProgress();
    // Released before the alert because the alert returns when the user closes it, and other
    // operations would wait all that time. The ownership test matters, as unlocking a lock that is
    // not held throws.
    if (_lock.owns_lock()) _lock.unlock();
    alert(messageID);
    return false;
  }

  // Failure exit of the cases that keep the lock while the alert is up.
  bool failHoldingLock(const char* messageID) {
    // The reverse order of fail(): other operations wait until the user has closed the alert.
    alert(messageID);
    stopProgress();
    if (_lock.owns_lock()) _lock.unlock();
    return false;
  }

  // Does nothing unless start() or adoptProgress() came before, so every exit can call it, even
  // without a device, and a second call has no effect.
  void stopProgress() {
    if (_started) _dev->stopProgress();
    _started = false;
  }

  // Needs the lock still held, and whatever was read must be stored before this call, since
  // another operation may enter right after it.
  bool finishRead() {
    stopProgress();
    _lock.unlock();
    return true;
  }

  // Writing operations end with the commit; its failure is shown while the lock is held
  // and the progress still counts.
  bool commit() {
    // A failed commit is not retried. Its result becomes the answer of the whole operation,
    // although all transfers before it succeeded.
    const bool ok = _dev->saveUpdate();
    if (!ok) alert(kWriteFailedID);
    stopProgress();
    _lock.unlock();
    return ok;
  }

  // Answers NO without an alert.
  bool refuse() {
    // Used when the bytes or names to write are absent and when the model is unknown;
    // identification shows its own alert afterwards, outside the lock.
    stopProgress();
    _lock.unlock();
    return false;
  }

  // Lets loadVersion release the image without ending the progress span.
  std::unique_lock<std::mutex>& lock() { return _lock; }

private:
  void alert(const char* messageID) {
    if (_alerts)
      _image.performSelectorAlert(
          {{"title", kTitleID}, {"message", messageID}, {"button", kButtonID}});
  }

  mediaData& _image;
  // Declared before _dev, and members are initialised in this order, so the device pointer is read
  // with the lock already held.
  std::unique_lock<std::mutex> _lock;
  deviceDataStream* _dev;
  bool _alerts;
  bool _started = false;
};

namespace {

// Reads the setting name (the retried first exchange) and the names of slots 1 to n.
template <typename Op>
bool readNames(Op& op, int slots, Staged& staged) {
  // The operation type is a template parameter because mediaData::Operation is private and cannot
  // be named from this free function, while it can be deduced from the argument.
  std::string name;
  if (!op.first([&] { return op.dev().getBStruct(name); }, Direction::Read)) return false;
  staged.settingName = name;
  for (int slot = 1; slot <= slots; ++slot) {
    std::string slotName;
    if (!op.next(op.dev().getCStructCameraName(slotName, slot), Direction::Read)) return false;
    // Slots count from 1 and the arrays from 0, so slot 10 goes to index 9.
    staged.names[slot - 1] = slotName;
  }
  return true;
}

}  // namespace

// Ten slots for model types 2 and 3, three for every other type. Loads leave the image's entries
// above this count as they were.
int mediaData::slotsHandled() const {
  const int type = getConnectionModelType();
  return type == 2 || type == 3 ? kSlotCount : 3;
}

void mediaData::performSelectorAlert(const AlertDictionary& request) {
  platform::AlertRequest alert;
  // A key missing from the request gives an empty text instead of an error.
  auto field = [&request](const char* key) {
    auto it = request.find(key);
    return it == request.end() ? std::string() : it->second;
  };
  alert.titleId = field("title");
  alert.messageId = field("message");
  alert.buttonIds = {field("button")};
  platform::Alert::shared().show(alert);
}

bool mediaData::driverCheck() {
  if (!olDeviceConnection) return false;
  std::uint64_t count = 0;
  const bool found = olDeviceConnection->deviseOpenCheck(&count);
  // Stored whether or not a meter was found, so the getter reflects the latest check.
  connectUnitCnt = count;
  // Without a meter the identification is forgotten, but the setting name, the slots and the
  // setting bytes stay in memory.
  if (!found) {
    connectionMeterID = -1;
    for (auto* text : {&firmWareVersion, &bootVersion, &romMakeYmd, &firmWareBuildNo,
                       &destinationCode, &rfModuleFlag, &rfModuleFirmClass, &rfModuleFirmRelease,
                       &rfModuleLoaderClass, &rfModuleLoaderRelease, &rfModuleSyubetu})
      text->reset();
    rfModuleUmu = 0;
    rfModuleSyuBT = 0;
  }
  return found;
}

void mediaData::driverClose() {
  // Takes no lock, so it can cut off a running transfer. The exchange clears the flag before
  // closing, so the operation whose transfer then fails finds it false in next() or stillOpen().
  // It also lets just one of several simultaneous callers close the device.
  if (openStat.exchange(false) && olDeviceConnection) olDeviceConnection->deviseClose();
}

void mediaData::driverClose314() {
  // Leaves openStat untouched, unlike driverClose.
  if (olDeviceConnection) olDeviceConnection->deviseClose314();
}

bool mediaData::identify(bool alert) {
  Operation op(*this, alert);
  if (!op.open()) return false;
  std::string reply;
  if (!op.first([&] { return op.dev().getMeterID(reply); }, Direction::Read)) return false;
  // A reply shorter than four characters does not throw here; substr returns what there is and the
  // lookup gets that shorter code.
  connectionMeterID = meterIDForModelCode(reply.substr(0, 4));
  if (connectionMeterID != -1) return op.finishRead();
  op.refuse();
  // The time counts from the release of the lock and includes the alert. With the default 2000 ms,
  // an alert closed after 500 ms leaves 1500 ms of sleep, one closed after 3 seconds leaves none,
  // and a call without alert sleeps the full time. Other operations can run meanwhile.
  const auto unlocked = std::chrono::steady_clock::now();
  if (alert)
    performSelectorAlert({{"title", kTitleID}, {"message", kReadFailedID}, {"button", kButtonID}});
  std::this_thread::sleep_until(unlocked + _unknownModelDuration);
  return false;
}

bool mediaData::checkConnection() {
  return identify(true);
}

bool mediaData::checkConnection_noAlert() {
  return identify(false);
}

bool mediaData::loadVersion() {
  Operation op(*this);
  // Checked here already, because clearProgress uses the device before open() would notice that
  // there is none.
  if (!op.hasDevice()) return op.fail(kReadFailedID);
  // The maximum is chosen from the meter ID known before this call; the version reply sets the new
  // one only later.
  op.dev().clearProgress(isQ612(connectionMeterID) ? 70
                         : isRadioCapable(connectionMeterID)
                             ? 186
                             : deviceDataStream::kDeviceMaxAccessDataSize);
  if (!op.open()) return false;
  op.start();
  std::string version;
  if (!op.first([&] { return op.dev().getVersion(version); }, Direction::Read)) return false;
  // Refused before any field is changed, so a short reply leaves the earlier version texts in
  // place.
  if (version.size() < kVersionLength) return op.fail(kReadFailedID);
  connectionMeterID = meterIDForModelCode(version.substr(0, 4));
  if (connectionMeterID == -1) {
    op.refuse();
    const auto unlocked = std::chrono::steady_clock::now();
    performSelectorAlert({{"title", kTitleID}, {"message", kReadFailedID}, {"button", kButtonID}});
    std::this_thread::sleep_until(unlocked + _unknownModelDuration);
    return false;
  }
  // The reply holds the model code at 0 to 3, then these texts at 6, 8 and 16; characters 4 and 5
  // are not used.
  firmWareVersion = version.substr(6, 2);
  romMakeYmd = version.substr(8, 8);
  bootVersion = version.substr(16, 4);
  // The order is that of the reply: index 0 is read from position 20, index 7 from position 48.
  // For other model types the fields are reset, so that no text of an earlier meter remains.
  std::optional<std::string>* radioFields[] = {
      &firmWareBuildNo,     &destinationCode,     &rfModuleFlag,          &rfModuleFirmClass,
      &rfModuleFirmRelease, &rfModuleLoaderClass, &rfModuleLoaderRelease, &rfModuleSyubetu};
  const int type = getConnectionModelType();
  for (std::size_t i = 0; i < 8; ++i) {
    if (type == 2 || type == 3)
      *radioFields[i] = version.substr(20 + 4 * i, 4);
    else
      radioFields[i]->reset();
  }
  // The automatic read follows with loadBasicData, which ends this progress span.
  op.lock().unlock();
  return true;
}

bool mediaData::loadBasicData() {
  Operation op(*this);
  // The progress span begun by loadVersion ends here, whatever happens.
  op.adoptProgress();
  if (!op.open()) return false;
  Staged staged;
  const int type = getConnectionModelType();
  std::string name;
  if (!op.first([&] { return op.dev().getBStruct(name); }, Direction::Read)) return false;
  staged.settingName = name;
  Bytes custom;
  // An empty custom reply is kept as present but empty bytes, unlike an empty user reply below.
  if (!op.next(op.dev().getCustomSetting(custom), Direction::Read)) return false;
  staged.custom = std::move(custom);
  for (int slot = 1; slot <= slotsHandled(); ++slot) {
    std::string slotName;
    if (!op.next(op.dev().getCStructCameraName(slotName, slot), Direction::Read)) return false;
    staged.names[slot - 1] = slotName;
  }
  if (type == 2 || type == 3) {
    Bytes user;
    if (!op.next(op.dev().getUserSetting(user), Direction::Read)) return false;
    // Over the serial link the meter has no user settings to hand out.
    if (!user.empty()) staged.user = std::move(user);
  }
  // No exchange follows from here on, so the image never mixes values of this read with those of
  // one that failed halfway.
  structB_cameraInfo = staged.settingName;
  structB_customSettingData = staged.custom;
  for (int slot = 1; slot <= slotsHandled(); ++slot)
    structC_cameraInfo[slot - 1] = staged.names[slot - 1];
  if (staged.user) userSettingData = staged.user;
  return op.finishRead();
}

bool mediaData::loadCameraNames() {
  Operation op(*this);
  if (!op.hasDevice()) return op.fail(kReadFailedID);
  op.dev().clearProgress(isQ612(connectionMeterID) ? 64
                         : isRadioCapable(connectionMeterID)
                             ? 11
                             : deviceDataStream::kDeviceMaxAccessDataSize);
  if (!op.open()) return false;
  op.start();
  Staged staged;
  if (!readNames(op, slotsHandled(), staged)) return false;
  structB_cameraInfo = staged.settingName;
  for (int slot = 1; slot <= slotsHandled(); ++slot)
    structC_cameraInfo[slot - 1] = staged.names[slot - 1];
  return op.finishRead();
}

// The shared frame of both setting reads. The target changes only after a successful exchange.
// With emptyIsNothing an empty reply still answers YES but keeps the earlier bytes; without it the
// empty reply replaces them.
bool mediaData::readSettingBuffer(std::int64_t maximum,
                                  bool (deviceDataStream::*read)(std::vector<std::uint8_t>&),
                                  std::optional<Bytes>& target, bool emptyIsNothing) {
  Operation op(*this);
  if (!op.hasDevice()) return op.fail(kReadFailedID);
  op.dev().clearProgress(maximum);
  if (!op.open()) return false;
  op.start();
  Bytes bytes;
  auto exchange = [&] {
    // The exchange may be repeated, and bytes of a failed first attempt must not end up in front
    // of the second reply.
    bytes.clear();
    return (op.dev().*read)(bytes);
  };
  if (!op.first(exchange, Direction::Read)) return false;
  // Over the serial link the meter has no user settings to hand out.
  if (!bytes.empty() || !emptyIsNothing) target = std::move(bytes);
  return op.finishRead();
}

bool mediaData::writeSettingBuffer(
    std::int64_t maximum, bool (deviceDataStream::*write)(const std::vector<std::uint8_t>&),
    const std::optional<Bytes>& source) {
  Operation op(*this);
  if (!op.hasDevice()) return op.fail(kReadFailedID);
  op.dev().clearProgress(maximum);
  // Nothing was ever loaded or set, so the call answers NO before the connection is opened.
  if (!source) return op.refuse();
  // The copy makes a repeated write send the same bytes as the first attempt, even if the image's
  // buffer is replaced meanwhile.
  const Bytes bytes = *source;
  if (!op.open()) return false;
  op.start();
  if (!op.first([&] { return (op.dev().*write)(bytes); }, Direction::Write)) return false;
  return op.commit();
}

bool mediaData::loadCustomSetting() {
  return readSettingBuffer(customProgressMaximum(connectionMeterID, rfModuleUmu),
                           &deviceDataStream::getCustomSetting, structB_customSettingData, false);
}

bool mediaData::saveDataForCustomSetting() {
  return writeSettingBuffer(customProgressMaximum(connectionMeterID, rfModuleUmu),
                            &deviceDataStream::setCustomSetting, structB_customSettingData);
}

bool mediaData::loadUserSetting() {
  return readSettingBuffer(
      isRadioCapable(connectionMeterID) ? 140 : deviceDataStream::kDeviceMaxAccessDataSize,
      &deviceDataStream::getUserSetting, userSettingData, true);
}

bool mediaData::saveDataForUserSetting() {
  return writeSettingBuffer(
      isRadioCapable(connectionMeterID) ? 140 : deviceDataStream::kDeviceMaxAccessDataSize,
      &deviceDataStream::setUserSetting, userSettingData);
}

bool mediaData::allDataLoad() {
  Operation op(*this);
  if (!op.hasDevice()) return op.fail(kReadFailedID);
  op.dev().clearProgress(
      isRadioCapable(connectionMeterID) ? 10410 : deviceDataStream::kDeviceMaxAccessDataSize);
  if (!op.open()) return false;
  op.start();
  Staged staged;
  const int slots = slotsHandled();
  if (!readNames(op, slots, staged)) return false;
  for (int slot = 1; slot <= slots; ++slot) {
    // Asked before each slot, so that a connection closed by driverClose ends the load before
    // another slot's transfer begins.
    if (!op.stillOpen()) return false;
    Bytes data;
    if (!op.next(op.dev().getCStructCameraData(data, slot), Direction::Read)) return false;
    staged.data[slot - 1] = std::move(data);
  }
  structB_cameraInfo = staged.settingName;
  for (int slot = 1; slot <= slots; ++slot) {
    structC_cameraInfo[slot - 1] = staged.names[slot - 1];
    structC_cameraData[slot - 1] = std::move(staged.data[slot - 1]);
  }
  return op.finishRead();
}

bool mediaData::allDataSave(bool all) {
  Operation op(*this);
  if (!op.hasDevice()) return op.fail(kReadFailedID);
  const int type = getConnectionModelType();
  op.dev().clearProgress(!isRadioCapable(connectionMeterID)
                             ? deviceDataStream::kDeviceMaxAccessDataSize
                         : all ? 10410
                               : 3123);
  // With all set, model types 2 and 3 save slots 1 to 10; any other type, or all not set, saves
  // slots 1 to 3.
  const int slots = all && (type == 2 || type == 3) ? kSlotCount : 3;
  // Every slot is checked before anything is sent, so one missing name or profile leaves the meter
  // unwritten.
  for (int slot = 1; slot <= slots; ++slot)
    if (!structC_cameraInfo[slot - 1] || !structC_cameraData[slot - 1]) return op.refuse();
  if (!openStat.load()) {
    if (!op.dev().deviseOpen()) return op.failHoldingLock(kReadFailedID);
    openStat.store(true);
  }
  op.start();
  // These writes go through next() from the start, so none is repeated after reopening. All names
  // are sent before the first profile, and the setting name is not written.
  for (int slot = 1; slot <= slots; ++slot)
    if (!op.next(op.dev().setCStructCameraName(*structC_cameraInfo[slot - 1], slot),
                 Direction::Write))
      return false;
  for (int slot = 1; slot <= slots; ++slot) {
    if (!op.stillOpen()) return false;
    if (!op.next(op.dev().setCStructCameraData(*structC_cameraData[slot - 1], slot),
                 Direction::Write))
      return false;
  }
  // Catches a connection closed after the last profile, before the commit is sent over it.
  if (!op.stillOpen()) return false;
  return op.commit();
}

bool mediaData::saveDataForCamera1(bool c1, bool c2, bool c3, bool c4, bool c5, bool c6, bool c7,
                                   bool c8, bool c9, bool c10) {
  Operation op(*this);
  if (!op.hasDevice()) return op.fail(kReadFailedID);
  const int type = getConnectionModelType();
  const bool wide = type == 2 || type == 3;
  const bool flags[kSlotCount] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10};
  std::vector<int> chosen;
  // Flags above slot 3 are ignored on the smaller models: with c2 and c5 set, types 2 and 3 write
  // both slots, other types slot 2 alone.
  for (int slot = 1; slot <= (wide ? kSlotCount : 3); ++slot)
    if (flags[slot - 1]) chosen.push_back(slot);
  // The setting name is written even when no slot is chosen, so it must be present in any case.
  if (!structB_cameraInfo) return op.refuse();
  for (int slot : chosen)
    if (!structC_cameraInfo[slot - 1] || !structC_cameraData[slot - 1]) return op.refuse();
  // The number of chosen slots, not the highest one, sizes the progress.
  const auto n = static_cast<std::int32_t>(chosen.size());
  if (wide)
    op.dev().clearProgressFor314(n);
  else
    op.dev().clearProgressFor612(n);
  if (!op.open()) return false;
  op.start();
  const std::string settingName = *structB_cameraInfo;
  if (!op.first([&] { return op.dev().setBStruct(settingName); }, Direction::Write)) return false;
  // Here each slot's name is followed directly by its profile, and a failure stops before the
  // commit.
  for (int slot : chosen) {
    if (!op.next(op.dev().setCStructCameraName(*structC_cameraInfo[slot - 1], slot),
                 Direction::Write))
      return false;
    if (!op.next(op.dev().setCStructCameraData(*structC_cameraData[slot - 1], slot),
                 Direction::Write))
      return false;
  }
  return op.commit();
}

// Resets the meter only; names and profiles already held in the image stay until they are loaded
// again.
bool mediaData::resetProfile() {
  Operation op(*this);
  if (!op.hasDevice()) return op.fail(kReadFailedID);
  op.dev().clearProgress(8);
  if (!op.open()) return false;
  op.start();
  if (!op.first([&] { return op.dev().setProfileReset(); }, Direction::Write)) return false;
  return op.commit();
}
