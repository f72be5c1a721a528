#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "domain/SubjectList.h"
#include "shell/Form.h"

#include <QString>

#include <array>

class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace subjects {

// Form4: the subjects taught this term, at most ten, one name per box. The
// boxes run down the left column first; that order is the order of the list.
class SubjectListWindow : public shell::Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("Form4");

    static constexpr int kBoxCount = 10;

    SubjectListWindow();
    ~SubjectListWindow() override;

    QGroupBox *Frame1;
    QFrame *Frame2;
    std::array<QLineEdit *, kBoxCount> Txt{};
    // The command buttons cn(0)..cn(2).
    enum Command { Modify, Save, Cancel };
    std::array<QPushButton *, 3> cn{};

    // Clicks cn[index].
    void onCnClicked(int index);

    // Editing unlocks the boxes, Save and Cancel; browsing only Modify.
    void SetEditMode(bool editing);
    // Puts the rows read at load into the boxes, in table order, and
    // remembers them for Cancel.
    void FillSubjects();
    void ClearSubjects();

    bool isEditing() const { return m_editing; }
    bool hasUnsavedEdit() const override { return m_editing; }
    // What Cancel puts back into box k.
    const QString &rememberedText(int k) const { return m_remembered.at(k); }
    // The subject rows the window keeps; they mirror the table after every
    // Save, successful or not.
    const db::Recordset &subjectRows() const { return m_list.rows(); }

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    void save();
    void cancel();
    void warn(const QString &text);

    db::Connection m_connection;
    domain::SubjectList m_list{m_connection};
    std::array<QString, kBoxCount> m_remembered;
    bool m_editing = false;
    // False when the list could not be read at load: Save then refuses to
    // replace a list the user never saw.
    bool m_listRead = false;
};

} // namespace subjects
