// The facade's own members: start and end of the engine, the image read it offers, and
// the measurement of one target photograph into a profile.
#include "VKRLib_Brivant.h"

#include <cmath>

#include "VKRLib_BrivantPatchIdentifier.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_ExposureSteps.h"
#include "VKRLib_Image.h"
#include "VKRLib_PatchMeasure.h"

namespace {

// The shutter step of a cine exposure, open angle / (frame rate x 360) seconds; -1 for a
// frame rate or open angle that gives no exposure time.
int CineShutterStep(double frameRate, double openAngle) {
  if (!(frameRate > 0) || !(openAngle > 0) || !std::isfinite(frameRate) ||
      !std::isfinite(openAngle))
    return -1;
  return Cnv_F2E_ShutterSpeed(openAngle / (frameRate * 360.0));
}

bool IsShutterStep(int step) {
  return step >= VKRLib_BrivantTypeDefine::BRIVANT_SHUTTER_MIN &&
         step <= VKRLib_BrivantTypeDefine::BRIVANT_SHUTTER_MAX;
}

}  // namespace

int VKRLib_Brivant::Init(unsigned char) {
  return 0;
}

int VKRLib_Brivant::End() {
  return 0;
}

int VKRLib_Brivant::SetImageManager(VKRLib_ImageManager* manager) {
  m_pImageManager = manager;
  return 0;
}

int VKRLib_Brivant::Read(VKRLib_Image* image, const std::wstring& path, unsigned char fit,
                         unsigned char exif, unsigned char planes, int boxWidth, int boxHeight,
                         VKRLib_Rect* rect) {
  int flags = VKRLIB_IMAGE_READ_FIT_PLANES;
  if (fit) flags |= VKRLIB_IMAGE_READ_FIT;
  if (exif) flags |= VKRLIB_IMAGE_READ_EXIF;
  if (planes) flags |= VKRLIB_IMAGE_READ_PLANES;
  return VKRLib_ImageManager::Read(image, path, flags, boxWidth, boxHeight, rect) == 0 ? 0 : -1;
}

int VKRLib_Brivant::CalcPatch(const std::wstring& imagePath, VKRLib_Point upperLeft,
                              VKRLib_Point upperRight, VKRLib_Point lowerRight,
                              VKRLib_Point lowerLeft, int patchType,
                              VKRLib_BrivantPatchIdentifier identifier,
                              VKRLib_BrivantExifIdentifier exif,
                              VKRLib_BrivantPatchParameter* out) {
  // Cine shots give their exposure times by frame rate and open angle; they are turned
  // into shutter steps before anything is read.
  if (identifier.GetPhotoMode() == VKRLib_BrivantTypeDefine::BRIVANT_PHOTOMODE_CINE) {
    const int shot = CineShutterStep(exif.GetExifFrameRate(), exif.GetExifOpenAngle());
    if (shot == -1) return -1;
    exif.SetExifShutterSpeed(shot);
    const int il = CineShutterStep(identifier.GetILFrameRate(), identifier.GetILOpenAngle());
    if (!IsShutterStep(il)) return -1;
    identifier.SetILShutterSpeed(il);
    const int rl = CineShutterStep(identifier.GetRLFrameRate(), identifier.GetRLOpenAngle());
    if (!IsShutterStep(rl)) return -1;
    identifier.SetRLShutterSpeed(rl);
  }

  VKRLib_PatchGeometry geometry{};
  if (!VKRLib_PatchMeasure::Geometry(patchType, &geometry)) return -1;

  VKRLib_Image image;
  std::uint32_t width = 0, height = 0;
  int status = image.Init();
  if (status == 0) status = image.Read(imagePath, 0, 0, 0, nullptr, nullptr);
  if (status == 0) status = image.GetWidth(&width);
  if (status == 0) status = image.GetHeight(&height);
  if (status != 0) return status;

  const VKRLib_Point corners[4] = {upperLeft, upperRight, lowerRight, lowerLeft};
  VKRLib_PatchMeasure::Levels levels{};
  int count = 0;
  status = VKRLib_PatchMeasure::Measure(VKRLib_ImageGreenSource(image, width, height), corners,
                                        patchType, &levels, &count);
  if (status != 0) return status;
  if (!out) return 0;

  // The patch measured last comes first.
  _VKRLIB_VECTOR2 points[VKRLib_PatchMeasure::kMaxLevels];
  for (int i = 0; i < count; ++i)
    points[i] = {static_cast<double>(i), static_cast<double>(levels[count - 1 - i])};
  VKRLib_CnvPolyLine shot;
  if (shot.SetPoint(points, count, 0) != 0) return -1;
  return out->AddPatchElement(identifier, exif, shot);
}
