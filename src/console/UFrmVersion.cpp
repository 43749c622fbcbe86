/*
 * Compares the running version with the one announced in the download configuration and offers the
 * matching zip package. FormShow must run before the buttons are of use: it derives PackageFile
 * and DownloadUrl together, either both filled or both empty, and the click handlers only read
 * them. A download goes to the program folder and is then shown in the file manager. UpdateFlag
 * turns true only when the operator agrees to close, and the caller reads it after the window has
 * ended.
 */
#include "UFrmVersion.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "HttpTransport.h"
#include "NumberText.h"
#include "ProgramFolder.h"
#include "UFrmMain_publicWeight.h"
#include "UMyUtils.h"
#include "UnitPublicWeight.h"
#include "ketraLogUnit.h"
#include "ketraToolUnit.h"

namespace {
const QString kVersionLogTag = QStringLiteral("publicWeight_version");
const QString kCommExe = QStringLiteral("ketraComm.exe");
constexpr int kDownloadIdleMs = 10000;

} // namespace

// The console may be null: the version texts then stay empty, and the questions and messages that
// go through it are skipped.
TFrmVersion::TFrmVersion(TFrmMain_publicWeight *console, QWidget *parent)
    : TConsoleDialog(parent ? parent : console), m_console(console)
{
    setObjectName(QStringLiteral("FrmVersion"));
    setWindowTitle(QStringLiteral("版本更新"));
    resize(760, 360);

    edt_version = MakeDialogEdit(this, "edt_version", true);
    edt_exeUrl = MakeDialogEdit(this, "edt_exeUrl", true);
    lbl_msg = new QLabel(this);
    lbl_msg->setObjectName(QStringLiteral("lbl_msg"));
    BtnExe = MakeDialogButton(this, "BtnExe", QStringLiteral("打开网页"));
    BtnExeSave = MakeDialogButton(this, "BtnExeSave", QStringLiteral("下载打开"));
    BtnDir = MakeDialogButton(this, "BtnDir", QStringLiteral("打开文件夹"));
    BtnHelp = MakeDialogButton(this, "BtnHelp", QStringLiteral("帮助"));
    SBtnClose = MakeDialogButton(this, "SBtnClose", QStringLiteral("关闭"));

    lbl_softwareUrl = new QLabel(QStringLiteral("安装包地址"), this);
    lbl_softwareUrl->setObjectName(QStringLiteral("lbl_softwareUrl"));
    edt_softwareUrl = MakeDialogEdit(this, "edt_softwareUrl", false);
    btnSoftware = MakeDialogButton(this, "btnSoftware", QStringLiteral("打开"));
    edt_pdaUrl = MakeDialogEdit(this, "edt_pdaUrl", true);
    edt_pdaUrl2 = MakeDialogEdit(this, "edt_pdaUrl2", true);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    lst_template = new QListWidget(this);
    lst_template->setObjectName(QStringLiteral("lst_template"));
    BtnExcel = MakeDialogButton(this, "BtnExcel", QStringLiteral("下载模板"));
    BtnTestComm = MakeDialogButton(this, "BtnTestComm", QStringLiteral("com服务重启"));
    BtnDirSave = MakeDialogButton(this, "BtnDirSave", QStringLiteral("另存为"));
    pnl_progress = new QLabel(QStringLiteral("正在处理数据，请稍等......"), this);
    pnl_progress->setObjectName(QStringLiteral("pnl_progress"));
    pnl_progress->setAlignment(Qt::AlignCenter);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("当前版本"), this), 0, 0);
    grid->addWidget(edt_version, 0, 1);
    grid->addWidget(lbl_msg, 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("单软件 下载地址"), this), 1, 0);
    grid->addWidget(edt_exeUrl, 1, 1, 1, 2);
    grid->addWidget(BtnExe, 1, 3);
    grid->addWidget(lbl_softwareUrl, 2, 0);
    grid->addWidget(edt_softwareUrl, 2, 1, 1, 2);
    grid->addWidget(btnSoftware, 2, 3);
    grid->addWidget(edt_pdaUrl, 3, 1);
    grid->addWidget(edt_pdaUrl2, 3, 2);
    grid->addWidget(Image1, 4, 1);
    grid->addWidget(Image2, 4, 2);
    grid->addWidget(lst_template, 5, 1, 1, 2);
    grid->addWidget(BtnExcel, 5, 3);
    grid->addWidget(pnl_progress, 6, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BtnExeSave, BtnDir, BtnHelp, BtnTestComm, BtnDirSave, SBtnClose})
        buttons->addWidget(b);
    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("注意："), this));
    status->addWidget(new QLabel(
        QStringLiteral("更新 软件版本 【点击下载覆盖】等待下载并确认 关闭软件，并解压到当前文件夹，替换并覆盖"), this), 1);
    auto *box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(buttons);
    box->addStretch(1);
    box->addLayout(status);

    WireClick(BtnExe, this, [this] { BtnExeClick(); });
    WireClick(BtnExeSave, this, [this] { BtnExeSaveClick(); });
    WireClick(BtnDir, this, [this] { BtnDirClick(); });
    WireClick(BtnDirSave, this, [this] { BtnDirClick(); });
    WireClick(BtnHelp, this, [this] { BtnHelpClick(); });
    WireClick(SBtnClose, this, [this] { SBtnCloseClick(); });
    WireClick(btnSoftware, this, [this] { btnSoftwareClick(); });
    WireClick(BtnTestComm, this, [this] { BtnTestCommClick(); });
    WireClick(BtnExcel, this, [this] { BtnExcelClick(); });
    // Comes last because FormCreate hides pnl_progress, which must already exist.
    FormCreate();
}

