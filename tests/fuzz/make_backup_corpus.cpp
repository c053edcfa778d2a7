// Writes the seed corpus of the backup reader with our own writer: backups of the three
// families, the Q-612 reset file, and the same files with other line ends, cut short or with
// names the reader cuts or replaces.
//   make_backup_corpus tests/fuzz/corpus/backup_csv
#include "../meter/BackupSample.h"
#include "ResetFiles.h"
#include "fileData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool Sample(const std::string& path, int meterID) {
  mediaData image;
  metertest::fillSampleImage(image, meterID);
  fileData writer;
  writer.setMediaData(&image);
  return writer.saveCVSFile(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  if (!Sample(folder + "/q612.csv", 2) || !Sample(folder + "/q314.csv", 11) ||
      !Sample(folder + "/q905.csv", 20) || !reset_files::writeResetFile(folder, 1)) {
    std::fprintf(stderr, "%s: cannot write the corpus\n", argv[0]);
    return 1;
  }
  const std::string q612 = Read(folder + "/q612.csv");
  Write(folder + "/q612_lf.csv", Replaced(q612, "\r\n", "\n"));
  Write(folder + "/q612_cr.csv", Replaced(q612, "\r\n", "\r"));
  Write(folder + "/q612_names.csv",
        Replaced(Replaced(q612, "Studio A", "Studio\tA"), "Say \"cheese\"", std::string(40, 'N')));
  const std::string q905 = Read(folder + "/q905.csv");
  Write(folder + "/q905_cut.csv", q905.substr(0, q905.size() / 2));
  return 0;
}
