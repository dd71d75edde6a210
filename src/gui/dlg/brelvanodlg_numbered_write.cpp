// Writes of the numbered-parameter set: the settings page's SEND becomes PRG lines (a CMD line on a
// single-command page) built from the page's controls, at most 20 items a line, continued by the
// acknowledgements; the values sent wait in the write-back buffer until the last line is
// acknowledged. Also the assignment map (RMAP form), list entries, Gap/Group lines, the file-mode
// save, and the record writes of the geofence, BLE and polygon pages.
#include <algorithm>

#include "gui/dlg/bledlg.h"
#include "gui/dlg/blerecordcodec.h"
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/brelvanodlg_helpers.h"
#include "gui/dlg/geofencedlg.h"
#include "gui/dlg/messagewords.h"
#include "gui/dlg/settingdlg.h"
#include "gui/dlg/valuecheck.h"
#include "gui/dlg/valuecodec.h"
#include "platform/modal.h"
#include "platform/trace.h"

using brelvano::HasWindow;

namespace {
constexpr UINT kNumberedWriteReplyWatchdogMs = 500;
constexpr int kItemsPerLine = 20;
constexpr UINT kTextFillOption = 1008;
// The log line of a SEND while a zone is being written (%1 the zone), and its English form for a
// library without it.
constexpr UINT kTextZoneBeingWritten = 1080;
constexpr const wchar_t* kZoneBeingWrittenEnglish = L"Polygon zone %1 is being written: nothing was sent.";
constexpr int kNumberedWriteMaxListEntries = 300;
constexpr int kNumberedWriteMaxZonePoints = 100;

bool IsListPage(int type) { return type == 21 || type == 22 || type == 23; }

// A list page's function, told by the definition's own title whatever language the tab is shown in.
enum class ListFunction { kNone, kAdd, kGet, kRemove };
ListFunction ListPageFunction(const TAB_INFO& tab) {
  const CString& title = TabOwnTitle(tab);
  if (title.Find(L"Add") >= 0) return ListFunction::kAdd;
  if (title.Find(L"Get") >= 0) return ListFunction::kGet;
  if (title.Find(L"Remove") >= 0) return ListFunction::kRemove;
  return ListFunction::kNone;
}

// The entries of the device's list and of a Gap/Group page that a file session's page keeps.
constexpr int kKeptListEntries = 300;
constexpr int kKeptRecordEntries = 500;

CString NumberedWriteNumber2(int n) {
  CString s;
  s.Format(L"%02d", n);
  return s;
}

CString Hex2(int n) {
  CString s;
  s.Format(L"%02X", n);
  return s;
}

CWnd* LiveWnd(CWnd* pWnd) { return pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr ? pWnd : nullptr; }

// The text of a value control (the model's value without one).
CString ControlText(const PARAM_INFO* p) {
  CWnd* pWnd = LiveWnd(p->pValueWnd);
  return pWnd != nullptr ? pWnd->GetWindowText() : p->strValue;
}

BOOL IsChecked(CWnd* pWnd) {
  auto* pButton = dynamic_cast<CButton*>(LiveWnd(pWnd));
  return pButton != nullptr && pButton->GetCheck() == BST_CHECKED ? TRUE : FALSE;
}

int ComboSelection(const PARAM_INFO* p) {
  auto* pCombo = dynamic_cast<CComboBox*>(LiveWnd(p->pValueWnd));
  return pCombo != nullptr ? pCombo->GetCurSel() : CB_ERR;
}

CString ComboText(const PARAM_INFO* p, int sel) {
  auto* pCombo = dynamic_cast<CComboBox*>(LiveWnd(p->pValueWnd));
  return pCombo != nullptr && sel >= 0 ? pCombo->GetLBText(sel) : CString();
}

// A value that would split the device line.
bool BreaksLine(const CString& value) {
  return value.Find(L';') >= 0 || value.Find(L'\r') >= 0 || value.Find(L'\n') >= 0;
}

// The message that refuses the typed values of a page (outcome ends it), or an
// empty text when every value may go into a device line: no value may split the line, carry a
// character the device's character set lacks, or hold an alert id that is not a number.
template <typename NameOf>
CString RefusedTypedValue(const std::vector<PARAM_INFO*>& params, NameOf nameOf, brelvano::Outcome outcome) {
  for (const PARAM_INFO* p : params) {
    if (p == nullptr) continue;
    CString value;
    if (p->nCtrlType == CTRL_EDIT || p->nCtrlType == CTRL_PASSWD || p->nCtrlType == CTRL_IP ||
        p->nCtrlType == CTRL_EDIT_NUMBER || (p->nCtrlType == CTRL_EDIT_BUTTON && p->pExtraWnd != nullptr))
      value = ControlText(p);
    const CString refused = p->nCtrlType == CTRL_PASSWD ? brelvano::RefusePassword(value, L';', CString(), nameOf(p), outcome)
                                                        : brelvano::RefuseText(value, L';', CString(), nameOf(p), outcome);
    if (!refused.IsEmpty()) return refused;
    // A number typed goes out as typed: any other text ("0x1F", "12G4") is refused, not sent. One
    // the page does not show goes back as the device holds it: the user could not mend it.
    if (p->nCtrlType == CTRL_EDIT_NUMBER && LiveWnd(p->pValueWnd) != nullptr) {
      const CString number = brelvano::RefuseTypedNumber(value, nameOf(p), outcome);
      if (!number.IsEmpty()) return number;
    }
    if (p->nCtrlType == CTRL_EDIT_BUTTON && p->pExtraWnd != nullptr && value != p->strValue) {
      // A report map typed by hand: the hexadecimal number of the map's own width (its bytes as the
      // map writes them, or the value the device holds). The value the device gave, untouched, goes
      // back as it came, whatever its width.
      const CString why = brelvano::RefuseBitMap(value, p->nMax, p->strValue, nameOf(p), outcome);
      if (!why.IsEmpty()) return why;
    }
    if (p->nCtrlType == CTRL_ALERT_ID && LiveWnd(p->pExtraWnd) != nullptr) {
      const CString id = p->pExtraWnd->GetWindowText();
      if (!IsNumber(id))
        return brelvano::MessageWordWith(brelvano::kMsgAlertIdNotNumber, nameOf(p)) + outcome.Ending();
      // The line carries the alert number in two hexadecimal digits.
      long long n = 0;
      if (!brelvano::ScaleDecimalText(id, 0, n) || n < 0 || n > 255)
        return brelvano::MessageWordWith(brelvano::kMsgAlertIdNotByte, nameOf(p)) + outcome.Ending();
    }
  }
  return CString();
}

std::vector<PARAM_INFO*> ListParams(CPtrList* pList) {
  std::vector<PARAM_INFO*> out;
  if (pList == nullptr) return out;
  for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) out.push_back(static_cast<PARAM_INFO*>(pList->GetNext(pos)));
  return out;
}
}  // namespace