void TFrmVersion::FormCreate()
{
    if (m_console) {
        AppKey = m_console->appKey;
        VersionText = m_console->versionText;
    }
    pnl_progress->hide();
}

QString TFrmVersion::CleanVersion(const QString &version)
{
    // Trimmed before the cleaning, so a text of blanks alone counts as no version and FormShow
    // offers no package.
    return CleanPathComponent(KtTrim(version));
}

QString TFrmVersion::PackageFileName(const QString &stem)
{
    // A file name holds at most 255 bytes (UTF-8) on the program's file systems; a longer version
    // text would name a package that cannot be written. The stem is cut at a character boundary.
    constexpr qsizetype kNameMax = 255;
    const QString suffix = QStringLiteral(".zip");
    // The limit counts bytes, not characters: ".zip" takes 4 and leaves 251. A stem of 100 Chinese
    // characters at 3 bytes each (300 bytes) is cut to 83 characters, 249 bytes, and the name
    // comes to 253.
    const qsizetype room = kNameMax - suffix.toUtf8().size();
    QString cut = stem;
    while (!cut.isEmpty() && cut.toUtf8().size() > room) {
        cut.chop(1);
        // A character outside the basic plane takes two QChars. When the first chop removed its
        // second half, the first half must go too, or the name would end in a broken character.
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
    }
    return cut + suffix;
}

