// The profile model: a profile (VKRLib_BrivantPatchParameter) holds one element per ISO
// speed and source light; an element holds the measured shots of a test target and,
// per measurement method, the five meter values derived from them or typed in by hand.
//
// Conventions: a meter value or curve point is a VKRLib_Vector2 with x = exposure
// difference in EV and y = level 0 to 255. The five values are stored in the order CPM,
// DRM, Center, DRP, CPP; the five-point operations take them as CPM, DRM, DRP, CPP,
// Center; the four-point operations (profiles typed in by hand) use CPM, DRM, DRP, CPP
// and a plain centre value in EV instead of the Center point.
#pragma once

#include "VKRLib_BrivantExifIdentifier.h"
#include "VKRLib_BrivantPatchIdentifier.h"
#include "VKRLib_BrivantTypeDefine.h"
#include "VKRLib_Buffer.h"
#include "VKRLib_CnvPolyLine.h"
#include "VKRLib_Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class VKRLib_StorageFile;

// Answer of an element's SetInvalidExpMeterValue when neither method keeps values.
inline constexpr int VKRLIB_NO_VALID_VALUE_SET = -2;
// Reference level used for a method other than incident and reflected light.
inline constexpr double VKRLIB_DEFAULT_REFERENCE_LEVEL = 118.0;

using VKRLib_CurveSet = VKRLib_Buffer<VKRLib_CnvPolyLine>;

// One measured shot: its exposure and its patch levels (x = patch index, y = level).
class VKRLib_BrivantPatchCharactElement {
public:
  VKRLib_BrivantPatchCharactElement() = default;
  VKRLib_BrivantPatchCharactElement(const VKRLib_BrivantExifIdentifier& exif,
                                    const VKRLib_CnvPolyLine& levels);

  int SetExifIdentifier(const VKRLib_BrivantExifIdentifier& exif);
  int GetExifIdentifier(VKRLib_BrivantExifIdentifier* exif) const;
  int Set(const VKRLib_BrivantExifIdentifier& exif, const VKRLib_CnvPolyLine& levels);
  int GetComponent(VKRLib_CnvPolyLine* levels) const;

  const VKRLib_BrivantExifIdentifier& Exif() const { return m_exif; }
  const VKRLib_CnvPolyLine& Component() const { return m_component; }

  int operator==(const VKRLib_BrivantPatchCharactElement& other) const;

  // One shot chunk of a profile file at the stream position; 0 or -1.
  int Serialize(VKRLib_StorageFile* file) const;
  int Reconstruction(VKRLib_StorageFile* file);

private:
  VKRLib_BrivantExifIdentifier m_exif;
  VKRLib_CnvPolyLine m_component;
};

// The meter values of one measurement method.
struct VKRLib_BrivantExpMeterValue {
  std::uint8_t valid = 0;
  VKRLib_Vector2 CPM;
  VKRLib_Vector2 DRM;
  VKRLib_Vector2 Center;
  VKRLib_Vector2 DRP;
  VKRLib_Vector2 CPP;
  double CenterValue = 0.0;
};

class VKRLib_BrivantPatchElement {
public:
  VKRLib_BrivantPatchElement() = default;
  explicit VKRLib_BrivantPatchElement(const VKRLib_BrivantPatchIdentifier& identifier);
  VKRLib_BrivantPatchElement(const VKRLib_BrivantPatchElement&) = delete;
  VKRLib_BrivantPatchElement& operator=(const VKRLib_BrivantPatchElement&) = delete;

