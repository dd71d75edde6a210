// The record reads of a numbered-parameter tracker's tabs (the geofences, the BLE records) that the
// device refuses, against the simulated tracker on the manual clock: the read ends on the refusal
// with a message that names the refused tab, and no message of silence follows.
#include <functional>
#include <string>
#include <vector>

#include "numbered_waits_fixture.h"

namespace numbered_refusals_test {

using sessiontest::kMessageWaitMs;

class NumberedRefusalsTest : public sessiontest::NumberedWaitsFixture {};

TEST_F(NumberedRefusalsTest, ARefusedRecordReadOfATabEndsWithTheRefusal) {
  struct Row {
    const char* name;
    const wchar_t* tab;
    std::string code;
    std::function<bool()> back;  // the tab's page is the user's
  };
  const std::vector<Row> rows = {
      {"Zones: the geofences", L"Zones", "50", [&] { return PageBack(m_dlg->m_pGeofenceDlg, IDC_GEOFENCE_ADD); }},
      {"Tags: the BLE records", L"Tags", "41", [&] { return PageBack(m_dlg->m_pBleDlg, IDC_BLE_ADD); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    faults.Clear();
    Connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Drive([&] { return WalkOver(); }, 10, kMessageWaitMs)) << LogText();
    m_dlg->m_listLog.ResetContent();
    faults.Set("REQ;123456789012345;" + row.code, devsim::Fault::Error, "RPR;123456789012345;" + row.code + ";ERROR");
    const int tab = TabTitled(row.tab);
    ASSERT_GE(tab, 0);
    CString refused;
    refused.Format(L"Error: the device refused the read of tab %d (%s)", tab + 1, row.tab);
    SelectTab(tab);
    EXPECT_TRUE(Drive([&] { return LogHas(refused); }, 10, kMessageWaitMs)) << LogText();
    EXPECT_GE(faults.Hits(), 1) << "the device was asked";
    EXPECT_TRUE(Drive(row.back, 10, kMessageWaitMs)) << LogText();
    // Past the read's watch for silence, nothing reports silence.
    Run(6000);
    EXPECT_FALSE(LogHas(L"gave no answer")) << LogText();
    ExpectUsable();
    Click(IDC_BTN_DISCONNECT);
  }
}

}  // namespace
