// CBrelvanoDlg: the $-reply parser and the status chain. Lines that carry "$PVR;" and a keyword
// field start the next step of the session: the ready reply, the identity reply, the definition
// download start lines, the login result, diagnosis data and the answers of the status sections,
// which request the next section until the device variant's local definition file is loaded.
#include <algorithm>
#include <cstring>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/geofencedlg.h"
#include "platform/codepage.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/trace.h"
#include "reference/default/appregsettings.h"

namespace {
// Texts of the language library.
constexpr UINT kTextWrongPassword = 1025;
constexpr UINT kTextInvalidPassword = 1026;
// Registry values of the "Language" setting that have a local definition file.
constexpr int kLanguageEnglish = 9;
constexpr int kRepliesLanguagePortuguese = 22;
// Timer periods.
constexpr UINT kAdpPollMs = 1000;
// The status chain's time for each section's answer: a device that stops answering ends the
// session with the time-out message instead of leaving the window busy.
// Bytes of one definition packet.

CString RepliesField(const CString& line, int n) { return GUI_Base::GetField(line, n, L';'); }
CString FieldKeepLF(const CString& line, int n) { return GUI_Base::GetField(line, n, L';', TRUE); }
}  // namespace

DIAG_INFO CBrelvanoDlg::BuildDiagInfo(const CString& strLine) {
  DIAG_INFO diag;
  diag.bInitial = 0;
  const int fields = CountFields(strLine, L';');
  if (fields != 4 && fields != 5 && fields != 9) return diag;  // states stay -1, flags 0
  diag.nGpsState = _wtoi(RepliesField(strLine, 3));
  diag.nNetworkState = _wtoi(RepliesField(strLine, 4));
  if (fields >= 5) {
    diag.bHasExtra = 1;
    diag.strIButtonId = RepliesField(strLine, 5);
    diag.bShowIButton = 1;
  }
  if (fields == 9) {
    diag.strOdoPulse = RepliesField(strLine, 6);
    diag.strDistance = RepliesField(strLine, 7);
    diag.strRpmPulse = RepliesField(strLine, 8);
    diag.strRpm = RepliesField(strLine, 9);
    diag.bShowOdo = 1;
    diag.bShowRpm = 1;
  }
  return diag;
}

void CBrelvanoDlg::RequestStatusSection(int nCode) {
  const wchar_t* request = nullptr;
  switch (nCode) {
    case 0: request = L"$PVRNTW"; break;
    case 1: request = L"$PVRRPT"; break;
    case 2: request = L"$PVREVT"; break;
    case 3: request = L"$PVRGSM"; break;
    case 4: request = L"$PVRSVC"; break;
    case 8: request = L"$PVRADP"; break;
    case 9: request = L"$GetMSen;850000"; break;
    case 16: request = L"$GetMVolt;850000"; break;
    default: return;
  }
  const CString sent = (m_bAtPrefix ? CString(L"AT^") : CString()) + request;
  QueueCommand(sent + L"\r");
  // The step's deadline waits for the answer; the ADP poll bounds the last step itself (it loads
  // the local definition when no answer comes).
  KillTimer(TIMER_SESSION_WATCHDOG);
  if (nCode != 8) AwaitDeviceStep(DeviceStep::StatusSection, sent);
  else EndAwaitedStep(DeviceStep::StatusSection);
  m_session.StatusSectionRequested(nCode);
  if (nCode == 8) SetTimer(TIMER_ADP_POLL, kAdpPollMs);
  LockUI(TRUE);
}

void CBrelvanoDlg::OnGetMVoltReply(const CString& strLine) {
  (void)strLine;
  RequestStatusSection(9);
}

void CBrelvanoDlg::OnGetMSenReply(const CString& strLine) {
  (void)strLine;
  if (m_bTranslateNames) {
    EndAwaitedStep(DeviceStep::StatusSection);
    LockUI(FALSE);
    LoadXmlDefinition(m_strModuleDir + L"BrelvanoParam.xml");
  } else {
    RequestStatusSection(8);
  }
}

BOOL CBrelvanoDlg::ParseGetReply(const CString& strLine) {
  if (m_bUpProtocol) return FALSE;
  if (strLine.Find(L"$Get") < 0 || RepliesField(strLine, 2) != L"Res" || !m_session.StatusGetAwaited()) return FALSE;
  if (strLine.Find(L"$GetMVolt") >= 0) {
    OnGetMVoltReply(strLine);
  } else if (strLine.Find(L"$GetMSen") >= 0) {
    // Cleared first, so that a request this answer leads to may set it again.
    m_session.StatusGetAnswered();
    OnGetMSenReply(strLine);
  }
  return TRUE;
}

