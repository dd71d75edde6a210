// The report definition of the main window: the report-map request of an "edit+button" parameter,
// the report file of the Document folder, its header and parameter passes into the report tables,
// and the hand-over to the report dialog.
#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/definitionloading.h"
#include "gui/dlg/reportdlg.h"
#include "gui/dlg/xmltree.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace {

// The kind of document that FindDocumentFile looks for in the Document folder when the report file
// is wanted.
constexpr int kReportFileKind = 1;

// Text that does not start with a number reads as 0, as _wtoi gives it.
int ReportToInt(const CString& text) { return _wtoi(text); }

// A missing or empty attribute counts as 0, so optional attributes such as "num", "max" and "base"
// default to 0.
int ReportIntOrZero(const CString* value) { return value == nullptr || value->IsEmpty() ? 0 : ReportToInt(*value); }

// The control type of a report item's "type" text; -1 keeps the previous one.
int ReportControlType(const CString& text) {
  // Matched exactly and with case: "Check Box" finds no entry and gives -1.
  static const struct {
    const wchar_t* text;
    int type;
  } kTypes[] = {
      {L"check box", CTRL_CHECK_BOX}, {L"alert_id", CTRL_ALERT_ID}, {L"sAssign", CTRL_S_ASSIGN},
      {L"mAssign", CTRL_M_ASSIGN},    {L"lAssign", CTRL_L_ASSIGN},  {L"any", CTRL_ANY},
  };
  for (const auto& t : kTypes)
    if (text == t.text) return t.type;
  return -1;
}

}  // namespace

// Frees each list's records, then the array; the null pointer and zero count make a second call do
// nothing.
void CBrelvanoDlg::LoaderStore::FreeReportLists() {
  if (pReportLists != nullptr) {
    for (int i = 0; i < nReportLists; ++i) FreeParamInfoList(pReportLists[i]);
    delete[] pReportLists;
  }
  pReportLists = nullptr;
  nReportLists = 0;
}

void CBrelvanoDlg::FreeReportParamLists() {
  // The dialog's check boxes may live in these lists' records: they go first.
  if (m_pReportDlg != nullptr) m_pReportDlg->ReleaseList();
  m_loaderStore.FreeReportLists();
  // This pointer aliases the store's array, so it is cleared with it and never points into freed
  // lists.
  m_pReportParamLists = nullptr;
}

// Takes ownership of the request record in lParam. Numbered-parameter sessions without JSON read
// the report file first; JSON ones open the map at once. The legacy command set keeps the record
// but does nothing more.
LRESULT CBrelvanoDlg::OnOpenReportMap(WPARAM /*wParam*/, LPARAM lParam) {
  auto* pRequest = reinterpret_cast<REPORT_MAP_REQUEST*>(lParam);
  if (pRequest == nullptr) {
    TRACE0(L"Report map: request without its record ignored\n");
    return 0;
  }
  // The main window owns the request it keeps; the one it replaces goes.
  if (m_pReportMapRequest != pRequest) FreeReportMapRequest();
  m_pReportMapRequest = pRequest;
  pRequest->nModelGeneration = m_nModelGeneration;
  if (!m_deviceInfo.bJsonParam && m_bUpProtocol)
    LoadReportDefinition();
  else if (m_deviceInfo.bJsonParam && m_bUpProtocol)
    OpenReportMap(pRequest);
  // The legacy command set has no report map.
  return 0;
}

void CBrelvanoDlg::FreeReportMapRequest() {
  if (m_pReportMapRequest == nullptr) return;
  // The report dialog forgets the record before it is deleted, so it holds no pointer to freed
  // memory.
  if (m_pReportDlg != nullptr) m_pReportDlg->ForgetRequest(m_pReportMapRequest);
  delete m_pReportMapRequest;
  m_pReportMapRequest = nullptr;
}

