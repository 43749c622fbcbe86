/*
 * Checks the station's three message windows and the caption width and button language of Qt's own
 * message boxes. Tests that apply to all three windows walk one table, whose rows know how to
 * build a window and reach its parts. Closing actions are driven through exec(), with the action
 * fired by a timer inside the modal loop; plain texts and layout are read after show(). The
 * application's display name and its translators are process-wide, so the tests that change them
 * put them back before they end.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>

#include "QtTranslations.h"
#include "UFrmDialogKit.h"
#include "UFrmChoiseMessage.h"
#include "UFrmChoiseMessage3.h"
#include "UFrmOKMessage.h"
#include "test_dialogs_support.h"

namespace {
// The accessors take the base pointer but cast it down unchecked, so they may only be given a
// window that the same row's make() built.
struct MessageWindow {
    const char *name;
    // Hands over a bare new window; the caller owns it and puts it in a unique_ptr.
    std::function<TFrmMessageBase *()> make;
    std::function<QWidget *(TFrmMessageBase *)> messageControl;
    std::function<QPushButton *(TFrmMessageBase *)> confirmButton;
};

const std::vector<MessageWindow> &Windows()
{
    static const std::vector<MessageWindow> windows = {
        {"TFrmChoiseMessage", [] { return new TFrmChoiseMessage; },
         [](TFrmMessageBase *w) -> QWidget * { return static_cast<TFrmChoiseMessage *>(w)->edt_Message; },
         [](TFrmMessageBase *w) { return static_cast<TFrmChoiseMessage *>(w)->btn_yes; }},
        {"TFrmChoiseMessage3", [] { return new TFrmChoiseMessage3; },
         [](TFrmMessageBase *w) -> QWidget * { return static_cast<TFrmChoiseMessage3 *>(w)->mmo_Message; },
         [](TFrmMessageBase *w) { return static_cast<TFrmChoiseMessage3 *>(w)->btn_yes; }},
        {"TFrmOKMessage", [] { return new TFrmOKMessage; },
         [](TFrmMessageBase *w) -> QWidget * { return static_cast<TFrmOKMessage *>(w)->mmo_Message; },
         [](TFrmMessageBase *w) { return static_cast<TFrmOKMessage *>(w)->btn_ok; }},
    };
    return windows;
}
} // namespace

TEST(MessageDialogs, DefaultsAndShownMessage)
{
    for (const MessageWindow &mw : Windows()) {
        SCOPED_TRACE(mw.name);
        std::unique_ptr<TFrmMessageBase> w(mw.make());
        EXPECT_EQ(w->TitleText, QStringLiteral("消息提示"));
        EXPECT_EQ(w->MessageText, QStringLiteral("是否确认"));
        EXPECT_FALSE(w->Confirmed);
        // Both texts are set before show(), since the title and the control are read only after
        // it.
        w->TitleText = QStringLiteral("出场确认");
        w->MessageText = QStringLiteral("车辆 粤A12345 是否出场");
        w->show();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("出场确认"));
        QWidget *control = mw.messageControl(w.get());
        // The message sits in a line edit in one window and in a plain text edit in the other two;
        // qobject_cast gives null for the wrong kind, which picks the branch.
        const QString shown = qobject_cast<QLineEdit *>(control)
                                  ? qobject_cast<QLineEdit *>(control)->text()
                                  : qobject_cast<QPlainTextEdit *>(control)->toPlainText();
        EXPECT_EQ(shown, w->MessageText);
        // QWidget::focusWidget() names the child that holds the focus within this window, so the
        // check does not depend on the window being the active one.
        EXPECT_EQ(w->focusWidget(), control);
        w->close();
    }
}

// Esc and Enter on the focused message, "否" and the confirming button, each through exec().
TEST(MessageDialogs, OnlyTheConfirmingActionConfirms)
{
    enum Action { Esc, Enter, No, Confirm };
    struct Case { Action action; bool confirmed; };
    const Case cases[] = {{Esc, false}, {Enter, false}, {No, false}, {Confirm, true}};
    for (const MessageWindow &mw : Windows()) {
        for (const Case &c : cases) {
            // The trace shows the enum's number: 0 Esc, 1 Enter, 2 No, 3 Confirm.
            SCOPED_TRACE(std::string(mw.name) + " action " + std::to_string(c.action));
            std::unique_ptr<TFrmMessageBase> w(mw.make());
            // A new window already has Confirmed false, so without this the three cases that
            // expect false could pass with nothing clearing it.
            w->Confirmed = true; // cleared when shown
            bool stillOpenAfterEnter = false;
            // Blocks until the window closes, so the locals captured by reference outlive the
            // action. An action that leaves the window open is ended by the helper's five second
            // limit.
            ExecWith(*w, [&](TFrmMessageBase &d) {
                QWidget *focused = d.focusWidget() ? d.focusWidget() : mw.messageControl(&d);
                switch (c.action) {
                case Esc:
                    PressKey(focused, Qt::Key_Escape);
                    break;
                case Enter:
                    PressKey(focused, Qt::Key_Return, QStringLiteral("\r"));
                    // Read before reject(), which hides the window and would make the answer false
                    // every time.
                    stillOpenAfterEnter = d.isVisible();
                    d.reject();
                    break;
                case No:
                    if (auto *no = d.findChild<QPushButton *>(QStringLiteral("btn_no")))
                        no->click();
                    else
                        d.reject(); // the notice has no "否"
                    break;
                case Confirm:
                    mw.confirmButton(&d)->click();
                    break;
                }
            });
            EXPECT_EQ(w->Confirmed, c.confirmed);
            if (c.action == Enter) {
                EXPECT_TRUE(stillOpenAfterEnter);
            }
        }
    }
}

TEST(MessageDialogs, LineBreaks)
{
    const QString twoLines = QStringLiteral("请下磅\r\n重新称重");
    TFrmChoiseMessage3 ask;
    TFrmOKMessage notice;
    // The list's type is spelled out because the two addresses have different pointer types and
    // none could be deduced from them.
    for (TFrmMessageBase *w : std::initializer_list<TFrmMessageBase *>{&ask, &notice}) {
        w->MessageText = twoLines;
        w->show();
        auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("mmo_Message"));
        ASSERT_NE(memo, nullptr);
        // One block per line: "\r\n" has to count as a single break, as two breaks would give 3
        // blocks.
        EXPECT_EQ(memo->document()->blockCount(), 2);
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("请下磅\n重新称重"));
        w->close();
    }
    TFrmChoiseMessage oneLine;
    oneLine.MessageText = twoLines;
    oneLine.show();
    // A line edit has one line, so the pair "\r\n" turns into one space, not two.
    EXPECT_EQ(oneLine.edt_Message->text(), QStringLiteral("请下磅 重新称重"));
    oneLine.close();
}

TEST(MessageDialogs, NoticeConfirmsOnATouchOfItsTextOrPanel)
{
    for (int target = 0; target < 2; ++target) {
        SCOPED_TRACE(target == 0 ? "memo" : "panel");
        TFrmOKMessage notice;
        ExecWith(notice, [target](TFrmOKMessage &d) {
            // The text area's viewport is the widget that lies under the pointer, so the click
            // goes there and not to the edit around it.
            ClickWidget(target == 0 ? d.mmo_Message->viewport() : static_cast<QWidget *>(d.pnl_Main));
        });
        EXPECT_TRUE(notice.Confirmed);
    }
    // A touch on the question's text answers nothing.
    TFrmChoiseMessage3 ask;
    // Shown without exec(), because this window is expected to stay open and a modal loop would
    // wait for the time limit.
    ask.show();
    ClickWidget(ask.mmo_Message->viewport());
    EXPECT_TRUE(ask.isVisible());
    EXPECT_FALSE(ask.Confirmed);
    ask.close();
}

TEST(MessageDialogs, StandardButtonsReadChineseWithQtTranslations)
{
    // Builds a new box on each call, so the button texts come from the translators installed at
    // that moment.
    auto buttonTexts = [] {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("x"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        return std::make_pair(box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text());
    };
    EXPECT_EQ(buttonTexts().first, QStringLiteral("OK")) << "Qt's own texts before";
    QTranslator *translator = InstallQtTranslations();
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN in "
                                   << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    // Both texts are copied out while the translator is installed; it is removed before they are
    // compared, so a mismatch still leaves later tests with Qt's own texts.
    const auto [ok, cancel] = buttonTexts();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_EQ(ok, QStringLiteral("确定"));
    EXPECT_EQ(cancel, QStringLiteral("取消"));
}

// A message box with a short text still leaves the window manager room for its whole caption
// (as shown: another caption gets the application's name after it) in bold type, beside the
// frame's icon and buttons; otherwise the caption is cut to "【... 】".
TEST(MessageDialogs, SmallMessageBoxesLeaveRoomForTheWholeCaption)
{
    const QString appName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("【zadiriV2.0.3】"));
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    // The box that is up when the timer fires: its width, then it closes.
    auto widthOfNextBox = [](const std::function<void()> &show) {
        int width = 0;
        // Queued before show(), which blocks in the box's own loop where the timer fires. show()
        // must not return earlier, as the timer writes to a local. With no visible box the width
        // stays 0 and the check below fails.
        QTimer::singleShot(0, [&width] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    width = box->width();
                    // Ends the box's exec(), which lets show() return.
                    box->done(0);
                }
        });
        show();
        return width;
    };
    const struct {
        const char *name;
        QString caption;
        std::function<void()> show;
    } boxes[] = {
        {"the application's message", QStringLiteral("【zadiriV2.0.3】"),
         [] { ShowAppMessage(nullptr, QStringLiteral("登录成功")); }},
        {"a message with a caption of its own", QStringLiteral("消息提示 \u2014 【zadiriV2.0.3】"),
         [] {
             QMessageBox box(QMessageBox::Warning, QStringLiteral("消息提示"), QStringLiteral("好"), QMessageBox::Ok);
             FitMessageBoxCaption(box);
             box.exec();
         }},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.name);
        const int width = widthOfNextBox(b.show);
        const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Icon and buttons are reckoned as four title bar heights: with a bar of 24 and a caption
        // 200 wide, the box must be at least 296 wide.
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(b.caption) + 4 * bar);
    }
    // Reached even after a failed width check, since EXPECT_GE does not leave the test.
    QGuiApplication::setApplicationDisplayName(appName);
}

// GoogleTest skips names that begin with DISABLED_ unless told to run them; this one checks
// nothing and only writes pictures.
TEST(MessageDialogs, DISABLED_Screenshots)
{
    TFrmChoiseMessage a;
    a.MessageText = QStringLiteral("车辆未完全上磅，是否继续？");
    a.show();
    QApplication::processEvents();
    SaveScreenshot(&a, QStringLiteral("TFrmChoiseMessage"));
    TFrmChoiseMessage3 b;
    b.MessageText = QStringLiteral("粤A12345 出场过磅\n毛重 35.12 吨，是否确认？");
    b.show();
    SaveScreenshot(&b, QStringLiteral("TFrmChoiseMessage3"));
    TFrmOKMessage c;
    c.MessageText = QStringLiteral("称重完成\n请取走磅单");
    c.show();
    SaveScreenshot(&c, QStringLiteral("TFrmOKMessage"));
}
