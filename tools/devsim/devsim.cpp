// The simulated device: pseudo-terminal, registration, the reader thread and the answers.
#include "devsim/devsim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include "platform/registry.h"

namespace devsim {

namespace {

// Registry key under which each running simulator lists its port, as one string value.
const wchar_t kSerialKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
// Value names are this prefix plus "<pid>_<n>"; RemoveStaleValues accepts only names of exactly
// that shape.
const char kValuePrefix[] = "\\Device\\DevSim";
// 1 << 20 is 1048576 bytes: a run that long without a CR is recorded and answered as a line, and
// the next byte starts a new one.
constexpr size_t kMaxLine = 1u << 20;       // a longer run without CR is recorded as a line
// 16 MiB; bytes past this are not kept in m_bytes, though lines are still cut and answered.
constexpr size_t kMaxRecorded = 16u << 20;  // bytes kept for ReceivedBytes
// How long WriteAll keeps waiting on a full terminal queue before it returns false.
constexpr int kWriteTimeoutMs = 5000;

// Only spaces and tabs are trimmed; a string of nothing else gives an empty one, e.g. "  AT \t"
// gives "AT".
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Removes the values of simulators whose process no longer exists (killed without Stop).
void RemoveStaleValues() {
  for (const auto& [name, data] : platform::reg::EnumStrings(HKEY_LOCAL_MACHINE, kSerialKey)) {
    (void)data;
    const std::string text = name.ToUtf8();
    // sizeof counts the terminating NUL, hence the -1 to compare the prefix characters alone.
    if (text.compare(0, sizeof kValuePrefix - 1, kValuePrefix) != 0) continue;
    const std::string rest = text.substr(sizeof kValuePrefix - 1);
    const size_t underscore = rest.find('_');
    // The pid part must have 1 to 9 characters, so the strtol below stays within the range of
    // long.
    if (underscore == 0 || underscore == std::string::npos || underscore > 9) continue;
    // The first non-digit must be the underscore itself: "123_4" passes, "12a_4" does not.
    if (rest.find_first_not_of("0123456789") != underscore) continue;
    if (rest.find_first_not_of("0123456789", underscore + 1) != std::string::npos) continue;
    const long pid = std::strtol(rest.substr(0, underscore).c_str(), nullptr, 10);
    // Values of this process are never removed here, not even those of an earlier Start.
    if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
    // Signal 0 only probes whether the process exists; only ESRCH removes the value, so a live
    // process of another user (EPERM) keeps its entry.
    if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
      platform::reg::DeleteValue(HKEY_LOCAL_MACHINE, kSerialKey, name);
  }
}

}  // namespace

// Lines end at LF with an optional CR before it; on the first bad line out is cleared and error
// gives its 1-based number.
bool ParseScript(const std::string& text, std::vector<ScriptEntry>& out, std::string& error) {
  out.clear();
  size_t pos = 0;
  int lineNo = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    // Comments are recognised after trimming, so "  # note" is skipped as well.
    if (line.empty() || line[0] == '#') continue;
    // The first "=>" splits the line; any later "=>" stays in the reply text.
    const size_t arrow = line.find("=>");
    if (arrow == std::string::npos) {
      error = "line " + std::to_string(lineNo) + ": expected \"REQUEST => REPLY | REPLY\"";
      out.clear();
      return false;
    }
    ScriptEntry entry;
    entry.request = Trim(line.substr(0, arrow));
    if (entry.request.empty()) {
      error = "line " + std::to_string(lineNo) + ": empty request";
      out.clear();
      return false;
    }
    // Nothing after "=>" leaves replies empty: the entry still matches its request, and AnswerLine
    // then sends no line for it.
    const std::string replies = Trim(line.substr(arrow + 2));
    if (!replies.empty()) {
      size_t start = 0;
      while (true) {
        const size_t bar = replies.find('|', start);
        // With npos the substr takes the rest; pieces are trimmed but kept when empty, so "A | |
        // B" gives "A", "" and "B".
        entry.replies.push_back(Trim(replies.substr(start, bar == std::string::npos ? bar : bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
    }
    out.push_back(std::move(entry));
  }
  return true;
}

// Handlers write through WriteAnswer, so a pause set by SetPauseAfter applies to their answers.
class DeviceSimulator::PortResponder : public Responder {
 public:
  explicit PortResponder(DeviceSimulator& sim) : m_sim(sim) {}
  bool Send(const std::string& bytes) override { return m_sim.WriteAnswer(bytes); }

 private:
  DeviceSimulator& m_sim;
};

DeviceSimulator::DeviceSimulator() = default;

// Stop does not join when it runs on the reader thread, and a thread cannot join itself, so the
// destructor detaches in that case.
DeviceSimulator::~DeviceSimulator() {
  Stop();
  if (m_reader.joinable()) {
    if (std::this_thread::get_id() == m_readerId)
      m_reader.detach();
    else
      m_reader.join();
  }
  // After a Stop from the reader thread the wake pipe is left open, because that reader may still
  // poll it; it is closed here.
  for (int& fd : m_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool DeviceSimulator::Start() {
  if (IsRunning()) return true;
  if (m_reader.joinable()) {
    // Joining the reader from inside one of its own handlers is impossible, so Start fails there
    // instead.
    if (std::this_thread::get_id() == m_readerId) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lastError = "cannot restart from inside a handler";
      return false;
    }
    m_reader.join();
  }
  for (int& fd : m_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  std::string error;
  // Each step runs only when all before it succeeded; error keeps the errno text of the first
  // failure.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  int slave = -1;
  char name[128] = {0};
  int wake[2] = {-1, -1};
  if (master < 0) {
    error = ErrnoText("posix_openpt");
  } else if (::grantpt(master) != 0) {
    error = ErrnoText("grantpt");
  } else if (::unlockpt(master) != 0) {
    error = ErrnoText("unlockpt");
  } else if (::ptsname_r(master, name, sizeof name) != 0) {
    error = ErrnoText("ptsname_r");
  } else if ((slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
    error = ErrnoText(name);
  } else {
    struct termios tio;
    if (::tcgetattr(slave, &tio) != 0) {
      error = ErrnoText("tcgetattr");
    } else {
      ::cfmakeraw(&tio);
      // 8 data bits, no parity, one stop bit, no hardware flow control; CLOCAL makes the modem
      // lines ignored.
      tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
      tio.c_cflag |= CS8 | CLOCAL | CREAD;
      // A read on the slave returns as soon as one byte is there, with no inter-byte timer.
      tio.c_cc[VMIN] = 1;
      tio.c_cc[VTIME] = 0;
      ::cfsetispeed(&tio, B115200);
      ::cfsetospeed(&tio, B115200);
      if (::tcsetattr(slave, TCSANOW, &tio) != 0) error = ErrnoText("tcsetattr");
    }
  }
  if (error.empty()) {
    const int flags = ::fcntl(master, F_GETFL);
    // A non-blocking master lets WriteAll poll with its own deadline rather than block while it
    // holds m_writeMutex.
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) error = ErrnoText("fcntl");
  }
  // Stop writes to wake[1]; wake[0] ends the polls of the reader and of WriteAll.
  if (error.empty() && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) error = ErrnoText("pipe2");

  const std::string path = name;
  const std::string portName = path.compare(0, 5, "/dev/") == 0 ? path.substr(5) : path;
  // Shared by every simulator in the process, so two simulators started by process 4242 register
  // "\Device\DevSim4242_1" and "\Device\DevSim4242_2".
  static std::atomic<unsigned> counter{0};
  const std::string valueName =
      std::string(kValuePrefix) + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  if (error.empty()) {
    // Values left by killed runs are cleared before ours is added, so they do not appear as ports.
    RemoveStaleValues();
    if (!platform::reg::SetString(HKEY_LOCAL_MACHINE, kSerialKey, CString(valueName.c_str()),
                                  CString(portName.c_str())))
      error = "cannot register the port in the registry (" + platform::GetRegistryPath().ToUtf8() + ")";
  }
  // On any failure everything opened here is closed and nothing stays registered; the members keep
  // their old values.
  if (!error.empty()) {
    for (int fd : {master, slave, wake[0], wake[1]})
      if (fd >= 0) ::close(fd);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = error;
    return false;
  }

  {
    // Published under m_writeMutex because WriteAll, Settled and TakenByProgram read the
    // descriptors under that lock.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_master = master;
    m_slave = slave;
    m_wake[0] = wake[0];
    m_wake[1] = wake[1];
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = true;
    m_lastError.clear();
    m_portName = portName;
    m_valueName = valueName;
    m_registered = true;
    // Traffic recorded in the previous run and a Continue left pending from it are dropped.
    m_lines.clear();
    m_bytes.clear();
    m_writes.clear();
    m_partial.clear();
    m_continue = false;
  }
  // The thread starts only after m_running is set, so its first IsRunning check does not end it.
  m_reader = std::thread([this] { ReaderLoop(); });
  m_readerId = m_reader.get_id();
  return true;
}

// The order matters: the flag and notify release a paused WriteAnswer and the WaitFor calls, the
// wake byte ends the polls, and the descriptors are closed only after the join, so a reader joined
// here never polls a closed one.
void DeviceSimulator::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
  }
  m_changed.notify_all();
  if (m_wake[1] >= 0) {
    // Never drained: every poll on the read end wakes from now on.
    const char byte = 's';
    while (::write(m_wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  // Unlisted first: once the program's port reports the hang-up, the port is no longer listed.
  Unregister();
  // From a handler the reader is not joined; it ends once the handler returns and it sees
  // IsRunning false.
  const bool joined = m_reader.joinable() && std::this_thread::get_id() != m_readerId;
  if (joined) m_reader.join();
  {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    CloseTerminal();
    // The pipe is closed only when the reader has ended; otherwise the destructor or the next
    // Start closes it.
    if (joined) {
      for (int& fd : m_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
    }
  }
}

void DeviceSimulator::Unplug() { Stop(); }

// Setting -1 is how WriteAll, Settled and TakenByProgram learn that the terminal is gone.
void DeviceSimulator::CloseTerminal() {
  if (m_master >= 0) ::close(m_master);
  if (m_slave >= 0) ::close(m_slave);
  m_master = -1;
  m_slave = -1;
}

// m_registered lets only the first call after a Start delete the value; the registry call itself
// runs without m_mutex.
void DeviceSimulator::Unregister() {
  std::string valueName;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_registered) return;
    m_registered = false;
    valueName = m_valueName;
  }
  platform::reg::DeleteValue(HKEY_LOCAL_MACHINE, kSerialKey, CString(valueName.c_str()));
}

bool DeviceSimulator::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_running;
}

std::string DeviceSimulator::LastError() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lastError;
}

std::string DeviceSimulator::PortName() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_portName;
}

std::string DeviceSimulator::PortPath() const {
  const std::string name = PortName();
  return name.empty() ? name : "/dev/" + name;
}

std::string DeviceSimulator::RegistryValueName() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_valueName;
}

// An existing entry for the same exact line gets the new replies in place and keeps its position;
// otherwise the entry is appended.
void DeviceSimulator::AddReply(const std::string& requestLine, std::vector<std::string> replyLines) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (ScriptEntry& entry : m_script) {
    if (entry.request == requestLine) {
      entry.replies = std::move(replyLines);
      return;
    }
  }
  m_script.push_back(ScriptEntry{requestLine, std::move(replyLines)});
}

void DeviceSimulator::LoadScript(const std::vector<ScriptEntry>& entries) {
  for (const ScriptEntry& entry : entries) AddReply(entry.request, entry.replies);
}

void DeviceSimulator::AddHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Kept in shared_ptrs so AnswerLine can copy the list under the lock and then call the handlers
  // without holding it.
  m_handlers.push_back(std::make_shared<Handler>(std::move(handler)));
}

