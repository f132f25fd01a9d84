// The remote session against a loopback server that speaks the protocol's
// replies, and misbehaves where a test needs it to.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/os_questions.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/loopback_server.h"
#include "engine/foundation/testing/raised_code.h"
#include "platform/os/silent_abort.h"
#include "platform/os/testing/fake_clock.h"

namespace kura {
namespace {

using testing::I64;
using testing::TBytes;
using testing::Text;
using testing::TLoopbackServer;
using testing::TServerPeer;
using testing::U16;
using testing::U32;
using testing::U8;

// Drives a TDataSession over a real connection to a scripted server and checks both ends of the
// talk. Each test gives TLoopbackServer one script per connection it expects, runs the session
// through it, then compares the recorded frames, which Frames() returns by connection index. Frame
// 0 of a first connection is the connect request, so a test's own requests start at index 1. Where
// a script ends in WaitForClose, the session has to be closed before ExpectServerClean joins the
// server.
constexpr std::uint32_t kSessionId = 77;

std::unique_ptr<TDataSession> RemoteSession(const TLoopbackServer& server,
                                            std::uint32_t timeout = 5) {
  // Plain sessions made here talk uncompressed, as a LAN session does; a test that wants
  // compression calls SetRemoteLAN(false) before Connect, since the setting is fixed while
  // connected.
  auto session = std::make_unique<TDataSession>(false);
  testing::UseLoopbackServer(*session, server, timeout);
  return session;
}

// A request of code 4 with one parameter, built and sent by the caller.
void BuildRequest(TDataSession& session, std::uint16_t code = 4) {
  session.SetRequestCode(code);
  session.BeginRequest();
  session.Request().AddU32(1);
  session.FinishRequest();
}

void ExpectServerClean(TLoopbackServer& server) {
  // Joining comes first: until the script has ended, the list of failures may still grow.
  server.Join();
  for (const std::string& failure : server.Failures()) ADD_FAILURE() << "server: " << failure;
}

TEST(RemoteSessionTest, ConnectReadsSessionIdAndServerVersion) {
  struct Case {
    std::int64_t sent;  // 0: the reply carries the session id only
    std::int64_t expected;
    bool lan;
  };
  // With 0 the reply has no version and the session falls back to 30300; with 32100 it reports the
  // number it was sent. The two cases also differ in the LAN flag, so both connection types are
  // covered.
  for (const Case c : {Case{0, 30300, true}, Case{32100, 32100, false}}) {
    TLoopbackServer server({[&](TServerPeer& peer) {
      peer.AcceptConnect(kSessionId, c.sent);
      peer.WaitForClose();
    }});
    auto session = RemoteSession(server);
    session->SetRemoteLAN(c.lan);
    session->Connect();
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(session->SessionId(), kSessionId);
    EXPECT_EQ(session->ServerEngineVersion(), c.expected);
    session->SetRemoteLAN(!c.lan);  // refused while connected
    // The type is still the one set before Connect, so the late call neither takes effect nor
    // raises.
    EXPECT_EQ(session->RemoteType(), c.lan ? rtLAN : rtInternet);
    session->Disconnect();
    EXPECT_FALSE(session->Connected());
    ExpectServerClean(server);

    // The connect parameters travel uncompressed on any session.
    const auto frames = server.Frames(0);
    // One frame also proves that disconnecting without a login sends no logout request. It is an
    // ASSERT because frames[0] is read next.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Header.Code, REQUEST_CONNECTPARAMS);
    const std::vector<TBytes> expected = {
        I64(33000), U8(c.lan ? 1 : 0),
        Text(OSGetComputerName() + std::to_string(OSGetCurrentProcessId())),
        U32(OSGetCurrentThreadId())};
    EXPECT_EQ(frames[0].Params, expected);
  }
}

TEST(RemoteSessionTest, ConnectTraceAndFailures) {
  // Trace lines contain elapsed times; with the fake clock standing still they all read 0 msecs
  // and can be compared as whole strings.
  platform::testing::ScopedFakeClock clock;
  // The first connection is accepted and runs untraced; the second is refused and traced.
  TLoopbackServer server({[](TServerPeer& peer) {
                            peer.AcceptConnect(kSessionId);
                            peer.WaitForClose();
                          },
                          [](TServerPeer& peer) {
                            peer.Receive();
                            peer.Reply(KURA_REMOTEMAXCONNECT);
                            peer.WaitForClose();
                          }});
  auto session = RemoteSession(server);
  session->SetRemoteHost("localhost");
  std::vector<std::string> lines;
  session->SetOnRemoteTrace([&](std::string_view line) { lines.emplace_back(line); });
  session->Connect();
  // The handler is already set here, so setting it is not enough: lines arrive only once
  // SetRemoteTrace(true) is called.
  EXPECT_TRUE(lines.empty()) << "tracing is off";
  session->Disconnect();

  session->SetRemoteTrace(true);
  const std::uint16_t code = RaisedCode([&] { session->Connect(); });
  EXPECT_EQ(code, KURA_REMOTEMAXCONNECT) << "the server's refusal";
  EXPECT_EQ(GetErrorContextItem(ecRemoteServer), "localhost");
  EXPECT_FALSE(session->Connected());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Connection to port " + std::to_string(server.Port()) +
                          " at host localhost completed in 0 msecs");
  // The size is taken from the first connection's request. Both connects send the same parameters,
  // so the refused one has the same length.
  EXPECT_EQ(lines[1], "Send request - Code: REQUEST_CONNECTPARAMS Size: " +
                          std::to_string(server.Frames(0).at(0).Raw.size()) +
                          " Total Time: 0 msecs");
  // A reply with a code and no parameters is 10 bytes long.
  EXPECT_EQ(lines[2], "Receive reply - Code: KURA_REMOTEMAXCONNECT Size: 10 Total Time: 0 msecs");
  ExpectServerClean(server);

