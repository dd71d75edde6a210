// The settings page's generic parameter pages: the one- and two-column layouts and the controls'
// rectangles, the control of every type with its style, id, content and limit, the combo selection
// rules, presets, the Diagnosis texts by reply field count, help texts and address checks, the
// $-set command that SEND composes, the numbered-set hand-over and the SET button's request.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/settingdlg.h"
#include "mainwindow_fixture.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/windowimage.h"
#include "reference/control/edit/editfileread.h"
#include "reference/control/edit/numbericedit.h"

namespace settingpage_test {

// What the page hands its parent, in order: "send <text>", "write-current", "write-group",
// "report-map", and "assign-map" from the page's own assignment writer.
struct Journal {
  // The hand-overs as strings, in the order they arrive; tests compare the whole vector against an
  // expected list, so an extra or missing hand-over fails the test as much as a wrong order does.
  std::vector<std::string> events;
  // A copy of each text that a send message pointed lParam at, kept so the test can compare it
  // after SendMessage has returned.
  std::vector<CString> commands;
  // The wParam and lParam of both write messages; the numbered-set test expects them to be the
  // parameter list and the page's write tab.
  std::vector<std::pair<WPARAM, LPARAM>> writes;
  // Empty until a report-map message arrives; a test that expects no request can check that no
  // value was set.
  std::optional<REPORT_MAP_REQUEST> request;
};

// A parent dialog that catches four of the page's custom messages and records them in the journal
// instead of acting on them; any other message goes on to CDialog. The journal pointer must be set
// before the page sends anything, which the fixture's SetUp does.
class ProbeParent : public CDialog {
 public:
  Journal* journal = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_SEND_TAB_COMMAND:
        journal->events.push_back("send");
        // The page passes the command text by address in lParam; the text is read as a CString and
        // copied into the journal.
        journal->commands.push_back(*reinterpret_cast<const CString*>(lParam));
        return 0;
      case WM_WRITE_CURRENT_TAB:
      case WM_WRITE_GROUP:
        // Both write messages share one branch, and only the event name tells them apart.
        journal->events.push_back(message == WM_WRITE_GROUP ? "write-group" : "write-current");
        journal->writes.emplace_back(wParam, lParam);
        return 0;
      case WM_OPEN_REPORT_MAP: {
        journal->events.push_back("report-map");
        auto* request = reinterpret_cast<REPORT_MAP_REQUEST*>(lParam);
        // The request is copied before it is freed on the next line, because the tests read its
        // fields after the message has returned.
        journal->request = *request;
        CSettingDialog::FreeReportMapRequest(request);  // the receiver owns it
        return 0;
      }
      default:
        // Every other message, including the ones that create and close the page, gets the
        // dialog's normal handling.
        return CDialog::WindowProc(message, wParam, lParam);
    }
  }
};

// The page with its assignment map writer recorded instead of reaching a main window.
class RecordingPage : public CSettingDialog {
 public:
  // The page keeps a pointer to the fixture's journal so that its own assignment writer can log
  // into the same sequence as the parent's messages.
  explicit RecordingPage(CWnd* parent, Journal* journal) : CSettingDialog(parent), m_journal(journal) {}
  // The page's assignment map writer is replaced so that no main window is needed. It checks that
  // the page passes its current parameter list and its own write tab, the same pointers the later
  // write message carries.
  CString WriteAssignmentMap(CPtrList* pParams, TAB_INFO* pTab) override {
    m_journal->events.push_back("assign-map");
    EXPECT_EQ(pParams, m_pParamList);
    EXPECT_EQ(pTab, &m_writeTab);
    if (duringWrite) duringWrite();  // what runs while the write waits for the device
    // An empty text is returned; the tests look only at the order of the events around the call.
    return CString();
  }
  Journal* m_journal;
  // This is unset unless a test assigns it. The cleared-meanwhile test uses it to show another
  // parameter list while the write is still running.
  std::function<void()> duringWrite;
};

// A parameter list as the main window owns it (records and their option arrays).
struct Params {
  // Each record's option array is released through FreeParamOptions, and then the record itself is
  // deleted; null entries are skipped. The list owns its records for as long as the Params lives.
  ~Params() {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(list.GetNext(pos));
      if (p == nullptr) continue;
      FreeParamOptions(*p);
      delete p;
    }
  }
  // Builds one record with the given type, name and value, plus the list's current header, and
  // appends it. The record is returned so that a test can set further fields such as bReserve, nId
  // or option flags before Show.
  PARAM_INFO* Add(int type, const CString& name, const CString& value = CString(), std::vector<CString> options = {}) {
    auto* p = new PARAM_INFO();
    p->nCtrlType = type;
    p->strName = name;
    p->strValue = value;
    // The header is copied when the record is added. A test that changes params.header must
    // therefore do so before its Add calls, as the command-page tests do.
    p->strHdr = header;
    if (!options.empty()) {
      p->nOptions = static_cast<int>(options.size());
      // The option array is allocated with new[] here, and the destructor releases it through
      // FreeParamOptions.
      p->pOptions = new PARAM_OPTION[options.size()];
      for (size_t k = 0; k < options.size(); ++k) {
        p->pOptions[k].strText = options[k];
        // Option values equal their positions, so {"Off", "On"} gives 0 and 1; the composition
        // tests rely on this when they expect an option index in the sent line.
        p->pOptions[k].nValue = static_cast<int>(k);
      }
    }
    list.AddTail(p);
    return p;
  }
  // Looks a record up by its zero-based position in list order, the same order in which the page
  // numbers the control ids.
  PARAM_INFO* At(int i) { return static_cast<PARAM_INFO*>(list.GetAt(list.FindIndex(i))); }
  int Count() const { return static_cast<int>(list.GetCount()); }
  // This is used as strHdr for every record added afterwards; the page takes it as its command
  // prefix (m_strPageCmd).
  CString header = L"GEN";
  CPtrList list;
};

// The window rectangle comes back in screen coordinates and is converted into the page's client
// coordinates, so the expected rectangles in the tests are relative to the page.
CRect RectOf(const CWnd* wnd, const CWnd* page) {
  CRect rc;
  wnd->GetWindowRect(&rc);
  page->ScreenToClient(&rc);
  return rc;
}

// A drop-down list's height is its own (the rectangle's height is the list's), so for a combo the
// bottom edge is not compared.
std::string Describe(const CRect& rc, bool combo = false) {
  // For a combo only left, top and right are joined, so a drop-down height that differs never
  // fails the comparison.
  if (combo) return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right);
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom);
}

// Each test gets the main window fixture plus a probe parent dialog; the page under test is
// created under that parent through CreatePage and torn down before the parent.
class SettingBuildTest : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    m_parent.journal = &m_journal;
    // A popup dialog template titled "parent" is built in memory, so no resource is needed for the
    // probe.
    platform::DialogTemplate t(0, 0, 0, 700, 420, WS_POPUP, 0, L"parent");
    // An ASSERT in SetUp stops the test before any page is created if the parent cannot be made.
    ASSERT_TRUE(m_parent.CreateIndirect(t));
  }
  void TearDown() override {
    // The page goes first, while the parameter lists it points at still exist; then the lists are
    // freed, and last the parent window is destroyed.
    DestroyPage();
    m_params.clear();
    if (m_parent.GetSafeHwnd() != nullptr) m_parent.DestroyWindow();
    MainWindowFixture::TearDown();
  }

  // The page under the probe (or under another parent, such as the main window).
  RecordingPage* CreatePage(CWnd* parent = nullptr) {
    // Any earlier page is destroyed first, so a loop that makes one page per case starts each case
    // from a fresh page.
    DestroyPage();
    if (parent == nullptr) parent = &m_parent;
    m_page = std::make_unique<RecordingPage>(parent, &m_journal);
    // EXPECT rather than ASSERT is used here because an ASSERT cannot return a value from a
    // function that returns a pointer; a failed Create is still reported.
    EXPECT_TRUE(m_page->Create(IDD_SETTING_DIALOG, parent));
    // The tests change fields of m_device and m_header after this call, before Show or Send, to
    // steer the model, delimiter, identifier and JSON mode.
    m_page->SetDeviceInfo(&m_device, &m_header);
    // Both the parent and the page are shown, because a child only counts as visible when its
    // parents are; the visibility checks on the command row and the diagnosis lines depend on
    // this.
    parent->ShowWindow(SW_SHOW);
    m_page->ShowWindow(SW_SHOW);
    return m_page.get();
  }
  void DestroyPage() {
    if (!m_page) return;
    // ResetPage runs while the window still exists, and WM_CLOSE is sent only if a window handle
    // is left.
    m_page->ResetPage();
    if (m_page->GetSafeHwnd() != nullptr) m_page->SendMessage(WM_CLOSE);
    m_page.reset();
  }
  // Every list is kept until TearDown, so several lists can live side by side (one page may be
  // shown two of them in turn). The records also outlive the page's pointers to them.
  Params& NewParams() {
    m_params.push_back(std::make_unique<Params>());
    return *m_params.back();
  }
  // The notify message is sent synchronously, so the page has built its controls by the time Show
  // returns. The tab index and title are fixed; nTabId is left as the test set it.
  void Show(int type, Params& params, BOOL bAssign = FALSE) {
    m_info.tab.nIndex = 0;
    m_info.tab.nType = type;
    m_info.tab.bAssign = bAssign;
    m_info.tab.strTitle = L"Tab";
    m_info.pParams = &params.list;
    m_page->SendMessage(WM_SETTINGS_PAGE_NOTIFY, SETTINGS_NOTIFY_PAGE, reinterpret_cast<LPARAM>(&m_info));
  }
  // This imitates a click on SEND: a BN_CLICKED notification carrying the SEND button's handle, as
  // a real click would.
  void Send() {
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                        reinterpret_cast<LPARAM>(m_page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
  }
  // A user's choice in a combo of the page: the selection and its notification.
  void Choose(PARAM_INFO* p, int item) {
    // SetCurSel raises no CBN_SELCHANGE of its own, so the notification is sent by hand to run the
    // page's selection handling.
    auto* combo = dynamic_cast<CComboBox*>(p->pValueWnd);
    ASSERT_NE(combo, nullptr);
    combo->SetCurSel(item);
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
  }
  // The rectangle relative to the current page.
  CRect Rect(const CWnd* wnd) const { return RectOf(wnd, m_page.get()); }
  // Generated children: everything but the template's controls.
  std::vector<CWnd*> Generated() const {
    std::vector<CWnd*> out;
    for (CWnd* child : m_page->GetChildren()) {
      const int id = child->GetDlgCtrlID();
      if (id >= IDC_SETTING_FIRST_VALUE - 1 || id == 0xFFFF) out.push_back(child);
    }
    return out;
  }

  Journal m_journal;
  ProbeParent m_parent;
  DEVICE_INFO m_device;
  DEF_HEADER m_header;
  // Reused by every Show of a test. nTabId keeps whatever a test set until that test puts it back.
  PAGE_INFO m_info;
  // Held through unique_ptr so that the references NewParams hands out stay valid while the vector
  // grows.
  std::vector<std::unique_ptr<Params>> m_params;
  std::unique_ptr<RecordingPage> m_page;
};

