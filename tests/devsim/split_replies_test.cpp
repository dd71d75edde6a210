// Every road gets the same result however the device's bytes come in pieces: a session with the
// simulated tracker is recorded once (each write of the device with the number of lines it had
// received before it), then replayed into the main window as deliveries of the read thread: once
// with each write whole, then with every write cut at a few positions (the first byte alone, inside
// a command word, inside a packet), alone and joined with the writes that answer the same request.
// The replays must leave the same model, log, requests and files. Every cut of every reply form is
// tested in process against the framer and the packet receivers (devicesession_test.cpp,
// download_receivers_test.cpp); these replays check the roads end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QTimer>

#include "devsim/definitionserver.h"
#include "devsim/filereceiver.h"
#include "devsim/numbereddevice.h"
#include "devsim/trackerdevice.h"
#include "gui/dlg/filedownload.h"
#include "gui/dlg/settingdlg.h"
#include "object/rs232/serialstatus.h"
#include "platform/files.h"
#include "tracker_fixture.h"

namespace split_replies_test {

namespace fs = std::filesystem;
using Writes = std::vector<devsim::DeviceSimulator::Write>;

// What a session leaves behind.
struct Snapshot {
  std::vector<std::string> requests;
  std::vector<std::string> log;
  std::map<std::string, std::string> files;
  std::vector<std::string> tabs;
  std::vector<std::string> values;  // what the pages' value fields show
  std::vector<std::string> messages;
  int downloadState = 0;
  bool portOpen = false;
  bool operator==(const Snapshot& o) const {
    return requests == o.requests && log == o.log && files == o.files && tabs == o.tabs && values == o.values && messages == o.messages &&
           downloadState == o.downloadState && portOpen == o.portOpen;
  }
};

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
  os << "\n requests:";
  for (const std::string& r : s.requests) os << " [" << r << "]";
  os << "\n log:";
  for (const std::string& l : s.log) os << "\n  " << l;
  os << "\n files:";
  for (const auto& [name, bytes] : s.files) os << " " << name << " (" << bytes.size() << " bytes)";
  os << "\n tabs:";
  for (const std::string& t : s.tabs) os << " [" << t << "]";
  os << "\n values:";
  for (const std::string& v : s.values) os << " [" << v << "]";
  os << "\n messages:";
  for (const std::string& m : s.messages) os << " [" << m << "]";
  os << "\n download state " << s.downloadState << ", port " << (s.portOpen ? "open" : "closed") << "\n";
  return os;
}

// How the replay cuts the device's writes into deliveries.
struct Cut {
  size_t at = 0;        // 0: whole; else every unit longer than this is cut after this many bytes
  bool joined = false;  // writes that answer the same request make one unit
};

