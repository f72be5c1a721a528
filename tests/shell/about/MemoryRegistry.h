#pragma once

#include "shell/SystemRegistry.h"

#include <QHash>
#include <QList>

// A registry held in memory: keys and values as a test sets them, with the
// same rules as the system's (names without regard to case, a value that
// does not fit the reader's buffer cannot be read). It also remembers how
// keys were opened and whether they were closed again.
class MemoryRegistry : public shell::SystemRegistry
{
public:
    void setValue(shell::RegistryRoot root, const QString &key, const QString &name, quint32 type,
                  const QByteArray &data);
    // A key that exists but holds no values.
    void addKey(shell::RegistryRoot root, const QString &key);
    void clear();

    std::unique_ptr<shell::RegistryKey> openKey(shell::RegistryRoot root, const QString &path,
                                                quint32 access) override;

    QList<quint32> openedWith; // the access asked for at every successful open
    int openKeys = 0;          // keys opened and not yet closed

    struct Value
    {
        quint32 type = 0;
        QByteArray data;
    };

private:
    static QString keyName(shell::RegistryRoot root, const QString &key);
    QHash<QString, QHash<QString, Value>> m_keys;
};
