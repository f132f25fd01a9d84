/*
 * Builds the result dialog for the standard tax computation and keeps it in step with its model.
 * The constructor creates the tabs, buttons and labels, and registers grids, fields and hints in
 * maps under the names the model uses for them. Nothing is loaded until the first show, when the
 * model runs and the grids receive their data sources. After that, a click or tab change goes to
 * the model first, and the screen is then refreshed from the model's public state. The dialog
 * computes no figures itself.
 */
#include "app/statements/tax/standard_tax_view.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/controls/lib_x_grid_view.h"
#include "app/core/handler_guard.h"
#include "app/statements/tax/standard_tax_print.h"
#include "app/statements/tax/tax_label_view.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

using platform::CaptionText;

// The title arrives as a UTF-8 literal and is converted here, so the column tables below can be
// written as plain text. A column without an explicit width is 96 wide.
TGridColumn TaxColumn(const char* field, const char* title, int width = 96) {
  return TGridColumn{field, Cp932String::FromUtf8(title), width};
}

// The display field of a value: read-only, right-aligned.
QLineEdit* TaxField(QWidget* parent, const std::string& name, std::map<std::string, QLineEdit*>& fields) {
  // The parent widget owns the edit, and the map keeps a plain pointer for Repaint. The name must
  // be unique on the screen: a second field with the same name would replace the first in the map,
  // and the first would no longer be refreshed.
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromStdString(name));
  edit->setReadOnly(true);
  edit->setAlignment(Qt::AlignRight);
  edit->setMinimumWidth(110);
  fields[name] = edit;
  return edit;
}

// A row of the computation: caption and field.
void TaxFieldRow(QGridLayout* grid, int row, QWidget* parent, const char* caption, const std::string& name,
                 std::map<std::string, QLineEdit*>& fields, int column = 0) {
  // The field goes into the column right of its caption. With the default column 0 the row uses
  // columns 0 and 1, which leaves column 2 free for the hints of method A.
  grid->addWidget(new QLabel(CaptionText(caption), parent), row, column);
  grid->addWidget(TaxField(parent, name, fields), row, column + 1);
}

// The income list's former-rate column stands out on a tinted ground.
class TintedColumn : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call fills the option from the model's roles, the background among them, so the
    // tint has to be set after it or it would be overwritten.
    QStyledItemDelegate::initStyleOption(option, index);
    option->backgroundBrush = QColor(255, 255, 204);
  }
};

