// A simulated meter on one link with the live meter image driving it, for the tests that take
// a profile made by the wizard into a meter.
#pragma once

#include "HIDDriver.h"
#include "MeterSimulator.h"
#include "QuickLinkTiming.h"
#include "USB/deviceDataStream.h"
#include "mediaData.h"
#include "platform/Alert.h"
#include "platform/HidManager.h"
#include "platform/RecordingAlert.h"
#include "usbSerialDriver.h"

#include "TempDir.h"

#include <memory>

namespace wizardtest {

// The constructor brings the link up in order: alert recorder, HID, the simulated device on the
// chosen link, then the image joined to the stream. Only one of endpoint and port is made.
class MeterRig {
public:
  MeterRig(int meterID, metersim::Link link)
      : meter(metersim::makeMeterState(meterID)),
        hid(manager, metersim::quickHidTiming()),
        serial(metersim::quickSerialTiming()),
        stream(serial, hid, metersim::quickStreamOptions(devices.path())) {
    // Installed first, so that alerts raised while the link comes up are recorded too.
    former = platform::Alert::install(&alert);
    hid.initHID();
    if (link == metersim::Link::Hid)
      endpoint = std::make_unique<metersim::HidEndpoint>(meter, manager);
    else
      port = std::make_unique<metersim::SerialPort>(meter, devices.path() / "cu.BRIVANT_Lightmeter-1");
    stream.setMediaData(&image);
    image.setDeviceConnection(&stream);
    image.createAllData(mediaData::defaultValueTexts());
  }
  // Takes things down from the user's end: the image closes its driver before the simulated device
  // goes, and HID ends last. The former alert must return because the installed one is a member
  // about to be destroyed.
  ~MeterRig() {
    image.driverClose();
    port.reset();
    endpoint.reset();
    hid.termHID();
    platform::Alert::install(former);
  }
  // Stops at the first step that fails, so later steps never run on a failed connection.
  bool automaticRead() {
    return image.driverCheck() && image.checkConnection() && image.loadVersion() &&
           image.loadBasicData();
  }

  // The order of these members matters: hid is built on manager, and stream on serial, hid and the
  // path of devices.
  vkr_test::TempDir devices{"velmora-wizard-dev"};
  metersim::Meter meter;
  platform::InProcessHidManager manager;
  HIDDriver hid;
  usbSerialDriver serial;
  deviceDataStream stream;
  platform::RecordingAlert alert;
  platform::Alert* former = nullptr;
  std::unique_ptr<metersim::HidEndpoint> endpoint;
  std::unique_ptr<metersim::SerialPort> port;
  mediaData image;

};

}  // namespace wizardtest
