// GUI_Base (see guibase.h).
#include "gui/dlg/guibase.h"

#include <utility>

#include "object/rs232/rs232object.h"
#include "platform/files.h"
#include "session/replyfields.h"
#include "session/replyunits.h"

// Module info and language load before the bridge creates its objects, and each serial object gets
// its frame end before any thread starts, so the first read already ends at a whole reply.
void GUI_Base::Init(CWnd* pOwner) {
  LoadModuleInfo();
  LoadLanguage();
  m_bridge.Create(pOwner);
  // The read thread hands over a reply as soon as it is whole, not only after the line went quiet.
  for (int i = 0; i < m_bridge.GetObjectCount(); ++i) {
    // Only serial objects get the frame end; any other object type keeps its own.
    if (auto* serial = dynamic_cast<CRS232_Object*>(m_bridge.GetObject(i)))
      serial->Com().SetFrameEnd(&replyunits::EndsWithWholeUnit);
  }
  m_bridge.StartAllThreads();
}

// Threads stop before the objects close, so no read thread is left using a closed object.
void GUI_Base::Stop() {
  m_bridge.StopAllThreads();
  m_bridge.CloseObjects();
}

void GUI_Base::LoadModuleInfo() {
  const CString path = platform::GetProgramPath();
  // The product version stays empty when the program file cannot be opened; the path is kept
  // either way.
  m_strProductVersion.Empty();
  if (m_fileVersion.Open(path)) m_strProductVersion = m_fileVersion.GetProductVersion();
  m_strModulePath = path;
  m_fileVersion.Close();
}

HINSTANCE GUI_Base::LoadLanguage() { return PrepareAndLoadLanguage(m_regSettings, m_language); }

CString GUI_Base::GetField(CString src, int n, wchar_t sep, BOOL bKeepLF) {
  // Any nonzero bKeepLF counts as true.
  return brelvano::ReplyField(std::move(src), n, sep, bKeepLF != FALSE);
}

std::string GUI_Base::GetFieldA(std::string src, int n, char sep, BOOL bKeepLF) {
  return brelvano::ReplyFieldA(std::move(src), n, sep, bKeepLF != FALSE);
}

CString GUI_Base::GetFieldsFrom(CString src, int n, wchar_t sep) {
  return brelvano::ReplyFieldsFrom(std::move(src), n, sep);
}

int GUI_Base::CountFields(const CString& src, wchar_t sep) { return brelvano::CountReplyFields(src, sep); }

BOOL GUI_Base::FileExists(const CString& path) {
  // An empty path is FALSE without asking the platform.
  if (path.IsEmpty()) return FALSE;
  return platform::FileExists(path) ? TRUE : FALSE;
}
