#include "engine/storage/session/engine_startup.h"

#include <gtest/gtest.h>

#include "engine/foundation/engine_library.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/file_list.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"

namespace kura {
namespace {

std::uint16_t DefaultSessionError() {
  try {
    GetDefaultSession();
  } catch (const EKuraEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}

TEST(EngineStartup, StartsAndStopsTheEngineLibrary) {
  EXPECT_EQ(DefaultSessionError(), KURA_NOTINITIALIZED);
  InitializeEngine();
  TEngineLibrary* library = RunningEngineLibrary();
  ASSERT_NE(library, nullptr);
  InitializeEngine();  // a second call changes nothing
  EXPECT_EQ(RunningEngineLibrary(), library);
  EXPECT_EQ(DefaultSessionError(), 0);
  ShutdownEngine();
  EXPECT_EQ(RunningEngineLibrary(), nullptr);
  EXPECT_EQ(DefaultSessionError(), KURA_NOTINITIALIZED);
  ShutdownEngine();  // harmless when not initialised
}

// While the engine runs, table files go through the running library's file
// list; afterwards the process's own list serves again.
TEST(EngineStartup, RunningLibraryOwnsTheFileList) {
  TFileList* process_list = &DefaultFileList();
  InitializeEngine();
  EXPECT_EQ(&DefaultFileList(), &RunningEngineLibrary()->FileList());
  EXPECT_NE(&DefaultFileList(), process_list);
  ShutdownEngine();
  EXPECT_EQ(&DefaultFileList(), process_list);
}

// Expression nodes freed while the engine runs wait in its pool, and go
// with it at shut-down.
TEST(EngineStartup, RunningLibraryPoolsExpressionNodes) {
  InitializeEngine();
  TExpToken* node = NewExpToken();
  FreeExpToken(node);
  EXPECT_EQ(RunningEngineLibrary()->ExpTokens().Count(), 1u);
  ShutdownEngine();
}

TEST(EngineStartup, SessionsForComponents) {
  TDataSession* session = nullptr;
  CreateDataSession(session, false);
  ASSERT_NE(session, nullptr);
  FreeDataSession(session);
  EXPECT_EQ(session, nullptr);
  FreeDataSession(session);  // none: nothing to free
}

TEST(EngineStartup, KnowsWindows95) {
  struct Case {
    double version;
    int platform_id;
    bool windows_95;
  };
  const Case cases[] = {{4.0, 1, true}, {4.1, 1, false}, {4.0, 2, false}, {5.0, 2, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsWindows95Version(c.version, c.platform_id), c.windows_95)
        << c.version << " " << c.platform_id;
  }
  InitializeEngine();
  EXPECT_FALSE(IsWindows95());
  ShutdownEngine();
}

}  // namespace
}  // namespace kura
