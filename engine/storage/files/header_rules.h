#pragma once
// The checks of a table file's header run one list of rules in two ways: a
// strict check when the table is opened, which refuses the file at the first
// rule broken, and the check of table verification and repair, which logs
// one line per rule broken and, unless it only verifies, fixes what it can.
// Each file writes its list once against THeaderRules; which of the two
// runs is the THeaderRules it is given.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kura {

// Receives one line of a verification or repair log (the cursor's log hook).
using TLogHook = std::function<void(std::string_view)>;

// The two endings of a log line: when only verifying, and when repairing
// (where the fix has been made).
struct TRuleEnding {
  std::string_view Verifying;
  std::string_view Repairing;
};

class THeaderRules {
 public:
  // Raises the file's error for a broken header; never returns.
  using TRefuse = std::function<void()>;

  // The strict run: the first rule broken calls `refuse`.
  static THeaderRules Strict(TRefuse refuse) {
    THeaderRules rules;
    rules.refuse_ = std::move(refuse);
    return rules;
  }
  // The verifying run: every rule broken is logged and, unless
  // `verify_only`, fixed.
  static THeaderRules Verifying(TLogHook log, bool verify_only) {
    THeaderRules rules;
    rules.log_ = std::move(log);
    rules.verify_only_ = verify_only;
    return rules;
  }

  bool IsStrict() const { return static_cast<bool>(refuse_); }
  bool Repairing() const { return !IsStrict() && !verify_only_; }
  // No rule was broken so far.
  bool Sound() const { return sound_; }

  // One rule: nothing when it `holds`. Otherwise the strict run refuses the
  // file; the verifying run builds the message (so that it names things as
  // they stand before this fix), applies `fix` when repairing and logs the
  // message with the ending of what happened: a fix that fails leaves the
  // line without the repair ending, and its error passes on. Returns whether
  // the rule was broken.
  template <typename Message, typename Fix>
  bool Check(bool holds, Message&& message, TRuleEnding ending, Fix&& fix) {
    if (holds) return false;
    sound_ = false;
    if (IsStrict()) Refuse();
    std::string line = message();
    if (Repairing()) {
      try {
        fix();
      } catch (...) {
        log_(line + std::string(ending.Verifying));
        throw;
      }
    }
    log_(line + std::string(Repairing() ? ending.Repairing : ending.Verifying));
    return true;
  }
  // A rule with no fix of its own.
  template <typename Message>
  bool Check(bool holds, Message&& message, TRuleEnding ending) {
    return Check(holds, std::forward<Message>(message), ending, [] {});
  }
  // A fix the repair makes without a word (nothing is logged and the header
  // does not count as faulty for it); only a repair looks at it.
  template <typename Fix>
  void RepairQuietly(bool holds, Fix&& fix) {
    if (!holds && Repairing()) fix();
  }
  // A rule of the strict run alone: the verifying run judges the same
  // thing through other rules, or not at all.
  void Require(bool holds) {
    if (!holds && IsStrict()) Refuse();
  }

 private:
  THeaderRules() = default;
  [[noreturn]] void Refuse() {
    sound_ = false;
    refuse_();
    std::terminate();  // a refusal that returned would let a broken file be used
  }

  TRefuse refuse_;
  TLogHook log_;
  bool verify_only_ = true;
  bool sound_ = true;
};

}  // namespace kura
