#include "reports/ClassReportWindow.h"

#include "data/AppFolder.h"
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

ClassReportWindow::ClassReportWindow(QWidget *parent)
    : shell::Form(kFormName, parent)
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

    connect(Command1, &QPushButton::clicked, this, &ClassReportWindow::onCommand1Clicked);
}

ClassReportWindow::~ClassReportWindow() = default;

void ClassReportWindow::onFormLoad()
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
        m_writeCon = std::make_unique<db::Connection>();
        m_writeCon->Open(description);
        m_workTables = std::make_unique<domain::WorkTables>(*m_readCon, *m_writeCon);
    } catch (const db::DbError &error) {
        shell::MsgBox(this, error.userMessage(), shell::MsgButtons::Ok, shell::MsgIcon::Warning);
        shell::forms().unload(this);
    }
}

void ClassReportWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    // Releasing ignores failed closes.
    m_workTables.reset();
    if (m_readCon)
        m_readCon->Close();
    m_readCon.reset();
    if (m_writeCon)
        m_writeCon->Close();
    m_writeCon.reset();
}

void ClassReportWindow::FillWorkTable()
{
    if (!m_workTables)
        throw db::DbError(db::DbError::Kind::NotOpen, QStringLiteral("the window's connections are not open"),
                          db::databaseFilePath(db::appFolder()));
    m_workTables->fillClassTable(m_classCode);
}

void ClassReportWindow::onCommand1Clicked()
{
    m_classCode = gradeCombox->currentText().trimmed() + QLatin1Char('.') + classCombox->currentText().trimmed();
    fillCloseAndShow(this, QStringLiteral("班级课程报表"), [this] { FillWorkTable(); }, classRepLayout(),
                     classRepSubject(m_classCode));
}

} // namespace reports
