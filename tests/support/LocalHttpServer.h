// An HTTP/1.1 server of the test's own on 127.0.0.1 (a free port), serving fixed replies by
// path on its own thread: a good body, an error status, a reply that comes late, a body cut
// short of its declared length. It records every request it got (request line and headers),
// so a test can see what reached it and through which proxy.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vkr_test {

class LocalHttpServer {
public:
  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Waited before anything is sent (cut short when the server stops).
    std::chrono::milliseconds delay{0};
    // When set, Content-Length claims this many bytes while only `body` is sent, then the
    // connection closes.
    long declaredLength = -1;

    static Reply withStatus(int status, std::string body) {
      Reply reply;
      reply.status = status;
      reply.body = std::move(body);
      return reply;
    }
    static Reply redirect(int status, std::string location) {
      Reply reply = withStatus(status, "");
      reply.headers.emplace_back("Location", std::move(location));
      return reply;
    }
    static Reply slow(std::string body, std::chrono::milliseconds delay) {
      Reply reply = withStatus(200, std::move(body));
      reply.delay = delay;
      return reply;
    }
    static Reply cutShort(std::string body, long declaredLength) {
      Reply reply = withStatus(200, std::move(body));
      reply.declaredLength = declaredLength;
      return reply;
    }
  };
  struct Request {
    std::string method, target;  // target as on the request line (absolute through a proxy)
    std::map<std::string, std::string> headers;  // names in lower case
  };

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Serves this reply for the path (no query); unknown paths get 404.
  void serve(const std::string& path, Reply reply);
  void serve(const std::string& path, const std::string& body) {
    serve(path, Reply::withStatus(200, body));
  }

  std::uint16_t port() const { return _port; }
  // "http://127.0.0.1:PORT" followed by the path.
  std::string url(const std::string& path = "") const;

  std::vector<Request> requests() const;

private:
  void run();
  void handle(int fd);

  int _listenFd = -1;
  int _wakeFd = -1;
  std::uint16_t _port = 0;
  mutable std::mutex _mutex;
  std::condition_variable _stopped;
  bool _stop = false;
  std::map<std::string, Reply> _replies;
  std::vector<Request> _requests;
  std::thread _thread;
  std::vector<std::thread> _connections;
};

}  // namespace vkr_test
