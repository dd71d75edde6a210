// The reply wait of the device session: the watchdog's count, how the wait ended, and what a refusal
// of the device ends.
#include "session/devicesession.h"

namespace brelvano {

bool DeviceSession::WatchdogExpired() {
  SessionFlags& flags = m_state.flags;
  if (++flags.nWatchdogTicks < kWatchdogGiveUp) return false;
  flags.nWatchdogTicks = 0;
  flags.bReplyTimeout = true;
  return true;
}

void DeviceSession::NumberedRefusal(bool otherExchange) {
  if (!(otherExchange && m_state.numbered.bTextProfileSaving)) Refused();
}

DeviceSession::RefusalEnds DeviceSession::TakeSetRefusal(bool pageRead) {
  const NumberedState& numbered = m_state.numbered;
  const SessionFlags& flags = m_state.flags;
  if (numbered.bTextProfileApplying) Refused();
  RefusalEnds ends;
  ends.read = !numbered.bTextProfileSaving && (pageRead || flags.bProfileReading);
  ends.strip = !m_state.tab.UnderWay() && !WalkRunning();
  return ends;
}

}  // namespace brelvano