  // Nothing listens any more.
  EXPECT_EQ(RaisedCode([&] { session->Connect(); }), KURA_REMOTECONNECT);
  EXPECT_FALSE(session->Connected());
}

TEST(RemoteSessionTest, Login) {
  const std::string password = "Secret9";
  struct Case {
    const char* name;
    std::vector<std::uint16_t> replies;  // one per login request
    bool handler_answers;
    std::uint16_t raised;  // 0: logged in; 1: silent abort
    int handler_calls;
  };
  // A rejected login is tried up to three times in all, asking the handler each time, and the
  // third rejection is raised. A different refusal is raised at once. When the handler declines,
  // no request goes out and the session aborts silently, hence the empty reply list.
  const Case cases[] = {
      {"accepted", {0}, true, 0, 1},
      {"second attempt", {KURA_REMOTEINVLOGIN, 0}, true, 0, 2},
      {"three rejections",
       {KURA_REMOTEINVLOGIN, KURA_REMOTEINVLOGIN, KURA_REMOTEINVLOGIN},
       true,
       KURA_REMOTEINVLOGIN,
       3},
      {"other refusal", {KURA_REMOTENOLOGIN}, true, KURA_REMOTENOLOGIN, 1},
      {"cancelled", {}, false, 1, 1},
  };
  for (const Case& c : cases) {
    TLoopbackServer server({[&](TServerPeer& peer) {
      peer.AcceptConnect(kSessionId);
      for (std::uint16_t reply : c.replies) {
        peer.Receive();
        peer.Reply(reply);
      }
      peer.WaitForClose();
    }});
    auto session = RemoteSession(server);
    std::vector<std::string> lines;
    session->SetRemoteTrace(true);
    session->SetOnRemoteTrace([&](std::string_view line) { lines.emplace_back(line); });
    int calls = 0;
    session->SetOnRemoteLogin([&](std::string& user, std::string& pw) {
      ++calls;
      EXPECT_TRUE(user.empty() && pw.empty()) << "a rejected login is asked for afresh";
      user = "clerk";
      pw = password;
      // The strings are filled in even when the answer is false, so the frame count below proves
      // that a cancelled login does not send them.
      return c.handler_answers;
    });
    session->Connect();
    std::uint16_t raised = 0;
    std::string message;
    try {
      session->Login();
    } catch (const EKuraEngineError& e) {
      raised = e.ErrorCode;
      // Gathers the texts of the error so that one search at the end can show the password is in
      // none of them.
      message = std::string(e.what()) + e.User + e.Message;
      if (raised != KURA_REMOTEINVLOGIN) {
        EXPECT_EQ(e.User, "clerk") << c.name;
      }
    } catch (const platform::EAbort&) {
      raised = 1;
    }
    EXPECT_EQ(raised, c.raised) << c.name;
    EXPECT_EQ(calls, c.handler_calls) << c.name;
    EXPECT_EQ(session->LoggedIn(), c.raised == 0) << c.name;
    // A login that fails or is cancelled also closes the connection, which is what lets the
    // server's WaitForClose return. The Disconnect that follows must therefore accept a session
    // already closed.
    EXPECT_EQ(session->Connected(), c.raised == 0) << c.name;
    session->Disconnect();
    ExpectServerClean(server);

    const auto frames = server.Frames(0);
    // One connect frame plus one login per reply: four for "three rejections", one for
    // "cancelled".
    ASSERT_EQ(frames.size(), 1 + c.replies.size()) << c.name;
    for (std::size_t i = 1; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].Header.Code, REQUEST_LOGIN);
      EXPECT_EQ(frames[i].Params, (std::vector<TBytes>{Text("clerk"), Text(password)}));
    }
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find(password), std::string::npos) << c.name << ": " << line;
    }
    EXPECT_EQ(message.find(password), std::string::npos) << c.name;
  }
}

