// The zone settings step of the polygon wizard on a settings page of its own: the controls it makes
// for the zone settings of both command sets, what an edited zone shows in them, the fields NEXT
// reads them into by role, the zone numbers a new zone is offered, and a page without zone
// settings.
#include "gui/dlg/polydetaildlg.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/numberedvalues.h"
#include "gui/dlg/polygondlg.h"
#include "../../platform/page_clicks.h"
#include "gui/dlg/settingdlg.h"
#include "mainwindow_fixture.h"
#include "platform/dialog.h"
#include "platform/modal.h"
#include "platform/wnd.h"

namespace polydetaildlg_test {

// One zone setting of the polygon page (sub-group 1).
struct Setting {
  // Goes into nRowId and picks the zone field the control shows and fills; two settings may share
  // a role, as Active and Out Active both use 12 in the first test.
  int role;
  const wchar_t* name;
  // One of the CTRL_ kinds; the CTRL_ANY setting in the first test gets no control at all.
  int ctrlType;
  // Option texts in order; AddSettings gives option i the value base + i.
  std::initializer_list<const wchar_t*> options;
  // Copied to strValue as the setting's default; the new-zone test expects "on" to preselect the
  // option "On".
  const wchar_t* value = L"";
  // Value of the first option, so {Low, High} with base 4 carry the values 4 and 5.
  int base = 0;
};

// Builds a settings page under a popup parent, fills m_list with polygon settings and opens step 1
// from that page; the helpers find controls through the same m_list entries, so AddSettings must
// run before Open.
class PolyDetailTest : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    platform::DialogTemplate t(0, 0, 0, 700, 420, WS_POPUP, 0, L"parent");
    ASSERT_TRUE(m_parent.CreateIndirect(t));
    m_page = std::make_unique<CSettingDialog>(&m_parent);
    ASSERT_TRUE(m_page->Create(IDD_SETTING_DIALOG, &m_parent));
    // The zone list needs a column before ListZones can insert the zone numbers that step 1 checks
    // a new zone against.
    m_page->m_listPolygon.InsertColumn(0, L"No", LVCFMT_CENTER, 200);
    m_page->m_pDeviceInfo = &m_device;
  }
  void TearDown() override {
    // The page is reset and closed before its PARAM_INFO entries go to FreeParamInfoList and
    // before the parent is destroyed, the reverse of SetUp.
    m_page->ResetPage();
    m_page->SendMessage(WM_CLOSE);
    m_page.reset();
    FreeParamInfoList(m_list);
    m_parent.DestroyWindow();
    MainWindowFixture::TearDown();
  }
  // Each setting becomes its own PARAM_INFO of the polygon tab with only sub-group 1 filled; the
  // entries go to m_list, which TearDown hands to FreeParamInfoList.
  void AddSettings(std::initializer_list<Setting> settings) {
    for (const Setting& s : settings) {
      auto* p = new PARAM_INFO();
      p->nType = TAB_TYPE_POLYGON;
      SUBGROUP_PARAM& g = p->subGroups[1];
      g.nId = 1;
      g.nMgrpId = 1;
      g.strTag = L"item";
      g.nRowId = s.role;
      g.strName = s.name;
      g.nCtrlType = s.ctrlType;
      g.strValue = s.value;
      g.nOptions = static_cast<int>(s.options.size());
      // Edit settings pass no options, so nOptions stays 0 and no option array is made.
      if (g.nOptions > 0) {
        g.pOptions = new PARAM_OPTION[s.options.size()];
        int i = 0;
        for (const wchar_t* text : s.options) {
          g.pOptions[i].strText = text;
          // Worked: {L"A", L"B", L"C"} with base 0 carry 0, 1 and 2, so a zone value "2" selects
          // C.
          g.pOptions[i].nValue = s.base + i;
          ++i;
        }
      }
      m_list.AddTail(p);
    }
  }
  void ListZones(std::initializer_list<const wchar_t*> numbers) {
    // Appends at the end, so the numbers keep the order given; the tests write them two digits
    // wide, as "03".
    for (const wchar_t* n : numbers) m_page->m_listPolygon.InsertItem(m_page->m_listPolygon.GetItemCount(), n);
  }
  // Step 1 as ADD (mode 0) or EDIT (mode 1) opens it.
  CPolyDetailDlg* Open(BOOL bUp, int mode, const POLYGON_INFO& zone, int sel) {
    m_page->m_bUpMode = bUp;
    m_page->m_nPolygonMode = mode;
    CPolyDetailDlg* detail = m_page->PolyDetailDialog();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return early and only work in
    // functions returning void.
    EXPECT_NE(detail, nullptr);
    detail->SetData(&m_list, zone, sel);
    detail->ShowWindow(SW_SHOW);
    return detail;
  }
  // The first entry whose sub-group 1 name matches wins; nullptr comes back when no entry matches
  // or step 1 has no control for it, as for CTRL_ANY or after CANCEL.
  CWnd* Control(CPolyDetailDlg* detail, const wchar_t* name) {
    for (POSITION pos = m_list.GetHeadPosition(); pos != nullptr;) {
      auto* p = static_cast<PARAM_INFO*>(m_list.GetNext(pos));
      if (p->subGroups[1].strName == name) return detail->ValueControl(p);
    }
    return nullptr;
  }
  // dynamic_cast yields nullptr when the control is not a combo box.
  CComboBox* Combo(CPolyDetailDlg* detail, const wchar_t* name) { return dynamic_cast<CComboBox*>(Control(detail, name)); }
  CString Shown(CPolyDetailDlg* detail, const wchar_t* name) {
    CWnd* w = Control(detail, name);
    if (auto* combo = dynamic_cast<CComboBox*>(w)) return combo->GetCurSel() < 0 ? CString(L"-") : combo->GetLBText(combo->GetCurSel());
    return w != nullptr ? w->GetWindowText() : CString(L"<none>");
  }

  CDialog m_parent;
  // m_device reaches the page by pointer in SetUp; TearDown resets m_page before any member is
  // destroyed.
  std::unique_ptr<CSettingDialog> m_page;
  // Holds the entries from AddSettings; a test that adds settings twice frees it first, or Control
  // would find the older entry by name.
  CPtrList m_list;
  DEVICE_INFO m_device;
};

