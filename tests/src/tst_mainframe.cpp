#include "mainframe.h"

#include <QtTest>

class TestMainFrame : public QObject
{
    Q_OBJECT
private slots:
    void titleAndName()
    {
        MainFrame frame;
        QCOMPARE(frame.windowTitle(), QStringLiteral("Pallarix"));
        QCOMPARE(frame.objectName(), QStringLiteral("mainframe"));
    }
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
