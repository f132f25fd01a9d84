// The sweep over every screen the menus reach, opened by its name through
// the program's own screens over the main window (offscreen, on Book A), as
// the menu and the screens' buttons open them, with whatever comes up on the
// way (a picker, a question, a period dialog).
//
// In each screen, every box that takes typing (a line edit, a spin or date
// box) is entered by Tab: its whole text must be selected. Another window
// then takes the activation and gives it back: the box must still be
// selected, and what is typed then replaces its text (or beeps).
//
// Then the screen is opened again for each way of leaving it — 閉じる, Escape,
// the close box, the main window closing — a value typed into each box and
// into the first editable cell of each grid (its editor left open), and left
// so. A screen that writes what is typed (閉じる stores it, or it has a
// button that writes) is left by no way that drops it without a word: each
// stores (the data folder's files change), asks (a message box comes up) or
// keeps the screen open.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTableView>
#include <QWindow>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "app/shell/menu_dispatch.h"
#include "app/shell/program_forms.h"
#include "app/shell/program_screens_view.h"
#include "app/shell/testing/each_dialog_view.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/beep_counter.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// The screens the menu does not open by itself: the other tax screen, and
// the screens that the menu's screens open with their buttons.
const char* const kScreensBeyondTheMenu[] = {
    "Tsyohizei", "Tsyohizei_fm", "Tmotocyou_P", "Tmotocyou2_P", "Tshisanhyou1PForm", "Tshisanhyou2",
    "Tshisanhyou_CHK", "TBumonPForm", "TtukibetuPForm", "TkessansyoPForm", "TInput3PForm", "Tinput3PForm2",
    "Tkamoku_View", "TyosanPForm", "TyosanPForm2", "TkurikoshiPForm", "Tzaisan", "Tkoteimeisai",
    "Tkariiremeisai", "Tkihonkinmeisai", "Tkihonmeisai", "TCyosa", "Tkurikoshi2", "TBumonM3", "Theigou"};

enum class TLeave { CloseButton, Escape, CloseBox, MainWindow };

const char* LeaveName(TLeave how) {
  switch (how) {
    case TLeave::CloseButton: return "閉じる";
    case TLeave::Escape: return "Escape";
    case TLeave::CloseBox: return "the close box";
    case TLeave::MainWindow: return "the main window closing";
  }
  return "";
}

// Every box is answered with its way back when it has one (キャンセル, then
// いいえ), else with its only button; the boxes are counted.
class AnsweringBoxes : public platform::MessageBoxService {
 public:
  AnsweringBoxes() : previous_(platform::SetMessageBoxService(this)) {}
  ~AnsweringBoxes() override { platform::SetMessageBoxService(previous_); }
  platform::TModalResult Show(const platform::MessageRequest& request) override {
    ++count;
    if (request.Buttons & platform::mbCancel) return platform::mrCancel;
    if (request.Buttons & platform::mbNo) return platform::mrNo;
    return request.Buttons & platform::mbOK ? platform::mrOk : platform::mrYes;
  }
  int count = 0;

 private:
  platform::MessageBoxService* previous_;
};

// The screen's closing button 閉じる (or 終了, 戻る), when it has one.
QAbstractButton* CloseButton(QWidget& screen) {
  for (const char* caption : {"閉じる", "終了", "戻る"}) {
    for (QAbstractButton* button : screen.findChildren<QAbstractButton*>()) {
      QString text = button->text();
      text.remove('&');
      if (text.simplified().remove(' ').remove(QChar(0x3000)) == QString::fromUtf8(caption) && button->isVisible() &&
          button->isEnabled())
        return button;
    }
  }
  return nullptr;
}

// The boxes of `screen` that take typing, in the order Tab meets them.
std::vector<QWidget*> TypingBoxes(QWidget& screen) {
  std::vector<QWidget*> boxes;
  for (QWidget* widget = screen.nextInFocusChain(); widget != &screen; widget = widget->nextInFocusChain()) {
    if (!widget->isVisible() || !widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus ||
        widget->window() != &screen)
      continue;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
      if (!spin->isReadOnly()) boxes.push_back(widget);
      continue;
    }
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (edit == nullptr || edit->isReadOnly()) continue;
    // A spin box's, a combo box's or a grid editor's own text part.
    QWidget* parent = edit->parentWidget();
    if (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)) continue;
    if (parent != nullptr && qobject_cast<QAbstractItemView*>(parent->parentWidget())) continue;
    boxes.push_back(widget);
  }
  return boxes;
}

QLineEdit* TextOf(QWidget* box) {
  if (auto* edit = qobject_cast<QLineEdit*>(box)) return edit;
  return box->findChild<QLineEdit*>();
}

