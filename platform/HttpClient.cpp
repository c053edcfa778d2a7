#include "platform/HttpClient.h"

#include "platform/SharedLibrary.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform {

namespace {

// libcurl and the TLS, name and authentication libraries under it are loaded with the first
// request, not with every start of the programs.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct Curl {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) setopt = nullptr;
  decltype(&curl_easy_perform) perform = nullptr;
  decltype(&curl_easy_getinfo) getinfo = nullptr;
  decltype(&curl_easy_cleanup) cleanup = nullptr;
  decltype(&curl_easy_strerror) strerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  std::string error;  // empty once every function is there
};

Curl loadCurl() {
  Curl curl;
  SharedLibrary library = SharedLibrary::open(kCurlLibrary);
  const bool complete = library.resolve("curl_global_init", curl.globalInit) &&
                        library.resolve("curl_easy_init", curl.easyInit) &&
                        library.resolve("curl_easy_setopt", curl.setopt) &&
                        library.resolve("curl_easy_perform", curl.perform) &&
                        library.resolve("curl_easy_getinfo", curl.getinfo) &&
                        library.resolve("curl_easy_cleanup", curl.cleanup) &&
                        library.resolve("curl_easy_strerror", curl.strerror) &&
                        library.resolve("curl_slist_append", curl.slistAppend) &&
                        library.resolve("curl_slist_free_all", curl.slistFreeAll);
  if (!complete) {
    curl.error = library.error();
    return curl;
  }
  // libcurl's global set-up is not thread-safe; it runs once, before the first request.
  if (curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) curl.error = "libcurl's set-up failed";
  return curl;
}

// Loaded once for the process, on the first request of any thread.
const Curl& curlLibrary() {
  static const Curl curl = loadCurl();
  return curl;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curlLibrary().cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curlLibrary().slistFreeAll(list); }
};

// A copy of a secret that is overwritten before its memory goes back.
class Secret {
public:
  explicit Secret(const std::string& text) : _text(text) {}
  ~Secret() { wipe(); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  const char* c_str() const { return _text.c_str(); }
  void wipe() {
    if (!_text.empty()) explicit_bzero(_text.data(), _text.size());
    _text.clear();
  }

private:
  std::string _text;
};

struct Transfer {
  std::vector<std::uint8_t>* body = nullptr;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  const std::atomic<bool>* cancel = nullptr;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (bytes > transfer->maxBytes - transfer->body->size()) {
    transfer->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  transfer->body->insert(transfer->body->end(), data, data + bytes);
  return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<const Transfer*>(user);
  return transfer->cancel && transfer->cancel->load() ? 1 : 0;
}

HttpResponse failure(HttpResponse::Error error, std::string message, long status = 0) {
  HttpResponse response;
  response.error = error;
  response.status = status;
  response.message = std::move(message);
  return response;
}

bool isHttpUrl(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

HttpResponse::Error errorFor(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpResponse::Error::BadUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return HttpResponse::Error::Connection;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpResponse::Error::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpResponse::Error::TooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpResponse::Error::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpResponse::Error::Cancelled;
    default:
      return HttpResponse::Error::Transfer;
  }
}

// The origin of an http or https address: scheme, host and port, in lower case, the port
// spelled out; empty when the address has none.
std::string originOf(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  std::string scheme(url.substr(0, schemeEnd));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  std::string host(authority);
  std::string port;
  const std::size_t bracket = host.rfind(']');
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    port = host.substr(colon + 1);
    host.erase(colon);
  }
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  return scheme + "://" + host + ":" + port;
}

}  // namespace

