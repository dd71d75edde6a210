// A device that starts again ("System Start") while it sends its definition, against the simulated
// tracker on the manual clock: inside a JSON frame (outside its strings, inside one, across an
// escape the device's line break cuts), inside an XML packet, and in the delivery that ends a packet
// or frame (also one the device repeated, of a definition sent as sub-files). The restarted device answers no packet request of the old session; the new session
// downloads the whole definition again, and no box says anything.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devsim/definitionserver.h"
#include "devsim/trackerdevice.h"
#include "platform/files.h"

#include "tracker_fixture.h"

namespace download_restart_test {

constexpr char kRestart[] = "System Start\r\n";

// A JSON definition of three tabs whose first title holds an escaped quote and whose second an
// escaped backslash at its end; the server cuts it into three frames, the second starting inside
// the first title and the third inside a name.
std::string JsonWithEscapes() {
  return "{\"brelvano\":[{\"info\":[{\"S\":\"$T\",\"D\":\";\",\"cmd\":\"SHDC\",\"res\":\"SDRDH\"}]},"
         "{\"Gen\\\"eral\":[{\"info\":[{\"id\":\"1\",\"hdr\":\"GEN\"}]}]},"
         "{\"Report\\\\\":[{\"info\":[{\"id\":\"1\",\"hdr\":\"RPT\"}]}]},"
         "{\"Events\":[{\"info\":[{\"id\":\"1\",\"hdr\":\"EVT\"}]}]}]}";
}

// A tab of eight parameters.
std::string TabOfEight(const std::string& title, const std::string& hdr) {
  std::string tab = "<grp id=\"1\" title=\"" + title + "\" hdr=\"" + hdr + "\">\r\n";
  for (int i = 0; i < 8; ++i)
    tab += "<item fid=\"Parameter " + std::to_string(i) + "\" type=\"edit\" ID=\"" + std::to_string(i) +
           "\" max=\"16\" curr=\"value\"/>\r\n";
  return tab + "</grp>\r\n";
}

std::string SingleFile() {
  return sessiontest::Definition(TabOfEight("General", "H") + TabOfEight("Report", "H") + TabOfEight("Events", "H"));
}

// The same tabs as sub-files (firmware 5), two packets each.
std::vector<std::pair<std::string, std::string>> SubFiles() {
  return {{"GEN", sessiontest::Definition(TabOfEight("General", "GEN"))},
          {"RPT", sessiontest::Definition(TabOfEight("Report", "RPT"))},
          {"EVT", sessiontest::Definition(TabOfEight("Events", "EVT"))}};
}

// The last packet of the first sub-file, as the device sends it again in answer to the request for
// the second sub-file's first packet ("$ReqXmlPk;1;0").
std::string FirstSubFilesLastPacketAgain() {
  const std::string first = SubFiles().front().second;
  return devsim::DefinitionServer::XmlPacket(first.substr(512), true);
}

// The road the definition comes by.
enum class Road { SingleFile, SubFiles, Json };

class DownloadRestartTest : public sessiontest::TrackerFixture {
 protected:
  void SetUp() override {
    TrackerFixture::SetUp();
    if (HasFatalFailure()) return;
    // A restarted device has forgotten the download: it answers no packet request until the next
    // session's ready command.
    sim.AddFirstHandler([this](const std::string& line, devsim::Responder&) {
      const std::string bare = devsim::BareCommandLine(line);
      std::lock_guard<std::mutex> lock(m_mutex);
      if (bare.find("$PVRRdy") != std::string::npos) m_restarted = false;
      return m_restarted && bare.find("$Req") != std::string::npos;
    });
  }
  void TearDown() override {
    sim.SetAnswerEditor(nullptr);
    TrackerFixture::TearDown();
  }

  // The answer to the request that holds `request` is edited once: the device restarts in it.
  void RestartIn(const std::string& request, std::function<std::string(const std::string&)> edit) {
    sim.SetAnswerEditor([this, request, edit](const std::string& line, const std::string& answer) {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_edited || line.find(request) == std::string::npos || answer.empty()) return answer;
      m_edited = true;
      m_restarted = true;
      m_restartSent = true;
      return edit(answer);
    });
  }