// Records what the server's callbacks reach.
class TRecordingTarget : public TRemoteCallbackTarget {
 public:
  // Four bytes is deliberately small: the callback test sends a record of three bytes, and the
  // bad-reply test sends one of five, which must be refused.
  std::size_t RecordBufferSize() const override { return 4; }
  bool CallbackFilter(std::span<const std::uint8_t> record, std::uint32_t value) override {
    // Reading record[3] relies on the span being as long as the record buffer, not as the data
    // sent. The record 7, 8, 9 arrives as four bytes with a zero at the end, giving "filter 4 9 0
    // 5".
    calls.push_back("filter " + std::to_string(record.size()) + " " + std::to_string(record[2]) +
                    " " + std::to_string(record[3]) + " " + std::to_string(value));
    return true;
  }
  void Log(std::string_view line) override { calls.push_back("log " + std::string(line)); }
  void DataLost(std::uint8_t cause, std::string_view context, bool& continue_work,
                bool& stop_asking) override {
    calls.push_back("lost " + std::to_string(cause) + " " + std::string(context));
    // Both flags are flipped, so an answer that merely echoed the server's values would be
    // noticed.
    continue_work = !continue_work;
    stop_asking = !stop_asking;
  }
  void IndexProgress(std::uint16_t percent) override {
    calls.push_back("index " + std::to_string(percent));
  }
  std::vector<std::string> calls;
};

