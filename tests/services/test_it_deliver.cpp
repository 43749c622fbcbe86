// Inside weighings, deliveries and ship-weighing lines of the internal-transfer service, against
// the fake back office on loopback.
#include "test_it_fixture.h"

#include "UnitInternalTransfer_WhDeliver.h"
#include "UnitInternalTransfer_WhDeliveryDetails.h"
#include "UnitInternalTransfer_WhInsideWeigh.h"

namespace {

// Calls the service functions for inside trips, deliveries and ship lines, and compares what they
// send with what they leave in the record. Each table row holds the fields of a fresh record, one
// scripted answer and the expected request, result, code, message and fields; run() of the base
// class plays the rows in order and resets the fake office between them. The log checks come after
// a table because they look for text that one of its rows left behind. The unreachable service has
// a test of its own, since run() can only script answers of the fake office.
class ItDeliver : public EndpointTest {};

// ByResult gives a function that returns bool the two-argument shape of EndpointCase::call and
// drops the response text. Rows built on it leave the response column at Ignore, because the text
// run() passes in is still "stale" after the call.
constexpr auto ByIdCard = ByResult<TITWhInsideWeigh, ITWhInsideWeigh_GetByIdCard>;
constexpr auto ByInWeighNo = ByResult<TITWhInsideWeigh, ITWhInsideWeigh_GetByInWeighNo>;
constexpr auto InsideArrive = ByResult<TITWhInsideWeigh, ITWhInsideWeigh_Arrive>;
constexpr auto InsideLeave = ByResult<TITWhInsideWeigh, ITWhInsideWeigh_Leave>;
constexpr auto EditUnload = ByResult<TITWhInsideWeigh, ITWhInsideWeigh_EditUnloadPlace>;

TEST_F(ItDeliver, InsideWeighings)
{
    // Serves both lookups. Unlike the delivery lookups below, this one must not touch the weights:
    // "20.50000" keeps its zeros and the empty net weight stays empty instead of becoming "0".
    const QByteArray trip =
        R"({"code":"0","result":{"list":[{"id":"X1","idCard":"4401","carNo":"车B","InWeighNo":"N1","InGrossWeigh":"20.50000","InNetWeigh":"","Impurities":"0"}]}})";
    // Gross and tare weighings report success with this same text, so a filled msg does not mean
    // failure here; result and code decide that.
    const QString done = "内转称重回写皮重成功";
    // An empty list counts as an answer: result is false but code is 0, and id is cleared. A
    // refusal gives -1 with the service's text, and a blank lookup key gives -1 without any
    // request. Arriving sets Impurities to "0" only once the input has passed: "0.5" becomes "0"
    // in the row that is sent and stays "0.5" in the row that is not. Blank mark2 and loadId2 are
    // left out of the arrival body, while blank goodsId and loadId go as empty strings. The
    // unload-place change sends flag "3" but leaves the record's own "1" alone.
    run(QList<EndpointCase<TITWhInsideWeigh>>{
        {"trip by ID card; weights kept as the service wrote them", J(R"({"idCard":"4401"})"), ByIdCard, "api/inside/list",
         J(R"({"pageNumber":1,"pageSize":100,"idCard":"4401"})"), trip, true, 0, "",
         J(R"({"id":"X1","carNo":"车B","InWeighNo":"N1","InGrossWeigh":"20.50000","InNetWeigh":""})")},
        {"unknown ID card", J(R"({"idCard":"4402","id":"old"})"), ByIdCard, "api/inside/list",
         J(R"({"pageNumber":1,"pageSize":100,"idCard":"4402"})"), R"({"code":"0","result":{"list":[]}})", false, 0, "",
         J(R"({"id":""})")},
        {"lookup by a blank ID card asks nothing", J(R"({"idCard":" ","id":"old"})"), ByIdCard, "", {}, {}, false, -1,
         "", J(R"({"id":""})")},
        {"trip by number", J(R"({"InWeighNo":"N1"})"), ByInWeighNo, "api/inside/list",
         J(R"({"pageNumber":1,"pageSize":100,"inWeighNo":"N1"})"), trip, true, 0, "", J(R"({"idCard":"4401"})")},
        {"lookup refused", J(R"({"InWeighNo":"N1"})"), ByInWeighNo, "api/inside/list",
         J(R"({"pageNumber":1,"pageSize":100,"inWeighNo":"N1"})"), R"({"code":"6","msg":"错误"})", false, -1, "错误", {}},
        {"lookup by a blank number asks nothing", {}, ByInWeighNo, "", {}, {}, false, -1, "", {}},
        {"gross weighing sends impurities 0 and leaves out blank optional keys",
         J(R"({"idCard":"4401","carNo":"车B","InGrossWeigh":"30","Impurities":"0.5","mark2":" ","loadId2":"","goodsName":"煤"})"),
         InsideArrive, "api/inside/arrive_app",
         J(R"({"idCard":"4401","carNo":"车B","inGrossWeigh":"30","impurities":"0","goodsId":"","goodsName":"煤","loadId":"","loadName":""})"),
         R"({"code":"0","result":{"id":"X9","inWeighNo":"N9"}})", true, 0, done,
         J(R"({"id":"X9","InWeighNo":"N9","Impurities":"0"})")},
        {"gross weighing with marks and an unload place",
         J(R"({"idCard":"4401","carNo":"车B","InGrossWeigh":"30","mark2":"m2","loadId2":"U1","loadName2":"卸点","remark":"r"})"),
         InsideArrive, "api/inside/arrive_app",
         J(R"({"idCard":"4401","carNo":"车B","inGrossWeigh":"30","impurities":"0","mark2":"m2","goodsId":"","goodsName":"","loadId":"","loadName":"","loadId2":"U1","loadName2":"卸点","remark":"r"})"),
         R"({"code":"0","result":{"id":"X9","inWeighNo":"N9"}})", true, 0, done, {}},
        {"gross weighing without a plate is not sent", J(R"({"idCard":"4401","Impurities":"0.5"})"), InsideArrive, "", {},
         {}, false, -1, "", J(R"({"Impurities":"0.5"})")},
        {"gross weighing refused", J(R"({"idCard":"4401","carNo":"车B","InGrossWeigh":"30"})"), InsideArrive,
         "api/inside/arrive_app",
         J(R"({"idCard":"4401","carNo":"车B","inGrossWeigh":"30","impurities":"0","goodsId":"","goodsName":"","loadId":"","loadName":""})"),
         R"({"code":"4","msg":"卡未绑定"})", false, -1, "卡未绑定", {}},
        {"tare write-back", J(R"({"id":"X9","InTareWeigh":"10.2","mark":"m"})"), InsideLeave, "api/inside/leave",
         J(R"({"id":"X9","inTareWeigh":"10.2","mark":"m"})"), R"({"code":"0"})", true, 0, done, {}},
        {"tare write-back without a tare is not sent", J(R"({"id":"X9"})"), InsideLeave, "", {}, {}, false, -1, "", {}},
        {"unload place changed", J(R"({"id":"X9","flag":"1","loadId2":"U2","loadName2":"新卸点"})"), EditUnload,
         "api/inside/edit_app", J(R"({"id":"X9","flag":"3","loadId2":"U2","loadName2":"新卸点"})"), R"({"code":"0"})", true,
         0, "修改卸载地成功", J(R"({"flag":"1"})")},
        {"unload place change refused", J(R"({"id":"X9"})"), EditUnload, "api/inside/edit_app",
         J(R"({"id":"X9","flag":"3","loadId2":"","loadName2":""})"), R"({"code":"1","msg":"已完成"})", false, -1, "已完成",
         {}},
    });
    // The refusal has to reach the log of the routine as well as rec.msg.
    EXPECT_TRUE(LogTextOf("ITWhInsideWeigh_arrive").contains("卡未绑定"));
    // Only the answer spells the key with a capital I, as requests send inWeighNo, so a match
    // shows that the answer itself was logged.
    EXPECT_TRUE(LogTextOf("ITWhInsideWeigh_idCard").contains(R"("InWeighNo":"N1")"));
}

constexpr auto DeliverById = ByResult<TITWhDeliver, ITWhDeliver_GetById>;
constexpr auto DeliverByNo = ByResult<TITWhDeliver, ITWhDeliver_GetByDeliverNo>;
// This function returns nothing, so ByResponse takes a non-empty response text as "found". In its
// rows a true result therefore goes with Response::Answer and a false one with Response::Empty.
constexpr auto OpenByCar = ByResponse<TITWhDeliver, ITWhDeliver_GetOpenByCarNumber>;

TEST_F(ItDeliver, Deliveries)
{
    // The id is a bare number of 19 digits, beyond the 2^53 up to which a double holds every
    // integer, so reading it as a double would change its last digits. The weights cover the forms
    // to be normalised: "12.50000" becomes "12.5", the number 3 becomes "3", and the empty
    // Impurities and the absent weigh both become "0".
    const QByteArray delivery =
        R"({"code":"0","result":{"list":[{"id":1234567890123456789,"deliverNo":"N1","carNumber":"车C","grossWeight":"12.50000","tareWeight":3,"Impurities":"","flag":"2","supplierName":"供方"}]}})";
    // Open deliveries are asked for by a flag range from "0" to "3"; the scripted delivery has
    // flag "2" and so lies inside it.
    const QJsonObject openBody = J(R"({"pageNumber":1,"pageSize":100,"carNumber":"车C","flagStart":"0","flagEnd":"3"})");
    // The lookups by number and by plate clear id when they find nothing or are not sent, so an
    // old id cannot pass for a match. Other fields stay: supplierName is still "keep" after an
    // empty list. Code tells the two kinds of nothing apart, 0 for an empty list and -1 for a list
    // whose entry cannot be read.
    run(QList<EndpointCase<TITWhDeliver>>{
        {"by id: weights re-formatted", J(R"({"id":"1234567890123456789"})"), DeliverById, "api/deliver/list",
         J(R"({"pageNumber":1,"pageSize":100,"id":"1234567890123456789"})"), delivery, true, 0, "",
         J(R"({"id":"1234567890123456789","deliverNo":"N1","grossWeight":"12.5","tareWeight":"3","Impurities":"0","weigh":"0","flag":"2"})")},
        {"by id refused", J(R"({"id":"D1"})"), DeliverById, "api/deliver/list",
         J(R"({"pageNumber":1,"pageSize":100,"id":"D1"})"), R"({"code":"3","msg":"无此单"})", false, -1, "无此单", {}},
        {"by a blank id asks nothing", J(R"({"id":" ","deliverNo":"keep"})"), DeliverById, "", {}, {}, false, -1, "",
         J(R"({"deliverNo":"keep"})")},
        {"by number", J(R"({"deliverNo":"N1","id":"old"})"), DeliverByNo, "api/deliver/list",
         J(R"({"pageNumber":1,"pageSize":100,"deliverNo":"N1"})"), delivery, true, 0, "",
         J(R"({"id":"1234567890123456789"})")},
        {"by number, none", J(R"({"deliverNo":"N2","id":"old"})"), DeliverByNo, "api/deliver/list",
         J(R"({"pageNumber":1,"pageSize":100,"deliverNo":"N2"})"), R"({"code":"0","result":{"list":[]}})", false, 0, "",
         J(R"({"id":""})")},
        {"by a blank number asks nothing", J(R"({"deliverNo":"","id":"old"})"), DeliverByNo, "", {}, {}, false, -1, "",
         J(R"({"id":""})")},
        {"open delivery of a plate", J(R"({"carNumber":"车C"})"), OpenByCar, "api/deliver/list", openBody, delivery, true,
         0, "", J(R"({"id":"1234567890123456789","supplierName":"供方"})"), Response::Answer},
        {"no open delivery: other fields kept", J(R"({"carNumber":"车C","id":"old","supplierName":"keep"})"), OpenByCar,
         "api/deliver/list", openBody, R"({"code":"0","result":{"list":[]}})", false, 0, "",
         J(R"({"id":"","supplierName":"keep"})"), Response::Empty},
        {"open delivery refused", J(R"({"carNumber":"车C"})"), OpenByCar, "api/deliver/list", openBody,
         R"({"code":"500","msg":"服务错误"})", false, -1, "服务错误", {}, Response::Empty},
        {"open delivery of a blank plate asks nothing", J(R"({"carNumber":"  ","id":"old"})"), OpenByCar, "", {}, {},
         false, -1, "", J(R"({"id":""})"), Response::Empty},
        // A record that is no object is not read as an empty delivery of this plate.
        {"open delivery whose record is no object reads nothing", J(R"({"carNumber":"车C","supplierName":"keep"})"),
         OpenByCar, "api/deliver/list", openBody, R"({"code":"0","result":{"list":["D7"]}})", false, -1, "",
         J(R"({"id":"","supplierName":"keep","flag":""})"), Response::Empty},
    });
    EXPECT_TRUE(LogTextOf("ITWhDeliver_carNumber").contains("服务错误"));
    // The row with the unreadable record expects an empty msg, so the log is where the reason has
    // to show up.
    EXPECT_TRUE(LogTextOf("ITWhDeliver_carNumber").contains("应答记录无法读取"));
}

TEST_F(ItDeliver, OpenDeliveryAgainstAnUnreachableService)
{
    // Must come after SetUp, which has already pointed the service at the fake office. Nothing
    // listens on the chosen port, so the call fails while connecting and not through an answer.
    ITBaseUrl = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
    TITWhDeliver rec;
    rec.carNumber = QStringLiteral("车C");
    // Starts non-empty so that the last check proves the call clears the text, and does not just
    // leave it alone.
    QString response = "stale";
    ITWhDeliver_GetOpenByCarNumber(rec, response);
    EXPECT_EQ(rec.code, -1);
    // The wording comes from the failed connection, so only its presence is checked.
    EXPECT_FALSE(rec.msg.isEmpty());
    EXPECT_TRUE(response.isEmpty());
}

// The two weighings answer by their result, the two line lookups below through their response
// text.
constexpr auto InShip = ByResult<TITWhDeliveryDetails, ITWhDeliveryDetails_InShipWeight>;
constexpr auto OutShip = ByResult<TITWhDeliveryDetails, ITWhDeliveryDetails_OutShipWeight>;
constexpr auto LineById = ByResponse<TITWhDeliveryDetails, ITWhDeliveryDetails_GetById>;
constexpr auto LineByIdCard = ByResponse<TITWhDeliveryDetails, ITWhDeliveryDetails_GetByIdCard>;

TEST_F(ItDeliver, ShipWeighingLines)
{
    // The spelling is part of the check: run() scripts the answer on exactly this path and
    // compares the path of the request with it.
    const QString path = "api/delicer/detail/list";
    // Here result is the array itself, not an object with a list inside as in the delivery
    // answers. The line has no deliverNo or shipNo, which lets a row show that fields absent from
    // the answer keep their old values.
    const QByteArray line =
        R"({"code":"0","result":[{"id":"S1","carNo":"车D","deliverId":"D1","grossWeight":"","netWeigh":"17.000","idCard":"C1","planStartDate":"2024-03-05 08:00:00"}]})";
    // Times are cut to whole seconds in both directions: "08:00:00.000" is stored as "08:00:00"
    // after the gross weighing and sent that way with the tare. The gross body carries placeId
    // only when it is filled, while the tare body sends blank placeId and placeName as empty
    // strings; a blank mark is left out of the gross body. The gross weighing clears the old id
    // even when nothing is sent, so an id found afterwards comes from this weighing.
    run(QList<EndpointCase<TITWhDeliveryDetails>>{
        {"gross weighing of a ship's load",
         J(R"({"idCard":"C1","deliverId":"D1","carNo":"车D","grossWeight":"30","consignorId":"K1","goodsName":"矿","mark":" ","placeId":"P1","id":"old"})"),
         InShip, "api/weigh/inShipWeight",
         J(R"({"idCard":"C1","deliverId":"D1","consignorId":"K1","consignorName":"","goodsId":"","goodsName":"矿","carNo":"车D","grossWeight":"30","placeId":"P1"})"),
         R"({"code":"0","result":{"id":"S1","planStartDate":"2024-03-05 08:00:00.000"}})", true, 0, "",
         J(R"({"id":"S1","planStartDate":"2024-03-05 08:00:00"})")},
        // The service has recorded the load: the weighing stands though its line could not be read.
        {"gross weighing accepted without its line", J(R"({"idCard":"C1","deliverId":"D1","id":"old"})"), InShip,
         "api/weigh/inShipWeight",
         J(R"({"idCard":"C1","deliverId":"D1","consignorId":"","consignorName":"","goodsId":"","goodsName":"","carNo":"","grossWeight":""})"),
         R"({"code":"0"})", true, 0, "应答缺少对象 result", J(R"({"id":""})")},
        {"gross weighing without an ID card is not sent", J(R"({"deliverId":"D1","carNo":"车D","id":"old"})"), InShip, "",
         {}, {}, false, -1, "", J(R"({"id":""})")},
        {"gross weighing refused", J(R"({"idCard":"C1","deliverId":"D1"})"), InShip, "api/weigh/inShipWeight",
         J(R"({"idCard":"C1","deliverId":"D1","consignorId":"","consignorName":"","goodsId":"","goodsName":"","carNo":"","grossWeight":""})"),
         R"({"code":"2","msg":"重复"})", false, -1, "重复", {}},
        {"tare weighing", J(R"({"deliverId":"D1","carNo":"车D","planStartDate":"2024-03-05 08:00:00.000","tareWeight":"12","mark":"m"})"),
         OutShip, "api/weigh/outShipWeight",
         J(R"({"deliverId":"D1","planStartDate":"2024-03-05 08:00:00","carNo":"车D","tareWeight":"12","placeId":"","placeName":"","mark":"m"})"),
         R"({"code":"0"})", true, 0, "", {}},
        {"tare weighing refused", J(R"({"deliverId":"D1","carNo":"车D"})"), OutShip, "api/weigh/outShipWeight",
         J(R"({"deliverId":"D1","planStartDate":"","carNo":"车D","tareWeight":"","placeId":"","placeName":""})"),
         R"({"code":"7","msg":"未过重磅"})", false, -1, "未过重磅", {}},
        {"tare weighing without a plate is not sent", J(R"({"deliverId":"D1"})"), OutShip, "", {}, {}, false, -1, "", {}},
        {"line by id: weights re-formatted", J(R"({"id":"S1"})"), LineById, path,
         J(R"({"pageNumber":1,"pageSize":100,"id":"S1"})"), line, true, 0, "",
         J(R"({"carNo":"车D","grossWeight":"0","netWeigh":"17","tareWeight":"0","idCard":"C1"})"), Response::Answer},
        {"line by id, none", J(R"({"id":"S2"})"), LineById, path, J(R"({"pageNumber":1,"pageSize":100,"id":"S2"})"),
         R"({"code":"0","result":[]})", false, 0, "", {}, Response::Empty},
        {"line by ID card", J(R"({"idCard":"C1","id":"old","deliverNo":"kept","shipNo":"kept"})"), LineByIdCard, path,
         J(R"({"pageNumber":1,"pageSize":100,"idCard":"C1"})"), line, true, 0, "",
         J(R"({"id":"S1","deliverNo":"kept","shipNo":"kept"})"), Response::Answer},
        {"line by ID card refused", J(R"({"idCard":"C1","id":"old"})"), LineByIdCard, path,
         J(R"({"pageNumber":1,"pageSize":100,"idCard":"C1"})"), R"({"code":"1","msg":"no"})", false, -1, "no",
         J(R"({"id":""})"), Response::Empty},
        {"line by a blank ID card asks nothing", J(R"({"idCard":" "})"), LineByIdCard, "", {}, {}, false, -1, "", {},
         Response::Empty},
    });
    EXPECT_TRUE(LogTextOf("FailLog").contains("未过重磅"));
    // None of the scripted gross-weighing answers contains idCard, so this text can only come from
    // the logged request.
    EXPECT_TRUE(LogTextOf("ITWhDeliveryDetails_inShipWeight").contains(R"("idCard":"C1")"));
    // The accepted weighing without its line returns true with code 0; besides msg, this entry is
    // the trace that the line is missing.
    EXPECT_TRUE(LogTextOf("ITWhDeliveryDetails").contains("应答缺少对象 result"));
}

} // namespace
