// The reading side of an XML profile change (the command lines a file gives; nothing is sent), and
// the profile's text helpers: what escaping writes, entity decoding gives back, and a value written
// into a profile as the save writes it reads back as the same command line (or, holding a character
// the device's character set lacks, is refused whole).
// The input's first byte picks the value separator (bit 0: ';' or ','), then a value (a length
// byte, up to 96 bytes of UTF-8); the rest is the profile file.
#include <cstdint>
#include <string>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/profileload.h"
#include "gui/dlg/profilexmltext.h"
#include "gui/dlg/valuecodec.h"
#include "support/fuzz_support.h"

namespace fuzz_xmlprofile {

constexpr wchar_t kBuyer[] = L"ACME";

// The profile file the save writes for one generic group (the definition's "GEN") holding one value.
std::string OneValueProfile(const CString& value) {
  const CString text = CString(L"<?xml version=\"1.0\"?>\r\n\t<profile model=\"VR600\" buyer=\"") + kBuyer +
                       L"\" protocol=\"1\" ver=\"12\">\r\n\t\t<grp hdr=\"GEN\">\r\n\t\t\t<ele>" +
                       EscapeProfileXml(value) + L"</ele>\r\n\t\t</grp>\r\n\t</profile>\r\n";
  return "\xFF\xFE" + ToUtf16LeBytes(text);
}

// A value the save can write: no control character, no white space at either end.
bool Writable(const CString& value) {
  for (int i = 0; i < value.GetLength(); ++i)
    if (static_cast<unsigned>(value[i]) < 0x20 || value[i] == 0x7F) return false;
  CString trimmed = value;
  return trimmed.Trim() == value;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InputReader input(data, size);
  const uint8_t flags = input.Byte();
  const CString value = CString::FromUtf8(input.Bytes(96));
  const std::string file = input.Rest();

  // Escaping and decoding.
  const CString escaped = EscapeProfileXml(value);
  FUZZ_CHECK(escaped.FindOneOf(L"<>\"") < 0);
  FUZZ_CHECK(DecodeProfileXmlEntities(escaped) == value);
  if (value.Find(L'&') < 0) FUZZ_CHECK(DecodeProfileXmlEntities(value) == value);

  // The device's definition has the group the written profile holds (a group it lacks is refused).
  // Reading a profile changes nothing of the definition: it is loaded once for every input.
  bool fresh = false;
  CBrelvanoDlg* dlg = fuzzsupport::NumberedMainWindow(fresh);
  dlg->m_defHeader.strD = (flags & 0x01) ? L"," : L";";
  dlg->m_deviceInfo.strBuyer = kBuyer;
  dlg->m_geoGroup.strHdr = L"GEO";

  // The file as it comes.
  const BOOL loaded = LoadXmlProfileLines(dlg, fuzzsupport::WriteScratchFile("profile.xml", file));
  FUZZ_CHECK(!loaded || !dlg->m_profileLines.empty());
  FUZZ_CHECK(dlg->m_strPendingProfileLine.IsEmpty() || dlg->IsRecordGroupRest(dlg->m_strPendingProfileLine));
  fuzzsupport::SettleMainWindow();

  // A value as the save writes it into the definition's first group: read back as its command line
  // when its parameter's check takes it whole, else refused whole; a value the device's character
  // set cannot carry, or that holds the delimiter, never is.
  if (Writable(value)) {
    const BOOL read = LoadXmlProfileLines(dlg, fuzzsupport::WriteScratchFile("written.xml", OneValueProfile(value)));
    CString kept = value;
    const bool whole = dlg->RefusedProfileElement(L"GEN", kept).IsEmpty();
    if (!brelvano::DeviceCanCarry(value) || value.Find(dlg->m_defHeader.strD[0]) >= 0) FUZZ_CHECK(!whole);
    if (whole) {
      FUZZ_CHECK(read);
      FUZZ_CHECK(dlg->m_profileLines.size() == 1);
      FUZZ_CHECK(dlg->m_profileLines[0] == L"GEN" + dlg->m_defHeader.strD + kept);
    } else {
      FUZZ_CHECK(!read);
      FUZZ_CHECK(dlg->m_profileLines.empty());
    }
  }
  fuzzsupport::SettleMainWindow();
  return 0;
}

}  // namespace fuzz_xmlprofile
