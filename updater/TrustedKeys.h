// The public keys whose bundle signatures this Velupdate accepts: the keys of the file named
// by the build option VELUPDATE_TRUSTED_KEY_FILE, built in. Only the program's start wires
// them into the verifier; everything else takes its keys as an argument, so tests use keys of
// their own.
#pragma once

#include "updater/BundleSignature.h"

#include <vector>

namespace updater {

std::vector<PublicKey> builtInTrustedKeys();

}  // namespace updater