  // A new round of a table: no box recorded, no restart sent yet, the road's definition served.
  void StartRound(Road road) {
    platform::ModalService::Instance().ClearRecords();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_edited = false;
      m_restarted = false;
    }
    m_restartSent = false;
    if (road == Road::Json) {
      server.ServeJson("1,ID,Identifier", JsonWithEscapes(), 3);
    } else if (road == Road::SubFiles) {
      server.ServeXmlSubFiles(SubFiles());
    } else {
      server.ServeXmlFile(SingleFile());
    }
  }
  void ConnectBy(Road road) {
    ConnectAs("VR600", road == Road::Json ? "2.1" : road == Road::SubFiles ? "5" : "150", road == Road::Json ? 1 : 0);
  }
  // After one restart the new session downloads the whole definition again, as the device sent it,
  // and no box says anything; the round ends with a disconnect.
  void ExpectReloadedOnce(Road road, int ready) {
    ASSERT_TRUE(Drive([&] { return Loaded(3) && !m_dlg->m_session.JsonDownloading() && !m_dlg->m_session.XmlDownloading(); }, 10)) << LogText();
    if (road == Road::Json) {
      EXPECT_EQ(Stored(L"JsonParam.json"), JsonWithEscapes()) << "the whole definition, as the device sent it";
    } else if (road == Road::SingleFile) {
      EXPECT_EQ(Stored(L"BrelvanoParam.xml"), SingleFile());
    } else {
      const wchar_t* titles[] = {L"General", L"Report", L"Events"};
      for (int i = 0; i < 3; ++i) EXPECT_EQ(m_dlg->m_tabInfo[i].strTitle, CString(titles[i]));
    }
    EXPECT_EQ(tracker.ReadyCount(), ready + 2) << "one restart";
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front().ToUtf8();
    sim.SetAnswerEditor(nullptr);
    Click(IDC_BTN_DISCONNECT);
  }

  std::string Stored(const CString& name) const {
    std::string bytes;
    platform::ReadWholeFile(m_dlg->m_strModuleDir + name, bytes);
    return bytes;
  }

  std::mutex m_mutex;
  bool m_restarted = false;
  bool m_edited = false;
  std::atomic<bool> m_restartSent{false};
};