TEST(RemoteSessionTest, CallbacksAreAnsweredBeforeTheReply) {
  TLoopbackServer server({[](TServerPeer& peer) {
    peer.AcceptConnect(kSessionId);
    peer.Receive();
    peer.Reply(KURA_REMOTECALLBACK, {U16(3), Text("checking")});
    peer.Reply(KURA_REMOTECALLBACK, {U16(1), TBytes{7, 8, 9}, U32(5)});
    peer.Receive();  // the filter's answer
    // Kind 12 reaches no method of the target and gets no answer; an answer would be taken by the
    // next Receive and upset the frames checked below.
    peer.Reply(KURA_REMOTECALLBACK, {U16(12)});
    peer.Reply(KURA_REMOTECALLBACK, {U16(8), U8(2), Text("field A"), U8(1), U8(0)});
    peer.Receive();  // the data-loss answer
    peer.Reply(KURA_REMOTECALLBACK, {U16(4), U16(50)});
    peer.Reply(0, {U32(1234)});
    peer.WaitForClose();
  }});
  auto session = RemoteSession(server);
  session->Connect();
  BuildRequest(*session, 50);
  TRecordingTarget target;
  session->SendAndReceive(&target);
  EXPECT_EQ(session->GetReplyCode(), 0);
  EXPECT_EQ(session->Reply().ReadU32(), 1234u);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"log checking", "filter 4 9 0 5",
                                                    "lost 2 field A", "index 50"}));
  EXPECT_EQ(session->Request().Code(), 50) << "the request survives its answers";
  session->Disconnect();
  ExpectServerClean(server);

  const auto frames = server.Frames(0);
  // Connect, the request itself and two answers. The log and progress callbacks are not answered,
  // and the server does not wait for them.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[2].Header.Code, REQUEST_CALLBACKRESPONSE);
  EXPECT_EQ(frames[2].Params, (std::vector<TBytes>{U8(1)}));
  EXPECT_EQ(frames[3].Header.Code, REQUEST_CALLBACKRESPONSE);
  // The server sent 1 and 0 and the target flipped them, so the answer carries 0 and 1 in the same
  // order.
  EXPECT_EQ(frames[3].Params, (std::vector<TBytes>{U8(0), U8(1)}));
}

// A server that lies, stalls or breaks off gives an engine error and leaves
// the session disconnected.
TEST(RemoteSessionTest, BadRepliesDisconnect) {
  struct Case {
    const char* name;
    std::function<void(TServerPeer&)> misbehave;
    bool lan;
    std::uint16_t raised;
  };
  // Sends only the leading length of a frame, with no body after it.
  const auto send_size = [](TServerPeer& peer, std::uint32_t size) {
    TBytes bytes(4);
    PutU32(bytes.data(), size);
    peer.Send(bytes);
  };
  const Case cases[] = {
      {"frame over the limit",
       [&](TServerPeer& peer) {
         send_size(peer, kMaxRemoteFrameSize + 1);
         peer.WaitForClose();
       },
       true, KURA_REMOTECOMMLOST},
      {"frame shorter than a header",
       [&](TServerPeer& peer) {
         send_size(peer, 6);
         peer.WaitForClose();
       },
       true, KURA_REMOTECOMMLOST},
      {"truncated frame",
       [](TServerPeer& peer) {
         TBytes frame = testing::BuildFrame(0, {TBytes(200, 1)});
         // The leading length still promises the full frame, but only 100 bytes come before the
         // script ends.
         frame.resize(100);
         peer.Send(frame);
       },
       true, KURA_REMOTECOMMLOST},
      {"header disagrees with the frame",
       [](TServerPeer& peer) {
         TBytes frame = testing::BuildFrame(0, {U32(1)});
         // Only the size at offset 6 is changed, to 100. The leading length still matches the
         // bytes sent, so the two sizes contradict each other.
         PutU32(frame.data() + 6, 100);
         peer.Send(frame);
         peer.WaitForClose();
       },
       true, KURA_REMOTECOMMLOST},
      {"uncompressed reply to a compressed session",
       [](TServerPeer& peer) {
         peer.Reply(0, {U32(1)});
         peer.WaitForClose();
       },
       false, KURA_REMOTECOMMLOST},
      {"silent server",
       [](TServerPeer& peer) { peer.WaitForClose(); },
       true, KURA_REMOTECOMMLOST},
      {"frame sent a byte at a time, each within the time-out",
       [](TServerPeer& peer) {
         // A sound frame that would be whole only after ten seconds.
         const TBytes frame = testing::BuildFrame(0, {TBytes(26, 1)});
         try {
           for (const std::uint8_t byte : frame) {
             peer.Send(TBytes{byte});
             std::this_thread::sleep_for(std::chrono::milliseconds(250));
           }
         } catch (const std::runtime_error&) {
           // The client gave up and closed the connection.
         }
       },
       true, KURA_REMOTECOMMLOST},
      {"callback record longer than the record buffer",
       [](TServerPeer& peer) {
         // Five bytes against a RecordBufferSize of four: the record must be refused before it is
         // copied.
         peer.Reply(KURA_REMOTECALLBACK, {U16(1), TBytes(5, 1), U32(0)});
         peer.WaitForClose();
       },
       true, KURA_UNCOMPRESS},
      {"callback without its kind",
       [](TServerPeer& peer) {
         peer.Reply(KURA_REMOTECALLBACK);
         peer.WaitForClose();
       },
       true, KURA_UNCOMPRESS},
  };
  for (const Case& c : cases) {
    TLoopbackServer server({[&](TServerPeer& peer) {
      peer.AcceptConnect(kSessionId);
      // An internet session compresses its requests, so the server has to be told to expand this
      // one.
      peer.Receive(!c.lan);
      c.misbehave(peer);
    }});
    // The shortest time-out used here, as the silent server and the slow frame both have to wait
    // it out.
    auto session = RemoteSession(server, 1);
    session->SetRemoteLAN(c.lan);
    session->Connect();
    BuildRequest(*session);
    TRecordingTarget target;
    EXPECT_EQ(RaisedCode([&] {
                // Sending and receiving are called separately because SendAndReceive resumes a
                // dropped connection, and this server has a script for one connection only.
                session->SendRequest();
                session->ReceiveReply(&target);
              }),
              c.raised)
        << c.name;
    EXPECT_FALSE(session->Connected()) << c.name;
    ExpectServerClean(server);
  }
}

