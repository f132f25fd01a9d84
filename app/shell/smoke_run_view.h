#pragma once
// The automatic run's stand-in for a person at the start-up screens: while
// it lives it answers each screen as a first-time user would. The password
// prompt keeps the default password it starts with (a store that set its
// own password is refused, so the run ends with 1); the first-run screen
// gets a corporation name; the data-path screen takes the folder it offers;
// questions are answered "はい" (else OK). Only KURA_RUN_SMOKE=1 makes one.

#include <QObject>

class QTimer;

namespace app {

class SmokeRunDriver : public QObject {
 public:
  explicit SmokeRunDriver(QObject* parent = nullptr);
  // How many screens and questions it answered.
  int answered() const { return answered_; }

 private:
  void AnswerActiveScreen();

  QTimer* timer_ = nullptr;
  int answered_ = 0;
};

// The corporation name the run registers.
inline constexpr char kSmokeCorporationName[] = "学校法人スモーク学園";

}  // namespace app
