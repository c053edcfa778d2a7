/*
 * Accepts loopback connections on one thread and answers each on another, which reads the request
 * header, records it, looks up the reply by path and sends it. The test's thread and the
 * connection threads share the replies, the requests and the stop flag under _mutex. Stopping
 * takes two signals: the eventfd wakes threads blocked in poll, the condition variable those
 * sitting out a reply's delay.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace vkr_test {

namespace {

// A client that sends nothing for this long is dropped, so a broken test cannot hang here.
constexpr int kReadTimeoutMs = 5000;
constexpr std::size_t kMaxRequestHeaderBytes = 64 * 1024;

// Loops because send may take only part of the data. A client that has gone ends the loop quietly,
// and MSG_NOSIGNAL keeps SIGPIPE from killing the test process.
void sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

std::string reasonFor(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
  _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (_listenFd < 0) throw std::runtime_error("LocalHttpServer: socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(_listenFd, 16) != 0)
    throw std::runtime_error("LocalHttpServer: bind");
  socklen_t length = sizeof address;
  ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  _port = ntohs(address.sin_port);
  // Created before the thread starts, because run() polls it from its first pass.
  _wakeFd = ::eventfd(0, EFD_CLOEXEC);
  _thread = std::thread([this] { run(); });
}

LocalHttpServer::~LocalHttpServer() {
  {
    // Setting the flag under the mutex means a handler about to wait cannot miss the notification
    // between its check and its sleep.
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  _stopped.notify_all();
  // An eventfd takes an 8-byte count. No thread reads it back, so it stays readable and wakes the
  // accept loop and every polling handler.
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(_wakeFd, &one, sizeof one);
  // The accept thread goes first: it alone adds to _connections, so the list is fixed once it has
  // ended.
  _thread.join();
  for (std::thread& connection : _connections) connection.join();
  ::close(_listenFd);
  ::close(_wakeFd);
}

void LocalHttpServer::serve(const std::string& path, Reply reply) {
  std::lock_guard lock(_mutex);
  // A second reply for the same path replaces the first.
  _replies[path] = std::move(reply);
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const {
  std::lock_guard lock(_mutex);
  // Returns a copy, so the caller can read it while further requests arrive.
  return _requests;
}

void LocalHttpServer::run() {
  for (;;) {
    pollfd fds[2] = {{_listenFd, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Each connection on a thread of its own, so a slow reply holds up no other request.
    std::lock_guard lock(_mutex);
    _connections.emplace_back([this, fd] {
      handle(fd);
      ::close(fd);
    });
  }
}

void LocalHttpServer::handle(int fd) {
  std::string header;
  // Searches all the text so far, since the blank line ending the header may be split between two
  // reads.
  while (header.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, kReadTimeoutMs) <= 0 || fds[1].revents) return;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    header.append(buffer, static_cast<std::size_t>(n));
    if (header.size() > kMaxRequestHeaderBytes) return;
  }

  Request request;
  std::istringstream lines(header.substr(0, header.find("\r\n\r\n")));
  std::string line, version;
  std::getline(lines, line);
  std::istringstream(line) >> request.method >> request.target >> version;
  while (std::getline(lines, line)) {
    // getline cuts at the newline only, leaving the carriage return of each header line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    request.headers[name] = value;
  }

  // Through a proxy the target is an absolute address: its path is what is served.
  std::string path = request.target;
  if (const auto scheme = path.find("://"); scheme != std::string::npos) {
    const auto slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  path = path.substr(0, path.find('?'));

  Reply reply = Reply::withStatus(404, "not found");
  {
    std::unique_lock lock(_mutex);
    // Recorded before the delay, so a test can see a request whose reply is still pending.
    _requests.push_back(request);
    if (auto it = _replies.find(path); it != _replies.end()) reply = it->second;
    // The wait releases the mutex, so other requests proceed; it returns true only on a stop, and
    // then nothing is sent.
    if (reply.delay.count() > 0 && _stopped.wait_for(lock, reply.delay, [this] { return _stop; }))
      return;
  }

  std::ostringstream out;
  out << "HTTP/1.1 " << reply.status << ' ' << reasonFor(reply.status) << "\r\n";
  out << "Content-Length: "
      << (reply.declaredLength >= 0 ? static_cast<std::size_t>(reply.declaredLength)
                                    : reply.body.size())
      << "\r\n";
  for (const auto& [name, value] : reply.headers) out << name << ": " << value << "\r\n";
  out << "Connection: close\r\n\r\n" << reply.body;
  sendAll(fd, out.str());
}

}  // namespace vkr_test
