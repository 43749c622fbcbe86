// Stock documents of finished cement weighings on the main back office, against the fake back
// office on loopback.
#include "test_it_fixture.h"

#include "UnitCementCamera_stk.h"

namespace {

class StockEndpoints : public EndpointTest {};

// A finished weighing with every field a stock document takes.
const char *kWeighing = R"({
    "billId":"SO1","billNo":"AR1","tissueId":"T1","tissueName":"公司","carLeaveWeightTime":"2024-03-05 10:20:30",
    "billRemark":"备注","stockId":"K1","stockName":"成品库","partnerId":"P1","partnerName":"客户",
    "settlePartnerId":"SP1","settlePartnerName":"结算方","netWeight":" 12.34567 ","basePrice":"100","taxPrice":"abc",
    "taxRate":"13","materialId":"M1","materialNo":"01","materialName":"水泥","materialSpec":"P.O42.5","unitName":"吨",
    "sourceVoucherId":"SV1","sourceVoucherEntryId":"SVE1","areaId":"A1","areaName":"东区","projectId":"PR1",
    "projectName":"工程"})";

// Read against kWeighing: billNo travels as arrivalBillNo, the leave time is cut to its date, and
// netWeight is trimmed to 12.34567. totalMoney is that weight times basePrice, 12.34567 x 100 =
// 1234.567. taxPrice "abc" is passed on as text, with "0" for the tax amounts. The one weighing
// gives one entry, whose quantity and money equal the totals.
const char *kPurchaseBody = R"({
    "sourceVoucherId":"SV1","arrivalBillNo":"AR1","tissueId":"T1","tissueName":"公司","billDate":"2024-03-05",
    "billRemark":"备注","isFlag":"1","stockId":"K1","stockName":"成品库","partnerId":"P1","partnerName":"客户",
    "settlePartnerId":"SP1","settlePartnerName":"结算方","totalQuantity":"12.34567","totalMoney":"1234.567",
    "totalTaxMoney":"0",
    "stkInPurchaseEntrySaveFormList":[{"entrySourceVoucherEntryId":"SVE1","tissueId":"T1","stockId":"K1",
        "stockName":"成品库","materialId":"M1","materialNo":"01","materialName":"水泥","materialSpec":"P.O42.5",
        "unitName":"吨","basePrice":"100","taxRate":"13","taxPrice":"abc","baseQuantity":"12.34567",
        "baseMoney":"1234.567","taxMoney":"0"}]})";

// Here sourceVoucherId comes from the weighing's billId, SO1, where the purchase takes the
// weighing's own sourceVoucherId, SV1. The sale adds area and project, and its entry has no source
// voucher entry.
const char *kSaleBody = R"({
    "sourceVoucherId":"SO1","tissueId":"T1","tissueName":"公司","billDate":"2024-03-05",
    "billRemark":"备注","isFlag":"1","areaId":"A1","areaName":"东区","projectId":"PR1","projectName":"工程",
    "stockId":"K1","stockName":"成品库","partnerId":"P1","partnerName":"客户",
    "settlePartnerId":"SP1","settlePartnerName":"结算方","totalQuantity":"12.34567","totalMoney":"1234.567",
    "totalTaxMoney":"0",
    "outSaleEntrySaveFormList":[{"tissueId":"T1","stockId":"K1",
        "stockName":"成品库","materialId":"M1","materialNo":"01","materialName":"水泥","materialSpec":"P.O42.5",
        "unitName":"吨","basePrice":"100","taxRate":"13","taxPrice":"abc","baseQuantity":"12.34567",
        "baseMoney":"1234.567","taxMoney":"0"}]})";

// Fits a routine that takes only the record to the two-argument call the case table wants. The
// function pointer is captured by value, so the result stays valid after Save returns.
std::function<bool(TVCarWeightInfo &, QString &)> Save(bool (*routine)(TVCarWeightInfo &))
{
    return [routine](TVCarWeightInfo &rec, QString &) { return routine(rec); };
}

TEST_F(StockEndpoints, SavesFromAWeighing)
{
    QJsonObject noLeaveTime = J(kWeighing);
    noLeaveTime.insert("carLeaveWeightTime", "");
    // An empty leave time has to give an empty billDate, not today's date, so input and expected
    // body change together.
    QJsonObject purchaseNoDate = J(kPurchaseBody);
    purchaseNoDate.insert("billDate", "");
    // In the last row the record's netWeight still has its spaces: trimming applies to the body,
    // not to the record. A refused save gives status -1, not the service's code, here "1".
    run(QList<EndpointCase<TVCarWeightInfo>>{
        {"purchase stock-in", J(kWeighing), Save(StkInPurchase_SaveFromWeighing), "api/sys/stk/saveStkInPurchase",
         J(kPurchaseBody), R"({"code":"0"})", true, 0, "", {}},
        {"purchase stock-in without a leave time", noLeaveTime, Save(StkInPurchase_SaveFromWeighing),
         "api/sys/stk/saveStkInPurchase", purchaseNoDate, R"({"code":"0"})", true, 0, "", {}},
        {"sales stock-out", J(kWeighing), Save(StkOutSale_SaveFromWeighing), "api/sys/stk/saveStkOutSale", J(kSaleBody),
         R"({"code":"0"})", true, 0, "", {}},
        {"save refused", J(kWeighing), Save(StkOutSale_SaveFromWeighing), "api/sys/stk/saveStkOutSale", J(kSaleBody),
         R"({"code":"1","msg":"重复入库"})", false, -1, "重复入库", J(R"({"netWeight":" 12.34567 "})")},
    });
    // kWeighing holds SV1 under sourceVoucherId, so this text can only stem from the sale body
    // that was sent.
    EXPECT_TRUE(LogTextOf("VCarWeightInfo_saveStkOutSale").contains(R"("sourceVoucherId":"SO1")"));
}