void CBrelvanoDlg::ClearListBuffer() { m_listBuffer.assign(100, LIST_BUFFER_ENTRY()); }

void CBrelvanoDlg::OnWriteNextTab() {
  // The lines of a tab write were composed whole when SEND was pressed: the write goes on to its
  // last line whatever page is shown meanwhile.
  if (m_session.Tab().MoreLines()) SendTabWriteLine();
}

void CBrelvanoDlg::SendTabWriteLine() {
  const CString line = m_session.Tab().NextLine();
  if (line.IsEmpty()) return;
  m_session.RearmWatchdog();
  EnableTabControl(FALSE);
  EnableSettingSendButton(FALSE);
  StartReplyWatchdog(kNumberedWriteReplyWatchdogMs);
  QueueCommand(line, TRUE);
}

void CBrelvanoDlg::EndTabWrite(const CString& why) {
  const CString text = CutTabWrite(why);
  if (!text.IsEmpty()) AddLogLine(text, LogSeverity::Failure);
}

CString CBrelvanoDlg::CutTabWrite(const CString& why) {
  const brelvano::TabCut cut = m_session.Tab().Cut(why);
  // The lines the device took are in it: the model takes their values.
  if (cut.apply) ApplyListBuffer(cut.tab, cut.applyUpTo);
  return cut.text;
}

BOOL CBrelvanoDlg::RefuseSendDuringTabWrite() {
  if (m_session.Zone().UnderWay()) {
    // The zone's answers are matched first: a page's acknowledgements would be offered to it.
    CString text = m_language.LoadString(kTextZoneBeingWritten);
    if (text.IsEmpty() || text == kLanguageErrorText) text = kZoneBeingWrittenEnglish;
    CString zone;
    zone.Format(L"%d", m_session.Zone().Zone());
    text.Replace(L"%1", zone);
    AddLogLine(text, TRUE);
    return TRUE;
  }
  if (!TabWriteUnderWay()) return FALSE;
  CString text;
  text.Format(L"The write of tab %d (%s) is still under way: nothing was sent.", m_session.Tab().Tab() + 1,
              m_session.Tab().Title().GetString());
  AddLogLine(text, TRUE);
  return TRUE;
}

void CBrelvanoDlg::OnWriteNextPoints() {
  if (m_session.Zone().MoreLines()) SendZonePoints();
}

void CBrelvanoDlg::ApplyZoneWriteUnderWay(bool underWay) {
  if (!underWay) m_zoneWriteLock.Release();
  else if (!m_zoneWriteLock.IsHeld()) m_zoneWriteLock = TakeTabLock(L"zone write");
}