// ---- Layout ---------------------------------------------------------------------------------

TEST_F(SettingBuildTest, ColumnsAndIdsFollowTheParameterCount) {
  struct Case {
    int count;
    int firstColumn;  // parameters in the first column
  };
  // With 15 parameters the page stays at one column. At 16 it splits 8 and 8, and at 17 it splits
  // 9 and 8, so the first column takes the larger half.
  const Case cases[] = {{15, 15}, {16, 8}, {17, 9}};
  for (const Case& c : cases) {
    CreatePage();
    Params& params = NewParams();
    for (int i = 0; i < c.count; ++i) params.Add(CTRL_EDIT, CString::FromUtf8("P" + std::to_string(100 + i)));
    Show(2, params);
    EXPECT_EQ(m_page->m_nRowCount, c.count) << c.count;
    // Each row adds 21 to the height on top of a base of 50; for example, 16 parameters give 16 *
    // 21 + 50 = 386.
    EXPECT_EQ(m_page->GetPageHeight(), c.count * 21 + 50) << c.count;
    int inFirst = 0;
    for (int i = 0; i < c.count; ++i) {
      PARAM_INFO* p = params.At(i);
      ASSERT_NE(p->pLabelWnd, nullptr) << c.count << " " << i;
      ASSERT_NE(p->pValueWnd, nullptr) << c.count << " " << i;
      // Value ids go by list position, two apart: parameter 3 has id 3007.
      EXPECT_EQ(p->pValueWnd->GetDlgCtrlID(), 3001 + 2 * i);
      // One-column labels share the id 0xFFFF. Two-column labels take the even id just below their
      // value, for example 3000 for parameter 0.
      EXPECT_EQ(p->pLabelWnd->GetDlgCtrlID(), c.count <= 15 ? 0xFFFF : 3000 + 2 * i);
      const CRect label = Rect(p->pLabelWnd);
      // The label's left edge tells the column apart: it is 200 on a one-column page and 80 in the
      // first of two columns.
      const bool first = label.left == (c.count <= 15 ? 200 : 80);
      if (first) ++inFirst;
      // Rows restart at the top of the second column.
      const int row = first ? i : i - c.firstColumn;
      // The pitch is 22 in one column and 20 in two. For 17 parameters, parameter 10 is row 1 of
      // the second column, so its top is 52 + 20 = 72.
      const int pitch = c.count <= 15 ? 22 : 20;
      EXPECT_EQ(label.top, 52 + row * pitch) << c.count << " " << i;
    }
    EXPECT_EQ(inFirst, c.firstColumn) << c.count;
  }
}

TEST_F(SettingBuildTest, OneColumnRectanglesFollowTheRowArithmetic) {
  CreatePage();
  Params& params = NewParams();
  params.Add(CTRL_EDIT, L"Name", L"abc");
  params.Add(CTRL_COMBO, L"Mode", L"On", {L"On", L"Off"});
  PARAM_INFO* alert = params.Add(CTRL_ALERT_ID, L"Alarm", L"1");
  alert->strAlertId = L"0A";
  PARAM_INFO* report = params.Add(CTRL_EDIT_BUTTON, L"Report", L"ff");
  PARAM_INFO* file = params.Add(CTRL_FILE_EDIT, L"Firmware");
  // Page type 2 is the general page type that most tests here use.
  Show(2, params);

  // Names of at most 8 and values of at most 3 characters: both columns are 100 pixels.
  struct Expect {
    const CWnd* wnd;
    CRect rc;
  };
  // Labels start at 200 and values at 306, and each row is 22 lower. A value sits two pixels above
  // its label. The alert's number box (pExtraWnd) takes 306..341 and its check box takes 346..426.
  // The SET button goes right of the value column at 436, and the file path edit is 150 wide
  // against the 120 of the others.
  const Expect expected[] = {
      {params.At(0)->pLabelWnd, CRect(200, 52, 300, 73)}, {params.At(0)->pValueWnd, CRect(306, 50, 426, 71)},
      {params.At(1)->pLabelWnd, CRect(200, 74, 300, 95)}, {params.At(1)->pValueWnd, CRect(306, 72, 426, 93)},
      {alert->pLabelWnd, CRect(200, 96, 300, 117)},       {alert->pExtraWnd, CRect(306, 94, 341, 115)},
      {alert->pValueWnd, CRect(346, 94, 426, 115)},
      {report->pLabelWnd, CRect(200, 118, 300, 139)},     {report->pValueWnd, CRect(306, 116, 426, 137)},
      {report->pExtraWnd, CRect(436, 116, 536, 137)},     {file->pLabelWnd, CRect(200, 140, 300, 161)},
      {file->pValueWnd, CRect(306, 138, 456, 159)},
  };
  int n = 0;
  for (const Expect& e : expected) {
    ASSERT_NE(e.wnd, nullptr) << n;
    // Combos are detected by type so that Describe leaves out their bottom edge on both sides of
    // the comparison.
    const bool combo = dynamic_cast<const CComboBox*>(e.wnd) != nullptr;
    EXPECT_EQ(Describe(Rect(e.wnd), combo), Describe(e.rc, combo)) << "control " << n;
    ++n;
  }
  // The alert row reads as every row: its name in the label column, its number and check box in the
  // value column.
  EXPECT_EQ(alert->pLabelWnd->GetWindowText(), CString(L"Alarm"));
}

// A two-column page with a control of every type: 18 parameters, 9 a column; the last name is
// longer than 60 characters.
void FillEveryType(Params& params) {
  // Parameters 0..8 fill the first column and 9..17 the second. Parameters 4, 6, 8 and 10 are of
  // types that get no control in the type test (check box, any, small assignment and hex).
  params.Add(CTRL_COMBO, L"Report Mode", L"Periodic", {L"Off", L"Periodic", L"Distance"});
  params.Add(CTRL_EDIT, L"Server Address", L"gps.example.net");
  params.Add(CTRL_PASSWD, L"Password", L"1234");
  params.Add(CTRL_IP, L"Server IP", L"192.168.10.20");
  params.Add(CTRL_CHECK_BOX, L"Ignition");
  PARAM_INFO* alert = params.Add(CTRL_ALERT_ID, L"Overspeed Alert", L"1");
  alert->strAlertId = L"1A";
  params.Add(CTRL_ANY, L"Spare");
  params.Add(CTRL_EDIT_NUMBER, L"Speed Limit", L"80.5");
  params.Add(CTRL_S_ASSIGN, L"Small Item");
  params.Add(CTRL_EDIT_BUTTON, L"Report Map", L"00ff");
  params.Add(CTRL_EDIT_HEX, L"Hex Mask");
  params.Add(CTRL_FILE_EDIT, L"Firmware File");
  params.Add(CTRL_COMBO, L"Server Type", L"UDP", {L"TCP", L"UDP"});
  params.Add(CTRL_EDIT, L"APN", L"internet");
  params.Add(CTRL_EDIT_NUMBER, L"Interval", L"30");
  params.Add(CTRL_PASSWD, L"Pin", L"0000");
  params.Add(CTRL_EDIT, L"Unit ID", L"123456");
  params.Add(CTRL_EDIT, L"Name of a parameter that is far too long to be shown whole in a label", L"x");
}