class SplitRepliesTest : public sessiontest::TrackerFixture {
 protected:
  fs::path Folder() const { return fs::path(platform::GetCurrentFolder().ToUtf8()); }

  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
      if (!entry.is_regular_file()) continue;
      std::string bytes;
      platform::ReadWholeFile(CString::FromUtf8(entry.path().string()), bytes);
      files[fs::relative(entry.path(), Folder()).string()] = bytes;
    }
    return files;
  }
  void RestoreFiles(const std::map<std::string, std::string>& files) const {
    for (const auto& entry : fs::directory_iterator(Folder())) {
      if (entry.is_regular_file()) fs::remove(entry.path());
      else if (entry.is_directory() && entry.path().filename() != "Document") fs::remove_all(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(Folder() / "Document")) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : files) {
      fs::create_directories((Folder() / name).parent_path());
      platform::WriteWholeFile(CString::FromUtf8((Folder() / name).string()), bytes);
    }
  }

  Snapshot Take(size_t modalMark) const {
    Snapshot s;
    s.requests = sim.ReceivedLines();
    for (const CString& line : LogLines()) {
      // Without the time of day.
      const int at = line.Find(L"] ");
      s.log.push_back((at >= 0 ? line.Mid(at + 2) : line).ToUtf8());
    }
    s.files = Files();
    for (int i = 0; i < m_dlg->m_nTabCount; ++i) {
      s.tabs.push_back(m_dlg->m_tabInfo[i].strTitle.ToUtf8());
      for (POSITION pos = m_dlg->m_pParamLists[i].GetHeadPosition(); pos != nullptr;) {
        const auto* param = static_cast<const PARAM_INFO*>(m_dlg->m_pParamLists[i].GetNext(pos));
        if (param != nullptr && param->pValueWnd != nullptr && param->pValueWnd->GetSafeHwnd() != nullptr)
          s.values.push_back(param->pValueWnd->GetWindowText().ToUtf8());
      }
    }
    const auto& records = platform::ModalService::Instance().Records();
    for (size_t i = modalMark; i < records.size(); ++i) s.messages.push_back(records[i].text.ToUtf8());
    s.downloadState = static_cast<int>(m_dlg->m_session.Stage());
    s.portOpen = m_dlg->m_bPortOpen != FALSE;
    return s;
  }

  // Hands bytes to the main window as the read thread does: the receive buffer, a zero byte after.
  void Deliver(const std::string& bytes) {
    std::string buffer = bytes;
    buffer.push_back('\0');
    SerialStatus status;
    status.nCode = SERIAL_ST_DATA;
    status.nCount = static_cast<int>(bytes.size());
    status.pData = buffer.data();
    status.nExtra0 = static_cast<int>(m_dlg->m_nPortGeneration);
    m_dlg->SendMessage(WM_SERIAL_NOTIFY, 0, reinterpret_cast<LPARAM>(&status));
  }

  // Runs the road against the live tracker until done holds; the device's writes from Connect on.
  Writes Record(const std::function<void()>& start, const std::function<bool()>& done) {
    sim.ClearReceived();
    start();
    EXPECT_TRUE(Drive(done)) << "the recorded road completes";
    // Whatever the program still sends once the road is done belongs to the road as well.
    Run(300);
    m_totalLines = sim.ReceivedLines().size();
    Writes writes = sim.Writes();
    Click(IDC_BTN_DISCONNECT);
    m_startFiles = Files();
    sim.SetSilent(true);
    return writes;
  }

  // Replays the recorded writes into a new session of the silent device. The writes go in from a
  // timer, so that they also reach the waits of what the user does meanwhile (user: run once the
  // session is open, as during the recording; it may wait inside a button press).
  Snapshot Replay(const Writes& writes, const Cut& cut, const std::function<void()>& user = {}) {
    RestoreFiles(m_startFiles);
    const size_t modalMark = platform::ModalService::Instance().Records().size();
    sim.ClearReceived();
    Connect();
    // The units: a write, or the writes that answer one request.
    std::vector<std::pair<size_t, std::string>> units;
    for (const auto& w : writes) {
      if (cut.joined && !units.empty() && units.back().first == w.linesBefore)
        units.back().second += w.bytes;
      else
        units.emplace_back(w.linesBefore, w.bytes);
    }
    size_t next = 0;
    // The unit whose line the device has waited for: a line that never comes (a program that lost
    // an acknowledgement and gave up) holds each unit up once, not at every tick.
    size_t waited = units.size();
    QTimer device;
    QObject::connect(&device, &QTimer::timeout, [&] {
      if (next >= units.size()) return;
      // A wait of the program that moves the clock itself meets the answer at once, as a device
      // beside it would: the line it awaits an answer to is let reach the device first.
      if (m_answerAtOnce && m_answerAtOnce() && waited != next) {
        waited = next;
        testutil::WaitUntil([&] { return sim.ReceivedLines().size() >= units[next].first; }, 3000);
      }
      // The device answers once the program has sent what it had received before.
      if (sim.ReceivedLines().size() < units[next].first) return;
      const std::string bytes = units[next++].second;
      if (cut.at == 0 || bytes.size() <= cut.at) {
        Deliver(bytes);
      } else {
        Deliver(bytes.substr(0, cut.at));
        Deliver(bytes.substr(cut.at));
      }
    });
    device.start(0);
    if (user) user();
    // Each step (a unit delivered, a line received) within 3 s; a replay that stalls ends there.
    auto done = [&] { return next >= units.size() && sim.ReceivedLines().size() >= m_totalLines; };
    while (!done()) {
      const size_t delivered = next;
      const size_t received = sim.ReceivedLines().size();
      if (!Drive([&] { return done() || next != delivered || sim.ReceivedLines().size() != received; }, 1, 3000)) break;
    }
    device.stop();
    Run(300);
    Snapshot s = Take(modalMark);
    Click(IDC_BTN_DISCONNECT);
    return s;
  }

  // The whole replay, then the cuts, alone and joined, against it.
  void ExpectCutsAlike(const Writes& writes, const std::vector<size_t>& cuts, const std::function<void()>& user = {}) {
    ASSERT_FALSE(writes.empty());
    const Snapshot whole = Replay(writes, Cut{}, user);
    EXPECT_GT(whole.requests.size(), 1u);
    m_whole = whole;
    for (bool joined : {false, true}) {
      if (joined) {
        const Snapshot together = Replay(writes, Cut{0, true}, user);
        EXPECT_EQ(together, whole) << "the writes that answer one request in one delivery";
      }
      for (size_t at : cuts) {
        const Snapshot cut = Replay(writes, Cut{at, joined}, user);
        EXPECT_EQ(cut, whole) << "every write cut after " << at << " bytes" << (joined ? ", joined" : "");
        if (HasFailure()) return;
      }
    }
  }

  // The download lines (start lines and blocks) the device received.
  std::vector<std::string> DownloadLines(const std::vector<std::string>& requests) const {
    std::vector<std::string> out;
    for (const std::string& r : requests)
      if (r.compare(0, 12, "AT^$PVRMCUDL") == 0) out.push_back(r);
    return out;
  }

  // The user's file download from the first page (a download page of two file paths) once the
  // definition is loaded: the paths typed in, SEND pressed; the download runs inside the press.
  void DownloadFiles(const std::vector<std::string>& names) {
    ASSERT_TRUE(Drive([&] { return Loaded(2) && m_dlg->m_session.DefinitionIsStored() && !m_dlg->m_session.XmlDownloading(); }));
    // An XML definition stores the download page under its own number: it is shown here as the
    // download page a definition of that kind gives.
    m_dlg->m_tabInfo[0].nType = TAB_TYPE_FILE_DOWNLOAD;
    m_dlg->m_pageInfo.tab.nType = TAB_TYPE_FILE_DOWNLOAD;
    m_dlg->m_pSettingDlg->SendMessage(WM_SETTINGS_PAGE_NOTIFY, 0, reinterpret_cast<LPARAM>(&m_dlg->m_pageInfo));
    CSettingDialog* page = m_dlg->m_pSettingDlg;
    ASSERT_NE(page->m_pParamList, nullptr);
    ASSERT_EQ(page->m_pParamList->GetCount(), static_cast<INT_PTR>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      auto* param = static_cast<PARAM_INFO*>(page->m_pParamList->GetAt(page->m_pParamList->FindIndex(static_cast<int>(i))));
      ASSERT_NE(param->pValueWnd, nullptr);
      param->pValueWnd->SetWindowText(platform::GetCurrentFolder() + L"/" + CString::FromUtf8(names[i]));
    }
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SETTING_SEND, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page->GetDlgItem(IDC_SETTING_SEND)->GetSafeHwnd()));
  }

  // While this holds, the program waits for an answer in a loop that moves the manual clock itself.
  std::function<bool()> m_answerAtOnce;
  size_t m_totalLines = 0;
  Snapshot m_whole;  // what the whole replay of the last ExpectCutsAlike left
  std::map<std::string, std::string> m_startFiles;
};