// $-command set in EDIT mode: each setting shows the zone field of its role, and NEXT writes the
// controls back into detail->m_zone by the same roles, so role 20 and 21 go to strExtra[0] and
// strExtra[1].
TEST_F(PolyDetailTest, DollarSetShowsAnEditedZoneByRoleAndReadsItBack) {
  AddSettings({{0, L"Zone", CTRL_COMBO, {L"1", L"2", L"3", L"4", L"5"}},
               {1, L"Alarm", CTRL_COMBO, {L"Off", L"On"}},
               {12, L"Active", CTRL_COMBO, {L"Off", L"On"}},
               {12, L"Out Active", CTRL_COMBO, {L"No", L"In", L"Out"}},
               {8, L"Speed", CTRL_EDIT, {}},
               {5, L"Text5", CTRL_EDIT, {}},
               {11, L"Name", CTRL_EDIT, {}},
               {20, L"Extra", CTRL_EDIT, {}},
               {21, L"Mode", CTRL_COMBO, {L"A", L"B", L"C"}},
               {3, L"Hidden", CTRL_ANY, {}}});
  POLYGON_INFO zone;
  zone.nIndex = 3;
  zone.nRole1 = 1;
  zone.bActive = 1;
  zone.nOutActive = 2;
  // Speed has role 8 and an edit control, so it shows nRole8 as the text "12".
  zone.nRole8 = 12;
  zone.strExtra[0] = L"x";
  // Mode has role 21 and reads strExtra[1]; "2" is the value of option C.
  zone.strExtra[1] = L"2";
  ListZones({L"03"});
  CPolyDetailDlg* detail = Open(FALSE, 1, zone, 2);

  struct Case {
    const wchar_t* name;
    const wchar_t* shown;
  };
  // Traced: Out Active shows option 2 of No/In/Out; Text5 shows "0" for an empty strRole5, while
  // Name shows its empty strRole11 as it is.
  const Case shown[] = {{L"Zone", L"3"},  {L"Alarm", L"On"}, {L"Active", L"On"}, {L"Out Active", L"Out"},
                        {L"Speed", L"12"}, {L"Text5", L"0"},  {L"Name", L""},     {L"Extra", L"x"},
                        {L"Mode", L"C"},   {L"Hidden", L"<none>"}};
  for (const Case& c : shown) EXPECT_EQ(Shown(detail, c.name), CString(c.shown)) << CString(c.name).ToUtf8();
  EXPECT_FALSE(Control(detail, L"Zone")->IsWindowEnabled()) << "an edited zone keeps its number";

  Combo(detail, L"Alarm")->SetCurSel(0);
  Combo(detail, L"Out Active")->SetCurSel(1);
  Control(detail, L"Speed")->SetWindowText(L"7");
  Control(detail, L"Name")->SetWindowText(L"Yard");
  Control(detail, L"Extra")->SetWindowText(L"y");
  Combo(detail, L"Mode")->SetCurSel(0);
  // IDOK is NEXT; it is expected to fill detail->m_zone and move on to the map step.
  ClickButton(detail, IDOK);
  const POLYGON_INFO& z = detail->m_zone;
  EXPECT_EQ(z.nIndex, 3);
  // Traced back: Alarm at index 0 gives nRole1 0, Out Active "In" gives 1, Speed "7" gives 7, Mode
  // "A" puts its value 0 in strExtra[1]; Text5 keeps its shown "0".
  EXPECT_EQ(z.nRole1, 0);
  EXPECT_EQ(z.bActive, 1);
  EXPECT_EQ(z.nOutActive, 1);
  // Set to 1 once a value from an Out Active setting has been read.
  EXPECT_EQ(z.bHasOutActive, 1);
  EXPECT_EQ(z.nRole8, 7);
  EXPECT_EQ(z.strRole5, CString(L"0"));
  EXPECT_EQ(z.strRole11, CString(L"Yard"));
  EXPECT_EQ(z.strExtra[0], CString(L"y"));
  EXPECT_EQ(z.strExtra[1], CString(L"0"));
  ASSERT_NE(m_page->m_pPolygonDlg, nullptr);
  EXPECT_TRUE(m_page->m_pPolygonDlg->IsWindowVisible()) << "NEXT shows the map";
  EXPECT_FALSE(detail->IsWindowVisible());
  // Cancelling the map ends step 1 as well, so its controls are gone afterwards.
  m_page->m_pPolygonDlg->OnBnClickedCancel();
  EXPECT_EQ(Control(detail, L"Zone"), nullptr) << "CANCEL removes the controls";
}