// Where the restart stands, and whether the program can tell it from definition text at once (a
// restart inside a string or a packet is taken once the line stays quiet).
TEST_F(DownloadRestartTest, ARestartInTheDefinitionStartsTheSessionAgain) {
  enum class When { AtOnce, AtQuiet };
  struct Case {
    const char* what;
    Road road;
    const char* request;
    std::function<std::string(const std::string&)> edit;
    When when;
  };
  const auto cutAt = [](const std::string& marker, int offset) {
    return [marker, offset](const std::string& frame) {
      const size_t at = frame.find(marker);
      EXPECT_NE(at, std::string::npos) << marker;
      return frame.substr(0, at + static_cast<size_t>(offset)) + kRestart;
    };
  };
  // The device breaks its line between the escape and the character it escapes (the frame's line
  // breaks are no part of its text), then restarts.
  const auto breakThenCut = [](const std::string& marker, size_t breakAt, size_t cutAt) {
    return [marker, breakAt, cutAt](const std::string& frame) {
      const size_t at = frame.find(marker);
      EXPECT_NE(at, std::string::npos) << marker;
      std::string out = frame.substr(0, at + cutAt);
      out.insert(at + breakAt, "\r\n");
      return out + kRestart;
    };
  };
  const Case cases[] = {
      {"a JSON frame, between two objects", Road::Json, "$ReqJsonPk;No;2", cutAt("]}]},", 5), When::AtOnce},
      {"a JSON frame, in its header fields", Road::Json, "$ReqJsonPk;No;2", cutAt("JsonPk;", 7), When::AtOnce},
      {"a JSON frame, inside a name", Road::Json, "$ReqJsonPk;No;2", cutAt("Report", 3), When::AtQuiet},
      {"a JSON frame that starts inside a string, after an escaped quote cut from its escape by a line break", Road::Json,
       "$ReqJsonPk;No;2", breakThenCut("en\\\"", 3, 5), When::AtQuiet},
      {"a JSON frame whose first quote closes the string the frame before left open", Road::Json, "$ReqJsonPk;No;3",
       cutAt("\":\"1", 4), When::AtQuiet},
      {"a JSON frame, after a name that ends in an escaped backslash, a line break before its quote", Road::Json,
       "$ReqJsonPk;No;2", breakThenCut("Report\\\\\"", 8, 10), When::AtOnce},
      {"the delivery that ends a JSON frame", Road::Json, "$ReqJsonPk;No;1",
       [](const std::string& frame) { return frame + kRestart; }, When::AtOnce},
      {"an XML packet", Road::SingleFile, "$ReqXmlPk", [](const std::string& packet) { return packet.substr(0, 100) + kRestart; },
       When::AtQuiet},
      {"an XML packet, a few bytes before the end its header gives", Road::SingleFile, "$ReqXmlPk",
       [](const std::string& packet) { return packet.substr(0, packet.size() - 5) + kRestart; }, When::AtQuiet},
      {"an XML packet's header", Road::SingleFile, "$ReqXmlPk", [](const std::string& packet) { return packet.substr(0, 2) + kRestart; },
       When::AtQuiet},
      {"the delivery that ends an XML packet", Road::SingleFile, "$ReqXmlPk",
       [](const std::string& packet) { return packet + kRestart; }, When::AtOnce},
      {"the delivery that ends an XML packet, a zero byte of the restarting device before the line", Road::SingleFile,
       "$ReqXmlPk", [](const std::string& packet) { return packet + std::string(1, '\0') + kRestart; }, When::AtOnce},
      {"the delivery that ends a repeated XML sub-file packet", Road::SubFiles, "$ReqXmlPk;1;0",
       [](const std::string&) { return FirstSubFilesLastPacketAgain() + kRestart; }, When::AtOnce},
      {"a packet again after the download's last, cut off by the restart", Road::SubFiles, "$ReqXmlPk;2;1",
       [](const std::string& packet) { return packet + packet.substr(0, 20) + kRestart; }, When::AtOnce},
      {"the delivery that ends the download's last packet, a zero byte of the restarting device before the line",
       Road::SubFiles, "$ReqXmlPk;2;1",
       [](const std::string& packet) { return packet + std::string(1, '\0') + kRestart; }, When::AtOnce},
      {"a packet again after the download's last, a zero byte of the restarting device before the line",
       Road::SubFiles, "$ReqXmlPk;2;1",
       [](const std::string& packet) { return packet + packet + std::string(1, '\0') + kRestart; }, When::AtOnce},
      // The packet's length, as its header gives it, ends inside the restart's line.
      {"a packet again after the download's last, cut off by the restart a few bytes before its end", Road::SubFiles,
       "$ReqXmlPk;2;1", [](const std::string& packet) { return packet + packet.substr(0, packet.size() - 5) + kRestart; },
       When::AtOnce},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRound(c.road);
    RestartIn(c.request, c.edit);
    const int ready = tracker.ReadyCount();
    ConnectBy(c.road);
    ASSERT_TRUE(Drive([&] { return m_restartSent.load(); })) << LogText();
    const uint64_t restartAt = GetTickCount64();
    ASSERT_TRUE(Drive([&] { return tracker.ReadyCount() >= ready + 2 || !m_dlg->m_bPortOpen; }, 10)) << LogText();
    const uint64_t took = GetTickCount64() - restartAt;
    EXPECT_TRUE(m_dlg->m_bPortOpen) << LogText();
    if (c.when == When::AtOnce) {
      EXPECT_LT(took, CBrelvanoDlg::kDownloadQuietMs) << "the restart is taken as it comes";
    } else {
      EXPECT_GE(took + 100, CBrelvanoDlg::kDownloadQuietMs) << "the restart is taken when nothing follows it";
    }
    ASSERT_NO_FATAL_FAILURE(ExpectReloadedOnce(c.road, ready));
  }
}

