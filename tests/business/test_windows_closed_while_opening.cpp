// Windows whose opening request waits: closed during that wait (by their close button, Esc or
// the title bar), each must end its modal loop, so that exec() returns to the caller and no
// modal window is left; the opening asks nothing more once the window is closed.
#include "CardScreenStation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <memory>

#include "UFrmBaseClassWeigh.h"
#include "UFrmBaseWeightList_QDX.h"
#include "UFrmHalden2_ShipOutside.h"
#include "UFrmNfc.h"
#include "UFrmNfcMaterialCar.h"
#include "UFrmNfcShip.h"
#include "UFrmShowImageUrl3.h"

namespace {

const QString kPlate = QStringLiteral("闽A12345");

// Takes the reply by value, so the answer kept in the table row stays without a delay. The 1.5 s
// leave time to close the window before the answer arrives.
FakeReply Late(FakeReply reply)
{
    reply.delayMs = 1500;
    return reply;
}

// Runs exec() as the window's caller does. Should a stray modal loop keep running for the closed
// window, exec() would never return: after 10 s closed, the guard notes it and ends that loop
// (showing and rejecting a dialog ends the loop it runs in).
bool ExecReturnsByItself(QDialog &window)
{
    bool rescued = false;
    QElapsedTimer closedFor;
    QTimer guard;
    // The timer fires in whichever event loop is running, so the guard still works when the loop
    // inside exec() is the one that hangs. closedFor starts at the first tick that finds the
    // window hidden and is reset once it is visible again, so only one unbroken closed stretch
    // counts towards the 10 s.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (window.isVisible()) {
            closedFor.invalidate();
        } else if (!closedFor.isValid()) {
            closedFor.start();
        } else if (closedFor.elapsed() > 10000) {
            // Stopped first, so that showing and rejecting the window cannot set off the guard
            // again.
            guard.stop();
            rescued = true;
            window.show();
            window.reject();
        }
    });
    guard.start(50);
    window.exec();
    return !rescued;
}

class WindowsClosedWhileOpening : public CardScreenStation {};

} // namespace

