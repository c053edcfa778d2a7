/*
 * Signs small application bundles in a temporary folder, alters them in one way at a time, and
 * checks which outcome the verifier reports. The fixture's key both signs and is the single key
 * its verifier accepts, so a plain signBundle() followed by verify() must succeed. The order
 * matters in the tests: what is put into the tree before signing becomes part of the manifest, and
 * what is changed afterwards must be refused. The last tests work without the fixture, on the
 * manifest parser, the signature functions and the command-line tool.
 */
#include "updater/BundleManifest.h"

#include "FolderFiles.h"
#include "TempDir.h"
#include "TestBundles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using updater::BundleVerifier;
using Outcome = BundleVerifier::Outcome;

// Members are initialised in the order they are declared, so the key has to stand before the
// verifier that takes its public half. They are public because the case tables reach them through
// a reference to this base class, which C++ would not allow for protected members.
class BundleManifestTest : public ::testing::Test {
public:
  vkr_test::TempDir dir{"velmora-manifest"};
  updater::SigningKey key = updater::SigningKey::generate();
  // The inner braces make a list of one accepted key.
  BundleVerifier verifier{{key.publicKey()}};

  // An empty string from signBundle() means success. The check is an EXPECT because gtest's ASSERT
  // macros return without a value and cannot stand in a function that returns a path.
  fs::path signedBundle(const std::string& name = "Velmora.app",
                        const std::string& version = "5.02") {
    const fs::path root = vkr_test::makeBundle(dir.path(), name);
    EXPECT_EQ(updater::signBundle(root, version, key), "");
    return root;
  }
  // The bundle's manifest as read back; none (with a failure) when it does not read.
  static std::optional<updater::Manifest> manifestOf(const fs::path& root) {
    std::string error;
    auto manifest =
        updater::Manifest::parse(vkr_test::readFile(root / "_signature" / "manifest"), error);
    // EXPECT does not stop the test, so callers assert on the returned optional again before they
    // dereference it.
    EXPECT_TRUE(manifest) << error;
    return manifest;
  }
  // Keeps the order of the entries, so comparing the result checks the sorting as well as the
  // names.
  static std::vector<std::string> pathsOf(const updater::Manifest& manifest) {
    std::vector<std::string> paths;
    for (const auto& entry : manifest.entries) paths.push_back(entry.path);
    return paths;
  }
};

TEST_F(BundleManifestTest, SignedBundleIsAcceptedForItsNameAndVersion) {
  const fs::path root = signedBundle();
  const auto result = verifier.verify(root, "5.02");
  EXPECT_TRUE(result.ok()) << result.detail;

  const auto manifest = manifestOf(root);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->bundle, "Velmora.app");
  EXPECT_EQ(manifest->version, "5.02");
  EXPECT_EQ(manifest->key, updater::keyFingerprint(key.publicKey()));
  // Paths are compared by byte, upper case first: "V" (0x56) puts Velmora.qm before picture.png
  // with its "p" (0x70). The _signature folder is not listed among the entries.
  EXPECT_EQ(pathsOf(*manifest), (std::vector<std::string>{"Resources", "Resources/Velmora.qm",
                                                          "Resources/picture.png", "Velmora"}));
  // The indexes follow the list above: 0 is the Resources folder, 3 the program, 1 the file
  // Velmora.qm.
  EXPECT_EQ(manifest->entries[0].mode, 0755u);
  EXPECT_EQ(manifest->entries[3].mode, 0755u);
  EXPECT_EQ(manifest->entries[1].mode, 0644u);
  EXPECT_EQ(manifest->entries[1].size, 512u);
  // Parsing and writing back must give the same bytes.
  EXPECT_EQ(manifest->text(), vkr_test::readFile(root / "_signature" / "manifest"));
}

