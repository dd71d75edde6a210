// The framed command out in process: a page's field list is applied only as the answer to the
// command it was composed with, to the tab it was composed for while that tab keeps its header word,
// and an awaited write's acknowledgement takes the command's once.
#include <gtest/gtest.h>

#include "session/devicesession.h"

namespace requestout_test {

using brelvano::CommandFields;
using brelvano::DeviceSession;

// A command framed (its header word and body) in model generation 1.
void Frame(DeviceSession& session, const CString& header, const CString& body) {
  session.State().request.header = header;
  session.State().request.body = body;
  session.Composed(1);
}

TEST(RequestOutTest, APagesFieldListAnswersOnlyTheCommandItWasComposedWith) {
  const CommandFields fields = {{0, L"web"}, {1, L"30"}};
  struct Case {
    const char* what;
    CommandFields composed;
    CString header;  // the command framed after the list was composed
    CString body;
    bool applies;
  };
  const Case cases[] = {
      {"the command it was composed with", fields, L"GEN", L"web;30", true},
      {"a command composed without a list", {}, L"GEN", L"web;30", false},
      {"another body framed since", fields, L"GEN", L"web;31", false},
      {"another header framed since", fields, L"NTW", L"web;30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceSession session;
    Frame(session, L"GEN", L"web;30");
    session.ComposedFromFields(c.composed, 2, L"GEN");
    Frame(session, c.header, c.body);
    const CommandFields* list = session.FieldsOfRequest();
    ASSERT_EQ(list != nullptr, c.applies);
    if (list != nullptr) {
      EXPECT_EQ(list->size(), fields.size());
    }
  }
}

TEST(RequestOutTest, TheListGoesToItsTabWhileTheTabKeepsItsHeaderWord) {
  DeviceSession session;
  Frame(session, L"GEN", L"web;30");
  session.ComposedFromFields({{0, L"web"}}, 2, L"GEN");
  EXPECT_EQ(session.FieldsTab(L"GEN"), 2);
  EXPECT_EQ(session.FieldsTab(L"NTW"), -1) << "another definition put another page there";
}

TEST(RequestOutTest, AnAwaitedWritesAcknowledgementTakesTheCommandsOnce) {
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same);
    DeviceSession session;
    Frame(session, L"GEN", L"web;30");
    brelvano::SentRequest sent;
    sent.header = L"GEN";
    sent.body = same ? L"web;30" : L"web;29";
    session.WriteAcknowledged(sent);
    EXPECT_EQ(session.TakeComposedAnswer(1), !same) << "a repeat of the acknowledgement applies nothing";
  }
}

}  // namespace requestout_test