TEST_F(WindowsClosedWhileOpening, CloseDuringTheOpeningRequestEndsTheModalLoop)
{
    const QString page = QStringLiteral("api/sys/getBaseWeightPage");
    const QString deliveries = QStringLiteral("api/sys/getWhDeliverPage");
    const QString origins = QStringLiteral("api/inloadgood/getInLoadGoodCount");
    // Standing empty answers for the requests that are not delayed. The delayed one is queued per
    // row as a one-time answer and is used before these.
    s.office.reply(page, Page({}));
    hl2.reply(deliveries, Page({}));
    it.reply(origins, ItResult({}));
    // The viewer's rows give relative paths such as img/1.png, which are asked for at this base
    // address.
    PWBaseConfigs[TPWConfigKey::Image].configName = s.office.baseUrl();

    // A generic lambda, because edt_carNo and lbl_inputPlate belong to the concrete screens and
    // not to QDialog. It takes ownership of the screen passed in as a raw pointer.
    auto swipeScreen = [&](auto *screen, const QString &state) {
        screen->edt_carNo->setText(kPlate);
        screen->lbl_inputPlate->setText(state);
        return std::unique_ptr<QDialog>(screen);
    };
    auto click = [](const char *button) {
        return [button](QDialog &window) {
            // The button is found by its object name, so the names in the table must match those
            // set in the windows.
            QTest::mouseClick(window.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        };
    };
    auto esc = [](QDialog &window) { QTest::keyClick(&window, Qt::Key_Escape); };
    auto titleBarClose = [](QDialog &window) { window.close(); };

    struct Row {
        const char *name;
        FakeBackOffice *peer;
        QString path;   // the opening request, answered 1.5 s late
        FakeReply answer;
        // Stays null where the row has no further opening request to check.
        FakeBackOffice *laterPeer = nullptr;
        QString laterPath;  // a further opening request, made only while the window is open
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<void(QDialog &)> close;
    };
    // The state picks the opening request: with 出场过磅 the open weighing is asked for first and the
    // deliveries or origins only afterwards, while with 进场过磅 these come first. That is why two
    // screens appear twice.
    const Row rows[] = {
        {"record list", &s.office, QStringLiteral("api/sys/printTime"), FakeReply::ok(QStringLiteral("2022-01-15 08:00:00")),
         nullptr, {}, [&] { return std::make_unique<TFrmBaseWeightList_QDX>(w); }, click("SBtnExit")},
        {"picture viewer", &s.office, QStringLiteral("img/1.png"), FakeReply::garbage(), &s.office,
         QStringLiteral("img/2.png"),
         [&] {
             auto viewer = std::make_unique<TFrmShowImageUrl3>(w);
             viewer->imageUrls[0] = QStringLiteral("img/1.png");
             viewer->imageUrls[3] = QStringLiteral("img/2.png");
             return std::unique_ptr<QDialog>(std::move(viewer));
         },
         esc},
        {"outside ship", &hl2, deliveries, Page({}), nullptr, {},
         [&] { return swipeScreen(new TFrmHalden2_ShipOutside(*w), QStringLiteral("进场过磅")); }, click("BtnClose2")},
        {"outside ship, open weighing", &s.office, page, Page({}), &hl2, deliveries,
         [&] { return swipeScreen(new TFrmHalden2_ShipOutside(*w), QStringLiteral("出场过磅")); }, titleBarClose},
        {"card screen", &s.office, page, Page({}), nullptr, {},
         [&] { return swipeScreen(new TFrmNFC(*w), QStringLiteral("出场过磅")); }, click("BtnClose")},
        {"ship card screen", &s.office, page, Page({}), nullptr, {},
         [&] { return swipeScreen(new TFrmNFCShip(*w), QStringLiteral("出场过磅")); }, esc},
        {"binding screen", &it, origins, ItResult({}), nullptr, {},
         [&] { return swipeScreen(new TFrmNFCMaterialCar(*w), QStringLiteral("进场过磅")); }, titleBarClose},
        {"binding screen, open weighing", &s.office, page, Page({}), &it, origins,
         [&] { return swipeScreen(new TFrmNFCMaterialCar(*w), QStringLiteral("出场过磅")); }, click("BtnClose")},
        {"shift tare", &it, QStringLiteral("api/base/class/class_time"), FakeReply::json(R"({"code":"0","result":{}})"),
         &it, QStringLiteral("api/class/weigh/select_car"),
         [&] {
             auto screen = std::make_unique<TFrmBaseClassWeigh>(*w);
             screen->edt_carNo->setText(kPlate);
             return std::unique_ptr<QDialog>(std::move(screen));
         },
         click("BtnClose")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The counts below are per row, and several rows share a server and a path.
        for (FakeBackOffice *peer : {&s.office, &it, &hl2})
            peer->clearRequests();
        row.peer->replyOnce(row.path, Late(row.answer));
        std::unique_ptr<QDialog> window = row.make();
        QDialog *raw = window.get();
        // Set up before exec(), which does not return until the window is closed. The close runs
        // when the request has reached the server and its answer is still held back.
        WhenRequested closeInTheWait(*row.peer, row.path, [&] { row.close(*raw); });

        EXPECT_TRUE(ExecReturnsByItself(*window)) << "a modal loop kept running for the closed window";
        EXPECT_TRUE(closeInTheWait.done()) << "closed while the opening request waited";
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Exactly one request: it was made, and closing the window did not repeat it.
        EXPECT_EQ(row.peer->count(row.path), 1);
        if (row.laterPeer) {
            EXPECT_EQ(row.laterPeer->count(row.laterPath), 0) << "asked after the window was closed";
        }
    }
    // This setting is shared with other tests, and the server it points to belongs to this one.
    PWBaseConfigs[TPWConfigKey::Image].configName.clear();
}
