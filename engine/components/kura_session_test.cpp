/*
 * Runs sessions, the session list and the password dialog through their public calls, then reads
 * the outcome back from the list, from the engine session behind a component session, or from the
 * text of a raised error. Tests here share global state: the default session, the list of
 * sessions, the engine's current session and the installed password dialog runner. A test that
 * changes one of these must leave it as it was, since the first test expects the list to start
 * with the default session alone. Sessions are mostly given their name first and activated second,
 * because activation fails without a name.
 */
#include "engine/components/kura_session.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/components/kura_database.h"
#include "engine/components/password_dialog.h"
#include "engine/components/testing/components_fixture.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/session/engine_startup.h"
#include "engine/foundation/testing/raised_code.h"
#include "platform/data/component.h"

namespace kura {
namespace {

using testing::ComponentsTest;
using testing::RaisedMessage;

class SessionTest : public ComponentsTest {};

// A form-like owner with a name.
std::unique_ptr<platform::TComponent> NamedOwner(const std::string& name) {
  auto owner = std::make_unique<platform::TComponent>();
  owner->SetName(name);
  return owner;
}

TEST_F(SessionTest, TheDefaultSessionComesFirstAndStartsTheEngineForEveryOther) {
  ASSERT_EQ(SessionList().Count(), 1);
  EXPECT_EQ(SessionList().Sessions(0), &DefaultSession());
  EXPECT_EQ(DefaultSession().SessionName(), "Default");
  // The empty name and a name in another case both lead to the default session.
  EXPECT_EQ(SessionList().FindSession(""), &DefaultSession());
  EXPECT_EQ(SessionList().FindSession("default"), &DefaultSession());

  TKuraSession session;
  session.SetSessionName("Second");
  session.SetActive(true);
  // Nothing here activates the default session, so it must have been started by activating the
  // second one.
  EXPECT_TRUE(DefaultSession().Active());
  EXPECT_NE(session.EngineSession(), DefaultSession().EngineSession());
  session.MakeCurrent();
  EXPECT_EQ(GetDefaultSession(), session.EngineSession());
  session.SetActive(false);
  // Closing the session that was made current hands that role back to the default session's engine
  // session.
  EXPECT_EQ(GetDefaultSession(), DefaultSession().EngineSession());
  // Closing does not take a session off the list, so the inactive second one still counts.
  EXPECT_EQ(SessionList().Count(), 2);
}

TEST_F(SessionTest, SessionNamesAreCheckedAndTheMissingOneFailsToStart) {
  TKuraSession session;
  EXPECT_EQ(RaisedMessage([&] { session.SetActive(true); }), "Session name is missing.");
  // The failed start must leave the session inactive, or the renaming below would be refused for
  // another reason.
  EXPECT_FALSE(session.Active());
  EXPECT_EQ(RaisedMessage([&] { session.SetSessionName("DEFAULT"); }),
            "Session name DEFAULT already exists.");
  EXPECT_EQ(RaisedMessage([] { SessionList().GetSession("None"); }),
            "Session name None is not valid.");
  session.SetSessionName("Mine");
  session.SetActive(true);
  // Name and remote host are both locked while the session is active, with the same message.
  EXPECT_EQ(RaisedMessage([&] { session.SetSessionName("Other"); }),
            "Cannot perform this operation on an active session.");
  EXPECT_EQ(RaisedMessage([&] { session.SetRemoteHost("server"); }),
            "Cannot perform this operation on an active session.");
}

TEST_F(SessionTest, AutoSessionNamesAreNumberedAcrossOwnersAndReused) {
  auto unnamed = std::make_unique<platform::TComponent>();
  auto form = NamedOwner("Form2");
  auto third = NamedOwner("Form3");
  // The sessions are made with a bare new and not deleted here; their lifetime is left to the
  // owner passed in.
  auto* first = new TKuraSession(unnamed.get());
  auto* second = new TKuraSession(form.get());
  // The order of these two calls fixes the numbers: the first takes 1 and gives "_1" for its
  // nameless owner, the second takes 2 and gives "Form2_2".
  first->SetAutoSessionName(true);
  second->SetAutoSessionName(true);
  EXPECT_EQ(first->SessionName(), "_1");
  EXPECT_EQ(second->SessionName(), "Form2_2");
  EXPECT_EQ(RaisedMessage([&] { second->SetSessionName("Hand"); }),
            "Cannot perform this operation on the active auto-session.");

  // The number given back is the first taken again.
  first->SetAutoSessionName(false);
  auto* reused = new TKuraSession(third.get());
  reused->SetAutoSessionName(true);
  EXPECT_EQ(reused->SessionName(), "Form3_1");
  // Renaming the owner's component renames the session.
  reused->SetName("Session1");
  // The name is checked after the session has been named again too, so the test pins the result of
  // both calls and not of the owner's renaming alone.
  third->SetName("Renamed");
  reused->SetName("Session1");
  EXPECT_EQ(reused->SessionName(), "Renamed_1");

  // One auto-session per owner, and none beside another session.
  EXPECT_EQ(RaisedMessage([&] { new TKuraSession(form.get()); }),
            "This auto-session already exists.");
  // This is allowed because the first session has given up its automatic name; its presence is
  // what then keeps the first from taking one again.
  auto* plain = new TKuraSession(unnamed.get());
  (void)plain;
  EXPECT_EQ(RaisedMessage([&] { first->SetAutoSessionName(true); }),
            "The active auto-session can be the only active session.");
}

TEST_F(SessionTest, AnAutoSessionNamesTheDatabasesOfItsOwner) {
  auto form = NamedOwner("Form");
  auto* session = new TKuraSession(form.get());
  session->SetAutoSessionName(true);
  // The database is created after the session got its automatic name and is given no session name
  // by hand, so "Form_1" has to come from the session with the same owner.
  auto* database = new TKuraDatabase(form.get());
  EXPECT_EQ(database->SessionName(), "Form_1");
  EXPECT_EQ(database->Session(), session);
}

TEST_F(SessionTest, SettingsAreKeptAndPassedToTheEngineSession) {
  // The data module's session.
  TKuraSession session;
  session.SetSessionName("BBB");
  session.SetPrivateDir(FolderPath());
  session.SetLockProtocol(lpPessimistic);
  session.SetLockRetryCount(15);
  session.SetLockWaitTime(100);
  // 150 is refused without an error and the former 20 stays, while 100 is accepted just below.
  session.SetProgressSteps(150);
  EXPECT_EQ(session.ProgressSteps(), 20);
  session.SetProgressSteps(100);
  EXPECT_EQ(session.ProgressSteps(), 100);
  session.SetProgressSteps(20);
  EXPECT_EQ(session.EngineVersion(), "3.30");
  EXPECT_EQ(session.SessionType(), stLocal);
  EXPECT_EQ(session.RemoteAddress(), "127.0.0.1");
  EXPECT_EQ(session.RemotePort(), 12005);
  EXPECT_TRUE(session.KeepConnections());
  session.SetActive(true);
  // The engine session is fetched after activation, so the checks below show that values set
  // beforehand were carried over.
  TDataSession& engine = *session.EngineSession();
  EXPECT_EQ(engine.LockProtocol(), lpPessimistic);
  EXPECT_EQ(engine.LockRetryCount(), 15);
  EXPECT_EQ(engine.LockWaitTime(), 100);
  EXPECT_EQ(engine.ProgressSteps(), 20);
  EXPECT_EQ(engine.DataBufferSize(), 16384u);
  EXPECT_EQ(engine.BlobBufferSize(), 32768u);
  EXPECT_EQ(engine.SessionType(), stLocal);
  // Changes while active reach the engine session at once; 150 still not.
  session.SetLockRetryCount(3);
  session.SetProgressSteps(150);
  EXPECT_EQ(engine.LockRetryCount(), 3);
  EXPECT_EQ(engine.ProgressSteps(), 20);
}

TEST_F(SessionTest, TheEngineErrorTextCarriesTheCodeAndTheContext) {
  struct Case {
    std::uint16_t code;
    TErrorItems items;
    std::string text;
  };
  const Case cases[] = {
      {9729, {.table = "books", .index = "ByName"},
       "Kura Engine Error # 9729 Duplicate key found in the index 'ByName' of the table 'books'"},
      {9732, {.database = "AAA", .table = "kamoku", .field = "code"},
       "Kura Engine Error # 9732 A value must be provided for the field 'code' in the table "
       "'kamoku'"},
  };
  for (const Case& c : cases) {
    try {
      RaiseEngineError(c.code, c.items);
      // Reached when the call returns without raising, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << c.code;
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
      EXPECT_EQ(e.ErrorCode, c.code);
      EXPECT_EQ(e.ErrorTableName(), c.items.table);
      EXPECT_EQ(e.ErrorFieldName(), c.items.field);
      EXPECT_EQ(e.ErrorIndexName(), c.items.index);
      EXPECT_EQ(e.ErrorDatabaseName(), c.items.database);
    }
  }
}

TEST_F(SessionTest, ThePasswordDialogEnablesOKOnceAPasswordIsTypedOrAdded) {
  TKuraSession session;
  session.SetSessionName("Passwords");
  TKuraPasswordDialog dialog(session);
  EXPECT_FALSE(dialog.OKEnabled());
  EXPECT_FALSE(dialog.AddEnabled());
  // With no password typed or added, OK does nothing and the dialog stays without a result.
  dialog.ClickOK();
  EXPECT_EQ(dialog.ModalResult(), pmrNone);
  dialog.SetEditText("first");
  EXPECT_TRUE(dialog.AddEnabled());
  EXPECT_TRUE(dialog.RemoveEnabled());
  dialog.ClickAdd();
  EXPECT_EQ(dialog.EditText(), "");
  EXPECT_FALSE(dialog.AddEnabled());
  // The edit is empty again, so OK is enabled here by the password added before.
  EXPECT_TRUE(dialog.OKEnabled());
  EXPECT_TRUE(session.EngineSession()->PasswordExists("first"));
  dialog.SetEditText("second");
  // OK also adds the text still in the edit, without a click on Add.
  dialog.ClickOK();
  EXPECT_EQ(dialog.ModalResult(), pmrOK);
  EXPECT_TRUE(session.EngineSession()->PasswordExists("second"));
  dialog.ClickRemoveAll();
  EXPECT_EQ(session.EngineSession()->PasswordCount(), 0u);
}

TEST_F(SessionTest, DoPasswordAsksTheEventElseTheDialog) {
  TKuraSession session;
  session.SetSessionName("Ask");
  int dialogs = 0;
  // The runner captures the local counter by reference, so the previous runner has to be put back
  // before this test returns.
  TPasswordDialogRunner previous = SetPasswordDialogRunner([&](TKuraPasswordDialog& dialog) {
    ++dialogs;
    dialog.SetEditText("typed");
    dialog.ClickOK();
  });
  EXPECT_TRUE(session.DoPassword());
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(session.EngineSession()->PasswordExists("typed"));
  int events = 0;
  session.OnPassword = [&](TKuraSession& sender, bool& go_on) {
    EXPECT_EQ(&sender, &session);
    ++events;
    go_on = false;
  };
  EXPECT_FALSE(session.DoPassword());
  EXPECT_EQ(events, 1);
  // Still one dialog: a session with a handler asks the handler alone, and its go_on value becomes
  // the result.
  EXPECT_EQ(dialogs, 1);
  SetPasswordDialogRunner(std::move(previous));
}

}  // namespace
}  // namespace kura
