#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "domain/StaffStore.h"
#include "shell/Form.h"

#include <QString>
#include <QVariant>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace teachers {

class DetailsBox;

// "教员入库": the staff table, one teacher at a time. Browse mode moves
// through the rows; editing mode (after Add or Modify) unlocks the record
// boxes until Save or Cancel.
class TeacherRecordWindow : public shell::Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("Form1");

    // What a Save would store: nothing, a new teacher, or a changed one.
    enum class PendingEdit { None, NewRecord, Change };

    TeacherRecordWindow();
    ~TeacherRecordWindow() override;

    QGroupBox *Frame1 = nullptr; // navigation
    QGroupBox *Frame2 = nullptr; // editing buttons
    QGroupBox *Frame3 = nullptr; // record boxes
    std::array<QLabel *, 3> Label1{};
    // Text1(0), (1) and (3) are line edits, Text1(2) the details box.
    std::array<QWidget *, 4> Text1{};
    // Navigation Command1(0)..(3) and editing Command2(0)..(4).
    enum Navigation { First, Previous, Next, Last };
    enum Editing { Add, Remove, Modify, Save, Cancel };
    std::array<QPushButton *, 4> Command1{};
    std::array<QPushButton *, 5> Command2{};
    QPushButton *queryComm = nullptr;
    // In browse mode the details read here, over the locked box: they can
    // be scrolled, selected and copied, never changed.
    QPlainTextEdit *detailsView = nullptr;

    QLineEdit *lineBox(int index) const;
    DetailsBox *detailsBox() const;
    QString boxText(int index) const;
    void setBoxText(int index, const QString &text);

    bool isEditing() const { return m_editing; }
    bool hasUnsavedEdit() const override { return m_editing; }
    PendingEdit pendingEdit() const { return m_pending; }
    const std::array<QString, 3> &rememberedTexts() const { return m_remembered; }
    // The staff rows the window browses, for checks from outside.
    const db::Recordset &teacherRows() const { return m_teachers; }

    void SetEditMode(bool editing);
    // Shows the current record; throws db::DbError when there is none.
    void ShowRecord();
    void ClearRecord();
    void RecoverFromEnd();

    void onCommand1Clicked(int index);
    void onCommand2Clicked(int index);
    void onQueryCommClicked();

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    void clearBoxes();
    void beginNewRecord();
    void deleteCurrent();
    void modifyCurrent();
    void save();
    void abandonPendingEdit();
    std::array<QVariant, 3> fieldsFromBoxes() const;
    void storeNewRecord(const std::array<QVariant, 3> &fields);
    void storeChange(const std::array<QVariant, 3> &fields);
    void rememberBoxes();

    int currentIndex();
    void moveTo(int index);
    bool locate(const std::array<QString, 3> &fields);

    void warnError();
    bool warnIfStale(const db::DbError &error, bool readAgain);
    void warn(const QString &text, const QString &title);
    QWidget *boxParent();

    db::Connection m_connection;
    db::Recordset m_teachers;
    domain::StaffStore m_staff{m_connection};
    bool m_editing = false;
    PendingEdit m_pending = PendingEdit::None;
    int m_changeIndex = -1;
    std::array<QString, 3> m_remembered;
    // Whether the boxes show the current teacher: after a recovery at an end,
    // a delete or a dropped new teacher they are empty while a row is still
    // current, and Delete or Modify must not act on a teacher nobody sees.
    bool m_showsCurrent = false;
};

} // namespace teachers
