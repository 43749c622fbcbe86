// Phase-1 internal transfer by card and graded truck scrap through lane A's business weighing,
// with the main back office and the internal-transfer service on loopback.
#include "BusinessStation.h"

namespace {

const QString kPlate = QStringLiteral("闽A12345");
// Upper case on purpose: the empty-swipe test passes the lower-case form and still expects the
// card to match.
const QString kCard = QStringLiteral("AB12CD34");

// The rest comes from PhaseOneCard: a truck card with load place 一号料场, the name the transfer
// service must receive in the first-swipe test.
TITNFCMaterial Card(const QString &flag = QStringLiteral("0"))
{
    TITNFCMaterial c = PhaseOneCard(QStringLiteral("0"));
    c.flag = flag;
    return c;
}

// The first swipe of a transfer card with 30500 kg on the scale, a gross of 30.5. Depending on the
// shift tare it ends as a complete weighing in one pass, as a gross only, or as a refusal that
// leaves no trace in the back office.
TEST(CardTransfer, FirstSwipeTable)
{
    // An empty tFlag marks a row that must be refused; its leave and ticket are then not looked
    // at.
    struct Case {
        const char *name;
        QString isTare;
        FakeReply shift;
        QJsonObject cardOpen; // the weighing the card's serial already has
        QString tFlag, leave, ticket, shown;
    };
    const auto tare = [](const char *t) {
        return BusinessStation::itAnswer(QJsonObject{{QStringLiteral("id"), QStringLiteral("T1")},
                                                     {QStringLiteral("tareWeigh"), QString::fromUtf8(t)}});
    };
    // Worked against the gross of 30.5: a shift tare of 14.2 is lower, so both weights are saved
    // at once with tFlag 2; 31 is higher and cannot be a tare, so only the gross is saved with
    // tFlag 1. The 500 answers in the tare-card rows show that the shift tare plays no part there,
    // while the same answer stops a card with isTare "0".
    const Case cases[] = {
        {"shift tare below the gross: one pass", "0", tare("14.2"), {}, "2", "14.2", "Transfer",
         "内转过磅成功且已打印,请拿小票后下磅"},
        {"shift tare above the gross: gross only", "0", tare("31"), {}, "1", "0", "TransferGross",
         "内转毛重成功且已打印,请拿小票后下磅"},
        {"tare card: no shift tare asked", "1", FakeReply::httpStatus(500), {}, "1", "0", "TransferGross",
         "内转毛重成功且已打印,请拿小票后下磅"},
        {"shift tares unreachable", "0", FakeReply::httpStatus(500), {}, "", "", "", "nfc获取皮重失败,请稍等后重试"},
        {"card already weighed", "1", FakeReply::httpStatus(500), BusinessStation::openRecord(kPlate, "01内转称重", "30", kCard),
         "", "", "", "nfc当前绑卡，已经称过毛重，无法重复过磅，先收料再绑卡"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new station for each row keeps request counts, gate openings and tickets from adding
        // up across the table.
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        // A failed ASSERT ends the whole test, including the rows still to come; a failed EXPECT
        // lets the loop go on.
        ASSERT_TRUE(s.truckOn(kPlate, 30500));
        s.openWeighing();
        // The fake answers by order, not by what is asked: the first lookup, by plate, must find
        // nothing and the second, by the card's serial, finds the old weighing. With the record in
        // the first answer the plate itself would appear to have an open weighing.
        if (!c.cardOpen.isEmpty())
            s.office.replyOnce(QStringLiteral("api/sys/getBaseWeightPage"),
                               FakeReply::ok(QJsonObject{{QStringLiteral("list"), QJsonArray{}}}));
        if (!c.cardOpen.isEmpty())
            s.office.replyOnce(QStringLiteral("api/sys/getBaseWeightPage"),
                               FakeReply::ok(QJsonObject{{QStringLiteral("list"), QJsonArray{c.cardOpen}}}));
        // The id B1 in these answers is the one expected in lastWeighingA after a one-pass
        // weighing.
        s.saves();
        s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
        s.it.reply(QStringLiteral("api/class/weigh/select_car"), c.shift);
        s.it.reply(QStringLiteral("api/inside/arrive_app"),
                   BusinessStation::itAnswer(QJsonObject{{QStringLiteral("id"), QStringLiteral("X9")},
                                                         {QStringLiteral("inWeighNo"), QStringLiteral("N9")}}));
        // Drops the requests made while the station was set up, so the counts below see the
        // weighing alone.
        s.office.clearRequests();
        const TITNFCMaterial card = Card();
        // The type argument stays empty; the flow itself has to arrive at 01内转称重.
        const bool result = w.WeighLaneABusiness(QString(), kCard, QStringLiteral("UU1"), c.isTare, &card, true);

        EXPECT_EQ(s.office.count(QStringLiteral("api/sys/file/upload64Img")), 0); // a card takes no pictures
        EXPECT_EQ(s.it.count(QStringLiteral("api/class/weigh/select_car")), c.isTare == QLatin1String("0") ? 1 : 0);
        EXPECT_EQ(w.edt_msg->text(), c.shown);
        // A refusal must save nothing, leave the lane unweighed and keep the gate shut. The loop
        // moves on here because the checks below call first() on the arrival requests, which is
        // not allowed on an empty list.
        if (c.tFlag.isEmpty()) {
            EXPECT_FALSE(result);
            EXPECT_EQ(s.office.count(QStringLiteral("api/sys/saveBaseWeight")), 0);
            EXPECT_FALSE(w.weighedA);
            EXPECT_EQ(s.gatesOf(cidARight), 0);
            continue;
        }
        EXPECT_TRUE(result);
        // lastBody gives an empty object when nothing was sent, so a missing save shows up as
        // failed comparisons and not as a crash.
        const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/saveBaseWeight"));
        EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QStringLiteral("01内转称重"));
        EXPECT_EQ(saved.value(QStringLiteral("tFlag")).toString(), c.tFlag);
        EXPECT_EQ(saved.value(QStringLiteral("nfcId")).toString(), kCard);
        EXPECT_EQ(saved.value(QStringLiteral("nfcUuid")).toString(), QStringLiteral("UU1"));
        if (c.tFlag == QLatin1String("2")) {
            EXPECT_EQ(saved.value(QStringLiteral("leaveWeighAmount")).toString(), c.leave);
        }
        // The transfer service knows the card by its serial UU1, not by the card id, and takes the
        // gross in tonnes as text: 30500 kg becomes "30.5".
        const QJsonObject inside = s.it.requestsTo(QStringLiteral("api/inside/arrive_app")).first().json();
        EXPECT_EQ(inside.value(QStringLiteral("idCard")).toString(), QStringLiteral("UU1"));
        EXPECT_EQ(inside.value(QStringLiteral("inGrossWeigh")).toString(), QStringLiteral("30.5"));
        EXPECT_EQ(inside.value(QStringLiteral("loadName")).toString(), QStringLiteral("一号料场"));
        // mark2 tells the transfer service whether the tare is already settled: "1" for the
        // one-pass weighing, "0" when the truck still has to come back empty.
        EXPECT_EQ(inside.value(QStringLiteral("mark2")).toString(), c.tFlag == QLatin1String("2") ? "1" : "0");
        // The number N9 from the arrival answer, not its id X9, is what ties the main office's
        // record to the transfer.
        EXPECT_EQ(s.lastBody(QStringLiteral("api/sys/updateExternalCode")).value(QStringLiteral("externalCode")).toString(),
                  QStringLiteral("N9"));
        EXPECT_TRUE(w.weighedA);
        // Only the complete (one-pass) weighing becomes the lane's last weighing.
        EXPECT_EQ(w.lastWeighingA.id, c.tFlag == QLatin1String("2") ? QStringLiteral("B1") : QString());
        // ASSERT and not EXPECT, since the next line indexes the vector without a bounds check.
        ASSERT_EQ(s.businessTickets.size(), 1u);
        EXPECT_EQ(s.businessTickets[0].kind, c.ticket);
        EXPECT_EQ(s.gatesOf(cidARight), 1);
    }
}

// The return of the empty truck: 14800 kg gives a tare of 14.8 for the open gross of 30.5. The
// tare may only be taken once the transfer has been received, and the card is released on the way
// unless that was done before.
TEST(CardTransfer, EmptySwipeReleasesTheCardAndWritesTheTareBack)
{
    struct Case {
        const char *name;
        // insideFlag is the transfer's state, "3" received and "1" not yet; cardFlag is the card's
        // own, "0" bound and "1" released.
        QString insideFlag, cardFlag;
        bool saved;
    } cases[] = {
        {"received, card bound", "3", "0", true},
        {"received, card already released", "3", "1", true},
        {"not yet received", "1", "0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        ASSERT_TRUE(s.truckOn(kPlate, 14800));
        // Passing a card id also gives the record the serial UU1, the same value as idCard in the
        // transfer below, so record, card and transfer all belong together.
        s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("01内转称重"), QStringLiteral("30.5"), kCard));
        s.saves();
        // The list spells the key InWeighNo with a capital, while the arrival answer in the
        // first-swipe test has inWeighNo.
        s.it.reply(QStringLiteral("api/inside/list"),
                   BusinessStation::itList(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("X9")},
                                                                  {QStringLiteral("InWeighNo"), QStringLiteral("N9")},
                                                                  {QStringLiteral("idCard"), QStringLiteral("UU1")},
                                                                  {QStringLiteral("flag"), c.insideFlag}}}));
        s.it.reply(QStringLiteral("api/nfc/update"), FakeReply::json(R"({"code":"0"})"));
        s.it.reply(QStringLiteral("api/inside/leave"), FakeReply::json(R"({"code":"0"})"));
        const TITNFCMaterial card = Card(c.cardFlag);
        // The card matched: true whatever the flow answered, so the card screen closes.
        EXPECT_TRUE(w.WeighLaneABusiness(QString(), kCard.toLower(), QStringLiteral("UU1"), QStringLiteral("0"), &card, true));
        // Without the goods received, the result is still true but the main office must get no
        // update.
        EXPECT_EQ(s.office.count(QStringLiteral("api/sys/updateBaseWeight")), c.saved ? 1 : 0);
        EXPECT_EQ(w.weighedA, c.saved);
        // The refusal has to come before the card is released: a card set free here would lose its
        // tie to goods that nobody has received yet.
        if (!c.saved) {
            EXPECT_EQ(w.edt_msg->text(), QStringLiteral("内转毛重单先收料【可先临时收料】，才能空车刷nfc卡"));
            EXPECT_EQ(s.it.count(QStringLiteral("api/nfc/update")), 0);
            continue;
        }
        // A card that already has flag "1" must not be updated again, yet its tare is saved all
        // the same.
        EXPECT_EQ(s.itPaths().contains(QStringLiteral("api/nfc/update")), c.cardFlag == QLatin1String("0"));
        const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/updateBaseWeight"));
        // This key has a small w in leaveweighAmount, unlike leaveWeighAmount in the body of the
        // first save. JSON keys are case sensitive, so the two must not be made alike here alone.
        EXPECT_EQ(saved.value(QStringLiteral("leaveweighAmount")).toString(), QStringLiteral("14.8"));
        // The tare is also reported to the transfer service, under the transfer's id X9 found
        // through the list.
        const QJsonObject leave = s.it.requestsTo(QStringLiteral("api/inside/leave")).first().json();
        EXPECT_EQ(leave.value(QStringLiteral("id")).toString(), QStringLiteral("X9"));
        EXPECT_EQ(leave.value(QStringLiteral("inTareWeigh")).toString(), QStringLiteral("14.8"));
        // at(0) throws when no ticket was recorded, which gtest reports as a failure.
        EXPECT_EQ(s.businessTickets.at(0).kind, QStringLiteral("Transfer"));
        EXPECT_TRUE(s.said().contains(QStringLiteral("出场过磅成功且已打印,请拿小票后下磅")));
    }
}

