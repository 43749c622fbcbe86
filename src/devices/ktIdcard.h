#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

// The resident ID-card reader beside a lane, over the reader library (IdcardLibrary.h).
// Every call is a blocking library call on the GUI thread; nothing raises: failures answer
// false and leave the message to show in msg. The port search of Connect lets the window
// messages run between ports; a Connect or card read asked for meanwhile answers false
// ("刷卡器正在连接，请稍候"), and a Disconnect meanwhile ends the search with the reader closed.
//
// States: closed -> open (Connect) -> card authenticated (Authenticate) -> card read (ReadCard)
// -> ID number taken (ReadIdNumber). A failed read or ID-number step drops back to open (the
// card must be authenticated again); "未连接读卡器" from authentication drops to closed, and
// the next authentication reopens the reader on its kept port kind.
//
// Use from the console: IdcardReaders[0] is lane A's reader.
//   IdcardReaders[0]->Connect(1, "USB");               // msg tells the outcome
//   if (IdcardReaders[0]->ReadIdNumber()) use(IdcardReaders[0]->idNumber);
//   else show(IdcardReaders[0]->msg);

// The card holder's data of the last read: texts 1 to 7 are lines 1 to 7 of wz.txt, texts 8
// and 9 line 8 split at its first "-"; texts 10 and 11 and the block stay empty.
struct TPsnMsg {
    std::array<QString, 11> texts;
    QByteArray block = QByteArray(1024, '\0');
};

class TKTIdcard : public QObject {
    Q_OBJECT
public:
    explicit TKTIdcard(QObject *owner = nullptr);
    ~TKTIdcard() override;

    static constexpr int kIdNumberBytes = 37;

    // The application (not used further).
    QObject *msgHandle = nullptr;
    // Creation tag (UnixTimeMs); objects made in a row differ.
    QString msgRandom;
    // Reader number: 1 or 2.
    int msgHint = 0;
    // 1 while the reader is open over the library, 0 otherwise.
    int msgType = 0;
    // The message of the last operation (empty when it ended without one).
    QString msg;
    // The last ID number read; kept until a later read replaces it.
    QString idNumber;
    TPsnMsg psnMsg;
    bool connectStatus = false; // the reader is open
    bool authStatus = false;    // a card was authenticated
    bool readStatus = false;    // the card was read

    // Opens the reader: type 1 with port kind "USB" (case ignored; empty: the kept kind) tries
    // the ports 1001..1016 in turn. Any other type or kind opens nothing and answers false.
    bool Connect(int type, const QString &portKind);
    // Closes the reader when it is open over the library; the answer is the library's.
    bool Disconnect();
    bool Authenticate();
    // Reads the card (authenticating it first when needed) and fills psnMsg from wz.txt.
    bool ReadCard();
    // Reads the card and takes out its ID number into idNumber.
    bool ReadIdNumber();

    QString portKind() const { return m_portKind; }
    QString portNumber() const { return m_portNumber; }

private:
    void fillPsnMsg();

    bool m_connecting = false;
    bool m_cancelConnect = false;
    QString m_portKind = QStringLiteral("USB");
    QString m_portNumber = QStringLiteral("0");
    QByteArray m_idBuffer = QByteArray(kIdNumberBytes, '\0');
    QStringList m_lines;
};

// The two readers of the station (msgHint 1 and 2), made when the console is created.
// Null before CreateIdcardReaders and after FreeIdcardReaders.
extern std::array<TKTIdcard *, 2> IdcardReaders;
void CreateIdcardReaders();
void FreeIdcardReaders();
