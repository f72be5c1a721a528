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

// Chooses a class and prints its weekly timetable (report classRep).
class ClassReportWindow : public shell::Form
{
    Q_OBJECT

public:
    // The name the window is registered, loaded and found by.
    static inline const QString kFormName = QStringLiteral("Form5");

    explicit ClassReportWindow(QWidget *parent = nullptr);
    ~ClassReportWindow() override;

    std::array<QLabel *, 2> Label1{};
    QComboBox *gradeCombox = nullptr;
    QComboBox *classCombox = nullptr;
    QPushButton *Command1 = nullptr;

    // OK: writes the chosen class's timetable into tempCT, closes the window
    // and shows the report. A fill that fails is told and shows no report.
    void onCommand1Clicked();

    // Empties tempCT and writes the ten period rows of classCode(), all in
    // one transaction. Throws db::DbError; tempCT is then as it was.
    void FillWorkTable();

    const QString &classCode() const { return m_classCode; }
    void setClassCode(const QString &code) { m_classCode = code; }

protected:
    void onFormLoad() override;
    void onFormUnload(bool &cancel) override;

private:
    std::unique_ptr<db::Connection> m_readCon;
    std::unique_ptr<db::Connection> m_writeCon;
    std::unique_ptr<domain::WorkTables> m_workTables;
    QString m_classCode;
};

} // namespace reports