// Where the replays cut: the first byte alone, inside a command word, inside the first field, past
// the first line of a write.
const std::vector<size_t> kCuts = {1, 5, 13, 40};

// A definition of two tabs small enough to come in a few short packets.
std::string SmallDefinition() {
  return "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\">\r\n"
         "<grp id=\"1\" title=\"General\" hdr=\"GEN\">\r\n<item fid=\"Name\" type=\"edit\" ID=\"1\" max=\"8\" curr=\"x\"/>\r\n"
         "</grp>\r\n<grp id=\"1\" title=\"Report\" hdr=\"RPT\">\r\n</grp>\r\n</brelvano>\r\n";
}

TEST_F(SplitRepliesTest, SingleFileRoad) {
  server.ServeXmlFile(SmallDefinition(), 64);
  const Writes writes = Record([&] { ConnectAs("VR600", "150"); },
                               [&] { return Loaded(2) && m_dlg->m_session.DefinitionIsStored() && !m_dlg->m_session.XmlDownloading(); });
  ExpectCutsAlike(writes, kCuts);
}

TEST_F(SplitRepliesTest, SubFileRoad) {
  const std::string sub = "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\">\r\n<grp id=\"1\" title=\"";
  server.ServeXmlSubFiles({{"GEN", sub + "General\" hdr=\"GEN\">\r\n</grp>\r\n</brelvano>\r\n"},
                           {"EVT", sub + "Events\" hdr=\"EVT\">\r\n</grp>\r\n</brelvano>\r\n"}});
  const Writes writes = Record([&] { ConnectAs("VR600", "5"); },
                               [&] { return Loaded(2) && m_dlg->m_session.DefinitionIsStored() && !m_dlg->m_session.XmlDownloading(); });
  ExpectCutsAlike(writes, kCuts);
}

