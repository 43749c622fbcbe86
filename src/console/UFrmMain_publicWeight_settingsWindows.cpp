// The settings windows behind the dispatcher: the station settings window (its fields copied
// in and out), the back-office wizard and the address switch.
#include "UFrmMain_publicWeight.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>

#include "NumberText.h"
#include "UFrmConfig_carCamera.h"
#include "UFrmConfig_publicWeight.h"
#include "UFrmWeightUrl.h"
#include "UMyUtils.h"
#include "UnitPublicWeight.h"
#include "WinIni.h"

namespace
{

// One station field and its control: how the value goes in before the window shows, and how
// it comes back after OK. It comes back only when the control was changed: a field left as it
// was keeps its stored value, also where the control cannot show it (a screen 7, a curtain
// input written by hand, camera type 22, a number with leading zeros).
struct FieldBinding {
    const QWidget *control;
    std::function<void()> in, out;
};

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void TFrmMain_publicWeight::CopyStationSettings(TFrmConfig_carCamera &win, bool toWindow)
{
    std::vector<FieldBinding> b;
    // Texts go back as a start reads them from the file: without blanks around them (the
    // window has refused the texts whose blanks matter).
    auto text = [&b](QLineEdit *e, QString &field) {
        b.push_back({e, [e, &field] { e->setText(field); }, [e, &field] { field = KtTrim(e->text()); }});
    };
    auto flag = [&b](QCheckBox *c, bool &field) {
        b.push_back({c, [c, &field] { c->setChecked(field); }, [c, &field] { field = c->isChecked(); }});
    };
    // A stored number picks the list item (none, showing the value, when no item is it); the
    // item's position goes back.
    auto item = [&b, &win](QComboBox *list, QString &field) {
        b.push_back({list,
                     [&win, list, &field] {
                         win.ShowStoredValue(list, TFrmConfig_carCamera::ItemNumber(field, list->count()), field);
                     },
                     [list, &field] { field = QString::number(std::max(0, list->currentIndex())); }});
    };
    // Channel names: one of the list or typed.
    auto channel = [&b](QComboBox *list, QString &field) {
        b.push_back({list, [list, &field] { list->setCurrentText(field); },
                     [list, &field] { field = KtTrim(list->currentText()); }});
    };

    text(win.edt_printCompany, printCompany);
    text(win.edt_inputPrinter, inputPrinter);
    text(win.edt_outputPrinter, outputPrinter);
    b.push_back({win.ckb_inputOpenGate, [&] { win.ckb_inputOpenGate->setChecked(inputOpenGate != QLatin1String("0")); },
                 [&] { inputOpenGate = flagText(win.ckb_inputOpenGate->isChecked()); }});
    b.push_back({win.ckb_outputOpenGate, [&] { win.ckb_outputOpenGate->setChecked(outputOpenGate == QLatin1String("1")); },
                 [&] { outputOpenGate = flagText(win.ckb_outputOpenGate->isChecked()); }});
    flag(win.ckb_handInput, HandInput);
    flag(win.ckb_idcard_aEnabled, Idcard_aEnabled);
    flag(win.ckb_idcard_aCarNo, Idcard_aCarNo);
    flag(win.ckb_printExcel, printToExcel);
    text(win.edt_weightIp, weightIP);
    text(win.edt_weightIPRate, weightIPRate);
    flag(win.ckb_weight_aEnabled, aEnabled);
    channel(win.cmbb_weight_aCaption, aCaption);
    text(win.edt_weight_aInterval, aInterval);
    text(win.edt_weight_aMaxLike, aMaxLike);
    flag(win.ckb_weight_bEnabled, bEnabled);
    channel(win.cmbb_weight_bCaption, bCaption);
    text(win.edt_weight_bInterval, bInterval);
    text(win.edt_weight_bMaxLike, bMaxLike);

    struct CameraFields {
        QString *ip, *screen, *mode, *refresh, *pwd;
    };
    const CameraFields cams[TFrmConfig_carCamera::camCount] = {
        {&aLeftIP, &aLeftScreen, &aLeftEnabled, &aLeftRefresh, &aLeftPwd},
        {&aRightIP, &aRightScreen, &aRightEnabled, &aRightRefresh, &aRightPwd},
        {&aMidIP, &aMidScreen, &aMidEnabled, &aMidRefresh, &aMidPwd},
        {&aMidIP2, &aMidScreen2, &aMidEnabled2, &aMidRefresh2, &aMidPwd2},
        {&aMidIP3, &aMidScreen3, &aMidEnabled3, &aMidRefresh3, &aMidPwd3},
        {&bLeftIP, &bLeftScreen, &bLeftEnabled, &bLeftRefresh, nullptr},
        {&bRightIP, &bRightScreen, &bRightEnabled, &bRightRefresh, nullptr},
        {&bMidIP, &bMidScreen, &bMidEnabled, &bMidRefresh, nullptr},
        {&bMidIP2, &bMidScreen2, &bMidEnabled2, &bMidRefresh2, nullptr},
    };
    for (int i = 0; i < TFrmConfig_carCamera::camCount; ++i) {
        const TFrmConfig_carCamera::CameraControls &c = win.cameras[i];
        text(c.ip, *cams[i].ip);
        item(c.screen, *cams[i].screen);
        item(c.mode, *cams[i].mode);
        item(c.refresh, *cams[i].refresh);
        if (c.pwd && cams[i].pwd)
            text(c.pwd, *cams[i].pwd);
    }
    // The window shows the type lists from these codes and sets them on OK.
    b.push_back({win.cameras[TFrmConfig_carCamera::camALeft].type, [&] { win.aLeftTypeCode = StrToIntDef(aLeftType, 1); },
                 [&] { aLeftType = QString::number(win.aLeftTypeCode); }});
    b.push_back({win.cameras[TFrmConfig_carCamera::camARight].type, [&] { win.aRightTypeCode = StrToIntDef(aRightType, 1); },
                 [&] { aRightType = QString::number(win.aRightTypeCode); }});

    text(win.edt_rasterIp, rasterIP);
    b.push_back({win.edt_rasterIPRate, [&] { win.edt_rasterIPRate->setText(rasterIPRate); },
                 [&] { rasterIPRate = QString::number(StrToIntDef(win.edt_rasterIPRate->text(), 0)); }});
    flag(win.ckb_raster_aenabled, raster_aenabled);
    flag(win.ckb_raster_bEnabled, raster_benabled);
    QString *const curtains[4] = {&raster1_caption, &raster2_caption, &raster3_caption, &raster4_caption};
    for (int i = 0; i < 4; ++i) {
        QComboBox *list = win.rasterLists[i];
        QString &field = *curtains[i];
        // The list shows the input the station reads ("x0" is X0); one that is none of the
        // list's selects nothing and shows the stored text, and the window judges it.
        b.push_back({list,
                     [&win, i, list, &field] {
                         win.storedRasterInputs[i] = field;
                         win.ShowStoredValue(list, list->findText(KtTrim(field), Qt::MatchFixedString), field);
                     },
                     [list, &field] { field = KtTrim(list->currentText()); }});
    }

    for (const FieldBinding &f : b) {
        if (toWindow)
            f.in();
        else if (win.Changed(f.control))
            f.out();
    }
}

bool TFrmMain_publicWeight::RunSettingsWindow(int kind, bool &saved)
{
    saved = false;
    if (kind == 1) {
        TFrmConfig_carCamera win(this);
        // The window shows what the file holds now, as a start would take it (a hand edit made
        // while the station runs included); the running station keeps its values until OK.
        const SettingsSnapshot running = TakeSettingsSnapshot();
        // Opening writes nothing: a Cancel leaves the file as it is, whatever it holds.
        const bool readable = ReadSettingsAsAStart(false);
        const SettingsSnapshot file = TakeSettingsSnapshot();
        CopyStationSettings(win, true);
        PutSettingsSnapshot(running);
        if (!readable)
            win.ShowFileProblem(QStringLiteral("本地配置文件 %1 无法读取，窗口中显示的是运行中的设置，确认也无法保存：%2")
                                    .arg(UserPath().iniFile, IniFileProblem(UserPath().iniFile)));
        if (RzPanel_MidRight->isHidden())
            win.HideLaneB();
        win.LogoUrl = PublicWeight_BuildUrl(QStringLiteral("logo.jpg"));
        // OK takes the window's changes over the file's values and saves them while the window
        // is still open; the station then runs on what the file holds. A failed save puts the
        // settings back as they were (and as the file still holds them), so that the running
        // station and its next start agree, and the window stays open as edited.
        const bool printToExcelBefore = printToExcel;
        win.SaveHook = [this, &win, running, file, printToExcelBefore]() -> QString {
            PutSettingsSnapshot(file);
            CopyStationSettings(win, false);
            const QString failure = SaveSettingsAfterOk();
            if (!failure.isEmpty()) {
                PutSettingsSnapshot(running);
                printToExcel = printToExcelBefore;
            }
            return failure;
        };
        win.exec();
        saved = win.Confirmed;
        return win.Confirmed;
    }
    if (kind == 2) {
        TFrmConfig_publicWeight wizard(this);
        wizard.exec();
        return wizard.Confirmed;
    }
    if (kind == 4) {
        TFrmWeightUrl switcher(this);
        switcher.CurrentUrl = PWBaseUrl;
        switcher.LoginMode = true;
        // The new login is saved before the switch tells its success; a failed save puts the
        // running login back, so that the station runs on what its next start reads.
        const SettingsSnapshot running = TakeSettingsSnapshot();
        switcher.SaveHook = [this, running]() -> QString {
            const QString failure = SaveSettingsAfterOk();
            if (!failure.isEmpty()) {
                PutSettingsSnapshot(running);
                PWTokenExpiry = QDateTime();
                PWToken.clear();
            }
            return failure;
        };
        switcher.exec();
        saved = switcher.Confirmed;
        return switcher.Confirmed;
    }
    return false;
}