// The header pass counts the tabs, the lists are sized by that count, and the parameter pass fills
// them. The parameter pass also finds the requested parameter's tab.
void CBrelvanoDlg::LoadReportDefinition() {
  const CString strFolder = platform::JoinPath(platform::GetCurrentFolder(), L"Document") + L"/";
  const CString strPath = FindDocumentFile(strFolder, kReportFileKind);
  // -1 stays when no group's id matches the requested parameter; no page is then set.
  if (m_pReportMapRequest != nullptr) m_pReportMapRequest->nReportTab = -1;
  m_nReportTabCount = 0;
  CXmlTree tree;
  if (strPath.IsEmpty()) {
    TRACE(L"Report definition: no report file in %s\n", strFolder);
  } else if (!tree.Load(strPath, TRUE)) {
    TRACE(L"Report definition: %s cannot be read\n", strPath);
  } else if (tree.GetError() != nullptr) {
    // A report definition that is not read whole leaves the one loaded before.
    TRACE(L"Report definition: %s refused: %s\n", strPath, tree.GetError());
    AddLogLine(L"Invalid definition file " + strPath + L": " + tree.GetError(), LogSeverity::Failure);
  } else {
    ParseReportXmlHeader(tree.begin(), 0);
    // A file without a tab under its root keeps the earlier lists and shows no dialog.
    if (m_nReportTabCount != 0) {
      m_nReportParseTab = 0;
      // The lists of the previous report load go; the page request must not point into them.
      const CPtrList* pOldFirst = m_loaderStore.pReportLists;
      const CPtrList* pOldEnd = pOldFirst + m_loaderStore.nReportLists;
      const bool bRequestInOld = m_reportPageInfo.pParams != nullptr && pOldFirst != nullptr &&
                                 m_reportPageInfo.pParams >= pOldFirst && m_reportPageInfo.pParams < pOldEnd;
      FreeReportParamLists();
      if (bRequestInOld) m_reportPageInfo.pParams = nullptr;
      // The parameter pass cannot pass this count: AddReportParam checks against nReportLists.
      m_loaderStore.pReportLists = new CPtrList[m_nReportTabCount];
      m_loaderStore.nReportLists = m_nReportTabCount;
      m_pReportParamLists = m_loaderStore.pReportLists;
      ParseReportXmlParams(tree.begin(), 0);
      DisablePortCombo();
      const int nTab = m_pReportMapRequest != nullptr ? m_pReportMapRequest->nReportTab : -1;
      if (nTab >= 0 && nTab < m_nReportTabCount) {
        m_reportPageInfo.pParams = &m_pReportParamLists[nTab];
        m_reportPageInfo.tab = m_reportTabInfo[nTab];
      }
      ShowReportDialog();
    }
  }
  // Reached on every path, a missing or unreadable file included, so the watchdog stops and the
  // session start ends.
  KillTimer(TIMER_SESSION_WATCHDOG);
  m_session.DefinitionSettled();
  m_session.SessionStartEnds();
}

// Depth 0 is the root and depth 1 its tabs. Attributes absent from the root keep their earlier
// values.
void CBrelvanoDlg::ParseReportXmlHeader(XmlIterator it, int nDepth) {
  for (; it != nullptr; ++it) {
    if (nDepth == 0) {
      // A root with another name ends the pass with no tab counted, so LoadReportDefinition frees
      // and shows nothing.
      if (it.GetName().CompareNoCase(L"brelvano") != 0) {
        TRACE0(L"Invalid XML file\n");
        return;
      }
      if (const CString* v = it.GetAttribute(L"S")) m_reportHeader.strS = *v;
      if (const CString* v = it.GetAttribute(L"I")) m_reportHeader.strI = *v;
      if (const CString* v = it.GetAttribute(L"P")) m_reportHeader.strP = *v;
      if (const CString* v = it.GetAttribute(L"V")) m_reportHeader.strV = *v;
      if (const CString* v = it.GetAttribute(L"D")) m_reportHeader.strD = *v;
    } else if (nDepth == 1) {
      // A tab past the limit ends the pass: the siblings after it are dropped too.
      if (m_nReportTabCount < 0 || m_nReportTabCount >= kMaxReportTabs) {
        TRACE(L"Report definition: tab refused; at most %d report tabs\n", kMaxReportTabs);
        return;
      }
      TAB_INFO& tab = m_reportTabInfo[m_nReportTabCount];
      tab.Reset();
      tab.nIndex = m_nReportTabCount;
      tab.nType = ReportIntOrZero(it.GetAttribute(L"id"));
      tab.nTabId = ReportIntOrZero(it.GetAttribute(L"tab_id"));
      if (const CString* v = it.GetAttribute(L"title")) {
        tab.strOwnTitle = *v;
        // The raw title stays in strOwnTitle; only the shown title is translated.
        tab.strTitle = m_bTranslateNames ? Translate(*v) : *v;
      }
      const CString* pType = it.GetAttribute(L"type");
      tab.bAssign = pType != nullptr && *pType == L"assign";
      const CString* pHdr = it.GetAttribute(L"hdr");
      tab.strHdr = pHdr ? *pHdr : CString();
      ++m_nReportTabCount;
    }
    // Descends only from the root, so elements below the tabs are not read here.
    if (it.HasChildren() && nDepth < 1) ParseReportXmlHeader(it.ChildBegin(), nDepth + 1);
  }
}

