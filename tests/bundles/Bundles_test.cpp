// The program bundles of the build output and the resources they carry: the built-in
// profile read back by our engine, the guide a real PDF, every bundle complete.
#include "VKRLib_Brivant.h"
#include "VKRLib_BrivantPatchParameter.h"
#include "VKRLib_DecodeModule.h"
#include "VKRLib_ImageDecoder.h"
#include "platform/SharedLibrary.h"
#include "views/PrintModule.h"
#include "TempDir.h"
#include "TestPhotos.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
namespace T = VKRLib_BrivantTypeDefine;

namespace {

const fs::path kBundlesDir = VELMORA_BUNDLES_DIR;

// What every bundle's Resources/ holds besides its own strings table.
const std::vector<std::string> kSuiteResources = {
    "CAMERA_DEFAULT.PPF", "PVKR_Reset.csv", "PVKR_Reset314.csv", "PVKR_Reset905.csv",
    "Velmora_Guide.pdf",  "Velmora.png",    "Velflash.png",      "Velupdate.png",
    "VelmoraSplash.png",  "TransferPC.tif", "TransferExp.tif",   "TransferExpQ314.tif",
    "TransferExpQ905.tif", "TransferExpNone.tif"};

std::vector<std::string> bundleNames() {
  std::vector<std::string> names;
  std::istringstream list(VELMORA_BUNDLE_NAMES);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  return names;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

fs::path generated(const std::string& name) {
  return fs::path(VELMORA_GENERATED_RESOURCES_DIR) / name;
}

TEST(Bundles, EachHoldsItsExecutableAndEveryResource) {
  const auto names = bundleNames();
  if (names.empty()) GTEST_SKIP() << "no program has its code yet";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path bundle = kBundlesDir / (name + ".app");
    EXPECT_EQ(access((bundle / name).c_str(), X_OK), 0) << bundle / name;
    for (const std::string& resource : kSuiteResources)
      EXPECT_TRUE(fs::is_regular_file(bundle / "Resources" / resource)) << resource;
    EXPECT_TRUE(fs::is_regular_file(bundle / "Resources" / (name + ".qm")));
  }
}

// The built-in profile is a hand-entered one holding the meter's default values for both
// light sources and both methods, and answers every ISO speed with them.
TEST(Bundles, BuiltInProfileHoldsTheDefaultMeterValues) {
  VKRLib_PathSpecA path(generated("CAMERA_DEFAULT.PPF").c_str());
  VKRLib_BrivantPatchParameter profile;
  ASSERT_EQ(VKRLib_Brivant::ReadPatchParamFile(&path, &profile), 0);
  EXPECT_EQ(profile.version, 3);
  EXPECT_EQ(profile.profileClass, 1);
  for (T::_BRIVANT_ISOSPEED iso : {100, 3, 3200, 13107200}) {
    for (T::_BRIVANT_SOURCELIGHT light :
         {T::BRIVANT_SOURCELIGHT_REGULAR, T::BRIVANT_SOURCELIGHT_FLASH}) {
      for (T::_BRIVANT_MEASUREMENT_METHOD method :
           {T::BRIVANT_MEASUREMENT_IL, T::BRIVANT_MEASUREMENT_RL}) {
        SCOPED_TRACE(testing::Message()
                     << "ISO " << iso << " light " << light << " method " << method);
        VKRLib_BrivantPatchIdentifier key;
        key.SetISOSpeed(iso);
        key.SetSourceLight(light);
        VKRLib_Vector2 cpm, drm, drp, cpp;
        double center = 99.0;
        ASSERT_EQ(profile.GetCalcExpMeterValue(key, method, &cpm, &drm, &drp, &cpp, &center), 0);
        EXPECT_DOUBLE_EQ(cpm.x, -3.5);
        EXPECT_DOUBLE_EQ(drm.x, -2.5);
        EXPECT_DOUBLE_EQ(drp.x, 2.5);
        EXPECT_DOUBLE_EQ(cpp.x, 3.5);
        EXPECT_DOUBLE_EQ(center, 0.0);
      }
    }
  }
}

TEST(Bundles, GuideIsAPdfOfSeveralPages) {
  const std::string pdf = readFile(generated("Velmora_Guide.pdf"));
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos);
  std::size_t pages = 0;
  for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
       at = pdf.find("/Type /Page\n", at + 1))
    ++pages;
  EXPECT_GE(pages, 2u);
}