// "." is 0x2E and "/" is 0x2F, so Resources.txt falls between the folder Resources and the
// folder's own contents. A walk that lists each folder's contents directly after the folder would
// give a different order.
TEST_F(BundleManifestTest, FolderAndFileOfOneStemAreSignedInBytewiseOrder) {
  const fs::path root = vkr_test::makeBundle(dir.path(), "Velmora.app");
  // Written before signing; added later it would count as an extra file.
  vkr_test::writeFile(root / "Resources.txt", "notes");
  ASSERT_EQ(updater::signBundle(root, "5.02", key), "");
  const auto result = verifier.verify(root, "5.02");
  EXPECT_TRUE(result.ok()) << result.detail;
  const auto manifest = manifestOf(root);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(pathsOf(*manifest),
            (std::vector<std::string>{"Resources", "Resources.txt", "Resources/Velmora.qm",
                                      "Resources/picture.png", "Velmora"}));
}

TEST_F(BundleManifestTest, RefusesWhatTheSignatureDoesNotVouchFor) {
  const auto otherKey = updater::SigningKey::generate();
  struct Case {
    const char* name;
    // Builds the bundle and returns its root; version below is what the verifier is then asked
    // for, not necessarily what was signed.
    std::function<fs::path(BundleManifestTest&)> make;
    std::string version;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"unsigned", [](auto& t) { return vkr_test::makeBundle(t.dir.path(), "Velmora.app"); },
       "5.02", Outcome::NoManifest},
      {"another signer",
       [&](auto& t) {
         // Complete and correctly signed except that the verifier does not hold this key.
         const auto root = vkr_test::makeBundle(t.dir.path(), "Velmora.app");
         updater::signBundle(root, "5.02", otherKey);
         return root;
       },
       "5.02", Outcome::BadSignature},
      {"older release offered", [](auto& t) { return t.signedBundle("Velmora.app", "5.01"); },
       "5.02", Outcome::WrongVersion},
      {"signed for another bundle",
       [](auto& t) {
         // Signed under its first name and then renamed, so the signature still fits the manifest
         // and just the bundle name inside it disagrees with the folder.
         const auto root = t.signedBundle("Velflash.app");
         fs::rename(root, t.dir / "Velmora.app");
         return t.dir / "Velmora.app";
       },
       "5.02", Outcome::WrongBundle},
      {"manifest edited",
       [](auto& t) {
         const auto root = t.signedBundle();
         auto text = vkr_test::readFile(root / "_signature/manifest");
         // The first "5.02" is on the version line near the top. The case then asks for 5.03, so
         // the edited text would satisfy the version check and the signature is what has to refuse
         // it.
         text.replace(text.find("5.02"), 4, "5.03");
         vkr_test::writeFile(root / "_signature/manifest", text);
         return root;
       },
       "5.03", Outcome::BadSignature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder. A Velmora.app left by an earlier case would make the rename
    // above fail, since a folder cannot be renamed onto one that is not empty.
    fs::remove_all(dir / "Velmora.app");
    fs::remove_all(dir / "Velflash.app");
    const auto root = c.make(*this);
    const auto result = verifier.verify(root, c.version);
    EXPECT_EQ(result.outcome, c.outcome) << result.detail;
  }
}

