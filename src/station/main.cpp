#include "ProgramEntry.h"
#include "RegistryFile.h"
#include "Speech.h"
#include "UFrmMain_publicWeight.h"

int main(int argc, char **argv)
{
    // The platform services the station runs on; nothing is opened or written until used.
    InstallFileRegistry();
    InstallSpeechEngine();
    return RunStation(argc, argv, [] { return CreateMainConsole(); });
}