void Type(QWidget* target, const QString& text) {
  for (QChar c : text) {
    QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : target;
    const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(focus, &release);
  }
  platform::testing::SettleEvents();
}

// The value typed into a box for leaving way `round`: one a spin box takes.
QString ValueFor(QWidget* box, int round) {
  if (auto* spin = qobject_cast<QSpinBox*>(box)) {
    const int value = spin->value() != spin->minimum() ? spin->minimum() : spin->minimum() + 1;
    return QString::number(std::min(value + round, spin->maximum()));
  }
  return QString::number(round + 1);
}

// The first cell of `grid` that takes typing.
QModelIndex EditableCell(QAbstractItemView& grid) {
  QAbstractItemModel* model = grid.model();
  if (model == nullptr || grid.editTriggers() == QAbstractItemView::NoEditTriggers) return {};
  for (int row = 0; row < std::min(model->rowCount(), 5); ++row)
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex index = model->index(row, column);
      if (auto* table = qobject_cast<QTableView*>(&grid);
          table != nullptr && (table->isColumnHidden(column) || table->columnWidth(column) == 0))
        continue;
      if (model->flags(index) & Qt::ItemIsEditable) return index;
    }
  return {};
}

// The data folder's files, as one hash.
QByteArray FolderHash(const std::string& folder) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  QDirIterator files(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
  std::map<QString, QByteArray> contents;
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) contents[path] = file.readAll();
  }
  for (const auto& [path, bytes] : contents) {
    hash.addData(path.toUtf8());
    hash.addData(bytes);
  }
  return hash.result();
}

// Whether `screen` has a button that writes what was typed.
bool HasWriteButton(QWidget& screen) {
  for (QAbstractButton* button : screen.findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    const QString text = button->text();
    for (const char* word : {"書込", "書き込", "登録", "確定"})
      if (text.contains(QString::fromUtf8(word))) return true;
  }
  return false;
}

struct TLeft {
  bool writes = false;  // the screen has a button that writes
  bool typed = false;
  bool closed = false;
  bool asked = false;
  bool stored = false;
};

class ScreenSweepTest : public platform::testing::TempFolderTest {
 protected:
  static std::vector<std::string> ScreenNames() {
    std::vector<std::string> names;
    for (const TMenuRow& row : kMenuRows) {
      if (row.Dialog != nullptr) names.push_back(row.Dialog);
      if (row.Screen != nullptr) names.push_back(row.Screen);
    }
    names.insert(names.end(), std::begin(kScreensBeyondTheMenu), std::end(kScreensBeyondTheMenu));
    std::set<std::string> seen;
    std::erase_if(names, [&seen](const std::string& name) { return !seen.insert(name).second; });
    return names;
  }
};

