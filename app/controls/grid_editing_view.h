#pragma once
// TGridEditing, the one editing behaviour of the editable grids, for a
// QTableWidget or a QTableView (TLibXGrid over TDataSetTableModel).
//
// A typed text is committed exactly once: by Enter, Tab, a click on another
// cell or on any other widget of the window (buttons that take no focus
// included), the focus moving elsewhere, and the window's close (committed
// before the window's own close logic runs). A click on an editable cell
// starts editing there; typing on a cell starts editing it too. The editor
// is closed before the text is stored, so the screen may repaint (even
// rebuild its items) while it stores. Escape drops the typed text.
//
// The screen supplies, all optional:
//   Editable(row, column)     which cells take typing (unset: the model's flags)
//   Store(row, column, text)  stores a committed text; false refuses it (the
//                             screen said why): the editor stays open with
//                             the text (unset: the model's setData)
//   Enter(row, column)        the cell Enter goes to, after the store
//                             (unset: one shown column right)
//   EnterStore(row, column, text)  stores a text committed by Enter, where
//                             Enter does more than leave the cell (a list
//                             that chooses the row typed in); unset: Store
//   Hidden(row, column)       cells typed unseen, as a password edit
//                             (unset: none)
//
// Usage, after the grid's own delegate (painting) is set:
//   TGridEditingRules rules;
//   rules.Store = [this](int row, int column, const QString& text) { return Take(row, column, text); };
//   rules.Enter = [this](int row, int column) { return TGridCell{row, model_.GridEnter(column)}; };
//   editing_ = new TGridEditing(grid_, std::move(rules));  // owned by the grid
// and, where the screen closes without a close event (done(), a button's
// own close path): `if (!editing_->Commit()) return;`.

#include <functional>
#include <optional>

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include "app/controls/grid_editing.h"
#include "platform/os/cp932.h"

class QAbstractItemView;
class QLineEdit;
class QWidget;

namespace app {

struct TGridEditingRules {
  std::function<bool(int row, int column)> Editable;
  std::function<bool(int row, int column, const QString& text)> Store;
  std::function<TGridCell(int row, int column)> Enter;
  std::function<bool(int row, int column, const QString& text)> EnterStore;
  std::function<bool(int row, int column)> Hidden;
};

// A committed text as the books keep it (CP932). A character CP932 cannot
// hold is refused with a message, and nothing comes back.
std::optional<platform::Cp932String> GridCellText(const QString& text);

class TGridEditingDelegate;

class TGridEditing : public QObject {
 public:
  // Takes over the grid's editing; the grid owns it. The grid's delegate
  // still paints and sizes the cells.
  TGridEditing(QAbstractItemView* grid, TGridEditingRules rules);
  ~TGridEditing() override;

  // Commits the open editor now. True when nothing is open or the text was
  // stored (or unchanged); false when the screen refused it (the editor
  // stays open with the text).
  bool Commit();
  // Whether an editor is open.
  bool Editing() const { return editor_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TGridEditingDelegate;
  enum class TWhy { Enter, Tab, Click, FocusOut, Close, Move, Qt };

  bool CellEditable(const QModelIndex& index) const;
  void EditorOpened(QLineEdit* editor, const QModelIndex& index);
  void EditorFilled(const QString& text) { original_ = text; }
  bool EditorEvent(QLineEdit* editor, QEvent* event);
  // The view commits by itself (its cursor moved while an editor was open):
  // the text is stored once the view is done with the editor.
  void ViewCommits(QLineEdit* editor);
  bool Finish(TWhy why);
  void Cancel();
  void Detach();
  void Reopen(const QPersistentModelIndex& index, const QString& text);
  bool Store(const QPersistentModelIndex& index, const QString& text, TWhy why);
  void MoveTo(TGridCell cell);
  void EnterFrom(TGridCell at);
  void TabFrom(TGridCell at, bool backward);
  void Clicked(TGridCell cell);

  QAbstractItemView* grid_;
  TGridEditingRules rules_;
  TGridEditingDelegate* delegate_;
  QPointer<QLineEdit> editor_;
  QPersistentModelIndex index_;
  QString original_;
  QPointer<QWidget> window_;
  bool committing_ = false;
  bool filtering_ = false;  // the application's events come here while an editor is open
  TGridCell pressed_;  // the cell a left press went to, until its release
};

}  // namespace app
