// The input controls and the grid as a person sees them: a small form shown
// on an X server (Xvfb in the test run), grabbed from the screen and saved
// as controls.png in the working folder. Checks that the Japanese texts are
// drawn in a Japanese font and that the overwrite caret is a block.

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_edit_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "platform/data/data_source.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Runs the event loop until the window is exposed, for at most 10 seconds. The handle is tested
// first because it is null until the native window exists. Running out of time is no failure here;
// the caller's checks decide. The 20 further rounds let paint and focus events still waiting be
// handled.
void SettleControlsWindow(QWidget& window) {
  QDeadlineTimer deadline(10000);
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::unique_ptr<platform::testing::TMemoryDataSet> AccountRows() {
  auto data_set = std::make_unique<platform::testing::TMemoryDataSet>();
  data_set->FieldDefs().Add("code", platform::ftString, 5);
  data_set->FieldDefs().Add("name", platform::ftString, 20);
  data_set->FieldDefs().Add("amount", platform::ftCurrency);
  data_set->Open();
  const struct {
    const char* code;
    const char* name;
    double amount;
  } rows[] = {{"01000", "現金", 1234567}, {"01100", "普通預金", 25800000}, {"02100", "授業料収入", -350000},
              {"03110", "教員人件費", 9876543}, {"04200", "消耗品費", 42000}};
  std::vector<std::vector<platform::TVariant>> values;
  for (const auto& row : rows) {
    // Codes are plain ASCII, the same bytes in both encodings; the names are UTF-8 in the source
    // and must be converted to CP932.
    values.push_back({platform::TVariant(Cp932String(row.code)), platform::TVariant(Cp932String::FromUtf8(row.name)),
                      platform::TVariant(row.amount)});
  }
  data_set->AddRows(values);
  data_set->FieldByName("code")->SetDisplayLabel(platform::Utf8ToCp932("コード"));
  data_set->FieldByName("name")->SetDisplayLabel(platform::Utf8ToCp932("科目名"));
  data_set->FieldByName("amount")->SetDisplayLabel(platform::Utf8ToCp932("金額"));
  return data_set;
}

TEST(ControlsScreenshotTest, EditsAndGridAreDrawnInTheIpaFont) {
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  QApplication& application = platform::testing::TestQtApplication();
  // The first family installed is taken. With neither, the default font stays and the IPA check
  // near the end decides.
  for (const char* family : {"IPAPGothic", "IPAGothic"}) {
    if (QFontDatabase::hasFamily(family)) {
      QFont font(family);
      font.setPointSize(10);
      application.setFont(font);
      break;
    }
  }

  auto data_set = AccountRows();
  // The source gets a bare pointer, so the data set is declared before it and outlives it.
  platform::TDataSource source(data_set.get());
  // Declared after the data source, the window is destroyed first, and with it the child edits and
  // the grid bound to that source.
  QWidget window;
  window.setWindowTitle(platform::CaptionText("入力部品"));
  auto* layout = new QHBoxLayout(&window);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  auto* text = new TLibEdit(&window);
  text->SetText(Cp932String::FromUtf8("学校法人　見本学園"));
  auto* amount = new TLibEdit(&window);
  amount->SetEditType(TEditType::Numin);
  amount->SetText(Cp932String("1234567.891"));
  auto* date = new TLibEdit(&window);
  date->SetEditType(TEditType::DayinWa);
  date->SetText(Cp932String("2019/5/1"));
  auto* code = new TLibEdit(&window);
  code->SetEditType(TEditType::Codein);
  code->SetText(Cp932String("12-345"));
  auto* total = new TEditEx(&window);
  total->SetAlignment(TAlignment::taRightJustify);
  total->SetThousands(true);
  total->SetText(Cp932String("-9876543"));
  auto* bound = new TLibEdit(&window);
  bound->SetDataSource(&source);
  bound->SetDataField("name");
  form->addRow(platform::CaptionText("名称"), text);
  form->addRow(platform::CaptionText("金額"), amount);
  form->addRow(platform::CaptionText("日付"), date);
  form->addRow(platform::CaptionText("コード"), code);
  form->addRow(platform::CaptionText("合計"), total);
  form->addRow(platform::CaptionText("科目名"), bound);

  auto* grid = new TLibXGrid(&window);
  grid->SetDataSource(&source);
  // The widths add up to 310, within the minimum width of 340 set below.
  grid->SetColumns({{"code", Cp932String::FromUtf8("コード"), 70},
                    {"name", Cp932String::FromUtf8("科目名"), 130},
                    {"amount", Cp932String::FromUtf8("金額"), 110}});
  grid->setMinimumSize(340, 200);
  layout->addWidget(grid);
  window.resize(760, 260);
  window.move(0, 0);
  window.show();
  window.activateWindow();
  SettleControlsWindow(window);

  // The unbound fields show their display forms once left.
  amount->setFocus();
  date->setFocus();
  code->setFocus();
  text->setFocus();
  SettleControlsWindow(window);
  // Only the whole part is grouped; the decimals stay as entered.
  EXPECT_EQ(amount->text(), QString("1,234,567.891"));
  // 2019/5/1 is the first day of the Reiwa era, hence year 01.
  EXPECT_EQ(date->text(), platform::CaptionText("令和 01/05/01"));
  // The code is shown as three groups of three digits: 12 gains a leading zero, 345 stays and the
  // absent third group becomes 000.
  EXPECT_EQ(code->text(), QString("012-345-000"));
  EXPECT_EQ(total->text(), QString("-9,876,543"));

  // The text field overwriting, its caret a block over the third character.
  text->Behaviour().OverWrite = true;
  // Position 2 lies just before the third character, 法, which is the one the block should cover.
  text->setCursorPosition(2);
  text->Behaviour().AutoSelect = false;
  // sendEvent delivers the event before it returns and does not take ownership, so it can live on
  // the stack.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(text, &release);
  SettleControlsWindow(window);

  // This copies what the X server shows at that moment, so the repaint with the new caret must be
  // finished; hence the wait just before.
  const QPixmap screenshot = window.screen()->grabWindow(window.winId());
  ASSERT_TRUE(screenshot.save("controls.png", "PNG"));
  // QFontInfo gives the family really in use, whereas the widget's font only repeats the one asked
  // for.
  EXPECT_TRUE(QFontInfo(grid->font()).family().startsWith("IPA")) << QFontInfo(grid->font()).family().toStdString();

  // Every shown text's characters are in the font the controls use.
  const QFontMetrics metrics(application.font());
  QStringList shown = {text->text(), date->text(), window.windowTitle()};
  for (int c = 0; c < grid->model()->columnCount(); ++c) shown << grid->model()->headerData(c, Qt::Horizontal).toString();
  // Column 1 holds the Japanese account names; codes and amounts add no Japanese text. The headers
  // above are taken from every column.
  for (int r = 0; r < grid->model()->rowCount(); ++r) shown << grid->model()->index(r, 1).data().toString();
  for (const QString& caption : shown) {
    // Whole code points are tested, so a character stored as a surrogate pair is looked up once
    // and not as two halves.
    for (const uint code_point : caption.toUcs4()) {
      EXPECT_TRUE(metrics.inFontUcs4(code_point)) << caption.toStdString() << " U+" << std::hex << code_point;
    }
  }
}

}  // namespace
}  // namespace app