std::vector<TGridColumn> TaxGridColumns(const std::string& grid) {
  // The column set is chosen by the grid's object name, so a renamed grid must be renamed here as
  // well, or it silently falls through to the last set.
  if (grid == "LibXGrid1")
    return {TaxColumn("code", "コード", 56),  TaxColumn("kamoku", "科目名", 150),
            TaxColumn("kin", "決済金額"),   TaxColumn("kin0", "0.非課税"),
            TaxColumn("kin1", "1.課税"),    TaxColumn("kin2", "2.課税個別対応"),
            TaxColumn("kin3", "3.特定（使途特定）", 120), TaxColumn("kin4", "4.特定（不特定）", 110),
            TaxColumn("kin5", "5.その他特定"), TaxColumn("kin6", "課税対象外"),
            TaxColumn("kin11", "旧課税")};
  // The sum grid repeats the widths of the leading columns of LibXGrid1 (56, 150, four of 96, 120,
  // 110), so each sum stands under its column. LibXGrid5 does the same for LibXGrid3. Its first
  // two columns have no field and only hold the place of code and account name.
  if (grid == "LibXGrid4")
    return {TaxColumn("", "", 56),        TaxColumn("", "合　　計", 150), TaxColumn("kin", "決済金額"),
            TaxColumn("kin0", "0.非課税"), TaxColumn("kin1", "1.課税"),      TaxColumn("kin2", "2.課税個別対応"),
            TaxColumn("kin3", "3.特定（使途特定）", 120), TaxColumn("kin4", "4.特定（不特定）", 110)};
  if (grid == "LibXGrid3")
    return {TaxColumn("code", "コード", 56), TaxColumn("kamoku", "科目名", 150), TaxColumn("kin", "決済金額"),
            TaxColumn("kin0", "0.非課税"), TaxColumn("kin1", "1.課税"),        TaxColumn("kin2", "2.課税個別対応"),
            TaxColumn("kin5", "5.その他特定"), TaxColumn("kin6", "課税対象外"), TaxColumn("kin11", "旧課税")};
  if (grid == "LibXGrid5")
    return {TaxColumn("", "", 56),        TaxColumn("", "合　　計", 150), TaxColumn("kin", "決済金額"),
            TaxColumn("kin0", "0.非課税"), TaxColumn("kin1", "1.課税"),      TaxColumn("kin2", "2.課税個別対応")};
  if (grid == "LibXGrid2")
    return {TaxColumn("denpyoNo", "伝票番号", 80), TaxColumn("hizuke", "日付", 76),
            TaxColumn("code", "コード", 56),         TaxColumn("kamoku", "科目名", 130),
            TaxColumn("kin", "決済金額"),          TaxColumn("kin0", "0.非課税"),
            TaxColumn("kin1", "1.課税"),           TaxColumn("kin2", "2.課税個別対応"),
            TaxColumn("kin3", "3.特定収入（使途特定）", 130), TaxColumn("kin4", "4.特定収入（不特定）", 130),
            TaxColumn("kin11", "旧課税"),          TaxColumn("tekiyo", "摘要", 220)};
  // This set serves every other name, which on this screen is LibXGrid6. The same field names
  // carry other titles here: kin1 is 課税対象外 and kin2 is 課税金額, while in the other lists kin1 is
  // 1.課税.
  return {TaxColumn("hizuke", "日付", 76),  TaxColumn("SNo", "伝票番号", 64),  TaxColumn("code", "科目コード", 72),
          TaxColumn("kamoku", "科目", 130), TaxColumn("tekiyo", "摘要", 220),  TaxColumn("kin1", "課税対象外"),
          TaxColumn("kin2", "課税金額"),    TaxColumn("kin5", "旧課税"),       TaxColumn("kin3", "仮払消費税"),
          TaxColumn("kin4", "仮受消費税")};
}

}  // namespace

