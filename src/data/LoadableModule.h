#pragma once

#include <QFileInfo>
#include <QLibrary>
#include <QString>

#include <memory>

namespace db {

// Why a component beside the program could not be taken into use; each
// caller says it in its own words.
enum class ModuleProblem { None, Missing, Unloadable, OtherVersion };

template <class Interface>
struct LoadedModule
{
    // Kept for the rest of the run (deleting a QLibrary leaves it loaded).
    std::unique_ptr<QLibrary> library;
    const Interface *module = nullptr;
    ModuleProblem problem = ModuleProblem::None;
    QString loadError; // the system's words, for Unloadable
};

// Loads the library at path and asks its entry point, a function
// `const Interface *entry(int version)`, for the interface of this
// program's version; a library from another build answers nothing and is
// let go again.
template <class Interface>
LoadedModule<Interface> loadModule(const QString &path, const char *entryName, int version)
{
    LoadedModule<Interface> loaded;
    if (!QFileInfo::exists(path)) {
        loaded.problem = ModuleProblem::Missing;
        return loaded;
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        loaded.problem = ModuleProblem::Unloadable;
        loaded.loadError = library->errorString();
        return loaded;
    }
    using Entry = const Interface *(*)(int);
    const auto entry = reinterpret_cast<Entry>(library->resolve(entryName));
    loaded.module = entry ? entry(version) : nullptr;
    if (!loaded.module) {
        library->unload();
        loaded.problem = ModuleProblem::OtherVersion;
        return loaded;
    }
    loaded.library = std::move(library);
    return loaded;
}

} // namespace db
