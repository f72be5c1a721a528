#include "shell/SystemRegistry.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace shell {

RegistryKey::~RegistryKey() = default;
SystemRegistry::~SystemRegistry() = default;

namespace {

#ifdef Q_OS_WIN

static_assert(kRegKeyRead == quint32(KEY_READ));
static_assert(kRegSz == quint32(REG_SZ) && kRegExpandSz == quint32(REG_EXPAND_SZ)
              && kRegBinary == quint32(REG_BINARY) && kRegDword == quint32(REG_DWORD));

HKEY rootHandle(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users:
        return HKEY_USERS;
    }
    return HKEY_LOCAL_MACHINE;
}

class WindowsKey : public RegistryKey
{
public:
    explicit WindowsKey(HKEY key) : m_key(key) {}
    ~WindowsKey() override { RegCloseKey(m_key); }

    bool queryValue(const QString &name, int capacity, quint32 &type, QByteArray &data) override
    {
        QByteArray buffer(qMax(0, capacity), '\0');
        DWORD valueType = 0;
        DWORD size = DWORD(buffer.size());
        const QByteArray valueName = name.toLocal8Bit();
        const LONG rc = RegQueryValueExA(m_key, valueName.constData(), nullptr, &valueType,
                                         reinterpret_cast<LPBYTE>(buffer.data()), &size);
        if (rc != ERROR_SUCCESS) // ERROR_MORE_DATA when it does not fit
            return false;
        buffer.truncate(int(size));
        type = quint32(valueType);
        data = buffer;
        return true;
    }

private:
    HKEY m_key;
};

class WindowsRegistry : public SystemRegistry
{
public:
    std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, quint32 access) override
    {
        HKEY key = nullptr;
        const QByteArray subKey = path.toLocal8Bit();
        if (RegOpenKeyExA(rootHandle(root), subKey.constData(), 0, REGSAM(access), &key) != ERROR_SUCCESS)
            return nullptr;
        return std::make_unique<WindowsKey>(key);
    }
};

using PlatformRegistry = WindowsRegistry;

#else

class NoRegistry : public SystemRegistry
{
public:
    std::unique_ptr<RegistryKey> openKey(RegistryRoot, const QString &, quint32) override { return nullptr; }
};

using PlatformRegistry = NoRegistry;

#endif

} // namespace

SystemRegistry &systemRegistry()
{
    static PlatformRegistry registry;
    return registry;
}

} // namespace shell
