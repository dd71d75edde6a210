// A box opened while a delivery of the device is handled (the read thread waits in its send until the
// handler returns): closing the window, Disconnect, an unplug or a restart of the device while it is
// open each end without a hang and free nothing still in use, and a box just answered leaves the
// program working: the next session loads its definition.
#include <string>

#include "../platform/hang_guard.h"
#include "deadlines_fixture.h"
#include "platform/files.h"
#include "session_end.h"

namespace delivery_box_test {

using sessiontest::Definition;
using sessiontest::kMessageWaitMs;
using sessiontest::Tab;

// The box, and the device line whose handling opens it.
enum class Box {
  MissingDefinition,  // the status chain's last answer: "Cannot Find XML File", the session still open
  WrongPassword,      // the login's refusal, after the session has ended
};

// What happens while the box is open (JustAnswered: nothing, the box is answered).
enum class During { JustAnswered, Disconnect, Unplug, SystemStart, CloseWindow };

const char* DuringName(During during) {
  switch (during) {
    case During::JustAnswered: return "just answered";
    case During::Disconnect: return "Disconnect";
    case During::Unplug: return "unplug";
    case During::SystemStart: return "System Start";
    case During::CloseWindow: return "closing the window";
  }
  return "?";
}

const std::string kTwoTabs = Definition(Tab("General", "GEN") + Tab("Events", "EVT"));
constexpr const wchar_t kVariantFile[] = L"Language XML/BrelvanoParam_VR835_AB_32_Voice_Eng.xml";

class DeliveryBoxTest : public sessiontest::DeadlinesFixture {
 protected:
  // The device whose session opens the box.
  void Arrange(Box box) {
    if (box == Box::MissingDefinition) {
      Identify("VR835", "32", 0, 0, 1);
      platform::DeleteFile(m_dlg->m_strModuleDir + kVariantFile);
    } else {
      Identify("VR600", "150", 0, 1);
      server.ServeXmlFile(kTwoTabs);
      tracker.SetLoginResult(2);
      ExpectPassword();
    }
  }
  // What the user does (or the device) while the box is open.
  void WhileOpen(During during) {
    switch (during) {
      case During::JustAnswered: break;
      case During::Disconnect: Click(IDC_BTN_DISCONNECT); break;
      case During::Unplug: sim.Unplug(); break;
      case During::SystemStart: EXPECT_TRUE(sim.Send("System Start\r\n")); break;
      case During::CloseWindow:
        platform::ModalService::Instance().ExpectMessageBox(IDOK);  // "exit?"
        m_dlg->SendMessage(WM_CLOSE, 0, 0);
        break;
    }
  }
  bool ThreadsRunning() const {
    for (int i = 0; i < CBridge::MAX_THREAD_SLOTS; ++i)
      if (m_dlg->m_bridge.GetThreadSlot(i).pThread != nullptr) return true;
    return false;
  }
  // The device as it should be, and a session that loads its definition.
  void ConnectAndLoad(Box box) {
    if (!sim.IsRunning()) {
      ASSERT_TRUE(sim.Start()) << sim.LastError();
    }
    ASSERT_TRUE(testsupport::WaitForPortListed(m_dlg.get(), sim)) << "the port is listed";
    if (box == Box::MissingDefinition) {
      ASSERT_TRUE(platform::CreateFolder(m_dlg->m_strModuleDir + L"Language XML"));
      ASSERT_TRUE(platform::WriteWholeFile(m_dlg->m_strModuleDir + kVariantFile, kTwoTabs));
    } else {
      tracker.SetLoginResult(0);
      ExpectPassword();
    }
    Connect();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Drive([&] { return Loaded(2) && !m_dlg->m_session.XmlDownloading() && !m_dlg->m_bBusy; }, 10, kMessageWaitMs))
        << LogText();
  }
  // The box opened inside a delivery, each way in turn; closing the window comes last.
  void EveryWay(Box box) {
    platform::ModalService& modal = platform::ModalService::Instance();
    for (During during : {During::JustAnswered, During::Disconnect, During::Unplug, During::SystemStart,
                          During::CloseWindow}) {
      SCOPED_TRACE(DuringName(during));
      m_dlg->m_listLog.ResetContent();
      modal.ClearRecords();
      Arrange(box);
      bool opened = false;
      bool insideDelivery = false;
      modal.ExpectMessageBox(IDOK, [&] {
        opened = true;
        const CSerialCom* com = SerialCom();
        insideDelivery = com != nullptr && com->DeliveryWaiting();
        WhileOpen(during);
      });
      {
        testutil::HangGuard guard(120, std::string("a box opened inside a delivery, ") + DuringName(during));
        Connect();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Drive([&] { return opened; }, 10, kMessageWaitMs)) << LogText();
        // The delivery that opened the box has been handled (or its thread has ended).
        ASSERT_TRUE(
            Drive([&] { return SerialCom() == nullptr || !SerialCom()->DeliveryWaiting(); }, 10, kMessageWaitMs));
      }
      EXPECT_TRUE(insideDelivery) << "the read thread waited for the handling of the delivery that opened the box";
      const std::vector<CString> boxes = MessageTexts();
      ASSERT_FALSE(boxes.empty());
      const CString expected = box == Box::MissingDefinition ? CString(L"Cannot Find XML File") : CString(L"");
      EXPECT_EQ(boxes[0].Left(expected.GetLength()), expected);
      EXPECT_TRUE(Drive([&] { return !m_dlg->m_bPortOpen; }, 10, kMessageWaitMs)) << "the session ended";
      if (during == During::CloseWindow) {
        // Closed, the window has stopped its link to the port: the program ends there.
        EXPECT_FALSE(ThreadsRunning()) << "the serial threads have ended";
        return;
      }
      EXPECT_TRUE(ThreadsRunning());
      EXPECT_FALSE(m_dlg->m_bBusy) << "no wait cursor";
      ConnectAndLoad(box);
      if (HasFatalFailure()) return;
      Click(IDC_BTN_DISCONNECT);
    }
  }
};

TEST_F(DeliveryBoxTest, TheMissingDefinitionBoxOfTheStatusChain) { EveryWay(Box::MissingDefinition); }

TEST_F(DeliveryBoxTest, TheWrongPasswordBoxOfTheLogin) { EveryWay(Box::WrongPassword); }

}  // namespace delivery_box_test
