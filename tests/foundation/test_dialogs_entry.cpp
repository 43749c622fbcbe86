#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "UFrmPasswordUpdate.h"
#include "UFrmTareWeighUpdate.h"
#include "test_dialogs_support.h"

namespace {
// The stored operator-password digest: lower-case MD5 hex of the lower-case MD5 hex.
QString DoubleMd5(const QByteArray &digits)
{
    const QByteArray once = QCryptographicHash::hash(digits, QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(QCryptographicHash::hash(once, QCryptographicHash::Md5).toHex());
}

void ClickDigits(TFrmNumberEntryBase &w, const QString &digits)
{
    for (QChar c : digits) {
        if (c == QLatin1Char('.'))
            w.btn_dot->click();
        else
            w.btn_digit[c.digitValue()]->click();
    }
}
} // namespace

TEST(PasswordDialog, ShownState)
{
    TFrmPasswordUpdate w;
    EXPECT_EQ(w.size(), QSize(872, 589));
    w.ExpectedValue = DoubleMd5("123456");
    w.Confirmed = true;
    w.show();
    EXPECT_FALSE(w.Confirmed);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("输入操作密码"));
    EXPECT_EQ(w.lbl_tareWeigh->text(), QStringLiteral("请输入 操作密码："));
    EXPECT_EQ(w.edt_tareWeigh->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w.btn_dot->isVisible());
    EXPECT_TRUE(w.edt_tareWeigh->text().isEmpty()); // the digest is never shown
    w.close();
}

// Right digits on the keypad confirm whatever the case of the digest, against MD5 of MD5 or MD5
// once; blanks around the input are trimmed; a wrong password, an empty input and a missing
// digest keep the window open.
TEST(PasswordDialog, ConfirmTable)
{
    struct Case { const char *name; QString expected; QString keypad; QString typedText; bool confirmed; const char *message; };
    const QString digest = DoubleMd5("123456");
    const QString once = QString::fromLatin1(QCryptographicHash::hash("123456", QCryptographicHash::Md5).toHex());
    const Case cases[] = {
        {"keypad digits", digest, "123456", "", true, ""},
        {"upper-case digest", digest.toUpper(), "123456", "", true, ""},
        {"blanks around", digest, "", " 123456 ", true, ""},
        {"wrong digits", digest, "123457", "", false, "操作密码 错误！"},
        {"empty input", digest, "", "", false, "操作密码 不能为空！"},
        {"no digest known", "", "123456", "", false, "操作密码 错误！"},
        // A back office that keeps the wizard's value as sent hands back MD5 once.
        {"one-MD5 digest", once, "123456", "", true, ""},
        {"one-MD5 digest in upper case", once.toUpper(), "123456", "", true, ""},
        {"wrong digits, one-MD5 digest", once, "123457", "", false, "操作密码 错误！"},
        // The wire value pasted must not open a station that keeps the two-MD5 form.
        {"one-MD5 text pasted", digest, "", once, false, "操作密码 错误！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmPasswordUpdate w;
        w.ExpectedValue = c.expected;
        w.show();
        ClickDigits(w, c.keypad);
        if (!c.typedText.isEmpty())
            w.edt_tareWeigh->setText(c.typedText); // pasted: the keys would refuse a blank
        MessageBoxAnswerer answerer;
        w.btn_confirm->click();
        EXPECT_EQ(w.Confirmed, c.confirmed);
        EXPECT_EQ(w.isVisible(), !c.confirmed);
        EXPECT_EQ(answerer.texts.join(QLatin1Char('|')), QString::fromUtf8(c.message));
        if (!c.confirmed && !c.keypad.isEmpty()) {
            EXPECT_EQ(w.edt_tareWeigh->text(), c.keypad); // the input stays for another try
        }
        w.close();
    }
}

TEST(PasswordDialog, ModalRunWithEnterEscAndCancel)
{
    const QString digest = DoubleMd5("2468");
    // Enter on an empty edit does nothing; Enter with the right digits confirms.
    {
        TFrmPasswordUpdate w;
        w.ExpectedValue = digest;
        bool openAfterEmptyEnter = false;
        const int result = ExecWith(w, [&](TFrmPasswordUpdate &d) {
            PressKey(d.edt_tareWeigh, Qt::Key_Return, QStringLiteral("\r"));
            openAfterEmptyEnter = d.isVisible();
            TypeText(d.edt_tareWeigh, QStringLiteral("2468"));
            PressKey(d.edt_tareWeigh, Qt::Key_Return, QStringLiteral("\r"));
        });
        EXPECT_TRUE(openAfterEmptyEnter);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_TRUE(w.Confirmed);
    }
    // Esc and "取消" close without confirming, even with the right digits typed.
    for (int way = 0; way < 2; ++way) {
        TFrmPasswordUpdate w;
        w.ExpectedValue = digest;
        ExecWith(w, [way](TFrmPasswordUpdate &d) {
            ClickDigits(d, QStringLiteral("2468"));
            if (way == 0)
                PressKey(d.edt_tareWeigh, Qt::Key_Escape);
            else
                d.btn_cancel->click();
        });
        EXPECT_FALSE(w.Confirmed) << way;
    }
}

// Keys typed or tapped: "-" never; "." and decimals by DecimalsMode; "清除" and "退格".
TEST(NumberEntry, KeyFilterByDecimals)
{
    struct Case { int decimalsMode; const char *expected; };
    const Case cases[] = {{0, "199999"}, {1, "1.9"}, {2, "1.99"}, {3, "1.999"}, {4, "1.9999"}, {7, "1.9999"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decimalsMode);
        TFrmPasswordUpdate w;
        w.PasswordMode = false;
        w.DecimalsMode = c.decimalsMode;
        w.show();
        TypeText(w.edt_tareWeigh, QStringLiteral("-1"));
        ClickDigits(w, QStringLiteral(".99999"));
        EXPECT_EQ(w.edt_tareWeigh->text(), QString::fromLatin1(c.expected));
        w.close();
    }
    TFrmTareWeighUpdate t;
    t.DecimalsMode = 0; // the number window always allows four decimals
    t.show();
    TypeText(t.edt_tareWeigh, QStringLiteral("12.34567-"));
    EXPECT_EQ(t.edt_tareWeigh->text(), QStringLiteral("12.3456"));
    t.btn_backspace->click();
    EXPECT_EQ(t.edt_tareWeigh->text(), QStringLiteral("12.345"));
    t.btn_clear->click();
    EXPECT_EQ(t.edt_tareWeigh->text(), QString());
    t.close();
}

TEST(NumberEntry, ShownNumber)
{
    struct Case { const char *expected; const char *def; const char *shown; };
    const Case cases[] = {{" 12.5 ", "3", "12.5"}, {"", " 3 ", "3"}, {"", "", ""}};
    for (const Case &c : cases) {
        TFrmTareWeighUpdate w;
        w.ExpectedValue = QString::fromLatin1(c.expected);
        w.DefaultValue = QString::fromLatin1(c.def);
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("输入数字"));
        EXPECT_EQ(w.edt_tareWeigh->text(), QString::fromLatin1(c.shown)) << c.expected << "/" << c.def;
        EXPECT_TRUE(w.btn_dot->isVisible());
        w.close();
    }
}

