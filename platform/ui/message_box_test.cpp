#include "platform/ui/message_box.h"
#include "platform/ui/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace platform {
namespace {

Cp932String MsgText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// What the program's code does with a confirmation: acts only on Yes.
int RepairWhenConfirmed(int& repairs) {
  if (MessageDlg(MsgText("修復を実行しますか。"), TMsgDlgType::mtWarning, mbYesNo) == mrYes) ++repairs;
  ShowMessage(MsgText("終了しました。"));
  return repairs;
}

TEST(MessageBoxTest, ScriptAnswersAYesNoBoxAndRecordsTheTexts) {
  struct Case {
    TModalResult Answer;
    int Repairs;
  };
  for (const Case& c : {Case{mrYes, 1}, Case{mrNo, 0}}) {
    testing::ScriptedMessageBoxes boxes;
    boxes.Answer(c.Answer);
    int repairs = 0;
    EXPECT_EQ(RepairWhenConfirmed(repairs), c.Repairs);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"修復を実行しますか。", "終了しました。"}));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(boxes.boxes()[0].Buttons, mbYesNo);
    EXPECT_EQ(boxes.boxes()[1].Buttons, mbOK);
    // The CP932 bytes reach the script unchanged.
    EXPECT_EQ(boxes.boxes()[0].Text, MsgText("修復を実行しますか。"));
    EXPECT_EQ(boxes.unused_answers(), 0u);
  }
}

TEST(MessageBoxTest, UnexpectedQuestionsAndWrongAnswersFailTheTest) {
  testing::ScriptedMessageBoxes boxes;
  EXPECT_THROW(MessageDlg(MsgText("削除しますか。"), TMsgDlgType::mtConfirmation, mbYesNo), std::logic_error);
  boxes.Answer(mrCancel);
  EXPECT_THROW(MessageDlg(MsgText("削除しますか。"), TMsgDlgType::mtConfirmation, mbYesNo), std::logic_error);
  boxes.Answer(mrCancel);
  EXPECT_EQ(MessageDlg(MsgText("保存しますか。"), TMsgDlgType::mtConfirmation, mbYesNoCancel), mrCancel);
  MessageRequest no_buttons;
  no_buttons.Buttons = 0;
  EXPECT_THROW(ShowMessageBox(no_buttons), std::logic_error);
}

TEST(MessageBoxTest, WithoutAServiceABoxIsAProgrammingError) {
  MessageBoxService* previous = SetMessageBoxService(nullptr);
  EXPECT_THROW(ShowMessage(MsgText("x")), std::logic_error);
  SetMessageBoxService(previous);
}

TEST(MessageBoxTest, ClosingWithoutAButtonAnswersTheSafeChoice) {
  EXPECT_EQ(MessageBoxEscapeResult(mbYesNoCancel), mrCancel);
  EXPECT_EQ(MessageBoxEscapeResult(mbYesNo), mrNo);
  EXPECT_EQ(MessageBoxEscapeResult(mbOKCancel), mrCancel);
  EXPECT_EQ(MessageBoxEscapeResult(mbOK), mrOk);
}

// Presses the button captioned `caption` of the box that is about to open.
void PressOnNextMessageBox(const QString& caption, QString* seen_text, QString* seen_title,
                           QStringList* seen_buttons) {
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    *seen_text = box->text();
    *seen_title = box->windowTitle();
    QAbstractButton* target = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      seen_buttons->append(button->text());
      if (button->text() == caption) target = button;
    }
    if (target != nullptr) {
      target->click();
    } else {
      box->reject();
    }
  });
}

TEST(MessageBoxTest, QtBoxShowsJapaneseButtonsAndReturnsThePressedOne) {
  testing::TestQtApplication();
  QtMessageBoxes qt_boxes;
  MessageBoxService* previous = SetMessageBoxService(&qt_boxes);
  struct Case {
    TMsgDlgButtons Buttons;
    const char* Press;  // nullptr: close the box without a button
    TModalResult Expected;
    QStringList Captions;
  };
  const Case cases[] = {
      {mbYesNo, "いいえ(&N)", mrNo, {"はい(&Y)", "いいえ(&N)"}},
      {mbYesNo, "はい(&Y)", mrYes, {"はい(&Y)", "いいえ(&N)"}},
      {mbYesNoCancel, nullptr, mrCancel, {"はい(&Y)", "いいえ(&N)", "キャンセル"}},
      {mbOK, "OK", mrOk, {"OK"}},
  };
  for (const Case& c : cases) {
    QString text, title;
    QStringList buttons;
    PressOnNextMessageBox(c.Press ? QString::fromUtf8(c.Press) : QString(), &text, &title, &buttons);
    EXPECT_EQ(MessageDlg(MsgText("他のユーザーが編集中なので実行できません。"), TMsgDlgType::mtWarning, c.Buttons),
              c.Expected);
    EXPECT_EQ(text, QString::fromUtf8("他のユーザーが編集中なので実行できません。"));
    EXPECT_EQ(title, QString::fromUtf8("警告"));
    buttons.sort();
    QStringList expected = c.Captions;
    expected.sort();
    EXPECT_EQ(buttons, expected);
  }
  SetMessageBoxService(previous);
}