TEST_F(SettingBuildTest, TwoColumnRectanglesFollowTheColumnArithmetic) {
  CreatePage();
  Params& params = NewParams();
  FillEveryType(params);
  Show(2, params);
  // First column: labels 80..170 (15 characters), values 175..280; second column from
  // 110 + 90 + 100 = 300, labels 360 wide (long names are cut to 60 characters).
  struct Expect {
    int index;
    bool second;  // the second control instead of the value
    bool label;
    CRect rc;
  };
  // Parameter 9 is the first row of the second column and starts back at top 52. The SET button at
  // 795 lies past the value column's right edge at 770. Parameter 11, the file edit, is wider
  // (665..800) than the other values.
  const Expect expected[] = {
      {0, false, true, CRect(80, 52, 170, 73)},     {0, false, false, CRect(175, 50, 280, 71)},
      {1, false, false, CRect(175, 72, 280, 91)},   {3, false, false, CRect(175, 112, 280, 131)},
      {5, false, true, CRect(80, 134, 170, 155)},   {5, true, false, CRect(175, 132, 210, 153)},
      {5, false, false, CRect(215, 132, 280, 153)}, {7, false, true, CRect(80, 156, 170, 177)},
      {7, false, false, CRect(175, 154, 280, 175)},
      {9, false, true, CRect(300, 52, 660, 71)},    {9, false, false, CRect(665, 50, 770, 69)},
      {9, true, false, CRect(795, 50, 895, 69)},    {11, false, true, CRect(300, 72, 660, 93)},
      {11, false, false, CRect(665, 70, 800, 91)},  {12, false, false, CRect(665, 92, 770, 113)},
      {17, false, true, CRect(300, 196, 660, 215)}, {17, false, false, CRect(665, 194, 770, 213)},
  };
  for (const Expect& e : expected) {
    PARAM_INFO* p = params.At(e.index);
    const CWnd* wnd = e.label ? p->pLabelWnd : e.second ? p->pExtraWnd : p->pValueWnd;
    ASSERT_NE(wnd, nullptr) << e.index;
    const bool combo = dynamic_cast<const CComboBox*>(wnd) != nullptr;
    EXPECT_EQ(Describe(Rect(wnd), combo), Describe(e.rc, combo))
        << "parameter " << e.index << (e.label ? " label" : "");
  }
  // A row of a type the page makes no control for shows nothing, not even its name: the next row's
  // name takes its place.
  for (int i : {6, 8, 10}) EXPECT_EQ(params.At(i)->pLabelWnd, nullptr) << i;
  // The long name is cut, and its tooltip holds it whole.
  EXPECT_EQ(params.At(17)->pLabelWnd->GetWindowText(), params.At(17)->strName.Left(59) + L"...");
  // The tooltip control exists because at least one name was cut.
  EXPECT_NE(m_page->m_pToolTip, nullptr);
  // All 18 parameters are counted as rows, including the ones that show no control.
  EXPECT_EQ(m_page->m_nRowCount, 18);
}

TEST_F(SettingBuildTest, ScreenshotOfATwoColumnPageWithEveryControlType) {
  CreatePage();
  Params& params = NewParams();
  FillEveryType(params);
  Show(2, params);
  CRect client;
  m_page->GetClientRect(&client);
  // Every control lies inside the page; the only overlaps are labels of parameters without a control
  // with the label of the parameter that shares their row.
  std::vector<std::pair<int, CRect>> boxes;
  for (int i = 0; i < params.Count(); ++i) {
    PARAM_INFO* p = params.At(i);
    for (CWnd* w : {p->pLabelWnd, p->pValueWnd, p->pExtraWnd}) {
      if (w == nullptr) continue;
      const CRect rc = Rect(w);
      // The right and bottom bounds come from the page's client rectangle, and the left bound is
      // 0; top is not checked.
      EXPECT_TRUE(rc.left >= 0 && rc.right <= client.right && rc.bottom <= client.bottom) << i << " " << Describe(rc);
      boxes.emplace_back(i, rc);
    }
  }
  // Only these two indices may overlap, and only with the parameter right after them; any other
  // pair of overlapping rectangles fails the test.
  const std::set<int> sharing = {6, 10};  // "any" and "edit_hex": a label without a control
  for (size_t a = 0; a < boxes.size(); ++a) {
    for (size_t b = a + 1; b < boxes.size(); ++b) {
      // Controls of the same parameter, such as the alert's number box and its check box, are
      // never compared with each other.
      if (boxes[a].first == boxes[b].first) continue;
      CRect both;
      if (!both.IntersectRect(boxes[a].second, boxes[b].second)) continue;
      EXPECT_TRUE(sharing.count(boxes[a].first) != 0 && boxes[b].first == boxes[a].first + 1)
          << "parameters " << boxes[a].first << " and " << boxes[b].first << " overlap";
    }
  }
  // The image goes to the directory named by the environment variable if it is set, and to the
  // fixture's folder otherwise.
  const char* dir = std::getenv("BRELVANO_SCREENSHOT_DIR");
  const CString folder = dir != nullptr ? CString::FromUtf8(dir) : CString::FromUtf8(m_folder.Path("."));
  EXPECT_TRUE(platform::SaveWindowImage(m_page.get(), platform::JoinPath(folder, L"settings_page_two_columns.png")));
}

// ---- Controls by type -----------------------------------------------------------------------

TEST_F(SettingBuildTest, EachControlTypeGetsItsControlStyleContentAndLimit) {
  enum class Kind { None, Combo, Edit, Number, Check, File };
  struct Case {
    int type;
    const wchar_t* value;
    // Copied into nMax, from which the page takes the edit's text limit.
    int max;
    Kind kind;
    DWORD style;
    const wchar_t* text;
    UINT limit;  // 0: not checked
    bool label;
  };
  // For each type, the row lists the expected class kind, window style, shown text and text limit.
  // The last six types get neither a value control nor a label. The file edit shows its
  // placeholder text instead of the value "x".
  const Case cases[] = {
      {CTRL_COMBO, L"Off", 0, Kind::Combo, 0x50A10003, L"Off", 0, true},
      {CTRL_EDIT, L"web", 8, Kind::Edit, 0x50810080, L"web", 8, true},
      {CTRL_IP, L"1.2.3.4", 15, Kind::Edit, 0x50810080, L"1.2.3.4", 15, true},
      {CTRL_PASSWD, L"secret", 4, Kind::Edit, 0x508100A0, L"secret", 0, true},
      {CTRL_EDIT_NUMBER, L"12.5", 6, Kind::Number, 0x50810080, L"12.5", 6, true},
      {CTRL_ALERT_ID, L"1", 3, Kind::Check, 0x50010003, L"", 0, true},
      {CTRL_EDIT_BUTTON, L"0a1b", 10, Kind::Edit, 0x50010000, L"0A1B", 10, true},
      {CTRL_FILE_EDIT, L"x", 0, Kind::File, 0x50810080, L"Double click and set the path", 0, true},
      {CTRL_CHECK_BOX, L"1", 0, Kind::None, 0, L"", 0, false},
      {CTRL_ANY, L"1", 0, Kind::None, 0, L"", 0, false},
      {CTRL_S_ASSIGN, L"1", 0, Kind::None, 0, L"", 0, false},
      {CTRL_M_ASSIGN, L"1", 0, Kind::None, 0, L"", 0, false},
      {CTRL_L_ASSIGN, L"1", 0, Kind::None, 0, L"", 0, false},
      {CTRL_EDIT_HEX, L"1", 0, Kind::None, 0, L"", 0, false},
  };
  // One page serves every case: each Show replaces the controls of the case before it.
  CreatePage();
  for (const Case& c : cases) {
    Params& params = NewParams();
    // Every case is given two options, though only the combo reads them.
    PARAM_INFO* p = params.Add(c.type, L"Item", c.value, {L"On", L"Off"});
    p->nMax = c.max;
    // Every record gets this identifier, but only the alert type shows it: hexadecimal 1F is 16 +
    // 15, which the number box shows as 31.
    p->strAlertId = L"1F";
    Show(2, params);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(p->pLabelWnd != nullptr, c.label);
    if (c.label) {
      EXPECT_EQ(p->pLabelWnd->GetStyle(), 0x50000002u);
    }
    if (c.kind == Kind::None) {
      EXPECT_EQ(p->pValueWnd, nullptr);
      EXPECT_EQ(p->pExtraWnd, nullptr);
      continue;
    }
    ASSERT_NE(p->pValueWnd, nullptr);
    // Each case has a single parameter at position 0, so its value control always has id 3001.
    EXPECT_EQ(p->pValueWnd->GetDlgCtrlID(), 3001);
    EXPECT_EQ(p->pValueWnd->GetStyle(), c.style);
    EXPECT_EQ(p->pValueWnd->GetFont(), &m_page->m_font);
    switch (c.kind) {
      case Kind::Combo: {
        auto* combo = dynamic_cast<CComboBox*>(p->pValueWnd);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetCount(), 2);
        EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), CString(c.text));
        break;
      }
      case Kind::Check: {
        auto* check = dynamic_cast<CButton*>(p->pValueWnd);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->GetWindowText(), CString(c.text));
        // The alert value "1" shows as a checked box.
        EXPECT_EQ(check->GetCheck(), BST_CHECKED);
        // The alert number box: the hexadecimal identifier shown in decimal, under the same id.
        auto* number = dynamic_cast<CNumbericEdit*>(p->pExtraWnd);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->GetDlgCtrlID(), 3001);
        EXPECT_EQ(number->GetWindowText(), CString(L"31"));
        EXPECT_EQ(number->GetStyle(), 0x50810080u);
        // The number box's limit of 3 is the case's nMax of 3.
        EXPECT_EQ(number->GetLimitText(), 3u);
        break;
      }
      default: {
        auto* edit = dynamic_cast<CEdit*>(p->pValueWnd);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->GetWindowText(), CString(c.text));
        if (c.limit != 0) {
          EXPECT_EQ(edit->GetLimitText(), c.limit);
        }
        if (c.kind == Kind::Number) {
          // The general page uses two decimal places here, although "12.5" has only one; the gap
          // group page below shows another count.
          EXPECT_EQ(dynamic_cast<CNumbericEdit*>(edit)->m_nDecimalPlaces, 2);
        }
        if (c.kind == Kind::File) {
          EXPECT_NE(dynamic_cast<CEditFileRead*>(edit), nullptr);
        }
        break;
      }
    }
    if (c.type == CTRL_EDIT_BUTTON) {
      EXPECT_EQ(p->strValue, CString(L"0A1B"));  // the record is upper-cased too
      auto* set = dynamic_cast<CButton*>(p->pExtraWnd);
      ASSERT_NE(set, nullptr);
      // The SET button takes the id right after its value (3001 + 1).
      EXPECT_EQ(set->GetDlgCtrlID(), 3002);
      EXPECT_EQ(set->GetWindowText(), CString(L"SET"));
      EXPECT_EQ(set->GetStyle(), 0x50010000u);
    }
  }
  // The clearing takes every generated control and nulls the records' pointers.
  m_page->ClearPage();
  EXPECT_TRUE(Generated().empty());
}

