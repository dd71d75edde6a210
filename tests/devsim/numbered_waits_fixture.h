// Test helper: the main window against the simulated numbered-parameter tracker on the manual
// clock, with a definition in the Document folder (General, the geofence tab Zones, the BLE tab
// Tags) that the walk reads, and the text profile change as the user starts it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "deadlines_fixture.h"
#include "devsim/numbereddevice.h"
#include "gui/dlg/bledlg.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/pagemessages.h"
#include "gui/dlg/settingdlg.h"
#include "platform/files.h"
#include "resources/pageresource.h"
#include "resources/settingresource.h"

namespace sessiontest {

// A numbered-parameter tracker (VR600, firmware 7) whose definition sits in the Document folder:
// General, the geofence tab Zones and the BLE tab Tags (50 slots: three read lines), with a value in each. The folder holds no
// assignment table, so its box is expected.
inline void PrepareNumberedSet(CBrelvanoDlg& dlg, devsim::TrackerDevice& tracker, devsim::NumberedDevice& numbered) {
  platform::ModalService::Instance().SetUnexpectedHandler([](const platform::ModalRecord& r) {
    const bool csvBox = r.kind == platform::ModalKind::MessageBox &&
                        (r.text.Find(L"assignment header table") >= 0 || r.text.Find(L".csv was not found") >= 0);
    if (!csvBox) ADD_FAILURE() << "unexpected modal request: " << platform::DescribeModalRecord(r);
  });
  devsim::TrackerIdentity id;
  id.model = "VR600";
  id.version = "7";
  tracker.SetIdentity(id);
  tracker.SetUpProtocol(true);
  ASSERT_TRUE(platform::WriteWholeFile(
      dlg.m_strDocumentDir + L"A_Param_7.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
      "    <item fid=\"Interval\" type=\"edit\" ID=\"1\"/>\n"
      "    <item fid=\"Apn\" type=\"edit\" ID=\"2\"/>\n"
      "  </grp>\n"
      "  <grp id=\"6\" tab_id=\"50\" title=\"Zones\" hdr=\"GEO\" unit=\"1\" min=\"1\" max=\"50\">\n"
      "    <item fid=\"Latitude\" type=\"edit\"/>\n"
      "  </grp>\n"
      "  <grp id=\"40\" tab_id=\"41\" title=\"Tags\" hdr=\"BLE\" min=\"1\" max=\"50\">\n"
      "    <item fid=\"Active\" type=\"edit\"/>\n"
      "  </grp>\n"
      "</BRELVANO>\n"));
  numbered.SetValue(5, 1, "60");
  numbered.SetValue(5, 2, "web");
  numbered.SetValue(50, 25, "816694E002C1B810012C0100");
  numbered.SetValue(41, 0, "01");
}

class NumberedWaitsFixture : public DeadlinesFixture {
 protected:
  void SetUp() override {
    DeadlinesFixture::SetUp();
    if (HasFatalFailure()) return;
    PrepareNumberedSet(*m_dlg, tracker, numbered);
  }

  // The walk of the session is over and the window is the user's.
  bool WalkOver() const {
    return m_dlg->m_session.ReadAllDone() && m_dlg->m_nTabCount > 0 && !m_dlg->m_bBusy && m_dlg->m_tabPages.IsWindowEnabled();
  }
  // The simulated tracker is the numbered-parameter one of the Document folder's definition.
  void UseNumberedSet() {
    Identify("VR600", "7");
    tracker.SetUpProtocol(true);
  }
  // How a $-set tracker sends its definition: one file in packets of 512 bytes, one file in packets
  // of 100 bytes, or one sub-file for each page (firmware 5).
  enum class SetPagesForm { OneFile, SmallPackets, SubFiles };
  // The simulated tracker is a $-set one (firmware 150) that sends a definition of General (an APN
  // of "web"), Geofence and, with accessPoints, Access points.
  void ServeSetPages(bool accessPoints, SetPagesForm form = SetPagesForm::OneFile) {
    const std::string root = "<brelvano S=\"$T\" D=\";\" R=\"Res\" cmd=\"SHDC\" res=\"SHDR\" V=\"1\">\r\n";
    const std::string end = "</brelvano>\r\n";
    const std::string general =
        "<grp id=\"1\" title=\"General\" hdr=\"GEN\"><item fid=\"APN\" type=\"edit\" curr=\"web\" max=\"20\"/></grp>\r\n";
    const std::string geofence =
        "<grp id=\"6\" title=\"Geofence\" hdr=\"CGF\" max=\"1000\" unit=\"0\" ord=\"DATGRIO\">"
        "<item fid=\"Latitude\" type=\"edit\" curr=\"\"/></grp>\r\n";
    const std::string presets = "<grp id=\"26\" title=\"Access points\" hdr=\"APS\"><item fid=\"Preset\" type=\"edit\"/></grp>\r\n";
    tracker.SetUpProtocol(false);
    if (form == SetPagesForm::SubFiles) {
      Identify("VR600", "5");
      std::vector<std::pair<std::string, std::string>> files = {{"GEN", root + general + end},
                                                                  {"CGF", root + geofence + end}};
      if (accessPoints) files.emplace_back("APS", root + presets + end);
      server.ServeXmlSubFiles(files);
      return;
    }
    Identify("VR600", "150");
    server.ServeXmlFile(root + general + geofence + (accessPoints ? presets : "") + end,
                        form == SetPagesForm::SmallPackets ? 100 : 0);
  }
  // The text profile change of this file, as the Profile page hands it over.
  void ChangeProfile(const CString& path) {
    m_dlg->PostMessage(WM_CHANGE_TEXT_PROFILE, 0, reinterpret_cast<LPARAM>(path.GetString()));
  }

  devsim::NumberedDevice numbered{sim};
};

}  // namespace sessiontest