// Numbered set: roles 1 and 2 are the flags bUpRole1 and bUpRole2, roles 5 to 7 map to strExtra[0]
// to [2], and NEXT records each extra's control kind in nExtraType.
TEST_F(PolyDetailTest, NumberedSetShowsExtrasAsNumbersAndReadsOptionValues) {
  AddSettings({{0, L"Zone", CTRL_COMBO, {L"1", L"2", L"3"}},
               {1, L"In", CTRL_COMBO, {L"Off", L"On"}},
               {2, L"Out", CTRL_COMBO, {L"Off", L"On"}},
               {5, L"Speed", CTRL_EDIT_NUMBER, {}},
               {6, L"Level", CTRL_EDIT, {}},
               {7, L"Kind", CTRL_COMBO, {L"Low", L"High"}, L"", 4}});
  POLYGON_INFO zone;
  zone.nIndex = 2;
  zone.bUpRole2 = 1;
  // The number field shows "12.0" as "12", while the plain edit field below shows "12.345"
  // unchanged.
  zone.strExtra[0] = L"12.0";
  zone.strExtra[1] = L"12.345";
  // Kind's options carry 4 and 5, so "5" selects High.
  zone.strExtra[2] = L"5";
  ListZones({L"02"});
  CPolyDetailDlg* detail = Open(TRUE, 1, zone, 1);
  EXPECT_EQ(Shown(detail, L"Zone"), CString(L"2"));
  EXPECT_EQ(Shown(detail, L"In"), CString(L"Off"));
  EXPECT_EQ(Shown(detail, L"Out"), CString(L"On"));
  EXPECT_EQ(Shown(detail, L"Speed"), CString(L"12"));
  EXPECT_EQ(Shown(detail, L"Level"), CString(L"12.345")) << "every decimal read, never rounded";
  EXPECT_EQ(Shown(detail, L"Kind"), CString(L"High")) << "the option whose value is 5";

  Combo(detail, L"In")->SetCurSel(1);
  Control(detail, L"Level")->SetWindowText(L"");
  // Low carries the value 4, so strExtra[2] gets "4" and not the index 0.
  Combo(detail, L"Kind")->SetCurSel(0);
  ClickButton(detail, IDOK);
  const POLYGON_INFO& z = detail->m_zone;
  EXPECT_EQ(z.bUpRole1, 1);
  EXPECT_EQ(z.bUpRole2, 1);
  EXPECT_EQ(z.strExtra[0], CString(L"12"));
  EXPECT_EQ(z.nExtraType[0], CTRL_EDIT_NUMBER);
  EXPECT_EQ(z.strExtra[1], CString(L"0")) << "an empty input is sent as 0";
  EXPECT_EQ(z.strExtra[2], CString(L"4")) << "a choice gives its option's value";
  EXPECT_EQ(z.nExtraType[2], CTRL_COMBO);
  m_page->m_pPolygonDlg->OnBnClickedCancel();
}