// "确认" in number mode, in both windows: no number confirms as "0"; 0 or more confirms as
// typed; a negative number is refused with the window's message.
TEST(NumberEntry, ConfirmTable)
{
    struct Case { const char *input; bool confirmed; const char *result; };
    const Case cases[] = {
        {"", true, "0"}, {".", true, "0"}, {"0", true, "0"}, {"12.5", true, "12.5"},
        {"5.", true, "5."}, {"-3", false, "-3"},
    };
    for (int window = 0; window < 2; ++window) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(window) + " '" + c.input + "'");
            std::unique_ptr<TFrmNumberEntryBase> w;
            if (window == 0) {
                auto *p = new TFrmPasswordUpdate;
                p->PasswordMode = false;
                p->ItemName = QStringLiteral("皮重");
                p->DecimalsMode = 2;
                w.reset(p);
            } else {
                w.reset(new TFrmTareWeighUpdate);
            }
            w->show();
            w->edt_tareWeigh->setText(QString::fromLatin1(c.input));
            MessageBoxAnswerer answerer;
            w->btn_confirm->click();
            EXPECT_EQ(w->Confirmed, c.confirmed);
            EXPECT_EQ(w->edt_tareWeigh->text(), QString::fromLatin1(c.result));
            const QString refusal = window == 0 ? QStringLiteral("皮重 不能为空！") : QStringLiteral("重量 不能为空！");
            EXPECT_EQ(answerer.texts.join(QLatin1Char('|')), c.confirmed ? QString() : refusal);
            w->close();
        }
    }
}

TEST(NumberEntry, MaskedNumberWindowConfirmsAnyNumber)
{
    TFrmTareWeighUpdate w;
    w.PasswordMode = true;
    w.ExpectedValue = QStringLiteral("99"); // not shown, not compared
    const int result = ExecWith(w, [](TFrmTareWeighUpdate &d) {
        EXPECT_EQ(d.edt_tareWeigh->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(d.btn_dot->isVisible());
        EXPECT_TRUE(d.edt_tareWeigh->text().isEmpty());
        ClickDigits(d, QStringLiteral("5"));
        d.btn_confirm->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(w.Confirmed);
    EXPECT_EQ(w.edt_tareWeigh->text(), QStringLiteral("5"));
}

TEST(NumberEntry, DISABLED_Screenshots)
{
    TFrmPasswordUpdate p;
    p.ExpectedValue = DoubleMd5("1");
    p.show();
    ClickDigits(p, QStringLiteral("1234"));
    SaveScreenshot(&p, QStringLiteral("TFrmPasswordUpdate"));
    TFrmTareWeighUpdate t;
    t.DefaultValue = QStringLiteral("12.5");
    t.show();
    SaveScreenshot(&t, QStringLiteral("TFrmTareWeighUpdate"));
}
