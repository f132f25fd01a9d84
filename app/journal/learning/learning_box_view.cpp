/*
 * Builds the learning box's widgets and turns keys, clicks and cell edits into calls on the model.
 * The model holds the rows, the cursor and the focus, and the grid is a copy of them, so a handler
 * that changes the rows calls Repaint afterwards. While Repaint refills the grid, repainting_
 * keeps the grid's own cursor signals from reaching the model. Choosing a text ends in accept()
 * once the model asks to close; Esc in the grid ends in reject().
 */
#include "app/journal/learning/learning_box_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/controls/grid_editing_view.h"

namespace app {

namespace {

QString BoxShow(const Cp932String& text) {
  return QString::fromStdString(platform::Cp932ToUtf8ForDisplay(text.bytes()));
}

}  // namespace

Ttekiyou::Ttekiyou(TProgram& program, QWidget* owner) : QDialog(owner), model_(program) {
  setObjectName(kLearningBoxName);
  setWindowTitle(QString::fromUtf8("摘要"));
  resize(460, 480);
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  panel->setStyleSheet("QWidget#Panel1 { background: #fffbe6; border: 1px solid #c8b46e; }");
  auto* help = new QVBoxLayout(panel);
  help->setSpacing(1);
  for (const std::string& line : LearningBoxModel::HelpLines()) {
    auto* label = new QLabel(QString::fromStdString(line), panel);
    help->addWidget(label);
  }
  layout->addWidget(panel);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(QString::fromUtf8("検索"), this));
  search_ = new QLineEdit(this);
  search_->setObjectName("Edit1");
  search_->installEventFilter(this);
  row->addWidget(search_, 1);
  insert_ = new QPushButton(QString::fromUtf8("挿　　入"), this);
  insert_->setObjectName("Button2");
  delete_ = new QPushButton(QString::fromUtf8("不要な摘要名の削除"), this);
  delete_->setObjectName("Button1");
  delete_->setFocusPolicy(Qt::ClickFocus);  // skipped by Tab
  // Push buttons in a QDialog are auto-default, so Enter could press one of them; here Enter
  // belongs to the search box and the grid.
  for (QPushButton* button : {insert_, delete_}) {
    button->setAutoDefault(false);
    row->addWidget(button);
  }
  layout->addLayout(row);
  grid_ = new QTableWidget(this);
  grid_->setObjectName("DBGrid1");
  grid_->setColumnCount(1);
  grid_->setHorizontalHeaderLabels({QString::fromUtf8("摘要名")});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->setDefaultSectionSize(22);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);
  // Enter chooses the text typed into a row; leaving the row any other way
  // writes the text in its place.
  TGridEditingRules rules;
  // Hands the text over uncut and writes nothing yet: the choice that follows in Enter needs the
  // whole text for the caller. False, for a text that cannot be taken, refuses the edit.
  rules.EnterStore = [this](int row, int, const QString& text) {
    const std::optional<Cp932String> typed = GridCellText(text);
    if (!typed) return false;
    model_.SetCurrent(row);
    model_.SetCurrentText(*typed);
    return true;
  };
  // Repaints because the stored text can differ from the typed one: "ガス代／５月分" comes back as
  // "ガス代／".
  rules.Store = [this](int row, int, const QString& text) {
    const std::optional<Cp932String> typed = GridCellText(text);
    if (!typed || !model_.StoreText(row, *typed)) return false;
    Repaint();
    return true;
  };
  // The model is moved to the row first, as DBGrid1Enter chooses its current row. The cell
  // returned is the same one, so the cursor stays if the record rule refuses.
  rules.Enter = [this](int row, int column) {
    model_.SetCurrent(row);
    model_.DBGrid1Enter();
    CloseWhenAsked();
    return TGridCell{row, column};
  };
  new TGridEditing(grid_, std::move(rules));

  connect(insert_, &QPushButton::clicked, this, [this] {
    model_.Button2Click();
    Repaint();
    grid_->setFocus();
  });
  connect(delete_, &QPushButton::clicked, this, [this] {
    model_.Button1Click();
    Repaint();
    grid_->setFocus();
  });
  // LeaveRow must come before SetCurrent, since it judges the row the model still calls current. A
  // move within the same row leaves nothing.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (repainting_ || row == previous) return;
    model_.LeaveRow();
    model_.SetCurrent(row);
  });
}

Ttekiyou::~Ttekiyou() = default;

void Ttekiyou::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog hidden and shown again gets this event again; a second FormShow would start the list
  // anew.
  if (shown_) return;
  shown_ = true;
  model_.FormShow();
  Repaint();
  grid_->setFocus();
}

void Ttekiyou::Repaint() {
  // Changing the row count and the current cell emits currentCellChanged, which would make the
  // model leave rows during the refill.
  repainting_ = true;
  const std::vector<TLearnedText> rows = model_.GridRows();
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    // The table owns its items and deletes the one that setItem replaces.
    auto* item = new QTableWidgetItem(BoxShow(rows[i].Text));
    grid_->setItem(i, 0, item);
  }
  if (!rows.empty()) grid_->setCurrentCell(model_.Current(), 0);
  repainting_ = false;
  if (model_.Focus() == TLearningFocus::Search) search_->setFocus();
}

void Ttekiyou::CloseWhenAsked() {
  if (model_.CloseRequested()) accept();
}

bool Ttekiyou::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == search_) {
    if (enter) {
      // The focus is set after Repaint, because Repaint may send it to the search box when the
      // model's focus is there.
      model_.Edit1Enter(Cp932String::FromUtf8(search_->text().toStdString()));
      Repaint();
      grid_->setFocus();
      return true;
    }
    if (key->key() == Qt::Key_Down) {
      model_.Edit1Down();
      grid_->setFocus();
      return true;
    }
    return false;
  }
  // Enter is not taken here; it goes on to the grid's editing rules.
  if (watched == grid_) {
    if (key->key() == Qt::Key_Escape) {
      model_.DBGrid1Escape();
      reject();
      return true;
    }
    // The row is -1 when nothing is current, which counts as the first row. SetCurrent(0) brings
    // the model there too, so that DBGrid1Up moves to the search box.
    if (key->key() == Qt::Key_Up && grid_->currentRow() <= 0) {
      model_.SetCurrent(0);
      model_.DBGrid1Up();
      search_->setFocus();
      return true;
    }
    // In an empty grid -1 equals 0 - 1, so Down appends the first row there as well.
    if (key->key() == Qt::Key_Down && grid_->currentRow() == grid_->rowCount() - 1) {
      model_.AppendRow();
      Repaint();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace app
