#pragma once
// The tax screens' label that opens the explanation document on a double
// click.

#include <functional>
#include <utility>

#include <QLabel>

#include "app/core/handler_guard.h"

namespace app {

class TaxDoubleClickLabel : public QLabel {
 public:
  TaxDoubleClickLabel(const QString& text, QWidget* parent, std::function<void()> action)
      : QLabel(text, parent), action_(std::move(action)) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override { Guarded(action_); }

 private:
  std::function<void()> action_;
};

}  // namespace app
