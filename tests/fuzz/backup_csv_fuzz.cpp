// Feeds arbitrary bytes to the backup file reader as the content of a file. A refused file
// leaves the meter image as it was; a file that reads writes again, and that backup reads
// back with the same names and values.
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
  static const fuzz_support::RunFolder folder("vkr-backup-fuzz");
  static const std::string again = (folder.path() / "again.csv").string();
  const std::string path = input.fill(data, size);

  mediaData image;
  image.setConnectionMeterID(20);
  image.createAllData(mediaData::defaultValueTexts());
  image.setStructB_cameraInfo("BEFORE");
  const metertest::ImageSnapshot before = metertest::snapshotOf(image);
  fileData reader;
  reader.setMediaData(&image);
  if (!reader.loadCVSFile(path, false)) {
    if (!(metertest::snapshotOf(image) == before)) std::abort();
    return 0;
  }

  if (!reader.saveCVSFile(again)) std::abort();
  mediaData reread;
  reread.createAllData(mediaData::defaultValueTexts());
  fileData second;
  second.setMediaData(&reread);
  if (!second.loadCVSFile(again, false)) std::abort();
  if (reread.getConnectionMeterID() != image.getConnectionMeterID()) std::abort();
  const int slots = image.getConnectionModelType() == 1 ? 3 : 10;
  for (int slot = 1; slot <= slots; ++slot) {
    if (reread.getStructC_cameraInfo(slot) != image.getStructC_cameraInfo(slot)) std::abort();
    for (int s = 0; s < mediaData::kSectionCount; ++s)
      if (reread.getCM_Section(slot, s) != image.getCM_Section(slot, s)) std::abort();
  }
  return 0;
}
