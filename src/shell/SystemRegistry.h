#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace shell {

// The registry roots, numbered as the operating system numbers them.
enum class RegistryRoot : quint32 {
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
};

// Access rights and value types, as the operating system numbers them.
inline constexpr quint32 kRegKeyRead = 0x20019;
inline constexpr quint32 kRegSz = 1;
inline constexpr quint32 kRegExpandSz = 2;
inline constexpr quint32 kRegBinary = 3;
inline constexpr quint32 kRegDword = 4;

// An open key; destroying it closes it.
class RegistryKey
{
public:
    virtual ~RegistryKey();
    // Reads a value's type and raw bytes into a buffer of `capacity` bytes.
    // False when there is no such value or its data does not fit.
    virtual bool queryValue(const QString &name, int capacity, quint32 &type, QByteArray &data) = 0;
};

// What the program may ask of the system registry: open a key, read a value.
class SystemRegistry
{
public:
    virtual ~SystemRegistry();
    // nullptr when the key does not exist or cannot be opened with `access`.
    virtual std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, quint32 access) = 0;
};

// The registry of the machine the program runs on. Only Windows has one;
// elsewhere it holds no keys.
SystemRegistry &systemRegistry();

} // namespace shell
