#include "TestMain.h"
class TestShell : public QObject
{
    Q_OBJECT
};
TARNWELL_TEST_MAIN(TestShell)
#include "tst_shell.moc"