// Three kinds of refusal are told apart. Mismatch is for ordinary files and folders that differ
// from the manifest, BadTree for things a bundle may not contain at all, such as links, sockets or
// special mode bits, and NoManifest for a signature folder that is not in its expected form.
TEST_F(BundleManifestTest, RefusesEveryChangeToTheSignedTree) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"extra file", [](auto& r) { vkr_test::writeFile(r / "Resources/extra", "x"); },
       Outcome::Mismatch},
      {"extra folder", [](auto& r) { fs::create_directory(r / "lib"); }, Outcome::Mismatch},
      {"missing file", [](auto& r) { fs::remove(r / "Resources/picture.png"); }, Outcome::Mismatch},
      {"changed byte",
       [](auto& r) {
         auto bytes = vkr_test::readFile(r / "Velmora");
         // Flips the lowest bit of one byte, so the file keeps its length and the difference lies
         // in its content.
         bytes[100] ^= 1;
         vkr_test::writeFile(r / "Velmora", bytes);
       },
       Outcome::Mismatch},
      {"mode changed", [](auto& r) { ::chmod((r / "Resources/Velmora.qm").c_str(), 0755); },
       Outcome::Mismatch},
      {"relative link", [](auto& r) { fs::create_symlink("Velmora", r / "Resources/run"); },
       Outcome::BadTree},
      {"absolute link", [](auto& r) { fs::create_directory_symlink("/etc", r / "etc"); },
       Outcome::BadTree},
      {"file replaced by a link",
       [](auto& r) {
         // The link leads to an existing regular file, so a check that followed links would see a
         // file here.
         fs::rename(r / "Velmora", r / "Velmora.real");
         fs::create_symlink("/bin/sh", r / "Velmora");
       },
       Outcome::BadTree},
      {"fifo", [](auto& r) { ::mkfifo((r / "Resources/pipe").c_str(), 0644); }, Outcome::BadTree},
      {"socket",
       [](auto& r) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // The name is one letter because sun_path is a short fixed array. The strict comparison
         // leaves room for the closing zero, which the zeroed addr already holds.
         const auto path = (r / "s").string();
         ASSERT_LT(path.size(), sizeof addr.sun_path);
         std::copy(path.begin(), path.end(), addr.sun_path);
         // Binding creates the socket's entry in the folder, and that entry stays after the
         // descriptor is closed.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(fd);
       },
       Outcome::BadTree},
      {"setuid", [](auto& r) { ::chmod((r / "Velmora").c_str(), 04755); }, Outcome::BadTree},
      {"setgid folder", [](auto& r) { ::chmod((r / "Resources").c_str(), 02755); },
       Outcome::BadTree},
      {"writable by others", [](auto& r) { ::chmod((r / "Resources/Velmora.qm").c_str(), 0666); },
       Outcome::BadTree},
      {"root writable by others", [](auto& r) { ::chmod(r.c_str(), 0777); }, Outcome::BadTree},
      {"extra file beside the manifest",
       [](auto& r) { vkr_test::writeFile(r / "_signature/x", ""); }, Outcome::NoManifest},
      {"signature folder is a link",
       [](auto& r) {
         // The manifest and signature can still be read through the link, unchanged; it is the
         // link itself that must be refused.
         fs::rename(r / "_signature", r.parent_path() / "sig");
         fs::create_directory_symlink(r.parent_path() / "sig", r / "_signature");
       },
       Outcome::NoManifest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a newly signed bundle, so changes do not add up, and "sig" must be
    // gone before the folder can be moved there again.
    fs::remove_all(dir / "Velmora.app");
    fs::remove_all(dir / "sig");
    const auto root = signedBundle();
    c.change(root);
    const auto result = verifier.verify(root, "5.02");
    EXPECT_EQ(result.outcome, c.outcome) << result.detail;
  }
}

// The link also has another name than the signed bundle, yet the expected outcome is BadTree, not
// WrongBundle.
TEST_F(BundleManifestTest, BundleThatIsALinkIsRefused) {
  const auto root = signedBundle();
  fs::create_directory_symlink(root, dir / "Link.app");
  EXPECT_EQ(verifier.verify(dir / "Link.app", "5.02").outcome, Outcome::BadTree);
}

// A refusal must leave no _signature folder behind, so a bundle that failed to sign does not look
// signed.
TEST_F(BundleManifestTest, SigningRefusesATreeItCouldNotInstall) {
  const auto root = vkr_test::makeBundle(dir.path(), "Velmora.app");
  fs::create_symlink("/etc/passwd", root / "Resources/passwd");
  EXPECT_NE(updater::signBundle(root, "5.02", key), "");
  EXPECT_FALSE(fs::exists(root / "_signature"));
}