void CBrelvanoDlg::LoadLocalDefinition() {
  // The ADP poll ends here, whoever reached the load.
  KillTimer(TIMER_ADP_POLL);
  m_session.AdpPollEnds();
  CAppRegSettings settings;
  settings.SetRegistryKey(kAppRegistryKeyName);
  const int language = settings.GetProfileInt(nullptr, kRegValueLanguage, 0);
  CString path;
  if (language == kLanguageEnglish) {
    path = m_strDefinitionBase + L"_Eng.xml";
  } else if (language == kRepliesLanguagePortuguese) {
    path = m_strDefinitionBase + L"_Portu.xml";
  } else {
    return;
  }
  if (platform::FileExists(path)) {
    LoadXmlDefinition(path);
    return;
  }
  // The box names the file looked for, so that a user can put it there.
  const CString where = !path.IsEmpty() && path[0] == L'/' ? path : platform::GetCurrentFolder() + L"/" + path;
  if (AfxMessageBox(L"Cannot Find XML File\n\n" + where, MB_OK | MB_ICONEXCLAMATION) == IDOK) EndSession();
}

// Ends a definition download that announced more sub-files than the program takes.
static void RefuseDefinitionStart(CBrelvanoDlg& dlg) {
  dlg.KillTimer(TIMER_SESSION_WATCHDOG);
  dlg.ResetDeviceInfo();
  dlg.FillDeviceInfoList(&dlg.m_deviceInfo);
  if (dlg.m_bPortOpen) dlg.EndSession();
  dlg.UnlockWindowUpdate();
  dlg.m_session.SessionStartEnds();
  AfxMessageBox(L"Warning : Please check the firmware version.", MB_OK);
}

void CBrelvanoDlg::OnGeoStatusReply(const CString& strLine) {
  const int req = strLine.Find(L"Req;");
  if (m_pGeofenceDlg == nullptr || m_pGeofenceDlg->GetSafeHwnd() == nullptr || req < 0) return;
  CString status = strLine.Mid(req + 4);
  status.Remove(L'\r');
  status.Remove(L'\n');
  m_pGeofenceDlg->AddStatusLine(status);
}

