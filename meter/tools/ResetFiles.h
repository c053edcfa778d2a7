// The factory reset files: every slot of the family named "CAMERA_01" onwards and holding
// the default ISO value block in all four sections, written by our own backup writer so
// that the files always read with our reader.
#pragma once

#include "mediaData.h"

#include <string>

namespace reset_files {

// Fills the image as the factory set of the model type (1 to 3): meter ID 2, 10 or 20,
// default data in all ten slots and the slot names. False for any other type.
bool makeResetImage(mediaData& image, int modelType);

// Writes the reset file of the model type into the folder; false when that fails.
bool writeResetFile(const std::string& folder, int modelType);

}  // namespace reset_files