HttpResponse httpGet(const HttpRequest& request) {
  using Error = HttpResponse::Error;
  if (!isHttpUrl(request.url)) return failure(Error::BadUrl, "not an http or https address");
  const HttpProxy& proxy = request.proxy;
  if (proxy.enabled && (proxy.host.empty() || proxy.port < 1 || proxy.port > 65535))
    return failure(Error::BadProxy, "proxy without a host or with a port outside 1 to 65535");

  const Curl& api = curlLibrary();
  if (!api.error.empty())
    return failure(Error::Transfer, "the HTTP client could not be set up: " + api.error);

  // Redirects are followed here, not by libcurl, so that each one can be checked: only to the
  // same scheme, host and port as the request, so neither another server nor plain http in
  // place of https can answer for the update server.
  const std::string origin = originOf(request.url);
  std::string url = request.url;
  for (long hop = 0;; ++hop) {
    std::unique_ptr<CURL, EasyDeleter> curl(api.easyInit());
    if (!curl) return failure(Error::Transfer, "the HTTP client could not be set up");
    CURL* c = curl.get();

    HttpResponse response;
    Transfer transfer{&response.body, request.maxBodyBytes, false, request.cancel};
    char errorText[CURL_ERROR_SIZE] = {};
    // Both ends are told not to answer from a cache: every request reads the server anew.
    std::unique_ptr<curl_slist, ListDeleter> headers(
        api.slistAppend(nullptr, "Cache-Control: no-cache"));
    headers.reset(api.slistAppend(headers.release(), "Pragma: no-cache"));

    api.setopt(c, CURLOPT_URL, url.c_str());
    api.setopt(c, CURLOPT_HTTPGET, 1L);
    api.setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM on worker threads
    api.setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    api.setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    api.setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    api.setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    api.setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    api.setopt(c, CURLOPT_HTTPHEADER, headers.get());
    api.setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    api.setopt(c, CURLOPT_FORBID_REUSE, 1L);
    api.setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    api.setopt(c, CURLOPT_WRITEDATA, &transfer);
    api.setopt(c, CURLOPT_NOPROGRESS, 0L);
    api.setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    api.setopt(c, CURLOPT_XFERINFODATA, &transfer);
    api.setopt(c, CURLOPT_ERRORBUFFER, errorText);

    Secret user(proxy.user);
    Secret password(proxy.password);
    if (proxy.enabled) {
      api.setopt(c, CURLOPT_PROXY, proxy.host.c_str());
      api.setopt(c, CURLOPT_PROXYPORT, proxy.port);
      api.setopt(c, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
      if (!proxy.user.empty() || !proxy.password.empty()) {
        api.setopt(c, CURLOPT_PROXYUSERNAME, user.c_str());
        api.setopt(c, CURLOPT_PROXYPASSWORD, password.c_str());
        api.setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
      }
    } else {
      // Not even a proxy from the environment: the settings alone decide.
      api.setopt(c, CURLOPT_PROXY, "");
    }

    const CURLcode code = api.perform(c);
    long status = 0;
    long connectStatus = 0;
    char* location = nullptr;
    api.getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    api.getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    api.getinfo(c, CURLINFO_REDIRECT_URL, &location);
    const std::string next = location ? location : "";
    // The handle's copies of the credentials go with it; ours are wiped as well.
    curl.reset();
    user.wipe();
    password.wipe();

    // The proxy refused the user name or password, on a plain request or on the tunnel of an
    // https one (some proxies answer 401 for a login they do not know; the update server
    // itself asks for no login).
    const long refusal = connectStatus == 407 ? 407 : status;
    if (proxy.enabled && (refusal == 407 || refusal == 401))
      return failure(Error::ProxyAuth, "the proxy refused the user name or password", refusal);
    if (code != CURLE_OK) {
      const Error error = transfer.tooLarge ? Error::TooLarge : errorFor(code);
      std::string message = errorText[0] ? errorText : api.strerror(code);
      return failure(error, std::move(message), status);
    }
    if (status >= 300 && status <= 399 && !next.empty()) {
      if (!isHttpUrl(next))
        return failure(Error::BadUrl, "redirected to an address that is not http or https",
                       status);
      const std::string target = originOf(next);
      if (target != origin)
        return failure(Error::ForeignRedirect,
                       "redirected from " + origin + " to " + target + ", which is not followed",
                       status);
      if (hop + 1 > HttpRequest::kMaxRedirects)
        return failure(Error::TooManyRedirects, "more than " +
                                                    std::to_string(HttpRequest::kMaxRedirects) +
                                                    " redirects",
                       status);
      url = next;
      continue;
    }
    response.status = status;
    if (status < 200 || status > 299) {
      return failure(Error::Status, "HTTP status " + std::to_string(status), status);
    }
    return response;
  }
}

std::string describe(const HttpResponse& response) {
  using Error = HttpResponse::Error;
  switch (response.error) {
    case Error::None:
      return "success";
    case Error::BadUrl:
      return "bad address: " + response.message;
    case Error::BadProxy:
      return "bad proxy setting: " + response.message;
    case Error::Connection:
      return "no connection: " + response.message;
    case Error::Timeout:
      return "time-out: " + response.message;
    case Error::Status:
      return "status " + std::to_string(response.status);
    case Error::TooLarge:
      return "reply too large";
    case Error::TooManyRedirects:
      return "too many redirects";
    case Error::ForeignRedirect:
      return "redirect elsewhere refused: " + response.message;
    case Error::ProxyAuth:
      return "proxy authentication refused";
    case Error::Transfer:
      return "transfer failed: " + response.message;
    case Error::Cancelled:
      return "cancelled";
  }
  return response.message;
}

}  // namespace platform
