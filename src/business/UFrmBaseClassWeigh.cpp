/*
 * FormShow looks up the shift and assembles the record in newTare, and BtnLeaveClick stores that
 * same record and prints its ticket. The plate and tare must already be in their boxes when
 * FormShow runs, because it copies them out once. A caller tells a stored tare from a closed
 * screen by confirmed, which turns true only after the store has succeeded.
 */
#include "UFrmBaseClassWeigh.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "NumberText.h"
#include "Ticket_Scrap.h"
#include "UFrmMain_publicWeight.h"
#include "UnitPublicWeight_BaseLoadometer.h"

TFrmBaseClassWeigh::TFrmBaseClassWeigh(TFrmMain_publicWeight &main) : TConsoleDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("TFrmBaseClassWeigh"));
    setWindowTitle(QStringLiteral("班次皮重"));
    auto *form = new QFormLayout(this);
    auto text = [&](const char *name, const QString &label, bool readOnly) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(readOnly);
        form->addRow(label, edit);
        return edit;
    };
    edt_carNo = text("edt_carNo", QStringLiteral("车牌号"), true);
    lbl_inputPlate = text("lbl_inputPlate", QString(), true);
    edt_tareWeigh = text("edt_tareWeigh", QStringLiteral("新皮重 "), false);
    edt_BaseClass = text("edt_BaseClass", QStringLiteral(" 班 次 "), true);
    edt_BaseClassWeigh = text("edt_BaseClassWeigh", QString(), true);
    edt_msgBaseClassWeigh = text("edt_msgBaseClassWeigh", QString(), true);
    BtnLeave = new QPushButton(QStringLiteral("确认"), this);
    BtnLeave->setObjectName(QStringLiteral("BtnLeave"));
    BtnClose = new QPushButton(QStringLiteral("关闭"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    // Buttons in a Qt dialog are auto-default unless told otherwise, so Enter in the tare box
    // could press one of them.
    for (QPushButton *b : {BtnLeave, BtnClose}) {
        b->setAutoDefault(false);
        form->addRow(b);
    }
    connect(BtnLeave, &QPushButton::clicked, this, [this] { BtnLeaveClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { reject(); });
}

void TFrmBaseClassWeigh::FormShow()
{
    confirmed = false;
    try {
        newTare = TITBaseClassWeigh();
        // On failure edt_BaseClass is not written, and while it is blank BtnLeaveClick does
        // nothing.
        if (ITBaseClassWeigh_GetClassTime(newTare)) {
            edt_BaseClass->setText(newTare.startDateClass + QStringLiteral(" - ") + newTare.endDateClass);
        } else {
            m_main.Announce(QStringLiteral("查询班次失败"), 0);
            edt_msgBaseClassWeigh->setText(QStringLiteral("查询班次失败,关闭后重新点击"));
        }
        // The tare recorded is the one the console passed; later edits of the box are not taken.
        newTare.carNumber = edt_carNo->text();
        newTare.tareWeigh = edt_tareWeigh->text();
        newTare.loadometerNo = PWLoadometer.loadometerNo;
        newTare.loadometerName = PWLoadometer.loadometerName;
        if (!isVisible()) // closed while the shift was looked up
            return;
        existingTare = TITBaseClassWeigh();
        existingTare.carNumber = edt_carNo->text();
        // This lookup is for display only and blocks nothing. A tare that is blank or not a number
        // counts as 0 and is not shown.
        if (ITBaseClassWeigh_SelectCar(existingTare) && StrToFloatDef(existingTare.tareWeigh, 0) > 0) {
            // With a tare of 15000, a useCount of "0" gives "15000 未使用" and "3" gives "15000 已使用
            // 3次".
            edt_BaseClassWeigh->setText(existingTare.useCount == QLatin1String("0")
                                            ? existingTare.tareWeigh + QStringLiteral(" 未使用")
                                            : existingTare.tareWeigh + QStringLiteral(" 已使用 ")
                                                  + existingTare.useCount + QStringLiteral("次"));
        }
    } catch (...) {
    }
    edt_tareWeigh->setFocus();
}

void TFrmBaseClassWeigh::BtnLeaveClick()
{
    if (KtTrim(edt_BaseClass->text()).isEmpty())
        return;
    // A truck in the exit state is refused here; as the message says, its shift tare is written by
    // the card weighing.
    if (lbl_inputPlate->text().compare(QStringLiteral("出场过磅"), Qt::CaseInsensitive) == 0) {
        edt_msgBaseClassWeigh->setText(QStringLiteral("确定车牌号！该车需要nfc刷卡 过磅自动写入班次皮重"));
        return;
    }
    // The repaint shows the disabled button at once, before the store and print calls hold up the
    // event loop.
    BtnLeave->setEnabled(false);
    BtnLeave->repaint();
    try {
        // If the box is edited from 15000 to 14900 after FormShow, 15000 is still what is stored
        // and printed. When the store is refused, the screen stays open with the reason from
        // newTare.msg.
        if (ITBaseClassWeigh_Add(newTare)) {
            Ticket_PrintShiftTare(QStringLiteral("PrintOut"), QString(), newTare);
            confirmed = true;
            accept();
        } else {
            edt_msgBaseClassWeigh->setText(newTare.msg);
        }
    } catch (...) {
    }
    BtnLeave->setEnabled(true);
    BtnLeave->repaint();
}
