/*
 * Keeps keys and values in nested hash tables, so code that reads a registry can be tested without
 * one. Writers and openKey build the same lower-cased key name, and a successful open hands out a
 * MemoryKey that counts as open until it is destroyed.
 */
#include "MemoryRegistry.h"

namespace {

class MemoryKey : public shell::RegistryKey
{
public:
    MemoryKey(const QHash<QString, MemoryRegistry::Value> &values, int &openKeys)
        : m_values(values)
        , m_openKeys(openKeys)
    {
        ++m_openKeys;
    }
    ~MemoryKey() override { --m_openKeys; }

    bool queryValue(const QString &name, int capacity, quint32 &type, QByteArray &data) override
    {
        const auto it = m_values.constFind(name.toLower());
        // A value of exactly capacity bytes is still read. On failure type and data keep what the
        // caller had.
        if (it == m_values.constEnd() || it->data.size() > capacity)
            return false;
        type = it->type;
        data = it->data;
        return true;
    }

private:
    QHash<QString, MemoryRegistry::Value> m_values;
    // Refers to the registry's own counter, so the registry must outlive its keys.
    int &m_openKeys;
};

} // namespace

QString MemoryRegistry::keyName(shell::RegistryRoot root, const QString &key)
{
    return QString::number(quint32(root), 16) + QLatin1Char(':') + key.toLower();
}

void MemoryRegistry::setValue(shell::RegistryRoot root, const QString &key, const QString &name, quint32 type,
                              const QByteArray &data)
{
    m_keys[keyName(root, key)].insert(name.toLower(), Value{type, data});
}

void MemoryRegistry::addKey(shell::RegistryRoot root, const QString &key)
{
    // operator[] inserts an empty table for a missing key and leaves existing values alone.
    m_keys[keyName(root, key)];
}

void MemoryRegistry::clear()
{
    m_keys.clear();
    openedWith.clear();
    // Keys must be closed before this: one still open would later take the count to -1.
    openKeys = 0;
}

std::unique_ptr<shell::RegistryKey> MemoryRegistry::openKey(shell::RegistryRoot root, const QString &path,
                                                            quint32 access)
{
    const auto it = m_keys.constFind(keyName(root, path));
    if (it == m_keys.constEnd())
        return nullptr;
    openedWith << access;
    return std::make_unique<MemoryKey>(*it, openKeys);
}