TEST_F(SplitRepliesTest, JsonRoad) {
  const std::string json =
      "{\"brelvano\":[{\"info\":[{\"S\":\"$T\",\"D\":\";\",\"cmd\":\"SHDC\",\"res\":\"SDRDH\"}]},"
      "{\"General\":[{\"info\":[{\"id\":\"1\",\"hdr\":\"GEN\"}]}]},"
      "{\"Report\":[{\"info\":[{\"id\":\"1\",\"hdr\":\"RPT\"}]}]}]}";
  server.ServeJson("1,ID,Identifier\n2,NAME,Name", json, 3);
  const Writes writes = Record([&] { ConnectAs("VR600", "2.1", 1); },
                               [&] { return Loaded(2) && m_dlg->m_session.DefinitionIsStored() && !m_dlg->m_session.JsonDownloading(); });
  ExpectCutsAlike(writes, kCuts);
}

TEST_F(SplitRepliesTest, UnsolicitedRestartAfterTheDownload) {
  server.ServeXmlFile(SmallDefinition(), 64);
  auto loaded = [&] { return Loaded(2) && m_dlg->m_session.DefinitionIsStored() && !m_dlg->m_session.XmlDownloading(); };
  const Writes writes = Record(
      [&] {
        ConnectAs("VR600", "150");
        ASSERT_TRUE(Drive(loaded));
        // The restarted device sends its definition from the start again.
        server.ServeXmlFile(SmallDefinition(), 64);
        ASSERT_TRUE(tracker.SendSystemStart());
      },
      [&] { return RequestsLike("AT^$ReqXmlPk").size() >= 8 && loaded(); });
  ExpectCutsAlike(writes, kCuts);
}

