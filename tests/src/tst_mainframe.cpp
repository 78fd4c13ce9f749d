/*
 * Checks the title and object name of a parentless MainFrame, with application data already
 * redirected.
 */
#include "iglobals.h"
#include "mainframe.h"
#include "testhome.h"

#include <QtTest>

class TestMainFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useTemporaryHome(m_home); }

    void titleAndName()
    {
        IGSQUARERATE = 1.0;
        MainFrame frame(nullptr);
        QCOMPARE(frame.windowTitle(), QStringLiteral("Pallarix"));
        QCOMPARE(frame.objectName(), QStringLiteral("mainframe"));
    }

private:
    // A member, so the folder outlives each test function and is removed with the test object.
    QTemporaryDir m_home;
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
