// Any bytes as a backup file read for sending to a meter: the converting read, which takes
// a file of another model family into the connected meter's layout. A refused file leaves
// the meter image as it was; a file that reads leaves an image the backup writer can write.
#include "../meter/BackupSample.h"
#include "FuzzSupport.h"
#include "MemoryFileInput.h"
#include "fileData.h"
#include "platform/Alert.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::installQuietAlert();
  static MemoryFileInput input;
  static const fuzz_support::RunFolder folder("vkr-convert-fuzz");
  static const std::string again = (folder.path() / "again.csv").string();
  if (size == 0) return 0;
  // The first byte picks the connected meter the file is converted for.
  static const int kMeterIDs[] = {2, 3, 10, 11, 12, 13, 20};
  const int meterID = kMeterIDs[data[0] % 7];
  const std::string path = input.fill(data + 1, size - 1);

  mediaData image;
  image.setConnectionMeterID(meterID);
  image.createAllData(mediaData::defaultValueTexts());
  const metertest::ImageSnapshot before = metertest::snapshotOf(image);
  fileData reader;
  reader.setMediaData(&image);
  if (!reader.loadCVSFile(path, true)) {
    if (!(metertest::snapshotOf(image) == before)) std::abort();
    return 0;
  }
  if (image.getConnectionMeterID() != meterID) std::abort();
  fileData writer;
  writer.setMediaData(&image);
  writer.saveCVSFile(again);
  return 0;
}
