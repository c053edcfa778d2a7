// The smoke test's hand on the X server, in place of a window manager:
//   x11_window wait-shown <title> <seconds> [id...]
//                                             prints the id of the first top-level window
//                                             with that title, not a splash screen and none
//                                             of the ids given, once it is mapped (status 1
//                                             if none is within the time)
//   x11_window close <id>                     asks the window to close as a window manager's
//                                             close button does (WM_DELETE_WINDOW)
//   x11_window paint-time <title> <seconds> <program> [args...]
//                                             starts the program, prints the milliseconds
//                                             from its start to the first drawing into its
//                                             window of that title (a splash aside), then
//                                             ends it; the start-up benchmark's probe.
//                                             Two figures follow, both taken once the
//                                             window has had no drawing for kPaintSettle:
//                                             the last drawing that changed what the window
//                                             shows (its start-up drawn complete), and the
//                                             last drawing of any kind (also one that only
//                                             put back what another window had covered)
//   x11_window quit-time <title> <ms> <seconds> <program> [args...]
//                                             starts the program, asks its window of that
//                                             title to close <ms> after the start (or as
//                                             soon as it is shown, when later), and prints
//                                             the milliseconds from the start to that
//                                             request, from the request to the program's
//                                             end, and the program's pid; status 3 (the
//                                             program left running) when it has not ended
//                                             <seconds> after the request
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A window that has not been drawn into for this long after its first drawing is taken as
// drawn complete: longer than any pause between the drawings of one start-up (a list filled
// on the first idle turn, a deferred icon), shorter than the splash's time on screen, whose
// hiding draws the window again.
constexpr std::chrono::milliseconds kPaintSettle{1000};

// The longest a program may take to show its window in the quit probe.
constexpr std::chrono::seconds kLongestStart{60};

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string windowTitle(Display* display, Window window) {
  XTextProperty property;
  if (!XGetWMName(display, window, &property) || !property.value) return {};
  std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
  XFree(property.value);
  return title;
}

// A splash screen may carry the program's name as its title too; it is not the window sought.
bool isSplash(Display* display, Window window) {
  const Atom typeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom splash = XInternAtom(display, "_NET_WM_WINDOW_TYPE_SPLASH", False);
  Atom actualType;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, window, typeAtom, 0, 16, False, XA_ATOM, &actualType, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == splash;
  }
  if (data) XFree(data);
  return found;
}

// Qt puts its top-level windows straight below the root when no window manager runs.
Window findShown(Display* display, const std::string& title, const std::set<Window>& known) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && windowTitle(display, children[i]) == title &&
        !isSplash(display, children[i]) && !known.count(children[i]))
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

int waitShown(Display* display, const std::string& title, double seconds,
              const std::set<Window>& known) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  // Every window mapped below the root is reported to us; look again at each report.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  for (;;) {
    if (Window window = findShown(display, title, known)) {
      std::printf("%lu\n", window);
      return 0;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  std::fprintf(stderr, "no window \"%s\" shown within %.1f s\n", title.c_str(), seconds);
  return 1;
}

int close(Display* display, Window window) {
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(display, window, False, NoEventMask, &event)) return 1;
  XSync(display, False);
  return 0;
}

// Windows come and go under us (and Qt keeps input-only ones that cannot be watched for
// drawing): a request about one of them may fail, which is no failure of the probe.
int ignoreError(Display*, XErrorEvent*) {
  return 0;
}

// Each new top-level window is watched for drawing from its creation on, before the program
// can map and paint it.
bool watchNewWindows(Display* display, int* damageEvent) {
  int damageError = 0;
  if (!XDamageQueryExtension(display, damageEvent, &damageError)) {
    std::fprintf(stderr, "the X server has no DAMAGE extension\n");
    return false;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  return true;
}

bool isMainWindow(Display* display, Window window, const std::string& title) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) &&
         attributes.map_state == IsViewable && windowTitle(display, window) == title &&
         !isSplash(display, window);
}

// What a window shows, read back after each of its drawings. A window uncovered by another
// (a sheet that goes, the splash when it is hidden) is drawn again from what it held, without
// a change: the X server asks the program to put back the part that was covered. Such a
// drawing is no step of the start-up; comparing what the window shows tells it apart. Without
// a compositing manager, the part of the window that another window covers reads back as that
// other window: only the parts no window covers at a read are compared and kept, and a part
// seen for the first time (uncovered only now) holds nothing to compare with. A window may
// also report a drawing before the program has drawn anything (its mapping, when it is
// watched that early): it then shows nothing but zeros. Read through shared memory where the
// server offers it: a plain read of the whole window would hold the server, and with it the
// program, for milliseconds at each drawing.
class ShownContents {
public:
  explicit ShownContents(Display* display) : _display(display) {}
  ShownContents(const ShownContents&) = delete;
  ShownContents& operator=(const ShownContents&) = delete;
  ~ShownContents() { release(); }

