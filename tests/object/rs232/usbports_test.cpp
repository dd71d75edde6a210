// The device port search over the port list, the modem tunnel decision for a port chosen by name,
// and the recognition of the supported devices in plug broadcasts.
#include "object/rs232/usbports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <vector>

#include "../../platform/fake_sysfs.h"
#include "platform/portenum.h"
#include "rs232_fixture.h"

namespace usbports_test {

// Vendor and product id pairs of the three supported devices, in the order the UsbIds test expects
// the table to list them.
const int kMtk = 0x0E8D, kMtkProduct = 0x0023;
const int kStm = 0x0483, kStmProduct = 0x5740;
const int kQuectel = 0x2C7C, kQuectelProduct = 0x0700;

// A port with its driver and its caption (the description; "USB Serial Device (name)" when none
// is given).
platform::SerialPortInfo Port(const char* name, const char* driver, const char* caption = "") {
  platform::SerialPortInfo p;
  p.name = name;
  p.devicePath = CString("/dev/") + CString(name);
  p.driver = driver;
  // Every driver except serial8250 counts as USB here, so ttyS0 on serial8250 is the only non-USB
  // port the cases build.
  p.isUsb = std::strcmp(driver, "serial8250") != 0;
  // An empty caption gives the default text, so Port("ttyACM3", "cdc_acm") is described as "USB
  // Serial Device (ttyACM3)". The plain-port cases rely on that text.
  p.description = *caption ? CString(caption) : CString("USB Serial Device (") + p.name + CString(")");
  return p;
}

// A cdc_acm port marked virtual, so the cases can check that the search skips a virtual port even
// when its driver is a USB serial one.
platform::SerialPortInfo Virtual(const char* name) {
  platform::SerialPortInfo p = Port(name, "cdc_acm");
  p.isVirtual = true;
  return p;
}

// The supported modem as the machine lists it: four ports of one USB device on the option driver,
// told apart only by their interfaces. The search opens its modem port with the tunnel on.
TEST(UsbPortSearch, FindsTheModemPortOfAMultiPortDeviceReadFromSysfs) {
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the path lives in a std::string
  // whose data() is writable. The fake sysfs tree goes under this directory.
  std::string dir = (std::filesystem::temp_directory_path() / "usbports-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  testsupport::FakeSysfs sys(dir + "/sys");
  // One device at bus path 1-2 with four interfaces in this order. The test expects the third one,
  // "Modem", to come out as ttyUSB2.
  sys.AddQuectelModem("1-2", {"DM Port", "NMEA Port", "Modem", "AT Port"});
  // The facts are read once from the fake tree and then served by the lister, so the search sees
  // only this device.
  const std::vector<platform::TtyDeviceFacts> facts = platform::ListSysfsTtyDevices(CString::FromUtf8(sys.Root()));
  platform::SetTtyDeviceLister([facts] { return facts; });
  const std::optional<UsbPortChoice> choice = FindUsbSerialPort();
  // The lister is cleared and the directory removed before any assertion. A failing ASSERT returns
  // early, which would otherwise leave the fake lister in place for later tests.
  platform::SetTtyDeviceLister({});
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  ASSERT_TRUE(choice.has_value()) << "the search finds the device";
  EXPECT_EQ(choice->port.name, CString("ttyUSB2")) << "its modem interface";
  EXPECT_TRUE(choice->modemTunnel);
}

// The cases spell out the rules. A port captioned as the supported modem wins and tunnels, even
// when a generic modem is listed first. A debug port is never taken. Another modem wins over a
// plain USB serial port, but without the tunnel. Among plain cdc_acm ports the highest name is
// taken.
TEST(UsbPortSearch, PicksTheDevicePortByTheCaptionRules) {
  struct Case {
    const char* what;
    std::vector<platform::SerialPortInfo> ports;
    const char* expected;  // empty: none
    bool tunnel;
  };
  const Case cases[] = {
      {"no ports", {}, "", false},
      {"the highest of two USB serial ports", {Port("ttyACM3", "cdc_acm"), Port("ttyACM7", "cdc_acm")}, "ttyACM7",
       false},
      {"other drivers are no USB serial ports", {Port("ttyUSB0", "ftdi_sio"), Port("ttyS0", "serial8250")}, "", false},
      {"a virtual port is none", {Virtual("pts/7")}, "", false},
      {"a Quectel modem wins and tunnels",
       {Port("ttyUSB5", "option", "Quectel USB Modem (ttyUSB5)"), Port("ttyACM7", "cdc_acm")}, "ttyUSB5", true},
      {"the Quectel modem is found before a modem listed earlier",
       {Port("ttyACM0", "cdc_acm", "Generic MODEM (ttyACM0)"), Port("ttyUSB5", "option", "Quectel USB Modem (ttyUSB5)")},
       "ttyUSB5", true},
      {"a debug port is never used", {Port("ttyACM7", "cdc_acm", "USB DEBUG Port (ttyACM7)")}, "", false},
      {"a debug port that is another port changes nothing",
       {Port("ttyACM1", "cdc_acm"), Port("ttyUSB2", "option", "Debug Port (ttyUSB2)")}, "ttyACM1", false},
      {"a modem without a USB serial port", {Port("ttyUSB123", "option", "Acme Modem (ttyUSB123)")}, "ttyUSB123",
       false},
      {"another modem wins without the tunnel",
       {Port("ttyACM7", "cdc_acm"), Port("ttyUSB4", "option", "Generic MODEM (ttyUSB4)")}, "ttyUSB4", false},
      {"a Quectel port that is no modem is passed over",
       {Port("ttyACM7", "cdc_acm"), Port("ttyUSB1", "option", "Quectel NMEA Port (ttyUSB1)")}, "ttyACM7", false},
  };
  for (const Case& c : cases) {
    const auto choice = FindUsbSerialPort(c.ports);
    // An empty expected name means the search must find nothing; the other fields are then not
    // checked.
    if (*c.expected == '\0') {
      EXPECT_FALSE(choice.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(choice.has_value()) << c.what;
    EXPECT_EQ(choice->port.name, CString(c.expected)) << c.what;
    // The choice carries the listed port itself, so its path is the /dev/ path that Port built.
    EXPECT_EQ(choice->port.devicePath, CString("/dev/") + CString(c.expected)) << c.what;
    EXPECT_EQ(choice->modemTunnel, c.tunnel) << c.what;
  }
}

// The shared serial port fixture, whose UseDevices and AddVirtual set what the machine lists.
class UsbPortMachine : public rs232test::PortFixture {};

TEST_F(UsbPortMachine, SearchReadsThePortsOfTheMachine) {
  // Before any device is added, the machine-wide search finds nothing.
  EXPECT_FALSE(FindUsbSerialPort().has_value());
  // The ftdi_sio port is passed over and the cdc_acm port with the kStm pair is taken. The virtual
  // pts/7 added next must not change that.
  UseDevices({rs232test::UsbTty("ttyUSB0", "ftdi_sio", 0x0403, 0x6001, 0),
              rs232test::UsbTty("ttyACM0", "cdc_acm", kStm, kStmProduct, 0)});
  AddVirtual(L"\\Device\\DevSim42_0", L"pts/7");
  const auto choice = FindUsbSerialPort();
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->port.name, CString("ttyACM0"));
  // No port is captioned as a modem, so there is no tunnel.
  EXPECT_FALSE(choice->modemTunnel);
}

// For a port chosen by name, the tunnel depends only on whether any listed port is captioned as
// the supported modem, wherever it sits. A generic modem alone gives no tunnel.
TEST(UsbPortSearch, AnyQuectelModemTunnelsTheNamedPort) {
  struct Case {
    const char* what;
    std::vector<platform::SerialPortInfo> ports;
    bool tunnel;
  };
  const Case cases[] = {
      {"a Quectel modem elsewhere", {Port("ttyACM0", "cdc_acm"), Port("ttyUSB3", "option", "Quectel USB Modem (ttyUSB3)")},
       true},
      {"another modem first", {Port("ttyUSB3", "option", "Quectel USB Modem (ttyUSB3)"), Port("ttyACM0", "cdc_acm", "Generic Modem (ttyACM0)")},
       true},
      {"only another modem", {Port("ttyACM0", "cdc_acm", "Generic Modem (ttyACM0)")}, false},
      {"no modem", {Port("ttyACM0", "cdc_acm"), Port("ttyS0", "serial8250")}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectModemPort(L"ttyACM0", c.ports), c.tunnel) << c.what;
}

// Each table entry must pass the id check. Its text is USB#VID_ and &PID_ followed by four
// upper-case hex digits, the same form the plug broadcast names use.
TEST(UsbIds, TableAndTexts) {
  std::vector<CString> texts;
  for (const SupportedUsbId& id : SupportedUsbIds()) {
    EXPECT_TRUE(IsSupportedUsbId(id.vendorId, id.productId));
    texts.push_back(UsbIdText(id));
  }
  EXPECT_EQ(texts, (std::vector<CString>{"USB#VID_0E8D&PID_0023", "USB#VID_0483&PID_5740", "USB#VID_2C7C&PID_0700"}));
  // Ids are matched as pairs: a supported vendor combined with another supported device's product
  // is refused.
  EXPECT_FALSE(IsSupportedUsbId(kQuectel, kStmProduct));
  EXPECT_FALSE(IsSupportedUsbId(-1, -1));
}

// Builds a device interface broadcast of the USB device class. The struct is zeroed first, so
// copying at most DBT_NAME_CHARS - 1 characters leaves the name ended by a zero.
DEV_BROADCAST_DEVICEINTERFACE Interface(const wchar_t* name) {
  DEV_BROADCAST_DEVICEINTERFACE b;
  std::memset(&b, 0, sizeof b);
  b.dbcc_size = sizeof b;
  b.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  b.dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
  std::wcsncpy(b.dbcc_name, name, DBT_NAME_CHARS - 1);
  return b;
}

TEST(UsbPlugBroadcast, RecognisesSupportedDevicesIgnoringCase) {
  struct Case {
    const char* what;
    const wchar_t* name;
    bool supported;
  };
  const Case cases[] = {
      {"layer form", L"\\\\?\\USB#VID_2C7C&PID_0700#1-2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true},
      {"lower case", L"\\\\?\\usb#vid_2c7c&pid_0700#1-2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true},
      {"STM", L"\\\\?\\USB#VID_0483&PID_5740#3-1", true},
      {"MediaTek", L"\\\\?\\USB#VID_0E8D&PID_0023#1-1.4", true},
      {"unsupported product", L"\\\\?\\USB#VID_2C7C&PID_0125#1-2", false},
      {"unsupported vendor", L"\\\\?\\USB#VID_0403&PID_6001#1-2", false},
      {"empty name", L"", false},
  };
  for (const Case& c : cases) {
    DEV_BROADCAST_DEVICEINTERFACE b = Interface(c.name);
    EXPECT_EQ(IsSupportedUsbDevice(reinterpret_cast<DEV_BROADCAST_HDR*>(&b)), c.supported ? TRUE : FALSE) << c.what;
  }
}

TEST(UsbPlugBroadcast, OtherOrBrokenBroadcastsAreNotTheDevice) {
  EXPECT_FALSE(IsSupportedUsbDevice(nullptr));

  DEV_BROADCAST_PORT port;
  std::memset(&port, 0, sizeof port);
  port.dbcp_size = sizeof port;
  // A port-type broadcast whose name holds a supported id is still refused; only device interface
  // records count.
  port.dbcp_devicetype = DBT_DEVTYP_PORT;
  std::wcsncpy(port.dbcp_name, L"USB#VID_2C7C&PID_0700", DBT_NAME_CHARS - 1);
  EXPECT_FALSE(IsSupportedUsbDevice(reinterpret_cast<DEV_BROADCAST_HDR*>(&port)));

  // A record too short to hold the name it would need.
  DEV_BROADCAST_DEVICEINTERFACE cut = Interface(L"USB#VID_2C7C&PID_0700");
  // The size covers only eight characters of the name, fewer than the id text needs, so the record
  // is refused. The size of 4 that follows is smaller than the header itself.
  cut.dbcc_size = offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name) + 8 * sizeof(wchar_t);
  EXPECT_FALSE(IsSupportedUsbDevice(reinterpret_cast<DEV_BROADCAST_HDR*>(&cut)));
  cut.dbcc_size = 4;
  EXPECT_FALSE(IsSupportedUsbDevice(reinterpret_cast<DEV_BROADCAST_HDR*>(&cut)));

  // A name that fills the record without an end is read up to the record's end only.
  DEV_BROADCAST_DEVICEINTERFACE full = Interface(L"");
  // Every character is filled, so the name has no terminating zero. The id text is then placed to
  // end exactly at the last character.
  for (wchar_t& c : full.dbcc_name) c = L'X';
  const std::wstring tail = L"USB#VID_0483&PID_5740";
  std::wmemcpy(full.dbcc_name + DBT_NAME_CHARS - tail.size(), tail.data(), tail.size());
  // The id is found behind the X filler, so it need not start the name, and the check reads the
  // name as far as the record's last character.
  EXPECT_TRUE(IsSupportedUsbDevice(reinterpret_cast<DEV_BROADCAST_HDR*>(&full)));
}

}  // namespace
