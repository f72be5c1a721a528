#include "shell/Forms.h"

#include "shell/Form.h"
#include "shell/UiServices.h"

#include <QGuiApplication>

namespace shell {

Forms &forms()
{
    static Forms registry;
    return registry;
}

void Forms::registerForm(const QString &name, Factory factory)
{
    m_factories.insert(name, std::move(factory));
}

Form *Forms::instance(const QString &name) const
{
    return m_live.value(name).data();
}

QStringList Forms::loadedNames() const
{
    QStringList names;
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        if (it.value())
            names << it.key();
    }
    names.sort();
    return names;
}

Form *Forms::load(const QString &name)
{
    if (Form *form = instance(name))
        return form;
    const Factory factory = m_factories.value(name);
    if (!factory)
        return nullptr;
    Form *form = factory();
    m_live.insert(name, form);
    form->m_loaded = true;
    form->onFormLoad();
    // The load handler may have ended the program or unloaded the window.
    return instance(name) == form ? form : nullptr;
}

Form *Forms::show(const QString &name)
{
    Form *form = load(name);
    if (!form)
        return nullptr;
    if (form->isMinimized())
        form->showNormal();
    else
        form->show();
    // The offscreen platform of the tests has no stacking to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        form->raise();
    form->activateWindow();
    return form;
}

bool Forms::unload(const QString &name)
{
    Form *form = instance(name);
    return form ? unload(form) : true;
}

bool Forms::unload(Form *form)
{
    if (!form || !form->m_loaded)
        return true;
    bool cancel = false;
    form->onFormUnload(cancel);
    if (cancel)
        return false;
    if (!form->m_loaded)
        return true; // the handler ended the program
    form->m_loaded = false;
    if (m_live.value(form->formName()) == form)
        m_live.remove(form->formName());
    form->hide();
    form->deleteLater();
    return true;
}

void Forms::discardAll()
{
    const auto live = m_live;
    m_live.clear();
    for (const QPointer<Form> &form : live) {
        if (!form)
            continue;
        form->m_loaded = false;
        form->hide();
        form->deleteLater();
    }
}

void Forms::endProgram(int exitCode)
{
    discardAll();
    ui().endProgram(exitCode);
}

} // namespace shell
