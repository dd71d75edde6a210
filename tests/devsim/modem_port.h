// Test helper: the machine's port list with the simulated device's port as the modem port of a
// Quectel module (its caption names a Quectel modem), as the port search and the modem detection
// of the program find it.
#pragma once

#include <string>
#include <vector>

#include "devsim/devsim.h"
#include "platform/portenum.h"

namespace testsupport {

// Lists the simulator's port as ttyUSB3, the modem interface of a Quectel module; with modem false
// the machine has no port of its own (the simulator's port stays a plain virtual port).
inline void ListSimAsModemPort(const devsim::DeviceSimulator& sim, bool modem = true) {
  std::vector<platform::TtyDeviceFacts> ports;
  if (modem) {
    platform::TtyDeviceFacts f;
    f.name = "ttyUSB3";
    f.devNode = CString::FromUtf8(sim.PortPath());
    f.parentDriver = "option";
    f.vendorId = 0x2C7C;
    f.productId = 0x0700;
    f.interfaceNumber = 3;
    f.product = "Quectel USB Modem";
    ports.push_back(f);
  }
  platform::SetTtyDeviceLister([ports] { return ports; });
}

}  // namespace testsupport
