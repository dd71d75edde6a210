// Device plug notifications: the udev monitor worker and the delivery of WM_DEVICECHANGE.
#include "platform/devicenotify.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/reslib.h"
#include "platform/trace.h"
#include "platform/wnd.h"

const GUID GUID_DEVINTERFACE_USB_DEVICE = {0xA5DCBF10u, 0x6530u, 0x11D2u, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

namespace platform {
namespace {

// The udev monitor of the tty and usb subsystems.
class UdevEventSource : public DeviceEventSource {
 public:
  // Frees only what Open managed to make, so a source whose Open failed part way is still released
  // in full.
  ~UdevEventSource() override {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
  }
  // Any failed step returns false, and the worker then drops the source. The filter passes tty
  // devices of every devtype but only usb devices of devtype usb_device.
  bool Open() override {
    udev_ = udev_new();
    if (udev_ == nullptr) return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr) return false;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0)
      return false;
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0) return false;
    // Non-blocking, so Read's receive loop ends when the queue is empty rather than stalling the
    // worker; if F_GETFL fails the descriptor stays as it was.
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    return true;
  }
  int PollFd() const override { return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1; }
  // Skips devices Convert rejects and returns false once nothing is pending, which ends the
  // worker's batch.
  bool Read(DeviceEvent& event) override {
    if (monitor_ == nullptr) return false;
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
      const bool ok = Convert(dev, event);
      udev_device_unref(dev);
      if (ok) return true;
    }
    return false;
  }

 private:
  // Any action other than "add" or "remove" becomes Change. For a PRODUCT of "1a/2b/100", vendorId
  // becomes 0x1A and productId 0x2B; a malformed or out-of-range value leaves both at their
  // DeviceEvent() defaults.
  static bool Convert(udev_device* dev, DeviceEvent& event) {
    const char* action = udev_device_get_action(dev);
    const char* subsystem = udev_device_get_subsystem(dev);
    const char* sysname = udev_device_get_sysname(dev);
    if (action == nullptr || subsystem == nullptr || sysname == nullptr) return false;
    const std::string a(action), s(subsystem);
    // The worker reuses one event object, so this reset keeps the ids of an earlier event from
    // carrying over.
    event = DeviceEvent();
    event.action = a == "add" ? DeviceAction::Arrival : a == "remove" ? DeviceAction::Removal : DeviceAction::Change;
    event.isPort = s == "tty";
    event.name = CString::FromUtf8(sysname);
    if (!event.isPort) {
      // "PRODUCT" is "vendor/product/release" in hexadecimal, present on removal too.
      const char* product = udev_device_get_property_value(dev, "PRODUCT");
      if (product != nullptr) {
        char* end = nullptr;
        const long v = std::strtol(product, &end, 16);
        if (end != product && *end == '/') {
          const char* p2 = end + 1;
          const long pid = std::strtol(p2, &end, 16);
          if (end != p2 && v >= 0 && v <= 0xFFFF && pid >= 0 && pid <= 0xFFFF) {
            event.vendorId = static_cast<int>(v);
            event.productId = static_cast<int>(pid);
          }
        }
      }
    }
    return true;
  }
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

const QEvent::Type kDeviceEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct DeviceQEvent : QEvent {
  explicit DeviceQEvent(const DeviceEvent& e) : QEvent(kDeviceEventType), event(e) {}
  DeviceEvent event;
};

void Deliver(const DeviceEvent& event);

// Lives on the GUI thread; receives the worker's events there.
class Relay : public QObject {
 public:
  // Runs on the relay's thread, which EnsureRelay set to the application's, so Deliver and its
  // SendMessage calls happen there.
  bool event(QEvent* e) override {
    if (e->type() != kDeviceEventType) return QObject::event(e);
    Deliver(static_cast<DeviceQEvent*>(e)->event);
    return true;
  }
};

// Registrations and the worker's life: under g_control. The relay: under g_relayMutex (the worker
// takes only that one, so stopping the worker while holding g_control cannot deadlock).
std::mutex g_control;
std::map<uintptr_t, HWND> g_registrations;
uintptr_t g_nextNotifyHandle = 1;
std::thread g_worker;
// The wake-up pipe: the worker polls the read end, and StopWorkerLocked writes one byte to the
// write end. Both are -1 when there is no pipe.
int g_wake[2] = {-1, -1};
// Empty means the udev source is used; read only when a worker starts.
std::function<std::unique_ptr<DeviceEventSource>()> g_factory;

