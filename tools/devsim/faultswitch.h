// Fault switches of the simulated device: at a chosen command the device goes silent, answers an
// error line, or restarts ("System Start" instead of the answer), whatever persona answers it
// otherwise.
#pragma once

#include <mutex>
#include <string>

#include "devsim/devsim.h"

namespace devsim {

enum class Fault {
  None,
  Silent,   // the command and every later one like it are left unanswered
  Error,    // every arrival of the command is answered with the error line
  Restart,  // the next arrival is answered with "System Start"; later ones as usual
};

class FaultSwitch {
 public:
  // Installs the switch in front of the simulator's other handlers.
  explicit FaultSwitch(DeviceSimulator& sim);
  FaultSwitch(const FaultSwitch&) = delete;
  FaultSwitch& operator=(const FaultSwitch&) = delete;

  // The fault for received lines that start with command once their "AT^" prefix and the modem
  // tunnel's wrapping are taken off (e.g. "$PVRSetLang", "$TPLC;GetPolygonGroupInfo"). One fault at
  // a time; Set with Fault::None clears it.
  void Set(const std::string& command, Fault fault, const std::string& errorLine = "ERROR");
  void Clear() { Set(std::string(), Fault::None); }
  // How often the fault acted.
  int Hits() const;

 private:
  bool Handle(const std::string& line, Responder& out);

  mutable std::mutex m_mutex;
  std::string m_command;
  Fault m_fault = Fault::None;
  std::string m_errorLine;
  int m_hits = 0;
};

}  // namespace devsim
