#pragma once
#include <QString>

// The station's program folder ("<exe dir>", no trailing separator). Everything the station
// writes lives below it. Tests point it at a temporary folder with SetProgramFolder.
QString ExeDir();
// Sets the program folder; an empty path returns to the folder of the running program.
void SetProgramFolder(const QString &path);
// <exe dir>/<relative>, with '\' in the relative part turned into '/'.
QString ExePath(const QString &relative);
// Removes separators, "..", control characters and characters a file name cannot hold from a
// text that comes from outside (a plate, a number, an address) before it becomes part of a path.
QString CleanPathComponent(const QString &text);
// Empty when a file can be written into the program folder (a small test file is written
// and removed); else the system's reason (read-only folder or file system, full disk).
QString ProgramFolderWriteProblem();