  int SetPatchIdentifier(const VKRLib_BrivantPatchIdentifier& identifier);
  int GetPatchIdentifier(VKRLib_BrivantPatchIdentifier* identifier) const;
  const VKRLib_BrivantPatchIdentifier& Identifier() const { return m_identifier; }
  int SetPatchType(VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE type);
  // The stored type, or when it is 0 the type the first shot's point count names
  // (7: 1, 25: 2, 6: 3; any other count 0).
  VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE GetPatchType() const;
  int GetIsValidExpMeterValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                              std::uint8_t* valid) const;
  // Adds a shot; the shots stand in descending order of TV + AV - QuantLight, the newest
  // first among equal values.
  int AddPatchCharactElement(const VKRLib_BrivantExifIdentifier& exif,
                             const VKRLib_CnvPolyLine& levels);
  int DeleteAllElem();

  int GetShotCount() const { return static_cast<int>(m_shots.size()); }
  // The shot at index, or null.
  const VKRLib_BrivantPatchCharactElement* GetShot(int index) const;
  // The value set of method 0 or 1, or null.
  const VKRLib_BrivantExpMeterValue* GetValueSet(
      VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method) const;

  // Characteristic curves: one polyline per shot, x = EV from the reference point,
  // y = level; curves4Cnv, when given, the same curves without the flat runs at the
  // lowest and highest level.
  int GetPatchCharactComponent(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                               VKRLib_CurveSet* curves, VKRLib_CurveSet* curves4Cnv);
  // 1 when the reference shot and patch were found (outputs written), else 0.
  int CalcCorrectValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method, int* patchType,
                       int* refShot, int* refPatch, double* correction) const;
  int CalcElemStartX(double* startX, int shot, int refShot, double span, double correction) const;
  // The displayed correction: how far the meter setting lies from the exposure that
  // gives the reference level.
  int CalcDispCorrectValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                           double* value);
  int CalcDispCorrectValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                           double extra, double* value);

  // Five-point form.
  int GetExpMeterValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                       VKRLib_Vector2* cpp, VKRLib_Vector2* center, double* correction);
  int GetExpMeterValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method, double qlIL,
                       double qlRL, VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                       VKRLib_Vector2* cpp, VKRLib_Vector2* center, double* correction);
  // Four-point form.
  int GetExpMeterValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                       VKRLib_Vector2* cpp, double* center) const;
  int SetExpMeterValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_Vector2 cpm, VKRLib_Vector2 drm, VKRLib_Vector2 drp,
                       VKRLib_Vector2 cpp, VKRLib_Vector2 center);
  int SetExpMeterValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_Vector2 cpm, VKRLib_Vector2 drm, VKRLib_Vector2 drp,
                       VKRLib_Vector2 cpp, double center);
  // 0 while a value set stays valid, VKRLIB_NO_VALID_VALUE_SET when none does; -1 for a
  // bad method while a set is valid.
  int SetInvalidExpMeterValue(VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method);

  int operator==(const VKRLib_BrivantPatchElement& other) const;

  // A deep copy: identifier, shots, both value sets and the stored patch type.
  std::unique_ptr<VKRLib_BrivantPatchElement> Clone() const;

  // One element chunk of a profile file at the stream position; 0 or -1.
  int Serialize(VKRLib_StorageFile* file, short version, short profileClass) const;
  // With scratchShot each shot is read into it in turn and none is kept: the same reads and
  // checks, for a reader that only asks whether the file reads.
  int Reconstruction(VKRLib_StorageFile* file, short version, short profileClass,
                     VKRLib_BrivantPatchCharactElement* scratchShot = nullptr);

private:
  VKRLib_BrivantExpMeterValue* valueSet(
      VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method);
  // The shot's exposure on the element's scale; false for a shot whose steps are unset
  // or, on a cine element, without a usable frame rate and open angle: such a shot has
  // no place on the curves.
  bool shotValue(const VKRLib_BrivantPatchCharactElement& shot, double* value) const;

  VKRLib_BrivantPatchIdentifier m_identifier;
  std::vector<std::unique_ptr<VKRLib_BrivantPatchCharactElement>> m_shots;
  VKRLib_BrivantExpMeterValue m_ILValue;
  VKRLib_BrivantExpMeterValue m_RLValue;
  VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE PatchType = 0;
};

using VKRLib_ElementList = VKRLib_Buffer<VKRLib_BrivantPatchElement*>;

class VKRLib_BrivantPatchParameter {
public:
  VKRLib_BrivantPatchParameter() = default;
  VKRLib_BrivantPatchParameter(const VKRLib_BrivantPatchParameter&) = delete;
  VKRLib_BrivantPatchParameter& operator=(const VKRLib_BrivantPatchParameter&) = delete;

  // Adds one measured shot to the element of the identifier's key, creating the element
  // (and taking the identifier's patch type for the profile) when there is none.
  int AddPatchElement(const VKRLib_BrivantPatchIdentifier& identifier,
                      const VKRLib_BrivantExifIdentifier& exif, const VKRLib_CnvPolyLine& levels);
  int DeleteElem(const VKRLib_BrivantPatchIdentifier& identifier);
  int DeleteAllElem();
  int GetElementCount(int* count) const;
  std::vector<long> GetPatchTypes() const;
  int SetPatchType(VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE type) {
    PatchType = type;
    return 0;
  }
  VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE GetPatchType() const { return PatchType; }
  int SetProfileMode(VKRLib_BrivantTypeDefine::_BRIVANT_PROFILEMODE mode) {
    ProfileMode = mode;
    return 0;
  }
  VKRLib_BrivantTypeDefine::_BRIVANT_PROFILEMODE GetProfileMode() const { return ProfileMode; }
  // The first element whose ISO speed and source light equal the identifier's.
  VKRLib_BrivantPatchElement* SearchPatchElement(const VKRLib_BrivantPatchIdentifier& identifier,
                                                 int* index) const;
  // The element at index in list order (ascending ISO), or null.
  const VKRLib_BrivantPatchElement* GetElement(int index) const;

  int GetComponent(const VKRLib_BrivantPatchIdentifier& identifier,
                   VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                   VKRLib_CurveSet* curves, VKRLib_CurveSet* curves4Cnv);
  // First x of the first curve and last x of the last curve.
  static int GetMinMaxX(const VKRLib_CurveSet& curves, double* minX, double* maxX);

