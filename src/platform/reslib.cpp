// Resource libraries loaded with dlopen: the name rule, the folder search, the handle table with
// its reference counts, and the copies of texts and bitmaps taken from each library's table.
#include "platform/reslib.h"

#include <dlfcn.h>

#include <QImage>
#include <map>
#include <memory>
#include <mutex>

#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/trace.h"
#include "platform/winapp.h"

namespace {

// The error code GetLastError returns. Each thread has its own, so a failure on one thread never
// overwrites a code another thread is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// What a loaded library holds, copied out of its table when it was loaded.
struct Library {
  // The dlopen handle. Every successful LoadLibrary of this file added one dlopen reference, and
  // each FreeLibrary removes one again with dlclose.
  void* dl = nullptr;
  CString path;
  // Counts LoadLibrary calls not yet matched by FreeLibrary; at zero the library leaves both maps.
  int refs = 0;
  // True when the table listed at least one text. LoadString uses it to tell a missing number
  // (name not found) from a library with no texts at all (type not found).
  bool hasStrings = false;
  std::map<UINT, std::u16string> strings;
  // Raw bitmap bytes keyed by resource number; they are decoded only when a bitmap is asked for.
  std::map<UINT, std::string> bitmaps;
};

// The process-wide table of loaded libraries, guarded by mu. byHandle maps the handle given to
// callers to its library. byDl maps a dlopen handle back to that handle, so a second load of the
// same file finds its entry.
struct Modules {
  std::mutex mu;
  std::map<uintptr_t, std::shared_ptr<Library>> byHandle;
  std::map<void*, uintptr_t> byDl;
  // Each new library takes next, and next then grows by 0x1000. The first library gets 0x10000000
  // and the second 0x10001000, so a freed value never comes back.
  uintptr_t next = 0x10000000u;  // handles are never reused
  // Set by SetLibraryFolder; when empty, the program's folder is searched.
  CString folderOverride;
};

// Allocated once and never deleted, so it is still in place for any call made while static objects
// are destroyed at exit.
Modules& M() {
  static Modules* m = new Modules;
  return *m;
}

uintptr_t ModuleKey(HINSTANCE h) { return reinterpret_cast<uintptr_t>(h); }

// Returns a copy of the shared pointer taken under the lock. The caller can go on reading texts
// and bitmaps even if another thread frees the library meanwhile.
std::shared_ptr<Library> Find(HINSTANCE h) {
  Modules& m = M();
  std::lock_guard<std::mutex> lock(m.mu);
  auto it = m.byHandle.find(ModuleKey(h));
  return it == m.byHandle.end() ? nullptr : it->second;
}

// The program's own handle is answered from the program's registered resources, never from the
// library table. A null handle never counts as the program.
bool IsProgramHandle(HINSTANCE h) { return h != nullptr && h == AfxGetInstanceHandle(); }

// Copies a library's table into lib; false with the reason when the table is missing or unsound.
bool ReadTable(void* dl, Library& lib, const char*& why) {
  // Clears any earlier dlerror message, so one left by another call is not mistaken for this
  // lookup's.
  dlerror();
  // The library exports a function under this symbol, and the table is reached only by calling it.
  void* sym = dlsym(dl, PLATFORM_RESOURCE_TABLE_SYMBOL);
  if (sym == nullptr) {
    why = "no resource table";
    return false;
  }
  auto fn = reinterpret_cast<PlatformResourceTableFunction>(sym);
  const PlatformResourceTable* t = fn();
  // Magic and version are checked before any count or pointer in the table is trusted.
  if (t == nullptr || t->magic != PLATFORM_RESOURCE_TABLE_MAGIC) {
    why = "not a resource table";
    return false;
  }
  if (t->version != PLATFORM_RESOURCE_TABLE_VERSION) {
    why = "unknown resource table version";
    return false;
  }
  // The counts are capped, and a nonzero count needs a list, so the loops below never index a null
  // or runaway array.
  if (t->stringCount > PLATFORM_RESOURCE_MAX_ENTRIES || t->bitmapCount > PLATFORM_RESOURCE_MAX_ENTRIES ||
      (t->stringCount > 0 && t->strings == nullptr) || (t->bitmapCount > 0 && t->bitmaps == nullptr)) {
    why = "bad entry list";
    return false;
  }
  // Every entry is checked before anything is copied, so one bad entry anywhere leaves lib empty
  // rather than half filled.
  for (uint32_t i = 0; i < t->stringCount; ++i) {
    const PlatformResourceString& s = t->strings[i];
    if (s.length > PLATFORM_RESOURCE_MAX_TEXT_UNITS || (s.length > 0 && s.text == nullptr)) {
      why = "bad text entry";
      return false;
    }
  }
  for (uint32_t i = 0; i < t->bitmapCount; ++i) {
    const PlatformResourceBitmap& b = t->bitmaps[i];
    if (b.size > PLATFORM_RESOURCE_MAX_BITMAP_BYTES || (b.size > 0 && b.bytes == nullptr)) {
      why = "bad bitmap entry";
      return false;
    }
  }
  lib.hasStrings = t->stringCount > 0;
  for (uint32_t i = 0; i < t->stringCount; ++i) {  // the first entry of a number wins
    const PlatformResourceString& s = t->strings[i];
    // emplace keeps an existing key unchanged. A zero length stores an empty text, which
    // LoadString later reports as not found.
    lib.strings.emplace(s.id, s.length > 0 ? std::u16string(s.text, s.length) : std::u16string());
  }
  for (uint32_t i = 0; i < t->bitmapCount; ++i) {
    const PlatformResourceBitmap& b = t->bitmaps[i];
    // The bytes are copied, so nothing read later depends on the library's memory after dlclose.
    lib.bitmaps.emplace(b.id, b.size > 0 ? std::string(reinterpret_cast<const char*>(b.bytes), b.size) : std::string());
  }
  return true;
}

// A name containing either kind of slash is opened as given; only a bare name is looked for in a
// folder.
bool HasFolder(const CString& name) { return name.Find(L'/') >= 0 || name.Find(L'\\') >= 0; }

// dlopen of the file a name stands for; null with the last error set.
void* OpenFile(const CString& fileName, CString& path) {
  // The mapped name (for example "lang.dll" becomes "lang.so") is what gets opened. The unmapped
  // name decides whether a folder search happens.
  const CString mapped = platform::MapLibraryFileName(fileName);
  if (!HasFolder(fileName)) {
    CString folder;
    {
      std::lock_guard<std::mutex> lock(M().mu);
      folder = M().folderOverride;
    }
    if (folder.IsEmpty()) folder = platform::GetProgramFolder();
    const CString candidate = platform::JoinPath(folder, mapped);
    // Only a file that exists in the folder is opened from there. If dlopen fails on a file that
    // exists, it is not a loadable library, so the error is bad format rather than not found.
    if (!folder.IsEmpty() && platform::FileSize(candidate) >= 0) {
      path = candidate;
      void* dl = dlopen(candidate.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
      if (dl == nullptr) {
        platform::TraceFormat("LoadLibrary: %s", dlerror());  // names the file
        SetLastError(ERROR_BAD_EXE_FORMAT);
      }
      return dl;
    }
    // No such file in the folder: the bare name goes to dlopen, which applies its own search path.
    path = mapped;
    void* dl = dlopen(mapped.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
    return dl;
  }
  path = mapped;
  // A name with a folder must exist; a missing file gives not found without calling dlopen.
  if (platform::FileSize(mapped) < 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* dl = dlopen(mapped.ToUtf8().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    platform::TraceFormat("LoadLibrary: %s", dlerror());  // names the file
    SetLastError(ERROR_BAD_EXE_FORMAT);
  }
  return dl;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

HINSTANCE LoadLibrary(const CString& fileName) {
  if (fileName.IsEmpty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CString path;
  // OpenFile has already set the error code when it returns null.
  void* dl = OpenFile(fileName, path);
  if (dl == nullptr) return nullptr;

  Modules& m = M();
  std::unique_lock<std::mutex> lock(m.mu);
  // dlopen returns the same pointer for a file already loaded, so the existing entry is reused and
  // its table is not read again.
  auto known = m.byDl.find(dl);
  if (known != m.byDl.end()) {
    ++m.byHandle[known->second]->refs;  // this load's dlopen reference is dropped by its FreeLibrary
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HINSTANCE>(known->second);
  }
  auto lib = std::make_shared<Library>();
  const char* why = "";
  // The table is read while holding the lock, so two threads loading the same file cannot both add
  // an entry for it.
  if (!ReadTable(dl, *lib, why)) {
    // The lock is released before tracing and dlclose, so neither runs while other threads wait
    // for the table.
    lock.unlock();
    platform::TraceFormat("LoadLibrary: %s: %s", path, why);
    dlclose(dl);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  lib->dl = dl;
  lib->path = path;
  lib->refs = 1;
  const uintptr_t handle = m.next;
  m.next += 0x1000;
  m.byHandle[handle] = lib;
  m.byDl[dl] = handle;
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HINSTANCE>(handle);
}

// An unknown or fully freed handle fails with invalid handle, and nothing is closed.
BOOL FreeLibrary(HINSTANCE hModule) {
  Modules& m = M();
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> lock(m.mu);
    auto it = m.byHandle.find(ModuleKey(hModule));
    if (it == m.byHandle.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    dl = it->second->dl;
    // Only the last FreeLibrary removes the entry. Every call still drops one dlopen reference
    // below.
    if (--it->second->refs == 0) {
      m.byDl.erase(dl);
      m.byHandle.erase(it);  // the copies stay alive with whoever still reads them
    }
  }
  // dlclose runs outside the lock, once per successful FreeLibrary, matching the dlopen its
  // LoadLibrary made.
  dlclose(dl);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Returns the length of the text copied into out, or 0 on any failure. A maxChars of 0 means no
// limit; otherwise at most maxChars - 1 characters are kept. For example, maxChars 5 and "Hello
// world" give "Hell" and return 4.
int LoadString(HINSTANCE hInstance, UINT id, CString& out, int maxChars) {
  out.Empty();
  if (maxChars < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  CString text;
  if (IsProgramHandle(hInstance)) {
    if (!text.LoadString(id)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return 0;
    }
  } else {
    std::shared_ptr<Library> lib = Find(hInstance);
    if (!lib) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    auto it = lib->strings.find(id);
    if (it == lib->strings.end()) {
      SetLastError(lib->hasStrings ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
      return 0;
    }
    text = CString(QString::fromUtf16(it->second.data(), static_cast<qsizetype>(it->second.size())));
  }
  // An empty text counts as missing, for program texts and library texts alike.
  if (text.IsEmpty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (maxChars > 0 && text.GetLength() > maxChars - 1) text = text.Left(maxChars - 1);
  out = text;
  SetLastError(ERROR_SUCCESS);
  return out.GetLength();
}

// Makes a new bitmap handle on each call, from the program's registered bitmap or from a library's
// stored bytes, which are decoded only now.
HBITMAP LoadBitmapFrom(HINSTANCE hInstance, UINT id) {
  QImage image;
  if (IsProgramHandle(hInstance)) {
    if (!platform::FindBitmapResource(id, image)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
  } else {
    std::shared_ptr<Library> lib = Find(hInstance);
    if (!lib) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    auto it = lib->bitmaps.find(id);
    if (it == lib->bitmaps.end()) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    const std::string& bytes = it->second;
    // Only bytes that form a bitmap file with its 'BM' header decode here; anything else gives
    // invalid data.
    image = platform::DecodeBitmapFile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (image.isNull()) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
  }
  HBITMAP bitmap = platform::HBitmapFromImage(image);
  SetLastError(bitmap != nullptr ? ERROR_SUCCESS : ERROR_INVALID_DATA);
  return bitmap;
}

namespace platform {

// Copies a library's raw bitmap bytes. It looks only in the library table, and gives empty bytes
// and false for an unknown handle or number.
bool GetBitmapResourceBytes(HINSTANCE hInstance, UINT id, std::string& bytes) {
  bytes.clear();
  std::shared_ptr<Library> lib = Find(hInstance);
  if (!lib) return false;
  auto it = lib->bitmaps.find(id);
  if (it == lib->bitmaps.end()) return false;
  bytes = it->second;
  return true;
}

// Affects later LoadLibrary calls with bare names; libraries already loaded stay as they are.
void SetLibraryFolder(const CString& folder) {
  std::lock_guard<std::mutex> lock(M().mu);
  M().folderOverride = NativePath(folder);
}

// Only the part after the last slash is checked for a dot. So "lang" gives "lang.so", "lang.DLL"
// gives "lang.so", "lang.so" is unchanged, and "dir.v2/lang" gives "dir.v2/lang.so".
CString MapLibraryFileName(const CString& fileName) {
  const CString name = NativePath(fileName);
  const CString base = name.Mid(name.ReverseFind(L'/') + 1);
  const int dot = base.ReverseFind(L'.');
  if (dot < 0) return name + L".so";
  if (base.Mid(dot).CompareNoCase(CString(L".dll")) == 0) return name.Left(name.GetLength() - 4) + L".so";
  return name;
}

}  // namespace platform
