// Phase-1 ship scrap by card through lane A's business weighing: the gross (one pass with a shift
// tare) and the tare, with the ship-weighing lines of the internal-transfer service on loopback.
#include "BusinessStation.h"

namespace {

// The camera, the open weighing and the service's lines all use this plate, so in the tare cases
// the rows belong to the truck on the scale.
const QString kPlate = QStringLiteral("闽A12345");
const QString kCard = QStringLiteral("AB12CD34");

// Builds a delivery list with a single row in which only the flag varies. With "1" the ship can be
// weighed; with "4" the weighing is refused with a text that names the ship from carNumber. The
// consignor name set here is expected again on the gross line.
FakeReply Delivery(const QString &flag)
{
    return BusinessStation::itList(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("D1")},
                                                          {QStringLiteral("deliverNo"), QStringLiteral("FH1")},
                                                          {QStringLiteral("carNumber"), QStringLiteral("船8")},
                                                          {QStringLiteral("consignorId"), QStringLiteral("K1")},
                                                          {QStringLiteral("consignorName"), QStringLiteral("甲厂")},
                                                          {QStringLiteral("flag"), flag}}});
}

// The lines sit directly under result as an array. An empty array is still a successful answer,
// meaning the card has no line yet, and must stay distinct from a failed lookup.
FakeReply Lines(const QJsonArray &lines)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("code"), QStringLiteral("0")}, {QStringLiteral("result"), lines}});
}

// Each row weighs 30.5 t on a fresh station and differs only in shift tare, use count and delivery
// flag. A shift tare of 14.2 completes the load in one pass (tFlag "2", ticket Ship); a tare of
// "0" leaves a gross only (tFlag "1", ticket ShipGross).
TEST(CardShip, GrossTable)
{
    struct Case {
        const char *name;
        // useCount is the number of uses before this weighing: "2" makes the message say 已3次 and
        // ask for a new tare after unloading.
        QString shiftTare, useCount, deliveryFlag;
        // An empty tFlag marks a row that must be refused, and the checks below branch on it.
        QString tFlag, ticket, msg;
    } cases[] = {
        {"one pass", "14.2", "1", "1", "2", "Ship", "船过磅成功且已打印,请拿小票后下磅"},
        {"one pass, shift tare used twice before", "14.2", "2", "1", "2", "Ship",
         "船过磅成功且已打印,请收货后空车过皮重(已3次)"},
        {"gross only", "0", "0", "1", "1", "ShipGross", "船毛重成功且已打印,请拿小票后下磅"},
        {"delivery closed", "14.2", "1", "4", "", "", "船8已完成 不能再过磅"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        ASSERT_TRUE(s.truckOn(kPlate, 30500));
        // Called without a record, so no open weighing is found and the lane takes the
        // first-weighing path, which ends in saveBaseWeight.
        s.openWeighing();
        s.saves();
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        s.it.reply(QStringLiteral("api/class/weigh/select_car"),
                   BusinessStation::itAnswer(QJsonObject{{QStringLiteral("id"), QStringLiteral("T1")},
                                                         {QStringLiteral("tareWeigh"), c.shiftTare},
                                                         {QStringLiteral("useCount"), c.useCount}}));
        s.it.reply(QStringLiteral("api/deliver/list"), Delivery(c.deliveryFlag));
        // The id answered here must come back as externalCode in the office update checked below;
        // that ties the office's weighing to the service's line.
        s.it.reply(QStringLiteral("api/weigh/inShipWeight"),
                   BusinessStation::itAnswer(QJsonObject{{QStringLiteral("id"), QStringLiteral("SL1")}}));
        s.it.reply(QStringLiteral("api/nfc/update"), FakeReply::json(R"({"code":"0"})"));
        const TITNFCMaterial card = PhaseOneCard(QStringLiteral("1"));
        const bool result = w.WeighLaneABusiness(QString(), kCard, QStringLiteral("UU1"), QStringLiteral("0"), &card, true);
        EXPECT_EQ(w.edt_msg->text(), c.msg);
        EXPECT_EQ(result, !c.tFlag.isEmpty());
        if (c.tFlag.isEmpty()) {
            // A closed delivery has to be noticed before anything is written, in the office as
            // well as in the transfer service.
            EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 0);
            EXPECT_EQ(s.it.count(QStringLiteral("api/weigh/inShipWeight")), 0);
            // Needed because the checks below take the first request and the first ticket, and a
            // refused row has neither.
            continue;
        }
        const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/saveBaseWeight"));
        EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QStringLiteral("15船评铁"));
        EXPECT_EQ(saved.value(QStringLiteral("tFlag")).toString(), c.tFlag);
        const QJsonObject line = s.it.requestsTo(QStringLiteral("api/weigh/inShipWeight")).first().json();
        EXPECT_EQ(line.value(QStringLiteral("idCard")).toString(), QStringLiteral("UU1"));
        // The scale is set in kilograms and the line carries tonnes as text: 30500 becomes "30.5",
        // without trailing zeros.
        EXPECT_EQ(line.value(QStringLiteral("grossWeight")).toString(), QStringLiteral("30.5"));
        EXPECT_EQ(line.value(QStringLiteral("consignorName")).toString(), QStringLiteral("甲厂"));
        const bool onePass = c.tFlag == QLatin1String("2");
        // A complete load names its unload place on the gross line. For a gross only, a missing
        // key and an empty text both pass, since toString() gives an empty string for either.
        EXPECT_EQ(line.value(QStringLiteral("placeId")).toString(), onePass ? QStringLiteral("P1") : QString());
        EXPECT_EQ(s.it.count(QStringLiteral("api/nfc/update")), onePass ? 1 : 0); // a one-pass load frees the card
        EXPECT_EQ(s.lastBody(QStringLiteral("api/sys/updateExternalCode")).value(QStringLiteral("externalCode")).toString(),
                  QStringLiteral("SL1"));
        EXPECT_EQ(s.businessTickets.at(0).kind, c.ticket);
        EXPECT_EQ(s.gatesOf(cidARight), 1);
        // Only the complete (one-pass) load becomes the lane's last weighing.
        EXPECT_EQ(w.lastWeighingA.id, onePass ? QStringLiteral("B1") : QString());
    }
}

