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
  const NumberedState& numbered = m_state.numbered;
  if (!(otherExchange && (numbered.bTextProfileSaving || numbered.bTextProfileApplying))) Refused();
}

DeviceSession::RefusalEnds DeviceSession::TakeSetRefusal(bool pageRead) {
  const NumberedState& numbered = m_state.numbered;
  const SessionFlags& flags = m_state.flags;
  if (numbered.bTextProfileApplying) Refused();
  RefusalEnds ends;
  ends.read = !numbered.bTextProfileSaving && (pageRead || flags.bProfileReading);
  const bool pageWrite = numbered.bListBufferPending && !numbered.tabWriteLines.empty();
  ends.strip = !pageWrite && !WalkRunning();
  return ends;
}

}  // namespace brelvano