void DeviceSimulator::AddFirstHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handlers.insert(m_handlers.begin(), std::make_shared<Handler>(std::move(handler)));
}

void DeviceSimulator::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_silent = silent;
}

// Unsolicited bytes skip WriteAnswer, so SetPauseAfter never pauses them.
bool DeviceSimulator::Send(const std::string& raw) { return WriteAll(raw); }

void DeviceSimulator::SetPauseAfter(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pauseAfter = text;
}

void DeviceSimulator::Continue() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_continue = true;
  }
  m_changed.notify_all();
}

bool DeviceSimulator::WaitForPause(int timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The predicate is checked first, so a timeout of 0 (or a negative one) just reports whether a
  // pause is in progress now.
  return m_changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [this] { return m_paused; });
}

// Only the first place the text occurs splits the answer: with "OK" set, "A\r\nOK\r\nB" writes
// "A\r\nOK" at once and "\r\nB" after Continue.
bool DeviceSimulator::WriteAnswer(const std::string& bytes) {
  std::string cut;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    cut = m_pauseAfter;
  }
  const size_t at = cut.empty() ? std::string::npos : bytes.find(cut);
  if (at == std::string::npos) return WriteAll(bytes);
  const size_t first = at + cut.size();
  if (!WriteAll(bytes.substr(0, first))) return false;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_paused = true;
    m_changed.notify_all();
    // The wait is on m_mutex, not m_writeMutex, so Settled and TakenByProgram still answer during
    // the pause; Stop ends the wait and the rest of the answer is dropped.
    m_changed.wait(lock, [this] { return m_continue || !m_running; });
    m_paused = false;
    // One Continue is used up per pause; a Continue given before the pause ends it at once.
    m_continue = false;
    if (!m_running) return false;
  }
  return first >= bytes.size() || WriteAll(bytes.substr(first));
}

