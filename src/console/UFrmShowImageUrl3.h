#pragma once
#include "ConsoleDialog.h"
#include <QString>

#include <array>

class QLabel;
class QMenu;
class QWidget;

// The three entry and three exit pictures of one weighing, fetched from the main back office's
// picture address, each copied to the clipboard from its own context menu. The caller fills
// the addresses, shows the window modally and frees it.
class TFrmShowImageUrl3 : public TConsoleDialog {
    Q_OBJECT
public:
    explicit TFrmShowImageUrl3(QWidget *parent = nullptr);

    // Relative paths as the back office stores them (each may be empty): 0..2 entry, 3..5 exit.
    std::array<QString, 6> imageUrls;
    // Filled when shown: the picture slot's address (its external twin from outside the LAN).
    QString imageBaseUrl;

    std::array<QLabel *, 6> images{}; // Image1 .. Image6
    std::array<QMenu *, 6> menus{};   // "复制图片" of each image
    QWidget *entryPanel = nullptr;    // title and Image1..3
    QWidget *leavePanel = nullptr;    // title and Image4..6
    QLabel *lbl_copyResult = nullptr; // "复制结果"

    void FormCreate();
    void FormShow() override;
    void FormResize();
    void leavePanelResize();
    // MenuItem1Click .. MenuItem6Click (n = 1..6).
    void MenuItemClick(int n);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QWidget *, 6> m_cells{};
    std::array<QLabel *, 2> m_titles{};
    QWidget *m_statusLine = nullptr;
};
