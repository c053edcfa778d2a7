// A second process for the channel tests: sends one message, or raw text, to the channel
// server in a folder, optionally as another user.
//   vkr_proc_send [--uid N] [--raw] FOLDER TEXT
// Exit status 0: handed to a server; 1: dropped; 2: bad arguments.
#include "platform/OwnedFd.h"
#include "platform/ProcChannel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  bool raw = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--raw") == 0) {
      raw = true;
    } else if (std::strcmp(argv[i], "--uid") == 0 && i + 1 < argc) {
      const uid_t uid = static_cast<uid_t>(std::atol(argv[++i]));
      if (::setgid(uid) != 0 || ::setuid(uid) != 0) return 2;
    } else {
      return 2;
    }
  }
  if (argc - i != 2) return 2;
  const std::filesystem::path folder = argv[i];
  const std::string text = argv[i + 1];
  if (!raw) {
    const auto notification = platform::decodeProcMessage(text);
    if (!notification) return 2;
    return platform::sendProcMessage(*notification, folder) ? 0 : 1;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / platform::kProcChannelName).string();
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  platform::OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
  const std::string line = text + "\n";
  return ::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL) ==
                 static_cast<ssize_t>(line.size())
             ? 0
             : 1;
}
