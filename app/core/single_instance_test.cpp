/*
 * Drives TSingleInstance against a scripted service that plays either the first copy or, when told
 * so, a later one. The tests count callbacks and read back the claimed names to see what Loaded
 * did. Since one component may live at a time, each test relies on the earlier ones having been
 * destroyed.
 */
#include "app/core/single_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::testing::ScriptedSingleInstance;

TEST(SingleInstanceTest, FirstCopyClaimsAndHearsLaterCopies) {
  // The action matters only to a second copy, so the outcome must be the same for all three.
  for (TDupInstAction action : {diActivateFirst, diException, diTerminate}) {
    SCOPED_TRACE(static_cast<int>(action));
    ScriptedSingleInstance service;
    // Declared after the service it refers to, so it is destroyed first; that also clears the flag
    // before the next round makes its own.
    TSingleInstance instance(service);
    instance.UniqueName = "Riduz2016";
    instance.DupInstAction = action;
    int duplicates = 0, activations = 0;
    instance.OnDuplicate = [&] { ++duplicates; };
    EXPECT_TRUE(instance.Loaded([&] { ++activations; }));
    EXPECT_EQ(service.claimed(), std::vector<std::string>{"Riduz2016"});
    service.Activate();
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(duplicates, 0);
  }
}

TEST(SingleInstanceTest, SecondCopyActsByItsAction) {
  struct Case {
    TDupInstAction action;
    bool raises;
  };
  const Case cases[] = {{diActivateFirst, false}, {diTerminate, false}, {diException, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    ScriptedSingleInstance service(/*another_copy_runs=*/true);
    TSingleInstance instance(service);
    instance.UniqueName = "Riduz2016";
    instance.DupInstAction = c.action;
    int duplicates = 0;
    instance.OnDuplicate = [&] { ++duplicates; };
    if (c.raises) {
      try {
        instance.Loaded();
        // ADD_FAILURE records the failure and goes on, so the counts below are still checked.
        ADD_FAILURE() << "no EMultiAppInstance";
      } catch (const EMultiAppInstance& error) {
        EXPECT_EQ(error.Message().ToUtf8(), "すでに起動されています");
        EXPECT_STREQ(error.what(), "すでに起動されています");
      }
    } else {
      EXPECT_FALSE(instance.Loaded());
    }
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(service.claimed(), std::vector<std::string>{"Riduz2016"});
  }
}

TEST(SingleInstanceTest, ErrorMessageIsTheComponentsOwn) {
  ScriptedSingleInstance service(/*another_copy_runs=*/true);
  TSingleInstance instance(service);
  instance.UniqueName = "other";
  instance.DupInstAction = diException;
  instance.ErrorMessage = platform::Cp932String::FromUtf8("二重起動です");
  // The inner handler checks the text and rethrows, so that EXPECT_THROW still sees the type.
  EXPECT_THROW(
      {
        try {
          instance.Loaded();
        } catch (const EMultiAppInstance& error) {
          EXPECT_STREQ(error.what(), "二重起動です");
          throw;
        }
      },
      EMultiAppInstance);
}

TEST(SingleInstanceTest, ASecondComponentRaisesUntilTheFirstIsGone) {
  ScriptedSingleInstance service;
  {
    TSingleInstance first(service);
    EXPECT_THROW(TSingleInstance second(service), EMultiSingleInstance);
    // The second refusal also shows that the first failed attempt did not clear the flag; had it
    // done so, this construction would succeed.
    try {
      TSingleInstance second(service);
    } catch (const EMultiSingleInstance& error) {
      EXPECT_STREQ(error.what(), "Only single component allowed");
    }
  }
  // `first` was destroyed at the end of the block, which frees the place.
  EXPECT_NO_THROW(TSingleInstance again(service));
}

}  // namespace
}  // namespace app
