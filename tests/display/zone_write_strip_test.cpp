// On a real X display, with the user's own pointer (XTest), in each interface language: a polygon
// zone written to a numbered-parameter tracker holds the tab strip until the device answers the
// zone's record. While it waits the strip is drawn held (greyed), and the page's SEND clicked
// meanwhile sends nothing and says so in the log, in the window's language and in view; the
// record's answer gives the strip back, drawn as it was. One program start per language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <string>

#include "devsim/faultswitch.h"
#include "devsim/numbereddevice.h"
#include "gui/dlg/dictionary.h"
#include "gui/dlg/settingdlg.h"
#include "platform/clock.h"
#include "platform/modal.h"
#include "platform/pumpwait.h"
#include "resources/settingresource.h"
#include "../platform/wait_util.h"
#include "screen_util.h"
#include "shown_window_fixture.h"

namespace zone_write_strip_test {

constexpr DWORD kTimeoutMs = 20000;

struct Language {
  const char* name;
  DWORD id;
  const char* held;  // the log line of a SEND while zone 2 is being written
};
const Language kLanguages[] = {
    {"English", 9, "Polygon zone 2 is being written: nothing was sent."},
    {"Portuguese", brelvano::kLanguagePortuguese, "A zona poligonal 2 está sendo gravada: nada foi enviado."},
};

// General (code 05) and the zone page Areas (code 53, with its service choice and SEND) of a
// numbered-parameter tracker.
constexpr char kDefinition[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
    "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
    "    <item fid=\"APN\" type=\"edit\" ID=\"1\"/>\n"
    "  </grp>\n"
    "  <grp id=\"19\" tab_id=\"53\" title=\"Areas\" hdr=\"PLG\" unit=\"1\" min=\"1\" max=\"3\" ptmax=\"100\">\n"
    "    <subgrp id=\"0\" hdr=\"PLS\" title=\"Service\">\n"
    "      <item id=\"0\" fid=\"Polygon\" type=\"combo\" num=\"2\" curr=\"Enable\"><ele>Disable</ele><ele>Enable</ele></item>\n"
    "    </subgrp>\n"
    "    <subgrp id=\"1\" hdr=\"PLA\" title=\"Zones\">\n"
    "      <mgrp id=\"1\" title=\"Zone Setting\">\n"
    "        <item id=\"0\" fid=\"Zone\" type=\"combo\" num=\"3\"/>\n"
    "        <item id=\"1\" fid=\"In\" type=\"combo\" num=\"2\" curr=\"On\"><ele>Off</ele><ele>On</ele></item>\n"
    "      </mgrp>\n"
    "    </subgrp>\n"
    "  </grp>\n"
    "</BRELVANO>\n";

class ZoneWriteStripOnScreen : public displaytest::ShownWindowFixture, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    ShownWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ReopenIn(GetParam().id, kTimeoutMs);
  }
  static bool Pump(const std::function<bool()>& cond, DWORD ms = kTimeoutMs) { return platform::PumpUntil(cond, ms); }
  static void PumpEvents() { platform::PumpPendingEvents(); }
  // Waits as the user looks at the screen: the program's own clock does not move meanwhile.
  static bool Look(const std::function<bool()>& cond) { return platform::PumpUntilWallClock(cond, kTimeoutMs); }
  // The tabs of the strip (the strip's pane lies under the page), in the strip's coordinates.
  QRect Tabs() const {
    CRect first;
    CRect last;
    dlg->m_tabPages.GetItemRect(0, &first);
    dlg->m_tabPages.GetItemRect(dlg->m_tabPages.GetItemCount() - 1, &last);
    return QRect(QPoint(first.left, first.top), QPoint(last.right - 1, last.bottom - 1));
  }
  // The screen's pixels of the tabs once they stand still; null when they do not.
  QImage SteadyTabs() const {
    QImage last;
    const bool steady = testutil::WaitUntil(
        [&] {
          PumpEvents();
          const QImage now = TabsOnScreen();
          const bool same = now == last;
          last = now;
          return same;
        },
        kTimeoutMs);
    return steady ? last : QImage();
  }
  QImage TabsOnScreen() const {
    QWidget* strip = dlg->m_tabPages.GetWidget();
    const QRect tabs = Tabs();
    const QPoint at = strip->mapToGlobal(tabs.topLeft());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), tabs.width(), tabs.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  // The screen shows the tabs as the strip draws them now.
  bool ScreenShowsTabs() const {
    return testutil::WaitUntil(
        [&] {
          PumpEvents();
          const QImage drawn = dlg->m_tabPages.GetWidget()->grab(Tabs()).toImage();
          return displaytest::DifferingShare(TabsOnScreen(), drawn) <= 0.02;
        },
        kTimeoutMs);
  }
  // The log's line that holds text (after its time), or -1.
  int LogRow(const CString& text) const {
    for (int i = 0; i < dlg->m_listLog.GetCount(); ++i)
      if (dlg->m_listLog.GetText(i).Find(text) >= 0) return i;
    return -1;
  }