// The second weighing of a ship card. The unload place comes from the service's line, or from the
// card if there is no line; with neither, the tare is refused until the material has been
// received.
TEST(CardShip, TareTable)
{
    struct Case {
        const char *name;
        QJsonArray lines; // the service's lines of the card
        // The unload place given to the card. It is left empty in the first two rows, so there
        // only the line can supply a place.
        QString cardLoad;
        bool saved;
        QString msg;
        bool lookupFails = false; // the line lookup answers HTTP 500
    } cases[] = {
        {"line with its unload place",
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("SL1")}, {QStringLiteral("carNo"), kPlate},
                                {QStringLiteral("deliverId"), QStringLiteral("D1")},
                                {QStringLiteral("placeId"), QStringLiteral("P7")},
                                {QStringLiteral("placeName"), QStringLiteral("七号泊位")}}},
         "", true, ""},
        {"no unload place anywhere",
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("SL1")}, {QStringLiteral("carNo"), kPlate},
                                {QStringLiteral("deliverId"), QStringLiteral("D1")}}},
         "", false, "船毛重单先收料(补充卸载地)，才能空车刷nfc卡"},
        {"no line yet: a gross line is made first", QJsonArray{}, "P7", true, ""},
        {"line lookup failed: nothing written", QJsonArray{}, "P7", false,
         "查询船评铁毛重失败(写入), 请重新点击下(可联系现场人员)", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        ASSERT_TRUE(s.truckOn(kPlate, 14800));
        // An open record of the ship type with a gross of 30.5 and the same card makes this
        // weighing the tare. Another card or type would lead into the refusals of
        // test_business_weighing.cpp.
        s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("15船评铁"), QStringLiteral("30.5"), kCard));
        s.saves();
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        s.it.reply(QStringLiteral("api/deliver/list"), Delivery(QStringLiteral("1")));
        // Rows three and four both have no lines and differ only in this answer. An empty list
        // lets the lane make the missing gross line; HTTP 500 must not, as a line may already
        // exist and would be doubled.
        s.it.reply(QStringLiteral("api/delicer/detail/list"),
                   c.lookupFails ? FakeReply::httpStatus(500) : Lines(c.lines));
        s.it.reply(QStringLiteral("api/nfc/update"), FakeReply::json(R"({"code":"0"})"));
        s.it.reply(QStringLiteral("api/weigh/inShipWeight"), FakeReply::json(R"({"code":"0"})"));
        s.it.reply(QStringLiteral("api/weigh/outShipWeight"), FakeReply::json(R"({"code":"0"})"));
        const TITNFCMaterial card = PhaseOneCard(QStringLiteral("1"), c.cardLoad);
        // The result is true even in the rows that save nothing, so it can't be read as "saved".
        // The updateBaseWeight count and weighedA tell that.
        EXPECT_TRUE(w.WeighLaneABusiness(QString(), kCard, QStringLiteral("UU1"), QStringLiteral("0"), &card, true));
        EXPECT_EQ(s.office.count(QStringLiteral("api/sys/updateBaseWeight")), c.saved ? 1 : 0);
        EXPECT_EQ(w.weighedA, c.saved);
        if (!c.saved) {
            EXPECT_EQ(w.edt_msg->text(), c.msg);
            // After a refusal the card must stay bound, because the driver has to swipe it again
            // for the same load.
            EXPECT_EQ(s.it.count(QStringLiteral("api/nfc/update")), 0);
            EXPECT_EQ(s.it.count(QStringLiteral("api/weigh/inShipWeight")), 0);
            continue;
        }
        const QJsonObject out = s.it.requestsTo(QStringLiteral("api/weigh/outShipWeight")).first().json();
        EXPECT_EQ(out.value(QStringLiteral("tareWeight")).toString(), QStringLiteral("14.8"));
        // P7 comes from the service's line in the first row and from the card in the third.
        EXPECT_EQ(out.value(QStringLiteral("placeId")).toString(), QStringLiteral("P7"));
        EXPECT_EQ(out.value(QStringLiteral("planStartDate")).toString(), QStringLiteral("2026-12-16 08:00:00"));
        EXPECT_EQ(s.it.count(QStringLiteral("api/nfc/update")), 1);
        // A load completed by its tare gets the same ticket kind as a one-pass load in GrossTable.
        EXPECT_EQ(s.businessTickets.at(0).kind, QStringLiteral("Ship"));
        EXPECT_TRUE(s.said().contains(QStringLiteral("船过磅成功且已打印,请拿小票后下磅")));
    }
}

} // namespace
