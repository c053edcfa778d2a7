// Any bytes as a backup file read for sending to a meter: the converting read, which takes
// a file of another model family into the connected meter's layout. A refused file leaves
// the meter image as it was. A file that reads is also read for viewing (which must take it
// too, and tells its family); the converted image then has the meter ID and the slots the
// conversion table gives, the same slot names as the viewed file, and the backup writer can
// write it.
//
// Input: byte 0 picks the connected meter; the rest is the file.
#include "../meter/BackupSample.h"
#include "FuzzSupport.h"
#include "MemoryFileInput.h"
#include "fileData.h"
#include "platform/Alert.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The meter ID an image of each family gets when a file takes it over.
constexpr int kFamilyMeterID[] = {0, 2, 10, 20};

int familyOf(int meterID) {
  return mediaData::connectionModelTypeFor(meterID);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::installQuietAlert();
  static MemoryFileInput input;
  static const fuzz_support::RunFolder folder("vkr-convert-fuzz");
  static const std::string again = (folder.path() / "again.csv").string();
  if (size == 0) return 0;
  // 0: no meter attached; the others one of each family's models.
  static const int kMeterIDs[] = {0, 2, 3, 10, 11, 12, 13, 20};
  const int meterID = kMeterIDs[data[0] % 8];
  const std::string path = input.fill(data + 1, size - 1);

  mediaData image;
  image.setConnectionMeterID(meterID);
  image.createAllData(mediaData::defaultValueTexts());
  const metertest::ImageSnapshot before = metertest::snapshotOf(image);
  fileData reader;
  reader.setMediaData(&image);
  mediaData viewed;
  viewed.createAllData(mediaData::defaultValueTexts());
  fileData viewer;
  viewer.setMediaData(&viewed);
  const bool converted = reader.loadCVSFile(path, true);
  if (converted != viewer.loadCVSFile(path, false)) std::abort();
  if (!converted) {
    if (!(metertest::snapshotOf(image) == before)) std::abort();
    return 0;
  }

  const int file = familyOf(viewed.getConnectionMeterID());
  const int meter = familyOf(meterID);
  if (file < 1 || file > 3) std::abort();
  // The conversion table: a meter of the file's family, or none, takes every slot; a file
  // of an older family gives a newer family's meter its family ID, defaults and slots 1-3;
  // a file of a newer family gives only slots 1-3 and leaves the meter as it is.
  const bool allSlots = meter == 0 || meter == file;
  const int expectedID = meter == 0     ? kFamilyMeterID[file]
                         : file < meter ? kFamilyMeterID[meter]
                                        : meterID;
  if (image.getConnectionMeterID() != expectedID) std::abort();
  if (reader.isSetAllValues() != allSlots) std::abort();
  for (int slot = 1; slot <= 3; ++slot)
    if (image.getStructC_cameraInfo(slot) != viewed.getStructC_cameraInfo(slot)) std::abort();
  fileData writer;
  writer.setMediaData(&image);
  writer.saveCVSFile(again);
  return 0;
}
