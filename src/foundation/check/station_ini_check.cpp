// Tells whether the station's ini reader takes a file, by that very reader: the build asks it
// before it puts the shipped bin/Installation.ini in place of one the station cannot read, so
// that the build and the station never judge a file apart.
//   station_ini_check <file>
// Exit 0: the station reads it (or there is none); 1: the station refuses it for its form (a
// folder in its place, UTF-16 text, NUL bytes), the cause on standard output; 2: it cannot be
// opened (its permissions), the cause on standard output; 64: no file named.
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "WinIni.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: station_ini_check <file>\n", stderr);
        return 64;
    }
    const QString path = QFile::decodeName(argv[1]);
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    if (info.isDir()) {
        std::puts("a folder stands in the file's place");
        return 1;
    }
    WinIniFile ini(path);
    if (ini.load())
        return 0;
    std::puts(ini.loadError().toUtf8().constData());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? 1 : 2;
}
