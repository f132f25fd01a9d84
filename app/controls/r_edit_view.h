#pragma once
// TREdit and TRDBEdit: a plain edit and a data-aware edit whose ReturnNext
// (on from the start) lets Enter move to the next control and the cursor
// keys down and up to the next and previous one. With ReturnNext off they
// are the plain edits of the form layer.

#include <memory>

#include <QLineEdit>

#include "app/controls/db_edit_behaviour.h"

namespace app {

class TREdit : public QLineEdit {
 public:
  explicit TREdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
  bool ReturnNext = true;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TRDBEdit : public QLineEdit {
 public:
  explicit TRDBEdit(QWidget* parent = nullptr);
  ~TRDBEdit() override;
  bool ReturnNext = true;

  DBEditBehaviour& Behaviour() { return *behaviour_; }
  platform::TDataSource* DataSource() const { return behaviour_->DataSource(); }
  void SetDataSource(platform::TDataSource* source) { behaviour_->SetDataSource(source); }
  const std::string& DataField() const { return behaviour_->DataField(); }
  void SetDataField(const std::string& name) { behaviour_->SetDataField(name); }
  void SetReadOnly(bool read_only);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class Host;
  void TextChanged();

  std::unique_ptr<Host> host_;
  std::unique_ptr<DBEditBehaviour> behaviour_;
  QString last_text_;
  bool setting_text_ = false;
};

}  // namespace app