// A numbered-set extra typed as a number reaches the device as typed or is refused by name: a value
// whose millionths do not fit the field is never cut to its limit. One that fits comes back the same
// from the device's field.
TEST_F(PolyDetailTest, NumberedSetRefusesAnExtraBeyondItsFieldAndSendsOneThatFitsAsTyped) {
  AddSettings({{0, L"Zone", CTRL_COMBO, {L"1", L"2", L"3"}}, {5, L"Speed", CTRL_EDIT_NUMBER, {}}});
  struct Case {
    const char* name;
    const wchar_t* typed;
    bool taken;
  } cases[] = {
      {"3000", L"3000", false},
      {"-2500.5", L"-2500.5", false},
      {"the largest that fits", L"2147.483647", true},
      {"the smallest that fits", L"-2147.483647", true},
      {"a decimal comma", L"12,5", true},
  };
  POLYGON_INFO zone;
  zone.nIndex = 2;
  zone.strExtra[0] = L"1";
  ListZones({L"02"});
  // Records every message box, and answers those announced with ExpectMessageBox.
  platform::ModalService& s = platform::ModalService::Instance();
  // Each case opens a fresh step 1 on zone 2 with Speed at "1", types the value and presses NEXT;
  // a refused one leaves one box naming Speed, a taken one must survive the number field's codec.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPolyDetailDlg* detail = Open(TRUE, 1, zone, 1);
    Control(detail, L"Speed")->SetWindowText(c.typed);
    // Cleared per case so Records holds only the boxes of this NEXT.
    s.ClearRecords();
    if (!c.taken) s.ExpectMessageBox(IDOK);
    ClickButton(detail, IDOK);
    if (!c.taken) {
      ASSERT_EQ(s.Records().size(), 1u);
      EXPECT_NE(s.Records().back().text.Find(L"Speed"), -1) << s.Records().back().text.ToUtf8();
      EXPECT_TRUE(detail->IsWindowVisible()) << "the dialog stays for the user to mend the value";
      EXPECT_EQ(detail->m_zone.strExtra[0], CString(L"1")) << "nothing taken";
      // Closes step 1 so the next case's Open starts from the zone again.
      ClickButton(detail, IDCANCEL);
      continue;
    }
    EXPECT_TRUE(s.Records().empty());
    const CString taken = detail->m_zone.strExtra[0];
    // Encoded and decoded with the same number format, the way the value goes to the device and
    // comes back.
    CString wire = EncodeExtraValue(taken, FIELD_FORMAT{CTRL_EDIT_NUMBER, 0, 0});
    CString back;
    ASSERT_TRUE(DecodeExtraValue(wire, FIELD_FORMAT{CTRL_EDIT_NUMBER, 0, 0}, back));
    long long typed = 0, read = 0;
    // Both sides compare as integers of millionths, so "12,5" and whatever text NEXT stored for it
    // match when they scale to the same number.
    ASSERT_TRUE(brelvano::ScaleDecimalText(c.typed, 6, typed));
    ASSERT_TRUE(brelvano::ScaleDecimalText(back, 6, read));
    EXPECT_EQ(read, typed) << "sent as " << taken.ToUtf8() << ", read back as " << back.ToUtf8();
    ASSERT_NE(m_page->m_pPolygonDlg, nullptr);
    m_page->m_pPolygonDlg->OnBnClickedCancel();
  }
}

