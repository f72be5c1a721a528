/*
 * Builds the timetable grid on a bare widget and checks names, parents, places, texts, tab order
 * and stacking. The factories handed to buildWeekGrid write down what they are asked for, so the
 * test sees the order of the calls as well as the finished grid. Cells are numbered along the
 * rows, slot = 5 * row + column, and places are given in twips and converted by the same helpers
 * for the expected values. A second, shorter test leaves the style at its defaults.
 */
#include "TestMain.h"

#include "shell/Controls.h"
#include "shell/LineControl.h"
#include "shell/Twips.h"
#include "shell/WeekGridBuilder.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {

// One call of the cell factory as it was recorded. The row belongs to the grid, so the pointer
// holds only while the grid's parent lives.
struct CellCall
{
    QWidget *row;
    QString name;
    int slot;
};

// The next widget Tab reaches that takes focus.
QWidget *nextCell(QWidget *from)
{
    // The focus chain is a ring that also runs through frames and labels, so widgets without a
    // focus policy are passed over. If nothing else takes focus, the walk ends where it began and
    // returns from itself.
    QWidget *next = from->nextInFocusChain();
    while (next != from && next->focusPolicy() == Qt::NoFocus)
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class TestWeekGrid : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheGridAtItsPlaces_data()
    {
        // The two rows differ in all four columns, so each setting is seen with two values.
        QTest::addColumn<bool>("linesOver");
        QTest::addColumn<QString>("numberText");
        QTest::addColumn<bool>("coloured");
        QTest::addColumn<int>("cellHeight");
        QTest::newRow("lines under, coloured numbers") << false << QString() << true << 300;
        QTest::newRow("lines over, plain numbers") << true << QStringLiteral("n") << false << 315;
    }

    void buildsTheGridAtItsPlaces()
    {
        QFETCH(bool, linesOver);
        QFETCH(QString, numberText);
        QFETCH(bool, coloured);
        QFETCH(int, cellHeight);

        // Owns the whole grid: the widgets made below are its children or grandchildren and go
        // with it.
        auto frame3 = std::make_unique<QWidget>();
        shell::placeTw(frame3.get(), 240, 2280, 6735, 4815);
        // Taken from a fresh label, so the plain case is compared with the palette in use and not
        // with a fixed colour.
        const QColor untouched = QLabel().palette().color(QPalette::WindowText);

        shell::WeekGridStyle style;
        style.periodNumberText = numberText;
        style.cellHeightTw = cellHeight;
        style.lines = linesOver ? shell::WeekGridStyle::Lines::Over : shell::WeekGridStyle::Lines::Under;
        // Left unset in the other row, where the numbers have to keep the label's own colour. The
        // red part differs by row, 30 for r = 3, so a mixed-up row would show.
        if (coloured)
            style.periodNumberColour = [](int r) { return QColor(10 * r, 0, 0); };
        QStringList labelsMade;
        style.makeLabel = [&labelsMade](QWidget *parent, const QString &name, const QString &text) {
            labelsMade << name;
            auto *label = new QLabel(text, parent);
            label->setObjectName(name);
            return label;
        };
        QStringList framesMade;
        QList<CellCall> cellCalls;
        // None of the factories sets a geometry, so the places checked below are the builder's
        // work.
        const auto grid = shell::buildWeekGrid(
            frame3.get(), style,
            [&framesMade](QWidget *parent, const QString &name) {
                framesMade << name;
                auto *frame = new QFrame(parent);
                frame->setObjectName(name);
                return frame;
            },
            [&cellCalls](QWidget *row, const QString &name, int slot) {
                cellCalls << CellCall{row, name, slot};
                auto *cell = new QLineEdit(row);
                cell->setObjectName(name);
                return cell;
            });
        // The cells keep the factory's type.
        static_assert(std::is_same_v<decltype(grid.Combo3)::value_type, QLineEdit *>);
        // Both assertions are settled at compile time: a grid that fell back to plain QWidget
        // pointers would not build.
        static_assert(std::is_same_v<decltype(grid.Frame5), QFrame *>);

        // The header: captions over the columns, lines between them.
        QCOMPARE(grid.Frame5->parentWidget(), frame3.get());
        QCOMPARE(grid.Frame5->geometry(), shell::twipsRect(120, 240, 6495, 495));
        // The five weekdays come first and the caption of the number column last, at index 5.
        const QStringList captions = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                      QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("课节")};
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(grid.Label4[k]->objectName(), shell::indexedName("Label4", k));
            QCOMPARE(grid.Label4[k]->parentWidget(), grid.Frame5);
            QCOMPARE(grid.Label4[k]->text(), captions.at(k));
        }
        QCOMPARE(grid.Label4[2]->geometry(), shell::twipsRect(3240, 240, 735, 255));
        // Last by index but leftmost by place: it begins at 120, like the period numbers in the
        // rows below.
        QCOMPARE(grid.Label4[5]->geometry(), shell::twipsRect(120, 240, 495, 255));
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(grid.Line1[k]->objectName(), shell::indexedName("Line1", k));
            QCOMPARE(grid.Line1[k]->parentWidget(), grid.Frame5);
            QCOMPARE(grid.Line1[k]->borderWidth(), 1);
        }
        // Both ends have the same x, so the line is vertical, and it ends at 480 inside the
        // header's height of 495.
        QCOMPARE(grid.Line1[3]->endsTw(), QLine(4080, 120, 4080, 480));

        // Rows: a frame per period with its number and five cells.
        const int rowTops[] = {840, 1200, 1560, 1920, 2400, 2760, 3120, 3480, 4080, 4440};
        for (int r = 0; r < 10; ++r) {
            QCOMPARE(grid.Frame4[r]->objectName(), shell::indexedName("Frame4", r));
            QCOMPARE(grid.Frame4[r]->parentWidget(), frame3.get());
            QCOMPARE(grid.Frame4[r]->geometry(), shell::twipsRect(120, rowTops[r], 6495, 330));
            QLabel *number = grid.Label3[r];
            QCOMPARE(number->objectName(), shell::indexedName("Label3", r));
            QCOMPARE(number->parentWidget(), grid.Frame4[r]);
            QCOMPARE(number->text(), numberText);
            QCOMPARE(number->alignment(), Qt::AlignCenter);
            QCOMPARE(number->geometry(), shell::twipsRect(120, 0, 375, 255));
            QCOMPARE(shell::foreColor(number), coloured ? QColor(10 * r, 0, 0) : untouched);
            for (int c = 0; c < 5; ++c) {
                QLineEdit *cell = grid.Combo3[5 * r + c];
                QCOMPARE(cell->parentWidget(), grid.Frame4[r]);
                // The last column starts at 600 + 1200 * 4 = 5400 and ends at 6495, exactly the
                // width of the row.
                QCOMPARE(cell->geometry(), shell::twipsRect(600 + 1200 * c, 0, 1095, cellHeight));
            }
        }
        // 22 = 5 * 4 + 2 is the third day in the fifth row, and 49 = 5 * 9 + 4 the fifth day in
        // the tenth.
        QCOMPARE(grid.Combo3[22]->accessibleName(), QStringLiteral("星期三 第5节"));
        QCOMPARE(grid.Combo3[49]->accessibleName(), QStringLiteral("星期五 第10节"));

        // Every cell was asked for once, in slot order, inside its own row.
        QCOMPARE(cellCalls.size(), 50);
        for (int i = 0; i < 50; ++i) {
            QCOMPARE(cellCalls[i].slot, i);
            QCOMPARE(cellCalls[i].name, shell::indexedName("Combo3", i));
            QCOMPARE(cellCalls[i].row, grid.Frame4[i / 5]);
        }
        // The header frame is asked for first, then the rows from top to bottom.
        QStringList frames = {QStringLiteral("Frame5")};
        for (int r = 0; r < 10; ++r)
            frames << shell::indexedName("Frame4", r);
        QCOMPARE(framesMade, frames);
        // Six captions and ten period numbers.
        QCOMPARE(labelsMade.size(), 16);
        // Tab goes along a row, then to the next period.
        for (int i = 0; i + 1 < 50; ++i)
            QCOMPARE(nextCell(grid.Combo3[i]), grid.Combo3[i + 1]);

        // The thick lines lie in the gaps after periods 4 and 8.
        QCOMPARE(grid.Line2[0]->parentWidget(), frame3.get());
        // Row 3 ends at 1920 + 330 = 2250 and row 4 starts at 2400, so 2280 lies between them. The
        // second line, at 3840, lies between 3810 and 4080.
        QCOMPARE(grid.Line2[0]->endsTw(), QLine(120, 2280, 6600, 2280));
        QCOMPARE(grid.Line2[1]->endsTw(), QLine(120, 3840, 6600, 3840));
        QCOMPARE(grid.Line2[0]->borderWidth(), 5);
        QCOMPARE(grid.Line2[1]->borderWidth(), 6);
        // Checked in pixels as well, because the lines are 5 and 6 pixels thick and could reach
        // into a row although their ends lie in the gap.
        QVERIFY(grid.Line2[0]->geometry().top() > grid.Frame4[3]->geometry().bottom());
        QVERIFY(grid.Line2[1]->geometry().bottom() < grid.Frame4[8]->geometry().top());

        // Stacking: the lines under or over the captions and rows.
        const QObjectList header = grid.Frame5->children();
        const QObjectList body = frame3->children();
        // Six captions and five lines in the header; in the body the header, ten rows and two
        // thick lines.
        QCOMPARE(header.size(), 11);
        QCOMPARE(body.size(), 13);
        // Holds for both styles: lines that lie under the rows still come after the header.
        QCOMPARE(body.first(), grid.Frame5);
        // linesOver is the expected answer: with lines under, the comparison itself has to be
        // false. It is made with the last caption.
        for (int k = 0; k < 5; ++k)
            QCOMPARE(header.indexOf(grid.Line1[k]) > header.indexOf(grid.Label4[5]), linesOver);
        for (int k = 0; k < 2; ++k)
            QCOMPARE(body.indexOf(grid.Line2[k]) > body.indexOf(grid.Frame4[9]), linesOver);
        QVERIFY(body.indexOf(grid.Frame4[0]) < body.indexOf(grid.Frame4[9]));
    }

    void labelsComeFromTheControlFactoryByDefault()
    {
        QWidget frame3;
        // The default style sets no label factory, no number text and no cell height, so the
        // builder's own choices are seen here.
        const auto grid = shell::buildWeekGrid(
            &frame3, shell::WeekGridStyle{}, [](QWidget *parent, const QString &) { return new QFrame(parent); },
            [](QWidget *row, const QString &, int) { return new QWidget(row); });
        QCOMPARE(grid.Label4[0]->text(), QStringLiteral("星期一"));
        // Compares the exact class, which a subclass of QLabel would not pass.
        QCOMPARE(grid.Label4[0]->metaObject(), &QLabel::staticMetaObject);
        QCOMPARE(grid.Label3[7]->text(), QString());
        QCOMPARE(grid.Combo3[13]->geometry().height(), shell::twipsToPixelsY(300));
        QCOMPARE(frame3.findChildren<QLabel *>().size(), 16);
        // The search covers all depths: five lines in the header and two between the rows.
        QCOMPARE(frame3.findChildren<shell::LineControl *>().size(), 7);
    }
};

TARNWELL_TEST_MAIN(TestWeekGrid)
#include "tst_weekgrid.moc"
