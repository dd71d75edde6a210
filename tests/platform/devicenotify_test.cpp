// Device plug notifications: injected arrivals and removals reach registered windows' message maps on
// the GUI thread with a readable record; other windows get nothing; the worker stops on unregister.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/devicenotify.h"
#include "platform/msgmap.h"
#include "platform/wnd.h"
#include "qt_app.h"
#include "wait_util.h"

namespace devicenotify_test {

using platform::DeviceAction;
using platform::DeviceEvent;

// The test's end of a fake event source: events pushed here come out of the source on the worker.
struct FakeHub {
  // The read end becomes the source's poll descriptor and Push writes to the other end to wake the
  // worker; non-blocking lets Read drain the pipe without stalling once it is empty.
  FakeHub() { EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
  // The hub is shared through shared_ptr by the fixture and every FakeSource, so the pipe is
  // closed only after the last of them lets go.
  ~FakeHub() {
    close(fds[0]);
    close(fds[1]);
  }
  // Called from the test thread. The event is queued before the wake byte is written, so a worker
  // woken by the byte finds the event already there.
  void Push(const DeviceEvent& e) {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(e);
    EXPECT_EQ(write(fds[1], "x", 1), 1);
  }
  // Guards queue, which the test thread fills and the worker thread empties.
  std::mutex mutex;
  std::deque<DeviceEvent> queue;
  int fds[2] = {-1, -1};
  // Read by Open on the worker; tests set it before registering, which is what starts the worker.
  bool openSucceeds = true;
  // Bumped on the worker and read by the test thread, hence atomic: opened counts Open calls,
  // destroyed counts FakeSource destructions.
  std::atomic<int> opened{0};
  std::atomic<int> destroyed{0};
};

// Made by the fixture's factory, one per factory call, all reading from the same hub.
class FakeSource : public platform::DeviceEventSource {
 public:
  explicit FakeSource(std::shared_ptr<FakeHub> hub) : hub_(std::move(hub)) {}
  // Lets a test check that the worker let go of its source: each destruction adds one.
  ~FakeSource() override { ++hub_->destroyed; }
  bool Open() override {
    ++hub_->opened;
    return hub_->openSucceeds;
  }
  int PollFd() const override { return hub_->fds[0]; }
  // Drains every pending wake byte first, so bytes from several pushes never pile up, then hands
  // out at most one queued event; an empty queue answers false.
  bool Read(DeviceEvent& event) override {
    char buf[64];
    while (read(hub_->fds[0], buf, sizeof buf) > 0) {
    }
    std::lock_guard<std::mutex> lock(hub_->mutex);
    if (hub_->queue.empty()) return false;
    event = hub_->queue.front();
    hub_->queue.pop_front();
    return true;
  }

 private:
  std::shared_ptr<FakeHub> hub_;
};

// One WM_DEVICECHANGE as the window saw it: code is the event, type the record's device type and
// name the text taken from it; the equality lets whole vectors be compared with EXPECT_EQ.
struct Seen {
  UINT code;
  DWORD type;  // 0 without a record
  CString name;
  bool operator==(const Seen& o) const { return code == o.code && type == o.type && name == o.name; }
};

// Printed in hex so a failing comparison shows event codes and device types readably.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << std::hex << s.code << ", " << s.type << ", " << s.name << "}";
}

class PlugWnd : public CWnd {
 public:
  std::vector<Seen> seen;
  // Stays true only while every delivery ran on the application's thread.
  bool allOnGuiThread = true;
  // Set by a test to have the handler unregister this handle during the first delivery.
  HDEVNOTIFY unregisterOnEvent = nullptr;

