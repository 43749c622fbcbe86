/*
 * Shows up to six pictures in two rows of three, entry above exit, and copies a single one to the
 * clipboard from its context menu. The constructor builds the widgets and ends by clearing the
 * addresses, so imageUrls has to be filled after construction and before FormShow, which picks the
 * base address and loads the pictures in turn. Layout runs in two stages: a window resize places
 * the two panels and the status line, and the resulting resize of leavePanel places the cells of
 * both rows.
 */
#include "UFrmShowImageUrl3.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "NumberText.h"
#include "UnitPublicWeight.h"
#include "ketraToolUnit.h"
#include "ketraToolUnit_image.h"

namespace {
constexpr int kTitleHeight = 24;
constexpr int kStatusHeight = 26;
} // namespace

TFrmShowImageUrl3::TFrmShowImageUrl3(QWidget *parent) : TConsoleDialog(parent)
{
    setObjectName(QStringLiteral("FrmShowImageUrl3"));
    setWindowTitle(QStringLiteral("显示图片Url"));
    // Qt holds back the resize event of a hidden widget until it is shown, so FormResize does not
    // run before the panels exist.
    resize(1200, 760);

    entryPanel = new QWidget(this);
    entryPanel->setObjectName(QStringLiteral("entryPanel"));
    leavePanel = new QWidget(this);
    leavePanel->setObjectName(QStringLiteral("leavePanel"));
    const QString titles[2] = {QStringLiteral("  进场图片"), QStringLiteral("  出场图片")};
    for (int row = 0; row < 2; ++row) {
        QWidget *panel = row == 0 ? entryPanel : leavePanel;
        m_titles[row] = new QLabel(titles[row], panel);
        for (int i = 0; i < 3; ++i) {
            // Cells count from 0 across both rows: row 1, i 2 gives 5. Object names and
            // MenuItemClick count from 1, so that cell is Image6.
            const int n = row * 3 + i;
            m_cells[n] = new QWidget(panel);
            m_cells[n]->setObjectName(QStringLiteral("imagePanel%1").arg(n + 1));
            auto *image = new QLabel(m_cells[n]);
            image->setObjectName(QStringLiteral("Image%1").arg(n + 1));
            // The picture is stretched to fill its cell, without keeping its proportions.
            image->setScaledContents(true);
            image->setFrameShape(QFrame::Box);
            image->setContextMenuPolicy(Qt::CustomContextMenu);
            auto *box = new QVBoxLayout(m_cells[n]);
            box->setContentsMargins(2, 2, 2, 2);
            box->addWidget(image);
            images[n] = image;
            menus[n] = new QMenu(image);
            QAction *copy = menus[n]->addAction(QStringLiteral("复制图片"));
            connect(copy, &QAction::triggered, this, [this, n] { MenuItemClick(n + 1); });
            connect(image, &QWidget::customContextMenuRequested, this,
                    [this, n](const QPoint &pos) { menus[n]->popup(images[n]->mapToGlobal(pos)); });
        }
    }
    leavePanel->installEventFilter(this);

    m_statusLine = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusLine);
    status->setContentsMargins(4, 0, 4, 0);
    status->addWidget(new QLabel(QStringLiteral("注意:"), m_statusLine));
    status->addWidget(new QLabel(QStringLiteral("右键复制单张图片"), m_statusLine));
    lbl_copyResult = new QLabel(QStringLiteral("复制结果"), m_statusLine);
    lbl_copyResult->setObjectName(QStringLiteral("lbl_copyResult"));
    status->addWidget(lbl_copyResult, 1);
    FormCreate();
}

void TFrmShowImageUrl3::FormCreate()
{
    imageBaseUrl.clear();
    for (QString &url : imageUrls)
        url.clear();
    for (QLabel *image : images)
        image->clear();
}

void TFrmShowImageUrl3::FormShow()
{
    const TPWBaseConfig &slot = PWBaseConfigs[TPWConfigKey::Image];
    imageBaseUrl = KtTrim(slot.configName);
    // The second value replaces the base address only when it is not blank and the back office is
    // not on a LAN address.
    const QString external = KtTrim(slot.configValue2);
    if (!IsLanAddress(PWBaseUrl) && !external.isEmpty())
        imageBaseUrl = external;
    for (int n = 0; n < 6; ++n) {
        if (!isVisible()) // closed while a picture was fetched: fetch no more
            return;
        if (!imageUrls[n].isEmpty())
            ShowUrlImage(images[n], imageBaseUrl, imageUrls[n]);
    }
}

void TFrmShowImageUrl3::FormResize()
{
    const int w = width();
    const int h = height();
    const int body = h - kStatusHeight;
    // Taken from the full height, not from body: at 760, body is 734, the exit row gets 380 and
    // the entry row 354.
    const int leaveHeight = h / 2; // half the client height, truncated
    // Has to come before leavePanel's geometry, whose resize event runs leavePanelResize, and that
    // reads this panel's new size.
    entryPanel->setGeometry(0, 0, w, body - leaveHeight);
    leavePanel->setGeometry(0, body - leaveHeight, w, leaveHeight);
    m_statusLine->setGeometry(0, body, w, kStatusHeight);
}

void TFrmShowImageUrl3::leavePanelResize()
{
    const int w = leavePanel->width();
    const int third = w / 3;
    // The last cell takes the rounding remainder: a width of 1000 gives 333, 333 and 334.
    const int widths[3] = {third, third, w - 2 * third};
    for (int row = 0; row < 2; ++row) {
        QWidget *panel = row == 0 ? entryPanel : leavePanel;
        m_titles[row]->setGeometry(0, 0, panel->width(), kTitleHeight);
        int left = 0;
        for (int i = 0; i < 3; ++i) {
            m_cells[row * 3 + i]->setGeometry(left, kTitleHeight, widths[i], std::max(0, panel->height() - kTitleHeight));
            left += widths[i];
        }
    }
}

void TFrmShowImageUrl3::MenuItemClick(int n)
{
    if (n < 1 || n > 6)
        return;
    // The text changes only on success, so after a failed copy the previous text stays.
    if (CopyImageToClipboard(images[n - 1]))
        lbl_copyResult->setText(QStringLiteral("复制图片%1到剪切板！").arg(n));
}

void TFrmShowImageUrl3::resizeEvent(QResizeEvent *event)
{
    TConsoleDialog::resizeEvent(event);
    FormResize();
}

bool TFrmShowImageUrl3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == leavePanel && event->type() == QEvent::Resize)
        leavePanelResize();
    return TConsoleDialog::eventFilter(watched, event);
}
