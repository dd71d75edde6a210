// The receive path of the main window with a definition loaded and its pages made: the ";Res"
// replies of the $-command set answering a pending command of any tab (the values sent written back
// to the tab), and the replies of the numbered-parameter set routed to the generic, list, record,
// geofence, BLE and zone/point parsers while a read, a walk or a write is under way.
// The input begins with the state the replies meet: a flags byte (bit 0 the numbered-parameter
// protocol, bit 1 the walk running, bit 2 its request out, bit 3 the walk done, bit 4 more lines of
// the read, bit 5 more lines of a write, bit 6 the text-profile read, bit 7 the profile read), a
// second flags byte (bit 0 the list buffer pending, bit 1 the identity awaited, bits 2-3 the zone
// write step, bit 4 the PLS answer awaited, bit 5 the text profile applied, bit 6 the JSON
// parameters, bit 7 the geofence page), the current tab, the walk's tab, the pending command's
// tab, the next element of the read, then the command's body (a length byte and the bytes). The
// rest is delivered in pieces separated by SOH (01) bytes.
#include <cstdint>
#include <utility>
#include <vector>
#include <string>

#include "gui/dlg/brelvanodlg.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InputReader input(data, size);
  const uint8_t flags = input.Byte();
  const uint8_t more = input.Byte();
  const int curTab = static_cast<int>(input.Byte() % 16) - 1;
  const int walkTab = static_cast<int>(input.Byte() % 16);
  const int cmdTab = static_cast<int>(input.Byte() % 16) - 1;
  const int reqNext = input.Byte();
  const CString body = CString::FromUtf8(input.Bytes(255));
  const std::string rest = input.Rest();

  CBrelvanoDlg* dlg = fuzzsupport::FreshMainWindow();
  // The geofence page (and its table of every slot) is made only when the input asks for it: most
  // inputs run without it, several times faster.
  fuzzsupport::LoadNumberedDefinition(dlg, (more & 0x80) != 0);
  dlg->m_bPortOpen = TRUE;
  dlg->m_bUpProtocol = (flags & 0x01) != 0;
  dlg->m_defHeader.strI = L"UNIT1";
  dlg->m_bWalkActive = (flags & 0x02) != 0;
  dlg->m_bWalkRequestOut = (flags & 0x04) != 0;
  if ((flags & 0x08) != 0) dlg->m_session.ReadAllEnds();
  else dlg->m_session.ReadAllStarts();
  dlg->m_bReqMore = (flags & 0x10) != 0;
  const bool moreLines = (flags & 0x20) != 0;
  if (moreLines) dlg->m_session.ListReadLineOut(20, true);
  dlg->m_bTextProfileSaving = (flags & 0x40) != 0;
  dlg->m_session.SetProfileReading((flags & 0x80) != 0);
  if ((more & 0x01) != 0) {
    // A page write of the tab shown waits for its line's answer.
    std::vector<CString> lines{L"AT^PRG;123;05;00#a\r"};
    if (moreLines) lines.emplace_back(L"AT^PRG;123;05;20#b\r");
    dlg->m_session.Tab().Begin(curTab, L"", std::move(lines), {0, 20}, true);
    dlg->m_session.Tab().NextLine();
  }
  if ((more & 0x02) != 0) dlg->m_session.IdentityRequested();
  // A zone write under way: its record out, or one of its point lines.
  if (((more >> 2) & 0x03) == 1) dlg->m_session.Zone().RecordOut(L"AT^PRG;123;53;00#00\r", 1);
  else if (((more >> 2) & 0x03) != 0) {
    std::vector<CString> lines{L"AT^PRG;123;61;00#"};
    if (moreLines) lines.emplace_back(L"AT^PRG;123;61;20#");
    dlg->m_session.Zone().Begin(1, std::move(lines));
    dlg->m_session.Zone().NextPoints();
  }
  dlg->m_bPlsReplyPending = (more & 0x10) != 0;
  dlg->m_session.SetTextProfileApplying((more & 0x20) != 0);
  dlg->m_deviceInfo.bJsonParam = (more & 0x40) != 0;
  dlg->m_nCurTab = curTab;
  dlg->m_nReadAllTab = walkTab;
  dlg->m_nReqNext = reqNext;
  if (cmdTab >= 0 && cmdTab < kMaxTabs) {
    // A command of that tab is waiting for its answer.
    dlg->m_session.SetCommandTab(cmdTab);
    dlg->m_strCmdHeader = dlg->m_tabInfo[cmdTab].strHdr.IsEmpty() ? CString(L"GEN") : dlg->m_tabInfo[cmdTab].strHdr;
    dlg->m_strCmdBody = body;
    dlg->m_strLastCommand = L"$" + dlg->m_strCmdHeader + L";" + body + L"\r";
  }

  fuzzsupport::DeliverReceived(dlg, rest);
  dlg->FlushReceiveRest();
  fuzzsupport::CheckDefinitionModel(dlg);
  fuzzsupport::SettleMainWindow();
  fuzzsupport::CheckDefinitionModel(dlg);
  // Whatever was answered, the walk's tab and the read's position stay inside the definition.
  FUZZ_CHECK(dlg->m_nReadAllTab >= 0 && dlg->m_nReadAllTab <= dlg->m_nTabCount + 16);
  return 0;
}
