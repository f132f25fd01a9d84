#pragma once
// TInput3, the voucher screen as a dialog: the strip with the mode label and
// the voucher navigator, four tabs, the entry tab's header (department box,
// marks, voucher number, date fields, number search, buttons), the panel
// grid of voucher lines and the totals. It sees F5, F7, PageUp and PageDown
// before the focused control (which gets them as well), forwards to
// EntryScreenModel and repaints from it.

#include <vector>

#include <QDialog>

#include "app/journal/entry/entry_screen_model.h"
#include "app/journal/entry/line_keys.h"
#include "app/journal/tools/voucher_list_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace app {

// The line edits of one panel of the grid.
struct TEntryPanel {
  QWidget* Panel = nullptr;
  QLabel* SubNo = nullptr;
  std::vector<QLineEdit*> Left;   // L1 to L7
  std::vector<QLineEdit*> Right;  // R1 to R7
  QLineEdit* Teki1 = nullptr;
  QLineEdit* Teki2 = nullptr;
};

class TVoucherSearchTab;
class VoucherListView;

class TInput3 : public QDialog {
 public:
  TInput3(TProgram& program, TEntryScreenState& state, QWidget* owner = nullptr);
  ~TInput3() override;

  EntryScreenModel& Model() { return model_; }
  VoucherListModel& ListModel() { return list_; }
  LineKeys& Keys() { return keys_; }
  // The input field of a line's field, scrolled into view first.
  QLineEdit* Field(int line, TLineField field);
  QTabWidget* PageControl1() const { return tabs_; }
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // The line shown in panel `index` (its `Sub_No` text and debit code).
  const TEntryPanel& Panel(int index) const { return panels_[index]; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildStrip(QWidget* parent);
  QWidget* BuildEntryTab();
  QWidget* GridCaptions(QWidget* page);
  void PlaceGridCaptions();
  void resizeEvent(QResizeEvent* event) override;
  void BuildGrid(int panels);
  void Repaint();
  void ShowLines();
  void FocusField();
  void Run(const std::function<void()>& work);
  // The grid's fields: which line and field a widget is, the typed text
  // into the line, the keys to LineKeys.
  bool FieldOf(QObject* widget, int& line, TLineField& field) const;
  void TakeText(int line, TLineField field, const QString& text);
  bool GridKey(int line, TLineField field, QKeyEvent* key);
  void GoTo(const TLineFocus& focus);
  void ConnectPanel(int panel);
  void TakeHeader();
  // A typed voucher or a search correction no write has stored; a close
  // asks about them (false keeps the screen open).
  bool HoldsUnsaved() const;
  bool SettleUnsaved();
  // The list tab: its contents and what it reads and sets of the entry tab.
  void BuildListTab(TProgram& program);

  EntryScreenModel model_;
  LineKeys keys_;
  VoucherListModel list_;
  VoucherListView* list_view_ = nullptr;
  TVoucherSearchTab* search_tab_ = nullptr;
  bool in_grid_key_ = false;
  bool leaving_day_ = false;
  int current_line_ = 0;
  bool shown_ = false;
  bool repainting_ = false;
  bool closed_ = false;
  int first_line_ = 0;  // the buffer line in the grid's first panel

  QWidget* strip_ = nullptr;  // PanelH1
  QLabel* mode_label_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QComboBox* departments_ = nullptr;
  QCheckBox* adjustment_ = nullptr;
  QCheckBox* unsettled_ = nullptr;
  QCheckBox* popup_ = nullptr;
  QLineEdit* voucher_no_ = nullptr;
  QLineEdit* voucher_count_ = nullptr;
  QLineEdit* year_ = nullptr;
  QLineEdit* month_ = nullptr;
  QLineEdit* day_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* written_ = nullptr;
  QPushButton* new_voucher_ = nullptr;
  QPushButton* write_ = nullptr;
  std::vector<QPushButton*> correction_buttons_;
  QPushButton* single_print_ = nullptr;
  QPushButton* template_ = nullptr;
  QWidget* grid_ = nullptr;  // DBCtrlGrid1
  std::vector<TEntryPanel> panels_;
  // The captions over the line grid, by field, and the strip that holds them.
  QWidget* captions_strip_ = nullptr;
  std::vector<QLabel*> left_captions_;
  std::vector<QLabel*> right_captions_;
  QLineEdit* debit_total_ = nullptr;
  QLineEdit* credit_total_ = nullptr;
};

}  // namespace app
