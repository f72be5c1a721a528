#pragma once

#include "shell/Forms.h"
#include "subjects/SubjectListWindow.h"

#include <QLineEdit>
#include <QStringList>

// The subject window as the fault tests drive it: loaded, a new list
// begun and typed into its boxes, then saved.
inline subjects::SubjectListWindow *openSubjects()
{
    return shell::forms().load<subjects::SubjectListWindow>(QStringLiteral("Form4"));
}

// Begins a new list and types names into the boxes, one a box; unsaved.
inline void typeSubjects(subjects::SubjectListWindow *form, const QStringList &names)
{
    form->onCnClicked(0);
    for (int k = 0; k < int(form->Txt.size()); ++k)
        form->Txt[k]->setText(names.value(k));
}

inline void saveSubjects(subjects::SubjectListWindow *form, const QStringList &names)
{
    typeSubjects(form, names);
    form->onCnClicked(1);
}
