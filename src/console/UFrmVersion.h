#pragma once
#include "ConsoleDialog.h"
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class TFrmMain_publicWeight;

// Tells the operator whether the back office announces a newer program version, downloads the
// update package beside the program and, when the operator agrees, lets the station end so the
// package can be unpacked over the program folder. Also opens the download address, the
// program folder and the operating manual. Read UpdateFlag after the modal show.
class TFrmVersion : public TConsoleDialog {
    Q_OBJECT
public:
    explicit TFrmVersion(TFrmMain_publicWeight *console, QWidget *parent = nullptr);

    QString AppKey;       // first part of the package name
    QString VersionText;  // the running version
    bool UpdateFlag = false;

    // Filled when shown.
    QString NewestVersion; // cleaned for use in a file name and an address
    QString PackageFile;   // empty: nothing to download
    QString DownloadUrl;   // empty: nothing to download

    QLineEdit *edt_version = nullptr;
    QLineEdit *edt_exeUrl = nullptr;
    QLabel *lbl_msg = nullptr;
    QPushButton *BtnExe = nullptr, *BtnExeSave = nullptr, *BtnDir = nullptr, *BtnHelp = nullptr,
                *SBtnClose = nullptr;
    // Design controls, hidden when shown.
    QLabel *lbl_softwareUrl = nullptr; // "安装包地址", hidden with its edit
    QLineEdit *edt_softwareUrl = nullptr;
    QPushButton *btnSoftware = nullptr;
    QLineEdit *edt_pdaUrl = nullptr, *edt_pdaUrl2 = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr;
    QListWidget *lst_template = nullptr;
    QPushButton *BtnExcel = nullptr, *BtnTestComm = nullptr, *BtnDirSave = nullptr;
    QLabel *pnl_progress = nullptr;

    void FormCreate();
    void FormShow() override;
    void BtnExeClick();
    void BtnExeSaveClick();
    void BtnDirClick();
    void BtnHelpClick();
    void SBtnCloseClick();
    void btnSoftwareClick();
    void BtnTestCommClick();
    void BtnExcelClick() {}

    // The text of a newest version as it may appear in a file name and an address: separators,
    // "..", and control characters removed.
    static QString CleanVersion(const QString &version);
    // The package's file name: stem + ".zip", the stem cut so that the name fits a file system.
    static QString PackageFileName(const QString &stem);
    // Only http and https addresses are downloaded or handed to the desktop.
    static bool IsWebAddress(const QString &url);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OpenWebAddress(const QString &url);
    TFrmMain_publicWeight *m_console;
};
