/*
 * Decides whether a profile name may be used and which alert explains a refusal. The save sheet
 * and the rename get the first failed check as an alert, or no value when the name passes; the
 * import gets a plain yes or no. The shared helpers test length, ASCII, refused characters and the
 * two reserved names.
 */
#include "library/ProfileNameRules.h"

#include "common/VKRUtilities.h"

namespace profile_names {
namespace {

// The characters named in the refusal text, in the order it lists them.
const QString kRefusedCharacters = QStringLiteral("\\/\u00A5:*?\"<>|,");

platform::AlertRequest refusal(const char* messageId) {
  platform::AlertRequest request;
  request.messageId = messageId;
  return request;
}

bool isAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

bool holdsRefusedCharacter(const QString& name) {
  for (QChar c : kRefusedCharacters)
    if (name.contains(c)) return true;
  return false;
}

}  // namespace

QString noProfileText() {
  return QString::fromStdString(platform::localizedString("00132"));
}

bool isBuiltInName(const QString& name) {
  return name.compare(QLatin1String(VKRUtilities::kBuiltInProfileBaseName), Qt::CaseInsensitive) ==
         0;
}

bool fitsLibraryLength(const QString& name) {
  return name.size() <= VKRUtilities::kMaxProfileNameLength && isAscii(name);
}

platform::AlertRequest characterListAlert() {
  platform::AlertRequest request = refusal("10013");
  std::string list = platform::localizedString("10013") + "\n";
  // Converted to UTF-8 one QChar at a time, which works because each refused character is a single
  // UTF-16 unit.
  for (QChar c : kRefusedCharacters) list += " " + QString(c).toStdString();
  request.messageText = list;
  return request;
}

// The character check precedes the ASCII check, so a yen sign shows the character list while
// another non-ASCII letter gives "10002"; likewise ".a?" shows the list, not "10011".
Refusal saveSheetRefusal(const QString& name) {
  if (name == noProfileText()) return refusal("10011");
  if (holdsRefusedCharacter(name)) return characterListAlert();
  if (name.startsWith(QLatin1Char('.'))) return refusal("10011");
  if (!fitsLibraryLength(name)) return refusal("10002");
  if (isBuiltInName(name)) return refusal("10011");
  return std::nullopt;
}

Refusal inPlaceRenameRefusal(const QString& name) {
  if (isBuiltInName(name) || name == noProfileText() || name.isEmpty()) return refusal("10011");
  // Length and ASCII come before the character check here, so a 40-character name with "?" gives
  // "10002".
  if (!fitsLibraryLength(name)) return refusal("10002");
  if (!VKRUtilities::profileNameCheck(name)) return characterListAlert();
  if (name.startsWith(QLatin1Char('.'))) return refusal("10011");
  return std::nullopt;
}

bool importAccepts(const QString& baseName) {
  // A file named ".PPF" alone would land as a hidden file that no list shows.
  return !baseName.isEmpty() && !isBuiltInName(baseName) && baseName != noProfileText() &&
         fitsLibraryLength(baseName) && VKRUtilities::profileNameCheck(baseName);
}

}  // namespace profile_names