// One staging record serves the whole pass. A "grp" sets its group fields and opens the next list,
// and each "item" after it is copied into that list. Fields an element does not set carry over
// from the group or the previous item. An exception ends only the loop of the call it happens in;
// the calling level goes on with its next sibling.
void CBrelvanoDlg::ParseReportXmlParams(XmlIterator it, int nDepth) {
  brelvano::DefinitionTextMeasure measure(this);  // the outermost call measures for the whole pass
  PARAM_INFO& s = m_reportStagingParam;
  try {
    for (; it != nullptr; ++it) {
      const CString strName = it.GetName();
      if (nDepth == 1) {
        if (strName != L"grp") break;
        if (m_nReportParseTab >= m_nReportTabCount) {
          TRACE(L"Report definition: parameters of tab %d refused\n", m_nReportParseTab + 1);
          break;
        }
        if (const CString* v = it.GetAttribute(L"id")) {
          s.nType = ReportToInt(*v);
          // The index is taken before the increment below, so it is 0-based: a match on the third
          // group gives nReportTab 2.
          if (m_pReportMapRequest != nullptr && m_pReportMapRequest->pParam != nullptr &&
              s.nType == m_pReportMapRequest->pParam->nId)
            m_pReportMapRequest->nReportTab = m_nReportParseTab;
        }
        const CString* pHdr = it.GetAttribute(L"hdr");
        s.strHdr = pHdr ? *pHdr : CString();
        s.nTabId = ReportIntOrZero(it.GetAttribute(L"tab_id"));
        const CString* pType = it.GetAttribute(L"type");
        s.bAssign = pType != nullptr && *pType == L"assign";
        // Now the 1-based number of the open group, from which AddReportParam takes the list
        // index.
        ++m_nReportParseTab;
      } else if (nDepth == 2) {
        if (strName != L"item") break;
        const CString* pFid = it.GetAttribute(L"fid");
        s.strName = pFid ? (m_bTranslateNames ? Translate(*pFid) : *pFid) : CString();
        // The label column grows to fit the longest item name.
        brelvano::DefinitionTextMeasure::Widen(m_nLabelWidth, s.strName);
        if (const CString* v = it.GetAttribute(L"type")) {
          const int nCtrl = ReportControlType(*v);
          // An unknown type keeps the control type of the item or group before.
          if (nCtrl >= 0) s.nCtrlType = nCtrl;
        }
        // An item's id replaces the id its group set.
        if (const CString* v = it.GetAttribute(L"id")) s.nType = ReportToInt(*v);
        s.bReserve = it.GetAttribute(L"reserve") != nullptr;
        s.nOptions = ReportIntOrZero(it.GetAttribute(L"num"));
        s.nMax = ReportIntOrZero(it.GetAttribute(L"max"));
        s.nBase = ReportIntOrZero(it.GetAttribute(L"base"));
        if (s.nOptions == 0) {
          AddReportParam();
          // The copy is taken first; only then are the staging record's options freed for the next
          // item.
          FreeParamOptions(s);
        } else {
          TRACE(L"Report definition: item \"%s\" declares options; it is not shown\n", s.strName);
        }
      }
      if (it.HasChildren() && nDepth < 2) ParseReportXmlParams(it.ChildBegin(), nDepth + 1);
    }
  } catch (...) {
    TRACE0(L"Report definition: read stopped by an error\n");
  }
}

// Adds a copy of the staging record to the list of the open group: group number 1 gives list 0.
// Items before any group (number 0) or past the allocated lists are dropped. FreeReportLists later
// frees the copy.
void CBrelvanoDlg::AddReportParam() {
  if (m_pReportParamLists == nullptr || m_nReportParseTab < 1 || m_nReportParseTab > m_loaderStore.nReportLists) {
    TRACE(L"AddReportParam: no report list %d; \"%s\" dropped\n", m_nReportParseTab, m_reportStagingParam.strName);
    return;
  }
  const PARAM_INFO& s = m_reportStagingParam;
  auto* p = new PARAM_INFO;
  CopyParamItem(*p, s);
  m_pReportParamLists[m_nReportParseTab - 1].AddTail(p);
}
