/*
 * Runs the station with a factory for its main console.
 */
#include "ProgramEntry.h"
#include "UFrmMain_publicWeight.h"

int main(int argc, char **argv)
{
    return RunStation(argc, argv, [] { return CreateMainConsole(); });
}
