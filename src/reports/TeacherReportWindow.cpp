#include "reports/TeacherReportWindow.h"

#include "data/Lessons.h"
#include "data/AppFolder.h"
#include "data/Transaction.h"
#include "reports/DataEnv.h"
#include "reports/PeriodRows.h"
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

namespace {

const auto kEmptyWorkTable = QStringLiteral("delete * from tempTT");
const auto kInsertPeriod = QStringLiteral(
    "insert into tempTT (iTimeN, cSubject1, cSubject2, cSubject3, cSubject4, cSubject5,"
    " cClassCode1, cClassCode2, cClassCode3, cClassCode4, cClassCode5)"
    " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const auto kBlank = QStringLiteral(" ");

} // namespace

Form6::Form6(QWidget *parent)
    : shell::Form(QStringLiteral("Form6"), parent)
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

    connect(Command1, &QPushButton::clicked, this, &Form6::onCommand1Clicked);
    ClearCells();
}

Form6::~Form6() = default;

void Form6::onFormLoad()
{
    const QString description = db::windowConnectionString(db::appFolder());
    try {
        m_writeCon = std::make_unique<db::Connection>();
        m_writeCon->Open(description);
        m_readCon = std::make_unique<db::Connection>();
        m_readCon->Open(description);
        m_rs = std::make_unique<db::Recordset>();
        fillTeacherList();
    } catch (const db::DbError &error) {
        shell::MsgBox(this, error.userMessage(), shell::MsgButtons::Ok, shell::MsgIcon::Warning);
        shell::forms().unload(this);
    }
}

void Form6::fillTeacherList()
{
    // The list is the staff as it is at this opening; picking a name only
    // selects it, and the rows reach the list read-only.
    db::Recordset &teachers = DataEnv::instance().run(QStringLiteral("TeacherCom"));
    teacherCombox->clear();
    if (teachers.RecordCount() > 0) {
        for (teachers.MoveFirst(); !teachers.eof(); teachers.MoveNext())
            teacherCombox->addItem(teachers.text(QStringLiteral("cTrName")));
        teachers.MoveFirst();
        teacherCombox->setCurrentIndex(0);
    } else {
        teacherCombox->setEditText(QString());
    }
}

void Form6::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    // Releasing ignores failed closes.
    if (m_writeCon)
        m_writeCon->Close();
    m_writeCon.reset();
    if (m_rs)
        m_rs->Close();
    if (m_readCon)
        m_readCon->Close();
    m_rs.reset();
    m_readCon.reset();
}

void Form6::ClearCells()
{
    m_subjects.fill(kBlank);
    m_classes.fill(kBlank);
}

void Form6::writePeriod(int period)
{
    m_writeCon->Execute(kInsertPeriod, {period, m_subjects[0], m_subjects[1], m_subjects[2], m_subjects[3],
                                        m_subjects[4], m_classes[0], m_classes[1], m_classes[2], m_classes[3],
                                        m_classes[4]});
}

void Form6::FillWorkTable()
{
    if (!m_readCon || !m_writeCon || !m_rs)
        throw db::DbError(db::DbError::Kind::NotOpen, QStringLiteral("the window's connections are not open"),
                          db::databaseFilePath(db::appFolder()));
    // Emptying and refilling is one change: a failure leaves the last
    // teacher's rows in place, never half a week.
    db::Transaction transaction(*m_writeCon);
    m_writeCon->Execute(kEmptyWorkTable);
    m_rs->Close();
    // The teacher query's selection, ordered by period.
    m_rs->Open(db::lessonsOfTeacherByPeriodSql(), *m_readCon, db::CursorType::Static, db::LockType::ReadOnly,
               {m_teacherName, m_teacherName});
    assembleTenPeriods(
        *m_rs, [this] { ClearCells(); },
        [this](int weekday) {
            const QString subject = m_rs->text(QStringLiteral("csubject"));
            const QString classCode = m_rs->text(QStringLiteral("cClassCode"));
            m_subjects[weekday - 1] = subject.isEmpty() ? kBlank : subject;
            m_classes[weekday - 1] = classCode.isEmpty() ? kBlank : classCode;
        },
        [this](int period) { writePeriod(period); });
    transaction.commit();
}

void Form6::onCommand1Clicked()
{
    m_teacherName = teacherCombox->currentText().trimmed();
    fillCloseAndShow(this, QStringLiteral("教师代课报表"), [this] { FillWorkTable(); }, trRepLayout());
}

} // namespace reports
