// Automatic search for the four corner marks of a target in a picture's RGB planes.
#pragma once

#include <cstdint>

#include "VKRLib_Types.h"

class VKRLib_CornerSearch {
public:
  // Side of the search window: the colour charts 4 and 5 have no printed marks, their
  // corner is the first uniform square of this size.
  static constexpr int kWindowUniform = 35;
  // Every other type carries a cross-shaped mark this wide.
  static constexpr int kWindowCross = 21;
  // A uniform window's channels stay this close to its first pixel.
  static constexpr int kUniformTolerance = 10;
  // The centre of a mark and the mean of its cross differ by less than this.
  static constexpr int kCrossTolerance = 25;

  static int WindowSize(int patchType);

  // Searches the quarters of a picture given as R, G and B planes of width x height
  // bytes (pixel (x, y) at y * width + x) and writes the corners found, then fills in
  // missing corners from their neighbours. 1 when all four are known, else 0. Prints
  // one line per corner to standard output.
  static int Search(const unsigned char* const planes[3], std::uint32_t width, std::uint32_t height,
                    int patchType, VKRLib_Point* upperLeft, VKRLib_Point* upperRight,
                    VKRLib_Point* lowerRight, VKRLib_Point* lowerLeft);
};