std::mutex g_relayMutex;
Relay* g_relay = nullptr;
// Cleared by StopAtAppExit so that a later application object gets its own post routine.
bool g_postRoutineAdded = false;

// The lock keeps StopAtAppExit from deleting the relay between the null check and the post. Events
// arriving with no relay are dropped.
void Post(const DeviceEvent& event) {
  std::lock_guard<std::mutex> lock(g_relayMutex);
  if (g_relay != nullptr) QCoreApplication::postEvent(g_relay, new DeviceQEvent(event));
}

// With no usable source the loop still polls the wake pipe, so StopWorkerLocked's join returns.
// poll ignores an entry whose descriptor is -1.
void WorkerMain(std::unique_ptr<DeviceEventSource> source, int wakeFd) {
  if (source == nullptr || !source->Open() || source->PollFd() < 0) {
    Trace(CString("device notifications: no device event source (udev monitor unavailable); no plug events"));
    source.reset();
  }
  for (;;) {
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {source != nullptr ? source->PollFd() : -1, POLLIN, 0}};
    const int n = poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      Trace(CString("device notifications: poll failed; the worker stops"));
      break;
    }
    // Activity on the wake pipe ends the worker at once, even with device events still pending.
    if (fds[0].revents != 0) break;
    if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      Trace(CString("device notifications: the event source failed; no more plug events"));
      // From the next round the source entry is -1, so only the wake pipe is watched.
      source.reset();
      continue;
    }
    if (fds[1].revents & POLLIN) {
      // A bounded batch, so that a wake-up is seen even while events keep coming.
      DeviceEvent event;
      for (int i = 0; i < 256 && source->Read(event); ++i) Post(event);
    }
  }
  source.reset();  // closed on the worker, where it was opened
}

// Under g_control.
void StartWorkerLocked() {
  if (g_worker.joinable()) return;
  // On failure no worker is left, so the next registration tries again.
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    Trace(CString("device notifications: cannot make the worker's wake-up pipe; no plug events"));
    g_wake[0] = g_wake[1] = -1;
    return;
  }
  std::unique_ptr<DeviceEventSource> source = g_factory ? g_factory() : std::make_unique<UdevEventSource>();
  g_worker = std::thread(WorkerMain, std::move(source), g_wake[0]);
}

// Under g_control.
void StopWorkerLocked() {
  // Joins before closing the pipe so the worker never polls a closed descriptor. Only EINTR causes
  // the write to be retried.
  if (!g_worker.joinable()) return;
  const char byte = 1;
  while (write(g_wake[1], &byte, 1) < 0 && errno == EINTR) {
  }
  g_worker.join();
  close(g_wake[0]);
  close(g_wake[1]);
  g_wake[0] = g_wake[1] = -1;
}

// Stops the worker before taking g_relayMutex, since the worker's Post needs that lock and joining
// while holding it could deadlock. Deleting the relay after the join means nothing can post to a
// freed object.
void StopAtAppExit() {
  {
    std::lock_guard<std::mutex> lock(g_control);
    StopWorkerLocked();
  }
  std::lock_guard<std::mutex> lock(g_relayMutex);
  delete g_relay;
  g_relay = nullptr;
  g_postRoutineAdded = false;
}

// Makes the relay on the GUI thread's side. False without an application object.
bool EnsureRelay() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  std::lock_guard<std::mutex> lock(g_relayMutex);
  if (g_relay != nullptr) return true;
  g_relay = new Relay;
  // A relay made on another thread is moved so that its events run on the application's thread.
  if (g_relay->thread() != app->thread()) g_relay->moveToThread(app->thread());
  if (!g_postRoutineAdded) {
    qAddPostRoutine(StopAtAppExit);
    g_postRoutineAdded = true;
  }
  return true;
}

// Copies at most DBT_NAME_CHARS - 1 units and always adds the terminating zero, so a longer name
// is cut, never overrun.
void CopyName(wchar_t* dst, const CString& name) {
  const std::wstring text = name.ToWString();
  size_t n = text.size() < DBT_NAME_CHARS - 1 ? text.size() : DBT_NAME_CHARS - 1;
  text.copy(dst, n);
  dst[n] = L'\0';
}