bool DeviceSimulator::WriteAll(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The write is recorded before it is attempted, so it is listed even when it fails.
    m_writes.push_back(Write{bytes, m_lines.size()});
  }
  // Held for the whole write, so two answers never interleave on the line.
  std::lock_guard<std::mutex> lock(m_writeMutex);
  if (m_master < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // The terminal's queue is full: wait until the program reads, we are stopped, or time is up.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    struct pollfd fds[2] = {{m_master, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
    const int r = ::poll(fds, m_wake[0] >= 0 ? 2 : 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return false;
    // A byte in the wake pipe means Stop has been called: the write is abandoned and returns
    // false.
    if (r > 0 && (fds[1].revents & POLLIN)) return false;
  }
  return true;
}

void DeviceSimulator::ReaderLoop() {
  int master;
  {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    master = m_master;
  }
  const int wake = m_wake[0];
  char buffer[4096];
  while (true) {
    struct pollfd fds[2] = {{master, POLLIN, 0}, {wake, POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Checked before any read, so bytes that arrive together with a Stop are not answered.
    if (fds[1].revents) break;
    if (!IsRunning()) break;  // stopped from a handler: the descriptor is already closed
    if (fds[0].revents & POLLIN) {
      // Before the read empties the master: Settled never sees the bytes gone and the answer not given.
      m_taking = true;
      struct Taken {
        std::atomic<bool>& flag;
        ~Taken() { flag = false; }
      } taken{m_taking};
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) {
        // Lines to answer; whether the device is silent is decided when a line is complete.
        std::vector<std::string> toAnswer;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          if (m_bytes.size() < kMaxRecorded)
            m_bytes.append(buffer, std::min(static_cast<size_t>(n), kMaxRecorded - m_bytes.size()));
          for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            // An LF never enters a line, so CR LF and a bare CR each end one line, and a lone LF
            // ends none.
            if (c == '\n') continue;
            if (c == '\r' || m_partial.size() >= kMaxLine) {
              m_lines.push_back(m_partial);
              // Silence is decided when the line completes; the line is recorded either way.
              if (!m_silent) toAnswer.push_back(m_partial);
              m_partial.clear();
              if (c == '\r') continue;
            }
            m_partial += c;
          }
        }
        m_changed.notify_all();
        // Handlers run without m_mutex, so they may call the simulator's own methods.
        for (const std::string& line : toAnswer) {
          HandleLine(line);
          // A handler that unplugged the device has closed the master; the loop ends instead of
          // reading it again.
          if (!IsRunning()) return;
        }
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // Not expected while our own slave descriptor is open; do not spin on it.
      struct pollfd w = {wake, POLLIN, 0};
      ::poll(&w, 1, 10);
    }
  }
}