TEST(Manifest, ParseRefusesPathsOutsideTheBundleAndDisorder) {
  // The accepted manifest at the end uses the same head, so the refusals must come from the
  // bodies.
  const std::string head = "VKR-MANIFEST 1\nbundle A.app\nversion 1\nkey 00\n";
  const std::string hash(64, 'a');
  // Each body has one fault. Among the less visible ones are a repeated path, a mode of three
  // digits, a last line without its line feed and a hash of 63 digits instead of 64.
  const std::vector<std::string> bodies = {"d 0755 ../x\n",
                                           "d 0755 /abs\n",
                                           "d 0755 a//b\n",
                                           "d 0755 a/.\n",
                                           "d 0755 a\tb\n",
                                           "d 0755 b\nd 0755 a\n",
                                           "d 0755 a\nd 0755 a\n",
                                           "x 0755 a\n",
                                           "d 755 a\n",
                                           "d 0755 a",
                                           "f 0644 12 " + hash.substr(1) + " a\n",
                                           "f 0644 -1 " + hash + " a\n"};
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    std::string error;
    EXPECT_FALSE(updater::Manifest::parse(head + body, error));
    EXPECT_NE(error, "");
  }
  std::string error;
  // A path is the rest of its line and may contain spaces: "d 0755 a b" names the folder "a b",
  // and the file "a b/c" follows it in order.
  const auto good =
      updater::Manifest::parse(head + "d 0755 a b\nf 0644 12 " + hash + " a b/c\n", error);
  ASSERT_TRUE(good) << error;
  EXPECT_EQ(good->entries[1].path, "a b/c");
  EXPECT_EQ(good->entries[1].size, 12u);
}

TEST(BundleSignature, KeysTravelAsPemAndSignaturesBindTheMessage) {
  const auto key = updater::SigningKey::generate();
  // Two PEM blocks joined into one text must give two keys in the same order.
  const auto keys =
      updater::publicKeysFromPem(key.publicPem() + updater::SigningKey::generate().publicPem());
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], key.publicKey());
  const auto signature = key.sign("manifest");
  EXPECT_TRUE(updater::verifySignature(key.publicKey(), "manifest", signature));
  EXPECT_FALSE(updater::verifySignature(keys[1], "manifest", signature));
  EXPECT_FALSE(updater::verifySignature(key.publicKey(), "manifesT", signature));
  EXPECT_EQ(updater::keyFingerprint(key.publicKey()).size(), 16u);
}

TEST(BundleSign, ToolMakesKeysSignsAndVerifies) {
  vkr_test::TempDir dir("velmora-bundlesign");
  const std::string tool = VELMORA_BUNDLESIGN;
  const auto priv = dir / "private.pem", pub = dir / "public.pem";
  // The command goes to the shell with its paths unquoted, so they must hold no spaces or shell
  // characters. The result is a wait status rather than a plain exit code, which is why it is
  // compared just with 0.
  auto run = [](const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
  };
  ASSERT_EQ(run(tool + " keygen " + priv.string() + " " + pub.string()), 0);
  struct stat st {};
  ASSERT_EQ(::stat(priv.c_str(), &st), 0);
  // The private key file must be readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto a = vkr_test::makeBundle(dir.path(), "Velmora.app");
  const auto b = vkr_test::makeBundle(dir.path(), "Velupdate.app");
  ASSERT_EQ(run(tool + " sign --key " + priv.string() + " --version 5.02 " + a.string() + " " +
                b.string()),
            0);
  EXPECT_EQ(run(tool + " verify --pubkey " + pub.string() + " --version 5.02 " + a.string() + " " +
                b.string()),
            0);
  EXPECT_NE(run(tool + " verify --pubkey " + pub.string() + " --version 5.03 " + a.string()), 0);
  // A public key cannot sign; the next command lacks both the key and the version.
  EXPECT_NE(run(tool + " sign --key " + pub.string() + " --version 5.02 " + a.string()), 0);
  EXPECT_NE(run(tool + " sign " + a.string()), 0);

  const auto keys = updater::publicKeysFromPem(vkr_test::readFile(pub));
  ASSERT_EQ(keys.size(), 1u);
  // The library accepts what the tool produced, key file and signature alike. Bundle b is used
  // because the refused sign commands named a.
  EXPECT_TRUE(updater::BundleVerifier(keys).verify(b, "5.02").ok());
}

}  // namespace