LRESULT CBrelvanoDlg::OnWriteCurrentTab(WPARAM wParam, LPARAM lParam) {
  auto* pList = reinterpret_cast<CPtrList*>(wParam);
  auto* pTab = reinterpret_cast<TAB_INFO*>(lParam);
  m_session.RearmWatchdog();
  if (pList == nullptr || pTab == nullptr) return 0;
  // A SEND always starts a new write (the write-next timer sends the lines composed here).
  m_session.Tab().End();
  if (IsListPage(pTab->nType)) {
    WriteListEntries(pList, pTab);
    return 0;
  }
  if (pTab->nType == TAB_TYPE_GAP_GROUP) {
    WriteGapGroupId(pList, pTab);
    return 0;
  }
  const std::vector<PARAM_INFO*> params = ListParams(pList);
  const bool commandPage = pTab->nType == TAB_TYPE_COMMAND;
  const BOOL bJson = m_deviceInfo.bJsonParam;

  // Every value is checked before the first line goes out.
  const CString refused =
      RefusedTypedValue(params, [this](const PARAM_INFO* p) { return Translate(p->strName); }, brelvano::kNothingSent);
  if (!refused.IsEmpty()) {
    AfxMessageBox(refused, MB_OK);
    return 0;
  }

  int nTab = m_nCurTab;
  for (int t = 0; m_pParamLists != nullptr && t < m_nTabCount && t < kMaxTabs; ++t) {
    if (&m_pParamLists[t] == pList) nTab = t;
  }
  CString head;
  int count = static_cast<int>(params.size());
  if (commandPage) {
    head = L"CMD;" + m_defHeader.strI;
    if (params.empty() || params[0] == nullptr || params[0]->nCtrlType != CTRL_COMBO) {
      AddLogLine(L"This command page has no command list: nothing was sent.", TRUE);
      return 0;
    }
    count = 1;
  } else {
    head = L"PRG;" + m_defHeader.strI + L";" + NumberedWriteNumber2(pTab->nTabId);
  }
  ClearListBuffer();
  m_listBuffer.resize(std::max<size_t>(static_cast<size_t>(count), m_listBuffer.size()));
  // Every line of the write is composed now, from the page as it is when SEND is pressed.
  std::vector<CString> lines;
  std::vector<int> starts{0};
  CString line = L"AT^" + head;
  bool lineHasItems = false;
  for (int i = 0; i < count; ++i) {
    PARAM_INFO* p = params[static_cast<size_t>(i)];
    if (p == nullptr) continue;
    LIST_BUFFER_ENTRY& entry = m_listBuffer[static_cast<size_t>(i)];
    entry.nKind = p->nCtrlType;
    if (commandPage) {
      // The command of the selected entry, then its argument when the page asks for one.
      entry.nKind = 5;  // nothing of a command is applied to the model
      // The option the entry stands for decides, whatever language its text is shown in.
      const int option = CSettingDialog::SelectedOption(p);
      const CString none = brelvano::RefuseListEntry(option, p->nOptions, Translate(p->strName));
      if (!none.IsEmpty()) {
        AddLogLine(none, TRUE);
        return 0;
      }
      line += L";";
      if (p->pOptions[option].strCmdId.IsEmpty()) {
        AddLogLine(brelvano::MessageWordText(brelvano::kMsgEntryHasNoCommand) + L": " +
                       brelvano::MessageWordText(brelvano::kMsgNothingSent),
                   TRUE);
        return 0;
      }
      const CString id = p->pOptions[option].strCmdId;
      line += bJson ? id.Left(2) + L";" + id.Mid(2) : id;
      CEdit* pArg = HasWindow(m_pSettingDlg) ? m_pSettingDlg->m_pCmdEdit : nullptr;
      if (pArg != nullptr && pArg->GetSafeHwnd() != nullptr && pArg->IsWindowVisible()) {
        const CString argument = pArg->GetWindowText();
        if (argument.IsEmpty()) {
          AfxMessageBox(m_language.LoadString(kTextFillOption), MB_OK);
          return 0;
        }
        if (BreaksLine(argument)) {
          AfxMessageBox(brelvano::MessageWordText(brelvano::kMsgCommandOptionBreaks) + L": " +
                            brelvano::MessageWordText(brelvano::kMsgNothingSent),
                        MB_OK);
          return 0;
        }
        CString lost;
        if (!brelvano::DeviceCanCarry(argument, &lost)) {
          AfxMessageBox(brelvano::UncarriedTextMessage(brelvano::MessageWordText(brelvano::kMsgCommandOption), lost,
                                                       brelvano::kNothingSent), MB_OK);
          return 0;
        }
        line += L";" + argument;
      }
      break;
    }
    CString value;
    bool written = true;
    switch (p->nCtrlType) {
      case CTRL_COMBO: {
        const int sel = ComboSelection(p);
        if (sel < 0) {
          written = false;
          entry.nKind = 5;
          break;
        }
        if (bJson) {
          // A selection that stands for no option of the list is refused, never left out unsaid.
          const int option = CSettingDialog::SelectedOption(p);
          const CString none = brelvano::RefuseListEntry(option, p->nOptions, Translate(p->strName));
          if (!none.IsEmpty()) {
            AfxMessageBox(none, MB_OK);
            return 0;
          }
          value = brelvano::ComboChoiceToDevice(*p, option, brelvano::ComboForm::kLabel);
          entry.strValue = brelvano::EncodeComboChoice(*p, option, brelvano::ComboForm::kLabel);
        } else {
          value = NumberedWriteNumber2(sel);
          entry.strValue = value;
        }
        break;
      }
      case CTRL_PASSWD:
        // A password is never read from the device: an empty one is not the device's, and the
        // device keeps its own when nothing is typed.
        value = ControlText(p);
        if (value.IsEmpty()) {
          written = false;
          entry.nKind = 5;
          break;
        }
        entry.strValue = value;
        break;
      case CTRL_EDIT:
      case CTRL_IP:
        value = ControlText(p);
        entry.strValue = value;
        break;
      case CTRL_EDIT_NUMBER:
        // A decimal typed in any locale goes out as the number typed.
        value = brelvano::TypedDecimal(ControlText(p));
        entry.strValue = value;
        break;
      case CTRL_ANY:
        entry.nKind = 5;
        if (p->bReserve) value = L"0";
        else written = false;
        break;
      case CTRL_ALERT_ID: {
        const BOOL bChecked = IsChecked(p->pValueWnd);
        value = bChecked ? L"01" : L"00";
        entry.strValue = value;
        if (CWnd* pExtra = LiveWnd(p->pExtraWnd)) {
          const int id = TextToInt(pExtra->GetWindowText());
          value += Hex2(id);
          entry.strValue2 = brelvano::EncodeAlertNumber(id, bJson);
        } else {
          value += L"00";
        }
        break;
      }
      case CTRL_S_ASSIGN:
      case CTRL_M_ASSIGN:
      case CTRL_L_ASSIGN:
        value = IntToPaddedText(p->assign.nNo, 2);
        entry.strValue = IsChecked(p->pValueWnd) ? L"1" : L"0";
        break;
      case CTRL_EDIT_BUTTON:
        if (p->pExtraWnd != nullptr) {
          value = ControlText(p);
          entry.strValue = value;
        } else {
          written = false;
          entry.nKind = 5;
        }
        break;
      default:
        written = false;
        break;
    }
    if (written) {
      line += L";" + NumberedWriteNumber2(p->nId) + L"#" + value;
      lineHasItems = true;
    }
    if (i + 1 < count && (i + 1) % kItemsPerLine == 0 && lineHasItems) {
      // A page of 20 parameters closes a line.
      lines.push_back(line);
      starts.push_back(i + 1);
      line = L"AT^" + head;
      lineHasItems = false;
    }
  }
  // A last line with no item writes nothing (the first line always goes out).
  if (lines.empty() || lineHasItems) lines.push_back(line);
  const CString title = nTab >= 0 && nTab < kMaxTabs ? m_tabInfo[nTab].strTitle : CString();
  m_session.Tab().Begin(nTab, title, std::move(lines), std::move(starts), !commandPage);
  SendTabWriteLine();
  return 0;
}