  // A zero data pointer means no record came with the message. Otherwise the header's device type
  // picks which structure the pointer is read as, and the size field is checked against the full
  // structure, so a short or mislabelled record fails the test.
  BOOL OnDeviceChange(UINT event, DWORD_PTR data) {
    allOnGuiThread = allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    Seen s{event, 0, CString()};
    if (data != 0) {
      const auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
      s.type = hdr->dbch_devicetype;
      if (hdr->dbch_devicetype == DBT_DEVTYP_PORT) {
        const auto* port = reinterpret_cast<const DEV_BROADCAST_PORT*>(data);
        EXPECT_EQ(port->dbcp_size, sizeof(DEV_BROADCAST_PORT));
        s.name = CString(port->dbcp_name);
      } else if (hdr->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
        const auto* iface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE*>(data);
        EXPECT_EQ(iface->dbcc_size, sizeof(DEV_BROADCAST_DEVICEINTERFACE));
        // The interface record must carry the USB device interface class; only the first field of
        // the class id is compared.
        EXPECT_EQ(iface->dbcc_classguid.Data1, GUID_DEVINTERFACE_USB_DEVICE.Data1);
        s.name = CString(iface->dbcc_name);
      }
    }
    seen.push_back(s);
    // Unregistering from inside the handler exercises stopping while a delivery is under way;
    // clearing the handle keeps it to a single call.
    if (unregisterOnEvent != nullptr) {
      EXPECT_TRUE(UnregisterDeviceNotification(unregisterOnEvent));
      unregisterOnEvent = nullptr;
    }
    return TRUE;
  }
  // A small parentless popup; only its handle is needed for registration.
  bool Make() { return CreateEx(0, nullptr, L"", WS_POPUP, CRect(0, 0, 20, 20), nullptr, 0) != FALSE; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PlugWnd, CWnd)
  ON_WM_DEVICECHANGE()
END_MESSAGE_MAP()

DeviceEvent Port(DeviceAction action, const char* name) {
  // A serial-port event: isPort set and no ids.
  DeviceEvent e;
  e.action = action;
  e.isPort = true;
  e.name = name;
  return e;
}

// A USB device event; ids of -1 give an interface name with an empty id part, as the "usb device
// without ids" case expects.
DeviceEvent Usb(DeviceAction action, const char* name, int vid, int pid) {
  DeviceEvent e;
  e.action = action;
  e.name = name;
  e.vendorId = vid;
  e.productId = pid;
  return e;
}

// Events from the worker reach windows through the Qt event queue, so each poll processes pending
// events on this thread before testing the condition; the result is WaitUntil's.
bool PumpUntil(const std::function<bool()>& cond) {
  return testutil::WaitUntil([&] {
    QCoreApplication::processEvents();
    return cond();
  });
}

class DeviceNotifyTest : public ::testing::Test {
 protected:
  // Every test gets a fresh hub. The factory captures its own copy of the pointer rather than the
  // fixture, so sources the worker still holds keep the hub alive.
  void SetUp() override {
    testsupport::EnsureApp();
    hub = std::make_shared<FakeHub>();
    std::shared_ptr<FakeHub> h = hub;
    platform::SetDeviceEventSourceFactory([h] { return std::make_unique<FakeSource>(h); });
  }
  // Each test must leave the worker stopped. An empty factory selects the system's own source, as
  // SystemSourceStartsAndStops uses.
  void TearDown() override {
    EXPECT_FALSE(platform::DeviceNotifyWorkerRunning());
    platform::SetDeviceEventSourceFactory({});
  }
  std::shared_ptr<FakeHub> hub;
};

// Every delivered event in these tests is followed by a record-less DBT_DEVNODES_CHANGED; a Change
// action produces this message alone.
const Seen kChanged{DBT_DEVNODES_CHANGED, 0, CString()};

TEST_F(DeviceNotifyTest, EventsReachTheMessageMapOnTheGuiThread) {
  PlugWnd wnd;
  ASSERT_TRUE(wnd.Make());
  HDEVNOTIFY reg = RegisterDeviceNotification(wnd.GetSafeHwnd(), nullptr, DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  ASSERT_NE(reg, nullptr);

  // The expected interface name of device "1-2" with ids 0x1546 and 0x01a8: each id appears as
  // four upper-case hex digits, so 0x01a8 becomes 01A8, followed by the device name.
  const CString usbName = L"\\\\?\\USB#VID_1546&PID_01A8#1-2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  struct Case {
    const char* what;
    DeviceEvent event;
    std::vector<Seen> want;
  };
  const Case cases[] = {
      {"port arrival", Port(DeviceAction::Arrival, "ttyACM0"),
       {{DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, "ttyACM0"}, kChanged}},
      {"usb arrival", Usb(DeviceAction::Arrival, "1-2", 0x1546, 0x01a8),
       {{DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, usbName}, kChanged}},
      {"port removal", Port(DeviceAction::Removal, "ttyACM0"),
       {{DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, "ttyACM0"}, kChanged}},
      {"usb removal", Usb(DeviceAction::Removal, "1-2", 0x1546, 0x01a8),
       {{DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, usbName}, kChanged}},
      {"usb device without ids", Usb(DeviceAction::Arrival, "3-1.4", -1, -1),
       {{DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE,
         L"\\\\?\\USB##3-1.4#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"},
        kChanged}},
      {"other change", Port(DeviceAction::Change, "ttyACM0"), {kChanged}},
  };
  // Each case waits until as many messages arrived as expected, then processes events once more so
  // an extra message shows up as a mismatch instead of being missed.
  for (const Case& c : cases) {
    wnd.seen.clear();
    hub->Push(c.event);
    ASSERT_TRUE(PumpUntil([&] { return wnd.seen.size() >= c.want.size(); })) << c.what;
    QCoreApplication::processEvents();
    EXPECT_EQ(wnd.seen, c.want) << c.what;
  }
  EXPECT_TRUE(wnd.allOnGuiThread);

  // A name longer than the record holds is cut and still terminated.
  wnd.seen.clear();
  // 400 characters is more than the record's name field holds, so the name comes back cut to
  // DBT_NAME_CHARS - 1 characters, the last slot kept for the terminator.
  std::string longName(400, 'x');
  hub->Push(Port(DeviceAction::Arrival, longName.c_str()));
  ASSERT_TRUE(PumpUntil([&] { return !wnd.seen.empty(); }));
  EXPECT_EQ(wnd.seen[0].name.GetLength(), DBT_NAME_CHARS - 1);

  // Leaves the worker stopped for TearDown.
  EXPECT_TRUE(UnregisterDeviceNotification(reg));
}

TEST_F(DeviceNotifyTest, OnlyRegisteredLiveWindowsGetEvents) {
  PlugWnd kept, dropped, never, destroyed;
  for (PlugWnd* w : {&kept, &dropped, &never, &destroyed}) ASSERT_TRUE(w->Make());
  HDEVNOTIFY keptReg = RegisterDeviceNotification(kept.GetSafeHwnd(), nullptr, 0);
  HDEVNOTIFY droppedReg = RegisterDeviceNotification(dropped.GetSafeHwnd(), nullptr, 0);
  HDEVNOTIFY destroyedReg = RegisterDeviceNotification(destroyed.GetSafeHwnd(), nullptr, 0);
  ASSERT_NE(keptReg, nullptr);
  ASSERT_NE(droppedReg, nullptr);
  ASSERT_NE(destroyedReg, nullptr);
  // dropped unregisters before the event and destroyed loses its window while its registration
  // stays, so only kept should see the event.
  EXPECT_TRUE(UnregisterDeviceNotification(droppedReg));
  destroyed.DestroyWindow();

  hub->Push(Port(DeviceAction::Arrival, "ttyUSB0"));
  // Delivery goes to all windows within one GUI event, so once the kept window has both messages
  // the others have had their chance.
  ASSERT_TRUE(PumpUntil([&] { return kept.seen.size() >= 2; }));
  EXPECT_TRUE(dropped.seen.empty());
  EXPECT_TRUE(never.seen.empty());
  EXPECT_TRUE(destroyed.seen.empty());

  // A registration outlives its window and can still be unregistered.
  EXPECT_TRUE(UnregisterDeviceNotification(destroyedReg));
  EXPECT_TRUE(UnregisterDeviceNotification(keptReg));
}

TEST_F(DeviceNotifyTest, UnregisterStopsAndJoinsTheWorker) {
  PlugWnd a, b;
  ASSERT_TRUE(a.Make());
  ASSERT_TRUE(b.Make());
  HDEVNOTIFY ra = RegisterDeviceNotification(a.GetSafeHwnd(), nullptr, 0);
  HDEVNOTIFY rb = RegisterDeviceNotification(b.GetSafeHwnd(), nullptr, 0);
  // Open runs on the worker, so the test waits for it; one Open for two registrations shows they
  // share one worker.
  ASSERT_TRUE(testutil::WaitUntil([&] { return hub->opened.load() == 1; }));
  EXPECT_TRUE(platform::DeviceNotifyWorkerRunning());

  EXPECT_TRUE(UnregisterDeviceNotification(ra));
  EXPECT_TRUE(platform::DeviceNotifyWorkerRunning());  // b still registered
  EXPECT_TRUE(UnregisterDeviceNotification(rb));
  // Unregistering the last registration stops the worker before returning.
  EXPECT_FALSE(platform::DeviceNotifyWorkerRunning());
  EXPECT_EQ(hub->destroyed.load(), 1);  // closed by the worker before the join returned

  EXPECT_FALSE(UnregisterDeviceNotification(rb));  // twice
  EXPECT_FALSE(UnregisterDeviceNotification(nullptr));

  // A new registration starts a new worker with a new source.
  HDEVNOTIFY again = RegisterDeviceNotification(a.GetSafeHwnd(), nullptr, 0);
  // The new worker asks the factory again, so Open is counted a second time.
  ASSERT_TRUE(testutil::WaitUntil([&] { return hub->opened.load() == 2; }));
  hub->Push(Port(DeviceAction::Removal, "ttyUSB0"));
  // Two messages: the removal and the DBT_DEVNODES_CHANGED after it.
  ASSERT_TRUE(PumpUntil([&] { return a.seen.size() >= 2; }));
  EXPECT_TRUE(UnregisterDeviceNotification(again));
  // The second source is destroyed on unregister as the first one was.
  EXPECT_EQ(hub->destroyed.load(), 2);
}

TEST_F(DeviceNotifyTest, HandlerMayUnregisterTheLastRegistration) {
  PlugWnd wnd;
  ASSERT_TRUE(wnd.Make());
  wnd.unregisterOnEvent = RegisterDeviceNotification(wnd.GetSafeHwnd(), nullptr, 0);
  ASSERT_NE(wnd.unregisterOnEvent, nullptr);
  // Both events are queued before any delivery; the handler unregisters during the first.
  hub->Push(Port(DeviceAction::Arrival, "ttyACM0"));
  hub->Push(Port(DeviceAction::Removal, "ttyACM0"));
  ASSERT_TRUE(PumpUntil([&] { return !wnd.seen.empty(); }));
  // Unregistering inside the handler had already stopped the worker by the time the first message
  // was recorded.
  EXPECT_FALSE(platform::DeviceNotifyWorkerRunning());
  // One more round of events shows nothing else arrives: neither the DBT_DEVNODES_CHANGED after
  // the arrival nor the removal.
  QCoreApplication::processEvents();
  EXPECT_EQ(wnd.seen, (std::vector<Seen>{{DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, "ttyACM0"}}));
}

TEST_F(DeviceNotifyTest, RegistrationFailsOnlyForBadArguments) {
  PlugWnd wnd;
  ASSERT_TRUE(wnd.Make());
  // A null window and the service-handle flag are the arguments that fail registration.
  EXPECT_EQ(RegisterDeviceNotification(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(RegisterDeviceNotification(wnd.GetSafeHwnd(), nullptr, DEVICE_NOTIFY_SERVICE_HANDLE), nullptr);

  // No event source: registration still works and unregistering does not hang.
  hub->openSucceeds = false;
  // Open fails on the worker, yet the registration stands and Open is still counted once.
  HDEVNOTIFY reg = RegisterDeviceNotification(wnd.GetSafeHwnd(), nullptr, 0);
  ASSERT_NE(reg, nullptr);
  ASSERT_TRUE(testutil::WaitUntil([&] { return hub->opened.load() == 1; }));
  EXPECT_TRUE(UnregisterDeviceNotification(reg));
  EXPECT_TRUE(wnd.seen.empty());
}

TEST_F(DeviceNotifyTest, SystemSourceStartsAndStops) {
  // The machine's own udev monitor (or none, in a container): either way no error and no hang.
  platform::SetDeviceEventSourceFactory({});
  PlugWnd wnd;
  ASSERT_TRUE(wnd.Make());
  // The system source may or may not open; the test only needs registering and unregistering to
  // return.
  HDEVNOTIFY reg = RegisterDeviceNotification(wnd.GetSafeHwnd(), nullptr, 0);
  ASSERT_NE(reg, nullptr);
  EXPECT_TRUE(UnregisterDeviceNotification(reg));
}

}  // namespace
