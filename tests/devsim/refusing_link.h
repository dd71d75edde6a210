// A link that stands for the program's port but takes nothing of the commands it is told to refuse,
// as a port whose device has gone; it passes every other command to the port it stands in for,
// and gives that port back to the session when it ends.
#pragma once

#include <functional>

#include "session/devicesession.h"

namespace testsupport {

class RefusingLink : public brelvano::DeviceLink {
 public:
  RefusingLink() = default;
  RefusingLink(const RefusingLink&) = delete;
  RefusingLink& operator=(const RefusingLink&) = delete;
  ~RefusingLink() override { Detach(); }

  // Stands in for the session's link.
  void Attach(brelvano::DeviceSession& session) {
    m_session = &session;
    m_real = session.Link();
    session.SetLink(this);
  }
  void Detach() {
    if (m_session != nullptr) m_session->SetLink(m_real);
    m_session = nullptr;
  }
  // Refuses the commands of this word (the command without "AT^" starts with it); none when empty.
  void RefuseWord(const CString& word) {
    m_refuses = [word](const CString& text) {
      const CString bare = text.Left(3) == L"AT^" ? text.Mid(3) : text;
      return !word.IsEmpty() && bare.Left(word.GetLength()) == word;
    };
  }
  long Write(const CString& text) override {
    if (m_refuses && m_refuses(text)) {
      ++m_refused;
      return 0;
    }
    return m_real != nullptr ? m_real->Write(text) : 0;
  }

  std::function<bool(const CString&)> m_refuses;
  int m_refused = 0;

 private:
  brelvano::DeviceSession* m_session = nullptr;
  brelvano::DeviceLink* m_real = nullptr;
};

}  // namespace testsupport
