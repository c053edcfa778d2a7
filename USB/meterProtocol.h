// Facts of the meter's USB link shared by the transports, the command layer and the
// simulated meter: identities, framing sizes and the serial device name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace meterProtocol {

// The meter maker's USB vendor ID. The value is ours to set: no registry assignment is
// implied, and it only has to match what our meters (and the simulated meter) report.
inline constexpr std::int64_t kMeterVendorID = 0x2F5A;
// Both product IDs are meters; nothing tells them apart further.
inline constexpr std::int64_t kMeterProductID1 = 0x7002;
inline constexpr std::int64_t kMeterProductID2 = 0x7004;

// Every output report carries this ID in its first byte.
inline constexpr std::uint8_t kOutputReportID = 1;
// One output report: the report ID and at most 63 command characters.
inline constexpr std::size_t kOutputReportBufferSize = 64;
inline constexpr std::size_t kMaxCharactersPerReport = kOutputReportBufferSize - 1;

// Commands and replies are six ASCII characters; a reply repeats the command letter.
inline constexpr std::size_t kCommandLength = 6;
inline constexpr std::size_t kReplyLength = 6;

// The serial link probe after an open: one character, answered by any one byte.
inline constexpr char kSerialProbe = '[';
// Serial meters appear in the device folder under names that begin with this.
inline constexpr std::string_view kSerialDevicePrefix = "cu.BRIVANT_Lightmeter";
inline constexpr std::string_view kDefaultDeviceFolder = "/dev";

inline bool isMeterUsbID(std::int64_t vendorID, std::int64_t productID) {
  return vendorID == kMeterVendorID &&
         (productID == kMeterProductID1 || productID == kMeterProductID2);
}

}  // namespace meterProtocol