TEST_F(ScreenSweepTest, EveryBoxSelectsOnEntryAndNoWayOfLeavingDropsWhatWasTyped) {
  QApplication& application = platform::testing::TestQtApplication();
  PrepareApplication(application);
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2024, 7, 1, 9, 0, 0, 0});
  testing::TFixtureBooks books(File(""), testing::TBookName::A);
  TProgram& program = books.Books().Program();
  TProgramForms forms(program);
  platform::QtServices services;
  AnsweringBoxes boxes;
  platform::testing::ScopedBeepCounter beeps;
  platform::QtModalScreens screens;
  RegisterProgramScreens(screens, program, forms);
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);
  Tmain window(program, forms);
  window.show();
  platform::testing::WaitUntilShown(window);

  const std::vector<std::string> names = ScreenNames();
  for (const std::string& name : names) {
    // SWEEP_ONLY=<screen> sweeps that screen alone, to look into a failure.
    if (qEnvironmentVariableIsSet("SWEEP_ONLY") && qgetenv("SWEEP_ONLY").toStdString() != name) continue;
    SCOPED_TRACE(name);
    // Entering each box, and a window switch over it.
    shell_testing::OnEachDialog(screens, name, window, [&](QDialog& screen) {
      const std::string shown = screen.objectName().toStdString();
      for (QWidget* box : TypingBoxes(screen)) {
        if (!box->isVisible() || !box->isEnabled()) continue;
        box->setFocus(Qt::TabFocusReason);
        platform::testing::SettleEvents();
        if (QApplication::activeModalWidget() != &screen) return;  // the box opened something
        if (!box->hasFocus()) continue;  // the screen sent the focus on
        QLineEdit* text = TextOf(box);
        EXPECT_EQ(text->selectedText(), text->text())
            << shown << "." << box->objectName().toStdString() << " did not select its text on entry";
      }
      const std::vector<QWidget*> typing = TypingBoxes(screen);
      if (typing.empty()) return;
      QWidget* box = typing.front();
      box->setFocus(Qt::TabFocusReason);
      platform::testing::SettleEvents();
      if (!box->hasFocus() || QApplication::activeModalWidget() != &screen) return;
      QDialog other(&screen);
      other.show();
      platform::testing::WaitUntilShown(other);
      QApplication::setActiveWindow(&other);
      platform::testing::SettleEvents();
      other.hide();
      QApplication::setActiveWindow(&screen);
      platform::testing::SettleEvents();
      if (!box->hasFocus()) return;
      QLineEdit* text = TextOf(box);
      EXPECT_EQ(text->selectedText(), text->text())
          << shown << "." << box->objectName().toStdString() << " lost its selection in a window switch";
      // A date box takes a whole date typed over it.
      const QString value = qobject_cast<QDateTimeEdit*>(box) != nullptr ? text->text() : ValueFor(box, 0);
      const int beeped = beeps.count();
      Type(box, value);
      if (box->hasFocus() && beeps.count() == beeped) {
        EXPECT_EQ(text->text(), value) << shown << "." << box->objectName().toStdString()
                                       << ": typed after a window switch";
      }
    });

    // Each way of leaving, a value typed into everything first.
    std::map<std::string, std::map<TLeave, TLeft>> results;
    int round = 0;
    for (TLeave how : {TLeave::CloseButton, TLeave::Escape, TLeave::CloseBox, TLeave::MainWindow}) {
      ++round;
      shell_testing::OnEachDialog(screens, name, window, [&](QDialog& screen) {
        const std::string shown = screen.objectName().toStdString();
        TLeft left;
        left.writes = HasWriteButton(screen);
        QPointer<QDialog> held(&screen);
        for (QWidget* box : TypingBoxes(screen)) {
          if (!held || QApplication::activeModalWidget() != &screen) return;
          if (!box->isVisible() || !box->isEnabled()) continue;
          box->setFocus(Qt::TabFocusReason);
          platform::testing::SettleEvents();
          if (!box->hasFocus() || qobject_cast<QDateTimeEdit*>(box) != nullptr) continue;
          Type(box, ValueFor(box, round));
          left.typed = true;
        }
        for (QAbstractItemView* grid : screen.findChildren<QAbstractItemView*>()) {
          if (!held || QApplication::activeModalWidget() != &screen) return;
          if (!grid->isVisible() || !grid->isEnabled() || qobject_cast<QHeaderView*>(grid) != nullptr) continue;
          const QModelIndex cell = EditableCell(*grid);
          if (!cell.isValid()) continue;
          grid->setFocus(Qt::TabFocusReason);
          grid->setCurrentIndex(cell);
          platform::testing::SettleEvents();
          Type(grid, QString::number(round));
          // Typed when the cell's editor took it.
          for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
            left.typed = left.typed || editor->isVisible();
        }
        if (!held || QApplication::activeModalWidget() != &screen) return;
        QAbstractButton* close_button = CloseButton(screen);
        if (how == TLeave::CloseButton && close_button == nullptr) return;
        const QByteArray before = FolderHash(program.Folders().DataPath);
        const int asked = boxes.count;
        switch (how) {
          case TLeave::CloseButton: close_button->click(); break;
          case TLeave::Escape: {
            QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &screen;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(focus, &escape);
            break;
          }
          case TLeave::CloseBox: screen.windowHandle()->close(); break;
          case TLeave::MainWindow:
            window.close();
            if (!window.isVisible()) window.show();
            break;
        }
        platform::testing::SettleEvents();
        left.closed = !held || !held->isVisible();
        left.asked = boxes.count > asked;
        if (held && held->isVisible()) held->QDialog::done(QDialog::Rejected);
        platform::testing::SettleEvents();
        left.stored = FolderHash(program.Folders().DataPath) != before;
        results[shown][how] = left;
      });
    }
    // A screen that writes what is typed (閉じる stored it, or it has a
    // button that writes) is left by no way that drops it without a word.
    for (const auto& [shown, ways] : results) {
      const auto by_button = ways.find(TLeave::CloseButton);
      bool writes = by_button != ways.end() && by_button->second.stored;
      for (const auto& [how, left] : ways) writes = writes || left.writes;
      if (!writes) continue;
      for (const auto& [how, left] : ways) {
        if (!left.typed) continue;
        EXPECT_TRUE(!left.closed || left.asked || left.stored)
            << shown << ": " << LeaveName(how) << " dropped what was typed without a word";
      }
    }
  }
  platform::SetModalScreenService(previous);
  window.hide();
}

}  // namespace
}  // namespace app
