// The screens the main menu opens with the main window hidden (振替仕訳入力
// opens the voucher screen so), run as the program runs them: inside the
// application's event loop, with the Qt message boxes and screens of the
// program and the application prepared as main() prepares it. Each message
// the screen shows, and the tools window it opens, is closed in each way a
// person closes a window: Enter, a click on its button, Escape and the
// window's close box. Closing it must leave the program running (the event
// loop not asked to quit, the last window not reported closed) and the
// voucher screen open with what was typed. Under an X server (xvfb-run with
// QT_QPA_PLATFORM=xcb and KURA_SCREENSHOT_DIR) it leaves
// voucher_refusal_box.png: the screen with the refusal over it.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/journal/journal_screens_view.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "app/shell/program_forms.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using TRows = std::vector<std::vector<std::string>>;

enum class TClose { Enter, Click, Escape, CloseBox };

const char* CloseName(TClose how) {
  switch (how) {
    case TClose::Enter: return "Enter";
    case TClose::Click: return "a click on its button";
    case TClose::Escape: return "Escape";
    case TClose::CloseBox: return "the close box";
  }
  return "";
}

// What the voucher screen is made to show.
enum class TShown { IncompleteVoucher, BeforeFiscalStart, NumberTaken, ToolsWindow };

// Runs `act` once `ready` holds, looking every few milliseconds while any
// event loop runs (the application's or a modal window's). A step that never
// becomes ready fails the test and rejects the modal window in its way, so
// that the test ends instead of waiting for ever.
void When(std::function<bool()> ready, std::function<void()> act) {
  auto* timer = new QTimer();
  auto deadline = std::make_shared<QDeadlineTimer>(10000);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, ready, act] {
    const bool now = ready();
    if (!now && !deadline->hasExpired()) return;
    timer->stop();
    timer->deleteLater();
    if (now) {
      act();
      return;
    }
    QWidget* in_way = QApplication::activeModalWidget();
    ADD_FAILURE() << "a window the test waited for never came; in its way: "
                  << (in_way ? in_way->objectName().toStdString() + " " + in_way->metaObject()->className() +
                                   (qobject_cast<QMessageBox*>(in_way)
                                        ? " " + qobject_cast<QMessageBox*>(in_way)->text().toStdString()
                                        : std::string())
                             : std::string("nothing"));
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
  });
  timer->start(10);
}

QWidget* ActiveModal(const char* name) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr && modal->objectName() == name ? modal : nullptr;
}

// The focused control when it lies in `window`, else the window itself.
QWidget* KeyTarget(QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && window->isAncestorOf(focus) ? focus : window;
}

void Key(QWidget* window, Qt::Key key) {
  QTest::keyClick(KeyTarget(window), key);
  QApplication::processEvents();
}

void Type(QWidget* window, const char* text) {
  QTest::keyClicks(KeyTarget(window), QString::fromUtf8(text));
  QApplication::processEvents();
}

void Close(QWidget* window, TClose how) {
  switch (how) {
    case TClose::Enter:
      Key(window, Qt::Key_Return);
      break;
    case TClose::Escape:
      Key(window, Qt::Key_Escape);
      break;
    case TClose::Click: {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr);
      ASSERT_EQ(box->buttons().size(), 1);
      QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
      break;
    }
    case TClose::CloseBox:
      // The way the window system's close box reaches the window.
      ASSERT_NE(window->windowHandle(), nullptr);
      window->windowHandle()->close();
      break;
  }
}

// A picture of the whole display for a person to look at.
void SaveDisplay(const QString& file) {
  const QByteArray folder = qgetenv("KURA_SCREENSHOT_DIR");
  if (folder.isEmpty() || QGuiApplication::platformName() != "xcb") return;
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(file), "PNG"));
}

// Notes whether the event loop was asked to quit (and keeps it running, so
// that the test can look at the screens) or the last window was reported
// closed, while it lives.
class QuitWatch : public QObject {
 public:
  QuitWatch() {
    qApp->installEventFilter(this);
    connection_ = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [this] { last_window_closed = true; });
  }
  ~QuitWatch() override {
    QObject::disconnect(connection_);
    qApp->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != qApp || event->type() != QEvent::Quit) return false;
    quit_asked = true;
    return true;
  }

  bool quit_asked = false;
  bool last_window_closed = false;

 private:
  QMetaObject::Connection connection_;
};