LRESULT CBrelvanoDlg::OnWriteGroup(WPARAM wParam, LPARAM lParam) {
  auto* pList = reinterpret_cast<CPtrList*>(wParam);
  auto* pTab = reinterpret_cast<TAB_INFO*>(lParam);
  if (pList == nullptr || pTab == nullptr) return 0;
  const std::vector<PARAM_INFO*> params = ListParams(pList);
  // The checks of a write to the device: a value saved here goes into a device line later (a text
  // profile), so nothing is stored that a SEND would refuse.
  const CString refused =
      RefusedTypedValue(params, [this](const PARAM_INFO* p) { return Translate(p->strName); }, brelvano::kNothingSaved);
  if (!refused.IsEmpty()) {
    AddLogLine(refused, TRUE);
    return 0;
  }
  // A list or Gap/Group page's entries go among those the page keeps for the profile.
  for (int t = 0; m_pParamLists != nullptr && t < m_nTabCount && t < kMaxTabs; ++t) {
    if (&m_pParamLists[t] != pList || (!IsListPage(pTab->nType) && pTab->nType != TAB_TYPE_GAP_GROUP)) continue;
    const CString why = KeepSavedPageEntries(pList, *pTab, t);
    if (!why.IsEmpty()) {
      AddLogLine(why + L": " + brelvano::MessageWordText(brelvano::kMsgNothingSaved), TRUE);
      return 0;
    }
  }
  for (PARAM_INFO* p : params) {
    if (p == nullptr) continue;
    // A value the user changed is the user's, an emptied one too.
    const CString before = p->strValue;
    StoreSavedValue(p, pTab);
    if (p->strValue != before) p->bValueGiven = TRUE;
  }
  AddLogLine(L"Save Success", TRUE);
  return 0;
}

void CBrelvanoDlg::StoreSavedValue(PARAM_INFO* p, const TAB_INFO* pTab) {
  switch (p->nCtrlType) {
    case CTRL_COMBO: {
      if (pTab->nType == TAB_TYPE_COMMAND) break;
      // The stored form the page, the profiles and the device lines read back.
      const int option = CSettingDialog::SelectedOption(p);
      if (option < 0) break;
      p->strValue = brelvano::EncodeComboChoice(*p, option, brelvano::StoredComboForm(m_bUpProtocol != 0, m_deviceInfo.bJsonParam != 0));
      break;
    }
    case CTRL_EDIT:
    case CTRL_PASSWD:
    case CTRL_IP:
      p->strValue = ControlText(p);
      break;
    case CTRL_EDIT_NUMBER:
      p->strValue = brelvano::TypedDecimal(ControlText(p));
      break;
    case CTRL_ALERT_ID:
      p->strValue = IsChecked(p->pValueWnd) ? L"01" : L"00";
      if (CWnd* pExtra = LiveWnd(p->pExtraWnd))
        p->strAlertId = brelvano::EncodeAlertNumber(TextToInt(pExtra->GetWindowText()), m_deviceInfo.bJsonParam != 0);
      break;
    case CTRL_EDIT_BUTTON:
      if (p->pExtraWnd != nullptr) p->strValue = ControlText(p);
      break;
    case CTRL_S_ASSIGN:
    case CTRL_M_ASSIGN:
    case CTRL_L_ASSIGN:
      // The tick, as the device's acknowledgement stores it after a SEND.
      if (LiveWnd(p->pValueWnd) != nullptr) p->strValue = IsChecked(p->pValueWnd) ? L"1" : L"0";
      break;
    default:
      break;
  }
}

