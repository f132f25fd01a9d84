#include "app/shell/main_window_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/core/single_instance.h"
#include "app/program/program.h"
#include "app/shell/program_start.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::CaptionText;

// One menu button of the frame.
struct MenuButtonSpec {
  const char* Name;
  const char* Caption;
  bool Visible;
};

QPushButton* AddMenuButton(QWidget* parent, QLayout* layout, const MenuButtonSpec& spec) {
  auto* button = new QPushButton(CaptionText(spec.Caption), parent);
  button->setObjectName(spec.Name);
  button->setMinimumHeight(40);
  button->setEnabled(false);
  button->setVisible(spec.Visible);
  layout->addWidget(button);
  return button;
}

// A column of buttons that keeps their places at the top.
QVBoxLayout* MenuColumn(QWidget* parent, const std::initializer_list<MenuButtonSpec>& specs) {
  auto* column = new QVBoxLayout;
  for (const MenuButtonSpec& spec : specs) AddMenuButton(parent, column, spec);
  column->addStretch(1);
  return column;
}

QWidget* SetupPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet1");
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(MenuColumn(page, {{"Button11", "会計期首", true},
                                      {"Button12", "繰越金設定", true},
                                      {"Button13", "予算設定", true}}));
  layout->addLayout(MenuColumn(page, {{"BitBtn13", "勘定科目設定", true},
                                      {"BitBtn14", "按 分 割 合", true},
                                      {"BitBtn12", "部門登録", true}}));
  layout->addLayout(MenuColumn(page, {{"BitBtn11", "データパス名", true},
                                      {"Btn12", "", false},
                                      {"Button1", "", false}}));
  return page;
}

QWidget* MainMenuPage(QGroupBox*& radio_group) {
  auto* page = new QWidget;
  page->setObjectName("TabSheet2");
  auto* layout = new QHBoxLayout(page);

  radio_group = new QGroupBox(CaptionText("部門選択"), page);
  radio_group->setObjectName("RadioGroup1");
  radio_group->setMinimumWidth(260);
  new QVBoxLayout(radio_group);  // the department items come with the departments
  layout->addWidget(radio_group);

  layout->addLayout(MenuColumn(page, {{"Button21", "振替仕訳入力", true},
                                      {"Button8", "現金・預金入力", true},
                                      {"Button26", "合計処理", false},
                                      {"Button27", "内　訳　表", false},
                                      {"BitBtn20", "消費税計算", true},
                                      {"BitBtn6", "課税取引明細", false}}));

  auto* panel2 = new QFrame(page);
  panel2->setObjectName("Panel2");
  panel2->setFrameShape(QFrame::StyledPanel);
  auto* reports = MenuColumn(panel2, {{"Button22", "総勘定元帳", true},
                                      {"Button23", "試  算  表", true},
                                      {"Button24", "月別集計", true},
                                      {"Button25", "決  算  書", true},
                                      {"Button5", "資金収支元帳", true}});
  panel2->setLayout(reports);
  layout->addWidget(panel2);

  layout->addLayout(MenuColumn(page, {{"Button2", "バックアップコピー", true},
                                      {"Button7", "会計の登録＆変更", true},
                                      {"BtnHP", "HPを開く", true},
                                      {"BtnUP", "バージョンアップ", true},
                                      {"BtnREM", "リモートメンテナンス", true}}));
  return page;
}

QWidget* ToolsPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet3");
  auto* layout = new QHBoxLayout(page);
  layout->addLayout(MenuColumn(page, {{"Button31", "新年度更新処理", true},
                                      {"BitBtn31", "破損ファイルの修復", true},
                                      {"BitBtn2", "部門統合", false}}));
  auto* panel4 = new QFrame(page);
  panel4->setObjectName("Panel4");
  panel4->setFrameShape(QFrame::StyledPanel);
  panel4->setLayout(MenuColumn(panel4, {{"Button4", "部門データの入力・出力", true},
                                        {"Button6", "vezaV9のインポート", true},
                                        {"Button3", "社福会計Y9のインポート", true},
                                        {"BitBtn3", "学校会計Y9変換CSV出力", true}}));
  layout->addWidget(panel4);
  return page;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

