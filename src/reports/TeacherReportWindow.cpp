#include "reports/TeacherReportWindow.h"

#include "data/AppFolder.h"
#include "domain/StaffStore.h"
#include "reports/DataEnv.h"
#include "reports/ReportLayout.h"
#include "reports/ReportShow.h"
#include "shell/Forms.h"
#include "shell/NameCompleter.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace reports {

TeacherReportWindow::TeacherReportWindow(QWidget *parent)
    : shell::Form(kFormName, parent)
{
    setWindowTitle(QStringLiteral("Form6"));
    setClientSizeTw(3570, 1155);
    setFixedSingleBorder();

    Label1 = new QLabel(QStringLiteral("请选择教师姓名"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    shell::placeTw(Label1, 240, 120, 1455, 255);

    teacherCombox = new QComboBox(this);
    teacherCombox->setObjectName(QStringLiteral("teacherCombox"));
    teacherCombox->setEditable(true);
    teacherCombox->setInsertPolicy(QComboBox::NoInsert);
    // The staff list can be long: part of a name finds it, and the box keeps
    // what was typed until a name is picked.
    shell::offerNameSuggestions(teacherCombox);
    shell::showWholeEntries(teacherCombox);
    teacherCombox->setAccessibleName(QStringLiteral("教师姓名"));
    Label1->setBuddy(teacherCombox);
    shell::placeTw(teacherCombox, 1920, 120, 1335, 315);

    Command1 = new QPushButton(QStringLiteral("打印教师代课报表"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    shell::placeTw(Command1, 240, 600, 3015, 375);

    teacherCombox->setFocus();

    connect(Command1, &QPushButton::clicked, this, &TeacherReportWindow::onCommand1Clicked);
}

TeacherReportWindow::~TeacherReportWindow() = default;

void TeacherReportWindow::onFormLoad()
{
    const QString description = db::windowConnectionString(db::appFolder());
    try {
        m_writeCon = std::make_unique<db::Connection>();
        m_writeCon->Open(description);
        m_readCon = std::make_unique<db::Connection>();
        m_readCon->Open(description);
        m_workTables = std::make_unique<domain::WorkTables>(*m_readCon, *m_writeCon);
        fillTeacherList();
    } catch (const db::DbError &error) {
        shell::MsgBox(this, error.userMessage(), shell::MsgButtons::Ok, shell::MsgIcon::Warning);
        shell::forms().unload(this);
    }
}

void TeacherReportWindow::fillTeacherList()
{
    // The list is the staff as it is at this opening, the names alone read;
    // picking a name only selects it.
    // The reports' data environment opens with the chooser, as it always
    // has; the list itself needs only the names.
    DataEnv::instance();
    const QStringList names = domain::StaffStore(*m_readCon).names();
    // The box owns its list, so a list put in later replaces it.
    shell::shareNameList(teacherCombox, {teacherCombox}, names);
    if (!names.isEmpty()) {
        teacherCombox->setCurrentIndex(0);
    } else {
        teacherCombox->setEditText(QString());
    }
}

void TeacherReportWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    // Releasing ignores failed closes.
    if (m_writeCon)
        m_writeCon->Close();
    m_writeCon.reset();
    m_workTables.reset();
    if (m_readCon)
        m_readCon->Close();
    m_readCon.reset();
}

void TeacherReportWindow::FillWorkTable()
{
    if (!m_workTables)
        throw db::DbError(db::DbError::Kind::NotOpen, QStringLiteral("the window's connections are not open"),
                          db::databaseFilePath(db::appFolder()));
    m_workTables->fillTeacherTable(m_teacherName);
}

void TeacherReportWindow::onCommand1Clicked()
{
    m_teacherName = teacherCombox->currentText().trimmed();
    fillCloseAndShow(this, QStringLiteral("教师代课报表"), [this] { FillWorkTable(); }, trRepLayout(),
                     trRepSubject(m_teacherName));
}

} // namespace reports