// The second parameter is there only to match the case table; the result of the look-up lands in
// doc.
bool Purchase(TStkInPurchase &doc, QString &)
{
    return StkInPurchase_GetByArrivalBillNo(doc);
}
bool Sale(TStkOutSale &doc, QString &)
{
    return StkOutSale_GetBySourceVoucherId(doc);
}

TEST_F(StockEndpoints, LookUps)
{
    // A found document is read from the list into the record as a whole: the key it was asked
    // with, arrivalBillNo, is absent from the answer and so ends up empty, while the 19-digit
    // billId and the text 1234.5670 stay exact. With no document the record keeps its key and gets
    // status -1. A refusal puts the service's code, 500, into status, unlike the saves above.
    run(QList<EndpointCase<TStkInPurchase>>{
        {"purchase document found; billNo narrows the query", J(R"({"arrivalBillNo":" AR1 ","billNo":"B1"})"), Purchase,
         "api/sys/stk/getStkInPurchasePage", J(R"({"pageNum":1,"pageSize":50,"arrivalBillNo":"AR1","billNo":"B1"})"),
         R"({"code":"0","data":{"list":[{"billNo":"CGRK001","billId":1234567890123456789,"cancleStatus":"0","startDate":"2024-03-01","totalMoney":"1234.5670"}]}})",
         true, 0, "",
         J(R"({"billNo":"CGRK001","billId":"1234567890123456789","cancleStatus":"0","startDate":"2024-03-01","totalMoney":"1234.5670","arrivalBillNo":""})")},
        {"no purchase document yet", J(R"({"arrivalBillNo":"AR1"})"), Purchase, "api/sys/stk/getStkInPurchasePage",
         J(R"({"pageNum":1,"pageSize":50,"arrivalBillNo":"AR1"})"), R"({"code":"0","data":{"list":[]}})", false, -1, "",
         J(R"({"arrivalBillNo":"AR1"})")},
        {"refused with 500", J(R"({"arrivalBillNo":"AR1"})"), Purchase, "api/sys/stk/getStkInPurchasePage",
         J(R"({"pageNum":1,"pageSize":50,"arrivalBillNo":"AR1"})"), R"({"code":"500","msg":"服务错误"})", false, 500,
         "服务错误", {}},
        {"without an arrival number nothing is asked", J(R"({"billNo":"B1"})"), Purchase, "", {}, {}, false, -1, "", {}},
        // Unlike the warehouse lookup, an accepted answer without a page is no document, not an error.
        {"accepted without a page", J(R"({"arrivalBillNo":"AR2"})"), Purchase, "api/sys/stk/getStkInPurchasePage",
         J(R"({"pageNum":1,"pageSize":50,"arrivalBillNo":"AR2"})"), R"({"code":"0"})", false, -1, "",
         J(R"({"arrivalBillNo":"AR2"})")},
    });
    // The key here is sourceVoucherId; a billId without it sends no request.
    run(QList<EndpointCase<TStkOutSale>>{
        {"sales document found", J(R"({"sourceVoucherId":"SO1"})"), Sale, "api/sys/stk/getStkOutSalePage",
         J(R"({"pageNum":1,"pageSize":50,"sourceVoucherId":"SO1"})"),
         R"({"code":"0","data":{"list":[{"billNo":"XSCK001","projectName":"工程","freeItem5":"x"}]}})", true, 0, "",
         J(R"({"billNo":"XSCK001","projectName":"工程","freeItem5":"x","sourceVoucherId":""})")},
        {"without a source voucher nothing is asked", J(R"({"billId":"X"})"), Sale, "", {}, {}, false, -1, "", {}},
    });
    EXPECT_TRUE(LogTextOf("StkInPurchase_arrivalBillNo").contains("CGRK001"));
    // The table above includes a refusal and an answer without a page, and neither may write an
    // "error_" entry under this name.
    EXPECT_FALSE(LogTextOf("StkInPurchase_arrivalBillNo").contains("error_"));
}

} // namespace
