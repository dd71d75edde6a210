// The serial port object: requests on the GUI thread, the read and device-check threads beside it.
#include "object/rs232/rs232object.h"

#include <string>

#include "object/rs232/passwordtext.h"
#include "platform/codepage.h"
#include "platform/trace.h"

BEGIN_MESSAGE_MAP(CRS232_Object, Object_Base)
  ON_MESSAGE(WM_SERIAL_REQUEST, &CRS232_Object::OnSerialRequest)
  ON_MESSAGE(WM_SERIAL_SEND_TEXT, &CRS232_Object::OnSendText)
END_MESSAGE_MAP()

CRS232_Object::~CRS232_Object() {
  // Close nulls both handles after closing them, so a second call (the bridge's CloseObjects, then
  // this destructor) closes neither handle twice.
  Close();
}

// A second Init keeps the events it already has, because each is created only while its handle is
// null.
void CRS232_Object::Init(CBridge* pBridge, ThreadSlot* pSlots, int* pSlotCount) {
  m_pBridge = pBridge;
  m_com.SetOwner(pBridge);
  if (m_hReadEnable == nullptr) m_hReadEnable = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (m_hCheckEvent == nullptr) m_hCheckEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // Both slots must be free before either thread is registered: at a count of 9 of 10, neither
  // thread is added, rather than only the device-check thread.
  if (pSlots == nullptr || pSlotCount == nullptr || *pSlotCount < 0 ||
      *pSlotCount > CBridge::MAX_THREAD_SLOTS - 2) {
    TRACE(L"CRS232_Object: no room for its two threads\n");
    return;
  }
  AddThreadSlot(pSlots, pSlotCount, &_tDeviceCheckThread, &WakeDeviceCheckThread);
  AddThreadSlot(pSlots, pSlotCount, &_tCRS232_ReadThread, &WakeReadThread);
}

void CRS232_Object::Close() {
  // The threads have ended by now (the bridge stops them before it closes its objects); a port
  // still open is closed without a status, as the owner may be going away.
  m_com.Close(FALSE);
  if (m_hReadEnable != nullptr) CloseHandle(m_hReadEnable);
  if (m_hCheckEvent != nullptr) CloseHandle(m_hCheckEvent);
  m_hReadEnable = nullptr;
  m_hCheckEvent = nullptr;
}

void CRS232_Object::SetMessageRange() {
  m_nMsgFirst = RS232_MSG_FIRST;
  m_nMsgLast = RS232_MSG_LAST;
}

// lParam carries the SerialRequest and wParam the write flavour handed on to WritePort.
LRESULT CRS232_Object::OnSerialRequest(WPARAM wParam, LPARAM lParam) {
  const SerialRequest* pRequest = reinterpret_cast<const SerialRequest*>(lParam);
  if (pRequest == nullptr) return 0;
  switch (pRequest->nCode) {
    case SERIAL_REQ_OPEN:
      return OpenPort(pRequest);
    case SERIAL_REQ_CLOSE:
      return ClosePort();
    case SERIAL_REQ_WRITE:
      return WritePort(pRequest, wParam);
    default:
      return 0;
  }
}

LRESULT CRS232_Object::OnSendText(WPARAM, LPARAM lParam) {
  const SerialTextRecord* pRecord = reinterpret_cast<const SerialTextRecord*>(lParam);
  if (pRecord != nullptr && pRecord->nKind == 1 && pRecord->pText != nullptr)
    WriteText(*static_cast<const CString*>(pRecord->pText));
  return 0;
}

int CRS232_Object::OpenPort(const SerialRequest* pRequest) {
  const tagRS232_PortDef* pPort = static_cast<const tagRS232_PortDef*>(pRequest->pData);
  // m_com.Open is never reached here to report its own failure, so the open failure is sent to the
  // owner from here.
  if (pPort == nullptr) {
    m_com.SetStatus(SERIAL_ST_OPEN_FAILED, 0, nullptr);
    if (m_pBridge != nullptr)
      m_pBridge->SendToGui(WM_SERIAL_NOTIFY, 0, reinterpret_cast<LPARAM>(m_com.GetStatus()), SEND_MODE_SEND);
    return 0;
  }
  const CString path = pPort->strPort;
  const int result = m_com.Open(path, pPort->nParam);
  // On failure Open has already sent SERIAL_ST_OPEN_FAILED, and on success SERIAL_ST_OPENED.
  // Reading is enabled before READY goes out, and READY carries the port generation in its first
  // extra value, the same number the data records carry.
  if (result == 1) {
    SetEvent(m_hReadEnable);
    m_com.SetStatus(SERIAL_ST_READY, 0, nullptr, static_cast<int>(m_com.PortGeneration()));
    if (m_pBridge != nullptr)
      m_pBridge->SendToGui(WM_SERIAL_NOTIFY, 0, reinterpret_cast<LPARAM>(m_com.GetStatus()), SEND_MODE_SEND);
  }
  return result;
}

LRESULT CRS232_Object::ClosePort() {
  const LRESULT result = m_com.Close();
  // The check event makes the device-check thread look at the port list again after any close.
  SetEvent(m_hCheckEvent);
  // Once the read thread is told to stop, reading stays enabled: a close handled while the owner
  // waits for the thread to end (the session's end after an unplug) would otherwise put the
  // thread back to sleep on this event for good, and the owner with it.
  if (!ReadThreadStopping()) ResetEvent(m_hReadEnable);
  return result;
}

