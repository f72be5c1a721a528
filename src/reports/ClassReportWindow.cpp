#include "reports/ClassReportWindow.h"

#include "data/AppFolder.h"
#include "data/Transaction.h"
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

const auto kEmptyWorkTable = QStringLiteral("delete * from tempCT");
// Ties within a period keep their stored order, so the lesson stored later
// is the one that fills a doubly booked cell.
const auto kClassLessons = QStringLiteral("select * from classarray where cclasscode = ? order by itimen, rowid");
const auto kInsertPeriod = QStringLiteral("insert into tempCT (iTimeN, w1, w2, w3, w4, w5) values (?, ?, ?, ?, ?, ?)");
const auto kBlank = QStringLiteral(" ");

} // namespace

Form5::Form5(QWidget *parent)
    : shell::Form(QStringLiteral("Form5"), parent)
{
    setWindowTitle(QStringLiteral("Form5"));
    setClientSizeTw(3000, 1875);
    setFixedSingleBorder();

    for (int i = 0; i < 2; ++i) {
        Label1[i] = new QLabel(i == 0 ? QStringLiteral("年级") : QStringLiteral("班级"), this);
        Label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
    }
    shell::placeTw(Label1[0], 360, 240, 735, 255);
    shell::placeTw(Label1[1], 360, 720, 735, 255);

    // Made in focus order, each combo editable at once, so that its inner
    // edit box sits next to it in the Tab chain: grade, class, OK.
    gradeCombox = new QComboBox(this);
    gradeCombox->setObjectName(QStringLiteral("gradeCombox"));
    gradeCombox->setEditable(true);
    gradeCombox->setInsertPolicy(QComboBox::NoInsert);
    classCombox = new QComboBox(this);
    classCombox->setObjectName(QStringLiteral("classCombox"));
    classCombox->setEditable(true);
    classCombox->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 0; i < 2; ++i) {
        QComboBox *combo = i == 0 ? gradeCombox : classCombox;
        shell::keepTextAsTyped(combo);
        combo->setAccessibleName(Label1[i]->text());
        Label1[i]->setBuddy(combo);
    }
    shell::placeTw(gradeCombox, 1320, 240, 1455, 315);
    shell::placeTw(classCombox, 1320, 720, 1455, 315);

    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    shell::placeTw(Command1, 360, 1200, 2415, 495);

    gradeCombox->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Form5::onCommand1Clicked);
    m_cells.fill(kBlank);
}

Form5::~Form5() = default;

void Form5::onFormLoad()
{
    for (int grade = 1; grade <= 12; ++grade)
        gradeCombox->addItem(QString::number(grade));
    for (int cls = 1; cls <= 20; ++cls)
        classCombox->addItem(QString::number(cls));
    gradeCombox->setCurrentIndex(-1);
    gradeCombox->setEditText(QString());
    classCombox->setCurrentIndex(-1);
    classCombox->setEditText(QString());

    const QString description = db::windowConnectionString(db::appFolder());
    try {
        m_readCon = std::make_unique<db::Connection>();
        m_readCon->Open(description);
        m_rs = std::make_unique<db::Recordset>();
        m_writeCon = std::make_unique<db::Connection>();
        m_writeCon->Open(description);
    } catch (const db::DbError &error) {
        shell::MsgBox(this, error.userMessage(), shell::MsgButtons::Ok, shell::MsgIcon::Warning);
        shell::forms().unload(this);
    }
}

void Form5::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    // Releasing ignores failed closes.
    if (m_rs)
        m_rs->Close();
    if (m_readCon)
        m_readCon->Close();
    m_rs.reset();
    m_readCon.reset();
    if (m_writeCon)
        m_writeCon->Close();
    m_writeCon.reset();
}

void Form5::ClearCells()
{
    m_cells.fill(kBlank);
}

void Form5::writePeriod(int period)
{
    m_writeCon->Execute(kInsertPeriod, {period, m_cells[0], m_cells[1], m_cells[2], m_cells[3], m_cells[4]});
}

void Form5::FillWorkTable()
{
    if (!m_readCon || !m_writeCon || !m_rs)
        throw db::DbError(db::DbError::Kind::NotOpen, QStringLiteral("the window's connections are not open"),
                          db::databaseFilePath(db::appFolder()));
    // Emptying and refilling is one change: a failure leaves the last
    // class's rows in place, never half a timetable.
    db::Transaction transaction(*m_writeCon);
    m_writeCon->Execute(kEmptyWorkTable);
    m_rs->Close();
    m_rs->Open(kClassLessons, *m_readCon, db::CursorType::Static, db::LockType::ReadOnly, {m_classCode});
    assembleTenPeriods(
        *m_rs, [this] { ClearCells(); },
        [this](int weekday) {
            // A lesson without a subject leaves its cell blank, as an empty slot.
            const QString subject = m_rs->text(QStringLiteral("csjname"));
            m_cells[weekday - 1] = subject.isEmpty() ? kBlank : subject;
        },
        [this](int period) { writePeriod(period); });
    transaction.commit();
}

void Form5::onCommand1Clicked()
{
    m_classCode = gradeCombox->currentText().trimmed() + QLatin1Char('.') + classCombox->currentText().trimmed();
    fillCloseAndShow(this, QStringLiteral("班级课程报表"), [this] { FillWorkTable(); }, classRepLayout());
}

} // namespace reports
