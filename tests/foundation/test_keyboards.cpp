/*
 * Checks number plate entry at two levels. The free functions that validate a plate and apply a
 * key or backspace are driven from tables of UTF-8 literals, with no window involved. The window
 * tests then take factories from kWindows, build a keyboard through the shared base class, click
 * its buttons or send key events, and read back the edit text, Confirmed and visibility. The tests
 * share only that constant table, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <functional>
#include <memory>

#include "UFrmCarKeyboard.h"
#include "UFrmCarKeyboardPC.h"
#include "UFrmCarKeyboardPC_GD.h"
#include "test_dialogs_support.h"

TEST(PlateRule, IsValidPlateNoTable)
{
    struct Case { const char *plate; bool valid; };
    // Lengths are GBK bytes, two for a Chinese character. 粤A12学34 is 2+1+2+2+2 = 9 bytes, as long
    // as the valid 粤A123456, so length alone cannot reject it; the kind of character at each place
    // matters too.
    const Case cases[] = {
        {"粤A12345", true},          // province, letter, five: 8 bytes
        {"粤A123456", true},         // six: 9 bytes
        {"粤AD12345", true},
        {"  粤a12345 ", true},       // trimmed, letters upper-cased
        {"粤A1234", false},          // four: 7 bytes
        {"粤A1234567", false},       // seven: 10 bytes
        {"粤A12学34", false},        // a double-byte character inside the serial
        // Trailers, driving-school cars and police cars: a serial of four and their last word.
        {"粤A1234挂", true},
        {"粤B1234学", true},
        {" 粤a12d4警 ", true},
        {"粤A1234港", false},        // not one of those words
        {"粤A123挂", false},         // serial of three
        {"粤A12345挂", false},       // serial of five: 10 bytes
        {"粤A123456挂", false},      // nine characters
        {"粤A挂1234", false},
        {"粤A1234挂挂", false},
        {"A粤12345", false},         // begins with a letter
        {"粤112345", false},         // a digit in the third byte
        {"粤粤12345", false},
        {"", false},
        {"粤", false},
        {"粤A1234\xF0\x9F\x98\x80", false}, // a character GBK cannot hold
    };
    // The three validators must give the same answer for a plate, so a change to the rule in one
    // has to be made in the others.
    for (const Case &c : cases) {
        const QString plate = QString::fromUtf8(c.plate);
        EXPECT_EQ(IsValidPlateNo(plate), c.valid) << c.plate;
        EXPECT_EQ(IsValidPlateNo_PC(plate), c.valid) << c.plate;
        EXPECT_EQ(IsValidPlateNo_PC_GD(plate), c.valid) << c.plate;
    }
}

TEST(PlateRule, KeyAndBackspaceTable)
{
    struct Case { const char *plate; const char *key; const char *expected; };
    // A province key acts on the front of the plate, while a digit or letter is appended.
    const Case cases[] = {
        {"", "京", "京"},
        {"粤A12345", "京", "京A12345"},  // another province replaces the province
        {"A12345", "京", "京A12345"},    // no province yet: put in front
        {"粤A1", "2", "粤A12"},
        {"", "A", "A"},
        {"粤A1", "O", "粤A1O"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlateAfterKey(QString::fromUtf8(c.plate), QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << c.plate << " + " << c.key;
    // Backspace takes off one whole character, not one byte, and leaves an empty plate empty.
    EXPECT_EQ(PlateAfterBackspace(QStringLiteral("粤")), QString());
    EXPECT_EQ(PlateAfterBackspace(QStringLiteral("粤A1")), QStringLiteral("粤A"));
    EXPECT_EQ(PlateAfterBackspace(QString()), QString());
}

namespace {
// One row per keyboard variant: how to build it and what should differ. The name labels failures
// and screenshots.
struct KeyboardWindow {
    const char *name;
    // Returns a new window that the caller owns; the tests put it straight into a unique_ptr.
    std::function<TCarKeyboardBase *()> make;
    QSize client;
    bool editable;
    const char *firstProvince;
};
// Holds factories rather than windows because this table is initialised before main, and a QWidget
// cannot be built before the QApplication exists.
const KeyboardWindow kWindows[] = {
    {"TFrmCarKeyboard", [] { return new TFrmCarKeyboard; }, {1695, 891}, false, "闽"},
    {"TFrmCarKeyboardPC", [] { return new TFrmCarKeyboardPC; }, {1264, 733}, false, "闽"},
    {"TFrmCarKeyboardPC_GD", [] { return new TFrmCarKeyboardPC_GD; }, {1264, 733}, true, "粤"},
};
} // namespace

TEST(PlateKeyboards, LayoutAndKeys)
{
    for (const KeyboardWindow &kw : kWindows) {
        SCOPED_TRACE(kw.name);
        std::unique_ptr<TCarKeyboardBase> w(kw.make());
        w->show();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("车牌键盘"));
        EXPECT_EQ(w->size(), kw.client);
        EXPECT_EQ(w->edt_carNumber->isReadOnly(), !kw.editable);
        // Ten digits, 34 province and special keys, 24 letters, "o" and "i"; each once.
        QSet<QString> captions;
        for (QPushButton *k : w->CharacterKeys)
            captions.insert(k->text());
        EXPECT_EQ(w->CharacterKeys.size(), 70);
        // A list of 70 and a set of 70 together prove that no caption repeats: 10 + 34 + 24 + 2.
        EXPECT_EQ(captions.size(), 70);
        EXPECT_FALSE(captions.contains(QStringLiteral("I")) || captions.contains(QStringLiteral("O")));
        // The ten digits take indexes 0 to 9, so index 10 is the first province key.
        EXPECT_EQ(w->CharacterKeys.at(10)->text(), QString::fromUtf8(kw.firstProvince));
        // geometry() is relative to the parent widget, so comparing it with the window's rect
        // relies on the keys being direct children of the window.
        for (QPushButton *k : w->CharacterKeys)
            EXPECT_TRUE(w->rect().contains(k->geometry())) << k->text().toStdString();
        w->close();
    }
}

TEST(PlateKeyboards, TypingOnTheKeys)
{
    for (const KeyboardWindow &kw : kWindows) {
        SCOPED_TRACE(kw.name);
        std::unique_ptr<TCarKeyboardBase> w(kw.make());
        // The spaces are deliberate: the province key must trim the text as well as swap 闽 for 京.
        w->edt_carNumber->setText(QStringLiteral(" 闽B12345 "));
        w->show();
        w->KeyButton(QStringLiteral("京"))->click();
        EXPECT_EQ(w->edt_carNumber->text(), QStringLiteral("京B12345"));
        // These two keys are looked up by their lower-case captions but must enter capitals.
        w->KeyButton(QStringLiteral("o"))->click();
        w->KeyButton(QStringLiteral("i"))->click();
        EXPECT_EQ(w->edt_carNumber->text(), QStringLiteral("京B12345OI"));
        w->edt_carNumber->setText(QStringLiteral("粤"));
        w->btn_backspace->click();
        EXPECT_EQ(w->edt_carNumber->text(), QString());
        w->close();
    }
}

TEST(PlateKeyboards, OkAcceptsByTheRule)
{
    struct Case { const char *plate; bool validate; bool confirmed; const char *message; };
    const Case cases[] = {
        {"粤A12345", true, true, ""},
        {"粤A1234", true, false, "非法车牌号"},
        {"粤A1234", false, true, ""},
        {"粤A1234挂", true, true, ""},
        {"粤A12345挂", true, false, "非法车牌号"},
        {"  ", true, false, "不能为空"},
        {"", false, false, "不能为空"},
    };
    // A new window per case keeps Confirmed from carrying over. The last row shows that an empty
    // plate is refused even with ValidatePlate off.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plate);
        TFrmCarKeyboard w;
        w.edt_carNumber->setText(QString::fromUtf8(c.plate));
        w.ValidatePlate = c.validate;
        w.show();
        // Has to exist before the click, since a message box would otherwise wait for an answer.
        // Texts are joined with a bar, so an unexpected second message fails the comparison.
        MessageBoxAnswerer answerer;
        w.btn_ok->click();
        EXPECT_EQ(w.Confirmed, c.confirmed);
        EXPECT_EQ(w.isVisible(), !c.confirmed);
        EXPECT_EQ(answerer.texts.join(QLatin1Char('|')), QString::fromUtf8(c.message));
        w.close();
    }
}

TEST(PlateKeyboards, EscAndEnterDoNotConfirm)
{
    for (const KeyboardWindow &kw : kWindows) {
        SCOPED_TRACE(kw.name);
        std::unique_ptr<TCarKeyboardBase> w(kw.make());
        w->edt_carNumber->setText(QStringLiteral("粤A12345"));
        // Starts as true so that the test proves running the dialog clears an old confirmation,
        // rather than finding a false that was there already.
        w->Confirmed = true;
        bool openAfterEnter = false;
        const int result = ExecWith(*w, [&](TCarKeyboardBase &d) {
            // Enter goes to the focused widget, as real typing would, or to the dialog if nothing
            // has focus. QDialog normally lets Enter press a default button, which must not
            // confirm here.
            QWidget *target = d.focusWidget() ? d.focusWidget() : static_cast<QWidget *>(&d);
            PressKey(target, Qt::Key_Return, QStringLiteral("\r"));
            // Recorded inside the callback because Escape then ends the dialog, and its state
            // after Enter could no longer be seen.
            openAfterEnter = d.isVisible() && !d.Confirmed;
            PressKey(target, Qt::Key_Escape);
        });
        EXPECT_TRUE(openAfterEnter);
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(w->Confirmed);
    }
}

TEST(PlateKeyboards, PhysicalKeyboardOnlyOnTheGdWindow)
{
    TFrmCarKeyboardPC_GD gd;
    gd.show();
    TypeText(gd.edt_carNumber, QStringLiteral("A1"));
    EXPECT_EQ(gd.edt_carNumber->text(), QStringLiteral("A1"));
    gd.close();
    // The edit is read-only here, so typed keys leave it empty, though setText and the on-screen
    // keys still change it.
    TFrmCarKeyboardPC pc;
    pc.show();
    TypeText(pc.edt_carNumber, QStringLiteral("A1"));
    EXPECT_EQ(pc.edt_carNumber->text(), QString());
    pc.close();
}

// GoogleTest skips names starting with DISABLED_ unless asked to run them. This one asserts
// nothing and just saves a picture per window.
TEST(PlateKeyboards, DISABLED_Screenshots)
{
    for (const KeyboardWindow &kw : kWindows) {
        std::unique_ptr<TCarKeyboardBase> w(kw.make());
        w->edt_carNumber->setText(QStringLiteral("粤A12345"));
        w->show();
        SaveScreenshot(w.get(), QString::fromLatin1(kw.name));
        w->close();
    }
}