// The loaded scrap truck without a card: its plate leads to an open delivery note, the gross is
// sent to the transfer service against that note, and the note's number goes back into the main
// office's record.
TEST(TruckScrap, GrossAgainstTheDeliveryNote)
{
    // The mark "4" is what this test changes in the station; the tare test below keeps the default
    // "0" and starts from an open 12车评铁 record instead.
    BusinessStation s(QStringLiteral("4"));
    TFrmMain_publicWeight &w = s.begin();
    ASSERT_TRUE(s.truckOn(kPlate, 32000));
    s.openWeighing();
    s.saves();
    s.office.reply(QStringLiteral("api/sys/updateExternalCode"), FakeReply::json(R"({"code":0})"));
    // The note names no goods on purpose, so the arrival has to fall back to goods id "1" and 废钢.
    s.it.reply(QStringLiteral("api/deliver/list"),
               BusinessStation::itList(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("D1")},
                                                              {QStringLiteral("deliverNo"), QStringLiteral("FH1")},
                                                              {QStringLiteral("flag"), QStringLiteral("1")},
                                                              {QStringLiteral("supplierId"), QStringLiteral("S1")},
                                                              {QStringLiteral("supplierName"), QStringLiteral("甲供方")},
                                                              {QStringLiteral("consignorId"), QStringLiteral("K1")},
                                                              {QStringLiteral("consignorName"), QStringLiteral("甲厂")},
                                                              {QStringLiteral("carNumber"), kPlate}}}));
    s.it.reply(QStringLiteral("api/weigh/arrive_weigh"),
               BusinessStation::itAnswer(QJsonObject{{QStringLiteral("id"), QStringLiteral("W1")}}));

    EXPECT_TRUE(s.weighNoCard());

    // Compares the full sequence, logins left out: the note is looked up once, and before the
    // arrival that needs its id D1. An extra or repeated request fails as well.
    EXPECT_EQ(s.itPaths(), QStringList({QStringLiteral("api/deliver/list"), QStringLiteral("api/weigh/arrive_weigh")}));
    const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/saveBaseWeight"));
    EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), QStringLiteral("12车评铁"));
    EXPECT_EQ(saved.value(QStringLiteral("tFlag")).toString(), QStringLiteral("1"));
    const QJsonObject arrival = s.it.requestsTo(QStringLiteral("api/weigh/arrive_weigh")).first().json();
    EXPECT_EQ(arrival.value(QStringLiteral("deliverId")).toString(), QStringLiteral("D1"));
    EXPECT_EQ(arrival.value(QStringLiteral("goodsId")).toString(), QStringLiteral("1")); // a note without goods
    EXPECT_EQ(arrival.value(QStringLiteral("goodsName")).toString(), QStringLiteral("废钢"));
    EXPECT_EQ(arrival.value(QStringLiteral("weigh")).toString(), QStringLiteral("32"));
    // The external code is the delivery number FH1, not the note's id D1 or the arrival's id W1.
    EXPECT_EQ(s.lastBody(QStringLiteral("api/sys/updateExternalCode")).value(QStringLiteral("externalCode")).toString(),
              QStringLiteral("FH1"));
    EXPECT_TRUE(w.weighedA);
    EXPECT_EQ(s.businessTickets.at(0).kind, QStringLiteral("TruckGross"));
    EXPECT_EQ(w.edt_msg->text(), QStringLiteral("车毛重成功且已打印,请拿小票后下磅"));
    EXPECT_EQ(s.gatesOf(cidARight), 1);
}