  // Reads the window and answers whether its uncovered parts show something other than they
  // did at their last read (the first read always does). A window that cannot be read counts
  // as changed.
  bool changed(Window window) {
    _blank = false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(_display, window, &attributes)) return true;
    if (!_image || attributes.width != _image->width || attributes.height != _image->height) {
      release();
      allocate(attributes);
      if (!_image) return true;
    }
    bool read = false;
    if (_shared)
      read = XShmGetImage(_display, window, _image, 0, 0, AllPlanes);
    else if (XImage* plain = XGetImage(_display, window, 0, 0, attributes.width,
                                       attributes.height, AllPlanes, ZPixmap)) {
      std::memcpy(_image->data, plain->data, bytes());
      XDestroyImage(plain);
      read = true;
    }
    if (!read) return true;
    const char* now = _image->data;
    _blank = std::all_of(now, now + bytes(), [](char c) { return c == 0; });
    const std::vector<bool> shown = uncovered(window, attributes);
    const bool first = _last.empty();
    if (first) {
      _last.assign(bytes(), 0);
      _known.assign(shown.size(), false);
    }
    const std::size_t pixelBytes = static_cast<std::size_t>(_image->bits_per_pixel) / 8;
    const std::size_t width = static_cast<std::size_t>(_image->width);
    bool differs = first;
    for (std::size_t y = 0; y < static_cast<std::size_t>(_image->height); ++y) {
      const std::size_t row = y * static_cast<std::size_t>(_image->bytes_per_line);
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t pixel = y * width + x;
        if (!shown[pixel]) continue;
        const std::size_t at = row + x * pixelBytes;
        if (_known[pixel] && std::memcmp(&_last[at], now + at, pixelBytes) != 0) differs = true;
        std::memcpy(&_last[at], now + at, pixelBytes);
        _known[pixel] = true;
      }
    }
    return differs;
  }
  // The last read found nothing drawn yet.
  bool blank() const { return _blank; }

private:
  // Pixel by pixel, row by row: whether no other mapped window lies over the window's pixel.
  // Qt's top-level windows are children of the root when no window manager runs; those later
  // in the root's list are stacked above.
  std::vector<bool> uncovered(Window window, const XWindowAttributes& attributes) const {
    const int width = attributes.width, height = attributes.height;
    std::vector<bool> shown(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                            true);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count))
      return shown;
    bool above = false;
    for (unsigned int i = 0; i < count; ++i) {
      if (children[i] == window) {
        above = true;
        continue;
      }
      XWindowAttributes other;
      if (!above || !XGetWindowAttributes(_display, children[i], &other) ||
          other.map_state != IsViewable || other.c_class == InputOnly)
        continue;
      const int left = std::max(0, other.x - attributes.x);
      const int top = std::max(0, other.y - attributes.y);
      const int right =
          std::min(width, other.x + other.width + 2 * other.border_width - attributes.x);
      const int bottom =
          std::min(height, other.y + other.height + 2 * other.border_width - attributes.y);
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
          shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)] = false;
    }
    if (children) XFree(children);
    return shown;
  }

  std::size_t bytes() const {
    return static_cast<std::size_t>(_image->bytes_per_line) * static_cast<std::size_t>(_image->height);
  }
  void allocate(const XWindowAttributes& attributes) {
    _last.clear();
    if (XShmQueryExtension(_display)) {
      _image = XShmCreateImage(_display, attributes.visual, static_cast<unsigned>(attributes.depth),
                               ZPixmap, nullptr, &_segment, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height));
      if (_image) {
        _segment.shmid = shmget(IPC_PRIVATE, bytes(), IPC_CREAT | 0600);
        _segment.shmaddr = _segment.shmid >= 0
                               ? static_cast<char*>(shmat(_segment.shmid, nullptr, 0))
                               : reinterpret_cast<char*>(-1);
        _segment.readOnly = False;
        if (_segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(_display, &_segment)) {
          XSync(_display, False);
          // Gone once both sides have let go of it.
          shmctl(_segment.shmid, IPC_RMID, nullptr);
          _image->data = _segment.shmaddr;
          _shared = true;
          return;
        }
        if (_segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(_segment.shmaddr);
        if (_segment.shmid >= 0) shmctl(_segment.shmid, IPC_RMID, nullptr);
        _image->data = nullptr;
        XDestroyImage(_image);
        _image = nullptr;
      }
    }
    _image = XCreateImage(_display, attributes.visual, static_cast<unsigned>(attributes.depth),
                          ZPixmap, 0, nullptr, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), 32, 0);
    if (_image) _image->data = static_cast<char*>(std::malloc(bytes()));
  }
  void release() {
    if (!_image) return;
    if (_shared) {
      XShmDetach(_display, &_segment);
      XSync(_display, False);
      shmdt(_segment.shmaddr);
      _image->data = nullptr;
    }
    XDestroyImage(_image);  // frees a plain image's data
    _image = nullptr;
    _shared = false;
  }

  Display* _display;
  XImage* _image = nullptr;
  XShmSegmentInfo _segment{};
  bool _shared = false;
  // What each pixel showed when it was last uncovered, and whether it has been seen.
  std::vector<char> _last;
  std::vector<bool> _known;
  bool _blank = false;
};