TEST(RemoteSessionTest, DroppedConnectionIsResumedAndTheRequestResent) {
  TLoopbackServer server({[](TServerPeer& peer) {
                            peer.AcceptConnect(kSessionId);
                            peer.Receive();  // and break off without a reply
                          },
                          [](TServerPeer& peer) {
                            // The second connection opens with a reconnect request instead of the
                            // connect parameters, so it is received and answered by hand.
                            peer.Receive();
                            peer.Reply(0);
                            peer.Receive();
                            peer.Reply(0, {Text("done")});
                            peer.WaitForClose();
                          }});
  auto session = RemoteSession(server);
  session->Connect();
  BuildRequest(*session);
  session->SendAndReceive();
  EXPECT_EQ(session->Reply().ReadText(), "done");
  session->Disconnect();
  ExpectServerClean(server);

  const auto first = server.Frames(0);
  const auto second = server.Frames(1);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].Header.Code, REQUEST_RECONNECT);
  const std::vector<TBytes> expected = {
      I64(33000), U32(kSessionId), U8(1),
      Text(OSGetComputerName() + std::to_string(OSGetCurrentProcessId())),
      U32(OSGetCurrentThreadId())};
  EXPECT_EQ(second[0].Params, expected);
  // Comparing raw bytes covers header and parameters alike: the request is sent again as it stood,
  // not rebuilt.
  EXPECT_EQ(second[1].Raw, first[1].Raw) << "the interrupted request, unchanged";
}

