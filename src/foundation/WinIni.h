#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// A Windows ini file: sections of "key=value" lines, names compared without regard to case,
// order kept, GBK text, CRLF line ends. Names and values are cleaned so that nothing written
// reads back otherwise: no control character is written (in names they are dropped, with "[",
// "]" and "="; in values each becomes a blank), so no text can create extra keys or sections
// or make the file unreadable.
// Lines end at CRLF, LF or CR, mixed as an editor left them. The file is written whole through
// a temporary file and a rename; lines that were not changed are written back byte for byte as
// read, also where the text encoding cannot read them, each with its own line end.
// Each line is read in its own encoding, GBK or UTF-8 (a file may hold lines of both), as its
// bytes tell: bytes valid in only one of them are read in that one, bytes valid in both the way
// that gives the more common characters, a near tie as the file's other lines; a line whose own
// bytes do not clearly decide it is named (readNotice). Behind a UTF-8 byte order mark every line
// that is UTF-8 is read so, without a doubt. The file keeps its form: new and changed lines are
// written in the encoding most of its lines have (GBK in a new or ASCII file, UTF-8 in a file
// that is UTF-8 throughout), and new lines
// take the line end most lines have (CRLF in a new file). Every save checks that each line reads
// back as meant (a changed one as written, every other one as before); where the file's own
// form would not, the file is written as UTF-8 behind a byte order mark, which does. A save
// that would give the bytes already on disk writes nothing.
class WinIniFile {
public:
    explicit WinIniFile(const QString &path);

    // Reads the file; a missing file reads as empty (true). False when it cannot be read or is
    // in a form this reader cannot take (UTF-16, NUL bytes): loadError() then says why, and the
    // file reads as empty (a save refuses to overwrite it).
    bool load();
    // Why the last load failed, in words for the site (empty after a good load).
    const QString &loadError() const { return m_loadError; }
    // After a good load, in words for the site, one line of text for each line of the file that
    // may not read as its writer meant (at most ten, then how many more): a line holding bytes
    // that are neither GBK nor UTF-8 text (read as U+FFFD, kept as they are by a save), a line
    // that reads about as well either way (with both readings and how to settle it), and a line
    // read in the encoding the rest of the file is not in; empty when none.
    const QString &readNotice() const { return m_readNotice; }
    // Why bytes read from the file at path are no ini text this reader can take, with the fix;
    // empty when they are.
    static QString formProblem(const QByteArray &bytes, const QString &path);
    // True when the bytes are valid UTF-8 throughout.
    static bool isUtf8Text(const QByteArray &bytes);
    // Writes the file (creating its folder); false with a reason when that fails.
    bool save(QString *error = nullptr) const;
    // Files that hold passwords are written readable by the owner only (0600).
    void setOwnerOnly(bool on) { m_ownerOnly = on; }
    // Still written whole (temporary file and rename) but not forced to disk: for short-lived
    // exchange files rewritten at every event, where a disk sync costs more than it protects.
    void setSyncToDisk(bool on) { m_syncToDisk = on; }

    const QString &path() const { return m_path; }
    QStringList sections() const;
    bool hasSection(const QString &section) const;
    QStringList keys(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The most GBK bytes of a value that a read gives back.
    static constexpr int kValueReadBytes = 2047;
    // The stored value as written (untrimmed, at most kValueReadBytes), or def when absent.
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    // A key that already holds this value keeps its line as read, byte for byte.
    // False (and an error-log line) when the name cannot be stored: empty once cleaned, a key
    // starting with ";" (it would read back as a comment) or a name GBK cannot hold (it would
    // read back changed).
    bool setValue(const QString &section, const QString &key, const QString &value);
    bool removeKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

    static QString cleanName(const QString &name);
    // The value as it is written: every control character a blank (CRLF one blank).
    static QString cleanValue(const QString &value);
    // The first control character of a value, named for the site ("换行", "制表符",
    // "控制字符 U+0000"), which the file cannot keep; empty when there is none. Entry fields
    // refuse such a value naming the field; written anyway, cleanValue blanks it.
    static QString controlCharacterIn(const QString &value);
    // Why a cleaned key (section when isSection) cannot be stored; empty when it can.
    static QString refusedName(const QString &name, bool isSection);

    // How a line was read: as ASCII (either encoding), GBK, UTF-8, or neither (bytes that are no
    // text of either, read as U+FFFD).
    enum class LineForm { Ascii, Gbk, Utf8, Neither };
    struct TextLine {
        QByteArray bytes, eol;
        QString text;
        LineForm form = LineForm::Ascii;
        // Valid in both, and its own bytes do not make the reading chosen clearly the likelier
        // (the other one is nearly as likely, or the file's other lines decided it).
        bool uncertain = false;
        QString other; // the other reading of an uncertain line
        // Told to the site (readNotice): an uncertain line, one that is neither encoding, or
        // one read in the encoding the rest of the file is not in.
        bool named = false;
    };
    struct TextLines {
        std::vector<TextLine> lines;
        bool marked = false; // a UTF-8 byte order mark before the text
        bool utf8 = false;   // most lines are UTF-8 (or the file is marked)
        int ends[3] = {0, 0, 0}; // CRLF, LF, CR
    };
    // The lines of a file's bytes (a form the reader takes), each read in its own encoding.
    static TextLines readLines(QByteArray bytes);

private:
    struct Entry {
        QString key;   // empty for a line kept as it is (comment, blank)
        QString value;
        QString raw;
        QByteArray asRead; // the line's bytes while it is unchanged since load (else null)
        QByteArray eol;    // its line end as read; null for a new line (the file's own then)
        QString line;      // the whole line as read (while asRead holds its bytes)
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        QByteArray asRead; // the header line's bytes when read from the file (else null)
        QByteArray eol;
        QString line;
    };
    bool saveWithoutSync(const QByteArray &bytes, QString *error) const;
    static QString lineNotice(const TextLines &read, const QString &path);
    // The file's bytes in its own form, or marked UTF-8; texts gets what each line must read
    // back as, odd the bytes of each line that is no text (null for the others), fresh whether
    // the line is written anew.
    QByteArray compose(bool marked, std::vector<QString> *texts, std::vector<QByteArray> *odd,
                       std::vector<bool> *fresh) const;
    static bool readsBackAs(const QByteArray &bytes, const std::vector<QString> &texts,
                            const std::vector<QByteArray> &odd, const std::vector<bool> &fresh);
    QString decode(const QByteArray &bytes) const;
    QByteArray encode(const QString &text) const;
    Section *find(const QString &section);
    const Section *find(const QString &section) const;

    QString m_path;
    bool m_ownerOnly = false;
    bool m_syncToDisk = true;
    std::vector<Entry> m_preamble; // lines before the first section
    std::vector<Section> m_sections;
    bool m_utf8 = false;    // UTF-8 text (else GBK)
    bool m_utf8Bom = false; // behind a byte order mark
    QByteArray m_eol = "\r\n";         // line end of new lines
    QString m_loadError;
    QString m_readNotice;
};

// Why this reader cannot take the file at path (its form, or why it cannot be opened); empty
// when it can, also when the file is missing.
QString IniFileProblem(const QString &path);

// What the reader says of the lines of the file at path (readNotice: one text line for each
// line it names); empty when none (also when the file is missing or cannot be read at all:
// IniFileProblem tells that).
QString IniFileReadNotice(const QString &path);

// One-call helpers with the Windows profile semantics: each reads (and writes) the file.
QString IniReadString(const QString &path, const QString &section, const QString &key, const QString &def);
bool IniWriteString(const QString &path, const QString &section, const QString &key, const QString &value,
                    QString *error = nullptr);