  devsim::NumberedDevice numbered{sim};
  devsim::FaultSwitch faults{sim};
};

TEST_P(ZoneWriteStripOnScreen, TheStripIsDrawnHeldUntilTheRecordIsAnsweredAndASendMeanwhileSaysSo) {
  numbered.SetValue(5, 1, "web");
  numbered.SetValue(53, 0, "030100");  // the device holds zone 1
  numbered.SetValue(53, 1, "");
  UseNumberedDefinition(tracker, kDefinition);
  // The folder holds no assignment table: its box is answered while the walk reads the device.
  TolerateMissingAssignCsv();
  Connect();
  ASSERT_TRUE(Pump([&] { return dlg->m_session.ReadAllDone() && PagesReady() && !dlg->m_bBusy; }))
      << "the walk has read the device";
  ASSERT_TRUE(ClickTabOfType(TAB_TYPE_POLYGON, kTimeoutMs));
  ASSERT_TRUE(Pump([&] { return dlg->m_session.ZoneListDone() && dlg->m_tabPages.IsWindowEnabled() && !dlg->m_bBusy; }))
      << "the zone list is read";
  CSettingDialog* page = dlg->m_pSettingDlg;
  CWnd* send = page->GetDlgItem(IDC_SETTING_SEND);
  ASSERT_NE(send, nullptr);
  ASSERT_TRUE(Pump([&] { return send->IsWindowVisible() && send->IsWindowEnabled(); })) << "the page's SEND takes clicks";
  const QImage free = SteadyTabs();
  ASSERT_FALSE(free.isNull()) << "the screen of the tabs stands still";

  // Zone 2 as the zone map's SEND hands it over; the device takes its record and answers it only
  // when the test says so.
  const std::string record = "PRG;" + dlg->m_defHeader.strI.ToUtf8() + ";53;";
  faults.Set(record, devsim::Fault::Silent);
  POLYGON_INFO zone = dlg->m_pPolygonTable[1];
  zone.nIndex = 2;
  page->SubmitPolygon(L"127.000001@37.000001@\n127.000002@37.000002@\n127.000003@37.000003@", L"3", zone);
  ASSERT_TRUE(Pump([&] { return faults.Hits() >= 1; })) << "the zone's record is out";
  // From here the program's clock stands still while the user looks: the record's own deadline
  // does not run out meanwhile (another test ends the write by that deadline).
  platform::ManualClock clock(platform::GetClock().NowMs());
  platform::SetClock(&clock);
  struct RealClockAgain {
    ~RealClockAgain() { platform::SetClock(nullptr); }
  } realClockAgain;
  ASSERT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the zone write holds the strip";
  EXPECT_TRUE(ScreenShowsTabs()) << "the screen shows the tabs as the held strip draws them";
  const QImage held = SteadyTabs();
  EXPECT_GT(displaytest::DifferingShare(held, free), 0.0) << "the screen draws the strip held";

  // SEND clicked with the pointer meanwhile.
  dlg->m_listLog.ResetContent();
  const CString line = CString::FromUtf8(GetParam().held);
  input.MoveTo(displaytest::CentreOf(send->GetWidget()));
  PumpEvents();
  input.Click(1);
  ASSERT_TRUE(Look([&] { return LogRow(line) >= 0; }))
      << "the log says it in the window's language: "
      << (dlg->m_listLog.GetCount() > 0 ? dlg->m_listLog.GetText(dlg->m_listLog.GetCount() - 1).ToUtf8()
                                        : std::string("(empty)"));
  CRect row;
  CRect client;
  ASSERT_NE(dlg->m_listLog.GetItemRect(LogRow(line), &row), LB_ERR);
  dlg->m_listLog.GetClientRect(&client);
  EXPECT_TRUE(row.top >= client.top && row.bottom <= client.bottom) << "the line is in the log's view";
  EXPECT_TRUE(displaytest::ScreenShows(dlg->m_listLog.GetWidget(), PumpEvents, kTimeoutMs))
      << "the screen shows the log with the line";
  EXPECT_EQ(QApplication::focusWidget(), send->GetWidget()) << "the focus stays where the user clicked";
  EXPECT_FALSE(dlg->m_tabPages.IsWindowEnabled()) << "the strip stays held";
  EXPECT_EQ(numbered.Value(5, 1), "web") << "nothing of the page went out";

  // The record's answer gives the strip back, drawn as the user can pick it again.
  ASSERT_TRUE(sim.Send("RPR;" + dlg->m_defHeader.strI.ToUtf8() + ";53;OK\r\n"));
  ASSERT_TRUE(Look([&] { return dlg->m_tabPages.IsWindowEnabled(); })) << "the strip is the user's again";
  EXPECT_TRUE(ScreenShowsTabs()) << "the screen shows the tabs as the strip draws them";
  EXPECT_GT(displaytest::DifferingShare(SteadyTabs(), held), 0.0) << "the strip is no longer drawn held";
}

INSTANTIATE_TEST_SUITE_P(Languages, ZoneWriteStripOnScreen, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });

}  // namespace zone_write_strip_test