TEST_F(SettingBuildTest, ReservedParametersKeepTheirPositionsAndIds) {
  CreatePage();
  Params& params = NewParams();
  params.Add(CTRL_EDIT, L"First", L"a")->bReserve = TRUE;
  params.Add(CTRL_EDIT, L"Second", L"b");
  params.Add(CTRL_EDIT, L"Third", L"c")->bReserve = TRUE;
  params.Add(CTRL_EDIT, L"Fourth", L"d");
  Show(2, params);
  // The reserved first parameter has a control of no width and no label; a reserved one further
  // down has nothing, and the ids follow the list positions.
  ASSERT_NE(params.At(0)->pValueWnd, nullptr);
  // The first parameter still gets a value control, but with zero width; further reserved
  // parameters get none at all.
  EXPECT_EQ(Rect(params.At(0)->pValueWnd).Width(), 0);
  EXPECT_EQ(params.At(0)->pLabelWnd, nullptr);
  EXPECT_EQ(params.At(2)->pValueWnd, nullptr);
  EXPECT_EQ(params.At(2)->pLabelWnd, nullptr);
  // Ids keep the list positions even across reserved parameters: positions 1 and 3 give 3003 and
  // 3007.
  EXPECT_EQ(params.At(1)->pValueWnd->GetDlgCtrlID(), 3003);
  EXPECT_EQ(params.At(3)->pValueWnd->GetDlgCtrlID(), 3007);
  // Only the two unreserved parameters count as rows, so their labels take rows 0 and 1 at tops 52
  // and 74 (a pitch of 22 in one column).
  EXPECT_EQ(m_page->m_nRowCount, 2);
  EXPECT_EQ(Rect(params.At(1)->pLabelWnd).top, 52);
  EXPECT_EQ(Rect(params.At(3)->pLabelWnd).top, 74);
  // The page's command prefix is the records' header.
  EXPECT_EQ(m_page->m_strPageCmd, CString(L"GEN"));
}

TEST_F(SettingBuildTest, CombosSelectByTextOrByIndexAndKeepTheOptionIndex) {
  struct Case {
    const char* what;
    BOOL up;
    int json;
    int pageType;
    const wchar_t* value;
    std::vector<CString> items;
    int selected;  // option index behind the selection, -1 none
  };
  const std::vector<CString> all = {L"Off", L"Periodic", L"Distance"};
  // In up mode the value is read as an option index: "01" gives 1, "7" lies beyond the three
  // options and selects nothing, and "Distance" is no number and selects nothing. The text match
  // ignores case. A JSON definition selects by text even in up mode.
  const Case cases[] = {
      {"text, any case", FALSE, 0, 2, L"periodic", all, 1},
      {"text without match", FALSE, 0, 2, L"Sometimes", all, -1},
      {"index", TRUE, 0, 2, L"2", all, 2},
      {"index padded", TRUE, 0, 2, L"01", all, 1},
      {"index out of range", TRUE, 0, 2, L"7", all, -1},
      {"index not a number", TRUE, 0, 2, L"Distance", all, -1},
      {"JSON by text", TRUE, 1, 2, L"Distance", all, 2},
      {"command page lists commands only", TRUE, 0, TAB_TYPE_COMMAND, L"2", {L"Periodic", L"Distance"}, 2},
      {"command page of the $-set lists all", FALSE, 0, TAB_TYPE_COMMAND, L"Off", all, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreatePage();
    // m_bUpMode is set before Show, since the selection is made while the page builds its
    // controls.
    m_page->m_bUpMode = c.up;
    m_device.bJsonParam = c.json;
    Params& params = NewParams();
    PARAM_INFO* p = params.Add(CTRL_COMBO, L"Mode", c.value, all);
    // Only options 1 and 2 get command ids. A command page in up mode lists only these, so the
    // combo holds two items while "2" still means option index 2.
    p->pOptions[1].strCmdId = L"11";
    p->pOptions[2].strCmdId = L"12";
    Show(c.pageType, params);
    auto* combo = dynamic_cast<CComboBox*>(p->pValueWnd);
    ASSERT_NE(combo, nullptr);
    std::vector<CString> items;
    for (int i = 0; i < combo->GetCount(); ++i) items.push_back(combo->GetLBText(i));
    EXPECT_EQ(items, c.items);
    // SelectedOption returns the option index behind the selection, not the combo's item index; in
    // the command-page case it is 2 for combo item 1.
    EXPECT_EQ(CSettingDialog::SelectedOption(p), c.selected);
    if (c.selected >= 0) {
      EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), all[c.selected]);
    }
  }
  // Put back at the end of the test, since m_device belongs to the fixture.
  m_device.bJsonParam = 0;
}

TEST_F(SettingBuildTest, GapGroupPageOffersTheRangeAndMakesOnlyItsKindsOfControl) {
  CreatePage();
  Params& params = NewParams();
  PARAM_INFO* group = params.Add(CTRL_COMBO, L"Group", L"4");
  group->nGroupMin = 2;
  group->nGroupMax = 6;
  params.Add(CTRL_EDIT_NUMBER, L"Gap", L"1.123456");
  params.Add(CTRL_ALERT_ID, L"Alert", L"1");
  params.Add(CTRL_EDIT_BUTTON, L"Map", L"ab");
  params.Add(CTRL_FILE_EDIT, L"File");
  Show(TAB_TYPE_GAP_GROUP, params);
  auto* combo = dynamic_cast<CComboBox*>(group->pValueWnd);
  ASSERT_NE(combo, nullptr);
  // The group combo lists nGroupMin..nGroupMax inclusive, so 2..6 gives five items, and the value
  // "4" is selected.
  ASSERT_EQ(combo->GetCount(), 5);
  EXPECT_EQ(combo->GetLBText(0), CString(L"2"));
  EXPECT_EQ(combo->GetLBText(4), CString(L"6"));
  EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), CString(L"4"));
  auto* gap = dynamic_cast<CNumbericEdit*>(params.At(1)->pValueWnd);
  ASSERT_NE(gap, nullptr);
  // The decimal places follow the value: "1.123456" has six digits after the point.
  EXPECT_EQ(gap->m_nDecimalPlaces, 6);
  // Alert, button and file parameters get no control on this page type.
  for (int i = 2; i < 5; ++i) EXPECT_EQ(params.At(i)->pValueWnd, nullptr) << i;
  EXPECT_EQ(m_page->m_pCmdEdit, nullptr);
}

TEST_F(SettingBuildTest, CommandPageRowFollowsTheChosenCommand) {
  CreatePage();
  Params& params = NewParams();
  params.header = L"CMD";
  PARAM_INFO* command = params.Add(CTRL_COMBO, L"Command", L"Reset", {L"Reset", L"SetUnitId"});
  command->pOptions[1].bHasType = TRUE;
  command->pOptions[1].nType = 0;
  command->pOptions[1].nMax = 6;
  Show(TAB_TYPE_COMMAND, params);
  ASSERT_NE(m_page->m_pCmdEdit, nullptr);
  ASSERT_NE(m_page->m_pCmdLabel, nullptr);
  // The command value row takes the id after the single combo's 3001.
  EXPECT_EQ(m_page->m_pCmdEdit->GetDlgCtrlID(), 3002);
  EXPECT_EQ(m_page->m_pCmdLabel->GetWindowText(), CString(L"Option"));
  EXPECT_FALSE(m_page->m_pCmdEdit->IsWindowVisible()) << "the first command takes no value";
  // The height counts two rows, the command combo and its value row: 2 * 21 + 50 = 92.
  EXPECT_EQ(m_page->GetPageHeight(), 2 * 21 + 50);
  Choose(command, 1);
  EXPECT_TRUE(m_page->m_pCmdEdit->IsWindowVisible());
  // The row's limit comes from the chosen option's nMax.
  EXPECT_EQ(m_page->m_pCmdEdit->GetLimitText(), 6u);

  // A page shown with a command that takes a value offers its row at once (SEND would otherwise go
  // without the value), whatever the first command takes.
  CreatePage();
  Params& shown = NewParams();
  shown.header = L"CMD";
  PARAM_INFO* chosen = shown.Add(CTRL_COMBO, L"Command", L"SetUnitId", {L"Reset", L"SetUnitId"});
  chosen->pOptions[1].bHasType = TRUE;
  chosen->pOptions[1].nType = 0;
  chosen->pOptions[1].nMax = 6;
  Show(TAB_TYPE_COMMAND, shown);
  ASSERT_NE(m_page->m_pCmdEdit, nullptr);
  EXPECT_TRUE(m_page->m_pCmdEdit->IsWindowVisible());
  EXPECT_EQ(m_page->m_pCmdEdit->GetLimitText(), 6u);
}

