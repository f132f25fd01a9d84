#include "app/controls/grid_editing_view.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include "platform/ui/message_box.h"
#include "platform/ui/qt_text.h"

namespace app {

// The grid's delegate while TGridEditing runs it: the screen's own delegate
// still paints; editing goes through TGridEditing.
class TGridEditingDelegate : public QStyledItemDelegate {
 public:
  TGridEditingDelegate(QObject* parent, TGridEditing& owner, QAbstractItemDelegate* painter)
      : QStyledItemDelegate(parent), owner_(owner), painter_(painter) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (painter_)
      painter_->paint(painter, option, index);
    else
      QStyledItemDelegate::paint(painter, option, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return painter_ ? painter_->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    if (!owner_.CellEditable(index)) return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (owner_.rules_.Hidden && owner_.rules_.Hidden(index.row(), index.column()))
      editor->setEchoMode(QLineEdit::Password);
    const QVariant align = index.data(Qt::TextAlignmentRole);
    if (align.isValid()) {
      const Qt::Alignment alignment = align.metaType() == QMetaType::fromType<Qt::Alignment>()
                                          ? align.value<Qt::Alignment>()
                                          : Qt::Alignment(align.toInt());
      editor->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }
    owner_.EditorOpened(editor, index);
    return editor;
  }

  // Only a fresh editor takes the cell's text: a repaint of the cell while
  // the user types keeps what was typed.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr || line->property(kFilled).toBool()) return;
    line->setProperty(kFilled, true);
    const QString text = index.data(Qt::EditRole).toString();
    line->setText(text);
    owner_.EditorFilled(text);
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) owner_.ViewCommits(line);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QLineEdit*>(object);
    return editor != nullptr && owner_.EditorEvent(editor, event);
  }

 private:
  static constexpr char kFilled[] = "gridEditingFilled";
  TGridEditing& owner_;
  QAbstractItemDelegate* painter_;
};

namespace {

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

TGridCell CellOf(const QModelIndex& index) { return {index.row(), index.column()}; }

}  // namespace

std::optional<platform::Cp932String> GridCellText(const QString& text) {
  try {
    return platform::FromQString(text);
  } catch (const platform::ECp932ConversionError&) {
    platform::ShowMessage(platform::Cp932String::FromUtf8("使えない文字が含まれています。"));
    return std::nullopt;
  }
}

TGridEditing::TGridEditing(QAbstractItemView* grid, TGridEditingRules rules)
    : QObject(grid), grid_(grid), rules_(std::move(rules)) {
  delegate_ = new TGridEditingDelegate(grid, *this, grid->itemDelegate());
  grid->setItemDelegate(delegate_);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  grid->installEventFilter(this);
  grid->viewport()->installEventFilter(this);
}

TGridEditing::~TGridEditing() { Detach(); }

bool TGridEditing::CellEditable(const QModelIndex& index) const {
  if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable)) return false;
  return !rules_.Editable || rules_.Editable(index.row(), index.column());
}

void TGridEditing::EditorOpened(QLineEdit* editor, const QModelIndex& index) {
  Detach();
  editor_ = editor;
  index_ = index;
  original_.clear();
  window_ = grid_->window();
  // Clicks anywhere in the window and its close come here first, before
  // the widget clicked or the window's own close logic.
  qApp->installEventFilter(this);
  filtering_ = true;
}

void TGridEditing::Detach() {
  if (filtering_ && qApp) qApp->removeEventFilter(this);
  filtering_ = false;
  editor_ = nullptr;
}

bool TGridEditing::Commit() { return Finish(TWhy::Close); }

bool TGridEditing::Finish(TWhy why) {
  if (!editor_ || committing_) return true;
  QLineEdit* editor = editor_;
  const QPersistentModelIndex index = index_;
  const QString text = editor->text();
  const bool changed = text != original_;
  Detach();
  // The editor goes first: what the store repaints cannot take it away.
  committing_ = true;
  emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
  const bool stored = !changed || !index.isValid() || Store(index, text, why);
  committing_ = false;
  if (!stored && why != TWhy::FocusOut) Reopen(index, text);
  return stored;
}

