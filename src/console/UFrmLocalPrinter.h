#pragma once
#include <QString>

#include "UFrmDialogKit.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

// Picks the printer of a ticket printer setting from the printers installed on this computer
// ("选择本地打印机"). The caller sets PrinterName to the current setting, runs exec(), reads
// Confirmed and PrinterName (empty: the default printer) and deletes the window.
class TFrmLocalPrinter : public TFrmModalBase
{
    Q_OBJECT
public:
    explicit TFrmLocalPrinter(QWidget *parent = nullptr);

    // In: the current setting. Out: the chosen queue's own name (empty: the default printer).
    QString PrinterName;
    bool Confirmed = false;

    // Columns of the grid; column 8 holds the tick of the chosen printer.
    enum Column { colOrd, colNo, colCode, colName, colSort, colNote, colGrant, colStart, colChosen, colCount };
    static QString TickText() { return QStringLiteral("√"); }

    QTableWidget *AdvGrid1 = nullptr;
    QPushButton *btn1 = nullptr;         // "确认并保存"
    QPushButton *btnDefault = nullptr;   // "默认设置"
    QPushButton *btn2 = nullptr;         // "取消(ESC)"
    QWidget *sidePanel = nullptr;        // hidden: Insert, Delete, Up, Down for the grid
    QPushButton *SpeedButton1 = nullptr; // "Insert插入"
    QPushButton *SpeedButton2 = nullptr; // "Del删除"
    QPushButton *BtnUp = nullptr;        // "向上"
    QPushButton *BtnDown = nullptr;      // "向下"
    QCheckBox *ckb_printImage = nullptr; // "打印图片" (kept for the layout only)
    QLabel *lbl_status = nullptr;

    void btn1Click();
    void btnDefaultClick();
    void btn2Click();
    void AdvGrid1DblClickCell(int row, int column);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillPrinters();
    // The installed queue's own name of a row (the grid shows it trimmed).
    QString QueueName(int row) const;
    void SendGridKey(int key);
};
