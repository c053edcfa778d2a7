// Feeds arbitrary bytes to the EXIF reader as the content of a file. Whatever the
// status, the records are well formed and every lookup answers.
#include "MemoryFileInput.h"
#include "VKRExif_ExifReader.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFileInput input;
  const std::string& path = input.fill(data, size);
  std::vector<VKRExif_ExifValue> values;
  const VKRExif::Status status = VKRExif_ExifReader().ReadExifValues(path, values);
  if (status == VKRExif::Status::ReadError || values.size() > VKRExif::kMaxExifRecordsPerRead)
    std::abort();
  for (const VKRExif_ExifValue& value : values) {
    std::uint8_t ok = 0;
    (void)value.GetRationalValue(&ok);
    (void)value.GetSRationalValue(&ok);
    (void)value.ToString().size();
    if (VKRExif_ExifAccessor::findExifValue(values, value.GetTag()) == nullptr) std::abort();
  }
  return 0;
}
