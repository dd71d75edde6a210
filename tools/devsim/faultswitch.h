// Fault switches of the simulated device: at a chosen command the device goes silent, answers an
// error line, restarts ("System Start" instead of the answer), answers twice, sends the answer it
// gave before once more in front of its answer, or an unasked line, whatever persona answers it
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
  Repeat,   // the next arrival is answered twice; later ones as usual
  Late,     // the next arrival gets the device's last answer (to an earlier line) again, then its own
  Unasked,  // the next arrival gets the given line first (an answer nobody asked for), then its own
};

class FaultSwitch {
 public:
  // Installs the switch in front of the simulator's other handlers.
  explicit FaultSwitch(DeviceSimulator& sim);
  ~FaultSwitch();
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
  // The answer to a line as the Repeat, Late and Unasked faults make it.
  std::string Edit(const std::string& line, const std::string& answer);
  bool Matches(const std::string& line) const;  // under m_mutex

  DeviceSimulator& m_sim;
  mutable std::mutex m_mutex;
  std::string m_lastAnswer;
  std::string m_command;
  Fault m_fault = Fault::None;
  std::string m_errorLine;
  int m_hits = 0;
};

}  // namespace devsim