// The empty scrap truck: 12500 kg against an open gross of 32. The category of the goods decides
// the final type and ticket, and scrap to be graded cannot be closed until a grading exists.
TEST(TruckScrap, TareTable)
{
    // An empty type marks the row that must be refused. The default of linked lets a row leave out
    // its last value.
    struct Case {
        const char *name;
        QString category, terminalTare;
        bool graded;
        QString type, leave, ticket, msg;
        bool linked = true; // false: no detail line and no delivery number on the gross
    } cases[] = {
        {"graded, tare written back", "评铁", "0", true, "10车废钢评铁", "12.5", "ScrapGrade",
         "车废钢评铁过磅成功且已打印,请拿小票后下磅"},
        {"gross lost its link: the plate's open delivery is graded", "", "0", true, "10车废钢评铁", "12.5",
         "ScrapGrade", "车废钢评铁过磅成功且已打印,请拿小票后下磅", false},
        {"graded by truck category", "车评铁", "0", true, "10车废钢评铁", "12.5", "ScrapGrade",
         "车废钢评铁过磅成功且已打印,请拿小票后下磅"},
        {"terminal's tare kept", "评铁", "12.3", true, "10车废钢评铁", "12.3", "ScrapGrade",
         "车废钢评铁过磅成功且已打印,请拿小票后下磅"},
        {"stainless needs no grading", "不锈钢", "0", false, "11车废不锈钢", "12.5", "StainlessScrap",
         "车废不锈钢过磅成功且已打印,请拿小票后下磅"},
        {"not graded yet", "评铁", "0", false, "", "", "", "PDA未评铁,无法称皮重"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BusinessStation s;
        TFrmMain_publicWeight &w = s.begin();
        ASSERT_TRUE(s.truckOn(kPlate, 12500));
        s.openWeighing(BusinessStation::openRecord(kPlate, QStringLiteral("12车评铁"), QStringLiteral("32")));
        if (c.linked) {
            // The detail line ties the gross to its delivery by id D1 and number FH1; its
            // arriveType holds the category that decides about grading.
            s.detailLines(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("L1")},
                                                 {QStringLiteral("arriveType"), c.category},
                                                 {QStringLiteral("carType"), QStringLiteral("0")},
                                                 {QStringLiteral("deliverGuid"), QStringLiteral("D1")},
                                                 {QStringLiteral("orderNo"), QStringLiteral("FH1")}}});
        } else {
            // The plate's open delivery, graded and received.
            s.detailLines(QJsonArray{});
            // Same id and number as in the linked rows, so the same checks hold when the delivery
            // can be found only by its plate. Flag "3" marks it as received.
            s.it.reply(QStringLiteral("api/deliver/list"),
                       BusinessStation::itList(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("D1")},
                                                                      {QStringLiteral("deliverNo"), QStringLiteral("FH1")},
                                                                      {QStringLiteral("carNumber"), kPlate},
                                                                      {QStringLiteral("flag"), QStringLiteral("3")}}}));
        }
        // The update echoes the first weighing, so it has to be 32 as in the open record and not
        // the helper's default of 30.5.
        s.saves(QStringLiteral("32"));
        // A leaveWeigh of "0" stands for a tare not taken yet; any other value in the table is one
        // the terminal already has.
        s.it.reply(QStringLiteral("api/weigh/list"),
                   BusinessStation::itList(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("W1")},
                                                                  {QStringLiteral("goodsName"), QStringLiteral("废钢")},
                                                                  {QStringLiteral("deliverId"), QStringLiteral("D1")},
                                                                  {QStringLiteral("arriveWeigh"), QStringLiteral("32")},
                                                                  {QStringLiteral("leaveWeigh"), c.terminalTare}}}));
        s.it.reply(QStringLiteral("api/weigh/leave_weigh"), FakeReply::json(R"({"code":"0"})"));
        // A grading counts by being there for delivery D1, even with an empty detailList; the
        // ungraded rows get an empty list, not an error.
        QJsonArray gradings;
        if (c.graded)
            gradings << QJsonObject{{QStringLiteral("id"), QStringLiteral("G1")}, {QStringLiteral("deliverId"), QStringLiteral("D1")},
                                    {QStringLiteral("detailList"), QJsonArray{}}};
        s.it.reply(QStringLiteral("api/access/list"), BusinessStation::itList(gradings));

        const bool result = s.weighNoCard();
        // The refused row is counted too: its tare still reaches the transfer service, although
        // the missing grading then keeps the main office's record open.
        EXPECT_EQ(s.it.count(QStringLiteral("api/weigh/leave_weigh")), c.terminalTare == QLatin1String("0") ? 1 : 0);
        if (c.terminalTare == QLatin1String("0")) {
            const QJsonObject leave = s.it.requestsTo(QStringLiteral("api/weigh/leave_weigh")).first().json();
            EXPECT_EQ(leave.value(QStringLiteral("weigh")).toString(), QStringLiteral("12.5"));
        }
        EXPECT_EQ(w.edt_msg->text(), c.msg);
        EXPECT_EQ(result, !c.type.isEmpty());
        if (c.type.isEmpty()) {
            EXPECT_EQ(s.office.count(QStringLiteral("api/sys/updateBaseWeight")), 0);
            continue;
        }
        const QJsonObject saved = s.lastBody(QStringLiteral("api/sys/updateBaseWeight"));
        EXPECT_EQ(saved.value(QStringLiteral("arriveType")).toString(), c.type);
        EXPECT_EQ(saved.value(QStringLiteral("leaveweighAmount")).toString(), c.leave);
        // At the tare the delivery number travels inside the update itself, where the gross sent
        // it in a request of its own.
        EXPECT_EQ(saved.value(QStringLiteral("externalCode")).toString(), QStringLiteral("FH1"));
        EXPECT_EQ(s.businessTickets.at(0).kind, c.ticket);
        EXPECT_EQ(s.gatesOf(cidARight), 1);
    }
}

} // namespace
