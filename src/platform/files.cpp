// File and folder helpers over POSIX calls.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QString>

namespace platform {
namespace {

// Paths go to every POSIX call as UTF-8 bytes.
std::string Bytes(const CString& path) { return path.ToUtf8(); }

// Folder and last component of a path ("" for the folder when there is no '/').
void SplitLast(const CString& path, CString& folder, CString& last) {
  const int slash = path.ReverseFind(L'/');
  if (slash < 0) {
    folder = CString();
    last = path;
  } else {
    // The root keeps its slash: "/a" gives folder "/" and last "a", while "a/b/c" gives "a/b" and
    // "c".
    folder = path.Left(slash == 0 ? 1 : slash);
    last = path.Mid(slash + 1);
  }
}

bool HasWildcards(const CString& text) { return text.FindOneOf(CString(L"*?")) >= 0; }

// '*' matches any run of units, '?' exactly one; both sides are already case-folded.
bool WildMatch(const QString& pattern, const QString& name) {
  // Greedy match with one backtrack point. starP remembers the last '*' and starN the name
  // position it began at. On a mismatch the star takes one more unit and matching resumes after
  // it. For example, "*.txt" against "a.txt" first fails on 'a', then the star absorbs "a".
  int p = 0, n = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
      starP = p++;
      starN = n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
  return p == pattern.size();
}

// The names in a folder matching a wildcard pattern, sorted.
std::vector<CString> MatchNames(const CString& folder, const CString& pattern) {
  std::vector<CString> names;
  // An empty folder means the current directory.
  const std::string dirPath = folder.IsEmpty() ? std::string(".") : Bytes(folder);
  DIR* dir = opendir(dirPath.c_str());
  if (!dir) return names;
  QString folded = pattern.q().toCaseFolded();
  // "*.*" is widened to "*", so names without a dot match as well.
  if (folded == QStringLiteral("*.*")) folded = QStringLiteral("*");
  while (dirent* entry = readdir(dir)) {
    const std::string raw = entry->d_name;
    if (raw == "." || raw == "..") continue;
    const CString name = CString::FromUtf8(raw);
    if (WildMatch(folded, name.q().toCaseFolded())) names.push_back(name);
  }
  closedir(dir);
  // The names are sorted because readdir returns them in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

// Loops over partial writes and retries writes interrupted by a signal; any other error fails.
bool WriteFileBytes(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

mode_t ProcessUmask() {
  // /proc gives the mask without changing it (umask() would, for every thread).
  FILE* status = fopen("/proc/self/status", "re");
  // 022 is kept when /proc cannot be read or has no Umask line.
  mode_t mask = 022;
  if (!status) return mask;
  char line[256];
  while (fgets(line, sizeof line, status)) {
    unsigned value = 0;
    if (sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<mode_t>(value);
      break;
    }
  }
  fclose(status);
  return mask;
}

// Moves tmp to target unless target exists (atomically where the file system allows).
bool PlaceNoReplace(const std::string& tmp, const std::string& target) {
  // The file system or kernel may lack RENAME_NOREPLACE, which shows as EINVAL, ENOSYS or ENOTSUP.
  // In that case a hard link is tried, which fails with EEXIST when the target exists. Only where
  // links fail for another reason is the target checked with lstat and then plain rename used.
  if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (link(tmp.c_str(), target.c_str()) == 0) {
    unlink(tmp.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0) return false;
  return rename(tmp.c_str(), target.c_str()) == 0;
}

void SyncFolder(const std::string& folder) {
  // Syncing the folder makes the new directory entry from the rename durable; errors here are
  // ignored.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes a file whole or not at all; fill writes the content into the temporary file.
bool AtomicWrite(const CString& path, const std::function<bool(int fd)>& fill, bool haveMode,
                 mode_t mode, bool noReplace) {
  std::string target = Bytes(path);
  if (target.empty()) return false;
  struct stat st {};
  // A symlink target is resolved, so the file it points to is replaced instead of the link. When
  // realpath fails the path stays as given.
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      free(real);
    }
  }
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;
  if (exists && noReplace) return false;
  // An existing file keeps its permission bits. A new one gets 0666 less the umask, so umask 022
  // gives 0644.
  if (!haveMode) mode = exists ? (st.st_mode & 07777) : (0666 & ~ProcessUmask());

  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : target.substr(0, slash));
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return false;
  // With the name cut to 200 bytes, the temporary name is "." + 200 + ".XXXXXX", 208 bytes in all.
  if (base.size() > 200) base.resize(200);
  // The temporary file sits in the target's folder so the rename stays within one file system; the
  // leading dot hides it.
  std::string tmp = folder + "/." + base + ".XXXXXX";
  const int fd = mkostemp(&tmp[0], O_CLOEXEC);
  if (fd < 0) return false;

  // mkostemp creates the file with mode 0600, hence the fchmod first. The && order stops at the
  // first failing step.
  bool ok = fchmod(fd, mode) == 0 && fill(fd) && fsync(fd) == 0;
  // The result of close is checked as well, since a failed close makes the write count as failed.
  if (close(fd) != 0) ok = false;
  if (ok) ok = noReplace ? PlaceNoReplace(tmp, target) : rename(tmp.c_str(), target.c_str()) == 0;
  // On any failure the temporary file is removed and the target is left as it was.
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

// Copies in 64 KiB chunks from the current offset until read returns 0, retrying reads interrupted
// by a signal.
bool CopyInto(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!WriteFileBytes(to, buffer, static_cast<size_t>(n))) return false;
  }
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Wildcards count only in the last component; a pattern exists when any name matches. Otherwise
// stat follows symlinks, so a dangling link counts as absent, while a folder counts as present.
bool FileExists(const CString& pathOrPattern) {
  if (pathOrPattern.IsEmpty()) return false;
  CString folder, last;
  SplitLast(pathOrPattern, folder, last);
  if (HasWildcards(last)) return !MatchNames(folder, last).empty();
  struct stat st {};
  return stat(Bytes(pathOrPattern).c_str(), &st) == 0;
}

std::vector<CString> FindFiles(const CString& pattern) {
  std::vector<CString> result;
  if (pattern.IsEmpty()) return result;
  CString folder, last;
  SplitLast(pattern, folder, last);
  if (!HasWildcards(last)) {
    if (FileExists(pattern)) result.push_back(pattern);
    return result;
  }
  // With no folder part the results are bare names, relative to the current directory.
  for (const CString& name : MatchNames(folder, last)) result.push_back(JoinPath(folder, name));
  return result;
}

bool CreateFolder(const CString& path) {
  const std::string p = Bytes(path);
  if (p.empty()) return false;
  // Creates one level only, mode 0777 less the umask. An existing folder counts as success; an
  // existing file of that name does not.
  if (mkdir(p.c_str(), 0777) == 0) return true;
  struct stat st {};
  return errno == EEXIST && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const CString& path) {
  const std::string p = Bytes(path);
  struct stat st {};
  // lstat makes a symlink itself be removed rather than what it points to; folders are refused.
  if (p.empty() || lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

// Opens path for reading without blocking (a FIFO without a writer would hold the opening) and
// keeps it only when it is a regular file of at most maxBytes; -1 with errno set otherwise.
static int OpenRegularFd(const CString& path, long long maxBytes, long long* size) {
  const std::string p = Bytes(path);
  if (p.empty()) {
    errno = ENOENT;
    return -1;
  }
  const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  int refusal = 0;
  // The fd is refused when fstat fails, for a folder (EISDIR), for anything but a regular file
  // (EINVAL) or when the file is over maxBytes (EFBIG).
  if (fstat(fd, &st) != 0) {
    refusal = errno;
  } else if (S_ISDIR(st.st_mode)) {
    refusal = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    refusal = EINVAL;
  } else if (st.st_size > maxBytes) {
    refusal = EFBIG;
  }
  if (refusal != 0) {
    close(fd);
    errno = refusal;
    return -1;
  }
  // Reads of a regular file do not block anyway; the flag goes for those who look at it.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size != nullptr) *size = static_cast<long long>(st.st_size);
  return fd;
}

bool ReadWholeFile(const CString& path, std::string& bytes, long long maxBytes) {
  bytes.clear();
  long long size = 0;
  const int fd = OpenRegularFd(path, maxBytes, &size);
  if (fd < 0) return false;
  // The reserve uses the size fstat saw; the loop still reads until end of file.
  if (size > 0) bytes.reserve(static_cast<size_t>(size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      bytes.clear();
      errno = error;
      return false;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (static_cast<long long>(bytes.size()) + n > maxBytes) {
      close(fd);
      bytes.clear();
      errno = EFBIG;
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

std::FILE* OpenRegularFile(const CString& path, long long maxBytes) {
  const int fd = OpenRegularFd(path, maxBytes, nullptr);
  if (fd < 0) return nullptr;
  // On success the FILE owns the fd. On failure errno is kept across the close.
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

bool WriteWholeFile(const CString& path, std::string_view bytes) {
  // The file is replaced whole: an existing file keeps its mode, a new one gets the umask default.
  return AtomicWrite(
      path, [bytes](int fd) { return WriteFileBytes(fd, bytes.data(), bytes.size()); }, false, 0, false);
}

bool CopyFileTo(const CString& from, const CString& to, bool failIfExists) {
  const std::string source = Bytes(from);
  if (source.empty()) return false;
  // Only regular sources are copied. The source's permission bits go to the copy, and failIfExists
  // becomes AtomicWrite's noReplace.
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  const bool ok = AtomicWrite(
      to, [in](int out) { return CopyInto(in, out); }, true, st.st_mode & 07777, failIfExists);
  close(in);
  return ok;
}

bool RenameFile(const CString& from, const CString& to, bool replace) {
  const std::string a = Bytes(from);
  const std::string b = Bytes(to);
  struct stat st {};
  // lstat on the source, so a dangling symlink can still be renamed.
  if (a.empty() || b.empty() || lstat(a.c_str(), &st) != 0) return false;
  bool moved;
  if (replace) {
    moved = rename(a.c_str(), b.c_str()) == 0;
  } else if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) {
    moved = true;
  } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    struct stat existing {};
    // Without RENAME_NOREPLACE the move happens only when lstat finds nothing at the target.
    moved = lstat(b.c_str(), &existing) != 0 && rename(a.c_str(), b.c_str()) == 0;
  } else {
    moved = false;
  }
  if (moved) return true;
  // EXDEV means another file system; only regular files are carried over by copying.
  if (errno != EXDEV || !IsRegularFile(a)) return false;
  // Another file system: copy, then remove the original only once the copy is in place.
  if (!CopyFileTo(from, to, !replace)) return false;
  // If the unlink fails, false is returned and both copies remain.
  return unlink(a.c_str()) == 0;
}

long long FileSize(const CString& path) {
  struct stat st {};
  // Returns -1 for a missing path and for anything that is not a regular file.
  if (stat(Bytes(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

CString GetProgramPath() {
  std::string buffer(256, '\0');
  for (;;) {
    // readlink neither adds a NUL nor reports truncation. A result filling the whole buffer may be
    // cut, so the buffer doubles (256, 512, ...) until the result fits.
    const ssize_t n = readlink("/proc/self/exe", &buffer[0], buffer.size());
    if (n < 0) return CString();
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return CString::FromUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

CString GetProgramFolder() {
  const CString path = GetProgramPath();
  const int slash = path.ReverseFind(L'/');
  if (slash < 0) return CString();
  // A program in the root folder gives "/"; a path with no slash gives an empty folder.
  return slash == 0 ? CString(L"/") : path.Left(slash);
}

CString GetCurrentFolder() {
  // getcwd with a null buffer allocates one of the needed size, freed below.
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return CString();
  CString result = CString::FromUtf8(cwd);
  free(cwd);
  return result;
}

bool SetCurrentFolder(const CString& path) {
  const std::string p = Bytes(path);
  return !p.empty() && chdir(p.c_str()) == 0;
}

CString JoinPath(const CString& folder, const CString& name) {
  if (folder.IsEmpty()) return name;
  if (name.IsEmpty()) return folder;
  // An absolute name is returned as is; a folder ending in '/' gets no second slash.
  if (name.GetAt(0) == L'/') return name;
  if (folder.GetAt(folder.GetLength() - 1) == L'/') return folder + name;
  return folder + L"/" + name;
}

CString NativePath(const CString& path) {
  CString result(path);
  // Only backslashes change; they become '/'.
  result.Replace(L'\\', L'/');
  return result;
}

}  // namespace platform
