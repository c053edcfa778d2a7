// Backup files: the names and profile values of all camera-profile slots of one meter in a
// comma-separated text file, and the three factory reset files in the same form. A fileData
// object reads into and writes from the one meter image it is wired to.
#pragma once

#include "BackUpViewer.h"
#include "mediaData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class fileData {
public:
  using ISOValueBlock = mediaData::ISOValueBlock;
  using ISOValueList = mediaData::ISOValueList;

  // A backup of the largest family is about 100 KB; anything far beyond that is not one of
  // ours and is refused before it is read into memory.
  static constexpr std::uintmax_t kMaxBackupFileSize = 1024 * 1024;
  // Names of the setting and of the slots are stored by the meter in at most this many
  // characters.
  static constexpr std::size_t kMaxNameLength = 31;
  // Fewer lines than this cannot hold a header, a slot heading and one data line.
  static constexpr std::size_t kMinimumLineCount = 7;

  // The texts of the header IDs in our own English strings table. A file whose first line is
  // one of them reads in every interface language, so a backup written before a change of
  // language still reads afterwards; the writer always writes them.
  static constexpr const char* kFixedHeaderQ612 = "Velmora backup file Q-612";
  static constexpr const char* kFixedHeaderQ314 = "Velmora backup file Q-314";
  static constexpr const char* kFixedHeaderQ905 = "Velmora backup file Q-905";

  // The reset files, appended to the resource folder, in model-type order 1, 2, 3.
  static constexpr const char* kResetFileQ612 = "/PVKR_Reset.csv";
  static constexpr const char* kResetFileQ314 = "/PVKR_Reset314.csv";
  static constexpr const char* kResetFileQ905 = "/PVKR_Reset905.csv";

  fileData() = default;
  fileData(const fileData&) = delete;
  fileData& operator=(const fileData&) = delete;

  // Wiring (none of them owned).
  void setMediaData(mediaData* image) { _mediaData = image; }
  mediaData* getMediaData() const { return _mediaData; }
  void setBackUpDataSource(BackUpViewer* viewer) { _backUpDataSource = viewer; }
  void setFilePanels(BackUpFilePanels* panels) { _filePanels = panels; }
  // The folder that holds the factory reset files; until it is set no file is one of them.
  void setResourceFolder(const std::optional<std::string>& folder) { _resourceFolder = folder; }
  const std::optional<std::string>& resourceFolder() const { return _resourceFolder; }
  // The reset file of a model type 1 to 3 in the resource folder; none otherwise.
  std::optional<std::string> resetFilePath(int modelType) const;

  // --- the main window's operations ---
  std::optional<std::string> loadFile(bool convert);
  std::optional<std::string> loadResetFile(bool convert, bool show);
  bool loadCVSFile(const std::string& path, bool convert);
  bool saveFile(const std::string& path);
  bool saveCVSFile(const std::string& path);
  std::optional<std::string> openFileDialog();
  std::optional<std::string> saveFileDialog(const std::string& proposedName);
  // The open panel's check of a file: its name without extension must have at most 31
  // plain printable ASCII characters.
  bool panelIsValidFilename(const std::string& path);
  void saveConnectionModelType();
  void loadConnectionModelType();
  bool isSetAllValues() const { return _isSetAllValues; }

  // --- the value checks of one ISO value block of a file of model type t (1 to 3) ---
  // Shows "20008" on the first refused key.
  bool oneDicCheck(const ISOValueBlock& block, int modelType) const;
  static bool checkCorrection(const std::string& value);
  static bool checkAllowanceMinus(const std::string& value, const ISOValueBlock& lineData,
                                  int modelType);
  static bool checkReappearanceMinus(const std::string& value, const ISOValueBlock& lineData,
                                     int modelType);
  static bool checkReappearancePlus(const std::string& value, const ISOValueBlock& lineData,
                                    int modelType);
  static bool checkAllowancePlus(const std::string& value, const ISOValueBlock& lineData,
                                 int modelType);
  // Digits, "+", "-" and at most one "."; the empty text counts as a number.
  static bool isNumeric(const std::string& text);
  // The pair sums below DRM and above DRP stay within the model type's limit.
  static bool fErrCheck_Souwa_M(const std::string& first, const std::string& second, int modelType);
  static bool fErrCheck_Souwa_P(const std::string& first, const std::string& second, int modelType);
  // A value in billionths of EV: "OFF" in any letter case reads 0, otherwise the leading
  // decimal number. Far out-of-range values are held at +-1000 EV so that sums stay exact.
  static std::int64_t fAtaiConv(const std::string& text);
  // CR LF, then every lone CR, become LF.
  static std::string cnvertUNIXRtnCode(const std::string& text);
  // The check of the file's block alone, without the alert.
  static bool blockIsValid(const ISOValueBlock& block, int modelType);

  // The layout of a model type's file.
  struct Layout {
    int modelType = 0;
    int slots = 0;
    std::size_t linesPerSlot = 0;
    std::size_t totalLines = 0;
    const char* headerId = "";
    const char* fixedHeader = "";
  };
  static std::optional<Layout> layoutFor(int modelType);
  // The name a slot gets when its own cannot be used: "CAMERA_01" to "CAMERA_10".
  static std::string cameraDefaultName(int slot);
  // A slot name as a backup holds it: the reader's own rules (cut to the longest name; a
  // name it cannot take becomes "CAMERA_01" to "CAMERA_10"), a comma counting as such.
  static std::string backupSlotName(const std::string& name, int slot);
  // The slots whose names a backup written now would hold changed.
  std::vector<int> renamedSlots() const;
  // The slot whose value refused the last write, 0 when none did.
  int refusedSlot() const { return _refusedSlot; }
  // Added to the write's alert when a slot's value refused it ("%1": the slot).
  static constexpr const char* kRefusedSlotMessageID = "07063";
  // A value as it is written: "OFF" unchanged, otherwise "+2.5", "0" or "-1.0".
  static std::string valueText(const std::string& value);

private:
  std::string derivedSettingName(const std::string& path, const std::string& contents) const;
  std::optional<std::string> buildText(std::string& why, int& refusedSlot) const;

  mediaData* _mediaData = nullptr;
  BackUpViewer* _backUpDataSource = nullptr;
  BackUpFilePanels* _filePanels = nullptr;
  std::optional<std::string> _resourceFolder;
  std::int32_t _backupModelType = -1;
  bool _isSetAllValues = false;
  int _refusedSlot = 0;
};
