// CSerialCom: the serial port of the serial port object. The GUI thread opens, closes and writes;
// the read thread waits for received characters, gathers them in the receive queue and hands them
// to the owner window in one synchronous status. Every status goes to the owner through the bridge.
// A read ends after the character gap, or as soon as the owner's frame-end test says the bytes
// gathered end with a whole unit of what the owner reads.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "object/rs232/queue.h"
#include "object/rs232/serialstatus.h"
#include "platform/cstring.h"
#include "platform/serialport.h"
#include "platform/sync.h"

class CBridge;

class CSerialCom {
 public:
  enum { READ_CHUNK = 30000, DRIVER_QUEUE = 30000, CHAR_GAP_MS = 60 };

  CSerialCom();
  virtual ~CSerialCom();
  CSerialCom(const CSerialCom&) = delete;
  CSerialCom& operator=(const CSerialCom&) = delete;

  // Opens the port (a Linux port name, a device path, or either behind a "\\.\" prefix) and sets
  // baud 8N1 without CTS flow control, a 60 ms character gap for reads and the write time-out
  // multiplier 19200 / baud. Sends SERIAL_ST_OPENED and returns 1 when all of that worked; else
  // sends SERIAL_ST_OPEN_FAILED with the error code in nExtra1 and returns 0 (a port that refused
  // the settings is closed again).
  int Open(const CString& path, int baud);
  // Closes the port and sends SERIAL_ST_CLOSED, or SERIAL_ST_NOT_OPEN when none was open; with
  // notify FALSE nothing is sent. Returns the send result (0 without notify).
  LRESULT Close(BOOL notify = TRUE);
  // Writes the bytes; the number written (0 on any failure). Bytes received and not yet delivered
  // are kept: nothing the device sent is discarded by a write.
  int Write(const BYTE* data, int count);
  // Reads what the port delivers up to size bytes (the character gap ends a read, and so do bytes
  // that, after those already queued, end a whole unit); 0 when nothing is there or on failure.
  int Read(BYTE* buffer, int size);
  // Whether the bytes received since the last delivery (data, count) end with a whole unit of what
  // the owner reads, so that they are delivered without waiting for the character gap. Called on
  // the read thread only, with the bytes alone: it keeps no state of its own.
  using FrameEnd = std::function<bool(const BYTE* data, int count)>;
  // Sets the frame-end test (empty: every read ends at the character gap). Any thread; a read in
  // progress keeps the test it started with.
  void SetFrameEnd(FrameEnd frameEnd);
  // Read thread: waits for characters, reads them into the receive queue until a read gives
  // nothing, then delivers them. 1 after a wait that returned, 0 after a failed one. A vanished
  // device is reported once (SERIAL_ST_DEVICE_LOST); failed waits then block until the port is
  // opened or closed again or Wake is called, so the thread never spins.
  int WaitForData();
  // Makes a WaitForData in progress (or the next one) return.
  void Wake();
  // Whether the read thread holds no received bytes that the owner's thread has not been handed:
  // it waits for characters, or its delivery waits for the owner's thread or is being handled
  // there. Bytes still in the port's input queue do not count. Any thread; changes nothing.
  bool HandedOver() const;
  // Whether the read thread waits for the owner's thread to handle its delivery (which it cannot
  // take more bytes before). Any thread; changes nothing.
  bool DeliveryWaiting() const;
  // Sends the queued bytes (SERIAL_ST_DATA) and empties the queue; nothing when it is empty.
  void DeliverData();
  void SetStatus(int code, int count, void* data, int extra0 = 0, int extra1 = 0);
  void SetOwner(CBridge* pOwner) { m_pOwner = pOwner; }
  BOOL IsConnected() const { return m_bConnected.load(); }
  // Moves on at every open and close. The statuses of open, ready and close carry it in nExtra0, and
  // so does every data delivery, with the value under which its bytes were read: the owner drops a
  // delivery of a port that has closed since.
  unsigned PortGeneration() const { return m_nPortGeneration.load(); }
  // The status record (filled under its lock).
  SerialStatus* GetStatus() { return &m_status; }
  // The receive queue; for the read thread and for tests while the read thread is idle.
  CQueue& Queue() { return m_rxQueue; }

  // The write time-out multiplier for a rate (whole milliseconds; 0 for a rate of 0).
  static DWORD WriteMultiplier(int baud);

 private:
  LRESULT SendStatus();
  // Applies a queue reset that an open asked for.
  void ApplyPendingReset();
  // Whether the queued bytes followed by count bytes at data end a whole unit (read thread).
  bool EndsWholeUnit(const BYTE* data, int count);

  platform::SerialPort m_port;
  std::atomic<BOOL> m_bConnected{FALSE};
  BYTE m_readBuf[READ_CHUNK];
  DWORD m_dwLastRead = 0;
  CQueue m_rxQueue;
  std::atomic<bool> m_bResetPending{false};
  // Set (auto reset) on every open, close and wake: a read thread parked after a failure waits on it.
  HANDLE m_hPortChange = nullptr;
  std::atomic<bool> m_bLostReported{false};
  std::atomic<unsigned> m_nPortGeneration{0};
  // The port generation under which the read thread's queued bytes were read (read thread only).
  unsigned m_nReadGeneration = 0;
  // Set by the read thread from the moment a wait sees characters until their delivery has been
  // handled, and the thread that reads (for HandedOver and DeliveryWaiting).
  std::atomic<bool> m_bHolding{false};
  std::atomic<DWORD> m_dwReadThread{0};
  CBridge* m_pOwner = nullptr;
  // The frame-end test as set (under m_frameEndMutex) and the read thread's copy of it, taken at
  // the start of each wait.
  std::mutex m_frameEndMutex;
  FrameEnd m_frameEnd;
  FrameEnd m_readFrameEnd;
  // The queued bytes and a read's bytes joined for the test (read thread only).
  std::vector<BYTE> m_joined;
  // The status of open and close (GUI thread) and the status of data deliveries (read thread):
  // two records, so that a close handled while a delivery is being handled never rewrites the
  // record the owner is reading. Both are filled under m_csStatus.
  SerialStatus m_status;
  SerialStatus m_dataStatus;
  // The device-lost status, written and sent by the read thread only.
  SerialStatus m_lostStatus;
  CRITICAL_SECTION m_csStatus;
};
