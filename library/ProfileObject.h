// One row of any profile list: the library, the slot lists and the sheets' lists.
#pragma once

#include <QString>

struct ProfileObject {
  // In slot lists true while the slot holds a profile (despite the name); false in library
  // lists.
  bool _isInvalid = false;
  // In slot lists the label "No.%02d:" with the slot number; empty in library lists.
  QString _profileNo;
  // The profile's base name (no extension); in the current slot list the meter's name.
  QString _profileName;
  // The profile file's real path; empty where a list keeps no path.
  QString _profilePath;

  // A field by the name a table column carries as its identifier ("_profileName"); an
  // unknown identifier reads as the empty text and writes nothing.
  QString valueForKey(const QString& key) const;
  bool setValueForKey(const QString& key, const QString& value);
};
