#pragma once
// What /proc tells about other processes: their state, children, command lines and the named
// sockets they listen on. Used to find and end the offices this program started.
#include <QByteArray>
#include <QList>
#include <QStringList>

// The fields of /proc/<pid>/stat after the name: state, ppid, ... (empty when the process is
// gone). The name may hold blanks, so the fields are read after the last ')'.
QList<QByteArray> ProcStat(qint64 pid);
// A process that exists and has not ended: a zombie (ended, not yet reaped) does not count; a
// stopped one does (it is there, only it does not answer).
bool ProcessRunning(qint64 pid);
// The children of a process.
QList<qint64> ChildProcesses(qint64 parent);
// The processes (this one left out) whose command line holds the bytes; the arguments are
// separated by '\0' there.
QList<qint64> ProcessesWithCommandLine(const QByteArray &text);
// The same for the environment the processes started with ("NAME=value", '\0' between them);
// only those whose environment may be read here are looked at (another user's are not, unless
// this process runs as root).
QList<qint64> ProcessesWithEnvironment(const QByteArray &text);
// The files of the named sockets these processes listen on.
QStringList ListeningSocketFiles(const QList<qint64> &pids);
