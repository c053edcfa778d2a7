// Serves one simulated meter on a pseudo-terminal, with a link to it where Velmora looks for a
// serial meter, until Ctrl-C (SIGINT) or SIGTERM; then the link goes, as a meter unplugged.
// Run with sudo (to place the link in /dev), it hands the terminal, the link and the state
// file to the user who ran sudo, so that the user's own Velmora can open the meter.
// On SIGUSR1, and once more when it ends, it writes the meter's committed state to the state
// file named by --state-file, so that a person or a test can see what the meter holds.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "MeterSimulator.h"

namespace {

namespace fs = std::filesystem;

// A Q-612D/DR: the model the serial link reads in full.
constexpr std::int32_t kDefaultMeterID = 2;
// How long a slow reply waits unless --delay says otherwise.
constexpr double kDefaultSlowReplySeconds = 3.0;

struct FaultName {
  const char* name;
  metersim::Fault fault;
  const char* meaning;
};
constexpr FaultName kFaults[] = {
    {"no-reply", metersim::Fault::NoReply, "the command is swallowed"},
    {"wrong-letter", metersim::Fault::WrongLetter, "the reply starts with another letter"},
    {"short-reply", metersim::Fault::ShortReply, "only the first three reply bytes come"},
    {"garbage", metersim::Fault::Garbage, "six bytes of noise come instead of the reply"},
    {"unplug", metersim::Fault::Unplug, "the meter goes away instead of answering"},
    {"slow-reply", metersim::Fault::SlowReply, "the reply comes after --delay seconds"},
};

void printHelp(const char* program) {
  std::printf(
      "usage: %s [options] LINK_PATH\n"
      "\n"
      "Serves a simulated meter on a pseudo-terminal and makes LINK_PATH a link to it\n"
      "(for Velmora: /dev/cu.BRIVANT_Lightmeter, which needs root). Ctrl-C or SIGTERM\n"
      "unplugs the meter: the link is removed. Run with sudo, the terminal, the link and\n"
      "the state file are handed to the user who ran sudo (SUDO_UID and SUDO_GID).\n"
      "\n"
      "options:\n"
      "  --help              this text\n"
      "  --meter-id ID       the model to simulate (default %d)\n"
      "  --state-file PATH   write the meter's committed state (setting name, slot names,\n"
      "                      slot bytes, settings words) to PATH on SIGUSR1 and when the\n"
      "                      simulator ends; the file is replaced whole each time\n"
      "  --fault KIND[:N]    inject a fault into the command after N further commands\n"
      "                      (default 0: the next one); may be given several times\n"
      "  --delay SECONDS     how long a slow reply waits (default %.1f)\n"
      "\n"
      "models (--meter-id):\n",
      program, kDefaultMeterID, kDefaultSlowReplySeconds);
  for (const auto& model : metersim::meterModels())
    std::printf("  %-4d %-12s reached over %s%s\n", model.meterID, model.name, model.link,
                std::string_view(model.link) == "HID"
                    ? " (the serial link cannot read it in full)"
                    : "");
  std::printf("\nfaults (--fault):\n");
  for (const auto& f : kFaults) std::printf("  %-13s %s\n", f.name, f.meaning);
  std::printf(
      "\nexample:\n"
      "  sudo %s /dev/cu.BRIVANT_Lightmeter\n"
      "  %s --meter-id 2 --state-file /tmp/meter.txt /tmp/dev/cu.BRIVANT_Lightmeter\n"
      "  kill -USR1 <pid>    # writes /tmp/meter.txt\n",
      program, program);
}

template <typename T>
bool parseNumber(std::string_view text, T& value) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && p == text.data() + text.size();
}

struct Options {
  std::int32_t meterID = kDefaultMeterID;
  std::optional<fs::path> stateFile;
  std::vector<std::pair<metersim::Fault, int>> faults;
  double delaySeconds = kDefaultSlowReplySeconds;
  fs::path link;
  bool help = false;
};

