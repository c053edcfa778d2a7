// Why a download from the update server failed, so that each program can say so in its own
// message instead of blaming the network for every refusal; and the one way server text is
// put on the console.
#pragma once

#include "platform/HttpClient.h"

#include <string>
#include <string_view>

namespace suite {

enum class DownloadFailure {
  Network,          // no connection, time-out, a reply cut short: the network's trouble
  ServerError,      // the server answered, but not with 2xx
  ForeignRedirect,  // the server sent the request to another address
  ProxyAuth,        // the proxy refused the user name or password
  SignatureRefused, // a bundle of the release is not signed by our signer, or not for it
  ArchiveRefused,   // a release archive is over a size limit
  OlderRelease,     // the release offered is older than the one installed
};

// The cause a failed request stands for.
DownloadFailure failureOf(const platform::HttpResponse& response);

// Server text as it may go to the console: every control character (C0, DEL, C1) and every
// byte that is not UTF-8 written as \xNN (a line feed as \n), so that no server can move the
// cursor, recolour the terminal or forge lines of its own.
std::string consoleText(std::string_view text);
// The same for a text of many lines (a list the server sent): each line escaped alone, the
// lines kept apart by line feeds.
std::string consoleLines(std::string_view text);

}  // namespace suite
