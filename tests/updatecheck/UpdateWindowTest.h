// What the update windows' tests stand on: the string table, a recording alert and the Qt main
// thread installed, and a private preferences file, channel folder and notification center.
#pragma once

#include "TempDir.h"
#include "platform/Alert.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "platform/Strings.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vkr_test {

class UpdateWindowTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load(VELMORA_STRINGS_DIR "/Velmora.qm"));
    platform::Strings::install(&strings);
    platform::Alert::install(&alert);
    platform::MainThread::install(&mainThread);
    ::chmod(channel.path().c_str(), 0700);
  }
  void TearDown() override {
    platform::MainThread::install(nullptr);
    platform::Alert::install(nullptr);
    platform::Strings::install(nullptr);
  }

  platform::QtStrings strings;
  platform::RecordingAlert alert;
  platform::QtMainThread mainThread;
  TempDir dir;
  TempDir channel{"velmora-channel"};
  platform::Preferences preferences{"velmora", dir.path()};
  platform::NotificationCenter center;
};

}  // namespace vkr_test
