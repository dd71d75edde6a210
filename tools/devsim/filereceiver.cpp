// FileReceiver (see filereceiver.h).
#include "devsim/filereceiver.h"

#include <chrono>
#include <thread>

namespace devsim {

namespace {
// kStartWord begins with kBlockWord, so Handle must test for the start word first; otherwise a
// start line would be read as a block.
constexpr char kStartWord[] = "$PVRMCUDLST";
constexpr char kBlockWord[] = "$PVRMCUDL";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of two hexadecimal digits at text[at], or -1.
int HexByte(const std::string& text, size_t at) {
  // Needs two characters at the given position, so short text and non-hex characters both give -1;
  // "1f" gives 31.
  if (at + 2 > text.size()) return -1;
  const int hi = HexValue(text[at]);
  const int lo = HexValue(text[at + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool AllDigits(const std::string& text) {
  // Empty text does not count as digits, so an empty length or count is refused.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
}  // namespace

FileReceiver::FileReceiver(DeviceSimulator& sim) {
  sim.AddHandler([this](const std::string& line, Responder& out) { return Handle(line, out); });
}

std::vector<FileReceiver::File> FileReceiver::Files() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_files;
}

int FileReceiver::LineCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}

void FileReceiver::LoseAcknowledgement(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_loseAt = n > 0 ? m_lines + n : 0;
}

void FileReceiver::AnswerErrorTo(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_errorAt = n > 0 ? m_lines + n : 0;
}

void FileReceiver::RepeatBeforeErrorTo(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_errorAt = n > 0 ? m_lines + n : 0;
  // Both targets share one line number, so Handle sends the repeat and the ERR for that line
  // together.
  m_repeatBeforeErrorAt = m_errorAt;
}

void FileReceiver::RepeatNowErrorLaterTo(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_errorAt = n > 0 ? m_lines + n : 0;
  // One target marks both the refusal and its split delivery.
  m_errorLaterAt = m_errorAt;
}

void FileReceiver::RestartAt(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_restartAt = n > 0 ? m_lines + n : 0;
}

void FileReceiver::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_silent = silent;
}

void FileReceiver::SetThrottleBaud(int baud) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_baud = baud;
}

void FileReceiver::AcknowledgeTwice(int delayMs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_repeatDelayMs = delayMs;
}

bool FileReceiver::TakeStart(const std::string& body) {
  // The length's digits, then their sum in two hexadecimal digits.
  if (body.size() < 7) return false;
  const std::string digits = body.substr(0, body.size() - 2);
  const int sum = HexByte(body, body.size() - 2);
  // Eighteen digits at most keeps the stoull result within 64 bits.
  if (!AllDigits(digits) || digits.size() > 18 || sum < 0) return false;
  int digitSum = 0;
  for (char c : digits) digitSum += c - '0';
  // Worked example: "0010001" splits into the digits "00100" and the sum "01"; the digit sum 1
  // matches, and a 100-byte file is announced.
  if ((digitSum & 0xFF) != sum) return false;
  File file;
  file.announced = static_cast<size_t>(std::stoull(digits));
  // Each good start line opens a new file, even when the one before is still incomplete; later
  // blocks fill only this newest file.
  m_files.push_back(file);
  return true;
}

bool FileReceiver::TakeBlock(const std::string& body) {
  if (m_files.empty() || body.size() < 5 || !AllDigits(body.substr(0, 3))) return false;
  const size_t count = static_cast<size_t>(std::stoi(body.substr(0, 3)));
  // The length must be exact: a count of 2 gives "002" plus "0A0B" plus "15", nine characters in
  // all, and 0x0A + 0x0B = 0x15.
  if (count < 1 || count > 512 || body.size() != 3 + 2 * count + 2) return false;
  std::string bytes;
  unsigned sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const int b = HexByte(body, 3 + 2 * i);
    if (b < 0) return false;
    bytes.push_back(static_cast<char>(b));
    sum += static_cast<unsigned>(b);
  }
  if (HexByte(body, body.size() - 2) != static_cast<int>(sum & 0xFF)) return false;
  File& file = m_files.back();
  // A block that would overrun the announced length is refused whole, and nothing of it is kept.
  if (file.bytes.size() + bytes.size() > file.announced) return false;
  file.bytes += bytes;
  ++file.blocks;
  return true;
}

bool FileReceiver::Handle(const std::string& line, Responder& out) {
  std::string text = line;
  if (text.compare(0, 3, "AT^") == 0) text = text.substr(3);
  const bool start = text.compare(0, sizeof(kStartWord) - 1, kStartWord) == 0;
  const bool block = !start && text.compare(0, sizeof(kBlockWord) - 1, kBlockWord) == 0;
  if (!start && !block) return false;

  std::string answer;
  std::string repeat;
  std::string lateError;
  bool restart = false;
  int baud = 0;
  int repeatDelayMs = -1;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_lines;
    // Any refusal held back from the line before is taken first, so it still leaves even when this
    // line brings a restart, silence or a lost acknowledgement.
    lateError.swap(m_lateError);
    // The counter is compared after the increment, so n = 1 hits the very next line.
    restart = m_lines == m_restartAt;
  }
  // The refusal held back from the line before leaves first, in a delivery of its own.
  if (!lateError.empty()) out.SendLine(lateError);
  // The device starts again in place of taking the line.
  if (restart) {
    out.Send("System Start\r\n");
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An error line skips TakeStart and TakeBlock, so nothing of it is stored, and good stays
    // false, which gives ERR.
    const bool error = m_lines == m_errorAt;
    bool good = false;
    if (!error) {
      good = start ? TakeStart(text.substr(sizeof(kStartWord) - 1)) : TakeBlock(text.substr(sizeof(kBlockWord) - 1));
    }
    // A lost or silent line has already been taken, but it gets no answer and leaves m_lastAnswer
    // as it was.
    if (m_silent || m_lines == m_loseAt) return true;
    answer = std::string("$PVR;") + (start ? "VRMCUDLST" : "VRMCUDL") + (good ? ";OK" : ";ERR");
    // The late repeat crosses the line together with the refusal, just in front of it.
    if (m_lines == m_repeatBeforeErrorAt && !m_lastAnswer.empty()) repeat = m_lastAnswer;
    if (m_lines == m_errorLaterAt) {
      // Only the repeat goes now (nothing without a line before); the refusal waits for the next line.
      m_lateError = answer;
      // On the first download line there is no earlier answer, so the early return below sends
      // nothing and the ERR waits in m_lateError.
      answer = m_lastAnswer;
    }
    // The ERR held back is recorded as this line's answer, so a later repeat sends the ERR again.
    m_lastAnswer = m_lines == m_errorLaterAt ? m_lateError : answer;
    if (answer.empty()) return true;
    baud = m_baud;
    repeatDelayMs = m_repeatDelayMs;
  }
  if (baud > 0) {
    // The line itself (with its CR) and the answer (with CR LF) cross the line one after the other.
    const double bytes = static_cast<double>(line.size() + 1 + answer.size() + 2);
    // Worked example: a 20-character line and a 20-character answer at 9600 baud make 43 bytes,
    // which is 430 bits, a wait of about 44.8 ms.
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(bytes * 10.0 * 1e6 / baud)));
  }
  out.SendLine(repeat.empty() ? answer : repeat + "\r\n" + answer);
  if (repeatDelayMs >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(repeatDelayMs));
    // The second copy is the answer alone, without the repeat that went in front of the first.
    out.SendLine(answer);
  }
  return true;
}

}  // namespace devsim
