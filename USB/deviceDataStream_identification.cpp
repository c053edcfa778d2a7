// Identification commands ("G"): the model code and the 52-character version string.
#include <chrono>
#include <thread>

#include "LinkClock.h"
#include "deviceDataStream.h"
#include "deviceMeterImage.h"

namespace {


bool isRadioCapable(std::int32_t id) {
  return (id >= 10 && id <= 13) || id == 20;
}

constexpr char kFirmwareThreshold[] = "0017";
constexpr char kZeroField[] = "0000";

}  // namespace

void deviceDataStream::setMeterIDFromCode(const std::string& code,
                                          std::atomic<std::int32_t>& meterID) {
  static constexpr struct {
    const char* code;
    std::int32_t id;
  } kModels[] = {{"0002", 2},  {"0003", 3},  {"0010", 10}, {"0011", 11},
                 {"0012", 12}, {"0013", 13}, {"0020", 20}};
  for (const auto& m : kModels)
    if (code == m.code) {
      meterID = m.id;
      return;
    }
  meterID = -1;
}

// One identification command: reply characters 2-5 as text, one progress step.
bool deviceDataStream::askField(const std::string& command, std::string& field) {
  std::uint8_t four[4];
  if (!sendCommandResponse(command, four, 2, 4, true)) return false;
  field.assign(reinterpret_cast<const char*>(four), 4);
  return true;
}

bool deviceDataStream::getMeterID(std::string& modelCode) {
  const auto start = LinkClock::current().now();
  std::string field;
  if (!askField("G00000", field)) return false;
  while (checkResponse(field) == -4) {  // busy: ask again later
    if (LinkClock::current().now() - start >= _options.timing.busyRetryLimit) return false;
    LinkClock::current().sleepFor(LinkClock::span(_options.timing.busyRetryInterval));
    if (!askField("G00000", field)) return false;
  }
  if (checkResponse(field) < 0) return false;
  setMeterIDFromCode(field, _meterID);
  modelCode = field;
  return true;
}

bool deviceDataStream::getVersion(std::string& version) {
  std::string firmware;
  if (!askField("G00001", firmware)) return false;

  std::string model;
  // Fields of G00005, G00006, G00007 (the last one asked), G00019, G00009, G0001A, G0000A,
  // G0000B: positions 20 to 51 of the string.
  std::string radio[8];
  if (isRadioCapable(_meterID.load())) {
    // The radio module needs a moment before it can tell whether it is there.
    LinkClock::current().sleepFor(LinkClock::span(_options.timing.radioPause));
    const auto noted = LinkClock::current().now();
    std::string state;
    if (!askField("G00007", state)) return false;
    for (;;) {
      if (checkResponse(state) != 0) return false;
      const char c = state[3];
      const auto t = LinkClock::current().now() - noted;
      if (c == '0' || c == '1') {
        // Firmware before the threshold takes the first settled answer; later firmware keeps
        // asking until the settled limit has passed.
        if (t >= _options.timing.radioSettledLimit || firmware < kFirmwareThreshold) break;
      } else if (c == 'F') {
        if (t >= _options.timing.radioUnknownLimit) return false;
      } else {
        return false;
      }
      LinkClock::current().sleepFor(LinkClock::span(_options.timing.radioPollInterval));
      progressMaxUpdate(1.0);
      if (!askField("G00007", state)) return false;
    }
    if (!askField("G00000", model) || checkResponse(model) != 0) return false;
    setMeterIDFromCode(model, _meterID);
    static const char* const kRadioCommands[8] = {"G00005", "G00006", "G00019", "G00009",
                                                  "G0001A", "G0000A", "G00007", "G0000B"};
    std::string got[8];
    for (int i = 0; i < 8; ++i)
      if (!askField(kRadioCommands[i], got[i])) return false;
    // String order: 5 G00005, 6 G00006, 7 G00007, 8 G00019, 9 G00009, 10 G0001A,
    // 11 G0000A, 12 G0000B.
    radio[0] = got[0];
    radio[1] = got[1];
    radio[2] = got[6];
    radio[3] = got[2];
    radio[4] = got[3];
    radio[5] = got[4];
    radio[6] = got[5];
    radio[7] = got[7];
    if (_mediaData) {
      _mediaData->setRfModuleUmu(got[6][3] - '0');
      _mediaData->setRfModuleSyuBT(got[7][3] - '0');
    }
  } else {
    const auto id = _meterID.load();
    model = id == 2 ? "0002" : id == 3 ? "0003" : kZeroField;
  }

  std::string date1, date2, boot;
  if (!askField("G00002", date1) || !askField("G00003", date2) || !askField("G00004", boot))
    return false;

  std::string text = model + firmware + date1 + date2 + boot;
  const bool radioFields = isRadioCapable(_meterID.load());
  for (const auto& f : radio) text += radioFields ? f : kZeroField;
  version = std::move(text);
  return true;
}
