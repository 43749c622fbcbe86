#pragma once
#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

#include "UFrmDialogKit.h"

namespace Console
{
struct PeerAddress;
}

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TModbusTcpClient;
class TPLC_XinJe;

// The station settings window ("系统设置"): scales, cameras, screens, light curtains, printers
// and the ID-card reader. The caller copies the station settings into its controls, runs
// exec(), and after Confirmed copies them back and saves; the window writes no file itself.
class TFrmConfig_carCamera : public TFrmModalBase
{
    Q_OBJECT
public:
    explicit TFrmConfig_carCamera(QWidget *parent = nullptr);
    ~TFrmConfig_carCamera() override;

    bool Confirmed = false;
    // Run by a successful OK before the window closes: takes the values and saves them; a
    // text back (the save failed) is shown and the window stays open.
    std::function<QString()> SaveHook;
    // Type codes of lane A's left and right plate cameras (1 ICE, 23 Dahua ITC, 21 Dahua IPC):
    // shown by the type lists when the window opens, set from them by a successful OK.
    int aLeftTypeCode = 1;
    int aRightTypeCode = 1;
    // Address of the back office's logo picture (the server test opens it).
    QString LogoUrl;
    // What the last curtain test could not do (empty when it read the inputs).
    QString rasterTestResult;
    // The curtain inputs as stored, given by the caller: a stored input that the lists do not
    // offer shows as none, and the station reads it while the list is left as it is.
    std::array<QString, 4> storedRasterInputs;

    // The curtain test's own PLC client; it serves nothing else.
    TPLC_XinJe *plc = nullptr;
    std::unique_ptr<TModbusTcpClient> IdTCPClient1;

    // The cameras, lane A then lane B.
    enum Camera { camALeft, camARight, camAMid, camAMid2, camAMid3, camBLeft, camBRight, camBMid, camBMid2, camCount };
    struct CameraControls {
        QLineEdit *ip = nullptr;
        QComboBox *screen = nullptr;  // "不显示", "屏幕1" .. "屏幕4"
        QComboBox *mode = nullptr;    // recognition (plate cameras) or upload (monitors)
        QComboBox *refresh = nullptr; // "不刷新", "手工刷新", "自动刷新"
        QComboBox *type = nullptr;    // lane A's plate cameras only
        QLineEdit *pwd = nullptr;     // lane A's cameras only
        QString caption;              // "A左摄像头" ...
    };
    std::array<CameraControls, camCount> cameras;

    QLineEdit *edt_printCompany = nullptr;
    QLineEdit *edt_inputPrinter = nullptr, *edt_outputPrinter = nullptr;
    QPushButton *BtnInputPrinter = nullptr, *BtnOutputPrinter = nullptr;
    QCheckBox *ckb_inputOpenGate = nullptr, *ckb_outputOpenGate = nullptr, *ckb_handInput = nullptr;
    QCheckBox *ckb_idcard_aEnabled = nullptr, *ckb_idcard_aCarNo = nullptr, *ckb_printExcel = nullptr;
    QLineEdit *edt_weightIp = nullptr, *edt_weightIPRate = nullptr;
    QGroupBox *GroupBoxA = nullptr, *GroupBoxB = nullptr;
    QCheckBox *ckb_weight_aEnabled = nullptr, *ckb_weight_bEnabled = nullptr;
    QComboBox *cmbb_weight_aCaption = nullptr, *cmbb_weight_bCaption = nullptr;
    QLineEdit *edt_weight_aInterval = nullptr, *edt_weight_aMaxLike = nullptr;
    QLineEdit *edt_weight_bInterval = nullptr, *edt_weight_bMaxLike = nullptr;
    QLineEdit *edt_rasterIp = nullptr, *edt_rasterIPRate = nullptr;
    QCheckBox *ckb_raster_aenabled = nullptr, *ckb_raster_bEnabled = nullptr;
    std::array<QComboBox *, 4> rasterLists{}; // edt_raster1 .. edt_raster4
    QLabel *lbl_status = nullptr;
    QLabel *lbl_fileProblem = nullptr; // why the settings file cannot be read (hidden when it can)
    QPushButton *BtnYes = nullptr, *BtnCancle = nullptr, *BtnDefault = nullptr, *BtnSpVoice = nullptr;
    QPushButton *BtnRasterTest = nullptr, *BtnServerIp = nullptr, *BtnBaidu = nullptr, *BtnWeightTest = nullptr;