// Escape and the close box answer a box only where an answer is safe: a
// question of はい and いいえ alone waits for one of them.
TEST(MessageBoxTest, EscapeAnswersNoYesNoQuestion) {
  testing::TestQtApplication();
  QtMessageBoxes qt_boxes;
  MessageBoxService* previous = SetMessageBoxService(&qt_boxes);
  struct Case {
    TMsgDlgButtons Buttons;
    bool StaysUp;           // after Escape and after the close box
    TModalResult Expected;  // the answer: Escape's, else a click on はい
  };
  const Case cases[] = {
      {mbYesNo, true, mrYes},
      {mbYesNoCancel, false, mrCancel},
      {mbOKCancel, false, mrCancel},
      {mbOK, false, mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Buttons);
    bool up_after_escape = false;
    bool up_after_close = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(box->focusWidget() != nullptr ? box->focusWidget() : box, &escape);
      QApplication::processEvents();
      up_after_escape = box->isVisible();
      if (!up_after_escape) return;
      box->close();
      QApplication::processEvents();
      up_after_close = box->isVisible();
      for (QAbstractButton* button : box->buttons())
        if (button->text() == QString::fromUtf8("はい(&Y)")) button->click();
    });
    EXPECT_EQ(MessageDlg(MsgText("入力されたデータはまだ保存されていませんので、保存します。"), TMsgDlgType::mtWarning,
                         c.Buttons),
              c.Expected);
    EXPECT_EQ(up_after_escape, c.StaysUp);
    EXPECT_EQ(up_after_close, c.StaysUp);
  }
  SetMessageBoxService(previous);
}

// A failure's own words: behind Qt's details button, captioned in Japanese,
// and handed to the log before the box shows; the text itself stays clean.
TEST(MessageBoxTest, DetailsGoBehindAJapaneseDetailsButtonAndToTheLog) {
  testing::TestQtApplication();
  QtMessageBoxes qt_boxes;
  MessageBoxService* previous = SetMessageBoxService(&qt_boxes);
  std::vector<std::string> logged;
  SetMessageDetailsLog([&logged](const MessageRequest& request) { logged.push_back(request.Details.ToUtf8()); });
  QString shown_text, shown_details, caption_before, caption_after;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown_text = box->text();
    shown_details = box->detailedText();
    QAbstractButton* details = nullptr;
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) details = button;
    ASSERT_NE(details, nullptr);
    caption_before = details->text();
    details->click();
    caption_after = details->text();
    box->accept();
  });
  MessageRequest request;
  request.Type = TMsgDlgType::mtError;
  request.Text = MsgText("テーブル「kamoku」のファイルが見つかりません。");
  request.Details = MsgText("Kura Engine Error # 11010 Table does not exist");
  ShowMessageBox(request);
  SetMessageBoxService(previous);
  {
    testing::ScriptedMessageBoxes boxes;
    ShowMessage(MsgText("終了しました。"));  // no details: nothing logged
  }
  SetMessageDetailsLog({});
  EXPECT_EQ(shown_text, QString::fromUtf8("テーブル「kamoku」のファイルが見つかりません。"));
  EXPECT_EQ(shown_details, QString::fromUtf8("Kura Engine Error # 11010 Table does not exist"));
  EXPECT_EQ(caption_before, QString::fromUtf8("詳細を表示(&D)..."));
  EXPECT_EQ(caption_after, QString::fromUtf8("詳細を隠す(&D)..."));
  EXPECT_EQ(logged, std::vector<std::string>{"Kura Engine Error # 11010 Table does not exist"});
}

}  // namespace
}  // namespace platform
