/*
 * Builds the fixed-size main window with its three menu pages and keeps it in step with the model.
 * Clicks, page changes and focus moves go to the model through Guarded, and the model's OnChange
 * leads back to ShowModel, which sets the widgets again from its state. Buttons and trigger labels
 * are found by object name, so the names used by the page builders must agree with kMainButtons.
 * OpenMainWindow starts the program before it creates the window, then shows and activates it. The
 * close of this window is what ends the program, since PrepareApplication turns off Qt's own
 * quitting.
 */
#include "app/shell/main_window_view.h"

#include <functional>
#include <stdexcept>
#include <string_view>

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/core/single_instance.h"
#include "app/program/program.h"
#include "app/core/handler_guard.h"
#include "app/shell/program_forms.h"
#include "app/shell/program_start.h"
#include "platform/ui/qt_event_action.h"
#include "platform/ui/qt_elided_label.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/qt_unsaved_guard.h"

namespace app {

namespace {

using platform::CaptionText;

// Compares the text and not the pointers. An unknown name throws, so a misspelt entry in a page's
// column stops the window from being built instead of leaving a gap.
const TMainButtonSpec& SpecOf(const char* name) {
  for (const TMainButtonSpec& spec : kMainButtons) {
    if (std::string_view(spec.Name) == name) return spec;
  }
  throw std::out_of_range(name);
}

QPushButton* AddMenuButton(QWidget* parent, QLayout* layout, const TMainButtonSpec& spec) {
  auto* button = new QPushButton(CaptionText(spec.Caption), parent);
  // The name is the link to the model: the constructor connects the button by it, and ShowModel
  // looks the button up by it again.
  button->setObjectName(spec.Name);
  button->setFixedHeight(40);
  // Disabled until ShowModel has the model's state to apply.
  button->setEnabled(false);
  button->setVisible(spec.Visible);
  layout->addWidget(button);
  return button;
}

// A column of buttons that keeps their places at the top.
QVBoxLayout* MenuColumn(QWidget* parent, const std::initializer_list<const char*>& names) {
  // The layout has no parent yet, so the caller has to add it to another layout or set it on a
  // widget, which then owns it.
  auto* column = new QVBoxLayout;
  for (const char* name : names) AddMenuButton(parent, column, SpecOf(name));
  // Takes up the spare height below, so buttons that are hidden let the others move up instead of
  // spreading them out.
  column->addStretch(1);
  return column;
}

// The blank labels whose double-click reveals the hidden buttons.
QLabel* HiddenTrigger(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // An empty label would shrink to almost nothing; the fixed size leaves an area that can be
  // double-clicked.
  label->setFixedSize(60, 20);
  return label;
}

QWidget* SetupPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet1");
  auto* outer = new QVBoxLayout(page);
  auto* layout = new QHBoxLayout;
  layout->addLayout(MenuColumn(page, {"Button11", "Button12", "Button13"}));
  layout->addLayout(MenuColumn(page, {"BitBtn13", "BitBtn14", "BitBtn12"}));
  layout->addLayout(MenuColumn(page, {"BitBtn11", "Btn12", "Button1"}));
  // The columns take the spare height, which keeps the row of trigger labels at the bottom edge.
  outer->addLayout(layout, 1);
  auto* triggers = new QHBoxLayout;
  for (const char* name : {"Label7", "Label9", "Label11"}) triggers->addWidget(HiddenTrigger(page, name));
  triggers->addStretch(1);
  outer->addLayout(triggers);
  return page;
}

// Hands the group box and the panel back through its parameters, because the window fills or hides
// them later. The page owns both.
QWidget* MainMenuPage(QGroupBox*& radio_group, QWidget*& panel2) {
  auto* page = new QWidget;
  page->setObjectName("TabSheet2");
  auto* layout = new QHBoxLayout(page);

  radio_group = new QGroupBox(CaptionText("部門選択"), page);
  radio_group->setObjectName("RadioGroup1");
  radio_group->setMinimumWidth(260);
  auto* items = new QVBoxLayout(radio_group);  // the department items come with the departments
  items->setSpacing(2);
  layout->addWidget(radio_group);

  layout->addLayout(MenuColumn(page, {"Button21", "Button8", "Button26", "Button27", "BitBtn20", "BitBtn6"}));

  panel2 = new QFrame(page);
  panel2->setObjectName("Panel2");
  static_cast<QFrame*>(panel2)->setFrameShape(QFrame::StyledPanel);
  panel2->setLayout(MenuColumn(panel2, {"Button22", "Button23", "Button24", "Button25", "Button5"}));
  layout->addWidget(panel2);

  layout->addLayout(MenuColumn(page, {"Button2", "Button7", "BtnHP", "BtnUP", "BtnREM"}));
  return page;
}

QWidget* ToolsPage(QWidget*& panel4) {
  auto* page = new QWidget;
  page->setObjectName("TabSheet3");
  auto* layout = new QHBoxLayout(page);
  auto* column = MenuColumn(page, {"Button31", "BitBtn31", "BitBtn2"});
  // Added after the column's stretch, so the label sits at the bottom and not directly under the
  // buttons.
  column->addWidget(HiddenTrigger(page, "Label23"));
  layout->addLayout(column);
  panel4 = new QFrame(page);
  panel4->setObjectName("Panel4");
  static_cast<QFrame*>(panel4)->setFrameShape(QFrame::StyledPanel);
  panel4->setLayout(MenuColumn(panel4, {"Button4", "Button6", "Button3", "BitBtn3"}));
  layout->addWidget(panel4);
  return page;
}

QLabel* MenuNamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

Tmain::Tmain(TProgram& program, TProgramForms& forms, QWidget* parent)
    : QMainWindow(parent), program_(program), model_(program, forms.MakeTable, forms.PassChk) {
  setObjectName("main");
  setWindowTitle(CaptionText("zuruza（riviz）"));
  // A 1024 × 768 display keeps room for the title bar and the task bar.
  setFixedSize(kMainWindowSize);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* panel1 = new QFrame(central);
  panel1->setObjectName("Panel1");
  panel1->setFrameShape(QFrame::StyledPanel);
  auto* title_layout = new QGridLayout(panel1);
  QLabel* title = MenuNamedLabel(panel1, "Panel1Caption", CaptionText("学校法人ぽるて会計[X9]"));
  QFont title_font = title->font();
  title_font.setPointSize(20);
  title_font.setBold(true);
  title->setFont(title_font);
  title_layout->addWidget(title, 0, 0, 2, 1);
  l1_ = MenuNamedLabel(panel1, "L1", QString());
  QFont name_font = l1_->font();
  name_font.setPointSize(14);
  l1_->setFont(name_font);
  title_layout->addWidget(l1_, 0, 1);
  // Set once here; ShowModel refreshes L1 but not this text.
  title_layout->addWidget(MenuNamedLabel(panel1, "L3", platform::ToQString(model_.L3())), 1, 1);
  layout->addWidget(panel1);

  page_control_ = new QTabWidget(central);
  page_control_->setObjectName("PageControl1");
  page_control_->addTab(SetupPage(), CaptionText("初期設定メニュー"));
  page_control_->addTab(MainMenuPage(radio_group_, panel2_), CaptionText("メインメニュー"));
  page_control_->addTab(ToolsPage(panel4_), CaptionText("補助作業メニュー"));
  // Chosen before currentChanged is connected, so this first page does not reach the model as a
  // change made by the user.
  page_control_->setCurrentIndex(1);
  // Clicking a page's tab leaves the selector, which commits its choice.
  if (auto* tabs = page_control_->findChild<QTabBar*>()) tabs->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(page_control_, 1);

  // A long path is shortened in the middle; the tooltip shows it whole.
  label_path_ = new platform::ElidedLabel(QString(), central);
  label_path_->setObjectName("LabelPath");
  layout->addWidget(label_path_);
  ldir_ = MenuNamedLabel(central, "Ldir", QString());
  ldir_->setVisible(false);
  layout->addWidget(ldir_);
  setCentralWidget(central);

  radio_buttons_ = new QButtonGroup(radio_group_);
  // idClicked comes from a click and not from setChecked, so ShowRadioItems can set the marks
  // without choosing a department again. The id is the item's place in the list.
  connect(radio_buttons_, &QButtonGroup::idClicked, this,
          [this](int id) { Guarded([this, id] { model_.RadioGroup1Click(id); }); });
  connect(page_control_, &QTabWidget::currentChanged, this, [this](int page) {
    // ShowModel also switches pages and sets off this signal. By then the model already has that
    // page, and the comparison stops the round trip.
    if (page != model_.ActivePage()) Guarded([this, page] { model_.PageControl1Change(page); });
  });
  connect(qApp, &QApplication::focusChanged, this, &Tmain::FocusChanged);
  for (const TMainButtonSpec& spec : kMainButtons) {
    // Each name in kMainButtons has to stand on one of the pages built above, because ShowModel
    // uses the found button directly.
    auto* button = findChild<QPushButton*>(spec.Name);
    const std::string name = spec.Name;
    connect(button, &QPushButton::clicked, this, [this, name] { ButtonClicked(name); });
  }

  for (const char* name : {"Label7", "Label9"})
    platform::OnDoubleClick(findChild<QLabel*>(name), [this] { Guarded([this] { model_.Label7DblClick(); }); });
  platform::OnDoubleClick(findChild<QLabel*>("Label11"), [this] { Guarded([this] { model_.Label11DblClick(); }); });
  platform::OnDoubleClick(findChild<QLabel*>("Label23"), [this] { Guarded([this] { model_.Label23DblClick(); }); });

  // The hooks are set before FormCreate so that it can already call them.
  model_.Owner = this;
  model_.OnChange = [this] { ShowModel(); };
  model_.OnShowWindow = [this](bool shown) { setVisible(shown); };
  model_.OnFocusSelector = [this] {
    // With nothing selected the focus goes to the first item, so that leaving the selector can
    // still be noticed.
    const int index = model_.ItemIndex();
    if (index >= 0 && index < static_cast<int>(radio_items_.size())) radio_items_[index]->setFocus();
    else if (!radio_items_.empty()) radio_items_[0]->setFocus();
  };
  model_.FormCreate();
  ShowModel();
  // Redraws for changed folders or settings, wherever in the program they were changed. The
  // callback holds this window, so the destructor has to remove it.
  listener_ = program_.AddListener([this](TProgramChange change) {
    if (change == TProgramChange::Folders || change == TProgramChange::Settings) ShowModel();
  });
}

Tmain::~Tmain() {
  // Destroying the child widgets can still move the focus, and by then the members that
  // FocusChanged uses are gone. The connection is therefore cut first.
  disconnect(qApp, &QApplication::focusChanged, this, &Tmain::FocusChanged);
  program_.RemoveListener(listener_);
}

const std::string& Tmain::DataPath() const { return program_.Folders().DataPath; }

bool Tmain::FormActivate() {
  if (activated_) return !model_.CloseRequested();
  // Set before the model runs, because the login opened on the way can bring another activation,
  // which must not begin a second start. A repeated call answers from the model's close request.
  activated_ = true;
  // Stays false if the model's call ends early in an exception, so a start that did not finish
  // closes the window like a refused one.
  bool go_on = false;
  Guarded([this, &go_on] { go_on = model_.FormActivate(); });
  if (!go_on) close();
  return go_on;
}

void Tmain::closeEvent(QCloseEvent* event) {
  // The screens open over the window close first, each as its close box
  // closes it: one that keeps its typed data keeps the program running.
  if (!platform::CloseScreensOver(*this)) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  // The program ends here and only here: not when its last visible window
  // closes, which a message over a screen is while this window hides.
  if (event->isAccepted()) QCoreApplication::quit();
}

void Tmain::ShowRadioItems() {
  const std::vector<Cp932String>& items = model_.Items();
  // The buttons are rebuilt when their number changes; otherwise the texts and marks are renewed
  // in place, which keeps the focus where it is.
  if (radio_items_.size() != items.size()) {
    // Deleting a button also takes it out of its layout and its button group, so neither keeps a
    // stale entry.
    for (QRadioButton* item : radio_items_) delete item;
    radio_items_.clear();
    auto* layout = static_cast<QVBoxLayout*>(radio_group_->layout());
    for (std::size_t d = 0; d < items.size(); ++d) {
      auto* item = new QRadioButton(radio_group_);
      item->setObjectName(QString("RadioItem%1").arg(d));
      radio_buttons_->addButton(item, static_cast<int>(d));
      layout->addWidget(item);
      radio_items_.push_back(item);
    }
    layout->addStretch(1);
  }
  for (std::size_t d = 0; d < items.size(); ++d) radio_items_[d]->setText(platform::ToQString(items[d]));
  // An exclusive group keeps one item checked; the selection may be none.
  radio_buttons_->setExclusive(false);
  for (std::size_t d = 0; d < radio_items_.size(); ++d)
    radio_items_[d]->setChecked(static_cast<int>(d) == model_.ItemIndex());
  radio_buttons_->setExclusive(true);
}

void Tmain::ShowModel() {
  l1_->setText(platform::ToQString(model_.L1()));
  label_path_->SetFullText(QString::fromStdString(model_.LabelPath()));
  label_path_->setToolTip(QString::fromStdString(program_.Folders().DataPath));
  ldir_->setText(QString::fromStdString(model_.Ldir()));
  ShowRadioItems();
  for (const TMainButtonSpec& spec : kMainButtons) {
    auto* button = findChild<QPushButton*>(spec.Name);
    const TMainButton& state = model_.Button(spec.Name);
    button->setVisible(state.Visible);
    // Two conditions meet here: the model's flag and whether the button has something to open.
    // BtnHP stays grey after a full login while no address is configured.
    button->setEnabled(state.Enabled && model_.Opens(spec.Name));
    // The height belongs to the model's state: Button21 grows from 40 to 50 when Button8 is
    // hidden.
    button->setFixedHeight(state.Height);
  }
  panel2_->setVisible(model_.Panel2Visible());
  panel4_->setVisible(model_.Panel4Visible());
  if (page_control_->currentIndex() != model_.ActivePage()) page_control_->setCurrentIndex(model_.ActivePage());
}

void Tmain::ButtonClicked(const std::string& name) {
  Guarded([this, &name] {
    if (name == "BtnHP") model_.BtnHPClick();
    else model_.MenuClick(name);
  });
  // Looked at after the handler has returned, so the window does not close in the middle of the
  // model's own call.
  if (model_.CloseRequested()) close();
}

void Tmain::FocusChanged(QWidget* old, QWidget* now) {
  // Leaving the selector for another control of this window commits the
  // choice; a question or screen opened over the window does not.
  if (old == nullptr || !radio_group_->isAncestorOf(old)) return;
  // No new widget means that the application lost the focus, and a widget of another window means
  // a dialog; neither commits. Moving between the radio items stays inside the selector.
  if (now == nullptr || now->window() != this || radio_group_->isAncestorOf(now)) return;
  Guarded([this] { model_.RadioGroup1Exit(); });
}

void Tmain::BringForward() {
  // show() leaves a minimised window minimised, so it has to be restored before it can be raised.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void PrepareApplication(QApplication& application) {
  QApplication::setApplicationName("vavaraD9");
  // The main window's close ends the program (Tmain::closeEvent).
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own dialogs speak Japanese and the screens use the IPA font they
  // were laid out for, whatever the system's locale.
  platform::InstallJapaneseQtTranslations(application);
  UseJapaneseFont(application);
}

std::unique_ptr<Tmain> OpenMainWindow(platform::SingleInstance* instance, TProgram& program, TProgramForms& forms) {
  // The window does not exist yet when the claim is made; the activation
  // finds it through this shared place.
  auto running = std::make_shared<QPointer<Tmain>>();
  // Without an instance object the pointer stays empty and the start goes on with no claim to hand
  // over.
  std::unique_ptr<TSingleInstance> single_instance =
      instance != nullptr ? MakeProgramSingleInstance(*instance) : nullptr;
  // The callback keeps its own share of the place. A call that arrives before the window exists,
  // or after it is destroyed, finds an empty pointer and does nothing.
  if (!StartProgram(single_instance.get(), program, [running] {
        if (*running) (*running)->BringForward();
      })) {
    return nullptr;
  }
  auto window = std::make_unique<Tmain>(program, forms);
  // The window takes over the claim, so it is held for as long as the window lives and not just
  // until this function ends.
  window->SingleInstance1 = std::move(single_instance);
  *running = window.get();
  // Shown before it is activated, so that the login and the messages of the start open over a
  // visible window.
  window->show();
  window->FormActivate();
  return window;
}

void UseJapaneseFont(QApplication& application) { platform::UseIpaScreenFont(application); }

}  // namespace app