// The program reads its pictures through Qt's image readers, the progress sheets' TIFF
// pictures included.
TEST(Bundles, PicturesAreDrawn) {
  for (const char* name :
       {"Velmora.png", "Velflash.png", "Velupdate.png", "VelmoraSplash.png", "TransferPC.tif",
        "TransferExp.tif", "TransferExpQ314.tif", "TransferExpQ905.tif", "TransferExpNone.tif"}) {
    SCOPED_TRACE(name);
    QImage picture(QString::fromStdString(generated(name).string()));
    ASSERT_FALSE(picture.isNull());
    // Not an empty canvas: the middle of each picture is painted.
    EXPECT_GT(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 0);
  }
}

std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// Print support, the photograph decoders, the network and the keyring are opened on first use:
// none of them, nor any library only they bring, is among those Velmora is linked with and the
// loader maps before the program runs.
TEST(Bundles, VelmoraStartsWithoutThePrintPhotographNetworkAndKeyringLibraries) {
  const fs::path velmora = kBundlesDir / "Velmora.app" / "Velmora";
  if (!fs::exists(velmora)) GTEST_SKIP() << "no Velmora bundle";
  const std::string loaded = commandOutput("ldd '" + velmora.string() + "' 2>&1");
  ASSERT_NE(loaded.find("libQt6Widgets.so"), std::string::npos) << loaded;
  for (const char* library :
       {"libQt6PrintSupport.so", "libvkr_print.so", "libvkr_decode.so", "libjpeg.so",
        "libtiff.so", "libcurl.so", "libsecret-1.so", "libgio-2.0.so", "libssl.so",
        "libgnutls.so"}) {
    EXPECT_EQ(loaded.find(library), std::string::npos) << library;
  }
}

// The print module lies in Velmora's bundle beside the executable, where the program looks
// for it, and makes printers.
TEST(Bundles, VelmoraCarriesItsPrintModule) {
  const fs::path bundle = kBundlesDir / "Velmora.app";
  if (!fs::exists(bundle / "Velmora")) GTEST_SKIP() << "no Velmora bundle";
  auto library = platform::SharedLibrary::open((bundle / views::kPrintModuleFile).string());
  ASSERT_TRUE(library.isOpen()) << library.error();
  views::PrintModule* (*entry)() = nullptr;
  ASSERT_TRUE(library.resolve(views::kPrintModuleEntry, entry)) << library.error();
  views::PrintModule* module = entry();
  ASSERT_NE(module, nullptr);
  EXPECT_NE(module->newPrinter(), nullptr);
}

// The photograph decoders' module lies in Velmora's bundle beside the executable, where the
// program looks for it, and reads a photograph.
TEST(Bundles, VelmoraCarriesItsPhotographModule) {
  const fs::path bundle = kBundlesDir / "Velmora.app";
  if (!fs::exists(bundle / "Velmora")) GTEST_SKIP() << "no Velmora bundle";
  auto library = platform::SharedLibrary::open((bundle / kDecodeModuleFile).string());
  ASSERT_TRUE(library.isOpen()) << library.error();
  VKRLib_ImageDecoder* (*entry)(const char*, std::FILE*) = nullptr;
  ASSERT_TRUE(library.resolve(kDecodeModuleEntry, entry)) << library.error();
  vkr_test::TempDir folder;
  const fs::path photo = folder / "photo.jpg";
  ASSERT_TRUE(vkr_test::writeJpeg(photo, vkr_test::gradient(40, 30).view(), {}));
  std::unique_ptr<VKRLib_ImageDecoder> decoder(entry(photo.c_str(), std::fopen(photo.c_str(), "rb")));
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->StoredWidth(), 40u);
  EXPECT_EQ(decoder->StoredHeight(), 30u);
}

}  // namespace