// Settled only when no answer is being written, the master has nothing unread and the reader is
// not between a read and its answers.
bool DeviceSimulator::Settled() const {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running || m_paused) return true;
  }
  bool unread = false;
  {
    std::unique_lock<std::mutex> lock(m_writeMutex, std::try_to_lock);
    if (!lock.owns_lock()) return false;  // an answer is being written
    if (m_master < 0) return true;
    // A poll (unlike FIONREAD) first waits for the kernel to pass on what the program wrote: a
    // command on its way is not taken for one already answered, while the program's deadlines run
    // on and its close throws the command away.
    struct pollfd fd = {m_master, POLLIN, 0};
    unread = ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
  }
  // Read after the queue: bytes taken out of it since are still being answered while this is set.
  return !unread && !m_taking;
}

bool DeviceSimulator::TakenByProgram() const {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running) return true;
  }
  std::unique_lock<std::mutex> lock(m_writeMutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;  // an answer is being written
  // A slave already closed by Stop leaves nothing that could wait.
  if (m_slave < 0) return true;
  // Asked on our own descriptor of the program's side: a poll (unlike FIONREAD) first waits for
  // the kernel to pass on what the master took, so bytes on their way count.
  struct pollfd fd = {m_slave, POLLIN, 0};
  const int r = ::poll(&fd, 1, 0);
  return r <= 0 || (fd.revents & POLLIN) == 0;
}

namespace {

// Keeps the answer to one line, for the answer editor.
class HeldResponder : public Responder {
 public:
  // Gathers every piece a handler sends for one line, so the editor gets the whole answer at once.
  bool Send(const std::string& bytes) override {
    held += bytes;
    return true;
  }
  std::string held;
};

}  // namespace

