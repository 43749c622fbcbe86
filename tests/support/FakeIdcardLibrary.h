#pragma once
#include <QByteArray>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

#include "IdcardLibrary.h"

// A scriptable reader library for tests. Opening succeeds on openPort only (0: no reader).
// Each call answers the next code of its queue, or its default once the queue is empty.
// A successful content read writes wzLines (GBK, CRLF) to <exe dir>/wz.txt when writeWz is on;
// a successful ID call copies idBytes into the caller's buffer (at most its capacity, with no
// terminating zero added).
class FakeIdcardLibrary : public IdcardLibrary {
public:
    int openPort = 0;
    int closeResult = 1;
    std::deque<int> authCodes, readCodes, idCodes;
    int authDefault = 1, readDefault = 1, idDefault = 1;
    bool writeWz = false;
    QStringList wzLines;
    QByteArray idBytes = "110101199001011234";

    // What the station called, in order: "init:1001", "close", "auth", "read:4", "id".
    QStringList calls;
    std::vector<int> initPorts;

    int CVR_InitComm(int port) override;
    int CVR_CloseComm() override;
    int CVR_Authenticate() override;
    int CVR_Read_Content(int active) override;
    int GetPeopleIDCode(char *buffer, int capacity, int &length) override;
};

// Installs a fresh fake for one test and returns to the production library at the end.
class ScopedFakeIdcardLibrary {
public:
    ScopedFakeIdcardLibrary() : m_fake(std::make_shared<FakeIdcardLibrary>()) { SetIdcardLibrary(m_fake); }
    ~ScopedFakeIdcardLibrary() { SetIdcardLibrary(nullptr); }
    FakeIdcardLibrary &operator*() const { return *m_fake; }
    FakeIdcardLibrary *operator->() const { return m_fake.get(); }

private:
    std::shared_ptr<FakeIdcardLibrary> m_fake;
};
