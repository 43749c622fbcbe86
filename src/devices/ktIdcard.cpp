#include "ktIdcard.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include "Gbk.h"
#include "IdcardLibrary.h"
#include "NumberText.h"
#include "MessagePump.h"
#include "ProgramFolder.h"
#include "ScopeGuard.h"
#include "ketraToolUnit.h"

std::array<TKTIdcard *, 2> IdcardReaders = {nullptr, nullptr};

namespace {

const QString kAuthFailed = QStringLiteral("认证失败！");
const QString kReadFailed = QStringLiteral("读卡失败！");
const QString kNoReader = QStringLiteral("未连接读卡器");
const QString kLibraryNotLoaded = QStringLiteral("动态库未加载");
const QString kConnecting = QStringLiteral("刷卡器正在连接，请稍候");

QString AuthenticateMessage(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("认证成功");
    case 0:
        return kAuthFailed + kLibraryNotLoaded;
    case 2:
        return kAuthFailed + QStringLiteral("找卡失败");
    case 3:
        return kAuthFailed + QStringLiteral("选卡失败，请移走重新放置");
    case 4:
        return kAuthFailed + kNoReader;
    default:
        return kAuthFailed;
    }
}

QString ReadContentMessage(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("读卡成功");
    case 0:
        return QStringLiteral("读身份证失败,请重放身份证");
    case 4:
        return kReadFailed + kNoReader;
    case 99:
        return kReadFailed + kLibraryNotLoaded;
    default:
        return kReadFailed;
    }
}

} // namespace

TKTIdcard::TKTIdcard(QObject *owner) : QObject(owner)
{
    msgHandle = QCoreApplication::instance();
    msgRandom = UnixTimeMs();
    QThread::msleep(2); // the next reader's tag differs
}

TKTIdcard::~TKTIdcard()
{
    Disconnect();
}

bool TKTIdcard::Connect(int type, const QString &portKind)
{
    if (m_connecting) {
        // Asked again from a tick that ran during the port search.
        msg = kConnecting;
        return false;
    }
    msg.clear();
    if (connectStatus)
        Disconnect();
    connectStatus = false;

    QString kind = KtTrim(portKind);
    if (kind.isEmpty())
        kind = m_portKind;
    if (type != 1 || kind.compare(QLatin1String("USB"), Qt::CaseInsensitive) != 0)
        return false;

    IdcardLibrary &library = CurrentIdcardLibrary();
    m_connecting = true;
    m_cancelConnect = false;
    QPointer<TKTIdcard> self(this);
    ScopeExit searched([self] {
        if (self)
            self->m_connecting = false;
    });
    for (int port = 1001; port <= 1016; ++port) {
        // Each port is a blocking library call; the console runs between them.
        if (port > 1001) {
            PumpMessages();
            if (!self || m_cancelConnect)
                return false;
        }
        if (library.CVR_InitComm(port) == 1) {
            msgType = 1;
            m_portNumber = QString::number(port);
            m_portKind = kind;
            connectStatus = true;
            msg = QStringLiteral("刷卡器 连接成功！");
            return true;
        }
    }
    msg = QStringLiteral("刷卡器未连接 或 端口打开失败！（安装的USB口）");
    return false;
}

bool TKTIdcard::Disconnect()
{
    m_cancelConnect = m_connecting; // a port search under way ends without opening the reader
    bool closed = false;
    if (msgType == 1) {
        closed = CurrentIdcardLibrary().CVR_CloseComm() == 1;
        msg.clear();
        readStatus = false;
        authStatus = false;
        connectStatus = false;
        m_portKind = QStringLiteral("USB");
        m_portNumber = QStringLiteral("0");
        msgType = 0;
    }
    m_lines.clear();
    return closed;
}

bool TKTIdcard::Authenticate()
{
    if (m_connecting) {
        msg = kConnecting;
        return false;
    }
    msg.clear();
    // A reader that was never opened has msgType 0, so this stays closed without a library call.
    if (!connectStatus && !Connect(msgType, m_portKind))
        return false;
    authStatus = false;
    if (msgType != 1)
        return false;
    const int code = CurrentIdcardLibrary().CVR_Authenticate();
    msg = AuthenticateMessage(code);
    if (code == 1) {
        authStatus = true;
        return true;
    }
    if (code == 4)
        connectStatus = false; // the next call reopens the reader
    return false;
}

bool TKTIdcard::ReadCard()
{
    msg.clear();
    if (!authStatus && !Authenticate())
        return false;
    readStatus = false;
    if (msgType != 1)
        return false;
    const int code = CurrentIdcardLibrary().CVR_Read_Content(4);
    msg = ReadContentMessage(code);
    if (code != 1) {
        authStatus = false;
        return false;
    }
    readStatus = true;
    fillPsnMsg();
    return true;
}

void TKTIdcard::fillPsnMsg()
{
    QFile file(ExePath(QStringLiteral("wz.txt")));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return; // the read itself succeeded; the holder's data is only a bonus
    m_lines = Gbk::decode(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast(); // the file's final line break ends the last line, it adds none
    auto line = [this](int index) { return index < m_lines.size() ? m_lines.at(index) : QString(); };
    for (int i = 0; i < 7; ++i)
        psnMsg.texts[i] = line(i);
    const QString eighth = line(7);
    const int dash = eighth.indexOf(QLatin1Char('-'));
    psnMsg.texts[7] = dash < 0 ? eighth : eighth.left(dash);
    psnMsg.texts[8] = dash < 0 ? QString() : eighth.mid(dash + 1);
}

bool TKTIdcard::ReadIdNumber()
{
    msg.clear();
    if (!ReadCard())
        return false;
    m_idBuffer.fill('\0', kIdNumberBytes);
    if (msgType != 1)
        return false;
    int length = 0;
    const int code = CurrentIdcardLibrary().GetPeopleIDCode(m_idBuffer.data(), kIdNumberBytes, length);
    if (code != 1) {
        msg = QStringLiteral("读取身份证号失败");
        readStatus = false;
        authStatus = false;
        return false;
    }
    // Up to the first zero byte, and never past the field when the library leaves none.
    idNumber = Gbk::decode(QByteArray(m_idBuffer.constData(), qstrnlen(m_idBuffer.constData(), kIdNumberBytes)));
    msg = QStringLiteral("读取身份证号成功");
    return true;
}

void CreateIdcardReaders()
{
    FreeIdcardReaders();
    for (int i = 0; i < 2; ++i) {
        IdcardReaders[i] = new TKTIdcard(QCoreApplication::instance());
        IdcardReaders[i]->msgHint = i + 1;
        // Freed with the application when the console never got to free them: forget them then.
        QObject::connect(IdcardReaders[i], &QObject::destroyed, [i] { IdcardReaders[i] = nullptr; });
    }
}

void FreeIdcardReaders()
{
    try {
        for (TKTIdcard *&reader : IdcardReaders) {
            TKTIdcard *doomed = reader;
            reader = nullptr;
            delete doomed;
        }
    } catch (...) {
        // Shutting down: a reader that fails to close must not stop the rest.
    }
}
