#pragma once
#include <QString>

// Why a file could not be written, as the system shows it now, in words for the site with the
// fix on this station: the file or its folder set unchangeable (chattr +i or +a), a folder the
// program's user may not write in (a save writes a new file beside the old one and renames it),
// a file system mounted read-only, a full disk (or one out of inodes), or the program's file size
// limit. Empty when none of these holds; what the system said then stands alone.
QString WriteFailureCause(const QString &path);

// A path quoted for a POSIX shell, for the commands that fault texts give.
QString ShellQuoted(const QString &path);
// The name of the user this program runs as (its number where it has none).
QString ProcessUserName();

// "无法写入 <path>：<cause and fix>（系统：<what the system said>）", the cause from
// WriteFailureCause where it finds one.
QString WriteFailureText(const QString &path, const QString &systemSaid);