TEST_F(SplitRepliesTest, NumberedRoad) {
  devsim::NumberedDevice device{sim};
  tracker.SetUpProtocol(true);
  // The definition of the numbered set from the Document folder; no assignment table beside it.
  platform::ModalService::Instance().SetUnexpectedHandler([](const platform::ModalRecord& r) {
    const bool csvBox = r.kind == platform::ModalKind::MessageBox &&
                        (r.text.Find(L"assignment header table") >= 0 || r.text.Find(L".csv was not found") >= 0);
    if (!csvBox) ADD_FAILURE() << "unexpected modal request: " << platform::DescribeModalRecord(r);
  });
  ASSERT_TRUE(platform::WriteWholeFile(
      m_dlg->m_strDocumentDir + L"A_Param_7.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<BRELVANO S=\"VR600\" I=\"UNIT1\" P=\"0000\" V=\"7\" D=\";\" R=\"RR\" cmd=\"$%s;%s\" res=\"$PVR;%s\">\n"
      "  <grp id=\"1\" tab_id=\"5\" title=\"General\" hdr=\"GEN\">\n"
      "    <item fid=\"P0\" type=\"edit\" ID=\"0\"/>\n    <item fid=\"P1\" type=\"edit\" ID=\"1\"/>\n"
      "  </grp>\n</BRELVANO>\n"));
  device.SetValue(5, 0, "first");
  device.SetValue(5, 1, "second");
  const Writes writes = Record([&] { ConnectAs("VR600", "7"); },
                               [&] { return m_dlg->m_session.ReadAllDone() && m_dlg->m_nTabCount > 0; });
  ExpectCutsAlike(writes, kCuts);
}

// A definition whose first page holds two file paths, and a second tab.
std::string DownloadDefinition() {
  return "<brelvano S=\"$T\" D=\";\" cmd=\"SHDC\" res=\"SDRDH\">\r\n"
         "<grp id=\"37\" title=\"Firmware\" hdr=\"FWD\">\r\n<item fid=\"Main\" type=\"file_edit\"/>\r\n"
         "<item fid=\"Sound\" type=\"file_edit\"/>\r\n</grp>\r\n<grp id=\"1\" title=\"Report\" hdr=\"RPT\">\r\n</grp>\r\n"
         "</brelvano>\r\n";
}

// The acknowledgements of a file download ("$PVR;VRMCUDLST;OK" after the start line, "$PVR;VRMCUDL;OK"
// after each block), whole and cut at every position: every block reaches the device once and in
// order, and the download ends as with whole deliveries.
TEST_F(SplitRepliesTest, FileDownloadAcknowledgements) {
  std::string firmware(1100, '\0');  // three blocks: 512, 512 and 76 bytes
  for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  const std::vector<std::string> names = {"main.bin", "sound.bin"};
  const std::vector<std::string> contents = {firmware, "abc"};
  std::vector<std::string> expected;
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(platform::WriteWholeFile(platform::GetCurrentFolder() + L"/" + CString::FromUtf8(names[i]), contents[i]));
    expected.push_back(filedownload::StartLine(static_cast<long long>(contents[i].size())).ToUtf8());
    for (const FileDataInfo& block : filedownload::SplitBlocks(contents[i]))
      expected.push_back(filedownload::BlockLine(block).ToUtf8());
  }
  ASSERT_EQ(expected.size(), 6u);

  devsim::FileReceiver receiver{sim};
  server.ServeXmlFile(DownloadDefinition(), 64);
  const Writes writes = Record([&] { ConnectAs("VR600", "150"); DownloadFiles(names); },
                               [&] { return receiver.LineCount() >= static_cast<int>(expected.size()); });
  const std::vector<devsim::FileReceiver::File> files = receiver.Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].bytes == firmware) << "the live device got the file whole";
  EXPECT_EQ(files[0].blocks, 3);
  EXPECT_EQ(files[1].bytes, "abc");

  // The cuts run through an acknowledgement. The download's wait for an acknowledgement moves the
  // clock itself.
  m_answerAtOnce = [&] { return !m_dlg->m_session.AwaitedDownloadAck().IsEmpty(); };
  const size_t ack = std::string("$PVR;VRMCUDLST;OK\r\n").size();
  ExpectCutsAlike(writes, {1, 9, ack - 1, ack + 1}, [&] { DownloadFiles(names); });
  EXPECT_EQ(DownloadLines(m_whole.requests), expected) << "every line once, in order";
  for (const std::string& line : m_whole.log) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  EXPECT_TRUE(m_whole.messages.empty());
}

}  // namespace