// The entry combo shows the entry read whatever its labels: 1-based ones, or 0-based ones whose
// label is not the entry's number.
TEST_F(SettingBuildTest, PresetsFillTheValuesOfTheChosenEntry) {
  CreatePage();
  // Each preset line holds a number and the three values separated by ';'; the third line has no
  // values after its number.
  m_page->m_arrPresets.Add(L"1;home;key1;secret1\r");
  m_page->m_arrPresets.Add(L"2;office;key2;secret2\r");
  m_page->m_arrPresets.Add(L"3;;");
  struct Case {
    int preset;  // 0: the state after the build
    int choose;  // item the user chooses, -1: ApplyPreset called directly
    int entry;   // the option shown, -1: none
    const wchar_t* ssid;
    const wchar_t* key;
    const wchar_t* secret;  // the entry's own password, shown masked: never one of another entry
  };
  // Cases run one after another on the same page, so each case starts from the state the one
  // before left. ApplyPreset(2) shows entry index 1, so preset numbers count from 1. Preset 3
  // shows the third entry with empty values. Preset 5 matches no line: the combo loses its
  // selection and the fields are cleared.
  const Case cases[] = {
      {0, -1, 0, L"home", L"key1", L"secret1"}, {2, -1, 1, L"office", L"key2", L"secret2"},
      {0, 0, 0, L"home", L"key1", L"secret1"},  {0, 1, 1, L"office", L"key2", L"secret2"},
      {3, -1, 2, L"", L"", L""},                 {5, -1, -1, L"", L"", L""},
  };
  const std::vector<std::vector<CString>> labelSets = {{L"1", L"2", L"3"}, {L"0", L"1", L"2"}};
  // Both label sets give the same entries, so the entry shown follows its position in the list and
  // not its label text.
  for (const std::vector<CString>& labels : labelSets) {
    SCOPED_TRACE("first label " + labels[0].ToUtf8());
    Params& params = NewParams();
    params.Add(CTRL_COMBO, L"Entry", L"", labels);
    params.Add(CTRL_EDIT, L"SSID", L"old");
    params.Add(CTRL_EDIT_NUMBER, L"Key", L"old");
    params.Add(CTRL_PASSWD, L"Secret", L"kept");
    Show(TAB_TYPE_PRESET, params);
    for (const Case& c : cases) {
      // The trace joins both numbers, for example preset 2 with no choice gives 19.
      SCOPED_TRACE(c.preset * 10 + c.choose);
      if (c.choose >= 0) {
        Choose(params.At(0), c.choose);
      } else if (c.preset != 0) {
        m_page->ApplyPreset(c.preset);
      }
      auto* combo = dynamic_cast<CComboBox*>(params.At(0)->pValueWnd);
      if (c.entry < 0) {
        EXPECT_EQ(combo->GetCurSel(), CB_ERR);
      } else {
        EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), labels[static_cast<size_t>(c.entry)]);
      }
      EXPECT_EQ(params.At(1)->pValueWnd->GetWindowText(), CString(c.ssid));
      EXPECT_EQ(params.At(2)->pValueWnd->GetWindowText(), CString(c.key));
      // GetWindowText reads the real text of the masked password edit.
      EXPECT_EQ(params.At(3)->pValueWnd->GetWindowText(), CString(c.secret));
    }
  }
}

TEST_F(SettingBuildTest, DictionaryTranslatesNamesAndOptionsButNeverEditableValues) {
  // The main window from the fixture serves as the page's parent here, so its language map is
  // available to the page.
  CBrelvanoDlg* main = Open(9);
  ASSERT_NE(main, nullptr);
  // Keys are upper-case while the names and values they match are not, so the lookup here finds
  // "Name" and "On" whatever their case.
  main->m_mapLanguage.SetAt(L"NAME", L"Nome");
  main->m_mapLanguage.SetAt(L"ON", L"Ligado");
  main->m_mapLanguage.SetAt(L"WEB", L"Rede");
  main->m_mapLanguage.SetAt(L"RESET", L"Reiniciar");
  CreatePage(main);
  Params& params = NewParams();
  PARAM_INFO* combo = params.Add(CTRL_COMBO, L"Name", L"On", {L"Off", L"On"});
  PARAM_INFO* edit = params.Add(CTRL_EDIT, L"Name", L"web");
  PARAM_INFO* ip = params.Add(CTRL_IP, L"Name", L"web");
  PARAM_INFO* number = params.Add(CTRL_EDIT_NUMBER, L"Name", L"web");
  Show(2, params);
  EXPECT_EQ(combo->pLabelWnd->GetWindowText(), CString(L"Nome"));
  auto* box = dynamic_cast<CComboBox*>(combo->pValueWnd);
  EXPECT_EQ(box->GetLBText(1), CString(L"Ligado"));
  // The value "On" is stored untranslated, yet the combo selects "Ligado", its translation.
  EXPECT_EQ(box->GetCurSel(), 1) << "the value is found by its translation";
  // The dictionary holds "WEB", but edit, IP and number values stay as typed.
  for (PARAM_INFO* p : {edit, ip, number}) EXPECT_EQ(p->pValueWnd->GetWindowText(), CString(L"web"));

  // A command page sends the command's own text, not its translation.
  Params& commands = NewParams();
  commands.header = L"CMD";
  commands.Add(CTRL_COMBO, L"Command", L"Reset", {L"Reset"});
  // The same page is shown a second list; the command combo's text would translate to "Reiniciar".
  Show(TAB_TYPE_COMMAND, commands);
  CString text;
  ASSERT_TRUE(m_page->ComposePageCommand(text));
  EXPECT_EQ(text, CString(L"CMD;Reset"));
  DestroyPage();
}

// ---- Diagnosis ------------------------------------------------------------------------------

TEST_F(SettingBuildTest, DiagnosisLinesByReplyFieldCount) {
  struct Case {
    const wchar_t* reply;
    const wchar_t* model;
    const wchar_t* gps;
    const wchar_t* gprs;
    const wchar_t* ibutton;  // nullptr: hidden
    const wchar_t* odometer;
    const wchar_t* rpm;
  };
  // The number of reply fields decides the lines. Four fields show GPS and GPRS only, and five add
  // the I-Button. Nine add odometer and RPM for VR835 but not for VR065UR. Status codes the page
  // does not know, such as 7 and 12, leave only the prefixes.
  const Case cases[] = {
      {L"$PVR;DIAG;0;1", L"VR835", L"GPS: Fixed", L"GPRS: Server Communication Error", nullptr, nullptr, nullptr},
      {L"$PVR;DIAG;3;9;00AB12", L"VR835", L"GPS: GPS Turned Off", L"GPRS: Communication Fail With Modem",
       L"I-Button ID: 00AB12", nullptr, nullptr},
      {L"$PVR;DIAG;1;0;00AB12;120;3.5;900;2400", L"VR835", L"GPS: Not Fixed", L"GPRS: OK", L"I-Button ID: 00AB12",
       L"Odo Pulse: 120   Dist: 3.5", L"RPM Pulse: 900   RPM: 2400"},
      {L"$PVR;DIAG;1;0;00AB12;120;3.5;900;2400", L"VR065UR", L"GPS: Not Fixed", L"GPRS: OK", L"I-Button ID: 00AB12",
       nullptr, nullptr},
      {L"$PVR;DIAG;7;12", L"VR835", L"GPS: ", L"GPRS: ", nullptr, nullptr, nullptr},
      // A field count the parser does not know: the line prefixes alone.
      {L"$PVR;DIAG;0;0;1;2;3", L"VR835", L"GPS: ", L"GPRS: ", nullptr, nullptr, nullptr},
  };
  CreatePage();
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.reply).ToUtf8());
    // The model is set before each reply, since the nine-field case depends on it.
    m_device.strModel = c.model;
    // The reply is parsed by the main window's static parser, and the result is handed to the page
    // as the notify message's lParam.
    DIAG_INFO diag = CBrelvanoDlg::BuildDiagInfo(c.reply);
    m_page->SendMessage(WM_SETTINGS_PAGE_NOTIFY, SETTINGS_NOTIFY_DIAGNOSIS, reinterpret_cast<LPARAM>(&diag));
    EXPECT_EQ(m_page->m_stGps.GetWindowText(), CString(c.gps));
    EXPECT_EQ(m_page->m_stGprs.GetWindowText(), CString(c.gprs));
    const std::pair<CStatic*, const wchar_t*> details[] = {
        {&m_page->m_stIButton, c.ibutton}, {&m_page->m_stOdometer, c.odometer}, {&m_page->m_stRpm, c.rpm}};
    for (const auto& d : details) {
      EXPECT_EQ(d.first->IsWindowVisible(), d.second != nullptr) << d.first->GetDlgCtrlID();
      if (d.second != nullptr) {
        EXPECT_EQ(d.first->GetWindowText(), CString(d.second));
      }
    }
    // A diagnosis page has no SEND, whatever the reply.
    EXPECT_FALSE(m_page->GetDlgItem(IDC_SETTING_SEND)->IsWindowVisible());
  }
}

