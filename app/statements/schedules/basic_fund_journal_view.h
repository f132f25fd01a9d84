#pragma once
// Tkihonmeisai (基本金明細表2), the second basic-fund schedule's dialog: the
// title panel, 印　刷 and エクセル, the page number, the two print choices,
// the four fund check boxes and the navigator above the grid over
// `kihonkin`; the rules live in BasicFundJournalModel.

#include <QDialog>

#include "app/statements/schedules/basic_fund_journal_model.h"

namespace app {

class TGridEditing;
class TLibXGrid;

class Tkihonmeisai : public QDialog {
 public:
  explicit Tkihonmeisai(TProgram& program, QWidget* owner = nullptr);
  ~Tkihonmeisai() override;

  BasicFundJournalModel& Model() { return model_; }
  TLibXGrid& Grid() { return *grid_; }

 protected:
  void done(int result) override;

 private:
  BasicFundJournalModel model_;
  TLibXGrid* grid_ = nullptr;
  TGridEditing* editing_ = nullptr;
  bool closed_ = false;
};

}  // namespace app
