/*
 * Fills an in-memory image for one model type and passes it to the backup writer, so nothing is
 * written unless the image could be made.
 */
#include "ResetFiles.h"

#include "fileData.h"

namespace reset_files {

namespace {
// Indexed directly by model type: type 3 picks 20. The layout check must come before this lookup.
constexpr int kFactoryMeterID[4] = {-1, 2, 10, 20};
}

bool makeResetImage(mediaData& image, int modelType) {
  const auto layout = fileData::layoutFor(modelType);
  if (!layout) return false;
  image.setConnectionMeterID(kFactoryMeterID[modelType]);
  image.createAllData(mediaData::defaultValueTexts());
  for (int slot = 1; slot <= mediaData::kSlotCount; ++slot)
    image.setStructC_cameraInfo(slot, fileData::cameraDefaultName(slot));
  return true;
}

bool writeResetFile(const std::string& folder, int modelType) {
  mediaData image;
  if (!makeResetImage(image, modelType)) return false;
  fileData writer;
  writer.setMediaData(&image);
  writer.setResourceFolder(folder);
  const auto path = writer.resetFilePath(modelType);
  return path && writer.saveCVSFile(*path);
}

}  // namespace reset_files