// ---- Help texts and address checks ---------------------------------------------------------

TEST_F(SettingBuildTest, HelpTextsAndAddressChecks) {
  CreatePage();
  EXPECT_EQ(m_page->GetHelpText(L"APN"), CString(L"Access Point Name"));
  EXPECT_EQ(m_page->GetHelpText(L"Unit ID").Left(10), CString(L"Identifier"));
  // This name gets no help text, and neither do the names after it, because the help texts end at
  // the first missing number.
  EXPECT_EQ(m_page->GetHelpText(L"TR ID"), CString()) << "the texts end at the first missing number";
  EXPECT_EQ(m_page->GetHelpText(L"Nothing"), CString());

  struct Case {
    const wchar_t* text;
    BOOL quad;
    BOOL host;
  };
  // The table is the rule for both checks. Leading zeros are allowed in a dotted quad however many
  // there are, but a part above 255, such as 99999999999, fails. An empty text passes as a host
  // but not as a quad. A name without a dot ("abc") fails, while "a.bc" passes, and so do the
  // numeric forms that are not quads. Hyphens at some places fail, and so do underscores.
  const Case cases[] = {
      {L"", FALSE, TRUE},           {L"0.0.0.0", TRUE, TRUE},     {L"192.168.1.255", TRUE, TRUE},
      {L"1.2.3", FALSE, TRUE},  // not a quad, but made of name characters
      {L"1.2.3.4.5", FALSE, TRUE},  {L"1.2.3.256", FALSE, TRUE},  {L"1..2.3", FALSE, TRUE},
      {L"1.2.3.0004", TRUE, TRUE},  {L"1.2.3.0000000000255", TRUE, TRUE}, {L"1.2.3.99999999999", FALSE, TRUE},
      {L"1.2.3.", FALSE, TRUE},     {L"abc", FALSE, FALSE},       {L"ab-.", FALSE, TRUE},
      {L"abc-", FALSE, FALSE},      {L"ab.-", FALSE, FALSE},      {L"a.bc", FALSE, TRUE},
      {L"-abc.de", FALSE, FALSE},   {L"gps_x.net", FALSE, FALSE}, {L"host.example-", FALSE, FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSettingDialog::IsDottedQuad(c.text), c.quad) << CString(c.text).ToUtf8();
    EXPECT_EQ(CSettingDialog::IsValidHostAddress(c.text), c.host) << CString(c.text).ToUtf8();
  }
  EXPECT_TRUE(CSettingDialog::IsLetter(L'z') && CSettingDialog::IsDigit(L'7'));
  EXPECT_FALSE(CSettingDialog::IsLetter(L'5') || CSettingDialog::IsDigit(L'x'));
}

// ---- SEND -----------------------------------------------------------------------------------

TEST_F(SettingBuildTest, DollarSetCommandComposition) {
  struct Case {
    const char* what;
    int pageType;
    const wchar_t* header;  // the page's command prefix
    const wchar_t* model;   // definition header token S
    const wchar_t* delimiter;
    std::function<void(Params&)> fill;
    std::function<void(Params&)> edit;  // what the user changes before SEND
    // If a case has a null expected line, SEND must put up a message box with the refusal text and
    // send nothing.
    const wchar_t* expected;  // nullptr: refused by this message, nothing sent
    const wchar_t* refusal = nullptr;
  };
  auto general = [](Params& p) {
    p.Add(CTRL_COMBO, L"Mode", L"On", {L"Off", L"On"});
    p.Add(CTRL_EDIT, L"APN", L"web");
    p.Add(CTRL_PASSWD, L"Password", L"1234");
    p.Add(CTRL_IP, L"Server IP", L"1.2.3.4");
    p.Add(CTRL_EDIT_NUMBER, L"Speed", L"80");
    p.Add(CTRL_CHECK_BOX, L"Flag", L"1");
    p.Add(CTRL_ALERT_ID, L"Alert", L"1");
    p.Add(CTRL_EDIT_BUTTON, L"Map", L"ff");
    p.Add(CTRL_S_ASSIGN, L"Item");
    p.Add(CTRL_ANY, L"Spare")->bReserve = TRUE;
  };
  auto none = [](Params&) {};
  // In the general list the combo sends its option index ("On" is option 1), and values go out in
  // list order behind the prefix with the definition's delimiter. The special-name cases show
  // names sent in forms other than the plain option index, as the expected lines give them, and
  // for VR325 the server type goes out as a number.
  const Case cases[] = {
      {"every kind", 2, L"GEN", L"$T", L";", general, none, L"GEN;1;web;1234;1.2.3.4;80;0"},
      {"values the user typed", 2, L"GEN", L"$T", L";", general,
       [](Params& p) {
         p.At(1)->pValueWnd->SetWindowText(L"internet");
         // SetCurSel raises no notification, so composition must read the combo's current
         // selection rather than a stored one.
         dynamic_cast<CComboBox*>(p.At(0)->pValueWnd)->SetCurSel(0);
       },
       L"GEN;0;internet;1234;1.2.3.4;80;0"},
      {"the definition's delimiter", 2, L"GEN", L"$T", L",", general, none, L"GEN,1,web,1234,1.2.3.4,80,0"},
      {"special names", 2, L"NET", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_COMBO, L"Authentication", L"CHAP", {L"None", L"PAP", L"CHAP"});
         p.Add(CTRL_COMBO, L"Server Type", L"UDP", {L"TCP", L"UDP"});
         p.Add(CTRL_COMBO, L"Backup Server Type", L"TCP", {L"TCP", L"UDP", L"SMS"});
         p.Add(CTRL_COMBO, L"Backup Server Type", L"SMS", {L"TCP", L"UDP", L"SMS"});
         p.Add(CTRL_COMBO, L"Authentication", L"PAP", {L"None", L"PAP", L"CHAP"});
       },
       none, L"NET;A;U;T;2;1"},
      {"server types of VR325 are numbers", 2, L"NET", L"VR325", L";",
       [](Params& p) {
         p.Add(CTRL_COMBO, L"Authentication", L"CHAP", {L"None", L"PAP", L"CHAP"});
         p.Add(CTRL_COMBO, L"Server Type", L"UDP", {L"TCP", L"UDP"});
       },
       none, L"NET;A;1"},
      {"list page sends filled edits only", 21, L"DID", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_EDIT, L"Driver 1", L"x");
         p.Add(CTRL_EDIT, L"Driver 2", L"y");
         p.Add(CTRL_EDIT, L"Driver 3", L"z");
       },
       [](Params& p) {
         p.At(0)->pValueWnd->SetWindowText(L"A1");
         p.At(2)->pValueWnd->SetWindowText(L"C3");
       },
       L"DID;A1;C3"},
      {"other pages keep empty fields", 2, L"DID", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_EDIT, L"Driver 1", L"A1");
         p.Add(CTRL_EDIT, L"Driver 2", L"");
         p.Add(CTRL_EDIT, L"Driver 3", L"C3");
       },
       none, L"DID;A1;;C3"},
      {"without a prefix the first value leads", 2, L"", L"$T", L";", general, none, L"1;web;1234;1.2.3.4;80;0"},
      {"a combo without a selection gives the device's value back", 2, L"GEN", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_COMBO, L"Mode", L"Unknown", {L"Off", L"On"});
         p.Add(CTRL_EDIT, L"APN", L"web");
         p.Add(CTRL_ANY, L"Spare");
       },
       none, L"GEN;Unknown;web;"},
      {"a combo without a selection or a value gives an empty field", 2, L"GEN", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_COMBO, L"Mode", L"", {L"Off", L"On"});
         p.Add(CTRL_EDIT, L"APN", L"web");
       },
       none, L"GEN;;web"},
      {"a reserved parameter without a control gives its stored value", 2, L"GEN", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_EDIT, L"APN", L"web");
         p.Add(CTRL_EDIT, L"Hidden", L"stored")->bReserve = TRUE;
         p.Add(CTRL_COMBO, L"Hidden mode", L"1", {L"Off", L"On"})->bReserve = TRUE;
       },
       none, L"GEN;web;stored;1"},
      {"hexadecimal, unnamed and path kinds", 2, L"GEN", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_EDIT, L"APN", L"web");
         p.Add(CTRL_EDIT_HEX, L"Mask", L"0A1B");
         p.Add(15, L"Other", L"kept");
         p.Add(CTRL_FILE_EDIT, L"File", L"old.bin");
         p.Add(CTRL_FILE_EDIT, L"Second file", L"old2.bin");
       },
       [](Params& p) { p.At(3)->pValueWnd->SetWindowText(L"/data/new.bin"); },
       L"GEN;web;0A1B;kept;/data/new.bin;"},
      {"no rows: the prefix alone", 2, L"GEN", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_EDIT, L"APN", L"web")->bReserve = TRUE;
         p.Add(CTRL_EDIT, L"User", L"u")->bReserve = TRUE;
       },
       none, L"GEN"},
      {"command page", TAB_TYPE_COMMAND, L"CMD", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_COMBO, L"Command", L"Reset", {L"Reset", L"Reboot"});
       },
       none, L"CMD;Reset"},
      {"command page with its value", TAB_TYPE_COMMAND, L"CMD", L"$T", L";",
       [](Params& p) {
         PARAM_INFO* c = p.Add(CTRL_COMBO, L"Command", L"SetUnitId", {L"Reset", L"SetUnitId"});
         c->pOptions[1].bHasType = TRUE;
       },
       [](Params&) {}, L"CMD;SetUnitId=123456"},
      {"numbered command ids", TAB_TYPE_COMMAND, L"CMD", L"$T", L";",
       [](Params& p) {
         PARAM_INFO* c = p.Add(CTRL_COMBO, L"Command", L"Reboot", {L"Reset", L"Reboot"});
         c->bNumType = TRUE;
         c->pOptions[1].nValue = 7;
         c->pOptions[0].strRid = L"R0";
       },
       none, L"CMD;7"},
      {"numbered command reply id", TAB_TYPE_COMMAND, L"CMD", L"$T", L";",
       [](Params& p) {
         PARAM_INFO* c = p.Add(CTRL_COMBO, L"Command", L"Reset", {L"Reset", L"Reboot"});
         c->bNumType = TRUE;
         c->pOptions[0].strRid = L"R0";
       },
       none, L"CMD;R0"},
      {"command page without a chosen command", TAB_TYPE_COMMAND, L"CMD", L"$T", L";",
       [](Params& p) { p.Add(CTRL_COMBO, L"Command", L"Unknown", {L"Reset", L"Reboot"}); }, none, nullptr,
       L"The value of \"Command\" has no choice of its list: nothing was sent."},
      {"command page with a second row", TAB_TYPE_COMMAND, L"CMD", L"$T", L";",
       [](Params& p) {
         p.Add(CTRL_COMBO, L"Command", L"Reset", {L"Reset"});
         p.Add(CTRL_EDIT, L"Target", L"all");
       },
       none, L"CMD;Reset;all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreatePage();
    m_header.strS = c.model;
    m_header.strD = c.delimiter;
    Params& params = NewParams();
    params.header = c.header;
    c.fill(params);
    Show(c.pageType, params);
    // Any command value row that is shown gets 123456, so commands that take a value have one.
    if (m_page->m_pCmdEdit != nullptr && m_page->m_pCmdEdit->IsWindowVisible()) {
      m_page->m_pCmdEdit->SetWindowText(L"123456");
    }
    c.edit(params);
    // The journal is cleared so that only what SEND produces is compared.
    m_journal = Journal();
    platform::ModalService& modal = platform::ModalService::Instance();
    modal.ClearRecords();
    // The modal service answers the refusal box with IDOK; only refusal cases expect a box.
    if (c.expected == nullptr) modal.ExpectMessageBox(IDOK);
    Send();
    if (c.expected == nullptr) {
      EXPECT_TRUE(m_journal.commands.empty());
      ASSERT_EQ(modal.Records().size(), 1u);
      EXPECT_EQ(modal.Records()[0].text, CString(c.refusal));
      continue;
    }
    ASSERT_EQ(m_journal.commands.size(), 1u);
    EXPECT_EQ(m_journal.commands[0], CString(c.expected));
  }
  // The header is restored, since every case changed its model and delimiter.
  m_header = DEF_HEADER();
}

