// Profiles for tests, made with our own engine and written by our own writer: a measured
// step-target profile (class 0) at chosen ISO speeds, with meter values, or a hand-typed one
// (class 1), in file version 2 or 3.
#pragma once

#include <filesystem>
#include <vector>

class VKRLib_BrivantPatchParameter;

namespace vkr_test {

struct TestProfileSpec {
  short version = 3;
  short profileClass = 0;
  // The target the shots were made of: 1 (7-patch step target) or a colour chart (3, 6).
  int patchType = 1;
  std::vector<int> isos = {100, 400};
  // The shutter steps of the shots of each speed; more shots reach further in EV.
  std::vector<int> shutters = {30, 33, 36};
  // Meter values (EV) of every element: CPM, DRM, DRP, CPP.
  double cpm = -3.3, drm = -2.1, drp = 2.2, cpp = 3.1;
};

// Fills the profile as the description asks.
void makeTestProfile(const TestProfileSpec& spec, VKRLib_BrivantPatchParameter& profile);
// Writes it to the path; false when the writer fails.
bool writeTestProfile(const std::filesystem::path& path, const TestProfileSpec& spec = {});

}  // namespace vkr_test
