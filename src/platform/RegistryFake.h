#pragma once
#include "ketraToolUnit.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

// A registry held in memory for tests: keys and string values, scriptable failures, and a
// record of every call ("open <key> <create>", "write <key> <name>", "read <key> <name>").
class FakeRegistry : public KtRegistry {
public:
    bool openKey(const QString &keyPath, bool create, QString *error) override
    {
        QMutexLocker lock(&m_mutex);
        m_calls << QStringLiteral("open %1 %2").arg(keyPath).arg(create);
        if (failOpen || (!create && !m_values.contains(keyPath.toUpper()))) {
            if (error)
                *error = QStringLiteral("key not found");
            return false;
        }
        m_values[keyPath.toUpper()];
        return true;
    }
    bool writeString(const QString &keyPath, const QString &name, const QString &value, QString *error) override
    {
        QMutexLocker lock(&m_mutex);
        m_calls << QStringLiteral("write %1 %2").arg(keyPath, name);
        if (!writeError.isEmpty()) {
            if (error)
                *error = writeError;
            return false;
        }
        m_values[keyPath.toUpper()][name.toUpper()] = value;
        return true;
    }
    bool readString(const QString &keyPath, const QString &name, QString &value, QString *error) override
    {
        QMutexLocker lock(&m_mutex);
        m_calls << QStringLiteral("read %1 %2").arg(keyPath, name);
        if (!readError.isEmpty()) {
            if (error)
                *error = readError;
            return false;
        }
        value = m_values.value(keyPath.toUpper()).value(name.toUpper());
        return true;
    }

    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    // Scripted failures.
    bool failOpen = false;
    QString writeError; // non-empty: writes fail with this reason
    QString readError;  // non-empty: reads fail with this reason

private:
    mutable QMutex m_mutex;
    QMap<QString, QMap<QString, QString>> m_values;
    QStringList m_calls;
};
