// The rules a typed or imported profile name must pass, in the order each place applies
// them. The library rule itself is VKRUtilities::profileNameCheck; the save sheet, the
// in-place rename and the import each add their own checks and messages around it:
//
//   rule                          save sheet        in-place rename    import
//   built-in name, any case       "10011" (last)    "10011" (first)    refused
//   the "no profile" text         "10011" (first)   "10011"            refused
//   empty                         (OK is disabled)  "10011"            -
//   32 characters or non-ASCII    "10002"           "10002"            refused
//   a character files refuse      "10013" + list    "10013" + list     refused
//   yen sign                      "10013" + list    "10002"            refused
//   leading "."                   "10011"           "10011"            allowed
#pragma once

#include "platform/Alert.h"

#include <QString>

#include <optional>

namespace profile_names {

// The alert of a refused name: title "20000", the message, button "OK".
using Refusal = std::optional<platform::AlertRequest>;

Refusal saveSheetRefusal(const QString& name);
Refusal inPlaceRenameRefusal(const QString& name);
// An import takes a file whose base name passes; any refusal is "10016" and stops it.
bool importAccepts(const QString& baseName);

// "10013" followed by a line feed and the characters a name may not hold.
platform::AlertRequest characterListAlert();
// The word the profile pop-ups use for "no profile" ("00132"), which no profile may be named.
QString noProfileText();
bool isBuiltInName(const QString& name);
// At most 31 characters, each plain ASCII.
bool fitsLibraryLength(const QString& name);

}  // namespace profile_names