bool TFrmVersion::IsWebAddress(const QString &url)
{
    const QUrl u(KtTrim(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

void TFrmVersion::FormShow()
{
    const TPWBaseConfig &slot = PWBaseConfigs[TPWConfigKey::Download];
    const QString announced = KtTrim(slot.configValue3);
    // With nothing announced the running version stands in, so the package of the current version
    // can still be fetched.
    NewestVersion = CleanVersion(announced.isEmpty() ? VersionText : announced);
    // On the LAN the slot's configName is the base. Off the LAN configValue2 replaces it, but only
    // if it is filled.
    QString base = slot.configName;
    if (!IsLanAddress(PWBaseUrl) && !KtTrim(slot.configValue2).isEmpty())
        base = slot.configValue2;
    base = KtTrim(base);
    // The version comes from outside: it names a file beside the program and a part of an
    // address, so only its cleaned text is used, percent-encoded in the address.
    if (NewestVersion.isEmpty()) {
        PackageFile.clear();
        DownloadUrl.clear();
    } else {
        PackageFile = ExePath(PackageFileName(AppKey + NewestVersion));
        DownloadUrl = base + QString::fromUtf8(QUrl::toPercentEncoding(AppKey + NewestVersion)) + QStringLiteral(".zip");
    }
    // The "v1." prefix is for display only; neither the comparison below nor the package name
    // contains it.
    edt_version->setText(QStringLiteral("v1.") + VersionText);
    edt_exeUrl->setText(DownloadUrl);
    // These controls are created and wired but hidden at each show, so their click handlers stay
    // out of the operator's reach.
    for (QWidget *w : std::initializer_list<QWidget *>{lbl_softwareUrl, edt_softwareUrl, btnSoftware, edt_pdaUrl,
                                                       edt_pdaUrl2, Image1, Image2, lst_template, BtnExcel,
                                                       BtnTestComm, BtnDirSave, pnl_progress})
        w->hide();
    // Reset at each show, so an agreement from an earlier show of the same window does not count
    // again.
    UpdateFlag = false;
    if (!NewestVersion.isEmpty() && QString::compare(VersionText, NewestVersion, Qt::CaseSensitive) < 0)
        lbl_msg->setText(QStringLiteral(" 有新版可以更新！ v1.") + NewestVersion);
    else
        lbl_msg->setText(QStringLiteral(" 已经是 最新版！ "));
    edt_version->setFocus();
}

// Single gate for addresses handed to the desktop: one that fails IsWebAddress is logged and
// nothing opens. After a good one the program folder opens as well, where the package has to be
// unpacked.
void TFrmVersion::OpenWebAddress(const QString &url)
{
    if (!IsWebAddress(url)) {
        LogTag(QStringLiteral("不是网页地址，未打开：") + HttpAddressShown(url), kVersionLogTag);
        return;
    }
    QDesktopServices::openUrl(QUrl(KtTrim(url)));
    BtnDirClick();
}

void TFrmVersion::BtnExeClick()
{
    if (!DownloadUrl.isEmpty())
        OpenWebAddress(DownloadUrl);
}

void TFrmVersion::btnSoftwareClick()
{
    if (!KtTrim(edt_softwareUrl->text()).isEmpty())
        OpenWebAddress(edt_softwareUrl->text());
}

void TFrmVersion::BtnExeSaveClick()
{
    if (DownloadUrl.isEmpty() || PackageFile.isEmpty())
        return;
    // A package already beside the program is used as it is, without a new download. The address
    // is therefore checked only when a download is really needed.
    if (!QFileInfo::exists(PackageFile)) {
        if (!IsWebAddress(DownloadUrl)) {
            LogTag(QStringLiteral("下载地址不是网页地址：") + HttpAddressShown(DownloadUrl), kVersionLogTag);
            return;
        }
        QString error;
        // Whole or nothing: a cut or refused download leaves no package, so the next click
        // downloads again.
        if (!HttpDownloadToFile(DownloadUrl, PackageFile, &error, kDownloadIdleMs))
            LogTag(QStringLiteral("下载失败：") + error, kVersionLogTag);
    }
    // Asked again because the download may have failed; the operator then stays in the window and
    // the reason is in the log.
    if (!QFileInfo::exists(PackageFile))
        return;
    // Without a console there is nobody to ask, so close stays false and the package is only
    // shown.
    const bool close = m_console && m_console->AskConfirm3(
        QStringLiteral(" 是否立即关闭软件! 手动选择ketraPublicWeight.zip 右键解压到当前文件夹！提示覆盖 选择确定！"));
    // Shown whatever the answer was, so an operator who declines can still unpack the package
    // later.
    ShowFileInFileManager(PackageFile);
    if (close) {
        // Must be set before accept(), which ends the modal show after which the caller reads it.
        UpdateFlag = true;
        accept();
    }
}

void TFrmVersion::BtnDirClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(ExeDir()));
}

void TFrmVersion::BtnHelpClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(ExePath(QStringLiteral("无人地磅软件操作.doc"))));
}

void TFrmVersion::SBtnCloseClick()
{
    // Leaves UpdateFlag as it is, so closing this way does not ask the station to end.
    close();
}

// Restarts the helper program in the order stop, wait, check, start. If its file is missing,
// nothing is stopped either, because it could not be started again.
void TFrmVersion::BtnTestCommClick()
{
    const QString exe = ExePath(kCommExe);
    if (!QFileInfo::exists(exe))
        return;
    if (KillProcess(kCommExe)) {
        pnl_progress->setText(QStringLiteral("正在关闭ketraComm.exe, 请稍等3秒......"));
        pnl_progress->show();
        // A local event loop instead of a sleep: the window keeps painting, so the progress text
        // is visible during the 3 seconds.
        QEventLoop wait;
        QTimer::singleShot(3000, &wait, &QEventLoop::quit);
        wait.exec();
        pnl_progress->setText(QStringLiteral("正在处理数据，请稍等......"));
        pnl_progress->hide();
    }
    auto tell = [this](const QString &text) {
        if (m_console)
            m_console->ShowMessageBox(text);
    };
    // Still running at this point means it was not stopped, or not within the wait. A second copy
    // is not started, and the operator is told that it runs.
    if (IsProcessRunning(kCommExe)) {
        tell(QStringLiteral("ketraComm.exe 服务正在运行！"));
        return;
    }
    // Started directly (no shell), from the program folder, detached from the station.
    QProcess::startDetached(exe, QStringList(), ExeDir());
    tell(QStringLiteral("ketraComm.exe 服务重启成功！"));
}

void TFrmVersion::keyPressEvent(QKeyEvent *event)
{
    // Escape takes the same way out as the close button, through close().
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // no default button
    TConsoleDialog::keyPressEvent(event);
}
