#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace shell {

class Form;

// The program's windows by name: at most one instance of each, made from its
// registered factory when first needed.
class Forms
{
public:
    using Factory = std::function<Form *()>;

    void registerForm(const QString &name, Factory factory);

    // The loaded instance, or nullptr.
    Form *instance(const QString &name) const;
    template <class T>
    T *instance(const QString &name) const { return qobject_cast<T *>(instance(name)); }
    QStringList loadedNames() const;

    // Loads without showing (runs the load handler once). nullptr when no
    // such window is registered, or when its load ended the program.
    Form *load(const QString &name);
    template <class T>
    T *load(const QString &name) { return qobject_cast<T *>(load(name)); }

    // Loads if needed, shows modelessly and brings to the front.
    Form *show(const QString &name);

    // Runs the unload handler; false if it cancelled. Otherwise the window
    // is hidden and deleted once control returns to the event loop.
    bool unload(const QString &name);
    bool unload(Form *form);

    // Drops every window at once, without running any unload handler.
    void discardAll();

    // Ends the program at once: every window goes, no unload handler runs.
    void endProgram(int exitCode = 0);

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<Form>> m_live;
};

Forms &forms();

} // namespace shell
