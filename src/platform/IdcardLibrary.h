#pragma once
#include <memory>

// The ID-card reader library as the station uses it: open the reader on a port, close it,
// authenticate the card lying on it, read the card (which writes the holder's data as GBK
// text lines to <exe dir>/wz.txt) and take out the ID number.
//
// Result codes are the library's: 1 success; for authentication 0 library not loaded,
// 2 no card found, 3 card not selected, 4 no reader; for the read 0 failed, 4 no reader,
// 99 library not loaded. The station picks the implementation once at start (the default is
// NoReaderIdcardLibrary); tests install a fake.
class IdcardLibrary {
public:
    virtual ~IdcardLibrary() = default;
    // Opens the reader on a port (USB readers answer on 1001..1016). 1: opened.
    virtual int CVR_InitComm(int port) = 0;
    virtual int CVR_CloseComm() = 0;
    virtual int CVR_Authenticate() = 0;
    // Reads the authenticated card; on 1 the holder's data is in <exe dir>/wz.txt.
    virtual int CVR_Read_Content(int active) = 0;
    // Writes the ID number into buffer (at most capacity bytes; a zero byte ends it when it is
    // shorter) and its length into length. 1: success.
    virtual int GetPeopleIDCode(char *buffer, int capacity, int &length) = 0;
};

// Production implementation on this platform: no reader library exists, so no reader is ever
// attached. Opening fails on every port, authentication and reads answer "no reader" (4).
class NoReaderIdcardLibrary : public IdcardLibrary {
public:
    int CVR_InitComm(int port) override;
    int CVR_CloseComm() override;
    int CVR_Authenticate() override;
    int CVR_Read_Content(int active) override;
    int GetPeopleIDCode(char *buffer, int capacity, int &length) override;
};

// The library in use (never null).
IdcardLibrary &CurrentIdcardLibrary();
// Installs an implementation; null returns to NoReaderIdcardLibrary.
void SetIdcardLibrary(std::shared_ptr<IdcardLibrary> library);
