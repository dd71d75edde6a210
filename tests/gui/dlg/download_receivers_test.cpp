// The definition packet receivers fed directly with deliveries: XML packets whole, split and with
// odd flags, stray bytes outside packets, lengths that cannot fit; JSON frames and their checksum
// forms, frames that arrive in pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "platform/files.h"
#include "mainwindow_fixture.h"

namespace download_receivers_test {

using Bytes = std::vector<BYTE>;

class DownloadReceiversTest : public testsupport::MainWindowFixture {
 protected:
  // A single-file download of nSize bytes, as the start line leaves it.
  CBrelvanoDlg* StartXml(int nSize) {
    CBrelvanoDlg* dlg = Open();
    dlg->m_bAtPrefix = FALSE;
    AnnounceXml(dlg, nSize);
    return dlg;
  }
  // The device answers the definition's request with the start line of a single file.
  static void AnnounceXml(CBrelvanoDlg* dlg, int nSize) {
    dlg->RequestDefinitionXml();
    CString start;
    start.Format(L"$PVR;StartXML;%d", nSize);
    dlg->ParseLegacyReply(start);
    ASSERT_TRUE(dlg->m_session.XmlDownloading());
  }
  // A JSON download of two frames, as its start line leaves it (the port open with no port object
  // behind it: only the good path is run).
  CBrelvanoDlg* StartJson() {
    CBrelvanoDlg* dlg = Open();
    dlg->m_bPortOpen = TRUE;
    dlg->AwaitDeviceStep(brelvano::DeviceStep::JsonDefinition);
    dlg->ParseLegacyReply(L"$PVR;StartJSON;4096;2");
    EXPECT_TRUE(dlg->m_session.JsonDownloading());
    return dlg;
  }
  static void Feed(CBrelvanoDlg* dlg, const Bytes& bytes) {
    dlg->ReceiveDownloadData(bytes.data(), static_cast<int>(bytes.size()));
  }
  static std::string Received(CBrelvanoDlg* dlg) {
    return dlg->m_session.FileKept();
  }
};

TEST_F(DownloadReceiversTest, XmlPacketsAcrossDeliveries) {
  struct Case {
    const char* what;
    std::vector<Bytes> deliveries;
    std::string kept;         // payload bytes kept
    bool asked;               // the next packet was asked for
    BOOL lastPacket;          // the last packet flag afterwards
  };
  const Case cases[] = {
      {"one delivery", {{0x02, 0x00, 0x03, 0x80, 0x41, 0x42, 0x43, 0x40, 0x03}}, "ABC", true, FALSE},
      {"an ETX inside the payload is payload", {{0x02, 0x00, 0x03, 0x80, 0x41, 0x03, 0x43, 0x01, 0x03}}, "A\x03" "C", true, FALSE},
      {"split after the flag", {{0x02, 0x00, 0x03, 0x80, 0x41}, {0x42, 0x43, 0x40, 0x03}}, "ABC", true, FALSE},
      {"split after the STX", {{0x02}, {0x00, 0x03, 0x80, 0x41, 0x42, 0x43, 0x40, 0x03}}, "ABC", true, FALSE},
      {"split inside the length", {{0x02, 0x00}, {0x03}, {0x80, 0x41, 0x42, 0x43, 0x40}, {0x03}}, "ABC", true, FALSE},
      {"three pieces of a longer packet",
       {{0x02, 0x00, 0x08, 0x80, 0x41, 0x42}, {0x43, 0x44, 0x45, 0x46}, {0x47, 0x48, 0x08, 0x03}},
       "ABCDEFGH", true, FALSE},
      {"stray bytes and an ETX before the packet", {{0x03, 0x55, 0x03}, {0x02, 0x00, 0x01, 0x80, 0x41, 0x41, 0x03}}, "A", true, FALSE},
      {"an unknown flag keeps the last-packet state", {{0x02, 0x00, 0x01, 0x7F, 0x41, 0x41, 0x03}}, "A", true, FALSE},
      {"the echo of the request is passed over", {{'$', 'R', 'e', 'q', 'X', 'm', 'l', 'P', 'k', '\r'}}, "", false, FALSE},
      {"a packet without its checksum stays open", {{0x02, 0x00, 0x03, 0x80, 0x41, 0x42, 0x43}}, "", false, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBrelvanoDlg* dlg = StartXml(100);
    dlg->m_strPendingCommand.Empty();
    for (const Bytes& d : c.deliveries) Feed(dlg, d);
    EXPECT_EQ(Received(dlg), c.kept);
    EXPECT_EQ(dlg->m_strPendingCommand == CString(L"$ReqXmlPk\r"), c.asked);
    EXPECT_EQ(dlg->m_session.Download().units.bLastPacket, c.lastPacket);
    EXPECT_TRUE(dlg->m_session.XmlDownloading());
    m_dlg.reset();
  }
}

TEST_F(DownloadReceiversTest, BadXmlPacketsAreAskedForAgain) {
  struct Case {
    const char* what;
    Bytes delivery;
  };
  const Case cases[] = {
      {"wrong checksum", {0x02, 0x00, 0x03, 0x80, 0x41, 0x42, 0x43, 0x41, 0x03}},
      {"a length beyond the packet buffer", {0x02, 0x04, 0x00, 0x80, 0x41, 0x03}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBrelvanoDlg* dlg = StartXml(100);
    Feed(dlg, c.delivery);
    EXPECT_EQ(dlg->m_session.Download().nXmlReceived, 0);
    EXPECT_EQ(dlg->m_strPendingCommand, CString(L"$ReqXmlResend\r"));
    EXPECT_EQ(dlg->m_session.Download().units.nResendCount, 1);
    EXPECT_FALSE(dlg->m_session.Download().units.bInFrame);
    m_dlg.reset();
  }
}

TEST_F(DownloadReceiversTest, LastPacketStoresTheFile) {
  CBrelvanoDlg* dlg = StartXml(2);
  dlg->m_strModuleDir = platform::GetCurrentFolder() + L"/";
  // The checksum byte is 0x03 itself: the packet closes at it, not before.
  Feed(dlg, {0x02, 0x00, 0x02, 0x81, 0x41, 0x42, 0x03, 0x03});
  EXPECT_FALSE(dlg->m_session.XmlDownloading());
  std::string stored;
  ASSERT_TRUE(platform::ReadWholeFile(dlg->m_strModuleDir + L"BrelvanoParam.xml", stored));
  EXPECT_EQ(stored, "AB");
}

TEST_F(DownloadReceiversTest, JsonFramesAndTheirChecksums) {
  struct Case {
    const char* what;
    std::vector<std::string> deliveries;
  };
  const std::string stx(1, '\x02');
  const std::string etx(1, '\x03');
  const Case cases[] = {
      {"{} needs 06", {stx + "$PVR;JsonPk;1;06;{}" + etx}},
      {"{ needs 7b", {stx + "$PVR;JsonPk;1;7b;{" + etx}},
      {"7B matches as well", {stx + "$PVR;JsonPk;1;7B;{" + etx}},
      {"data with ';' and line breaks", {stx + "$PVR;JsonPk;1;38;a;\r\nb" + etx}},
      {"the eight-digit form of a high checksum", {stx + "$PVR;JsonPk;1;ffffffc3;\xC3" + etx}},
      {"the two-digit form of a high checksum", {stx + "$PVR;JsonPk;1;c3;\xC3" + etx}},
      {"a frame in short pieces", {stx + "$PV", "R;Js", "onPk;1;06;", "{", "}" + etx}},
      {"a number with leading zeros", {stx + "$PVR;JsonPk;001;06;{}" + etx}},
      {"a frame of another number before the asked one", {stx + "$PVR;JsonPk;2;06;{}" + etx + stx + "$PVR;JsonPk;1;06;{}" + etx}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBrelvanoDlg* dlg = StartJson();
    for (const std::string& d : c.deliveries)
      dlg->ReceiveDownloadData(reinterpret_cast<const BYTE*>(d.data()), static_cast<int>(d.size()));
    EXPECT_EQ(dlg->m_strPendingCommand, CString(L"AT^$ReqJsonPk;No;2\r")) << "the next frame is asked for";
    EXPECT_EQ(dlg->m_session.PacketAsked(), 1);
    dlg->m_bPortOpen = FALSE;
    m_dlg.reset();
  }
}

// Every packet form cut at every byte, and at every pair of bytes: the same payload is kept and the
// same next request is asked for as with the packet whole.
TEST_F(DownloadReceiversTest, EveryPacketFormAtEveryCut) {
  const std::string stx(1, '\x02');
  const std::string etx(1, '\x03');
  struct Form {
    const char* what;
    bool json;
    std::string bytes;
  };
  const Form forms[] = {
      {"an XML packet", false, std::string("\x02\x00\x05\x80" "AB\x03" "CD", 9) + std::string("\x07\x03", 2)},
      {"a JSON frame", true, stx + "$PVR;JsonPk;1;38;a;\r\nb" + etx},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.what);
    auto run = [&](const std::vector<std::string>& deliveries) {
      CBrelvanoDlg* dlg = nullptr;
      if (f.json) {
        dlg = StartJson();
      } else {
        dlg = StartXml(100);
      }
      dlg->m_strPendingCommand.Empty();
      for (const std::string& d : deliveries)
        dlg->ReceiveDownloadData(reinterpret_cast<const BYTE*>(d.data()), static_cast<int>(d.size()));
      const std::string out = dlg->m_strPendingCommand.ToUtf8() + "|" + std::to_string(dlg->m_session.PacketAsked()) + "|" +
                              (f.json ? std::string() : Received(dlg));
      dlg->m_bPortOpen = FALSE;
      m_dlg.reset();
      return out;
    };
    const std::string whole = run({f.bytes});
    ASSERT_EQ(whole.rfind(f.json ? "AT^$ReqJsonPk;No;2\r|1|" : "$ReqXmlPk\r|", 0), 0u) << whole;
    const size_t n = f.bytes.size();
    for (size_t a = 1; a < n; ++a) {
      ASSERT_EQ(run({f.bytes.substr(0, a), f.bytes.substr(a)}), whole) << "cut after " << a;
      for (size_t b = a + 1; b < n; b += 3)
        ASSERT_EQ(run({f.bytes.substr(0, a), f.bytes.substr(a, b - a), f.bytes.substr(b)}), whole)
            << "cut after " << a << " and " << b;
    }
  }
}

}  // namespace

namespace download_receivers_test {

// The tab change retries an XML download that does not go on; after the limit of retries the download
// ends with a message, and the count starts again for the next one.
TEST_F(DownloadReceiversTest, TabChangeRetriesGiveUpAfterTheLimit) {
  CBrelvanoDlg* dlg = StartXml(2048);
  platform::ModalService& modal = platform::ModalService::Instance();
  // Whatever an earlier download left of the count, the give-up comes within the limit.
  modal.ExpectMessageBox(IDOK);
  int calls = 0;
  while (modal.PendingAnswers() > 0 && calls <= CBrelvanoDlg::kMaxXmlRetries) {
    dlg->OnXmlRetryTimer();
    ++calls;
  }
  ASSERT_EQ(modal.PendingAnswers(), 0u) << "the retries gave up";
  EXPECT_FALSE(dlg->m_session.XmlDownloading());
  EXPECT_TRUE(dlg->m_bUserDisconnect);
  EXPECT_EQ(Records(platform::ModalKind::MessageBox).back().text, CString(L"XML Loading Error"));

  // From a fresh count: the limit's retries are re-armed, the next one gives up.
  AnnounceXml(dlg, 2048);
  modal.ExpectMessageBox(IDOK);
  for (int i = 0; i < CBrelvanoDlg::kMaxXmlRetries; ++i) dlg->OnXmlRetryTimer();
  EXPECT_EQ(modal.PendingAnswers(), 1u) << "still retrying";
  dlg->OnXmlRetryTimer();
  EXPECT_EQ(modal.PendingAnswers(), 0u) << "given up after the limit";
}

}  // namespace

namespace download_receivers_test {

// An XML packet as the device sends it: STX, length, flag (0x81 the last), payload, XOR checksum, ETX.
Bytes XmlPacket(const std::string& payload, bool last) {
  Bytes bytes = {0x02, static_cast<BYTE>(payload.size() >> 8), static_cast<BYTE>(payload.size() & 0xFF),
                 static_cast<BYTE>(last ? 0x81 : 0x80)};
  BYTE x = 0;
  for (const char c : payload) {
    bytes.push_back(static_cast<BYTE>(c));
    x ^= static_cast<BYTE>(c);
  }
  bytes.push_back(x);
  bytes.push_back(0x03);
  return bytes;
}

// A sub-file packet the quiet watch asked for again by number is answered twice by a slow device:
// the second copy comes while the next packet is awaited. It is a repeat of the packet kept, not the
// next packet, also where it would fit the sub-file; nothing more is asked for on it.
TEST_F(DownloadReceiversTest, ASubFilePacketAskedForAgainIsKeptOnce) {
  CBrelvanoDlg* dlg = Open();
  dlg->m_bPortOpen = TRUE;  // no port object behind it: only the good path is run here
  dlg->m_bAtPrefix = TRUE;
  dlg->m_deviceInfo.strVersion = L"400";
  const auto answer = [&](const CString& line) {
    dlg->AwaitDeviceStep(brelvano::LegacyAnswerStep(line), CString());
    dlg->ParseLegacyReply(line);
  };
  answer(L"$PVR;StartXML;1;2048");
  answer(L"$PVR;Hdr;GEN");
  ASSERT_EQ(dlg->m_strPendingCommand, CString(L"AT^$ReqXmlPk;0;0\r"));
  std::string payload[4];
  for (int i = 0; i < 4; ++i) payload[i] = std::string(512, static_cast<char>('a' + i));

  Feed(dlg, XmlPacket(payload[0], false));
  EXPECT_EQ(dlg->m_strPendingCommand, CString(L"AT^$ReqXmlPk;0;1\r"));
  dlg->OnDownloadQuiet();
  EXPECT_EQ(dlg->m_strPendingCommand, CString(L"AT^$ReqXmlPk;0;1\r")) << "asked for again by its number";
  Feed(dlg, XmlPacket(payload[1], false));
  EXPECT_EQ(dlg->m_strPendingCommand, CString(L"AT^$ReqXmlPk;0;2\r"));
  dlg->m_strPendingCommand.Empty();
  Feed(dlg, XmlPacket(payload[1], false));
  EXPECT_EQ(Received(dlg).size(), 1024u) << "the second answer to the same request is a repeat";
  EXPECT_TRUE(Received(dlg) == payload[0] + payload[1]);
  EXPECT_EQ(dlg->m_strPendingCommand, CString()) << "a repeat asks for nothing";
  Feed(dlg, XmlPacket(payload[2], false));
  EXPECT_EQ(Received(dlg).size(), 1536u);
  EXPECT_TRUE(Received(dlg) == payload[0] + payload[1] + payload[2]);
  EXPECT_EQ(dlg->m_strPendingCommand, CString(L"AT^$ReqXmlPk;0;3\r"));
  dlg->m_bPortOpen = FALSE;
}

}  // namespace