int paintTime(Display* display, const std::string& title, double seconds, char** command) {
  int damageEvent = 0;
  if (!watchNewWindows(display, &damageEvent)) return 2;

  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(seconds));
  pid_t child = 0;
  if (posix_spawn(&child, command[0], nullptr, nullptr, command, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", command[0]);
    return 2;
  }
  std::optional<Clock::time_point> first, complete, last;
  ShownContents shown(display);
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(display)) {
        XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
      } else if (event.type == damageEvent + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        XDamageSubtract(display, damage.damage, None, None);
        if (isMainWindow(display, damage.drawable, title)) {
          const auto now = Clock::now();
          const bool changed = shown.changed(damage.drawable);
          if (!first && shown.blank()) continue;
          if (!first) first = now;
          if (changed) complete = now;
          last = now;
        }
      }
    }
    const auto now = Clock::now();
    const auto until = last ? std::min(deadline, *last + kPaintSettle) : deadline;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    if (left.count() <= 0) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()) + 1);
  }
  if (first)
    std::printf("%.1f %.1f %.1f\n", millisecondsBetween(start, *first),
                millisecondsBetween(start, complete.value_or(*first)),
                millisecondsBetween(start, *last));
  else
    std::fprintf(stderr, "no drawing into \"%s\" within %.1f s\n", title.c_str(), seconds);
  // The program's own quit is not part of the measure.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return first ? 0 : 1;
}

int quitTime(Display* display, const std::string& title, double closeAfterMs, double seconds,
             char** command) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const auto start = Clock::now();
  const auto closeAt = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(closeAfterMs));
  // The program writes to our standard error: our standard output holds only the figures,
  // and whoever reads it to its end does not wait for a program that did not end.
  posix_spawn_file_actions_t output;
  posix_spawn_file_actions_init(&output);
  posix_spawn_file_actions_adddup2(&output, STDERR_FILENO, STDOUT_FILENO);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, command[0], &output, nullptr, command, environ);
  posix_spawn_file_actions_destroy(&output);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", command[0]);
    return 2;
  }
  // Readable once the program has ended.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (ended < 0) {
    std::fprintf(stderr, "no process descriptor for %d\n", child);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 2;
  }
  // The request: at its moment, or once the window is shown when that is later.
  const auto showBound = start + kLongestStart;
  std::optional<Clock::time_point> requested;
  bool endedEarly = false;
  while (!requested && !endedEarly) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    const auto now = Clock::now();
    if (now >= closeAt) {
      if (Window window = findShown(display, title, {})) {
        close(display, window);
        requested = Clock::now();
        break;
      }
      if (now >= showBound) break;
    }
    const auto until = now < closeAt ? closeAt : showBound;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {ended, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count()) + 1) > 0 && (fds[1].revents & POLLIN))
      endedEarly = true;
  }
  if (!requested) {
    if (endedEarly)
      std::fprintf(stderr, "the program ended before its close was asked\n");
    else
      std::fprintf(stderr, "no window \"%s\" shown\n", title.c_str());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ::close(ended);
    return 1;
  }
  // Then its end, within the bound.
  const auto bound = *requested + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(bound - Clock::now()).count();
    if (left < 0) {
      std::printf("%.1f hung %d\n", millisecondsBetween(start, *requested), child);
      ::close(ended);
      return 3;
    }
    pollfd fd{ended, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left) + 1) > 0 && (fd.revents & POLLIN)) break;
  }
  const auto end = Clock::now();
  waitpid(child, nullptr, 0);
  ::close(ended);
  std::printf("%.1f %.1f %d\n", millisecondsBetween(start, *requested),
              millisecondsBetween(*requested, end), child);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  XSetErrorHandler(ignoreError);
  if (!display) {
    std::fprintf(stderr, "%s: no X display\n", argv[0]);
    return 2;
  }
  int status = 2;
  if (argc >= 4 && std::strcmp(argv[1], "wait-shown") == 0) {
    std::set<Window> known;
    for (int i = 4; i < argc; ++i) known.insert(std::strtoul(argv[i], nullptr, 0));
    status = waitShown(display, argv[2], std::atof(argv[3]), known);
  } else if (argc >= 5 && std::strcmp(argv[1], "paint-time") == 0)
    status = paintTime(display, argv[2], std::atof(argv[3]), argv + 4);
  else if (argc >= 6 && std::strcmp(argv[1], "quit-time") == 0)
    status = quitTime(display, argv[2], std::atof(argv[3]), std::atof(argv[4]), argv + 5);
  else if (argc == 3 && std::strcmp(argv[1], "close") == 0)
    status = close(display, std::strtoul(argv[2], nullptr, 0));
  else
    std::fprintf(stderr,
                 "usage: %s wait-shown <title> <seconds> [id...] | close <id> |\n"
                 "       paint-time <title> <seconds> <program> [args...] |\n"
                 "       quit-time <title> <ms> <seconds> <program> [args...]\n",
                 argv[0]);
  XCloseDisplay(display);
  return status;
}