void DeviceSimulator::SetAnswerEditor(AnswerEditor editor) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An empty std::function clears the editor, and answers go straight to the port again.
  m_editor = editor ? std::make_shared<AnswerEditor>(std::move(editor)) : nullptr;
}

void DeviceSimulator::HandleLine(const std::string& line) {
  std::shared_ptr<AnswerEditor> editor;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    editor = m_editor;
  }
  if (editor == nullptr) {
    PortResponder out(*this);
    AnswerLine(line, out);
    return;
  }
  HeldResponder held;
  AnswerLine(line, held);
  const std::string bytes = (*editor)(line, held.held);
  // An empty result from the editor writes nothing; a non-empty one goes through WriteAnswer, so a
  // pause applies to the edited bytes.
  if (!bytes.empty()) WriteAnswer(bytes);
}

void DeviceSimulator::AnswerLine(const std::string& line, Responder& out) {
  std::vector<std::shared_ptr<Handler>> handlers;
  std::vector<std::string> replies;
  bool scripted = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    handlers = m_handlers;
    for (const ScriptEntry& entry : m_script) {
      // Only the first matching entry counts; AddReply keeps one entry per line anyway.
      if (entry.request == line) {
        replies = entry.replies;
        scripted = true;
        break;
      }
    }
  }
  // The first handler that returns true ends the search; the script is used only when none does,
  // and a line with no entry gets no answer.
  for (const auto& handler : handlers)
    if ((*handler)(line, out)) return;
  if (scripted)
    for (const std::string& reply : replies) out.SendLine(reply);
}

std::vector<std::string> DeviceSimulator::ReceivedLines() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

std::string DeviceSimulator::ReceivedBytes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bytes;
}

void DeviceSimulator::ClearReceived() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
  m_bytes.clear();
  m_writes.clear();
}

std::vector<DeviceSimulator::Write> DeviceSimulator::Writes() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_writes;
}

// checked counts the lines already passed to pred, so each line is tested once, and pred runs
// without m_mutex.
bool DeviceSimulator::WaitForLine(const std::function<bool(const std::string&)>& pred, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::unique_lock<std::mutex> lock(m_mutex);
  size_t checked = 0;
  while (true) {
    if (checked > m_lines.size()) checked = 0;  // cleared meanwhile
    const std::vector<std::string> fresh(m_lines.begin() + static_cast<std::ptrdiff_t>(checked), m_lines.end());
    checked = m_lines.size();
    const bool running = m_running;
    lock.unlock();
    for (const std::string& line : fresh)
      if (pred(line)) return true;
    lock.lock();
    // Lines that arrived while pred ran are checked before waiting.
    if (checked != m_lines.size()) continue;
    // A stopped simulator receives no more lines, so this returns at once instead of waiting out
    // the timeout.
    if (!running || !m_running) return false;
    // When a new line arrives just as the time runs out, it still gets one more check.
    if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && checked == m_lines.size()) return false;
  }
}

// pred gets a copy of every byte received so far, so it runs without the lock; a changed record is
// checked again before waiting.
bool DeviceSimulator::WaitForBytes(const std::function<bool(const std::string&)>& pred, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::unique_lock<std::mutex> lock(m_mutex);
  while (true) {
    const std::string bytes = m_bytes;
    const bool running = m_running;
    lock.unlock();
    if (pred(bytes)) return true;
    lock.lock();
    if (bytes != m_bytes) continue;
    if (!running || !m_running) return false;
    if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && bytes == m_bytes) return false;
  }
}

// The tunnel's wrapping is removed first, then "AT^": "AT+VR=\"AT^ReqXmlPk\"" gives "ReqXmlPk";
// the closing quote is dropped only when present.
std::string BareCommandLine(std::string line) {
  const std::string tunnel = "AT+VR=\"";
  if (line.compare(0, tunnel.size(), tunnel) == 0) {
    line = line.substr(tunnel.size());
    if (!line.empty() && line.back() == '"') line.pop_back();
  }
  if (line.compare(0, 3, "AT^") == 0) line = line.substr(3);
  return line;
}

std::vector<std::string> SplitFields(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, sep)) out.push_back(piece);
  // getline drops a trailing empty field, which this adds back: "a;b;" gives "a", "b" and "",
  // while an empty text gives no field at all.
  if (!text.empty() && text.back() == sep) out.emplace_back();
  return out;
}

}  // namespace devsim
