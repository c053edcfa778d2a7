/*
 * Maps a column identifier to one of the three text fields by exact, case-sensitive match. Setting
 * an unknown key returns false and changes nothing; _isInvalid cannot be reached by key.
 */
#include "library/ProfileObject.h"

QString ProfileObject::valueForKey(const QString& key) const {
  if (key == QLatin1String("_profileNo")) return _profileNo;
  if (key == QLatin1String("_profileName")) return _profileName;
  if (key == QLatin1String("_profilePath")) return _profilePath;
  return {};
}

bool ProfileObject::setValueForKey(const QString& key, const QString& value) {
  if (key == QLatin1String("_profileNo"))
    _profileNo = value;
  else if (key == QLatin1String("_profileName"))
    _profileName = value;
  else if (key == QLatin1String("_profilePath"))
    _profilePath = value;
  else
    return false;
  return true;
}
