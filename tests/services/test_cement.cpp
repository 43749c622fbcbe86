// Lane B's cement weighing lines and the warehouse of material group "2" on the main back
// office, against the fake back office on loopback.
#include "test_it_fixture.h"

#include "UnitCementCamera.h"

namespace {

class CementEndpoints : public EndpointTest {};

using CementCase = EndpointCase<TVCarWeightInfo>;

// Adapts a routine that takes only the record to the call a case holds, whose text argument it
// ignores. The function pointer is captured by value, so the returned closure stays valid after
// Save() has returned.
std::function<bool(TVCarWeightInfo &, QString &)> Save(bool (*routine)(TVCarWeightInfo &))
{
    return [routine](TVCarWeightInfo &rec, QString &) { return routine(rec); };
}

TEST_F(CementEndpoints, LineLookUp)
{
    // The 11 passed here comes back as "type" in the expected request, and the car number " 车E "
    // goes out trimmed as "code".
    auto isWeigh = [](TVCarWeightInfo &rec, QString &) { return VCarWeightInfo_IsWeigh(rec, 11); };
    const QJsonObject body = J(R"({"pageNum":1,"pageSize":50,"code":"车E","type":11})");
    const QJsonObject before = J(R"({"carNo":" 车E ","printerName":"P1","ticketTime":"t","reprintMark":"补打","stockBillNo":"SB","billRemark":"r"})");
    // The billId of 19 digits arrives as a JSON number and must come out digit for digit: read
    // through a double, 1234567890123456789 would turn into 1234567890123456768. A found line
    // keeps printerName, stockBillNo and billRemark but empties ticketTime and reprintMark. An
    // answer without data leaves the record as it was, blanks around the car number included.
    run(QList<CementCase>{
        {"line found: the line's fields read, the print parameters and stock bill kept", before, isWeigh,
         "api/sys/pur/isWeigh", body,
         R"({"code":0,"data":{"tableCode":"pur_arrival_entry","billId":1234567890123456789,"carFlag":"1","carNo":"车E","grossWeight":"23.45000"}})",
         true, -1, "",
         J(R"({"tableCode":"pur_arrival_entry","billId":"1234567890123456789","carFlag":"1","grossWeight":"23.45000","printerName":"P1","ticketTime":"","reprintMark":"","stockBillNo":"SB","billRemark":"r"})")},
        {"answered without a line", before, isWeigh, "api/sys/pur/isWeigh", body, R"({"code":"0"})", true, 0, "",
         J(R"({"carNo":" 车E ","ticketTime":"t"})")},
        {"refused with code 5", before, isWeigh, "api/sys/pur/isWeigh", body, R"({"code":"5","msg":"无单据"})", false, 5,
         "无单据", {}},
    });
    EXPECT_TRUE(LogTextOf("VCarWeightInfo_isWeigh").contains("无单据"));
}

TEST_F(CementEndpoints, Weighings)
{
    const char *first = R"({"billId":"B1","carNo":"车E","carArriveWeightAmount":"30.5","carArriveNo":"A1","carArriveMachine":"M1","carArriveImage":"a.jpg"})";
    // A first weighing sends the record's filled fields as they are, with pageNum and pageSize
    // added. The purchase and the sales case expect this same body at different paths.
    const QJsonObject firstBody = J(R"({"pageNum":1,"pageSize":50,"billId":"B1","carNo":"车E","carArriveWeightAmount":"30.5","carArriveNo":"A1","carArriveMachine":"M1","carArriveImage":"a.jpg"})");
    // One record serves the purchase and the sales second weighing. The purchase request leaves
    // out stockId, stockName and the page fields, the sales request carries them all.
    const char *second = R"({"entryId":"E1","billId":"B1","carNo":"车E","carLeaveWeightAmount":"12","carLeaveNo":"L1","carLeaveMachine":"M2","carLeaveImage":"b.jpg","stockId":"K1","stockName":"成品库"})";
    // The passage log renames what it takes: carLeaveMachine goes out as deviceNo,
    // carArriveMachine as deviceName and carFlag as entryExitFlag. Weight and number are joined
    // with "-" into carLogRemark, so "2.5" and "A1" give "2.5-A1", and with both missing a lone
    // "-" is left.
    const char *passage = R"({"carLeaveMachine":"M2","carArriveMachine":"M1","carNo":"车F","carDriver":"张","carPhone":"139","carFlag":"1","carArriveWeightAmount":"2.5","carArriveNo":"A1"})";
    // The picture field holds a comma-separated list. " a.jpg , b.jpg " is trimmed at its ends for
    // freeItem0, then split and trimmed again into carDriverImage and carImage. One name leaves
    // carImage empty but present; no name leaves both keys out.
    auto withImages = [&](const char *images) {
        QJsonObject o = J(passage);
        o.insert("carArriveImage", images);
        return o;
    };
    const QJsonObject passageBody = J(R"({"pageNum":1,"pageSize":50,"deviceNo":"M2","deviceName":"M1","carNo":"车F","carDriver":"张","carPhone":"139","carType":"0","entryExitFlag":"1","carLogRemark":"2.5-A1"})");
    auto passageWith = [&](std::initializer_list<std::pair<const char *, const char *>> extra) {
        QJsonObject o = passageBody;
        for (const auto &[k, v] : extra)
            o.insert(k, v);
        return o;
    };
    // The sourceVoucherId 9007199254740993 is 2^53 + 1, the first whole number a double cannot
    // hold, so a detour through one would show as 9007199254740992. The sales case answers
    // "not-taken" there to prove that the sales routine does not read this field. After a refusal
    // netWeight stays empty.
    run(QList<CementCase>{
        {"purchase first weighing", J(first), Save(VCarWeightInfo_PurOnceWeigh), "api/sys/pur/onceWeigh", firstBody,
         R"({"code":"0"})", true, 0, "", {}},
        {"sales first weighing", J(first), Save(VCarWeightInfo_SalFirstWeigh), "api/sys/sal/firstWeigh", firstBody,
         R"({"code":"0","msg":"sales-first-done"})", true, 0, "", {}},
        {"purchase second weighing takes the figures and the source voucher", J(second),
         Save(VCarWeightInfo_PurTwiceWeigh), "api/sys/pur/twiceWeigh",
         J(R"({"entryId":"E1","billId":"B1","carNo":"车E","carLeaveWeightAmount":"12","carLeaveNo":"L1","carLeaveMachine":"M2","carLeaveImage":"b.jpg"})"),
         R"({"code":"0","data":{"grossWeight":"30.5","tareWeight":"12","netWeight":"18.5","sourceVoucherId":9007199254740993,"sourceVoucherEntryId":"VE1","billRemark":"备注"}})",
         true, 0, "",
         J(R"({"grossWeight":"30.5","tareWeight":"12","netWeight":"18.5","sourceVoucherId":"9007199254740993","sourceVoucherEntryId":"VE1","billRemark":"备注"})")},
        {"sales second weighing sends the warehouse", J(second), Save(VCarWeightInfo_SalSecondWeigh),
         "api/sys/sal/secondWeigh",
         J(R"({"pageNum":1,"pageSize":50,"entryId":"E1","billId":"B1","carNo":"车E","carLeaveWeightAmount":"12","carLeaveNo":"L1","carLeaveMachine":"M2","carLeaveImage":"b.jpg","stockId":"K1","stockName":"成品库"})"),
         R"({"code":"0","data":{"netWeight":"18.5","billRemark":"r2","sourceVoucherId":"not-taken"}})", true, 0, "",
         J(R"({"netWeight":"18.5","billRemark":"r2","sourceVoucherId":""})")},
        {"second weighing refused", J(second), Save(VCarWeightInfo_PurTwiceWeigh), "api/sys/pur/twiceWeigh",
         J(R"({"entryId":"E1","billId":"B1","carNo":"车E","carLeaveWeightAmount":"12","carLeaveNo":"L1","carLeaveMachine":"M2","carLeaveImage":"b.jpg"})"),
         R"({"code":"3","msg":"已出库"})", false, -1, "已出库", J(R"({"netWeight":""})")},
        {"passage with two pictures", withImages(" a.jpg , b.jpg "), Save(VCarWeightInfo_SaveCarLog),
         "api/sys/saveBaseCarLog",
         passageWith({{"freeItem0", "a.jpg , b.jpg"}, {"carDriverImage", "a.jpg"}, {"carImage", "b.jpg"}}),
         R"({"code":"0"})", true, 0, "", {}},
        {"passage with one picture", withImages("a.jpg"), Save(VCarWeightInfo_SaveCarLog), "api/sys/saveBaseCarLog",
         passageWith({{"freeItem0", "a.jpg"}, {"carDriverImage", "a.jpg"}, {"carImage", ""}}), R"({"code":"0"})", true, 0,
         "", {}},
        {"passage without pictures or weight",
         J(R"({"carLeaveMachine":"M2","carArriveMachine":"M1","carNo":"车F","carDriver":"张","carPhone":"139","carFlag":"1"})"),
         Save(VCarWeightInfo_SaveCarLog), "api/sys/saveBaseCarLog",
         J(R"({"pageNum":1,"pageSize":50,"deviceNo":"M2","deviceName":"M1","carNo":"车F","carDriver":"张","carPhone":"139","carType":"0","entryExitFlag":"1","freeItem0":"","carLogRemark":"-"})"),
         R"({"code":"0"})", true, 0, "", {}},
    });
    // The sales first weighing has always written under the purchase tag.
    EXPECT_TRUE(LogTextOf("VCarWeightInfo_purOnceWeigh").contains("sales-first-done"));
    EXPECT_TRUE(LogTextOf("VCarWeightInfo_purTwiceWeigh").contains("已出库"));
}

bool Warehouse(TBaseStock &rec, QString &)
{
    return BaseStock_GetMaterialGroupStock(rec);
}

TEST_F(CementEndpoints, WarehouseOfMaterialGroupTwo)
{
    // Group "2" is fixed by the routine: even a record that asks for "9" sends "2", and the record
    // holds "2" afterwards.
    const QJsonObject body = J(R"({"pageNum":1,"pageSize":50,"stockGroup":"2"})");
    // Only the first warehouse of the list is read, K1 and not K2. An empty list counts as a
    // failure although the code is "0", and so does an answer without data, which gets a message
    // of its own.
    run(QList<EndpointCase<TBaseStock>>{
        {"warehouse found", J(R"({"stockGroup":"9"})"), Warehouse, "api/sys/getBaseStockPage", body,
         R"({"code":"0","data":{"list":[{"stockId":"K1","stockNo":"01","stockName":"成品库","stockGroup":"2"},{"stockId":"K2"}]}})",
         true, 0, "", J(R"({"stockId":"K1","stockName":"成品库","stockGroup":"2"})")},
        {"the record's other filter fields narrow the query", J(R"({"stockNo":" 01 ","stockRemark":"主"})"), Warehouse,
         "api/sys/getBaseStockPage", J(R"({"pageNum":1,"pageSize":50,"stockGroup":"2","stockNo":"01","stockRemark":"主"})"),
         R"({"code":"0","data":{"list":[{"stockId":"K1"}]}})", true, 0, "", J(R"({"stockId":"K1"})")},
        {"empty list", {}, Warehouse, "api/sys/getBaseStockPage", body, R"({"code":"0","data":{"list":[]}})", false, -1,
         "", J(R"({"stockId":"","stockGroup":"2"})")},
        {"refused", {}, Warehouse, "api/sys/getBaseStockPage", body, R"({"code":7,"msg":"无权限"})", false, 7, "无权限",
         {}},
        {"accepted without its page", {}, Warehouse, "api/sys/getBaseStockPage", body, R"({"code":"0"})", false, -1,
         "应答缺少对象 data", {}},
    });
    EXPECT_TRUE(LogTextOf("BaseStock_materialGroup").contains("无权限"));
    EXPECT_TRUE(LogTextOf("BaseStock_materialGroup").contains("error_应答缺少对象 data"));
}

} // namespace