// A choice the user did not make is sent as read; with nothing read NEXT names it. A typed value that
// would split the device line is refused by name. Both command sets.
TEST_F(PolyDetailTest, NextKeepsAnUnchosenChoiceAsReadAndRefusesASplittingValue) {
  for (BOOL bUp : {FALSE, TRUE}) {
    SCOPED_TRACE(bUp ? "numbered set" : "$-command set");
    // AddSettings appends, so the previous pass's entries are freed first; otherwise Control would
    // find the older ones by name.
    FreeParamInfoList(m_list);
    AddSettings({{0, L"Zone", CTRL_COMBO, {L"1", L"2", L"3"}},
                 {20, L"Extra", CTRL_EDIT, {}},
                 {21, L"Mode", CTRL_COMBO, {L"A", L"B"}}});
    POLYGON_INFO zone;
    zone.nIndex = 2;
    zone.strExtra[0] = L"5";
    zone.strExtra[1] = L"9";  // matches no option
    zone.nExtraType[0] = CTRL_EDIT;
    zone.nExtraType[1] = CTRL_COMBO;
    // Leaves only zone 02 listed in each pass.
    m_page->m_listPolygon.DeleteAllItems();
    ListZones({L"02"});
    CPolyDetailDlg* detail = Open(bUp, 1, zone, 1);
    // Mode's options carry 0 and 1, so "9" selects nothing and shows "-".
    EXPECT_EQ(Shown(detail, L"Mode"), CString(L"-"));
    ClickButton(detail, IDOK);
    EXPECT_EQ(detail->m_zone.strExtra[1], CString(L"9")) << "the value the user did not change";
    ASSERT_NE(m_page->m_pPolygonDlg, nullptr);
    m_page->m_pPolygonDlg->OnBnClickedCancel();

    // A new zone with nothing chosen: NEXT says which choice is missing and the dialog stays.
    detail = Open(bUp, 0, POLYGON_INFO(), 0);
    platform::ModalService& s = platform::ModalService::Instance();
    // Records is not cleared, so back() is the box from this click.
    s.ExpectMessageBox(IDOK);
    ClickButton(detail, IDOK);
    ASSERT_FALSE(s.Records().empty());
    EXPECT_NE(s.Records().back().text.Find(L"Mode"), -1);
    EXPECT_TRUE(detail->IsWindowVisible());

    Combo(detail, L"Mode")->SetCurSel(1);
    // Each set gets its own splitting character: ';' for the $-command set and '#' for the
    // numbered set.
    Control(detail, L"Extra")->SetWindowText(bUp ? L"1#2" : L"1;2");
    s.ExpectMessageBox(IDOK);
    ClickButton(detail, IDOK);
    ASSERT_FALSE(s.Records().empty());
    EXPECT_NE(s.Records().back().text.Find(L"Extra"), -1);
    EXPECT_TRUE(detail->IsWindowVisible());
    ClickButton(detail, IDCANCEL);
  }
}

// New zone options 1 to 5 minus the listed 01 and 03 leave 2, 4 and 5, offered in option order;
// the other settings start at their defaults.
TEST_F(PolyDetailTest, ANewZoneIsOfferedTheFreeNumbersAndDefaultsAndRefusesANumberInUse) {
  AddSettings({{0, L"Zone", CTRL_COMBO, {L"1", L"2", L"3", L"4", L"5"}},
               {12, L"Active", CTRL_COMBO, {L"Off", L"On"}, L"on"},
               {11, L"Name", CTRL_EDIT, {}, L"Area"}});
  ListZones({L"01", L"03"});
  POLYGON_INFO zone;
  zone.nIndex = 2;
  CPolyDetailDlg* detail = Open(FALSE, 0, zone, 1);
  CComboBox* number = Combo(detail, L"Zone");
  ASSERT_NE(number, nullptr);
  // Three entries, so listed numbers are left out of the combo, not merely disabled.
  ASSERT_EQ(number->GetCount(), 3);
  EXPECT_EQ(number->GetLBText(0), CString(L"2"));
  EXPECT_EQ(number->GetLBText(1), CString(L"4"));
  EXPECT_EQ(number->GetLBText(2), CString(L"5"));
  EXPECT_EQ(Shown(detail, L"Zone"), CString(L"2"));
  EXPECT_EQ(Shown(detail, L"Active"), CString(L"On")) << "the default, letter case ignored";
  EXPECT_EQ(Shown(detail, L"Name"), CString(L"Area"));

  // Zone 4 became listed meanwhile: NEXT refuses it and the dialog stays.
  number->SetCurSel(1);
  // Zone 04 is listed after the number was offered, so NEXT is expected to check the list again at
  // the click.
  m_page->m_listPolygon.InsertItem(2, L"04");
  platform::ModalService::Instance().ExpectMessageBox(IDOK);
  ClickButton(detail, IDOK);
  EXPECT_EQ(platform::ModalService::Instance().Records().back().text, CString(L"already exist index can not be added."));
  EXPECT_TRUE(detail->IsWindowVisible());
  ClickButton(detail, IDCANCEL);
  // CANCEL hides step 1 without showing the map.
  EXPECT_FALSE(detail->IsWindowVisible());
}