// The device restarts right behind a packet or frame and its restart line reaches the program in two
// deliveries, cut in its words: the restart is taken as the second delivery makes the line whole,
// with the clock standing still (not at the download's quiet time), and the new session downloads
// the whole definition again.
// Behind a repeated frame or sub-file packet (one not asked for, dropped) the same holds.
TEST_F(DownloadRestartTest, ARestartLineCutBetweenPacketsIsTakenWhenItIsWhole) {
  struct Case {
    const char* what;
    Road road;
    const char* request;
    std::function<std::string(const std::string&)> edit;
  };
  const auto behind = [](const std::string& unit) { return unit + kRestart; };
  const Case cases[] = {
      {"behind an XML packet", Road::SingleFile, "$ReqXmlPk", behind},
      {"behind a JSON frame", Road::Json, "$ReqJsonPk;No;2", behind},
      {"behind a repeated JSON frame", Road::Json, "$ReqJsonPk;No;2",
       [](const std::string&) { return devsim::DefinitionServer::JsonFrame(1, "{\"brelvano\":[") + kRestart; }},
      {"behind a repeated XML sub-file packet", Road::SubFiles, "$ReqXmlPk;1;0",
       [](const std::string&) { return FirstSubFilesLastPacketAgain() + kRestart; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartRound(c.road);
    // The device writes the unit and "Sys", then pauses before "tem Start".
    sim.SetPauseAfter("Sys");
    RestartIn(c.request, c.edit);
    const int ready = tracker.ReadyCount();
    ConnectBy(c.road);
    ASSERT_TRUE(Drive([&] { return m_restartSent.load() && sim.WaitForPause(0); })) << LogText();
    sim.SetPauseAfter("");
    ASSERT_TRUE(PumpUntil([&] { return ProgramCaughtUp(); }));
    platform::PumpPendingEvents();
    const unsigned session = m_dlg->m_nSessionGeneration;
    ASSERT_TRUE(m_dlg->m_session.XmlDownloading() || m_dlg->m_session.JsonDownloading()) << "the first piece is no restart";
    const uint64_t at = Now();
    sim.Continue();
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_nSessionGeneration != session && m_dlg->m_session.WaitingReady(); }))
        << "the restart is taken as its line is whole\n" << LogText();
    EXPECT_EQ(Now(), at) << "no time passed";
    ASSERT_TRUE(Drive([&] { return tracker.ReadyCount() >= ready + 2 || !m_dlg->m_bPortOpen; }, 10)) << LogText();
    ASSERT_NO_FATAL_FAILURE(ExpectReloadedOnce(c.road, ready));
  }
}

// The words of a restart inside a definition's text, with the rest of the frame or packet after them
// in a later delivery: they are the definition's, and no session starts again.
TEST_F(DownloadRestartTest, TheWordsInsideADefinitionAreItsText) {
  struct Case {
    const char* what;
    bool json;
  };
  const Case cases[] = {{"a JSON name", true}, {"an XML title", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ModalService::Instance().ClearRecords();
    const std::string json =
        "{\"brelvano\":[{\"info\":[{\"S\":\"$T\",\"D\":\";\",\"cmd\":\"SHDC\",\"res\":\"SDRDH\"}]},"
        "{\"System Start\":[{\"info\":[{\"id\":\"1\",\"hdr\":\"GEN\"}]}]}]}";
    const std::string xml = sessiontest::Definition(sessiontest::Tab("System Start", "GEN"));
    const std::string& text = c.json ? json : xml;
    if (c.json) {
      server.ServeJson("1,ID,Identifier", json, 1);
    } else {
      server.ServeXmlFile(xml);
    }
    // Each frame or packet is cut right after the words (and a line end, for the packet).
    const size_t words = text.find("System Start") + 12;
    const size_t head = c.json ? std::string("\x02$PVR;JsonPk;1;00;").size() : 4;
    server.SetSplitAt(head + words);
    const int ready = tracker.ReadyCount();
    ConnectAs("VR600", c.json ? "2.1" : "150", c.json ? 1 : 0);
    ASSERT_TRUE(Drive([&] { return Loaded(1) && !m_dlg->m_session.JsonDownloading() && !m_dlg->m_session.XmlDownloading(); }, 10)) << LogText();
    Run(2 * CBrelvanoDlg::kDownloadQuietMs);
    EXPECT_EQ(tracker.ReadyCount(), ready + 1);
    EXPECT_EQ(m_dlg->m_tabInfo[0].strTitle, CString(L"System Start"));
    EXPECT_TRUE(m_dlg->m_bPortOpen);
    EXPECT_TRUE(MessageTexts().empty());
    server.SetSplitAt(0);
    Click(IDC_BTN_DISCONNECT);
  }
}

}  // namespace download_restart_test
