// Test helper: the ways something outside an open operation (a detail or map dialog, a record or
// zone write) meets it: a bare "ERROR" line from the device, the device's refusal of a command the
// user typed, a click on another tab, and the four ways the session ends (session_end.h). A table
// of operation locks runs each way against each operation.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/devsim.h"
#include "gui/dlg/brelvanodlg.h"
#include "platform/pumpwait.h"
#include "session_end.h"

namespace testsupport {

enum class Outside { ErrorLine, TypedRefused, TabClick, Disconnect, Unplug, SystemStart, CloseWindow };

inline std::vector<Outside> AllOutsideWays() {
  return {Outside::ErrorLine,  Outside::TypedRefused, Outside::TabClick,   Outside::Disconnect,
          Outside::Unplug,     Outside::SystemStart,  Outside::CloseWindow};
}

inline const char* OutsideName(Outside way) {
  switch (way) {
    case Outside::ErrorLine: return "an ERROR line";
    case Outside::TypedRefused: return "a typed command refused";
    case Outside::TabClick: return "a tab click";
    case Outside::Disconnect: return "Disconnect";
    case Outside::Unplug: return "unplug";
    case Outside::SystemStart: return "System Start";
    case Outside::CloseWindow: return "closing the window";
  }
  return "?";
}

inline bool EndsTheSession(Outside way) {
  return way == Outside::Disconnect || way == Outside::Unplug || way == Outside::SystemStart ||
         way == Outside::CloseWindow;
}

inline SessionEnd AsSessionEnd(Outside way) {
  switch (way) {
    case Outside::Unplug: return SessionEnd::Unplug;
    case Outside::SystemStart: return SessionEnd::SystemStart;
    case Outside::CloseWindow: return SessionEnd::CloseWindow;
    default: return SessionEnd::Disconnect;
  }
}

// The user clicks the first tab not of the type given, as a click reaches the strip: a disabled
// strip takes none.
inline void ClickAnotherTab(CBrelvanoDlg* dlg, int ownType) {
  if (!dlg->m_tabPages.IsWindowEnabled()) return;
  for (int i = 0; i < dlg->m_nTabCount; ++i) {
    if (dlg->m_tabInfo[i].nType == ownType) continue;
    dlg->m_tabPages.SetCurSel(i);
    dlg->OnTabSelChange(nullptr, nullptr);
    return;
  }
}

// The device's side of such a table, on the simulator's thread: it refuses the command the user
// types (a line holding typedWord is answered with refusal), and, once asked, holds back its answer
// to the next line holding a text (the device takes that line as always: answer gives the device's
// own answer lines to it). Shared with the device's thread, which may answer after a test's body.
class HeldAnswer {
 public:
  using Answer = std::function<std::vector<std::string>(const std::string&)>;
  static std::shared_ptr<HeldAnswer> Install(devsim::DeviceSimulator& sim, const std::string& typedWord,
                                             const std::string& refusal, Answer answer) {
    auto held = std::make_shared<HeldAnswer>();
    sim.AddFirstHandler([held, typedWord, refusal, answer](const std::string& line, devsim::Responder& out) {
      if (line.find(typedWord) != std::string::npos) {
        out.SendLine(refusal);
        return true;
      }
      const std::lock_guard<std::mutex> lock(held->m_mutex);
      if (held->m_text.empty() || line.find(held->m_text) == std::string::npos) return false;
      held->m_answer = answer(line);
      held->m_text.clear();
      return true;
    });
    return held;
  }
  void HoldNext(const std::string& text) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_text = text;
    m_answer.clear();
  }
  // The answer held back (empty until the line came).
  std::vector<std::string> Held() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_answer;
  }

 private:
  mutable std::mutex m_mutex;
  std::string m_text;
  std::vector<std::string> m_answer;
};

// The log lines that hold a text.
inline int LogLinesHolding(CBrelvanoDlg* dlg, const CString& text) {
  int n = 0;
  for (int i = 0; i < dlg->m_listLog.GetCount(); ++i) n += dlg->m_listLog.GetText(i).Find(text) >= 0 ? 1 : 0;
  return n;
}

// One of the first three ways, under an open operation: the line is sent, or the user types the
// command typed with type (which the device refuses with a line holding refusal), and the log takes
// it; the tab click is tried.
inline void MeetFromOutside(Outside way, CBrelvanoDlg* dlg, devsim::DeviceSimulator& sim,
                            const std::function<void(const CString&)>& type, const CString& typed,
                            const CString& refusal, int ownType, DWORD timeoutMs = 20000) {
  const CString logged = way == Outside::TypedRefused ? refusal : CString(L"ERROR");
  const int before = LogLinesHolding(dlg, logged);
  switch (way) {
    case Outside::ErrorLine:
      ASSERT_TRUE(sim.Send("ERROR\r\n"));
      break;
    case Outside::TypedRefused:
      type(typed);
      break;
    case Outside::TabClick:
      ClickAnotherTab(dlg, ownType);
      return;
    default:
      return;
  }
  ASSERT_TRUE(platform::PumpUntil([&] { return LogLinesHolding(dlg, logged) > before; }, timeoutMs))
      << "the line was taken (" << OutsideName(way) << ")";
}

// After the session ended under an operation: its lock went with it, its windows (step 1, and the
// map when one was made) go, and nothing is left to be sent.
inline void ExpectTheOperationWentWithTheSession(CBrelvanoDlg* dlg, HWND detailWnd, HWND mapWnd,
                                                 DWORD timeoutMs = 20000) {
  EXPECT_FALSE(dlg->TabLockHeld()) << "the operation's lock went with the session";
  EXPECT_TRUE(platform::PumpUntil([&] { return CWnd::FromHandle(detailWnd) == nullptr; }, timeoutMs))
      << "step 1 went with the session";
  if (mapWnd != nullptr) {
    EXPECT_TRUE(platform::PumpUntil([&] { return CWnd::FromHandle(mapWnd) == nullptr; }, timeoutMs))
        << "the map went with the session";
  }
  EXPECT_TRUE(platform::PumpUntil([&] { return !dlg->TransmitQueued(); }, timeoutMs));
}

}  // namespace testsupport