class MenuScreenBoxesTest : public testing::EntryScreenFolderTest {
 protected:
  MenuScreenBoxesTest() {
    PrepareApplication(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    WriteEntryScreenBook({testing::HighSchoolLine(30001, 1, "2024-04-10", "10110", "40100", 1000, "授業料の入金"),
                          testing::HighSchoolLine(30002, 1, "2024-05-01", "50100", "10110", 2000, "給与"),
                          testing::HighSchoolLine(30003, 1, "2024-05-20", "50220", "10110", 3000, "電気料金")});
  }

  static QLineEdit* Field(QWidget* screen, const char* name, int panel = 0) {
    QWidget* parent = screen;
    // The line panels are the grid's (the header is a "Panel1" too).
    if (panel > 0)
      parent = screen->findChild<QWidget*>("DBCtrlGrid1")->findChild<QWidget*>(QString("Panel%1").arg(panel));
    return parent != nullptr ? parent->findChild<QLineEdit*>(name) : nullptr;
  }
  static std::string Text(QWidget* screen, const char* name, int panel = 0) {
    QLineEdit* edit = Field(screen, name, panel);
    return edit != nullptr ? edit->text().toStdString() : "(missing)";
  }
  // Line 1 as the screen shows it: debit code and amount, credit code and
  // amount.
  static std::vector<std::string> FirstLine(QWidget* screen) {
    return {Text(screen, "L1", 1), Text(screen, "L5", 1), Text(screen, "R1", 1), Text(screen, "R5", 1)};
  }

  // From the day field: line 1 with a debit of 1,000 and the credit typed.
  static void TypeFirstLine(QWidget* screen, const char* credit_amount) {
    ASSERT_EQ(QApplication::focusWidget(), Field(screen, "Edit6"));
    Key(screen, Qt::Key_Return);
    Type(screen, "50100");
    Key(screen, Qt::Key_Return);
    Type(screen, "1000");
    Key(screen, Qt::Key_Return);
    Type(screen, "10110");
    Key(screen, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), Field(screen, "R5", 1));
    Type(screen, credit_amount);
  }

