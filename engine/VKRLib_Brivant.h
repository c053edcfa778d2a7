// The engine's facade. Every member is static; no part of the system makes an object of
// it except through the unused image-manager constructor. Each area of the engine
// defines its own members beside its code: step texts with the exposure steps, profile
// files with the file format, the measurement and corner search with the measurement,
// the EXIF steps with the image reader.
#pragma once

#include "VKRLib_BrivantExifIdentifier.h"
#include "VKRLib_BrivantPatchIdentifier.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_Buffer.h"
#include "VKRLib_BrivantTypeDefine.h"
#include "VKRLib_CnvPolyLine.h"
#include "VKRLib_ExposureSteps.h"
#include "VKRLib_String.h"
#include "VKRLib_Types.h"

#include <string>

class VKRLib_Image;
class VKRLib_ImageManager;
class VKRLib_StorageFile;

class VKRLib_Brivant {
public:
  VKRLib_Brivant() = default;

  // Start and end of the engine; there is nothing to prepare or release.
  static int Init(unsigned char flag);
  static int End();

  // Display texts of the exposure steps; -1 and no text for a value outside the table
  // or a null out.
  static int GetStringBrivantISO(VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED iso,
                                 VKRLib_String* out);
  static int GetStringBrivantShutterSpeed(VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE step,
                                          VKRLib_String* out);
  static int GetStringBrivantAperture(VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE step,
                                      VKRLib_String* out);
  static int GetStringBrivantFrameRate(VKRLib_BrivantTypeDefine::_BRIVANT_FRMRTVALUE value,
                                       VKRLib_String* out);
  static int GetStringBrivantOpenAngle(VKRLib_BrivantTypeDefine::_BRIVANT_OPNANGLVALUE value,
                                       VKRLib_String* out);

  // Profile files.
  static int ReadPatchParamFile(VKRLib_PathSpecA* path, VKRLib_BrivantPatchParameter* profile);
  // Answers exactly as ReadPatchParamFile would, with the version and class the read would
  // give, without keeping the profile: the file is read and checked whole all the same.
  static int CheckPatchParamFile(VKRLib_PathSpecA* path, short* version, short* profileClass);
  static int WritePatchParamFile(VKRLib_PathSpecA* path, VKRLib_BrivantPatchParameter* profile);
  static VKRLib_StorageFile* CreateStorageFile(const void* utf8Path, unsigned char flag);
  static VKRLib_StorageFile* CreateStorageFile(const VKRLib_PathSpecA& path, unsigned char flag);

  // Target measurement.
  static int CalcPatch(const std::wstring& imagePath, VKRLib_Point upperLeft,
                       VKRLib_Point upperRight, VKRLib_Point lowerRight, VKRLib_Point lowerLeft,
                       int patchType, VKRLib_BrivantPatchIdentifier identifier,
                       VKRLib_BrivantExifIdentifier exif, VKRLib_BrivantPatchParameter* out);
  static double GetRadian(double degrees);
  static int Read(VKRLib_Image* image, const std::wstring& path, unsigned char fit,
                  unsigned char exif, unsigned char planes, int boxWidth, int boxHeight,
                  VKRLib_Rect* rect);
  int SetImageManager(VKRLib_ImageManager* manager);

  // Corner search and corner check.
  static int AutoPositionAlignment(VKRLib_Image* image, int patchType, VKRLib_Point* upperLeft,
                                   VKRLib_Point* upperRight, VKRLib_Point* lowerRight,
                                   VKRLib_Point* lowerLeft);
  static int SearchPosition(int width, int height, int patchType, unsigned char** red,
                            unsigned char** green, unsigned char** blue, VKRLib_Point* found);
  static int IsValidCalcPatchPoint(VKRLib_Point p1, VKRLib_Point p2, VKRLib_Point p3,
                                   VKRLib_Point p4);
  static int outerproduct(VKRLib_Point a, VKRLib_Point b, VKRLib_Point c);

  // EXIF exposure data of a photograph as steps.
  static int GetBrivantExifISO(VKRLib_Image* image,
                               VKRLib_BrivantTypeDefine::_BRIVANT_ISOSPEED* out);
  static int GetBrivantExifShutterSpeedValue(VKRLib_Image* image,
                                             VKRLib_BrivantTypeDefine::_BRIVANT_SHUTTERVALUE* out);
  static int GetBrivantExifApertureValue(VKRLib_Image* image,
                                         VKRLib_BrivantTypeDefine::_BRIVANT_APERTUREVALUE* out);
  static int GetStringExifShutterSpeedValue(VKRLib_Image* image, std::string* out);
  static int GetStringExifApertureValue(VKRLib_Image* image, std::string* out);

private:
  VKRLib_ImageManager* m_pImageManager = nullptr;
};