Tsyohizei_fm::Tsyohizei_fm(TProgram& program, const TStandardTaxRequest& request, QWidget* owner)
    : QDialog(owner), program_(program), model_(program, request) {
  setObjectName("syohizei_fm");
  setWindowTitle(CaptionText("消費税計算"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  // The label runs its action through Guarded itself, so this lambda needs no guard, unlike the
  // button handlers below.
  auto* label17 = new TaxDoubleClickLabel(CaptionText("消費税計算の説明はここをダブルクリック"), this,
                                          [this] { model_.Label17DblClick(); });
  label17->setObjectName("Label17");
  label17->setStyleSheet("background: #80ff80; padding: 4px;");
  top->addWidget(label17);
  auto* print = new QPushButton(CaptionText("印    刷"), this);
  print->setObjectName("Button2");
  top->addWidget(print);
  // The Excel button sits in a panel of its own because Repaint shows or hides the panel as a
  // whole. Zero margins keep the button in line with its neighbours.
  panel2_ = new QWidget(this);
  panel2_->setObjectName("Panel2");
  auto* panel2_layout = new QHBoxLayout(panel2_);
  panel2_layout->setContentsMargins(0, 0, 0, 0);
  auto* excel = new QPushButton(CaptionText("エクセル出力"), panel2_);
  excel->setObjectName("Button1");
  panel2_layout->addWidget(excel);
  top->addWidget(panel2_);
  top->addStretch();
  auto* close = new QPushButton(CaptionText("閉じる"), this);
  close->setObjectName("BitBtn1");
  top->addWidget(close);
  layout->addLayout(top);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  // The order of the addTab calls matters: the tab's index is what the model receives in
  // PageControl1Change, and kOpeningTab counts in the same order.
  tabs_->addTab(ListTab("LibXGrid1", "Query1", "LibXGrid4", "Sum"), CaptionText("収入科目の集計"));
  tabs_->addTab(ListTab("LibXGrid3", "Query1", "LibXGrid5", "Sum2"), CaptionText("支出科目の集計"));
  // The computation's many lines scroll where the screen is too small.
  auto* computation = new QScrollArea(tabs_);
  computation->setObjectName("ComputationScroll");
  computation->setWidgetResizable(true);
  computation->setFrameShape(QFrame::NoFrame);
  computation->setWidget(ComputationTab());
  tabs_->addTab(computation, CaptionText("消費税計算"));
  tabs_->addTab(ListTab("LibXGrid2", "Query2", nullptr, nullptr), CaptionText("仕訳明細一覧１"));
  tabs_->addTab(ListTab("LibXGrid6", "Query3", nullptr, nullptr), CaptionText("仕訳明細一覧２"));
  // The opening tab is chosen before currentChanged is connected, so this call does not reach the
  // model.
  tabs_->setCurrentIndex(StandardTaxModel::kOpeningTab);
  layout->addWidget(tabs_, 1);

  connect(print, &QPushButton::clicked, this, [this] { Guarded([this] { model_.Button2Click(); }); });
  connect(excel, &QPushButton::clicked, this, [this] {
    // An empty name means there is nothing to export, and the click does nothing. Any other name
    // must be one ListTab has registered, since the lookup would otherwise yield a null grid.
    const std::string grid = model_.ExcelGrid();
    if (!grid.empty()) Guarded([this, grid] { grids_[grid]->CopyExcel(); });
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
    // Until the first show the model has not run FormShow, so tab changes before that are ignored.
    if (!shown_) return;
    Guarded([this, tab] { model_.PageControl1Change(tab); });
    FormatGrids();
    Repaint();
  });
  model_.Print = [this](int tab, const Cp932String& title) { PreviewStandardTax(model_, program_, tab, title, this); };
  resize(1024, 690);
}

Tsyohizei_fm::~Tsyohizei_fm() {
  // The grids are child widgets, deleted by the QWidget base destructor after the members, model_
  // included, are gone. They are detached here, while the sources obtained from the model still
  // exist.
  for (auto& [name, grid] : grids_) grid->SetDataSource(nullptr);
}

// Builds a page with one list grid and, when sum_grid is given, a sum grid below it. Only the name
// of each data source is noted here; showEvent attaches the source itself.
QWidget* Tsyohizei_fm::ListTab(const char* grid_name, const char* source, const char* sum_grid, const char* sum_source) {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto add = [&](const char* name, const char* source_name, int stretch) {
    auto* grid = new TLibXGrid(page);
    grid->setObjectName(name);
    grid->SetReadOnly(true);
    const std::vector<TGridColumn> columns = TaxGridColumns(name);
    grid->SetColumns(columns);
    // The tint is attached by position, so the index is searched for in the column set (kin11 is
    // at 10) and follows any reordering. The view does not take ownership of a column delegate, so
    // the grid is made its parent.
    if (std::string(name) == "LibXGrid1")
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].FieldName == "kin11") grid->setItemDelegateForColumn(static_cast<int>(i), new TintedColumn(grid));
    grid->setProperty("taxSource", source_name);
    grids_[name] = grid;
    layout->addWidget(grid, stretch);
  };
  add(grid_name, source, 1);
  // The two entry lists pass null and get no sum grid. Where there is one, it has stretch 0 and at
  // most 70 pixels of height, so the list takes the remaining space.
  if (sum_grid != nullptr) {
    add(sum_grid, sum_source, 0);
    grids_[sum_grid]->setMaximumHeight(70);
  }
  return page;
}