// A window handler called through SendMessage may unregister handles during SendToAll, so each
// target is checked again just before its send.
bool StillRegistered(uintptr_t handle) {
  std::lock_guard<std::mutex> lock(g_control);
  return g_registrations.count(handle) != 0;
}

void SendToAll(const std::vector<std::pair<uintptr_t, HWND>>& targets, UINT code, LPARAM lParam) {
  for (const auto& [handle, hwnd] : targets)
    if (StillRegistered(handle) && ::IsWindow(hwnd)) ::SendMessage(hwnd, WM_DEVICECHANGE, code, lParam);
}

// On the GUI thread.
void Deliver(const DeviceEvent& event) {
  // A snapshot taken under g_control, which is released before sending so that handlers can
  // register or unregister without deadlock.
  std::vector<std::pair<uintptr_t, HWND>> targets;
  {
    std::lock_guard<std::mutex> lock(g_control);
    targets.assign(g_registrations.begin(), g_registrations.end());
  }
  if (targets.empty()) return;
  if (event.action != DeviceAction::Change) {
    const UINT code = event.action == DeviceAction::Arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    if (event.isPort) {
      // The broadcast structure lives on the stack; its pointer in lParam is valid only during the
      // synchronous SendMessage calls.
      DEV_BROADCAST_PORT port = {};
      port.dbcp_size = sizeof port;
      port.dbcp_devicetype = DBT_DEVTYP_PORT;
      CopyName(port.dbcp_name, event.name);
      SendToAll(targets, code, reinterpret_cast<LPARAM>(&port));
    } else {
      DEV_BROADCAST_DEVICEINTERFACE iface = {};
      iface.dbcc_size = sizeof iface;
      iface.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
      iface.dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
      // Stays empty when PRODUCT was not parsed, giving a path with an empty ids part. For vendor
      // 0x1A and product 0x2B it is "VID_001A&PID_002B".
      CString ids;
      if (event.vendorId >= 0 && event.productId >= 0)
        ids.Format(L"VID_%04X&PID_%04X", event.vendorId, event.productId);
      CString path = CString(L"\\\\?\\USB#") + ids + CString(L"#") + event.name +
                     CString(L"#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
      CopyName(iface.dbcc_name, path);
      SendToAll(targets, code, reinterpret_cast<LPARAM>(&iface));
    }
  }
  // Sent after every event, and it is the only message a Change event produces.
  SendToAll(targets, DBT_DEVNODES_CHANGED, 0);
}

}  // namespace

// Used only when a worker next starts; a running worker keeps its source.
void SetDeviceEventSourceFactory(std::function<std::unique_ptr<DeviceEventSource>()> factory) {
  std::lock_guard<std::mutex> lock(g_control);
  g_factory = std::move(factory);
}

bool DeviceNotifyWorkerRunning() {
  std::lock_guard<std::mutex> lock(g_control);
  return g_worker.joinable();
}

}  // namespace platform

// The filter is ignored, so every registration gets port and USB device events. EnsureRelay runs
// before g_control is taken, so the two mutexes are never held together here. Handles count up
// from 1, are never 0 and are never reused.
HDEVNOTIFY RegisterDeviceNotification(HWND hWnd, const void* filter, DWORD flags) {
  (void)filter;
  if ((flags & DEVICE_NOTIFY_SERVICE_HANDLE) != 0 || hWnd == nullptr || !::IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool haveRelay = platform::EnsureRelay();
  std::lock_guard<std::mutex> lock(platform::g_control);
  const uintptr_t handle = platform::g_nextNotifyHandle++;
  platform::g_registrations[handle] = hWnd;
  // Only the first registration starts the worker; later ones find it already joinable.
  if (haveRelay)
    platform::StartWorkerLocked();
  else
    platform::Trace(CString("device notifications: no application object; no plug events"));
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HDEVNOTIFY>(handle);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
  std::lock_guard<std::mutex> lock(platform::g_control);
  // An unknown or already removed handle gives FALSE. Removing the last registration stops and
  // joins the worker while g_control is held, which the worker never takes.
  if (platform::g_registrations.erase(reinterpret_cast<uintptr_t>(handle)) == 0) return FALSE;
  if (platform::g_registrations.empty()) platform::StopWorkerLocked();
  return TRUE;
}