CString CBrelvanoDlg::WriteRmapTab(CPtrList* pList, TAB_INFO* pTab) {
  if (pTab == nullptr) return CString();
  CString bits;
  for (const PARAM_INFO* p : ListParams(pList)) {
    if (p == nullptr) continue;
    const int v = m_bTextProfileSaving ? TextToInt(p->strValue) : IsChecked(p->pValueWnd);
    CString digit;
    digit.Format(L"%d", v);
    bits += digit;
  }
  CString hex;
  for (unsigned char b : BinaryTextToBytes(bits)) hex += Hex2(b);
  if (hex.IsEmpty()) hex = L"0";
  const CString m1 = pTab->strMapId.Left(2);
  const CString m2 = pTab->strMapId.Mid(2);
  if (m_bTextProfileSaving) return L"RMAP,PRG;;" + m1 + L";" + m2 + L"#" + hex;
  const CString line = L"AT^PRG;" + m_defHeader.strI + L";" + m1 + L";" + m2 + L"#" + hex;
  EnableTabControl(FALSE);
  m_session.RearmWatchdog();
  StartReplyWatchdog(kNumberedWriteReplyWatchdogMs);
  QueueCommand(line, TRUE);
  if (m_hCommandAckEvent != nullptr) {
    ResetEvent(m_hCommandAckEvent);
    WaitForReply(m_hCommandAckEvent);
  }
  return line;
}

void CBrelvanoDlg::WriteListEntries(CPtrList* pList, TAB_INFO* pTab) {
  const ListFunction function = ListPageFunction(*pTab);
  const bool add = function == ListFunction::kAdd;
  const bool get = function == ListFunction::kGet;
  if (function == ListFunction::kNone) {
    TRACE(L"list page \"%s\": no function in its title\n", TabOwnTitle(*pTab).GetString());
    return;
  }
  // The list codes address entries 1..300.
  const int limit = std::min(std::max(m_deviceInfo.nDMax, 0), kNumberedWriteMaxListEntries);
  auto codeOf = [&](int n, int firstCode) { return n < 100 ? firstCode : (n < 200 ? 38 : 39); };
  auto refuse = [&]() {
    AddLogLine(L"NOT INVALID", TRUE);
  };
  auto* pLines = new CStringList();
  CString items[3];  // codes 18, 38, 39
  int current = -1;
  bool entryTaken = false;
  int position = 0;
  for (PARAM_INFO* p : ListParams(pList)) {
    const int i = position++;
    if (p == nullptr || (p->nCtrlType != CTRL_EDIT && p->nCtrlType != CTRL_EDIT_NUMBER)) continue;
    const CString text = ControlText(p);
    p->strValue = text;
    if (add && i % 2 == 1) {
      // The entry's data, after the entry number it belongs to.
      if (!entryTaken || text.IsEmpty()) continue;
      // A '#' is the entry's own (a USSD code "*100#"): the reader takes the item's value from its
      // first '#' on. A ';' or a line break would cut the line.
      if (BreaksLine(text)) {
        AfxMessageBox(brelvano::RefusalMessage(Translate(p->strName), brelvano::Words(brelvano::kMsgHoldsOrLineBreak, {L"';'"})),
                      MB_OK);
        delete pLines;
        return;
      }
      // A letter the device's character set lacks would stop the line at the transmitter, and the
      // list write would wait for an answer that never comes.
      CString lost;
      if (!brelvano::DeviceCanCarry(text, &lost)) {
        AfxMessageBox(brelvano::UncarriedTextMessage(Translate(p->strName), lost, brelvano::kNothingSent), MB_OK);
        delete pLines;
        return;
      }
      items[current] += L"#" + text;
      continue;
    }
    if (text.IsEmpty() || !IsNumber(text)) {
      entryTaken = false;
      // An Add page's entry left empty (or not a number) is skipped; on Get and Remove pages every
      // edit is an entry number, and one that is empty or not a number sends nothing at all.
      if (add) continue;
      refuse();
      delete pLines;
      return;
    }
    const int n = TextToInt(text) - 1;
    if (n < 0 || n >= limit) {
      refuse();
      delete pLines;
      return;
    }
    const int code = codeOf(n, add ? 18 : pTab->nTabId);
    const CString index = NumberedWriteNumber2(n % 100);
    if (add) {
      current = n < 100 ? 0 : (n < 200 ? 1 : 2);
      items[current] += L";" + index;
      entryTaken = true;
    } else if (get) {
      pLines->AddTail(L"AT^REQ;" + m_defHeader.strI + L";" + NumberedWriteNumber2(code) + L";" + index);
    } else {
      pLines->AddTail(L"AT^PRG;" + m_defHeader.strI + L";" + NumberedWriteNumber2(code) + L";" + index + L"#0000000000000000");
    }
  }
  if (add) {
    const int codes[3] = {18, 38, 39};
    for (int k = 0; k < 3; ++k) {
      if (!items[k].IsEmpty()) pLines->AddTail(L"AT^PRG;" + m_defHeader.strI + L";" + NumberedWriteNumber2(codes[k]) + items[k]);
    }
  }
  SendCommandListAndWait(pLines, TRUE);
}

