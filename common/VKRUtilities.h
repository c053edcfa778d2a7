// Operations every part of Velmora shares: the print settings kept under "PrintInfo", the
// engine's path argument, the rule for profile names, the check for printable ASCII, the
// version and class of a profile file, and the hop to the main thread. Nothing here keeps
// state of its own or shows a message; everything runs on the caller's thread.
#pragma once

#include "VKRPrintInfo.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct VKRLib_PathSpecA;

class VKRUtilities {
public:
  VKRUtilities() = delete;

  // The preferences key of the print settings, in Velmora's own domain.
  static constexpr const char* kPrintInfoKey = "PrintInfo";
  // The base name of the built-in profile, reserved in any letter case.
  static constexpr const char* kBuiltInProfileBaseName = "CAMERA_DEFAULT";
  static constexpr int kMaxProfileNameLength = 31;
  // setPpfProfileInfo: a version other than 2 or 3 or a class other than 0 or 1.
  static constexpr int kInvalidProfileInfo = -10000;

  // The settings stored under "PrintInfo" as a new object; while nothing readable is stored,
  // the shared settings object itself (VKRPrintInfo::sharedPrintInfo()). Main thread only.
  static std::shared_ptr<VKRPrintInfo> vkrPrintInfo();
  // Stores the settings under "PrintInfo", always with the scaling factor 1.0; false when the
  // preferences could not be written. Main thread only.
  static bool saveVKRPrintInfo(const VKRPrintInfo& printInfo);

  // Puts the path's UTF-8 text into the engine's path argument.
  static void islYPathSpec(VKRLib_PathSpecA* spec, const QString& path);

  // True when the text may be the base name (without extension) of a library profile file:
  // at most 31 ASCII characters, none of \ / : * ? " < > | , nor NUL, and not the built-in
  // profile's name in any letter case. The empty text passes; the name sheets add their own
  // rules.
  static bool profileNameCheck(const QString& name);
  // True when the text is plain printable ASCII: every character 0x20 to 0x7F (DEL passes).
  static bool checkAscii(const QString& text);

  // Reads the profile file; on success writes its version and profile class, otherwise
  // leaves both at -1. Answers the read's status (0 success, -1 failure; also for a path
  // holding NUL, which cannot name a file).
  static int getPpfProfileInfo(const QString& path, std::int16_t* version,
                               std::int16_t* profileClass);
  // Rewrites the profile file with the version (2 or 3) and profile class (0 or 1), in the
  // file form of that version; kInvalidProfileInfo without opening the file for other values.
  // The new file is written beside the profile and renamed over it, so a failed read or write
  // leaves the profile as it was. Answers 0, or the failed read's or write's status (-1).
  static int setPpfProfileInfo(const QString& path, std::int16_t version,
                               std::int16_t profileClass);
  // Runs the block on the main thread: at once when called there, otherwise it is queued
  // and the caller goes on without waiting (through platform::MainThread).
  static void dispatch_main_thread(std::function<void()> block);
};