Tmain::Tmain(TProgram& program, QWidget* parent) : QMainWindow(parent), program_(program) {
  setObjectName("main");
  setWindowTitle(CaptionText("zuruza（riviz）"));
  setFixedSize(1024, 768);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* panel1 = new QFrame(central);
  panel1->setObjectName("Panel1");
  panel1->setFrameShape(QFrame::StyledPanel);
  auto* title_layout = new QGridLayout(panel1);
  QLabel* title = NamedLabel(panel1, "Panel1Caption", CaptionText("学校法人ぽるて会計[X9]"));
  QFont title_font = title->font();
  title_font.setPointSize(20);
  title_font.setBold(true);
  title->setFont(title_font);
  title_layout->addWidget(title, 0, 0, 2, 1);
  title_layout->addWidget(NamedLabel(panel1, "L1", QString()), 0, 1);
  title_layout->addWidget(NamedLabel(panel1, "L3", CaptionText("最新更新日2016年04月27日")), 1, 1);
  layout->addWidget(panel1);

  page_control_ = new QTabWidget(central);
  page_control_->setObjectName("PageControl1");
  page_control_->addTab(SetupPage(), CaptionText("初期設定メニュー"));
  page_control_->addTab(MainMenuPage(radio_group_), CaptionText("メインメニュー"));
  page_control_->addTab(ToolsPage(), CaptionText("補助作業メニュー"));
  page_control_->setCurrentIndex(1);
  layout->addWidget(page_control_, 1);

  label_path_ = NamedLabel(central, "LabelPath", QString());
  layout->addWidget(label_path_);
  ldir_ = NamedLabel(central, "Ldir", QString());
  ldir_->setVisible(false);
  layout->addWidget(ldir_);

  setCentralWidget(central);
  ShowFolders();
  listener_ = program_.AddListener([this](TProgramChange change) {
    if (change == TProgramChange::Folders) ShowFolders();
  });
}

Tmain::~Tmain() { program_.RemoveListener(listener_); }

const std::string& Tmain::DataPath() const { return program_.Folders().DataPath; }

void Tmain::ShowFolders() {
  // The folders are operating-system names (UTF-8), shown as the program
  // would show the paths it stores.
  const TFolders& folders = program_.Folders();
  label_path_->setText(CaptionText("データパス名【") + QString::fromStdString(folders.DataPath) +
                       CaptionText("】"));
  ldir_->setText(QString::fromStdString(folders.ProgramDir));
}

void Tmain::BringForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void PrepareApplication(QApplication& application) {
  QApplication::setApplicationName("vavaraD9");
  UseJapaneseFont(application);
}

std::unique_ptr<Tmain> OpenMainWindow(platform::SingleInstance* instance, TProgram& program) {
  // The window does not exist yet when the claim is made; the activation
  // finds it through this shared place.
  auto running = std::make_shared<QPointer<Tmain>>();
  std::unique_ptr<TSingleInstance> single_instance =
      instance != nullptr ? MakeProgramSingleInstance(*instance) : nullptr;
  if (!StartProgram(single_instance.get(), program, [running] {
        if (*running) (*running)->BringForward();
      })) {
    return nullptr;
  }
  auto window = std::make_unique<Tmain>(program);
  window->SingleInstance1 = std::move(single_instance);
  *running = window.get();
  window->show();
  return window;
}

void UseJapaneseFont(QApplication& application) {
  for (const char* family : {"IPAPGothic", "IPAGothic"}) {
    if (QFontDatabase::hasFamily(family)) {
      QFont font(family);
      font.setPointSize(10);
      application.setFont(font);
      return;
    }
  }
}

}  // namespace app