void CBrelvanoDlg::WriteGapGroupId(CPtrList* pList, TAB_INFO* pTab) {
  (void)pTab;
  int g = 0;
  std::vector<std::pair<int, CString>> triples;
  BOOL bValue = FALSE;
  const CString refused = GapGroupPageItems(pList, g, triples, bValue);
  if (!refused.IsEmpty()) {
    const CString said = refused + L": " + brelvano::MessageWordText(brelvano::kMsgNothingSent);
    if (bValue) AfxMessageBox(said, MB_OK);
    else AddLogLine(said, TRUE);
    return;
  }
  CString items;
  for (const auto& [nn, hex] : triples) items += L";" + NumberedWriteNumber2(nn) + L"#" + hex;
  const int code = 45 + (g - 1) / 10;
  QueueCommand(L"AT^PRG;" + m_defHeader.strI + L";" + NumberedWriteNumber2(code) + items, TRUE);
}

CString CBrelvanoDlg::GapGroupPageItems(CPtrList* pList, int& nGroup, std::vector<std::pair<int, CString>>& items,
                                        BOOL& bValue) {
  int g = 0;
  bool haveGroup = false;
  int idx = 0;
  CString triple;
  int inTriple = 0;
  bool incomplete = false;
  items.clear();
  bValue = FALSE;
  for (const PARAM_INFO* p : ListParams(pList)) {
    if (p == nullptr) continue;
    // The group and the gaps are known by the definition's own names, not as the interface shows them.
    if (p->nCtrlType == CTRL_COMBO && ParamOwnName(*p) == L"Group ID") {
      const int sel = ComboSelection(p);
      g = TextToInt(sel >= 0 ? ComboText(p, sel) : p->strValue);
      haveGroup = true;
      continue;
    }
    if (p->nCtrlType != CTRL_EDIT && p->nCtrlType != CTRL_PASSWD && p->nCtrlType != CTRL_EDIT_NUMBER) continue;
    CString t = ControlText(p);
    if (t.IsEmpty()) {
      t = L"0";
      incomplete = true;
    }
    // Coordinates in millionths of a degree; a gap as it stands.
    const bool isGap = ParamOwnName(*p).Find(L"Gap") >= 0;
    const CString refused = brelvano::RefuseGapGroupValue(t, ParamOwnName(*p), Translate(p->strName), nullptr);
    if (!refused.IsEmpty()) {
      bValue = TRUE;
      return refused;
    }
    triple += ScaledTextToSignedHex(brelvano::TypedDecimal(t), isGap ? 0 : 6, 8);
    if (++inTriple == 3) {
      // A triple with an empty value is left out; the next keeps its own element number.
      if (!incomplete) items.emplace_back(((g - 1) % 10) * 10 + idx, triple);
      ++idx;
      triple.Empty();
      inTriple = 0;
      incomplete = false;
    }
  }
  if (!haveGroup || g < 1 || g > 50) return L"Group ID must be 1 to 50";
  nGroup = g;
  return CString();
}