// Options and the one link path; an error text when they make no sense.
std::optional<std::string> parse(int argc, char** argv, Options& options) {
  std::vector<std::string_view> links;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--meter-id") {
      const auto v = value();
      if (!v || !parseNumber(*v, options.meterID)) return "--meter-id needs a number";
      bool known = false;
      for (const auto& model : metersim::meterModels()) known |= model.meterID == options.meterID;
      if (!known) return "unknown meter ID " + std::string(*v) + " (see --help)";
    } else if (arg == "--state-file") {
      const auto v = value();
      if (!v || v->empty()) return "--state-file needs a path";
      options.stateFile = fs::absolute(fs::path(*v));
    } else if (arg == "--fault") {
      const auto v = value();
      if (!v) return "--fault needs a kind";
      const std::string_view kind = v->substr(0, v->find(':'));
      int skip = 0;
      if (kind.size() < v->size() && !parseNumber(v->substr(kind.size() + 1), skip))
        return "--fault " + std::string(*v) + ": the count after ':' must be a number";
      const FaultName* found = nullptr;
      for (const auto& f : kFaults)
        if (kind == f.name) found = &f;
      if (!found || skip < 0) return "unknown fault " + std::string(*v) + " (see --help)";
      options.faults.emplace_back(found->fault, skip);
    } else if (arg == "--delay") {
      const auto v = value();
      if (!v || !parseNumber(*v, options.delaySeconds) || options.delaySeconds < 0)
        return "--delay needs a number of seconds";
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + std::string(arg) + " (see --help)";
    } else {
      links.push_back(arg);
    }
  }
  if (options.help) return std::nullopt;
  if (links.size() != 1) return "give exactly one link path (see --help)";
  options.link = fs::path(links.front());
  return std::nullopt;
}

// The user who ran sudo, when that is who we run for.
struct Owner {
  uid_t uid;
  gid_t gid;
};
std::optional<Owner> sudoOwner() {
  const char* uid = std::getenv("SUDO_UID");
  const char* gid = std::getenv("SUDO_GID");
  Owner owner{};
  if (!uid || !gid || !parseNumber(std::string_view(uid), owner.uid) ||
      !parseNumber(std::string_view(gid), owner.gid))
    return std::nullopt;
  return owner;
}

bool handOver(const fs::path& path, const Owner& owner) {
  if (::chown(path.c_str(), owner.uid, owner.gid) == 0) return true;
  std::fprintf(stderr, "metersim: cannot hand %s to user %u: %s\n", path.c_str(),
               static_cast<unsigned>(owner.uid), std::strerror(errno));
  return false;
}

// Beside the file, then renamed over it: a reader never sees half a state.
bool writeState(const fs::path& file, const metersim::MeterState& state,
                const std::optional<Owner>& owner) {
  const fs::path temporary = file.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << metersim::describeState(state);
    if (!out.flush()) {
      std::fprintf(stderr, "metersim: cannot write %s\n", temporary.c_str());
      return false;
    }
  }
  if (owner) handOver(temporary, *owner);
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) {
    std::fprintf(stderr, "metersim: cannot write %s: %s\n", file.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const auto error = parse(argc, argv, options)) {
    std::fprintf(stderr, "metersim: %s\n", error->c_str());
    return 2;
  }
  if (options.help) {
    printHelp(argv[0]);
    return 0;
  }
  // The signals are taken by the main thread alone: blocked here, before the serving threads
  // exist (they inherit the mask), and waited for below.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  metersim::Meter meter(metersim::makeMeterState(options.meterID));
  for (const auto& [fault, skip] : options.faults)
    meter.injectFault(fault, skip, metersim::Duration(options.delaySeconds));
  const auto owner = sudoOwner();
  std::optional<metersim::SerialPort::Owner> portOwner;
  if (owner) portOwner = metersim::SerialPort::Owner{owner->uid, owner->gid};
  metersim::SerialPort port(meter, options.link, portOwner);
  std::error_code ec;
  if (!port.plugged() || !fs::is_symlink(fs::symlink_status(options.link, ec))) {
    std::fprintf(stderr, "metersim: cannot make the link %s%s\n", options.link.c_str(),
                 port.plugged() ? " (is its folder writable? /dev needs sudo)" : ": no pseudo-terminal");
    return 1;
  }
  if (!port.handedOver())
    std::fprintf(stderr, "metersim: cannot hand %s and %s to user %u\n", options.link.c_str(),
                 port.terminalPath().c_str(), static_cast<unsigned>(owner->uid));
  const char* name = "?";
  for (const auto& model : metersim::meterModels())
    if (model.meterID == options.meterID) name = model.name;
  std::printf("meter %d (%s) on %s -> %s; Ctrl-C unplugs it\n", options.meterID, name,
              options.link.c_str(), port.terminalPath().c_str());
  std::fflush(stdout);

  for (;;) {
    int received = 0;
    if (sigwait(&signals, &received) != 0) continue;
    if (received == SIGUSR1) {
      if (options.stateFile) writeState(*options.stateFile, meter.state(), owner);
      continue;
    }
    break;
  }
  port.unplug();
  if (options.stateFile) writeState(*options.stateFile, meter.state(), owner);
  return 0;
}
