// The suite's HTTP client: one synchronous GET on the calling thread, never the GUI thread.
// Every request starts from nothing: no response cache (local or on the way), no cookies, no
// credentials kept between requests; the proxy credentials live only as long as the request
// and are wiped afterwards. Only a 2xx reply counts: any other status is an error and its body
// is dropped. Redirects are followed a few times, and only within the request's own scheme,
// host and port (never from https to http, never to another server); a reply body larger than
// the request's cap ends the transfer. Nothing here writes to the console, and no
// error text carries the proxy user name or password.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The proxy the request goes through when enabled: host as the user typed it, port 1 to 65535,
// user name and password for proxy authentication (both empty: none).
struct HttpProxy {
  bool enabled = false;
  std::string host;
  long port = 0;
  std::string user;
  std::string password;
};

struct HttpRequest {
  // Time-outs the Parts prescribe for the version list and for downloads.
  static constexpr std::chrono::milliseconds kVersionListTimeout{10'000};
  static constexpr std::chrono::milliseconds kDownloadTimeout{60'000};
  // Largest reply body taken by default: a release archive fits, a runaway reply does not.
  static constexpr std::size_t kDefaultMaxBodyBytes = 512u * 1024u * 1024u;
  // Redirects followed before the request fails.
  static constexpr long kMaxRedirects = 5;

  std::string url;
  // The whole request, connection included.
  std::chrono::milliseconds timeout = kVersionListTimeout;
  HttpProxy proxy;
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
  // Set from another thread to end the transfer early (result Error::Cancelled).
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
  enum class Error {
    None,
    BadUrl,      // the address cannot be formed or is not http/https
    BadProxy,    // proxy enabled with no host or a port outside 1..65535
    Connection,  // no connection, name not resolved, proxy refused
    Timeout,     // the time-out ran out
    Status,      // a reply whose status is not 2xx (status holds it)
    TooLarge,    // the body exceeded maxBodyBytes
    TooManyRedirects,
    ForeignRedirect,  // a redirect to another scheme, host or port (not followed)
    ProxyAuth,        // the proxy refused the user name or password (407)
    Transfer,  // the reply was cut short or could not be read
    Cancelled,
  };

  Error error = Error::None;
  long status = 0;                 // the last reply's HTTP status; 0 when none arrived
  std::vector<std::uint8_t> body;  // the whole body of a 2xx reply; empty on every error
  std::string message;             // what went wrong, for the console; free of credentials

  bool ok() const { return error == Error::None; }
  std::string text() const { return std::string(body.begin(), body.end()); }
};

// Runs one GET. Thread-safe: requests on several threads at once share nothing.
HttpResponse httpGet(const HttpRequest& request);

// The name of an error for console lines ("time-out", "status 404", ...).
std::string describe(const HttpResponse& response);

}  // namespace platform