CString CBrelvanoDlg::KeepSavedPageEntries(CPtrList* pList, const TAB_INFO& tab, int nTab) {
  const bool gapGroup = tab.nType == TAB_TYPE_GAP_GROUP;
  // Of the list pages only those of type 21 keep entries (the profiles carry theirs); a Get page
  // asks the device for entries and changes none.
  const ListFunction function = tab.nType == 21 ? ListPageFunction(tab) : ListFunction::kNone;
  if (!gapGroup && (function == ListFunction::kNone || function == ListFunction::kGet)) return CString();
  const std::vector<CString>* before = KeptEntries(nTab, gapGroup ? kKeptRecordEntries : kKeptListEntries);
  if (before == nullptr) return CString();
  std::vector<CString> kept = *before;
  std::vector<int> removed;  // a Remove page's entries
  if (gapGroup) {
    int g = 0;
    std::vector<std::pair<int, CString>> triples;
    BOOL bValue = FALSE;
    const CString refused = GapGroupPageItems(pList, g, triples, bValue);
    if (!refused.IsEmpty()) return refused;
    // The group's ten element numbers within the code of its hundred, from the page's own code.
    for (const auto& [nn, hex] : triples) {
      const int at = ((g - 1) / 10) * 100 + nn;
      if (nn >= 0 && nn < 100 && at < kKeptRecordEntries) kept[static_cast<size_t>(at)] = hex;
    }
  } else {
    const bool add = function == ListFunction::kAdd;
    int n = -1;
    int position = 0;
    for (const PARAM_INFO* p : ListParams(pList)) {
      const int i = position++;
      if (p == nullptr || (p->nCtrlType != CTRL_EDIT && p->nCtrlType != CTRL_EDIT_NUMBER)) continue;
      const CString text = ControlText(p);
      if (add && i % 2 == 1) {
        // The entry's data, after the entry number it belongs to; without data the entry stays.
        if (n >= 0 && !text.IsEmpty()) kept[static_cast<size_t>(n)] = text;
        continue;
      }
      n = -1;
      // As the page's SEND: an Add page skips an entry number left empty; on a Remove page every
      // edit is an entry number.
      if (add && text.IsEmpty()) continue;
      const int number = IsNumber(text) ? TextToInt(text) : 0;
      if (number < 1 || number > kKeptListEntries) {
        CString why;
        why.Format(L"The value of \"%s\" is no entry number from 1 to %d", Translate(p->strName).GetString(), kKeptListEntries);
        return why;
      }
      n = number - 1;
      if (!add) removed.push_back(n);
    }
  }
  for (const int r : removed) kept[static_cast<size_t>(r)].Empty();
  m_keptPageEntries[nTab] = std::move(kept);
  // The device holds one list, kept by whichever of its pages a profile gave the entries to: a
  // removed entry goes from each.
  for (int t = 0; t < m_nTabCount && t < kMaxTabs; ++t) {
    const auto other = m_keptPageEntries.find(t);
    if (t == nTab || m_tabInfo[t].nType != 21 || other == m_keptPageEntries.end() ||
        other->second.size() != static_cast<size_t>(kKeptListEntries))
      continue;
    for (const int r : removed) other->second[static_cast<size_t>(r)].Empty();
  }
  return CString();
}

// ---- Record writes ----

LRESULT CBrelvanoDlg::OnSendGeofenceRecord(WPARAM wParam, LPARAM lParam) {
  const auto* pText = reinterpret_cast<const CString*>(lParam);
  if (pText == nullptr) return 0;
  // wParam, when given, gets the line as it went out.
  auto* pLine = reinterpret_cast<CString*>(wParam);
  if (!m_bUpProtocol) {
    QueueTabCommand(*pText);
    if (pLine != nullptr) *pLine = m_strLastCommand;
    // Nothing waits for the acknowledgement, but without it the user is told the line was not taken;
    // the acknowledgement stores the values of this line, whatever was composed since.
    AwaitRecordLine(DeviceStep::GeofenceWrite, m_strLastCommand, ComposedRequest());
    return 1;
  }
  const int number = TextToInt(GetField(*pText, 1, L'#'));
  const CString values = GetField(*pText, 2, L'#');
  int code = 0;
  int index = 0;
  if (!GeofenceCodeIndex(number, &code, &index)) {
    AddLogLine(brelvano::MessageWordWith(brelvano::kMsgGeofenceNoPlace,
                                         {brelvano::NumberPart(number), brelvano::NumberPart(1055)}) +
                   L": " + brelvano::MessageWordText(brelvano::kMsgNothingSent),
               TRUE);
    return 0;
  }
  m_strLastCommand = L"AT^PRG;" + m_defHeader.strI + L";" + NumberedWriteNumber2(code) + L";" + NumberedWriteNumber2(index) + L"#" + values + L"\r";
  // The device's answer names no code: it is the geofence write's only while the geofence tab is
  // the one shown, so the write holds the strip until that answer or its deadline.
  AwaitRecordLine(DeviceStep::GeofenceWrite, m_strLastCommand);
  QueueCommand(m_strLastCommand, FALSE);
  if (pLine != nullptr) *pLine = m_strLastCommand;
  return 1;
}

LRESULT CBrelvanoDlg::OnSendBleRecord(WPARAM wParam, LPARAM lParam) {
  const auto* pText = reinterpret_cast<const CString*>(lParam);
  if (pText == nullptr) return 0;
  // wParam, when given, gets the line as it went out.
  auto* pLine = reinterpret_cast<CString*>(wParam);
  if (!m_bUpProtocol) {
    // The $-command set has no BLE record command: the text would go out under the header of
    // whatever tab the last command was for.
    AddLogLine(CBleDialog::kNoBleWriteText, TRUE);
    return 0;
  }
  const int slot = TextToInt(GetField(*pText, 1, L'#'));
  // The page's text ends in its own carriage return; the write line gets exactly one.
  CString values = GetField(*pText, 2, L'#');
  values.Remove(L'\r');
  values.Remove(L'\n');
  // Element n is slot n + 1 for every usable slot, three digits from slot 101 on, as the read
  // asks for it.
  if (slot < 1 || slot > std::min(g_nBleCount, kBleSlots)) {
    CString line;
    line.Format(L"BLE record %d has no place in the device: nothing was sent.", slot);
    AddLogLine(line, TRUE);
    return 0;
  }
  m_strLastCommand = L"AT^PRG;" + m_defHeader.strI + L";41;" + NumberedWriteNumber2(slot - 1) + L"#" + values + L"\r";
  // Its answer is the BLE write's only while the BLE tab is the one shown: the write holds the strip.
  AwaitRecordLine(DeviceStep::BleWrite, m_strLastCommand);
  QueueCommand(m_strLastCommand, FALSE);
  if (pLine != nullptr) *pLine = m_strLastCommand;
  return 1;
}