  int GetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                       VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                       VKRLib_Vector2* cpp, VKRLib_Vector2* center, double* correction);
  int GetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                       VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                       VKRLib_Vector2* cpp, double* center) const;
  int SetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                       VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_Vector2 cpm, VKRLib_Vector2 drm, VKRLib_Vector2 drp,
                       VKRLib_Vector2 cpp, VKRLib_Vector2 center);
  int SetExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                       VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_Vector2 cpm, VKRLib_Vector2 drm, VKRLib_Vector2 drp,
                       VKRLib_Vector2 cpp, double center);
  int SetInvalidExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                              VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method);

  // Level to EV and EV to level on an element's curves (the reference shot's curve
  // first), or over a whole curve set. The result is written only on success.
  int Cnv_Level2EV(const VKRLib_BrivantPatchIdentifier& identifier,
                   VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method, double* ev,
                   double level, const VKRLib_CurveSet& curves) const;
  int Cnv_EV2Level(const VKRLib_BrivantPatchIdentifier& identifier,
                   VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method, double* level,
                   double ev, const VKRLib_CurveSet& curves) const;
  static int Cnv_Level2EV(double* ev, double level, const VKRLib_CurveSet& curves);
  static int Cnv_EV2Level(double* level, double ev, const VKRLib_CurveSet& curves);

  // Values and curves for any ISO speed: the element of that speed, else interpolated
  // linearly in log2 ISO between the two neighbouring elements.
  int GetCalcExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                           VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                           VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                           VKRLib_Vector2* cpp, VKRLib_Vector2* center, double* correction);
  int GetCalcExpMeterValue(const VKRLib_BrivantPatchIdentifier& identifier,
                           VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                           VKRLib_Vector2* cpm, VKRLib_Vector2* drm, VKRLib_Vector2* drp,
                           VKRLib_Vector2* cpp, double* center) const;
  int GetCalcComponent(const VKRLib_BrivantPatchIdentifier& identifier,
                       VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
                       VKRLib_CurveSet* curves);
  int SearchPatchElement4Calc(const VKRLib_BrivantPatchIdentifier& identifier,
                              VKRLib_ElementList* elements,
                              VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED* iso1,
                              VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED* iso2) const;
  int SearchPatchElement4Calc(const VKRLib_BrivantPatchIdentifier& identifier,
                              VKRLib_ElementList* elements,
                              VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED* iso1,
                              VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED* iso2,
                              VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method) const;

  int operator==(const VKRLib_BrivantPatchParameter& other) const;

  // Makes this profile a deep copy of the source, in memory: every element whole (the
  // identifiers' cine settings, quantities and patch types included) and the profile's own
  // fields. A profile file holds less than the model, so a copy through one loses data.
  int CopyFrom(const VKRLib_BrivantPatchParameter& source);

  // The whole profile chunk of a profile file at the stream position; 0 or -1.
  int Serialize(VKRLib_StorageFile* file) const;
  // Without keepElements every element is read and checked as it is otherwise, into one
  // scratch element, and none is kept: the answer, the version, the class and the closing
  // fields are those of the full read, at a fraction of its cost.
  int Reconstruction(VKRLib_StorageFile* file, bool keepElements = true);

  // Read and written directly by the windows and the file format.
  std::int16_t version = -1;       // file version 2 or 3; -1 unset
  std::int16_t profileClass = -1;  // 0 made from target photographs, 1 typed in by hand
  double QuantLight_CINE_I = 0.0;
  double QuantLight_CINE_R = 0.0;

private:
  // Inserts before the first element of strictly higher ISO, so elements of equal ISO
  // keep the order in which they were made.
  VKRLib_BrivantPatchElement* insertByIso(std::unique_ptr<VKRLib_BrivantPatchElement> element);
  int neighbours(const std::vector<VKRLib_BrivantPatchElement*>& candidates,
                 const VKRLib_BrivantPatchIdentifier& identifier, VKRLib_ElementList* elements,
                 VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED* iso1,
                 VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED* iso2) const;

  // The curve of the key's reference shot in a curve set, or null.
  const VKRLib_CnvPolyLine* referenceCurve(
      const VKRLib_BrivantPatchIdentifier& identifier,
      VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD method,
      const VKRLib_CurveSet& curves) const;

  std::vector<std::unique_ptr<VKRLib_BrivantPatchElement>> m_elements;
  VKRLib_BrivantTypeDefine::_BRIVANT_PROFILEMODE ProfileMode = 0;
  VKRLib_BrivantTypeDefine::_BRIVANT_PATCHTYPE PatchType = 0;
};

// Snapping of an exposure difference onto a curve set.
class CImageCalc {
public:
  // Moves the value at ev out of a gap onto the nearest curve end: 0 when moved,
  // VKRLIB_NOTHING_TO_MOVE when it lies on a curve or no curve has points, -1 when a
  // curve between the first and the last non-empty ones has no points.
  static int GetNearestEVValue(double* ev, double toward, const VKRLib_CurveSet& curves);
};

inline constexpr int VKRLIB_NOTHING_TO_MOVE = -10001;
