#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "domain/WorkTables.h"
#include "shell/Form.h"

#include <QString>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace reports {

// Chooses a teacher and prints that teacher's teaching week (report TrRep).
class TeacherReportWindow : public shell::Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("Form6");

    explicit TeacherReportWindow(QWidget *parent = nullptr);
    ~TeacherReportWindow() override;

    QLabel *Label1 = nullptr;
    // Lists the staff names; a typed name is accepted.
    QComboBox *teacherCombox = nullptr;
    QPushButton *Command1 = nullptr;

    // Print: writes the chosen teacher's week into tempTT, closes the window
    // and shows the report. A fill that fails is told and shows no report.
    void onCommand1Clicked();

    // Empties tempTT and writes the ten period rows of teacherName(), all in
    // one transaction. Throws db::DbError; tempTT is then as it was.
    void FillWorkTable();

    const QString &teacherName() const { return m_teacherName; }
    void setTeacherName(const QString &name) { m_teacherName = name; }

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    void fillTeacherList();

    std::unique_ptr<db::Connection> m_writeCon;
    std::unique_ptr<db::Connection> m_readCon;
    std::unique_ptr<domain::WorkTables> m_workTables;
    QString m_teacherName;
};

} // namespace reports
