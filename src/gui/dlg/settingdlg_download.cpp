// CSettingDialog: the download of files into the device from a file download page. Each file named
// by the page's file-path parameters goes out as a start line and then in blocks of at most 512
// bytes, every line acknowledged by the device before the next leaves, under one progress window
// that the user can cancel. A missing acknowledgement, a file that cannot be read and a cancel end
// the whole download, so the device never gets an announced file without all of its blocks. Only an
// answer of the line's own kind acknowledges it: a repeated answer to a start line is not taken for
// the first block's, nor a block's for the next file's start. A refusal of the line out ends the
// download too, and the log names the line refused, even when a late repeat of the answer before
// came in front of it.
#include <string>
#include <vector>

#include "gui/dlg/brelvanodlg.h"
#include "gui/dlg/filedownload.h"
#include "gui/dlg/settingdlg.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "reference/control/progresswnd/progresswnd.h"

namespace {
// Polls of 1 ms without the device's acknowledgement before a line is given up.
constexpr int kAckPollLimit = 5000;

enum class AckResult { Acknowledged, Refused, TimedOut, SessionEnded };

// True once the line out has its own answer, an acknowledgement or a refusal: the event alone may
// have been set by a reply of another kind.
bool Answered(CBrelvanoDlg* pMain) {
  return IsEventSet(pMain->m_hCommandAckEvent) && pMain->m_session.DownloadLineAnswered();
}

// The answer that came; a refusal behind an acknowledgement of the same line wins.
AckResult AnswerOf(CBrelvanoDlg* pMain) {
  return pMain->m_session.DownloadLineRefused() ? AckResult::Refused : AckResult::Acknowledged;
}

// Sends a queued download line and marks the acknowledgement it awaits: only an answer of that
// kind acknowledges it (a repeated answer to the line before is of the other kind at a start line
// and at the first block of a file).
void SendDownloadLine(CBrelvanoDlg* pMain, const CString& line, const wchar_t* ackCode) {
  pMain->QueueCommand(line, 1);
  pMain->m_session.DownloadLineOut(ackCode);
  ResetEvent(pMain->m_hCommandAckEvent);
  pMain->SendQueuedCommandNow();
}

// Waits for the device's acknowledgement of the line just sent, handling the program's messages
// meanwhile; the progress window watches them for Esc and its Cancel button. The session may end
// inside the wait and take the page with it: the download then returns without touching the page
// again.
AckResult WaitForAck(CBrelvanoDlg* pMain, unsigned generation, CProgressWnd& progress) {
  for (int timeouts = 0;;) {
    if (Answered(pMain)) return AnswerOf(pMain);
    if (progress.IsCancelled()) {
      platform::PumpPendingEvents();
    } else {
      progress.PumpMessages(TRUE);
    }
    if (pMain->m_nSessionGeneration != generation || pMain->m_hCommandAckEvent == nullptr) {
      return AckResult::SessionEnded;
    }
    if (Answered(pMain)) return AnswerOf(pMain);
    Sleep(1);
    if (++timeouts > kAckPollLimit) return AckResult::TimedOut;
  }
}

// The session ended (a restart of the device, Disconnect, an unplug) while a line of the file waited
// for its answer: the log of the main window, which outlives its sessions, tells that the file did
// not arrive whole.
void ReportSessionEndedUnder(CBrelvanoDlg* pMain, const CString& path) {
  if (pMain->GetSafeHwnd() == nullptr || pMain->m_hCommandAckEvent == nullptr) return;
  pMain->AddLogLine(L"File download stopped: the session ended before the device took all of " + path, TRUE);
}

// The device refused a line of the file (what: "the start line", "block n of m"): it was not
// written, and nothing after it is sent.
void ReportRefused(CBrelvanoDlg* pMain, const CString& what, const CString& path) {
  pMain->AddLogLine(L"File download stopped: the device refused " + what + L" of " + path + L"; nothing more is sent", TRUE);
}

// The lines out, as a refusal names them: the line out and the one before (that a refusal coming
// only once the next line left refuses).
struct LinesNamed {
  CString what, path, whatBefore, pathBefore;
  void Out(const CString& lineWhat, const CString& linePath) {
    whatBefore = what;
    pathBefore = path;
    what = lineWhat;
    path = linePath;
  }
  void ReportRefused(CBrelvanoDlg* pMain) const {
    const bool before = pMain->m_session.DownloadLineBeforeRefused();
    ::ReportRefused(pMain, before ? whatBefore : what, before ? pathBefore : path);
  }
};

// The download's lines are out no more once it returns, however it ends; a session that ended
// under it has already cleared them.
class DownloadLinesOut {
 public:
  DownloadLinesOut(CBrelvanoDlg* pMain, unsigned generation) : m_pMain(pMain), m_generation(generation) {}
  ~DownloadLinesOut() {
    if (m_pMain->m_nSessionGeneration == m_generation) m_pMain->m_session.EndDownload();
  }
  DownloadLinesOut(const DownloadLinesOut&) = delete;
  DownloadLinesOut& operator=(const DownloadLinesOut&) = delete;