LRESULT CBrelvanoDlg::OnWritePolygonZone(WPARAM wParam, LPARAM) {
  const auto* pZone = reinterpret_cast<const POLYGON_INFO*>(wParam);
  if (pZone == nullptr) return 0;
  if (pZone->nIndex < 1 || pZone->nIndex > 30) {
    CString line;
    line.Format(L"Zone %d has no place in the device (1 to 30): nothing was sent.", pZone->nIndex);
    AddLogLine(line, TRUE);
    m_session.Zone().Abandon();
    return 0;
  }
  const CString line = L"AT^PRG;" + m_defHeader.strI + L";53;" + NumberedWriteNumber2(pZone->nIndex - 1) + L"#" + EncodeZoneValue(*pZone);
  m_session.Zone().RecordOut(line, pZone->nIndex);
  // The record's answer is awaited until its deadline, like every line of the write.
  m_session.RearmWatchdog();
  StartReplyWatchdog(kNumberedWriteReplyWatchdogMs);
  QueueCommand(line, TRUE);
  return 0;
}

LRESULT CBrelvanoDlg::OnWritePolygonPoints(WPARAM wParam, LPARAM lParam) {
  const auto* pZone = reinterpret_cast<const POLYGON_INFO*>(wParam);
  const auto* pText = reinterpret_cast<const CString*>(lParam);
  if (pZone == nullptr || pText == nullptr) return 0;
  if (pZone->nIndex < 1 || pZone->nIndex > 30 || pZone->nPointCount > kNumberedWriteMaxZonePoints) {
    CString line;
    line.Format(L"Zone %d with %d points has no place in the device (zones 1 to 30, 100 points): nothing was sent.",
                pZone->nIndex, pZone->nPointCount);
    AddLogLine(line, TRUE);
    return 0;
  }
  m_session.Zone().Begin(pZone->nIndex, ZonePointLines(*pZone, *pText));
  SendZonePoints();
  return 0;
}

std::vector<CString> CBrelvanoDlg::ZonePointLines(const POLYGON_INFO& zone, const CString& strPoints) const {
  const CString head = L"AT^PRG;" + m_defHeader.strI + L";" + NumberedWriteNumber2(zone.nIndex + 59);
  std::vector<CString> lines;
  CString line = head;
  const int count = zone.nPointCount;
  for (int k = 0; k < count; ++k) {
    const CString lng = GetField(strPoints, 2 * k + 1, L'@');
    const CString lat = GetField(strPoints, 2 * k + 2, L'@');
    line += EncodePointItem(k, lat, lng);
    if (k < count - 1 && (k + 1) % kItemsPerLine == 0) {
      lines.push_back(line);
      line = head;
    }
  }
  lines.push_back(line);
  return lines;
}

void CBrelvanoDlg::SendZonePoints() {
  const CString line = m_session.Zone().NextPoints();
  if (line.IsEmpty()) return;
  m_session.RearmWatchdog();
  StartReplyWatchdog(kNumberedWriteReplyWatchdogMs);
  QueueCommand(line, TRUE);
}

// ---- Record coders on this definition ----

CString CBrelvanoDlg::BuildPrgValueLines(GEOFENCE_INFO rec) { return ::BuildPrgValueLines(rec, m_bUpProtocol); }

CString CBrelvanoDlg::BuildBlePrgValueLines(BLE_INFO rec) { return ::BuildBlePrgValueLines(rec, m_bUpProtocol); }

BOOL CBrelvanoDlg::DecodeGeofenceExtraValues(CString values, GEOFENCE_INFO* pRec) {
  return ::DecodeGeofenceExtraValues(NumberedDefinition(), values, pRec);
}

BOOL CBrelvanoDlg::DecodeBleValues(CString values, BLE_INFO* pRec) {
  return ::DecodeBleValues(NumberedDefinition(), values, pRec);
}

void CBrelvanoDlg::DecodePolygonExtraValues(CString code, int nZone, CString values) {
  if (m_pPolygonTable == nullptr || nZone < 0 || nZone >= m_nPolygonMax) return;
  ::DecodePolygonExtraValues(NumberedDefinition(), code, m_pPolygonTable[nZone], values);
}

CString CBrelvanoDlg::RowValuesToHex(CString code) { return ::RowValuesToHex(NumberedDefinition(), code); }

BOOL CBrelvanoDlg::FindEnableValue(int code, CString id) { return ::FindEnableValue(NumberedDefinition(), code, id); }

CString CBrelvanoDlg::FindRowValue(CString code, int n) { return ::FindRowValue(NumberedDefinition(), code, n); }
