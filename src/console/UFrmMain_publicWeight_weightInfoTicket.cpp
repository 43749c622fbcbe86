// The weight-info ticket step: a cement weighing line prints its loading, unloading,
// purchase-inbound or sales-outbound ticket, chosen by its table code and step.
#include "UFrmMain_publicWeight.h"

#include "MessagePump.h"
#include "NumberText.h"
#include "Ticket_CementCamera.h"
#include "UnitCementCamera_stk.h"

using Console::SameText;

// Works on its own copy of the line, so the printer, time and bill number filled in here do not
// reach the caller's record. True means the ticket function reported success, or the line is a
// base_car_log one, which needs no ticket.
bool TFrmMain_publicWeight::PrintWeightInfoTicket(const TVCarWeightInfo *record, bool reprint, QString *failure)
{
    // This early return shows no panel and leaves failure unwritten, so a caller can get false
    // with no reason text.
    if (!record || KtTrim(record->carArriveNo).isEmpty())
        return false;
    TVCarWeightInfo rec = *record;
    rec.printTitle = KtTrim(printCompany);
    rec.printMode = printToExcel ? QStringLiteral("ExcelOut") : QStringLiteral("PrintOut");
    msgPanel->setText(reprint ? QStringLiteral("正在补打,请稍等...") : QStringLiteral("正在打印,请稍等..."));
    msgPanel->show();
    msgPanel->raise();
    // Painted at once, because the printing below runs before control returns to the event loop.
    msgPanel->repaint();
    // Holds rec by reference, so it reads msg as it stands when called, not as it was here.
    auto failed = [this, &rec, failure] {
        if (failure)
            *failure = KtTrim(rec.msg);
        msgPanel->setText(QStringLiteral("打印失败"));
        msgPanel->repaint();
    };

    bool result = false;
    try {
        const bool sale = SameText(rec.tableCode, QStringLiteral("sal_order_entry"));
        const bool purchase = SameText(rec.tableCode, QStringLiteral("pur_arrival_entry"));
        if (sale || purchase) {
            // A carFlag that is empty or not a number counts as 0. Steps below 2 match neither
            // branch, so "1" prints nothing and ends as a failure.
            const int step = StrToIntDef(KtTrim(rec.carFlag), 0);
            if (reprint)
                rec.reprintMark = QStringLiteral("补打");
            if (step == 2) {
                rec.printerName = inputPrinter;
                rec.ticketTime = rec.carArriveWeightTime;
                result = sale ? Ticket_PrintLoad(rec) : Ticket_PrintUnload(rec);
            } else if (step >= 3) {
                rec.printerName = outputPrinter;
                rec.ticketTime = rec.carLeaveWeightTime;
                if (sale) {
                    TStkOutSale document;
                    document.sourceVoucherId = rec.billId;
                    // When no document is found, stockBillNo keeps what the line carried and the
                    // ticket is still printed.
                    if (StkOutSale_GetBySourceVoucherId(document))
                        rec.stockBillNo = document.billNo;
                    result = Ticket_PrintSaleOut(rec);
                } else {
                    // A ship's load has no stock-in document of the station's.
                    if (rec.shipFlag == QLatin1String("0")) {
                        TStkInPurchase document;
                        document.arrivalBillNo = rec.billNo;
                        if (StkInPurchase_GetByArrivalBillNo(document))
                            rec.stockBillNo = document.billNo;
                    }
                    result = Ticket_PrintPurchaseIn(rec);
                }
            }
            if (!result)
                failed();
            msgPanel->hide();
            return result;
        }
        if (SameText(rec.tableCode, QStringLiteral("base_car_log"))) {
            msgPanel->hide();
            return true;
        }
    } catch (...) {
        result = false;
    }
    // Reached after an exception or with a table code handled nowhere above; the wait keeps the
    // failure text visible before the panel goes.
    failed();
    PumpWait(500);
    msgPanel->hide();
    return false;
}
