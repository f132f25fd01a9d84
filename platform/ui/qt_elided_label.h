#pragma once
// A one-line label that shows a long text shortened in the middle ("/home/…
// /2026/】") to fit its width, and the whole text as its tooltip. text()
// stays the whole text.

#include <QLabel>

namespace platform {

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  void SetFullText(const QString& text);
  // The text as drawn at the label's present width.
  QString DisplayedText() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform
