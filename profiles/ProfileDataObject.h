// One row of the manual-entry table: an ISO speed with its centre value and its four meter
// values (CPM, DRM, DRP, CPP) in EV, the whole-number levels kept with them, and whether the
// profile holds values typed or loaded for the ISO (checked) and whether the values are the
// profile's own (measured) or interpolated from its neighbours.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace manual_entry {

// The value indexes of a row, also the table's value columns and the slider's handles.
enum ValueIndex : unsigned { kCenter = 0, kCPM = 1, kDRM = 2, kDRP = 3, kCPP = 4, kZeroRef = 5 };
inline constexpr unsigned kValueCount = 6;

// Tenths rounded half away from zero (0 counts as positive): trunc(|x|·10 + 0.5), signed.
long tenths(double value);
// The value of tenths(value) in EV.
double round1(double value);
// "%+2.1f" of a value in tenths, "0.0" for zero, in the locale's decimal form.
QString valueText(double value);

// The row values of an ISO speed the profile holds nothing for.
inline constexpr std::array<double, kValueCount> kDefaultEv{0.0, -3.5, -2.5, 2.5, 3.5, 0.0};
inline constexpr std::array<std::int64_t, kValueCount> kDefaultLevel{0, -3, -2, 2, 3, 0};

}  // namespace manual_entry

class ProfileDataObject {
public:
  int iso() const { return _iso; }
  void setIso(int iso) { _iso = iso; }
  // Indexes above 5 read 0 and are not written.
  double ev(unsigned index) const { return index < manual_entry::kValueCount ? _ev[index] : 0.0; }
  void setEv(double value, unsigned index) {
    if (index < manual_entry::kValueCount) _ev[index] = value;
  }
  int level(unsigned index) const {
    return index < manual_entry::kValueCount ? int(_level[index]) : 0;
  }
  void setLevel(int value, unsigned index) {
    if (index < manual_entry::kValueCount) _level[index] = value;
  }
  bool dataValid() const { return _dataValid; }
  void setDataValid(bool valid) { _dataValid = valid; }
  bool checked() const { return _checked; }
  void setChecked(bool checked) { _checked = checked; }
  bool measured() const { return _measured; }
  void setMeasured(bool measured) { _measured = measured; }

  // The default values; the ISO and the flags stay.
  void setDefaultValues();
  // The text of a value cell: empty above index 5 or while the data are not valid.
  QString getDataText(unsigned index) const;

private:
  int _iso = -1;
  std::array<double, manual_entry::kValueCount> _ev = manual_entry::kDefaultEv;
  std::array<std::int64_t, manual_entry::kValueCount> _level = manual_entry::kDefaultLevel;
  bool _dataValid = false;
  bool _checked = false;
  bool _measured = false;
};