// An entry with only sub-group 0 filled and no polygon type gets no control, so NEXT has nothing
// to read and keeps every field passed to SetData.
TEST_F(PolyDetailTest, WithoutZoneSettingsNextLeavesTheZoneAsItWas) {
  auto* other = new PARAM_INFO();
  other->subGroups[0].strTag = L"item";
  other->subGroups[0].strName = L"Polygon";
  m_list.AddTail(other);
  POLYGON_INFO zone;
  zone.nIndex = 5;
  zone.strRole11 = L"Kept";
  CPolyDetailDlg* detail = Open(FALSE, 0, zone, 4);
  EXPECT_EQ(detail->ValueControl(other), nullptr);
  ClickButton(detail, IDOK);
  EXPECT_EQ(detail->m_zone.nIndex, 5);
  EXPECT_EQ(detail->m_zone.strRole11, CString(L"Kept"));
  m_page->m_pPolygonDlg->OnBnClickedCancel();
}

// NEXT opens the map, and elements of its page are clicked by id; their effects arrive later, so
// each step pumps messages until the effect shows or the wait runs out.
TEST_F(PolyDetailTest, PageElementsBoundByIdConfirmOrEndTheWizardWithoutSending) {
  AddSettings({{0, L"Zone", CTRL_COMBO, {L"1", L"2", L"3"}}, {12, L"Active", CTRL_COMBO, {L"Off", L"On"}}});
  POLYGON_INFO zone;
  zone.nIndex = 1;
  CPolyDetailDlg* detail = Open(FALSE, 0, zone, 0);
  ClickButton(detail, IDOK);
  CPolygonDialog* map = m_page->m_pPolygonDlg;
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->WaitForDocument(30000)) << "the polygon page loads";
  ASSERT_TRUE(map->IsWindowVisible());
  platform::ModalService& modal = platform::ModalService::Instance();

  // "BtnConfirm" only says so; the step stays.
  modal.ClearRecords();
  modal.ExpectMessageBox(IDOK);
  testsupport::ClickNewPageElement(*map, "BtnConfirm");
  // The click is handled later, so messages are pumped until its box is recorded.
  ASSERT_TRUE(platform::PumpUntil([&] { return !modal.Records().empty(); }, 30000));
  EXPECT_EQ(modal.Records()[0].text, CString(L"confirm ok"));
  EXPECT_TRUE(map->IsWindowVisible());

  // "ButtonOK" ends the wizard as CANCEL does: nothing is sent, step 1 goes with it.
  testsupport::ClickNewPageElement(*map, "ButtonOK");
  ASSERT_TRUE(platform::PumpUntil([&] { return !map->IsWindowVisible(); }, 30000));
  EXPECT_FALSE(detail->IsWindowVisible());
  EXPECT_EQ(Control(detail, L"Zone"), nullptr) << "step 1's controls are gone";
  // No zone was listed before, so a count of 0 shows ButtonOK wrote nothing.
  EXPECT_EQ(m_page->m_listPolygon.GetItemCount(), 0) << "no zone was written";
  // Only the BtnConfirm box from earlier.
  EXPECT_EQ(modal.Records().size(), 1u) << "nothing else was asked";
}

}  // namespace

namespace polydetaildlg_test {

// The controls are read by the reader of each command set: role 1 is the alarm choice of the
// $-command set and the first flag of the numbered-parameter set.
TEST_F(PolyDetailTest, EachCommandSetReadsTheControlsWithItsOwnReader) {
  AddSettings({{0, L"Zone", CTRL_COMBO, {L"1", L"2"}}, {1, L"In", CTRL_COMBO, {L"Off", L"On"}}});
  POLYGON_INFO zone;
  zone.nIndex = 1;
  ListZones({L"01"});
  CPolyDetailDlg* detail = Open(TRUE, 1, zone, 0);
  ASSERT_NE(Combo(detail, L"In"), nullptr) << "CreateControlsUp made the choice";
  Combo(detail, L"In")->SetCurSel(1);
  CString error;
  // ReadControlsUp fills bUpRole1 and leaves nRole1 at 0; ReadControls on the same combo then
  // writes nRole1, so the reader, not the control, picks the field.
  EXPECT_TRUE(detail->ReadControlsUp(error));
  EXPECT_EQ(detail->m_zone.bUpRole1, 1);
  EXPECT_EQ(detail->m_zone.nRole1, 0);
  EXPECT_TRUE(detail->ReadControls(error));
  EXPECT_EQ(detail->m_zone.nRole1, 1);
}

}  // namespace