    // List position of a stored number: the item whose number the text is exactly (the form
    // the station runs on); -1 for any other text ("7", "02", "x"), which no item is.
    static int ItemNumber(const QString &value, int count);
    // List position of a camera type code (-1 for a code no item is, such as 22), and back.
    static int TypeItem(int code);
    // Shows a stored value in a list: its item, or, when no item is that value, no item and
    // the value itself ("文件中为 7"), so that the list never shows what does not run.
    void ShowStoredValue(QComboBox *list, int item, const QString &stored);
    // The value a list was given by ShowStoredValue (empty when none).
    QString StoredValue(const QComboBox *list) const { return m_storedListValues.value(list); }
    static int TypeCode(int item);
    // Lane B is not used: its group hidden, the window shortened, its scale channel off and
    // its camera addresses empty and locked.
    void HideLaneB();
    // True when OK is to store the control's value: the technician changed it since the window
    // was shown, or the window's own rules set it (always, before the window was shown). A
    // control left as it was gives no value: its setting stays exactly as stored.
    bool Changed(const QWidget *control) const;

    // Says in the window why the settings file cannot be read or saved (hidden when empty).
    void ShowFileProblem(const QString &text);

    void BtnYesClick();
    void BtnCancleClick();
    void BtnDefaultClick();
    void BtnSpVoiceClick();
    void BtnRasterTestClick();
    void BtnServerIpClick();
    void BtnBaiduClick();
    void BtnWeightTestClick() {}
    void edt_inputPrinterDblClick();
    void edt_outputPrinterDblClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildWidgets();
    void AddScaleRow(class QGridLayout *grid, QChar lane, QCheckBox *&enabled, QComboBox *&channel,
                     QLineEdit *&interval, QLineEdit *&maxLike);
    void AddCameraRow(class QGridLayout *grid, int row, Camera cam, const QString &caption, const char *key,
                      bool plate);
    // A refusal: the text in a message box, the focus on the field, the window stays.
    void Refuse(const QString &text, QWidget *field);
    // OK judges what the technician changed. The controls' values as the window was shown:
    // a stored value left as it was never blocks saving the rest (it goes back to the file as
    // it came); what cannot work in it is said after the save.
    QHash<const QWidget *, QString> m_shownValues;
    // Controls the window set by its own rules (lane B locked out, the lists of a camera
    // without an address): changed, whatever they showed.
    QSet<const QWidget *> m_changedByRule;
    QStringList m_notes;
    QHash<const QComboBox *, QString> m_storedListValues;
    void RememberShownValues();
    // A failed check on fields: refused (text, focus on focus) when one of them was changed and
    // true; otherwise the text (note, when given) is kept as a note, and false.
    bool Judge(const QString &text, QWidget *focus, std::initializer_list<const QWidget *> fields,
               const QString &note = QString());
    bool CheckScreens();
    // 地磅IP or 光栅IP (field) as read (read): false when a changed address cannot be used,
    // refused naming the field, what was typed and what it takes (forms); an address outside the
    // LAN is refused with lanRule. An unchanged stored address that cannot be used is noted.
    bool JudgeDeviceAddress(QLineEdit *edit, const QString &field,
                            QString (*read)(const QString &, Console::PeerAddress &), const QString &lanRule,
                            const QString &forms);
    // Every typed text as the settings file will give it back after a restart: blanks around a
    // secret or an exactly matched name, line breaks, characters outside GBK and texts longer
    // than a read returns are refused, naming the field. A stored text left as it was is kept
    // as the file holds it (bytes GBK cannot read included).
    bool CheckTexts();
    // The printers: each typed name becomes the installed queue's own name, or is refused; a
    // stored name left as it was is kept, and noted when the print system does not list it.
    bool CheckPrinters();
    void PickPrinter(QLineEdit *edit);
    void OpenWebPage(const QString &title, const QString &address);
    static void SetListColour(QComboBox *list, const QColor &colour);
};
