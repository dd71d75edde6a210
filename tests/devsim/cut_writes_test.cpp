// A page's SEND or a profile save that the session's end cuts off, against the simulated tracker on
// the manual clock: the device takes the line and keeps its answer back, then the user disconnects,
// the device is unplugged, or it starts again. The log says what was not written or saved; after a
// restart the line stays in sight in the new session's log, once its definition is loaded.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numbered_waits_fixture.h"
#include "session_end.h"

namespace cut_writes_test {

using sessiontest::kMessageWaitMs;
using testsupport::SessionEnd;

class CutWritesTest : public sessiontest::NumberedWaitsFixture {
 protected:
  bool Received(const std::string& text) const {
    for (const std::string& line : sim.ReceivedLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  void ClickOn(CWnd* wnd, int id) {
    wnd->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(wnd->GetDlgItem(id)->GetSafeHwnd()));
  }
};

TEST_F(CutWritesTest, AWriteOrSaveCutByTheSessionsEndIsLogged) {
  auto numberedSet = [&] { UseNumberedSet(); };
  auto commandSet = [&] { ServeSetPages(false); };
  auto walkOver = [&] { return WalkOver(); };
  auto setLoaded = [&] {
    return Loaded(3) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  };
  // SEND of the first page, with a value changed.
  auto send = [&](const wchar_t* value) {
    if (m_dlg->m_tabPages.GetCurSel() != 0) SelectTab(0);
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    ASSERT_NE(page, nullptr);
    PARAM_INFO* first = static_cast<PARAM_INFO*>(m_dlg->m_pParamLists[0].GetAt(m_dlg->m_pParamLists[0].FindIndex(0)));
    ASSERT_NE(first->pValueWnd, nullptr);
    first->pValueWnd->SetWindowText(value);
    ClickOn(page, IDC_SETTING_SEND);
  };
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::function<bool()> loaded;
    std::string held;  // the device takes the line holding this and does not answer it
    std::function<void()> start;
    const wchar_t* ended;      // the log line after Disconnect or an unplug
    const wchar_t* restarted;  // the log line after a restart
    bool waits;                // the write or save waits for the device inside its start
  };
  const Row rows[] = {
      {"a numbered page's SEND", numberedSet, walkOver, "PRG;123456789012345;05", [&] { send(L"61"); },
       L"Line 1 of 1 of the write of tab 1 (General) was not written: the session ended",
       L"Line 1 of 1 of the write of tab 1 (General) was not written: the device started again", false},
      {"a $-set page's SEND", commandSet, setLoaded, "TGEN", [&] { send(L"apn.net"); },
       L"Error: the session ended before the device answered", L"Error: the device started again before it answered",
       false},
      {"an XML profile save", commandSet, setLoaded, "$PVRRGEO", [&] { SaveFromProfilePage(); },
       L"Error: the session ended before the profile was read; no profile was saved",
       L"Error: the session ended before the profile was read; no profile was saved", true},
      {"a text profile save", numberedSet, walkOver, "REQ;123456789012345;41;", [&] { SaveFromProfilePage(); },
       L"Error: the session ended before the profile was read; no profile was saved",
       L"Error: the session ended before the profile was read; no profile was saved", true},
  };
  auto hold = std::make_shared<std::atomic<bool>>(false);
  auto held = std::make_shared<std::string>();
  sim.AddFirstHandler([hold, held](const std::string& line, devsim::Responder&) {
    return hold->load() && line.find(*held) != std::string::npos;
  });
  platform::ModalService& modal = platform::ModalService::Instance();
  for (const Row& row : rows) {
    for (SessionEnd how : {SessionEnd::Disconnect, SessionEnd::SystemStart, SessionEnd::Unplug}) {
      SCOPED_TRACE(std::string(row.name) + ", " + testsupport::SessionEndName(how));
      hold->store(false);
      if (!sim.IsRunning()) {
        ASSERT_TRUE(sim.Start()) << sim.LastError();
        ASSERT_TRUE(testsupport::WaitForPortListed(m_dlg.get(), sim)) << "the port is listed";
      }
      modal.ClearRecords();
      row.arrange();
      Connect();
      if (HasFatalFailure()) return;
      ASSERT_TRUE(Drive(row.loaded, 10, kMessageWaitMs)) << LogText();
      m_dlg->m_listLog.ResetContent();
      sim.ClearReceived();
      *held = row.held;
      hold->store(true);
      // Once the device has the line, inside whatever wait the program is in, the session ends.
      auto armed = std::make_shared<bool>(true);
      auto endWhenHeld = std::make_shared<std::function<void()>>();
      *endWhenHeld = [this, how, armed, hold, &row, weak = std::weak_ptr<std::function<void()>>(endWhenHeld)] {
        if (!*armed) return;
        if (!Received(row.held)) {
          if (auto again = weak.lock()) testsupport::AtNextPump(*again);
          return;
        }
        *armed = false;
        hold->store(false);
        switch (how) {
          case SessionEnd::Disconnect:
            m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_DISCONNECT, BN_CLICKED),
                               reinterpret_cast<LPARAM>(m_dlg->GetDlgItem(IDC_BTN_DISCONNECT)->GetSafeHwnd()));
            break;
          case SessionEnd::SystemStart:
            EXPECT_TRUE(sim.Send("System Start\r\n"));
            break;
          default:
            sim.Unplug();
            break;
        }
      };
      // A save waits inside its start: the end comes from inside that wait; a SEND returns at once.
      if (row.waits) testsupport::AtNextPump(*endWhenHeld);
      row.start();
      if (HasFatalFailure()) return;
      const wchar_t* expected = how == SessionEnd::SystemStart ? row.restarted : row.ended;
      EXPECT_TRUE(Drive(
          [&] {
            (*endWhenHeld)();
            return !*armed && LogHas(expected);
          },
          10, kMessageWaitMs))
          << LogText();
      EXPECT_FALSE(*armed) << "the session ended under the write";
      *armed = false;
      if (how == SessionEnd::SystemStart) {
        // The new session's definition empties the log: the line is still in sight afterwards.
        // (The lines received were cleared after the first session's load.)
        EXPECT_TRUE(Drive([&] { return ReadyCommands() >= 1 && row.loaded(); }, 10, kMessageWaitMs)) << LogText();
        EXPECT_TRUE(LogHas(expected)) << "still in sight\n" << LogText();
      }
      EXPECT_FALSE(platform::FileExists(ProfilePath())) << "nothing is saved";
      if (m_dlg->m_bPortOpen) Click(IDC_BTN_DISCONNECT);
      EXPECT_TRUE(Drive([&] { return m_dlg->m_comboPort.IsWindowEnabled(); }, 10, kMessageWaitMs));
    }
  }
}

}  // namespace cut_writes_test