// StopThread sets the stop event before it waits, and GetStopEvent gives null once no thread runs,
// so this turns false after the thread has ended. A zero wait only tests the event.
bool CRS232_Object::ReadThreadStopping() const {
  int nSlot = -1;
  if (m_pBridge == nullptr || !m_pBridge->FindThreadSlot(&_tCRS232_ReadThread, &nSlot, 0)) return false;
  const HANDLE hStop = m_pBridge->GetStopEvent(nSlot);
  return hStop != nullptr && WaitForSingleObject(hStop, 0) == WAIT_OBJECT_0;
}

int CRS232_Object::WritePort(const SerialRequest* pRequest, WPARAM flavour) {
  if (pRequest->pData == nullptr) return 0;
  if (flavour == 1) {
    wchar_t* pChars = static_cast<wchar_t*>(pRequest->pData);
    // A negative count gives an empty text. The characters are copied into text before the buffer
    // is freed; for example, a count of 3 for "ATZ" writes the 4 bytes A, T, Z and a carriage
    // return.
    const int count = pRequest->nCount > 0 ? pRequest->nCount : 0;
    const CString text(pChars, count);
    delete[] pChars;
    std::string bytes = platform::TextToBytes(CP_ACP, text);
    bytes += '\r';
    return m_com.Write(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
  }
  // Any flavour other than 1 takes this path. Only the console echo goes through the bridge's
  // filter (passwords shown as "****" when there is no bridge); the port gets the text unchanged.
  const CString& text = *static_cast<const CString*>(pRequest->pData);
  platform::WriteStdout(L"[SEND]\n");
  platform::WriteStdout(m_pBridge != nullptr ? m_pBridge->EchoText(text) : brelvano::HidePasswords(text));
  return WriteText(text);
}

int CRS232_Object::WriteText(const CString& text) {
  const std::string bytes = platform::TextToBytes(CP_ACP, text);
  return m_com.Write(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
}

CRS232_Object* CRS232_Object::FromBridge(CBridge* pBridge) {
  if (pBridge == nullptr) return nullptr;
  for (int i = 0; i < pBridge->GetObjectCount(); ++i)
    if (CRS232_Object* pObject = dynamic_cast<CRS232_Object*>(pBridge->GetObject(i))) return pObject;
  return nullptr;
}

void CRS232_Object::ReportPorts(int state) {
  if (state == 2) {
    // pData points at the device's own port array. The send waits until the owner has handled it,
    // and the next check runs on this same thread only after that.
    m_device.SetStatus(SERIAL_ST_PORT_LIST, 0, const_cast<CArray<tagRS232_PortDef>*>(&m_device.Ports()));
  } else {
    m_device.SetStatus(SERIAL_ST_NO_PORT, 0, nullptr);
  }
  m_pBridge->SendToGui(WM_SERIAL_NOTIFY, 0, reinterpret_cast<LPARAM>(m_device.GetStatus()), SEND_MODE_SEND);
}

UINT CRS232_Object::_tDeviceCheckThread(LPVOID pParam) {
  TRACE(L"_tDeviceCheckThread Start\n");
  CBridge* pBridge = static_cast<CBridge*>(pParam);
  CRS232_Object* pThis = FromBridge(pBridge);
  int nSlot = -1;
  if (pThis != nullptr && pBridge->FindThreadSlot(&_tDeviceCheckThread, &nSlot, 0)) {
    const HANDLE hStop = pBridge->GetStopEvent(nSlot);
    // A short pause so that the owner finishes its start-up before the first report.
    if (WaitForSingleObject(hStop, 50) != WAIT_OBJECT_0) {
      while (WaitForSingleObject(hStop, 0) != WAIT_OBJECT_0) {
        // m_nDeviceState starts at 0, which differs from both 1 and 2, so the first check always
        // reports. Later checks report only a change.
        if (pThis->m_device.CheckPortsChanged(pThis->m_nDeviceState)) pThis->ReportPorts(pThis->m_nDeviceState);
        // WakeDeviceCheckThread sets this event, so the loop top then sees the stop event.
        WaitForSingleObject(pThis->m_hCheckEvent, INFINITE);
      }
    }
  }
  TRACE(L"_tDeviceCheckThread Exited normally\n");
  return 0;
}

UINT CRS232_Object::_tCRS232_ReadThread(LPVOID pParam) {
  TRACE(L"[TRACE]__START : _tCRS232_ReadThread\n");
  CBridge* pBridge = static_cast<CBridge*>(pParam);
  CRS232_Object* pThis = FromBridge(pBridge);
  int nSlot = -1;
  if (pThis != nullptr && pBridge->FindThreadSlot(&_tCRS232_ReadThread, &nSlot, 0)) {
    const HANDLE hStop = pBridge->GetStopEvent(nSlot);
    for (;;) {
      // Blocks until a port is open or WakeReadThread sets the event; the stop event is tested
      // only after this wait returns.
      WaitForSingleObject(pThis->m_hReadEnable, INFINITE);
      if (WaitForSingleObject(hStop, 0) == WAIT_OBJECT_0) break;
      pThis->m_com.WaitForData();
    }
  }
  TRACE(L"[TRACE]__END : _tCRS232_ReadThread\n");
  return 0;
}

void CRS232_Object::WakeDeviceCheckThread(CBridge* pBridge) {
  if (CRS232_Object* pThis = FromBridge(pBridge)) SetEvent(pThis->m_hCheckEvent);
}

void CRS232_Object::WakeReadThread(CBridge* pBridge) {
  CRS232_Object* pThis = FromBridge(pBridge);
  if (pThis == nullptr) return;
  // Ends the port without a status (the owner is stopping its threads) and lets the thread see
  // its stop event.
  pThis->m_com.Close(FALSE);
  pThis->m_com.Wake();
  SetEvent(pThis->m_hReadEnable);
}
