// Back-office address switch.
#include "UFrmWeightUrl.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "InstallSettings.h"
#include "NumberText.h"
#include "ServiceCore.h"
#include "SettingsWidgets.h"
#include "UnitPublicWeight.h"
#include "ketraToolUnit.h"

QStringList TFrmWeightUrl::SiteCandidates()
{
    QStringList out;
    for (int i = 1; i <= 5; ++i)
        out << InstallSetting(QStringLiteral("BACKOFFICEURL%1").arg(i));
    return out;
}

QString TFrmWeightUrl::NetLabel(const QString &address)
{
    // Judged as the save takes it: an entry without a scheme is the http address.
    bool usable = false;
    ServiceAddress(address, &usable);
    if (!usable)
        return QStringLiteral("不可用地址");
    return IsLanAddress(address) ? QStringLiteral("内网地址") : QStringLiteral("外网地址");
}

TFrmWeightUrl::TFrmWeightUrl(QWidget *parent) : TFrmModalBase(parent)
{
    setObjectName(QStringLiteral("FrmWeightUrl"));
    setWindowTitle(QStringLiteral("称重服务器网址"));
    resize(620, 420);

    auto *current = new QLabel(QStringLiteral("当前后台地址:"), this);
    Lbl_serverIp = new QLabel(this);
    Lbl_serverIp->setObjectName(QStringLiteral("Lbl_serverIp"));
    edt_serverIp = new QLineEdit(this);
    edt_serverIp->setObjectName(QStringLiteral("edt_serverIp"));
    edt_serverIp->setReadOnly(true);

    RadioGroup1 = new QGroupBox(QStringLiteral("选择 网址切换 "), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    m_itemsLayout = new QVBoxLayout(RadioGroup1);
    radioItems = new QButtonGroup(this);
    radioItems->setExclusive(true);
    connect(radioItems, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });

    auto *fresh = new QLabel(QStringLiteral("新的后台地址:"), this);
    Lbl_newIp = new QLabel(this);
    Lbl_newIp->setObjectName(QStringLiteral("Lbl_newIp"));
    edt_newIp = new QLineEdit(this);
    edt_newIp->setObjectName(QStringLiteral("edt_newIp"));
    edt_newIp->setReadOnly(true);

    BtnThree = MakeSettingsButton(this, "BtnThree", QStringLiteral("保存更新"), this, &TFrmWeightUrl::BtnThreeClick);
    Btn7 = MakeSettingsButton(this, "Btn7", QStringLiteral("取消"), this, &TFrmWeightUrl::Btn7Click);

    auto *currentRow = new QHBoxLayout;
    currentRow->addWidget(current);
    currentRow->addWidget(edt_serverIp, 1);
    currentRow->addWidget(Lbl_serverIp);
    auto *newRow = new QHBoxLayout;
    newRow->addWidget(fresh);
    newRow->addWidget(edt_newIp, 1);
    newRow->addWidget(Lbl_newIp);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnThree);
    buttons->addWidget(Btn7);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(currentRow);
    layout->addWidget(RadioGroup1, 1);
    layout->addLayout(newRow);
    layout->addLayout(buttons);
}

void TFrmWeightUrl::showEvent(QShowEvent *event)
{
    TFrmModalBase::showEvent(event);
    Confirmed = false;
    NewUrl.clear();
    Candidates = SiteCandidates();
    edt_serverIp->setText(AddressWithoutUserInfo(CurrentUrl));
    Lbl_serverIp->setText(NetLabel(CurrentUrl));
    for (QAbstractButton *b : radioItems->buttons()) {
        radioItems->removeButton(b);
        delete b;
    }
    // One item per site address that is set; each item carries its own address and entry, so a
    // gap in the list never shifts a choice onto the next address. Entries that read the same
    // (they differ in their hidden user part) are told apart by their key.
    QList<qsizetype> set;
    QStringList texts;
    for (qsizetype i = 0; i < Candidates.size(); ++i) {
        if (KtTrim(Candidates.at(i)).isEmpty())
            continue;
        set << i;
        texts << NetLabel(Candidates.at(i)) + QLatin1Char(' ') + AddressWithoutUserInfo(KtTrim(Candidates.at(i)));
    }
    for (int id = 0; id < set.size(); ++id) {
        const QString address = Candidates.at(set.at(id));
        const QString entry = QStringLiteral("BACKOFFICEURL%1").arg(set.at(id) + 1);
        QString text = texts.at(id);
        if (texts.count(text) > 1)
            text += QStringLiteral("（%1）").arg(entry);
        auto *item = new QRadioButton(text, RadioGroup1);
        item->setObjectName(QStringLiteral("RadioGroup1_item%1").arg(id));
        item->setProperty("address", address);
        item->setProperty("entry", entry);
        radioItems->addButton(item, id);
        m_itemsLayout->addWidget(item);
    }
}

void TFrmWeightUrl::RadioGroup1Click()
{
    QAbstractButton *chosen = radioItems->checkedButton();
    NewUrl = chosen ? chosen->property("address").toString() : CurrentUrl;
    edt_newIp->setText(AddressWithoutUserInfo(NewUrl));
    Lbl_newIp->setText(NetLabel(NewUrl));
}

void TFrmWeightUrl::BtnThreeClick()
{
    if (KtTrim(NewUrl).isEmpty()) {
        ShowAppMessage(this, QStringLiteral("选择 新的网址？"));
        RadioGroup1->setFocus();
        return;
    }
    // A refusal names the entry picked: two entries may read the same but for a hidden user part.
    QAbstractButton *chosen = radioItems->checkedButton();
    const QString entry = chosen ? chosen->property("entry").toString() : QString();
    const auto refuse = [&](const QString &text) {
        ShowAppMessage(this, entry.isEmpty() ? text : QStringLiteral("所选 %1：").arg(entry) + text);
    };
    // The same rule as the wizard's address: an entry without a scheme is the http address.
    bool usable = false;
    const QString address = ServiceAddress(NewUrl, &usable);
    if (!usable) {
        refuse(ServiceAddressUnusableText(NewUrl));
        return;
    }
    if (LoginMode) {
        ServiceOutcome outcome;
        const bool loggedIn = PublicWeight_Login(address, PWLoginUser, PWLoginTissueId, false, PWLoginPassword, &outcome);
        // A candidate where nothing answers is told as such, not as a wrong password.
        if (const QString unreachable = TellServiceUnreachable(outcome, address); !unreachable.isEmpty()) {
            refuse(unreachable);
            return;
        }
        if (!loggedIn) {
            ShowAppMessage(this, QStringLiteral("登录错误，账号或密码错误【或网络不通】"));
            return;
        }
        // Copies: the configure call replaces the login state these come from.
        const QString user = PWLoginUser, tissueId = PWLoginTissueId, password = PWLoginPassword;
        PublicWeight_Configure(address, user, tissueId, false, password);
        // Saved before success is told: a failed save is told alone, by its cause.
        if (SaveHook) {
            if (const QString failure = SaveHook(); !failure.isEmpty()) {
                ShowAppMessage(this, failure);
                return;
            }
        }
        ShowAppMessage(this, QStringLiteral("登录成功"));
    }
    NewUrl = address;
    Confirmed = true;
    accept();
}

void TFrmWeightUrl::Btn7Click()
{
    reject();
}
