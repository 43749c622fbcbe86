#pragma once
#include "ConsoleDialog.h"
#include "FrozenPaneGrid.h"
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TFrmMain_publicWeight;

// The record list's grid: two fixed rows (keys, headers), two fixed columns (id, number) and one
// fixed footer row stay in place while the weighings scroll. Its class name and the fixed counts
// tell the grid hot keys which rows and columns hold keys, headers and the footer.
class TAdvStringGrid : public FrozenPaneGrid {
    Q_OBJECT
public:
    explicit TAdvStringGrid(QWidget *parent = nullptr);
};

// The station's weighings from the main back office in a 45-column grid: filters, reprint of a
// finished weighing's ticket, a weighing's pictures, and the void of a stale first weighing.
// Made by the console, shown modally and freed on close; holds no data between openings.
class TFrmBaseWeightList_QDX : public TConsoleDialog {
    Q_OBJECT
public:
    explicit TFrmBaseWeightList_QDX(TFrmMain_publicWeight *console, QWidget *parent = nullptr);

    // Columns the code reads by number.
    enum Column {
        colId = 0, colNumber = 1, colButton = 2, colState = 3, colTime = 4, colCarNo = 5, colDriverId = 6,
        colArriveNo = 9,
        colArriveType = 11, colArriveTime = 12, colArriveWeighAmount = 13, colArriveWeighTime = 14,
        colArriveImage = 15, colLeaveTime = 26, colRealQuantity = 29, colLeaveWeighTime = 31, colLeaveImage = 32,
        colTFlag = 36, colTMark = 37, colButton2 = 44, kColumnCount = 45
    };
    static constexpr int kKeyRow = 0, kHeaderRow = 1, kFirstDataRow = 2;

    // 0: both scale-number filters; 1 and 2 keep only the first / second weighing's scale and
    // tick "在场" / "离场" when clearing.
    int Mode = 0;
    QString voidCutOff;        // "yyyy-MM-dd": first weighings dated before it may be voided
    QString serverTime;        // the back office's time at opening
    QString edt_loadometerNo;  // hidden scale number
    QString edt_idHidden;      // hidden ID number

    QDateEdit *DTPorderdate = nullptr, *DTPorderdate2 = nullptr;
    QLineEdit *edt_loadometerName = nullptr, *edt_carNo = nullptr, *edt_arriveNo = nullptr, *edt_nfcUUid = nullptr,
              *edt_externalCode = nullptr, *edt_pageSize = nullptr;
    QComboBox *edt_arriveType = nullptr;
    QCheckBox *ckb1 = nullptr, *ckb2 = nullptr, *ckb_invalid = nullptr;
    QPushButton *BtnCarNo_XG = nullptr, *SBtnSearch = nullptr, *SBtnClear = nullptr, *SBtnExit = nullptr,
                *BtnPrint = nullptr;
    TAdvStringGrid *AdvGrid1 = nullptr;

    // Name of the grid's layout section and hot keys.
    QString GridName() const;
    // Raw text of a cell ("" for none).
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    int FooterRow() const { return AdvGrid1->rowCount() - 1; }
    bool IsDataRow(int row) const { return row >= kFirstDataRow && row < FooterRow(); }

    void FormCreate();
    void FormShow() override;
    void FormClose() override;
    void SBtnSearchClick();
    void SBtnClearClick();
    void SBtnExitClick();
    void BtnCarNo_XGClick();
    void edt_carNoKeyPress();
    void edt_nfcUUidKeyPress();
    void edt_loadometerNameClickBtn() {}
    // Reprint of a row: "PrintOut" from a button, "ExcelOut" from the keys.
    void AdvGrid1ButtonClick(int col, int row);
    bool AdvGrid1CanEditCell(int row, int col) const;
    void AdvGrid1DblClickCell(int row, int col);
    Qt::Alignment AdvGrid1GetAlignment(int row, int col) const;
    // What a cell shows; the cell itself keeps the service's text.
    QString AdvGrid1GetDisplText(int col, int row) const;
    // Extra left border width of a column (the group borders).
    int AdvGrid1GetCellBorder(int col) const;
    void AdvGrid1KeyDown(int row);
    // Ctrl+F1 / Ctrl+F2 / Ctrl+Q outside the grid: the first day 30 days back.
    void SetFirstDayMonthBack();

    // The state word of a row's tFlag and tMark.
    static QString StateText(const QString &tFlag, const QString &tMark);
    // "yyyy-MM-dd HH:mm:ss" shown as "yy-MM-dd HH:mm".
    static QString ShortTime(const QString &raw);
    // A number shown "#.####" (no leading zero, nothing for 0); other texts as they are.
    static QString ShortNumber(const QString &raw);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildGrid();
    void ResetGrid();
    void ReprintRow(int row, const QString &mode);
    void VoidRow(int row);
    TFrmMain_publicWeight *m_console;
    // A query or a void waits for its answer; a second one meanwhile is ignored, so the grid
    // never mixes two answers and a void never writes into rows a query has replaced.
    bool gridBusy = false;
};