void TGridEditing::Cancel() {
  if (!editor_) return;
  QLineEdit* editor = editor_;
  Detach();
  emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TGridEditing::ViewCommits(QLineEdit* editor) {
  if (editor != editor_ || committing_) return;
  const QPersistentModelIndex index = index_;
  const QString text = editor->text();
  const bool changed = text != original_;
  Detach();
  if (changed)
    QTimer::singleShot(0, this, [this, index, text] {
      if (index.isValid()) Store(index, text, TWhy::Qt);
    });
}

bool TGridEditing::Store(const QPersistentModelIndex& index, const QString& text, TWhy why) {
  if (why == TWhy::Enter && rules_.EnterStore) return rules_.EnterStore(index.row(), index.column(), text);
  if (rules_.Store) return rules_.Store(index.row(), index.column(), text);
  return grid_->model()->setData(index, text, Qt::EditRole);
}

void TGridEditing::Reopen(const QPersistentModelIndex& index, const QString& text) {
  if (!index.isValid()) return;
  grid_->setCurrentIndex(index);
  grid_->edit(index);
  if (editor_) {
    editor_->setText(text);
    editor_->selectAll();
    editor_->setFocus();
  }
}

void TGridEditing::MoveTo(TGridCell cell) {
  if (cell.row < 0 || cell.column < 0) return;
  const QModelIndex index = grid_->model()->index(cell.row, cell.column);
  if (!index.isValid()) return;
  grid_->setCurrentIndex(index);
  grid_->scrollTo(index);
}

void TGridEditing::EnterFrom(TGridCell at) {
  if (rules_.Enter) {
    MoveTo(rules_.Enter(at.row, at.column));
    return;
  }
  TabFrom(at, false);
}

void TGridEditing::TabFrom(TGridCell at, bool backward) {
  auto* table = qobject_cast<QTableView*>(grid_);
  const auto shown = [table](int column) { return table == nullptr || !table->isColumnHidden(column); };
  MoveTo(NextGridCell(at, grid_->model()->rowCount(), grid_->model()->columnCount(), shown, backward));
}

void TGridEditing::Clicked(TGridCell cell) {
  // A screen that moved the cursor on the click (to another cell) keeps it
  // there without an editor.
  const QModelIndex current = grid_->currentIndex();
  if (editor_ || committing_ || CellOf(current) != cell || !CellEditable(current)) return;
  grid_->edit(current);
}

bool TGridEditing::EditorEvent(QLineEdit* editor, QEvent* event) {
  if (editor != editor_ || committing_) return false;
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const TGridCell at = CellOf(index_);
    switch (key->key()) {
      case Qt::Key_Escape:
        Cancel();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (Finish(TWhy::Enter)) EnterFrom(at);
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        if (Finish(TWhy::Tab)) TabFrom(at, key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (Finish(TWhy::Move)) {
          QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
          QCoreApplication::sendEvent(grid_, &again);
        }
        return true;
      default:
        return false;
    }
  }
  if (event->type() == QEvent::MouseButtonDblClick && editor->text() == original_) {
    // The first click of a double-click opened this editor: the grid's
    // double-click (a toggle, a pick) goes on as if no editor were there.
    const QPersistentModelIndex index = index_;
    Cancel();
    QTimer::singleShot(0, this, [this, index] {
      if (index.isValid()) emit grid_->doubleClicked(index);
    });
    return true;
  }
  if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // A message box or another window coming up is not a move away.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    QWidget* to = QApplication::focusWidget();
    if (to != nullptr && (to == editor || editor->isAncestorOf(to))) return false;
    if (reason == Qt::MouseFocusReason) {
      // A mouse press moves the focus before it arrives: the press commits
      // (and keeps a refused text in its cell). A focus the mouse moved
      // without a press is left once the events of the move have run.
      QPointer<QLineEdit> left = editor;
      QTimer::singleShot(0, this, [this, left] {
        if (left && left == editor_ && !left->hasFocus()) Finish(TWhy::FocusOut);
      });
      return false;
    }
    Finish(TWhy::FocusOut);
  }
  return false;
}

bool TGridEditing::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Enter on the grid itself, without an editor.
      if (watched == grid_ && !editor_ && IsEnter(static_cast<QKeyEvent*>(event)->key())) {
        if (grid_->currentIndex().isValid()) EnterFrom(CellOf(grid_->currentIndex()));
        return true;
      }
      return false;
    case QEvent::MouseButtonRelease:
      // A click on a cell edits it once the grid and the screen have
      // handled the click (the rows may have been read again meanwhile).
      if (watched == grid_->viewport() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QModelIndex index = grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid() && CellOf(index) == pressed_) {
          const TGridCell cell = pressed_;
          QTimer::singleShot(0, this, [this, cell] { Clicked(cell); });
        }
        pressed_ = {};
      }
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress)
        pressed_ = CellOf(grid_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!editor_ || committing_ || widget == nullptr || widget == editor_ || editor_->isAncestorOf(widget)) return false;
      if (widget->window() != window_) return false;
      // The grid's scroll bars scroll on with the editor open.
      if (qobject_cast<QAbstractSlider*>(widget) && grid_->isAncestorOf(widget)) return false;
      return !Finish(TWhy::Click);
    }
    case QEvent::Hide:
      // The window goes without a close (it is being destroyed, or hidden
      // by a path that did not commit): the screen behind the rules may be
      // half gone, so the text is dropped, never stored into it.
      if (editor_ && !committing_ && watched == window_) Cancel();
      return false;
    case QEvent::Close:
      if (editor_ && !committing_ && watched == window_ && !Finish(TWhy::Close)) {
        event->ignore();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace app
