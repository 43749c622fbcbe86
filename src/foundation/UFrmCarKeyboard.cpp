/*
 * An on-screen keyboard for number plates, with the rules for editing and checking a plate kept in
 * free functions apart from the window. A key press passes the box's text through PlateAfterKey or
 * PlateAfterBackspace and writes the result back, so the text box itself holds the only copy of
 * the plate. The confirm button checks that text and sets Confirmed before it closes the window;
 * the exit button rejects and leaves Confirmed false. Sizes and province rows come from a Look,
 * which lets a derived window differ in its constructor alone.
 */
#include "UFrmCarKeyboard.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Gbk.h"
#include "NumberText.h"

namespace {
bool IsDoubleByte(const QString &character)
{
    // Counted in GBK, where a Chinese character takes two bytes and an ASCII one a single byte;
    // this is how province keys are told from letters and digits.
    return Gbk::byteLength(character) == 2;
}

// The first (or last) whole character of a text, a surrogate pair counting as one.
QString FirstCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
}

QString ToUpperAscii(QString text)
{
    for (QChar &c : text)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - ('a' - 'A'));
    return text;
}

QStringList SplitKeys(const QString &row)
{
    return row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

bool IsValidPlateNo(const QString &plate)
{
    // Only this copy is trimmed and raised to capitals, so "京a12345" passes while the caller's
    // text stays as it was.
    const QString text = ToUpperAscii(KtTrim(plate));
    const QByteArray bytes = Gbk::encode(text);
    // A character GBK cannot hold has no byte count of its own: such a text is no plate.
    if (Gbk::decode(bytes) != text)
        return false;
    // Two bytes of province, one letter, then the serial: "京A12345" gives 2+1+5 = 8 bytes,
    // "京AD12345" and "京A1234挂" give 9.
    if (bytes.size() < 8 || bytes.size() > 9)
        return false;
    // The lead byte of a double-byte GBK character is 0x81 or more, so a text that starts with a
    // letter or digit fails here.
    if (static_cast<unsigned char>(bytes.at(0)) < 0x81) // the province
        return false;
    if (bytes.at(2) < 'A' || bytes.at(2) > 'Z')
        return false;
    // Trailers, driving-school cars and police cars end their plate in a word after a serial of
    // four: 9 bytes, the last two that word.
    const bool suffixed = bytes.size() == 9 && QStringLiteral("挂学警").contains(text.back());
    // With a closing word the serial is bytes 3 to 6, and bytes 7 and 8 are the word, which the
    // loop below would otherwise refuse.
    const qsizetype serialEnd = suffixed ? 7 : bytes.size();
    for (qsizetype i = 3; i < serialEnd; ++i)
        if (static_cast<unsigned char>(bytes.at(i)) >= 0x80)
            return false;
    return true;
}

// Letters and digits go to the end, a Chinese character always to the front: "沪" turns "京A123"
// into "沪A123" (the old province is replaced) and "A123" into "沪A123". The province can therefore
// be chosen or corrected at any moment without deleting the rest.
QString PlateAfterKey(const QString &plate, const QString &key)
{
    if (key.isEmpty())
        return plate;
    if (!IsDoubleByte(key))
        return plate + key;
    if (plate.isEmpty())
        return key;
    const QString first = FirstCharacter(plate);
    if (IsDoubleByte(first))
        return key + plate.mid(first.size());
    return key + plate;
}

QString PlateAfterBackspace(const QString &plate)
{
    if (plate.isEmpty())
        return plate;
    const qsizetype n = plate.size();
    // Both halves of a surrogate pair go together; half a pair left behind would be no valid
    // character.
    const bool pair = n > 1 && plate.at(n - 1).isLowSurrogate() && plate.at(n - 2).isHighSurrogate();
    return plate.left(n - (pair ? 2 : 1));
}

QStringList CarKeyboardProvincesRow2()
{
    return SplitKeys(QStringLiteral("闽 赣 皖 浙 渝 川 豫 冀 湘 鄂 鲁 苏"));
}

QStringList CarKeyboardProvincesRow5()
{
    return SplitKeys(QStringLiteral("京 津 沪 新 云 贵 桂 粤 晋 辽 吉 黑"));
}

TCarKeyboardBase::TCarKeyboardBase(QWidget *parent, const Look &look) : TFrmModalBase(parent)
{
    setWindowTitle(QStringLiteral("车牌键盘"));
    setClientSize(look.clientWidth, look.clientHeight);

    // The gap follows from the two widths: keys of 100 and a backspace of 238 leave 38. Twelve
    // keys and eleven gaps then take 1618, and a client width of 1695 leaves margins of 38 on each
    // side.
    const int hGap = look.backspaceWidth - 2 * look.keySize; // "退格" spans two keys and a gap
    const int keysWidth = 12 * look.keySize + 11 * hGap;
    const int side = (look.clientWidth - keysWidth) / 2;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(side, side / 2, side, side / 2);
    outer->setSpacing(hGap);

    // Top bar: "当前车牌" [plate] "确定" "退出"
    auto *bar = new QHBoxLayout;
    bar->setSpacing(hGap);
    auto *caption = new QLabel(QStringLiteral("当前车牌"), this);
    caption->setObjectName(QStringLiteral("lbl_carNumber"));
    caption->setFont(PixelFont(look.keyPixels * 2 / 3));
    bar->addWidget(caption);
    edt_carNumber = new QLineEdit(this);
    edt_carNumber->setObjectName(QStringLiteral("edt_carNumber"));
    // The type as large as the box lets it be shown whole.
    QFont plateFont = PixelFont(look.editPixels);
    // Shrinks in steps of 2 until the line height leaves 8 pixels of the box free, or the type is
    // down to about 20 pixels.
    while (plateFont.pixelSize() > 20 && QFontMetrics(plateFont).height() > look.editHeight - 8)
        plateFont.setPixelSize(plateFont.pixelSize() - 2);
    edt_carNumber->setFont(plateFont);
    edt_carNumber->setFixedSize(look.editWidth, look.editHeight);
    edt_carNumber->setReadOnly(!look.editable);
    // showEvent reads this policy to decide whether the box gets the focus.
    if (!look.editable)
        edt_carNumber->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(edt_carNumber);
    bar->addStretch(1);
    btn_ok = new QPushButton(QStringLiteral("确定"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    makeTouchButton(btn_ok, look.keyPixels * 2 / 3, true, QStringLiteral("blue"));
    btn_exit = new QPushButton(QStringLiteral("退出"), this);
    btn_exit->setObjectName(QStringLiteral("btn_exit"));
    makeTouchButton(btn_exit, look.keyPixels * 2 / 3);
    for (QPushButton *b : {btn_ok, btn_exit}) {
        b->setFixedSize(look.backspaceWidth, look.editHeight);
        // Like the keys below, these buttons never take the focus, so an editable box keeps its
        // cursor while they are pressed.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    }
    outer->addLayout(bar);
    outer->addStretch(1);

    // Six rows of twelve keys; the letter rows leave out I and O, which "i" and "o" type.
    const QList<QStringList> rows = {
        SplitKeys(QStringLiteral("0 1 2 3 4 5 6 7 8 9")),
        look.provinceRow2,
        SplitKeys(QStringLiteral("A B C D E F G H J K L M")),
        SplitKeys(QStringLiteral("N P Q R S T U V W X Y Z")),
        look.provinceRow5,
        SplitKeys(QStringLiteral("蒙 青 藏 陕 甘 宁 琼 使 港 澳 o i")),
    };
    auto *keys = new QGridLayout;
    keys->setHorizontalSpacing(hGap);
    keys->setVerticalSpacing(hGap / 2 + 2);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString text = rows[r][c];
            auto *key = new QPushButton(text, this);
            key->setObjectName(QStringLiteral("btn_") + text);
            makeTouchButton(key, look.keyPixels, true);
            key->setFixedSize(look.keySize, look.keySize);
            key->setFocusPolicy(Qt::NoFocus);
            keys->addWidget(key, r, c);
            CharacterKeys.append(key);
            // The caption is captured by value, because the loop's variable is gone by the time of
            // the click.
            connect(key, &QPushButton::clicked, this, [this, text] { KeyClicked(text); });
        }
    }
    btn_backspace = new QPushButton(QStringLiteral("退格"), this);
    btn_backspace->setObjectName(QStringLiteral("btn_backspace"));
    makeTouchButton(btn_backspace, look.keyPixels * 2 / 3, true);
    btn_backspace->setFixedSize(look.backspaceWidth, look.keySize);
    btn_backspace->setFocusPolicy(Qt::NoFocus);
    // The ten digits fill columns 0 to 9 of the first row, which leaves columns 10 and 11 for this
    // key.
    keys->addWidget(btn_backspace, 0, 10, 1, 2);
    outer->addLayout(keys);

    connect(btn_backspace, &QPushButton::clicked, this, &TCarKeyboardBase::BackspaceClicked);
    connect(btn_ok, &QPushButton::clicked, this, &TCarKeyboardBase::OkClicked);
    connect(btn_exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Searches the character keys only: backspace, confirm and exit are not in the list and give
// nullptr, as does an unknown caption. Captions are compared exactly, so "o" finds its key and "O"
// does not.
QPushButton *TCarKeyboardBase::KeyButton(const QString &caption) const
{
    for (QPushButton *key : CharacterKeys)
        if (key->text() == caption)
            return key;
    return nullptr;
}

void TCarKeyboardBase::showEvent(QShowEvent *event)
{
    // A window shown a second time must not carry over the confirmation of the first.
    Confirmed = false;
    TFrmModalBase::showEvent(event);
    if (edt_carNumber->focusPolicy() != Qt::NoFocus)
        edt_carNumber->setFocus();
}

void TCarKeyboardBase::KeyClicked(const QString &caption)
{
    try {
        edt_carNumber->setText(PlateAfterKey(KtTrim(edt_carNumber->text()), caption.toUpper()));
    } catch (...) {
        // a key that fails leaves the plate as it was
    }
}

void TCarKeyboardBase::BackspaceClicked()
{
    try {
        edt_carNumber->setText(PlateAfterBackspace(KtTrim(edt_carNumber->text())));
    } catch (...) {
    }
}

void TCarKeyboardBase::OkClicked()
{
    try {
        const QString plate = KtTrim(edt_carNumber->text());
        if (plate.isEmpty()) {
            ShowAppMessage(this, QStringLiteral("不能为空"));
            return;
        }
        // With ValidatePlate off, any text that is not empty is accepted.
        if (ValidatePlate && !IsValidPlateNo(plate)) {
            ShowAppMessage(this, QStringLiteral("非法车牌号"));
            return;
        }
        // Set before accept(), so that whoever reacts to the closing already finds it true.
        Confirmed = true;
        accept();
    } catch (...) {
        // the window stays open; nothing is confirmed
    }
}

// The false makes the plate box read-only: the operator changes the plate through the keys alone.
TFrmCarKeyboard::TFrmCarKeyboard(QWidget *parent)
    : TCarKeyboardBase(parent, Look{1695, 891, 100, 60, 238, 613, 88, 80, false,
                                    CarKeyboardProvincesRow2(), CarKeyboardProvincesRow5()})
{
    setObjectName(QStringLiteral("FrmCarKeyboard"));
}
