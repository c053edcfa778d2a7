/*
 * Starts a private D-Bus session bus from a configuration written on the spot and, for
 * Kind::WithKeyring, a gnome-keyring-daemon whose environment points at that bus and at a home
 * inside the same temporary folder. The order matters: the keyring is started once the bus lets a
 * client connect, and the constructor returns once org.freedesktop.secrets has an owner. Both
 * waits go through waitUntil, which polls busHas and throws when the process ends or the time is
 * up.
 */
#include "TestSecretService.h"

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vkr_test {

namespace {

// Generous: only a daemon that never comes up reaches it.
constexpr auto kStartBound = std::chrono::seconds(30);

// Whether the bus answers and, when a name is given, someone owns that name.
bool busHas(const std::string& address, const char* name) {
  // GLib wants this pointer null on entry and sets it when a call fails, so each failure branch
  // frees it.
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) {
    g_error_free(error);
    return false;
  }
  // Without a name to look for, the open connection is already the answer.
  bool has = true;
  if (name) {
    // NameHasOwner asks the bus itself and starts no service. One call may take 5000 ms; a failed
    // one counts as not owned, and the next poll asks again.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, &error);
    has = false;
    if (reply) {
      gboolean owned = FALSE;
      g_variant_get(reply, "(b)", &owned);
      has = owned;
      g_variant_unref(reply);
    } else {
      g_error_free(error);
    }
  }
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  return has;
}

// Tries ready before it looks at the process and the clock, so a daemon that is up already costs
// no sleep. It may be given a service still under construction, since log() needs just the folder,
// which exists by then.
void waitUntil(const std::function<bool()>& ready, ChildProcess& process, const char* what,
               const TestSecretService& service) {
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!ready()) {
    if (!process.running() || std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error(std::string(what) + " did not come up: " + service.log());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

TestSecretService::TestSecretService(Kind kind) {
  namespace fs = std::filesystem;
  const fs::path services = _dir / "services";
  const fs::path home = _dir / "home";
  fs::create_directories(services);
  fs::create_directories(home);
  // This folder also serves as XDG_RUNTIME_DIR, which has to be accessible to its owner alone.
  fs::permissions(home, fs::perms::owner_all);
  const fs::path socket = _dir / "bus";
  _address = "unix:path=" + socket.string();
  {
    std::ofstream config(_dir / "bus.conf");
    config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n  <type>session</type>\n"
           << "  <listen>" << _address << "</listen>\n"
           << "  <auth>EXTERNAL</auth>\n"
           << "  <servicedir>" << services.string() << "</servicedir>\n"
           << "  <policy context=\"default\">\n"
              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
              "</busconfig>\n";
  }
  // With --nofork the daemon remains the child started here, so running() and the destructor deal
  // with the real bus.
  _bus = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/dbus-daemon",
                               "--config-file=" + (_dir / "bus.conf").string(), "--nofork"},
      ChildProcess::Options{{}, {}, "", _dir / "dbus.log"});
  waitUntil([&] { return busHas(_address, nullptr); }, *_bus, "dbus-daemon", *this);
  // The keyring pointer stays null here, and resetting it in the destructor then does nothing.
  if (kind == Kind::BusOnly) return;

  ChildProcess::Options options;
  // Home and data folders of its own keep the daemon away from the keyrings of the user who runs
  // the test.
  options.setEnv = {{"DBUS_SESSION_BUS_ADDRESS", _address},
                    {"HOME", home.string()},
                    {"XDG_DATA_HOME", (home / "data").string()},
                    {"XDG_RUNTIME_DIR", home.string()}};
  // GNOME_KEYRING_CONTROL would point at a keyring daemon already running in the user's session.
  options.unsetEnv = {"DISPLAY", "GNOME_KEYRING_CONTROL"};
  options.input = "velmora-test-keyring";  // the new login keyring's password
  options.output = _dir / "keyring.log";
  _keyring = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/gnome-keyring-daemon", "--foreground",
                               "--components=secrets", "--unlock"},
      options);
  waitUntil([&] { return busHas(_address, "org.freedesktop.secrets"); }, *_keyring,
            "gnome-keyring-daemon", *this);
}

// The keyring first, while its bus is still there to say goodbye on.
TestSecretService::~TestSecretService() {
  _keyring.reset();
  _bus.reset();
}

std::string TestSecretService::log() const {
  std::ostringstream text;
  for (const char* name : {"dbus.log", "keyring.log"}) {
    std::ifstream in(_dir / name);
    text << in.rdbuf();
  }
  return text.str();
}

}  // namespace vkr_test
