/*
 * Checks ownership, free notification and loading through a recording subclass that writes what it
 * hears to a log shared by the test's components, so the order of events can be compared as one
 * list of strings. The last test checks how TStrings splits and joins text and how it groups
 * change events.
 */
#include "platform/data/component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/strings.h"

namespace platform {
namespace {

// Records the notifications it hears and when it is freed.
class TRecordingComponent : public TComponent {
 public:
  TRecordingComponent(TComponent* owner, std::vector<std::string>& log, std::string tag)
      : TComponent(owner), log_(log), tag_(std::move(tag)) {
    // Called in this body, when the object already has its final type, so that listeners can cast
    // it and read its tag.
    AnnounceInsert();
  }
  ~TRecordingComponent() override { log_.push_back("free " + tag_); }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    // A component being freed notifies from ~TComponent, when its derived part is gone; the cast
    // then gives null and the log shows "?".
    auto* other = dynamic_cast<TRecordingComponent*>(component);
    log_.push_back(tag_ + (operation == opInsert ? " +" : " -") + (other ? other->tag_ : "?"));
  }
  void Loaded() override {
    TComponent::Loaded();
    log_.push_back("loaded " + tag_);
  }

 private:
  std::vector<std::string>& log_;
  std::string tag_;
};

TEST(ComponentTest, AnOwnerHearsOfItsComponentsAndFreesThemLastFirst) {
  std::vector<std::string> log;
  auto owner = std::make_unique<TComponent>();
  auto* a = new TRecordingComponent(owner.get(), log, "a");
  new TRecordingComponent(owner.get(), log, "b");
  // When a arrived it had no sibling to tell, and the plain TComponent owner logs nothing, so the
  // arrival of b is the one entry.
  EXPECT_EQ(log, (std::vector<std::string>{"a +b"}));
  EXPECT_EQ(owner->ComponentCount(), 2);
  a->SetName("First");
  EXPECT_EQ(owner->FindComponent("first"), a);
  log.clear();
  delete a;
  // The derived destructor logs "free a" before the base destructor tells b.
  EXPECT_EQ(log, (std::vector<std::string>{"free a", "b -?"}));
  new TRecordingComponent(owner.get(), log, "c");
  log.clear();
  // The newest, c, goes first and b hears of it; when b goes there is no sibling left to tell.
  owner.reset();
  // The components still there hear of each one that goes.
  EXPECT_EQ(log, (std::vector<std::string>{"free c", "b -?", "free b"}));
}

TEST(ComponentTest, FreeNotificationReachesAComponentOfAnotherOwner) {
  std::vector<std::string> log;
  auto watcher = std::make_unique<TRecordingComponent>(nullptr, log, "w");
  auto watched = std::make_unique<TRecordingComponent>(nullptr, log, "x");
  watcher->FreeNotification(watched.get());
  watched->BeginLoading();
  watched->EndLoading();
  // Neither component has an owner, so the watcher can hear of this through the free notification
  // alone.
  watched.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"loaded x", "free x", "w -?"}));
}

TEST(StringsTest, TextSplitsAtEveryLineEndAndJoinsWithCrLf) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // A line end at the very end adds no empty line, but two in a row leave one between them:
  // "a\r\n\r\nb" gives three lines.
  const Case cases[] = {
      {"", {}},
      {"SELECT *", {"SELECT *"}},
      {"SELECT *\r\nFROM kamoku\r\n", {"SELECT *", "FROM kamoku"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    TStrings strings;
    strings.SetText(c.text);
    ASSERT_EQ(strings.Count(), static_cast<int>(c.lines.size())) << c.text;
    for (int i = 0; i < strings.Count(); ++i) EXPECT_EQ(strings[i], c.lines[i]);
  }
  TStrings strings;
  int changes = 0;
  strings.OnChange = [&](TStrings&) { ++changes; };
  // Between BeginUpdate and EndUpdate the two additions are held back and reported as one change.
  strings.BeginUpdate();
  strings.Add("SELECT *");
  strings.Add("FROM head");
  strings.EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(strings.Text(), "SELECT *\r\nFROM head\r\n");
}

}  // namespace
}  // namespace platform