TEST(RemoteSessionTest, SessionRequestsOfALoggedInSession) {
  // The texts of a refusal in reply order: user, database, table, two left empty here, and the
  // message.
  const auto error_texts = std::vector<TBytes>{Text("clerk"), Text("Books"), Text("Ledger"),
                                               Text(""), Text(""), Text("server said no")};
  TLoopbackServer server({[&](TServerPeer& peer) {
    peer.AcceptConnect(kSessionId, 30300);
    for (int i = 0; i < 3; ++i) {  // login, session parameters, add password
      peer.Receive();
      peer.Reply(0);
    }
    peer.Receive();  // open directory
    peer.Reply(0, {U32(42)});
    peer.Receive();  // remove password
    peer.Reply(KURA_INVALIDPASSWORD, error_texts);
    peer.Receive();  // close directory: the failure is ignored
    peer.Reply(KURA_REMOTEINVREQUEST);
    peer.Receive();  // remove all passwords
    peer.Reply(0);
    peer.Receive();  // logout, not answered
    peer.WaitForClose();
  }});
  auto session = RemoteSession(server);
  session->SetRemoteUser("clerk");
  session->SetRemotePassword("pw");
  session->Connect();
  session->Login();
  session->SetLockProtocol(lpOptimistic);  // not sent: the server is too old for it
  // Any change sends the whole set of session parameters, here with 3 as the third value.
  session->SetLockRetryCount(3);
  session->AddPassword("TablePw");
  EXPECT_FALSE(session->PasswordExists("TablePw")) << "the server keeps remote passwords";
  TDataDirectory* dir = session->OpenDataDirectory("Books", "");
  EXPECT_EQ(dir->RemoteHandle(), 42u);
  EXPECT_EQ(session->OpenDataDirectory(" books ", ""), dir) << "found by name, no request";
  try {
    session->RemovePassword("TablePw");
    ADD_FAILURE() << "the server refused";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_INVALIDPASSWORD);
    // The server's name is not among the reply's texts; the session adds it to the error.
    EXPECT_EQ(e.RemoteServer, "127.0.0.1");
    EXPECT_EQ(e.User, "clerk");
    EXPECT_EQ(e.Database, "Books");
    EXPECT_EQ(e.Table, "Ledger");
    EXPECT_EQ(e.Message, "server said no");
  }
  session->CloseDataDirectory(dir);
  // The directory was opened twice, so it is closed twice, yet only one close request is expected.
  // The count drops to zero although the server refused that request.
  session->CloseDataDirectory(dir);
  EXPECT_EQ(session->DirectoryCount(), 0u);
  session->RemoveAllPasswords();
  session->Logout();
  EXPECT_FALSE(session->LoggedIn());
  EXPECT_FALSE(session->Connected());
  ExpectServerClean(server);

  const auto frames = server.Frames(0);
  ASSERT_EQ(frames.size(), 9u);
  const std::vector<std::pair<std::uint16_t, std::vector<TBytes>>> expected = {
      {REQUEST_LOGIN, {Text("clerk"), Text("pw")}},
      {REQUEST_SESSIONPARAMS, {U8(0), U8(0), U8(3), U16(100), U16(20)}},
      {REQUEST_ADDPASSWORD, {Text("TablePw")}},
      {REQUEST_OPENDATADIR, {Text("Books")}},
      {REQUEST_DELPASSWORD, {Text("TablePw")}},
      {REQUEST_CLOSEDATADIR, {U32(42)}},
      {REQUEST_DELALLPASSWORDS, {}},
      {REQUEST_LOGOUT, {}},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(frames[i + 1].Header.Code, expected[i].first) << i;
    EXPECT_EQ(frames[i + 1].Params, expected[i].second) << i;
  }
}

TEST(RemoteSessionTest, InternetSessionCompressesBothWays) {
  TLoopbackServer server({[](TServerPeer& peer) {
    peer.AcceptConnect(kSessionId, 30400);
    peer.Receive(true);
    peer.Reply(0, {}, true);
    peer.Receive(true);
    peer.Reply(0, {U32(9)}, true);
    peer.WaitForClose();
  }});
  auto session = RemoteSession(server);
  session->SetRemoteLAN(false);
  session->SetRemoteUser("clerk");
  session->SetRemotePassword("pw");
  session->Connect();
  session->Login();
  // The same call sent nothing to the 30300 server in the test above; at 30400 it produces a
  // request.
  session->SetLockProtocol(lpOptimistic);
  EXPECT_EQ(session->GetReplyCode(), 0);
  session->Disconnect();
  ExpectServerClean(server);
  const auto frames = server.Frames(0);
  ASSERT_EQ(frames.size(), 3u);
  // Six values instead of five: the lock protocol, 1, stands between 100 and 20.
  EXPECT_EQ(frames[2].Params, (std::vector<TBytes>{U8(0), U8(0), U8(15), U16(100), U8(1), U16(20)}))
      << "servers from 30400 take the lock protocol";
}

}  // namespace
}  // namespace kura