// Besides returning the page, this fills fields_, hints_, methods_, segments_ and panels 3 and 4.
// Repaint uses them without null checks, so the page must be built before the first Repaint.
QWidget* Tsyohizei_fm::ComputationTab() {
  auto* page = new QWidget(this);
  auto* layout = new QHBoxLayout(page);
  // The base data and the ratios on the left.
  auto* left = new QVBoxLayout;
  auto* base = new QGroupBox(CaptionText("計算基礎データ"), page);
  auto* base_grid = new QGridLayout(base);
  base_grid->addWidget(new QLabel(CaptionText("収入・売上"), base), 0, 0);
  TaxFieldRow(base_grid, 1, base, "(0) 非課税売上", "aa0", fields_);
  TaxFieldRow(base_grid, 2, base, "(1) 課税売上", "aa1", fields_);
  TaxFieldRow(base_grid, 3, base, "税抜(1b)", "aa1a", fields_);
  base_grid->addWidget(new QLabel(CaptionText("課税仕入れに係わる特定収入"), base), 4, 0);
  TaxFieldRow(base_grid, 5, base, "(2) 課税個別対応", "aa7", fields_);
  TaxFieldRow(base_grid, 6, base, "(3) 使途特定収入", "aa3", fields_);
  TaxFieldRow(base_grid, 7, base, "(4) 使途不特定収入", "aa4", fields_);
  base_grid->addWidget(new QLabel(CaptionText("支出・仕入"), base), 8, 0);
  TaxFieldRow(base_grid, 9, base, "(5) 課税仕入", "bb1", fields_);
  TaxFieldRow(base_grid, 10, base, "(6) 課税個別対応", "bb6", fields_);
  left->addWidget(base);
  auto* ratios = new QGroupBox(page);
  auto* ratio_grid = new QGridLayout(ratios);
  const char* ratio_captions[] = {"課税売上割合（X)", "特定収入割合(Y)", "調整割合(Z)"};
  for (int i = 0; i < 3; ++i) {
    ratio_grid->addWidget(new QLabel(CaptionText(ratio_captions[i]), ratios), i, 0);
    // The ratio fields are numbered row by row: i = 0 gives E1 to E3, i = 1 gives E4 to E6, i = 2
    // gives E7 to E9. Repaint tints the first field of each row, hence E1, E4 and E7.
    for (int k = 0; k < 3; ++k) ratio_grid->addWidget(TaxField(ratios, "E" + std::to_string(i * 3 + k + 1), fields_), i, k + 1);
  }
  left->addWidget(ratios);
  auto* note = new QLabel(CaptionText("注）\n課税売上割合(X)・・・95％以上の場合はX=１として右側の計算をします。\n"
                                      "特定収入割合(Y)・・・5％超か否かの計算です。右側①～⑤には直接使用しません。"),
                          page);
  note->setObjectName("Label23");
  note->setWordWrap(true);
  left->addWidget(note);
  left->addStretch();
  layout->addLayout(left, 1);

  // The method and the tax lines on the right.
  auto* right = new QVBoxLayout;
  auto* group = new QGroupBox(CaptionText("課税売上95%未満の場合の選択"), page);
  group->setObjectName("RadioGroup1");
  auto* group_layout = new QHBoxLayout(group);
  methods_[0] = new QRadioButton(CaptionText("一括比例配分方式A"), group);
  methods_[1] = new QRadioButton(CaptionText("個別対応方式B"), group);
  methods_[0]->setChecked(true);
  for (int i = 0; i < 2; ++i) {
    group_layout->addWidget(methods_[i]);
    // The signal is clicked, not toggled, because setChecked does not emit clicked. Repaint can
    // therefore set the buttons from the model without starting this handler again. Index 0 is
    // method A, 1 is method B.
    connect(methods_[i], &QRadioButton::clicked, this, [this, i] {
      Guarded([this, i] { model_.RadioGroup1Click(i); });
      Repaint();
    });
  }
  right->addWidget(group);
  auto* standard = new QGridLayout;
  TaxFieldRow(standard, 0, page, "課税標準額(1000未満切捨て)", "F10", fields_);
  right->addLayout(standard);
  // Method A's lines with their formula hints.
  panel4_ = new QWidget(page);
  panel4_->setObjectName("Panel4");
  auto* a = new QGridLayout(panel4_);
  // The caption list serves twice: its first five entries label F11 to F15 here, and its last
  // three label the totals further down.
  const auto captions_a = StandardTaxModel::LineCaptions(0);
  const char* a_fields[] = {"F11", "F12", "F13", "F14", "F15"};
  for (int i = 0; i < 5; ++i) {
    TaxFieldRow(a, i, panel4_, captions_a[i].second.ToUtf8().c_str(), a_fields[i], fields_);
    // The first four lines have a hint, named Label11 to Label14 (i = 0 gives Label11). The same
    // name is the key under which Repaint fetches the text from the model.
    if (i < 4) {
      auto* hint = new QLabel(panel4_);
      hint->setObjectName(QString("Label1%1").arg(i + 1));
      hints_["Label1" + std::to_string(i + 1)] = hint;
      a->addWidget(hint, i, 2);
    }
  }
  right->addWidget(panel4_);
  // Method B's lines with their sub-lines.
  panel3_ = new QWidget(page);
  panel3_->setObjectName("Panel3");
  auto* b = new QGridLayout(panel3_);
  const auto captions_b = StandardTaxModel::LineCaptions(1);
  const std::map<std::string, std::string> b_fields = {{"L1", "E11"},  {"L2", "E12"},  {"L2b", "E12b"},
                                                       {"L2a", "E12a"}, {"L3", "E13"},  {"L3b", "E13b"},
                                                       {"L3a", "E13a"}, {"L4", "E14"},  {"L5", "E15"}};
  int row = 0;
  // The rows follow the order of the captions, not that of the map. A caption without a field is
  // skipped, and row advances only for those placed, so no gap appears.
  for (const auto& [line, caption] : captions_b) {
    const auto found = b_fields.find(line);
    if (found == b_fields.end()) continue;
    // A three-character key such as L2b marks a sub-line, which is indented by two full-width
    // spaces; L2 is a main line.
    const bool sub = line.size() == 3;
    TaxFieldRow(b, row++, panel3_, ((sub ? "　　" : "") + caption.ToUtf8()).c_str(), found->second, fields_);
  }
  right->addWidget(panel3_);
  auto* totals = new QGridLayout;
  const auto& captions = captions_a;
  const char* total_fields[] = {"E21", "E22", "E23"};
  // Takes the last three captions: a list of eight would give entries 5, 6 and 7. The totals lie
  // on the page outside both method panels, so they stay visible whichever method is chosen.
  for (int i = 0; i < 3; ++i)
    TaxFieldRow(totals, i, page, captions[captions.size() - 3 + i].second.ToUtf8().c_str(), total_fields[i], fields_);
  right->addLayout(totals);
  segments_ = new QLabel(page);
  segments_->setObjectName("Segments");
  right->addWidget(segments_);
  right->addStretch();
  layout->addLayout(right, 1);
  return page;
}