 private:
  CBrelvanoDlg* m_pMain;
  unsigned m_generation;
};
}  // namespace

void CSettingDialog::DownloadFiles() {
  CBrelvanoDlg* pMain = MainWindow();
  if (pMain == nullptr || pMain->m_hCommandAckEvent == nullptr || m_pParamList == nullptr) {
    TRACE(L"settings page: no device to download to\n");
    return;
  }
  const unsigned generation = pMain->m_nSessionGeneration;

  // The files to send, in list order; a parameter the page shows no path field for is skipped.
  std::vector<CString> paths;
  for (POSITION pos = m_pParamList->GetHeadPosition(); pos != nullptr;) {
    const auto* pParam = static_cast<const PARAM_INFO*>(m_pParamList->GetNext(pos));
    if (pParam == nullptr || pParam->nCtrlType != CTRL_FILE_EDIT) continue;
    if (pParam->pValueWnd == nullptr || pParam->pValueWnd->GetSafeHwnd() == nullptr) continue;
    paths.push_back(pParam->pValueWnd->GetWindowText());
  }

  const DownloadLinesOut linesOut(pMain, generation);
  CProgressWnd progress(GetParent(), L"File Data Sending....", FALSE);
  LinesNamed named;
  for (const CString& path : paths) {
    if (!platform::FileExists(path)) {
      AfxMessageBox(L"File Not Found", MB_OK);
      return;
    }
    const long long size = platform::FileSize(path);
    if (size > filedownload::kMaxFileBytes) {
      pMain->AddLogLine(L"(ERROR) FILE Too Large: " + path, CBrelvanoDlg::LogSeverity::Failure);
      return;
    }
    // The whole file or nothing: a file that cannot be read to its end is not sent.
    std::string bytes;
    if (size < 0 || !platform::ReadWholeFile(path, bytes)) {
      pMain->AddLogLine(L"(ERROR) FILE Open Fail", CBrelvanoDlg::LogSeverity::Failure);
      return;
    }
    const std::vector<FileDataInfo> blocks = filedownload::SplitBlocks(bytes);

    named.Out(L"the start line", path);
    SendDownloadLine(pMain, filedownload::StartLine(static_cast<long long>(bytes.size())), L"VRMCUDLST");
    const AckResult started = WaitForAck(pMain, generation, progress);
    if (started == AckResult::SessionEnded) {
      ReportSessionEndedUnder(pMain, path);
      return;
    }
    if (started == AckResult::TimedOut) {
      pMain->AddLogLine(L"RECV Data Empty ERROR", CBrelvanoDlg::LogSeverity::Failure);
      return;
    }
    if (started == AckResult::Refused) {
      named.ReportRefused(pMain);
      return;
    }

    progress.BeginModal(L"Progress", FALSE);
    progress.SetProgressRange(0, static_cast<int>(blocks.size()), 1);
    int blockNo = 0;
    for (const FileDataInfo& block : blocks) {
      ++blockNo;
      progress.StepProgress();
      progress.PumpMessages(TRUE);
      if (pMain->m_nSessionGeneration != generation) return;
      Sleep(1);
      if (progress.IsCancelled()) {
        // The rest of this file and the files after it are not sent.
        pMain->AddLogLine(L"File download cancelled: " + path, TRUE);
        return;
      }
      // Each line leaves as soon as the one before was answered.
      CString what;
      what.Format(L"block %d of %d", blockNo, static_cast<int>(blocks.size()));
      named.Out(what, path);
      SendDownloadLine(pMain, filedownload::BlockLine(block), L"VRMCUDL");
      const AckResult sent = WaitForAck(pMain, generation, progress);
      if (sent == AckResult::SessionEnded) {
        ReportSessionEndedUnder(pMain, path);
        return;
      }
      if (sent == AckResult::TimedOut) {
        // The device would put the file together with a block missing: the download ends here.
        pMain->AddLogLine(L"RECV Data Empty ERROR", CBrelvanoDlg::LogSeverity::Failure);
        pMain->AddLogLine(L"File download stopped: no answer to a block of " + path, TRUE);
        return;
      }
      if (sent == AckResult::Refused) {
        named.ReportRefused(pMain);
        return;
      }
    }
    if (progress.IsCancelled()) {
      // Cancelled while the file's last block waited for its answer: the next files are not sent.
      pMain->AddLogLine(L"File download cancelled: " + path, TRUE);
      return;
    }
  }
}
