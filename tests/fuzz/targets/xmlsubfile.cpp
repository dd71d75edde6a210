// The XML definition loader on the numbered sub-files of a download. The input's first byte gives
// the announced sub-file count; the rest holds the sub-files, each ending at a line "----", loaded
// in turn while the download asks for more.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InputReader input(data, size);
  const int announced = input.Byte() % 52;
  const std::string rest = input.Rest();
  std::vector<std::string> files;
  const std::string separator = "\n----\n";
  for (size_t start = 0;;) {
    const size_t end = rest.find(separator, start);
    files.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos || files.size() >= 60) break;
    start = end + separator.size();
  }

  CBrelvanoDlg* dlg = fuzzsupport::FreshMainWindow();
  // The device announces the sub-files (a count the download does not take is refused there) and
  // names them; each file loaded is the one the download asks for next.
  dlg->m_bAtPrefix = TRUE;
  dlg->m_deviceInfo.strVersion = L"400";
  dlg->RequestDefinitionXml();
  CString start;
  start.Format(L"$PVR;StartXML;%d", announced);
  CString header = L"$PVR;Hdr";
  for (int i = 0; i < announced; ++i) {
    start += L";1000";
    header += L";T";
  }
  dlg->ParseLegacyReply(start);
  dlg->ParseLegacyReply(header);
  for (size_t i = 0; i < files.size() && dlg->m_session.XmlDownloading(); ++i) {
    const CString path = fuzzsupport::WriteScratchFile("subfile.xml", files[i]);
    dlg->LoadXmlDefinition(path, TRUE);
    fuzzsupport::CheckDefinitionModel(dlg);
  }
  fuzzsupport::SettleMainWindow();
  fuzzsupport::CheckDefinitionModel(dlg);
  return 0;
}