void Tsyohizei_fm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  // Set before loading, so a later show does not load again, even if the first attempt failed.
  shown_ = true;
  Guarded([this] {
    model_.FormShow();
    // The sources are attached only after FormShow has run. If it throws, the grids stay without a
    // source, a case FormatGrids skips.
    for (auto& [name, grid] : grids_) grid->SetDataSource(&model_.Source(grid->property("taxSource").toString().toStdString()));
  });
  FormatGrids();
  Repaint();
}

void Tsyohizei_fm::FormatGrids() {
  for (auto& [name, grid] : grids_) {
    platform::TDataSource* source = grid->DataSource();
    if (source == nullptr || source->DataSet() == nullptr || !source->DataSet()->Active()) continue;
    // One list of amount fields covers all grids. A data set need not have each of them, so a
    // field that is not found is passed over.
    for (const char* field : {"kin", "kin0", "kin1", "kin2", "kin3", "kin4", "kin5", "kin6", "kin11"})
      if (platform::TField* f = source->DataSet()->FindField(field)) grid->UsingSet(f, Cp932String("#,#"));
    if (platform::TField* f = source->DataSet()->FindField("hizuke")) grid->UsingSet(f, Cp932String("yy/mm/dd"));
    grid->Model().Rows().Reload();
  }
}

void Tsyohizei_fm::Repaint() {
  for (auto& [name, edit] : fields_) {
    // A field the model has no text for is cleared, so a figure from an earlier computation does
    // not stay on screen.
    const auto found = model_.Fields.find(name);
    edit->setText(found == model_.Fields.end() ? QString() : platform::ToQString(found->second));
  }
  auto tint = [](TRatioTint t) { return t == TRatioTint::Silver ? "background: #c0c0c0;" : "background: #ffff00;"; };
  fields_["E1"]->setStyleSheet(tint(model_.E1Color));
  fields_["E4"]->setStyleSheet(tint(model_.E4Color));
  fields_["E7"]->setStyleSheet(tint(model_.E7Color));
  for (auto& [name, label] : hints_) label->setText(platform::ToQString(model_.Hints[name]));
  panel2_->setVisible(model_.Panel2Visible);
  panel3_->setVisible(model_.Panel3Visible);
  panel4_->setVisible(model_.Panel4Visible);
  // RadioGroup1 is used as an index and must be 0 or 1. Checking one button unchecks the other, as
  // both share a parent group.
  methods_[model_.RadioGroup1]->setChecked(true);
  QString segments;
  for (const Cp932String& line : model_.SegmentLines) segments += platform::ToQString(line) + "\n";
  segments_->setText(segments);
}

}  // namespace app
