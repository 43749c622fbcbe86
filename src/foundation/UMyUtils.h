#pragma once
#include <QHash>
#include <QString>
#include <Qt>

#include <functional>
#include <utility>
#include <vector>

class QLineEdit;
class QTableWidget;
class QWidget;

// File names of the local settings: <exe dir>/bin/FormLayout.ini and <exe dir>/bin/Gridswidth.ini.
// Formed from the program folder at each call, so that tests may move it.
struct TUserPath {
    QString binDir;   // "<exe dir>/bin/"
    QString iniFile;  // "<exe dir>/bin/FormLayout.ini"
    QString gridFile; // "<exe dir>/bin/Gridswidth.ini"
};
TUserPath UserPath();

// Section deletion marker of the settings file.
constexpr const char *kIniDelFlagKey = "!@#DelFlag";
constexpr const char *kIniDelFlagValue = "!@#123";

// Reads (mode 0), writes (1) or deletes (2) one value of FormLayout.ini. Section and key are
// upper-cased (a to z). Read: a section carrying the deletion marker is erased and the read
// fails; else true with the trimmed value when the key exists (value unchanged otherwise).
// Write: true once the file is written whole; false (and an ErrorLog line) when it cannot be.
// Delete: removes the key and marks the section deleted; false when the key was not there.
bool IniSetting(const QString &section, const QString &key, QString &value, int mode);
// Every key of one section of FormLayout.ini in one read of the file, as IniSetting's read mode
// finds each: the key in upper case (QString::toUpper) -> its trimmed value. A section carrying
// the deletion marker gives none; it is erased only when eraseDeleted (a start's read), so that
// a read with it off never writes. A file that cannot be read gives none.
QHash<QString, QString> IniSettingsRead(const QString &section, bool eraseDeleted);
// Writes many values of one section as IniSetting's write mode does, in one read and one
// whole-file write: all of them are stored or, when the file cannot be written (full disk,
// read-only folder), none is. False then, with an ErrorLog line. A key whose stored value
// already reads as the given one keeps its line byte for byte (blanks around, and bytes GBK
// cannot read, included).
// error (when given) says why it failed: the file's own problem when this reader cannot take
// the file (it is then left as it is), else the write's.
bool IniSettingsWrite(const QString &section, const std::vector<std::pair<QString, QString>> &values,
                      QString *error = nullptr);
// Upper-cases the letters a to z and nothing else.
QString UpperAsciiName(const QString &name);

// Filters one typed character by type code (0/20 identifier, 1/21 text, 2-7/22-27 numbers
// with 0-5 decimals, others only refuse "'"). control is a QLineEdit for types below 10 and
// a QTableWidget (its cell editor) for 20 to 29. A refused character becomes QChar(0).
// Returns the key after filtering.
QChar EditKeyFilter(QWidget *control, QChar &key, int typeCode);
// Runs handler on every character typed into w (the KeyPress of the original); a key the
// handler sets to QChar(0) never reaches the widget.
void InstallKeyPressHandler(QWidget *w, std::function<void(QChar &key)> handler);
// EditKeyFilter on an edit, and on every cell editor the grid opens.
void InstallEditKeyFilter(QLineEdit *edit, int typeCode);
void InstallGridKeyFilter(QTableWidget *grid, int typeCode);
// The grid's in-place editor while a cell is being edited, else null.
QLineEdit *GridCellEditor(QTableWidget *grid);

// Column widths of a grid in Gridswidth.ini. Modes: 0 load "default", 1 load "public",
// 3 load the grid name's section, 2 save "public", 4 save the named section, 5 delete the
// named section, 10/11 switch sizing by mouse on/off.
bool GridLayoutIni(QTableWidget *grid, int mode, const QString &gridName);
// Hot keys of a grid; key is a Windows virtual-key code (see VirtualKeyFromQt) and is set to
// 0 when consumed. Fixed columns, rows and footer rows come from the grid's dynamic properties
// "FixedCols", "FixedRows" and "FixedFooters" (0 when unset; footers count only for a grid
// class named "TAdvStringGrid").
void GridHotKey(QTableWidget *grid, int &key, Qt::KeyboardModifiers shift, const QString &gridName);
// Makes the first scrollable row (column) current when the current one lies beyond the last.
void GridFixCurrentCell(QTableWidget *grid);
// Virtual-key code of a Qt key (letters and digits keep their codes; arrows, Delete... map).
int VirtualKeyFromQt(int qtKey);
// Opens the desktop's file manager with the file selected (D-Bus FileManager1 ShowItems); where
// no file manager offers that, opens the file's folder. A failure is ignored.
void ShowFileInFileManager(const QString &file);
// Hooks GridHotKey into the grid's key presses and GridFixCurrentCell into its clicks.
void InstallGridHotKeys(QTableWidget *grid, const QString &gridName);
