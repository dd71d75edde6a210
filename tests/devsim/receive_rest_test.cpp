// Received lines against the simulated numbered-set tracker on the manual clock: a line whose first
// half came in one delivery with a line that opens a box is handled whole once its second half
// comes, however long the box stays open; the rest of a line ends as a line only after the port has
// been quiet.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devsim/numbereddevice.h"
#include "devsim/trackerdevice.h"
#include "numbered_fixture.h"
#include "session_fixture.h"

namespace receive_rest_test {

class ReceiveRestTest : public sessiontest::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // After the fixture's recorder, so that every line is recorded with its time.
    tracker = std::make_unique<devsim::TrackerDevice>(sim);
    device = std::make_unique<devsim::NumberedDevice>(sim);
    devsim::TrackerIdentity id;
    id.model = "VR600";
    id.version = "7";
    tracker->SetIdentity(id);
    tracker->SetUpProtocol(true);
    m_folder.Write("Document/A_Param_7.xml", numberedtest::Definition());
    // The Document folder holds no assignment header table: the identity answer opens a box.
    platform::ModalService::Instance().SetUnexpectedHandler([](const platform::ModalRecord& r) {
      if (r.kind != platform::ModalKind::MessageBox || r.text.Find(L"assignment header table") < 0)
        ADD_FAILURE() << "unexpected modal request: " << platform::DescribeModalRecord(r);
    });
  }

  std::unique_ptr<devsim::TrackerDevice> tracker;
  std::unique_ptr<devsim::NumberedDevice> device;
};

TEST_F(ReceiveRestTest, AHalfLineWaitsForItsEndWhileABoxOfItsOwnDeliveryIsOpen) {
  // The identity answer and the first half of the map defaults come in one delivery; the device
  // pauses before the second half.
  device->SetAfterIdentity("MAP_POS;-23.550000;-46.633000");
  sim.SetPauseAfter("MAP_POS;-23.55");
  bool boxShown = false;
  platform::ModalService::Instance().ExpectMessageBox(IDOK, [&] {
    // The user reads the box; the program's clock runs on well past the quiet time of a rest.
    Run(CBrelvanoDlg::kReceiveQuietMs + 300);
    boxShown = true;
  });
  Connect();
  ASSERT_TRUE(Drive([&] { return boxShown; })) << "the identity answer opened the box";
  ASSERT_TRUE(sim.WaitForPause(sessiontest::kRealTimeoutMs));
  sim.SetPauseAfter("");
  sim.Continue();
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_deviceInfo.strLng == L"-46.633000"; }))
      << "the map defaults arrive whole (longitude now " << m_dlg->m_deviceInfo.strLng.ToUtf8() << ")";
  EXPECT_EQ(m_dlg->m_deviceInfo.strLat, CString(L"-23.550000"));
  EXPECT_TRUE(LogHas(L"MAP_POS;-23.550000;-46.633000")) << "the whole line is in the log";
}

}  // namespace
