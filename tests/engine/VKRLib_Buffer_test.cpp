/*
 * Checks how a VKRLib_Buffer allocates, refills and frees its array, and how an external pointer
 * slot shares ownership of it. The tests drive NewFunc and DeleteFunc and read the public fields
 * in between; DeleteFunc answers 0 after handling an array and -1 when the buffer holds none.
 */
#include "VKRLib_Buffer.h"
#include "VKRLib_Types.h"

#include <gtest/gtest.h>

TEST(VKRLibBuffer, NewBufferIsEmptyAndOwning) {
  VKRLib_Buffer<VKRLib_Point> b;
  EXPECT_EQ(b.m_pArray, nullptr);
  EXPECT_EQ(b.m_nCount, 0);
  EXPECT_EQ(b.m_bOwn, 1);
  EXPECT_EQ(b.m_ppExternal, nullptr);
  EXPECT_EQ(b.DeleteFunc(), -1);
}

TEST(VKRLibBuffer, CountBelowOneLeavesItEmpty) {
  for (int count : {0, -3}) {
    SCOPED_TRACE(count);
    VKRLib_Buffer<VKRLib_Point> b;
    // Filling the buffer first means the rejected count has to drop an existing array, not merely
    // leave an empty buffer alone.
    b.NewFunc(2, 1);
    EXPECT_EQ(b.NewFunc(count, 1), nullptr);
    EXPECT_EQ(b.m_pArray, nullptr);
    EXPECT_EQ(b.m_nCount, 0);
    EXPECT_EQ(b.DeleteFunc(), -1);
  }
}

TEST(VKRLibBuffer, NewPointsStartAtOrigin) {
  VKRLib_Buffer<VKRLib_Point> b;
  VKRLib_Point* p = b.NewFunc(4, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, b.m_pArray);
  ASSERT_EQ(b.m_nCount, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i].x, 0);
    EXPECT_EQ(p[i].y, 0);
  }
  // Refilling frees the old array (ASan reports a leak otherwise).
  p[0].x = 7;
  ASSERT_NE(b.NewFunc(2, 1), nullptr);
  EXPECT_EQ(b.m_nCount, 2);
  EXPECT_EQ(b.m_pArray[0].x, 0);
  EXPECT_EQ(b.DeleteFunc(), 0);
  EXPECT_EQ(b.m_nCount, 0);
  EXPECT_EQ(b.DeleteFunc(), -1);
}

TEST(VKRLibBuffer, ExternalSlotSharesAndTakesOverTheArray) {
  VKRLib_Buffer<_VKRLIB_VECTOR2> b;
  _VKRLIB_VECTOR2* external = nullptr;
  b.m_ppExternal = &external;
  b.NewFunc(3, 1);
  EXPECT_EQ(external, b.m_pArray);
  EXPECT_EQ(b.DeleteFunc(), 0);
  EXPECT_EQ(external, nullptr);

  // Clearing the external variable hands the array over: the buffer forgets it.
  b.NewFunc(2, 1);
  _VKRLIB_VECTOR2* taken = external;
  // DeleteFunc must not free the array once the slot is null, or the delete[] below would free it
  // a second time.
  external = nullptr;
  EXPECT_EQ(b.DeleteFunc(), 0);
  EXPECT_EQ(b.m_pArray, nullptr);
  delete[] taken;
}