void CBrelvanoDlg::ParseLegacyReply(const CString& strLine) {
  if (strLine.Find(L"$PVR;") < 0) {
    // A line no parser took answers nothing asked: one stating a failure is shown, in the normal
    // colour (it refuses nothing of this session's).
    if (StatesFailure(strLine)) AddLogLine(strLine, TRUE);
    return;
  }
  // A keyword answer moves the road only as the answer to the step that asked for it: a late or
  // repeated one, or one to a command typed on the command line, belongs to no step of this road.
  const brelvano::LegacyMatch match = m_session.MatchLegacyReply(strLine);
  if (match.unasked) {
    TRACE(L"unasked: %s\n", strLine);
    return;
  }
  if (match.refused) {
    RefuseRoadStep(match.step);
    return;
  }
  const DeviceStep answers = match.step;
  const CString at = m_bAtPrefix ? CString(L"AT^") : CString();
  const CString keyword = RepliesField(strLine, 2);
  const CString keywordLF = FieldKeepLF(strLine, 2);

  if (keyword == L"Rdy") {
    KillTimer(TIMER_READY_RETRY);
    m_session.ReadyAnswered();
    if (RepliesField(strLine, 3) == L"UP") {
      m_bUpProtocol = TRUE;
      m_bAtPrefix = TRUE;
    } else {
      m_bUpProtocol = FALSE;
    }
    const CString query = (m_bAtPrefix ? CString(L"AT^") : CString()) + L"$PVRVer;1416\r";
    QueueCommand(query);
    EndAwaitedStep(DeviceStep::Ready);
    AwaitDeviceStep(DeviceStep::Version, query);
    return;
  }
  if (keyword == L"Ver") {
    OnVersionReply(strLine);
    return;
  }
  if (keywordLF == L"CSV") {
    CString table = FieldKeepLF(strLine, 3);
    table.Replace(wchar_t(27), L'\n');
    EndAwaitedStep(DeviceStep::AssignCsv);
    if (!WriteAssignHeaderCsv(table)) {
      // The JSON definition is asked for only with its table stored: the road ends here.
      GiveUpDefinitionRoad(L"Error: the definition is not downloaded without its assignment header table");
      return;
    }
    QueueCommand(L"AT^$PVRGetJson\r\r");
    AwaitDeviceStep(DeviceStep::JsonDefinition);
    return;
  }
  const bool downloadAnswer = keywordLF == L"VRMCUDL" || keywordLF == L"VRMCUDLST";
  if (downloadAnswer && CString(FieldKeepLF(strLine, 3)).TrimRight(L"\r\n") == L"ERR") {
    // A refusal is said whatever it answers; it stops the download when it refuses the line out.
    AddLogLine(strLine, TRUE);
    if (!m_session.TakeDownloadRefusal(keywordLF)) {
      AddLogLine(L"File download: a refusal that answers no line out; nothing changes", TRUE);
      return;
    }
    if (m_hCommandAckEvent != nullptr) SetEvent(m_hCommandAckEvent);
    return;
  }
  if (downloadAnswer) {
    AddLogLine(strLine, TRUE);
    const CString awaited = m_session.AwaitedDownloadAck().IsEmpty() ? CString(L"none") : m_session.AwaitedDownloadAck();
    if (!m_session.TakeDownloadAck(keywordLF)) {
      // A repeated or late answer to an earlier download line: the line out is not answered yet.
      TRACE(L"File download: %s answer while %s is awaited; dropped\n", keywordLF, awaited);
      return;
    }
    if (m_hCommandAckEvent != nullptr) SetEvent(m_hCommandAckEvent);
    return;
  }
  if (keyword == L"DIAG") {
    DIAG_INFO diag = BuildDiagInfo(strLine);
    SendMessage(WM_SETTINGS_PAGE_NOTIFY, 1, reinterpret_cast<LPARAM>(&diag));
    return;
  }
  if (keyword == L"NTW") return RequestStatusSection(1);
  if (keyword == L"RPT") return RequestStatusSection(2);
  if (keyword == L"EVT") return RequestStatusSection(4);
  if (keyword == L"SVC") return RequestStatusSection(3);
  if (keyword == L"GSM") return RequestStatusSection(9);
  if (keyword == L"ADP") {
    // The answer to the running ADP poll (a late or unasked one was dropped above).
    KillTimer(TIMER_ADP_POLL);
    LoadLocalDefinition();
    LockUI(FALSE);
    return;
  }
  if (keyword == L"GEO") {
    OnGeoStatusReply(strLine);
    return;
  }
  if (answers == DeviceStep::DefinitionStart) {
    EndAwaitedStep(DeviceStep::DefinitionStart);
    m_session.DefinitionDownloadStarts();
    m_dFirmwareVersion = _wtof(m_deviceInfo.strVersion);
    const BOOL singleFile = !m_bAtPrefix || (m_dFirmwareVersion >= 100.0 && m_dFirmwareVersion < 300.0 && !m_bNewFirmware);
    if (singleFile) {
      const int size = _wtoi(RepliesField(strLine, 3));
      m_session.SingleFileAnnounced(size);
      // A size the receive buffer cannot hold is not a definition this program can take.
      if (size < 1 || size > kMaxXmlFileBytes) {
        RefuseDefinitionStart(*this);
        return;
      }
      m_session.XmlDownloadRuns();
      m_session.DownloadFileStarts();
      QueueCommand(at + L"$ReqXmlPk\r");
      return;
    }
    const int count = _wtoi(RepliesField(strLine, 3));
    std::vector<int> sizes;
    for (int i = 0; i < std::min(count, brelvano::DeviceSession::kMaxDefinitionFiles); ++i)
      sizes.push_back(_wtoi(RepliesField(strLine, i + 4)));
    if (!m_session.SubFilesAnnounced(count, sizes)) {
      RefuseDefinitionStart(*this);
      return;
    }
    m_dProgressStep = 100.0 / count;
    for (int i = 0; i < count; ++i) {
      m_tabInfo[i].nIndex = i;
      m_tabInfo[i].nSize = sizes[i];
    }
    QueueCommand(L"AT^$PVRReqHdr\r");
    AwaitDeviceStep(DeviceStep::SubFileHeader);
    return;
  }
  if (answers == DeviceStep::JsonDefinition) {
    m_session.DefinitionDownloadStarts();
    m_dFirmwareVersion = _wtof(m_deviceInfo.strVersion);
    if (m_deviceInfo.strVersion.Find(L'.') >= 0 || m_deviceInfo.bJsonParam) m_bNewFirmware = TRUE;
    const int frames = _wtoi(RepliesField(strLine, 4));
    if (!m_session.JsonFramesAnnounced(frames)) {
      RefuseDefinitionStart(*this);
      return;
    }
    for (int i = 0; i < frames; ++i) m_tabInfo[i].nIndex = i;
    EndAwaitedStep(DeviceStep::JsonDefinition);
    // A device that stays silent before its first frame ends the download too.
    SetTimer(TIMER_DOWNLOAD_QUIET, kDownloadQuietMs);
    CString request;
    request.Format(L"AT^$ReqJsonPk;No;%d\r", 1);
    QueueCommand(request);
    SetProgressRange(0, frames);
    SetProgressPos(0);
    ShowProgress(TRUE);
    return;
  }
  if (answers == DeviceStep::SubFileHeader) {
    EndAwaitedStep(DeviceStep::SubFileHeader);
    // Fields 3 on name the announced sub-files in order; the report settings file is not taken.
    const int announced = std::min(m_session.SubFileCount(), kMaxTabs);
    std::vector<CString> words;
    for (int i = 0; i < announced; ++i) words.push_back(RepliesField(strLine, i + 3));
    const std::vector<int> kept = m_session.SubFilesNamed(words);
    for (size_t k = 0; k < kept.size(); ++k) {
      if (static_cast<int>(k) != kept[k]) m_tabInfo[k] = m_tabInfo[kept[k]];
      // The device's word for the page is shown until its definition gives the tab a title; it is
      // never the tab's own title.
      m_tabInfo[k].strTitle = words[static_cast<size_t>(kept[k])];
      m_tabInfo[k].strOwnTitle.Empty();
    }
    if (static_cast<int>(kept.size()) != announced) {
      for (int i = static_cast<int>(kept.size()); i < announced; ++i) m_tabInfo[i].Reset();
      m_dProgressStep = kept.empty() ? 0.0 : 100.0 / static_cast<double>(kept.size());
    }
    CString request;
    // The first kept file, by its number on the device, with its own size.
    request.Format(L"AT^$ReqXmlPk;%d;%d\r", m_session.CurrentSubFileNumber(), m_session.PacketAsked());
    QueueCommand(request);
    m_session.XmlDownloadRuns();
    m_session.DownloadFileStarts();
    return;
  }
  if (answers == DeviceStep::Login) {
    const int result = _wtoi(RepliesField(strLine, 3));
    TRACE(L"UPD RESULT: %d \n", result);
    EndAwaitedStep(DeviceStep::Login);
    if (result == 1) {
      if (m_deviceInfo.bJsonParam) {
        QueueCommand(L"AT^$PVRGetCsv\r\r");
        AwaitDeviceStep(DeviceStep::AssignCsv);
      } else {
        RequestDefinitionXml();
      }
      return;
    }
    KillTimer(TIMER_SESSION_WATCHDOG);
    ResetDeviceInfo();
    FillDeviceInfoList(&m_deviceInfo);
    EndSession();
    if (result == 2) {
      AfxMessageBox(m_language.LoadString(kTextWrongPassword), MB_OK);
    } else if (result == 3) {
      AfxMessageBox(m_language.LoadString(kTextInvalidPassword), MB_OK);
    } else {
      CString text;
      text.Format(L"ERROR. UPD Result: %d", result);
      AfxMessageBox(text, MB_OK);
    }
    return;
  }
  if (answers == DeviceStep::Language) {
    EndAwaitedStep(DeviceStep::Language);
    LockWindowUpdate();
    RequestDefinitionXml();
    return;
  }
  // Any other keyword: dropped.
}

