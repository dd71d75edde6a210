// The session's road: the ready command and its resends, the status chain's answers, the ADP poll
// and the numbered set's identity read.
#include "session/devicesession.h"

namespace brelvano {

bool DeviceSession::ReadyResendDue() {
  SessionFlags& f = m_state.flags;
  if (f.nReadyRetries >= kMaxReadyResends) {
    // The road gives up: no answer of its ready commands is awaited any more.
    f.bWaitReady = FALSE;
    return false;
  }
  // A resend asks the same: its answer, or any earlier one's, is still the awaited ready answer.
  ++f.nReadyRetries;
  return true;
}

void DeviceSession::ReadyAnswered() {
  SessionFlags& f = m_state.flags;
  f.bWaitReady = FALSE;
  f.bStartPending = FALSE;
  f.nReadyRetries = 0;
  f.bMVoltPending = FALSE;
  f.bAdpPollRunning = FALSE;
}

void DeviceSession::StatusSectionRequested(int code) {
  SessionFlags& f = m_state.flags;
  if (code == 8) {
    // Each ADP request starts the poll's count afresh.
    f.nAdpRetries = 0;
    f.bAdpPollRunning = TRUE;
  } else if (code == 9 || code == 16) {
    f.bMVoltPending = TRUE;
  }
}

bool DeviceSession::AdpResendDue() {
  SessionFlags& f = m_state.flags;
  if (f.nAdpRetries >= kMaxAdpResends) {
    f.bAdpPollRunning = FALSE;
    f.nAdpRetries = 0;
    return false;
  }
  ++f.nAdpRetries;
  return true;
}

DeviceSession::IdentityAnswer DeviceSession::TakeIdentity(bool empty) {
  SessionFlags& f = m_state.flags;
  if (f.bEsnPending) {
    // The identity read is answered, whatever the answer holds.
    f.bEsnPending = FALSE;
    return IdentityAnswer::Read;
  }
  if (f.bEsnOwed && !empty) {
    f.bEsnOwed = FALSE;
    return IdentityAnswer::Late;
  }
  return IdentityAnswer::Unasked;
}

bool DeviceSession::TakeIdentityMap() {
  SessionFlags& f = m_state.flags;
  if (!f.bEsnPending) return false;
  f.bEsnPending = FALSE;
  f.bEsnOwed = TRUE;
  return true;
}

}  // namespace brelvano
