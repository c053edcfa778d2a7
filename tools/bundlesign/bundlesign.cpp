// Signs released bundles: writes each bundle's manifest of its files and the manifest's
// Ed25519 signature into the bundle, so that Velupdate will install it. Also makes key pairs
// and checks a signed bundle the way Velupdate does.
//
//   bundlesign keygen PRIVATE.pem PUBLIC.pem
//   bundlesign sign --key PRIVATE.pem --version 5.02 BUNDLE.app...
//   bundlesign verify --pubkey PUBLIC.pem --version 5.02 BUNDLE.app...
#include "updater/BundleManifest.h"

#include "platform/AtomicFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: bundlesign keygen PRIVATE.pem PUBLIC.pem\n"
               "       bundlesign sign --key PRIVATE.pem --version VERSION BUNDLE.app...\n"
               "       bundlesign verify --pubkey PUBLIC.pem --version VERSION BUNDLE.app...\n");
  return 2;
}

int keygen(const std::string& privateFile, const std::string& publicFile) {
  const auto key = updater::SigningKey::generate();
  // The private key is readable by its owner alone.
  if (!platform::writeFileAtomically(privateFile, key.privatePem(), {0600, false}) ||
      !platform::writeFileAtomically(publicFile, key.publicPem(), {0644, false})) {
    std::fprintf(stderr, "bundlesign: cannot write the key files\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "keygen") return keygen(args[1], args[2]);
  if (args.size() < 6 || (args[0] != "sign" && args[0] != "verify") || args[3] != "--version")
    return usage();
  const bool signing = args[0] == "sign";
  if (args[1] != (signing ? "--key" : "--pubkey")) return usage();
  const std::string version = args[4];
  const std::vector<std::string> bundles(args.begin() + 5, args.end());

  if (signing) {
    auto key = updater::SigningKey::fromPemFile(args[2]);
    if (!key) {
      std::fprintf(stderr, "bundlesign: %s holds no Ed25519 private key\n", args[2].c_str());
      return 1;
    }
    for (const auto& bundle : bundles) {
      if (const auto error = updater::signBundle(bundle, version, *key); !error.empty()) {
        std::fprintf(stderr, "bundlesign: %s: %s\n", bundle.c_str(), error.c_str());
        return 1;
      }
    }
    return 0;
  }
  std::ifstream in(args[2], std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto keys = updater::publicKeysFromPem(pem);
  if (keys.empty()) {
    std::fprintf(stderr, "bundlesign: %s holds no Ed25519 public key\n", args[2].c_str());
    return 1;
  }
  const updater::BundleVerifier verifier(keys);
  int status = 0;
  for (const auto& bundle : bundles) {
    const auto result = verifier.verify(bundle, version);
    std::printf("%s: %s\n", bundle.c_str(), result.ok() ? "accepted" : result.detail.c_str());
    if (!result.ok()) status = 1;
  }
  return status;
}