void CBrelvanoDlg::RefuseRoadStep(DeviceStep step) {
  const brelvano::AwaitedStep* awaited = m_awaitedSteps.Find(step);
  CString request = awaited != nullptr ? awaited->request : CString();
  request.Remove(L'\r');
  request.Remove(L'\n');
  EndAwaitedStep(step);
  if (step == DeviceStep::Language) {
    // The device keeps its own language: the road goes on as after its acceptance.
    AddLogLine(L"The device refused the language setting (" + request + L"): it keeps its own language.",
               LogSeverity::Failure);
    LockWindowUpdate();
    RequestDefinitionXml();
    return;
  }
  // Without the step the road cannot go on: the session ends at once, as when the device is silent.
  GiveUpDefinitionRoad(L"Error: the device refused " + request);
}

BOOL CBrelvanoDlg::StatesFailure(CString text) {
  text.MakeLower();
  for (const wchar_t* word : {L"error", L"invalid", L"no match field count", L"err"}) {
    if (text.Find(word) >= 0) return TRUE;
  }
  return FALSE;
}

wchar_t* CBrelvanoDlg::NewWideText(const char* pszText) {
  if (pszText == nullptr) return nullptr;
  const std::wstring text = platform::BytesToText(CP_ACP, pszText).ToWString();
  auto* out = new wchar_t[text.size() + 1];
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = L'\0';
  return out;
}

char* CBrelvanoDlg::NewMultiByteText(const wchar_t* pszText) {
  if (pszText == nullptr) return nullptr;
  const std::string bytes = platform::TextToBytes(CP_ACP, CString(pszText));
  auto* out = new char[bytes.size() + 1];
  std::copy(bytes.begin(), bytes.end(), out);
  out[bytes.size()] = '\0';
  return out;
}

BOOL CBrelvanoDlg::IsIntegerText(const CString& strText) {
  for (int i = 0; i < strText.GetLength(); ++i) {
    const wchar_t c = strText[i];
    if (c == L'-' && i == 0) continue;
    if (c < L'0' || c > L'9') return FALSE;
  }
  return TRUE;
}