TEST_F(SettingBuildTest, EmptyCommandValueAsksForItAndSendsNothing) {
  CreatePage();
  Params& params = NewParams();
  params.header = L"CMD";
  PARAM_INFO* c = params.Add(CTRL_COMBO, L"Command", L"SetUnitId", {L"Reset", L"SetUnitId"});
  c->pOptions[1].bHasType = TRUE;
  Show(TAB_TYPE_COMMAND, params);
  // The chosen command takes a value, so its row is shown, and it is left empty.
  ASSERT_TRUE(m_page->m_pCmdEdit->IsWindowVisible());
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Send();
  // Nothing at all reaches the parent, neither a send nor a write.
  EXPECT_TRUE(m_journal.events.empty());
  const auto boxes = Records(platform::ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, CString(L"Fill Option Please"));
}

// A typed value holding the delimiter would add a field: it is refused by name and nothing is sent;
// a decimal typed with a comma goes out as the number typed.
TEST_F(SettingBuildTest, DollarSetSendRefusesAValueThatSplitsTheCommand) {
  CreatePage();
  Params& params = NewParams();
  params.header = L"GEN";
  m_header.strD = L";";
  PARAM_INFO* name = params.Add(CTRL_EDIT, L"Name", L"ab;cd");
  PARAM_INFO* rate = params.Add(CTRL_EDIT_NUMBER, L"Rate", L"12,5");
  // Page type 1 is used here; the delimiter is ';'.
  Show(1, params);
  name->pValueWnd->SetWindowText(L"ab;cd");
  rate->pValueWnd->SetWindowText(L"12,5");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Send();
  EXPECT_TRUE(m_journal.events.empty()) << "nothing is sent";
  const auto boxes = Records(platform::ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  // The refusal names the parameter whose value holds the delimiter.
  EXPECT_NE(boxes[0].text.Find(L"Name"), -1);

  name->pValueWnd->SetWindowText(L"abcd");
  // This time nothing is refused, so no message box is expected, and the rate typed as "12,5" goes
  // out as "12.5".
  Send();
  ASSERT_EQ(m_journal.commands.size(), 1u);
  EXPECT_EQ(m_journal.commands.back(), CString(L"GEN;abcd;12.5"));

  // A letter the device's character set lacks would reach it as '?': refused the same way.
  name->pValueWnd->SetWindowText(L"São Paulo");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Send();
  EXPECT_EQ(m_journal.commands.size(), 1u) << "nothing more is sent";
  const auto more = Records(platform::ModalKind::MessageBox);
  // The records build up across sends without being cleared, so the new refusal is the second box.
  ASSERT_EQ(more.size(), 2u);
  EXPECT_EQ(more[1].text,
            CString(L"The value of \"Name\" holds \"ã\", which the device's character set cannot carry: nothing was sent."));
}

// A password's refusal names the parameter but shows none of its letters: the box is seen by
// whoever stands at the screen.
TEST_F(SettingBuildTest, DollarSetSendRefusalShowsNoLetterOfAPassword) {
  CreatePage();
  Params& params = NewParams();
  params.header = L"APS";
  m_header.strD = L";";
  params.Add(CTRL_EDIT, L"SSID", L"Depot");
  PARAM_INFO* key = params.Add(CTRL_PASSWD, L"Key", L"");
  Show(1, params);
  // The key holds a character the device cannot carry.
  key->pValueWnd->SetWindowText(L"chave-são");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  Send();
  EXPECT_TRUE(m_journal.events.empty()) << "nothing is sent";
  const auto boxes = Records(platform::ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  // The message names the parameter but not the character, unlike the Name refusal above.
  EXPECT_EQ(boxes[0].text,
            CString(L"The value of \"Key\" holds a character that the device's character set cannot carry: nothing was sent."));
}

TEST_F(SettingBuildTest, OlderNumberedComposerBuildsOneLine) {
  struct Case {
    const char* what;
    int pageType;
    BOOL json;
    std::function<void(Params&)> fill;
    const wchar_t* commandValue;  // typed into the command value row when it is shown
    std::vector<CString> expected;
  };
  // Builds a fill function for a one-command list: option 0 gets the given command id and the flag
  // for whether it takes a value.
  auto command = [](const wchar_t* cmdId, BOOL hasValue) {
    return [cmdId, hasValue](Params& p) {
      PARAM_INFO* c = p.Add(CTRL_COMBO, L"Command", L"Reset", {L"Reset", L"Other"});
      c->pOptions[0].strCmdId = cmdId;
      c->pOptions[0].bHasType = hasValue;
    };
  };
  // The numbered line is the identifier, the tab id and then id#value pairs. The check box (id 6)
  // and the map (id 8) give no pair. The alert gives its identifier A7, the small assignment gives
  // its assignment number 12, and the reserved spare gives 10#0. At most 20 pairs are written, so
  // ids 20..24 of 25 are dropped. A JSON definition sends RS01 as RS;01, a command value is
  // appended as one more field, and an empty command id sends nothing.
  const Case cases[] = {
      {"every kind", 2, FALSE,
       [](Params& p) {
         int id = 1;
         p.Add(CTRL_COMBO, L"Mode", L"On", {L"Off", L"On"})->nId = id++;
         p.Add(CTRL_EDIT, L"APN", L"web")->nId = id++;
         p.Add(CTRL_PASSWD, L"Password", L"1234")->nId = id++;
         p.Add(CTRL_IP, L"Server IP", L"1.2.3.4")->nId = id++;
         p.Add(CTRL_EDIT_NUMBER, L"Speed", L"80")->nId = id++;
         p.Add(CTRL_CHECK_BOX, L"Flag", L"1")->nId = id++;
         PARAM_INFO* alert = p.Add(CTRL_ALERT_ID, L"Alert", L"1");
         alert->nId = id++;
         alert->strAlertId = L"A7";
         p.Add(CTRL_EDIT_BUTTON, L"Map", L"ff")->nId = id++;
         PARAM_INFO* item = p.Add(CTRL_S_ASSIGN, L"Item");
         item->nId = id++;
         item->assign.nNo = 12;
         PARAM_INFO* spare = p.Add(CTRL_ANY, L"Spare");
         spare->nId = id++;
         spare->bReserve = TRUE;
       },
       L"", {L"AT^PRG;0001;5;1#1;2#web;3#1234;4#1.2.3.4;5#80;7#A7;9#12;10#0"}},
      {"at most twenty entries", 2, FALSE,
       [](Params& p) {
         for (int i = 0; i < 25; ++i) p.Add(CTRL_EDIT_NUMBER, L"N", L"7")->nId = i;
       },
       L"", {L"AT^PRG;0001;5;0#7;1#7;2#7;3#7;4#7;5#7;6#7;7#7;8#7;9#7;10#7;11#7;12#7;13#7;14#7;15#7;16#7;17#7;18#7;19#7"}},
      {"command", TAB_TYPE_COMMAND, FALSE, command(L"RS01", FALSE), L"", {L"AT^CMD;0001;RS01"}},
      {"command of a JSON definition", TAB_TYPE_COMMAND, TRUE, command(L"RS01", FALSE), L"", {L"AT^CMD;0001;RS;01"}},
      {"command with its value", TAB_TYPE_COMMAND, FALSE, command(L"RS01", TRUE), L"42", {L"AT^CMD;0001;RS01;42"}},
      {"command without a command id", TAB_TYPE_COMMAND, FALSE, command(L"", FALSE), L"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreatePage();
    // strI is the identifier that follows the command word in every expected line.
    m_header.strI = L"0001";
    m_device.bJsonParam = c.json;
    Params& params = NewParams();
    c.fill(params);
    // nTabId is set before Show and appears as the third field of the parameter line.
    m_info.tab.nTabId = 5;
    Show(c.pageType, params);
    if (m_page->m_pCmdEdit != nullptr && m_page->m_pCmdEdit->IsWindowVisible())
      m_page->m_pCmdEdit->SetWindowText(c.commandValue);
    m_journal = Journal();
    // The composer is called directly rather than through SEND, and its line reaches the parent as
    // a send message.
    m_page->BuildNumberedCommand();
    EXPECT_EQ(m_journal.commands, c.expected);
  }
  // The header and device are restored, since the cases changed the identifier and the JSON flag.
  m_header = DEF_HEADER();
  m_device = DEVICE_INFO();
}

TEST_F(SettingBuildTest, OlderNumberedComposerAsksForAnEmptyCommandValue) {
  CreatePage();
  Params& params = NewParams();
  PARAM_INFO* c = params.Add(CTRL_COMBO, L"Command", L"SetUnitId", {L"SetUnitId"});
  c->pOptions[0].strCmdId = L"UI01";
  c->pOptions[0].bHasType = TRUE;
  Show(TAB_TYPE_COMMAND, params);
  ASSERT_TRUE(m_page->m_pCmdEdit->IsWindowVisible());
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  m_page->BuildNumberedCommand();
  EXPECT_TRUE(m_journal.events.empty());
  const auto boxes = Records(platform::ModalKind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  // The numbered composer refuses an empty command value with the same message as SEND.
  EXPECT_EQ(boxes[0].text, CString(L"Fill Option Please"));
}

TEST_F(SettingBuildTest, NumberedSetHandsTheTabOverInOrder) {
  struct Case {
    BOOL fileMode;
    BOOL assign;
    std::vector<std::string> events;
  };
  // In file mode the page hands the tab over as a group write, whether or not the tab has
  // assignments. Otherwise an assignment tab first writes its map and then the current tab, and a
  // tab without assignments writes only the current tab.
  const Case cases[] = {
      {TRUE, FALSE, {"write-group"}},
      {TRUE, TRUE, {"write-group"}},
      {FALSE, TRUE, {"assign-map", "write-current"}},
      {FALSE, FALSE, {"write-current"}},
  };
  for (const Case& c : cases) {
    // The trace joins both flags, for example file mode with assignment gives 11.
    SCOPED_TRACE(c.fileMode * 10 + c.assign);
    CreatePage();
    m_page->m_bUpMode = TRUE;
    // g_bFileMode is a global that the page reads when SEND is clicked.
    g_bFileMode = c.fileMode;
    Params& params = NewParams();
    params.Add(CTRL_EDIT, L"APN", L"web");
    m_info.tab.nTabId = 17;
    Show(2, params, c.assign);
    m_journal = Journal();
    Send();
    EXPECT_EQ(m_journal.events, c.events);
    // The page keeps the list and a copy of the tab it handed over, and the write messages carry
    // pointers to both.
    EXPECT_EQ(m_page->m_pWriteList, &params.list);
    EXPECT_EQ(m_page->m_writeTab.nTabId, 17);
    for (const auto& w : m_journal.writes) {
      EXPECT_EQ(w.first, reinterpret_cast<WPARAM>(&params.list));
      EXPECT_EQ(w.second, reinterpret_cast<LPARAM>(&m_page->m_writeTab));
    }
    EXPECT_TRUE(m_journal.commands.empty()) << "no $-set command in the numbered set";
  }
  m_info.tab.nTabId = 0;
}

TEST_F(SettingBuildTest, AssignmentWriteOfAPageClearedMeanwhileEndsThere) {
  CreatePage();
  m_page->m_bUpMode = TRUE;
  Params& params = NewParams();
  params.Add(CTRL_EDIT, L"APN", L"web");
  Params& other = NewParams();
  other.Add(CTRL_EDIT, L"User", L"u");
  Show(2, params, TRUE);
  // While the assignment lines wait for the device, the user opens another tab.
  m_page->duringWrite = [&] { Show(2, other); };
  Send();
  // The write ends after the map: no write-current follows, and the page forgets the list it was
  // writing.
  EXPECT_EQ(m_journal.events, std::vector<std::string>{"assign-map"});
  EXPECT_EQ(m_page->m_pWriteList, nullptr);
}

TEST_F(SettingBuildTest, SetButtonAsksForTheReportMapOfItsParameter) {
  CreatePage();
  Params& params = NewParams();
  params.Add(CTRL_EDIT, L"APN", L"web");
  PARAM_INFO* map = params.Add(CTRL_EDIT_BUTTON, L"Report Map", L"00ff");
  Show(2, params);
  ASSERT_NE(map->pExtraWnd, nullptr);
  // A click on another generated control asks nothing.
  m_page->SendMessage(WM_COMMAND, MAKEWPARAM(3001, BN_CLICKED), 0);
  m_page->SendMessage(WM_COMMAND, MAKEWPARAM(3003, BN_CLICKED), 0);
  EXPECT_TRUE(m_journal.events.empty());
  // The SET button has id 3004, one past its value, and the click carries the button's handle.
  m_page->SendMessage(WM_COMMAND, MAKEWPARAM(3004, BN_CLICKED),
                      reinterpret_cast<LPARAM>(map->pExtraWnd->GetSafeHwnd()));
  ASSERT_EQ(m_journal.events, std::vector<std::string>{"report-map"});
  ASSERT_TRUE(m_journal.request.has_value());
  // The request names the parameter and its value control's id, with no report tab (-1).
  EXPECT_EQ(m_journal.request->nReportTab, -1);
  EXPECT_EQ(m_journal.request->pParam, map);
  EXPECT_EQ(m_journal.request->nValueCtrlId, 3003);
}

// On a two-column page a label's id (3000 + 2i) is the SET button's id of the parameter before it
// (3002 + 2(i - 1)): a click on the label asks for no map, and the label's tool tip stays on it.
TEST_F(SettingBuildTest, ALabelSharingTheSetButtonsIdIsNoSetButton) {
  CreatePage();
  Params& params = NewParams();
  PARAM_INFO* map = params.Add(CTRL_EDIT_BUTTON, L"Report Map", L"00ff");
  const CString longName(L'N', 70);
  PARAM_INFO* next = params.Add(CTRL_EDIT, longName, L"web");
  // Sixteen parameters make the page two columns, so the labels carry ids of the form 3000 + 2i.
  for (int i = 2; i < 16; ++i) params.Add(CTRL_EDIT, CString::FromUtf8("P" + std::to_string(100 + i)));
  Show(2, params);
  ASSERT_NE(map->pExtraWnd, nullptr);
  ASSERT_NE(next->pLabelWnd, nullptr);
  // The label of parameter 1 has id 3002, the same as the SET button of parameter 0 (3001 + 1).
  ASSERT_EQ(next->pLabelWnd->GetDlgCtrlID(), map->pExtraWnd->GetDlgCtrlID());

  // The user clicks the label.
  ASSERT_NE(next->pLabelWnd->GetWidget(), nullptr);
  // A real mouse click on the label's widget near its top left corner, instead of a made-up
  // WM_COMMAND.
  QTest::mouseClick(next->pLabelWnd->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_TRUE(m_journal.events.empty()) << "a click on the label opens no map";

  ASSERT_NE(m_page->m_pToolTip, nullptr);
  CString tip;
  m_page->m_pToolTip->GetText(tip, next->pLabelWnd);
  // The 70-character name is cut in the label, and its tooltip holds the whole name.
  EXPECT_EQ(tip, longName);
  CString buttonTip;
  m_page->m_pToolTip->GetText(buttonTip, map->pExtraWnd);
  EXPECT_TRUE(buttonTip.IsEmpty()) << "the SET button has no tool tip of the label";

  // The user clicks the SET button.
  QTest::mouseClick(map->pExtraWnd->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  ASSERT_EQ(m_journal.events, std::vector<std::string>{"report-map"});
  EXPECT_EQ(m_journal.request->pParam, map);
}

}  // namespace
