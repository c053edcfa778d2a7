#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace platform {

namespace {

// libcurl's global set-up is not thread-safe; it runs once, before the first request.
void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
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

}  // namespace

HttpResponse httpGet(const HttpRequest& request) {
  using Error = HttpResponse::Error;
  if (!isHttpUrl(request.url)) return failure(Error::BadUrl, "not an http or https address");
  const HttpProxy& proxy = request.proxy;
  if (proxy.enabled && (proxy.host.empty() || proxy.port < 1 || proxy.port > 65535))
    return failure(Error::BadProxy, "proxy without a host or with a port outside 1 to 65535");

  initialiseCurl();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return failure(Error::Transfer, "the HTTP client could not be set up");
  CURL* c = curl.get();

  HttpResponse response;
  Transfer transfer{&response.body, request.maxBodyBytes, false, request.cancel};
  char errorText[CURL_ERROR_SIZE] = {};
  // Both ends are told not to answer from a cache: every request reads the server anew.
  std::unique_ptr<curl_slist, ListDeleter> headers(
      curl_slist_append(nullptr, "Cache-Control: no-cache"));
  headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM on worker threads
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, HttpRequest::kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

  Secret user(proxy.user);
  Secret password(proxy.password);
  if (proxy.enabled) {
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.host.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPORT, proxy.port);
    curl_easy_setopt(c, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    if (!proxy.user.empty() || !proxy.password.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, user.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, password.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    }
  } else {
    // Not even a proxy from the environment: the settings alone decide.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
  }

  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // The handle's copies of the credentials go with it; ours are wiped as well.
  curl.reset();
  user.wipe();
  password.wipe();

  if (code != CURLE_OK) {
    const Error error = transfer.tooLarge ? Error::TooLarge : errorFor(code);
    std::string message = errorText[0] ? errorText : curl_easy_strerror(code);
    return failure(error, std::move(message), status);
  }
  response.status = status;
  if (status < 200 || status > 299) {
    return failure(Error::Status, "HTTP status " + std::to_string(status), status);
  }
  return response;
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
    case Error::Transfer:
      return "transfer failed: " + response.message;
    case Error::Cancelled:
      return "cancelled";
  }
  return response.message;
}

}  // namespace platform
