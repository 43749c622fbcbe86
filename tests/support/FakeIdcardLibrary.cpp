/*
 * Plays a card reader from a test's script: each call is logged in calls, then answered from its
 * code queue or a fixed setting. For the content and ID reads only code 1 delivers data; other
 * codes leave the file and the buffer untouched.
 */
#include "FakeIdcardLibrary.h"

#include <QFile>

#include <cstring>

#include "Gbk.h"
#include "ProgramFolder.h"

namespace {
// Takes the used code off the queue: {0, 2} with fallback 1 answers 0, 2, 1, 1 and so on.
int Next(std::deque<int> &queue, int fallback)
{
    if (queue.empty())
        return fallback;
    const int code = queue.front();
    queue.pop_front();
    return code;
}
} // namespace

int FakeIdcardLibrary::CVR_InitComm(int port)
{
    calls << QStringLiteral("init:%1").arg(port);
    initPorts.push_back(port);
    // Without the first test, port 0 would match the default openPort of 0 and report a reader.
    return openPort != 0 && port == openPort ? 1 : 0;
}

int FakeIdcardLibrary::CVR_CloseComm()
{
    calls << QStringLiteral("close");
    return closeResult;
}

int FakeIdcardLibrary::CVR_Authenticate()
{
    calls << QStringLiteral("auth");
    return Next(authCodes, authDefault);
}

int FakeIdcardLibrary::CVR_Read_Content(int active)
{
    calls << QStringLiteral("read:%1").arg(active);
    const int code = Next(readCodes, readDefault);
    if (code == 1 && writeWz) {
        QFile file(ExePath(QStringLiteral("wz.txt")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(Gbk::encode(wzLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    return code;
}

int FakeIdcardLibrary::GetPeopleIDCode(char *buffer, int capacity, int &length)
{
    calls << QStringLiteral("id");
    const int code = Next(idCodes, idDefault);
    length = 0;
    if (code == 1) {
        length = int(qMin<qsizetype>(idBytes.size(), capacity));
        std::memcpy(buffer, idBytes.constData(), size_t(length));
    }
    return code;
}
