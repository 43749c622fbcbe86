#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>

#include <initializer_list>

#include "JsonRead.h"
#include "NumberText.h"

// Field tables of the service records. A record lists its text fields once, by the key the
// services use for them; the routines then read, write and empty fields by key lists instead of
// one line per field. Keys are constants of the code: a key that a record does not have is a
// programming error and stops the program at its first use.

template <class R>
struct RecordField {
    const char *key;
    QString R::*member;
};

enum class PutMode {
    AsIs,             // the value as the record holds it
    Trimmed,          // trimmed
    TrimmedNonEmpty,  // trimmed, and only when that is not empty
    AsIsNonBlank,     // the value as held, only when its trimmed form is not empty
};

template <class R>
class FieldTable {
public:
    FieldTable(std::initializer_list<RecordField<R>> fields) : m_fields(fields) {}

    const QList<RecordField<R>> &fields() const { return m_fields; }

    QString R::*member(const char *key) const
    {
        for (const RecordField<R> &f : m_fields)
            if (qstrcmp(f.key, key) == 0)
                return f.member;
        qFatal("record field table: unknown key %s", key);
        return nullptr;
    }

    QString &ref(R &rec, const char *key) const { return rec.*member(key); }
    const QString &ref(const R &rec, const char *key) const { return rec.*member(key); }

    // Copies each key of obj into its field as text (a missing key gives an empty text).
    void read(R &rec, const QJsonObject &obj, std::initializer_list<const char *> keys) const
    {
        for (const char *k : keys)
            rec.*member(k) = JsonText(obj, QLatin1String(k));
    }
    // Every field of the table.
    void readAll(R &rec, const QJsonObject &obj) const
    {
        for (const RecordField<R> &f : m_fields)
            rec.*f.member = JsonText(obj, QLatin1String(f.key));
    }
    void clear(R &rec, std::initializer_list<const char *> keys) const
    {
        for (const char *k : keys)
            (rec.*member(k)).clear();
    }
    // Empties the fields from first to last in table order, but those in except.
    void clearRange(R &rec, const char *first, const char *last,
                    std::initializer_list<const char *> except = {}) const
    {
        bool inside = false;
        for (const RecordField<R> &f : m_fields) {
            if (qstrcmp(f.key, first) == 0)
                inside = true;
            bool skip = false;
            for (const char *e : except)
                skip = skip || qstrcmp(f.key, e) == 0;
            if (inside && !skip)
                (rec.*f.member).clear();
            if (qstrcmp(f.key, last) == 0)
                break;
        }
    }
    void clearAll(R &rec) const
    {
        for (const RecordField<R> &f : m_fields)
            (rec.*f.member).clear();
    }
    void put(QJsonObject &obj, const R &rec, std::initializer_list<const char *> keys,
             PutMode mode = PutMode::AsIs) const
    {
        for (const char *k : keys)
            putOne(obj, QLatin1String(k), rec.*member(k), mode);
    }
    // All fields of the table into a JSON object (a whole record's text form).
    QJsonObject toJson(const R &rec) const
    {
        QJsonObject obj;
        for (const RecordField<R> &f : m_fields)
            obj.insert(QLatin1String(f.key), rec.*f.member);
        return obj;
    }

    static void putOne(QJsonObject &obj, const QString &key, const QString &value, PutMode mode)
    {
        if (mode == PutMode::AsIs) {
            obj.insert(key, value);
            return;
        }
        const QString t = KtTrim(value);
        if ((mode == PutMode::TrimmedNonEmpty || mode == PutMode::AsIsNonBlank) && t.isEmpty())
            return;
        obj.insert(key, mode == PutMode::AsIsNonBlank ? value : t);
    }

private:
    QList<RecordField<R>> m_fields;
};

#define RECORD_FIELD(R, name) RecordField<R>{#name, &R::name}
