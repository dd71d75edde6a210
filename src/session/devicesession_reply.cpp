// The reply wait of the device session: the watchdog's deadline and count on the session's clock,
// how the wait ended, and what a refusal of the device ends.
#include "session/devicesession.h"

#include <algorithm>

namespace brelvano {

// The kWatchdogGiveUp-th call since the count was last zeroed returns true, zeroes the count for
// the next wait and marks the reply as timed out; earlier calls only count.
bool DeviceSession::WatchdogExpired() {
  SessionFlags& flags = m_state.flags;
  if (++flags.nWatchdogTicks < kWatchdogGiveUp) return false;
  flags.nWatchdogTicks = 0;
  flags.bReplyTimeout = true;
  return true;
}

// A zero due time means no deadline, so the earlier of the two nonzero ones wins: step 500 and
// watchdog 0 give 500.
uint64_t DeviceSession::NextDueMs() const {
  const uint64_t step = m_state.steps.NextDueMs();
  const uint64_t watchdog = m_state.flags.nWatchdogDueMs;
  if (step == 0) return watchdog;
  if (watchdog == 0) return step;
  return std::min(step, watchdog);
}

DeviceSession::TickEvents DeviceSession::OnTick(uint64_t nowMs) {
  TickEvents events;
  SessionFlags& flags = m_state.flags;
  if (flags.nWatchdogDueMs == 0 || nowMs < flags.nWatchdogDueMs) return events;
  // The next deadline is one period from now, not from the missed one, so late ticks do not bunch
  // up.
  flags.nWatchdogDueMs = nowMs + flags.nWatchdogPeriodMs;
  if (!WatchdogExpired()) return events;
  StopWatchdog();
  events.watchdogGaveUp = true;
  return events;
}

void DeviceSession::NumberedRefusal(bool otherExchange) {
  const NumberedState& numbered = m_state.numbered;
  // A refusal from another exchange while a text profile is saving or applying does not end the
  // session's work.
  if (!(otherExchange && (numbered.bTextProfileSaving || numbered.bTextProfileApplying))) Refused();
}

DeviceSession::RefusalEnds DeviceSession::TakeSetRefusal(bool pageRead) {
  const NumberedState& numbered = m_state.numbered;
  const SessionFlags& flags = m_state.flags;
  if (numbered.bTextProfileApplying) Refused();
  RefusalEnds ends;
  // A read ends only when no profile is saving; a strip only when no tab work or walk is running.
  ends.read = !numbered.bTextProfileSaving && (pageRead || flags.bProfileReading);
  ends.strip = !m_state.tab.UnderWay() && !WalkRunning();
  return ends;
}

}  // namespace brelvano
