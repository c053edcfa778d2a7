#include "VKRUtilities.h"

#include "cppstring_additions.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_String.h"
#include "platform/MainThread.h"
#include "platform/Preferences.h"

#include <QByteArray>

#include <iterator>
#include <string>
#include <utility>

namespace {

constexpr std::int16_t kUnsetProfileInfo = -1;
constexpr char16_t kProfileNameForbidden[] = u"\\/:*?\"<>|,";

// A NUL cannot stand in a file name; the engine's path would end there and name another file.
bool holdsNul(const QString& text) {
  return text.contains(QChar(u'\0'));
}

int readProfile(const QString& path, VKRLib_BrivantPatchParameter* profile) {
  if (holdsNul(path)) return -1;
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, path);
  return VKRLib_Brivant::ReadPatchParamFile(&spec, profile);
}

}  // namespace

std::shared_ptr<VKRPrintInfo> VKRUtilities::vkrPrintInfo() {
  if (const auto data = platform::Preferences::shared().dataForKey(kPrintInfoKey)) {
    const QByteArray bytes(reinterpret_cast<const char*>(data->data()),
                           static_cast<qsizetype>(data->size()));
    if (auto info = VKRPrintInfo::deserialize(bytes))
      return std::make_shared<VKRPrintInfo>(std::move(*info));
  }
  return VKRPrintInfo::sharedPrintInfo();
}

bool VKRUtilities::saveVKRPrintInfo(const VKRPrintInfo& printInfo) {
  // Every page setup and print starts from the stored settings; a print that enlarged its
  // page must not leave the next one enlarged.
  VKRPrintInfo stored = printInfo;
  stored.scalingFactor = VKRPrintInfo::kDefaultScalingFactor;
  const QByteArray bytes = stored.serialize();
  return platform::Preferences::shared().setData(
      kPrintInfoKey, platform::Preferences::Data(bytes.begin(), bytes.end()));
}

void VKRUtilities::islYPathSpec(VKRLib_PathSpecA* spec, const QString& path) {
  if (!spec) return;
  spec->m_strFilePath = path.toUtf8().constData();
}

bool VKRUtilities::profileNameCheck(const QString& name) {
  if (holdsNul(name)) return false;
  for (QChar c : name)
    if (std::char_traits<char16_t>::find(kProfileNameForbidden,
                                         std::size(kProfileNameForbidden) - 1, c.unicode()))
      return false;
  if (name.size() > kMaxProfileNameLength) return false;
  if (!cppstring_additions::isAsciiLossless(name)) return false;
  // Compared as a path below the library folder, so only the whole name is reserved.
  const QString asPath = (QStringLiteral("/") + name).toUpper();
  return asPath != QStringLiteral("/") + QLatin1String(kBuiltInProfileBaseName);
}

bool VKRUtilities::checkAscii(const QString& text) {
  // The text would be written in Shift_JIS, whose single bytes 0x20 to 0x7F are ASCII in the
  // table used here (the yen sign and the overline have no single byte in that range).
  // Control characters keep their byte below 0x20, every other character needs bytes of
  // 0x80 and above or cannot be written at all, so each fails.
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7F) return false;
  return true;
}

int VKRUtilities::getPpfProfileInfo(const QString& path, std::int16_t* version,
                                    std::int16_t* profileClass) {
  if (version) *version = kUnsetProfileInfo;
  if (profileClass) *profileClass = kUnsetProfileInfo;
  if (holdsNul(path)) return -1;
  // The whole file is read and checked as a profile's read does, without keeping the profile.
  VKRLib_PathSpecA spec;
  islYPathSpec(&spec, path);
  return VKRLib_Brivant::CheckPatchParamFile(&spec, version, profileClass);
}

int VKRUtilities::setPpfProfileInfo(const QString& path, std::int16_t version,
                                    std::int16_t profileClass) {
  const auto unsignedClass = static_cast<std::uint16_t>(profileClass);
  if ((version != 2 && version != 3) || unsignedClass > 1) return kInvalidProfileInfo;
  VKRLib_BrivantPatchParameter profile;
  const int status = readProfile(path, &profile);
  if (status != 0) return status;
  profile.version = version;
  profile.profileClass = profileClass;
  // The engine writes the new file beside the profile and renames it over it only once it
  // is complete, so a failed write leaves the profile as it was.
  VKRLib_PathSpecA spec;
  islYPathSpec(&spec, path);
  return VKRLib_Brivant::WritePatchParamFile(&spec, &profile);
}

void VKRUtilities::dispatch_main_thread(std::function<void()> block) {
  if (!block) return;
  platform::MainThread::shared().post(std::move(block));
}