  // Makes the screen show `shown`, closes that window by `how` and looks at
  // the screen afterwards.
  void Provoke(QWidget* screen, TShown shown, TClose how, std::string& told) {
    if (shown == TShown::ToolsWindow) {
      When([] { return ActiveModal("TInput_Work2") != nullptr; },
           [how] { Close(ActiveModal("TInput_Work2"), how); });
      QTest::mouseClick(screen->findChild<QPushButton*>("Button7"), Qt::LeftButton);
      EXPECT_EQ(QApplication::activeModalWidget(), screen);
      EXPECT_EQ(Text(screen, "EditEx1"), "30004") << "a new voucher after the full set-up";
      return;
    }
    When([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
         [shown, how, &told] {
           auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
           told = box->text().toStdString();
           if (shown == TShown::IncompleteVoucher && how == TClose::Click) {
             platform::testing::WaitUntilShown(*box);
             SaveDisplay("voucher_refusal_box.png");
           }
           Close(box, how);
         });
    if (shown == TShown::BeforeFiscalStart) {
      // The month first: March is before the fiscal start in April.
      QTest::mouseClick(Field(screen, "Edit5"), Qt::LeftButton);
      Key(screen, Qt::Key_End);
      Key(screen, Qt::Key_Backspace);
      Type(screen, "3");
      Key(screen, Qt::Key_Return);
    }
    TypeFirstLine(screen, shown == TShown::IncompleteVoucher ? "999" : "1000");
    if (shown == TShown::NumberTaken) {
      // Another writer stores voucher 30004, the number on screen.
      testing::WriteJournal({testing::HighSchoolLine(30004, 1, "2024-06-01", "50220", "10110", 77, "他の人")});
    }
    Key(screen, Qt::Key_F7);
    EXPECT_EQ(QApplication::activeModalWidget(), screen);
    if (shown == TShown::NumberTaken) {
      EXPECT_EQ(Rows("AAA", "Select Lcode, Rcode, Lkingaku, Rkingaku From denpyou1 Where SNo=30005"),
                (TRows{{"50100", "10110", "1000", "1000"}}));
      EXPECT_EQ(Text(screen, "EditEx1"), "30006") << "the next new voucher";
      return;
    }
    // What was typed is still there to be mended.
    EXPECT_EQ(FirstLine(screen), (std::vector<std::string>{"50100", "1,000", "10110",
                                                          shown == TShown::IncompleteVoucher ? "999" : "1,000"}));
    EXPECT_EQ(Text(screen, "Edit5"), shown == TShown::BeforeFiscalStart ? "3" : "6");
  }

  platform::testing::ScopedFakeClock clock_;
};

TEST_F(MenuScreenBoxesTest, ClosingAMessageOrTheToolsWindowOfTheVoucherScreenLeavesTheProgramRunning) {
  struct Message {
    TShown shown;
    const char* text;  // the message's text; nullptr for the tools window
    std::vector<TClose> closes;
  } messages[] = {
      {TShown::IncompleteVoucher,
       "伝票が不備ですから登録できません。\nこの伝票は借方合計 1,000 と貸方合計 999 が一致しません。",
       {TClose::Enter, TClose::Click, TClose::Escape, TClose::CloseBox}},
      {TShown::BeforeFiscalStart, "会計期首よりも古い年月日になっていますので、訂正してください。",
       {TClose::Enter, TClose::Click, TClose::Escape, TClose::CloseBox}},
      {TShown::NumberTaken, "伝票番号【30004】は他で使われましたので、伝票番号【30005】で書き込みました。",
       {TClose::Enter, TClose::Click, TClose::Escape, TClose::CloseBox}},
      // The tools window has no button that merely closes it.
      {TShown::ToolsWindow, nullptr, {TClose::Escape, TClose::CloseBox}},
  };
  for (const Message& message : messages) {
    for (TClose how : message.closes) {
      SCOPED_TRACE(std::string(message.text ? message.text : "補助作業") + ", closed by " + CloseName(how));
      testing::RunSql("AAA", "Delete From denpyou1 Where SNo>=30004");
      platform::QtServices services;
      RegisterJournalScreens(services.screens(), Program());
      TProgramForms forms(Program());
      Tmain window(Program(), forms);
      // The window starts with no department; 高校 is chosen as its
      // selector would choose it.
      Program().ChooseDepartment(3, Cp932String::FromUtf8("高校"));
      window.show();
      platform::testing::WaitUntilShown(window);
      QuitWatch watch;
      bool menu_returned = false;
      std::string told;
      QTimer::singleShot(0, [&] {
        When([] { return ActiveModal("TInput3") != nullptr; },
             [&] {
               QWidget* screen = ActiveModal("TInput3");
               // Without a window manager nothing maximises the screen: it
               // takes the whole display itself, as a maximised window would.
               screen->setGeometry(QApplication::primaryScreen()->availableGeometry());
               platform::testing::WaitUntilShown(*screen);
               EXPECT_FALSE(window.isVisible()) << "the main window hides behind the voucher screen";
               Provoke(screen, message.shown, how, told);
               EXPECT_TRUE(screen->isVisible());
               // A voucher the write refused is still typed: 閉じる asks,
               // and いいえ lets it go.
               const bool typed = message.shown == TShown::IncompleteVoucher ||
                                  message.shown == TShown::BeforeFiscalStart;
               if (typed)
                 When([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                      [] {
                        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                        EXPECT_EQ(box->text().toStdString(),
                                  "入力されたデータはまだ保存されていませんので、保存します。");
                        for (QAbstractButton* button : box->buttons())
                          if (button->text().remove('&').startsWith(QString::fromUtf8("いいえ"))) button->click();
                      });
               QTest::mouseClick(screen->findChild<QPushButton*>("BitBtnClose"), Qt::LeftButton);
             });
        QTest::mouseClick(window.findChild<QPushButton*>("Button21"), Qt::LeftButton);
        menu_returned = true;
        QApplication::exit(0);
      });
      QApplication::exec();
      EXPECT_TRUE(menu_returned);
      if (message.text) {
        EXPECT_EQ(told, message.text);
      }
      EXPECT_FALSE(watch.quit_asked) << "the program would have ended";
      EXPECT_FALSE(watch.last_window_closed);
      EXPECT_TRUE(window.isVisible()) << "the main window is back";
      window.close();
    }
  }
}

}  // namespace
}  // namespace app
