/*
 * Holds the one card-reader library in use behind a shared pointer that is never null, and
 * supplies the default that finds no reader.
 */
#include "IdcardLibrary.h"

namespace {
constexpr int kNoReader = 4;

std::shared_ptr<IdcardLibrary> &Installed()
{
    // Made on first use, so start-up order between source files does not matter.
    static std::shared_ptr<IdcardLibrary> library = std::make_shared<NoReaderIdcardLibrary>();
    return library;
}
} // namespace

int NoReaderIdcardLibrary::CVR_InitComm(int)
{
    return 0;
}

int NoReaderIdcardLibrary::CVR_CloseComm()
{
    return 0;
}

int NoReaderIdcardLibrary::CVR_Authenticate()
{
    return kNoReader;
}

int NoReaderIdcardLibrary::CVR_Read_Content(int)
{
    return kNoReader;
}

int NoReaderIdcardLibrary::GetPeopleIDCode(char *, int, int &length)
{
    length = 0;
    return 0;
}

IdcardLibrary &CurrentIdcardLibrary()
{
    // The reference does not share ownership: fetch it anew after SetIdcardLibrary.
    return *Installed();
}

void SetIdcardLibrary(std::shared_ptr<IdcardLibrary> library)
{
    Installed() = library ? std::move(library) : std::make_shared<NoReaderIdcardLibrary>();
}
