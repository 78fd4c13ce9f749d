// A camera that cannot be opened: the capture pages say why, capture stays off until the
// camera opens by itself, and toasts keep clear of the other labels.

#include "cameralosstest.h"

using namespace cameraloss;

class TestCameraLossOpen : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { cameraloss::cleanup(); }

    // An open that fails says which failure it is and that it is tried again, with capture off;
    // the camera opens by itself once it is free. Toasts keep clear of the notice and of the
    // zoom readout.
    void openFailureSaysWhich_data()
    {
        QTest::addColumn<int>("token");
        QTest::addColumn<QString>("fail");
        QTest::addColumn<QString>("says");
        QTest::newRow("visualizer open") << int(IBaseFrame::VISUALIZER) << "open"
                                         << "could not be opened";
        QTest::newRow("scanner busy") << int(IBaseFrame::SCANNER) << "busy"
                                      << "in use by another program";
        QTest::newRow("doccamera busy") << int(IBaseFrame::DOCCAMERA) << "busy"
                                        << "in use by another program";
    }
    void openFailureSaysWhich()
    {
        QFETCH(int, token);
        QFETCH(QString, fail);
        QFETCH(QString, says);
        const Page page = pageOf(token);
        IBoard *board = page.widget->findChild<IBoard *>();
        QVERIFY(board);
        const ShowCount readouts(board->toastBox());
        QCOMPARE(openOn(token, kRow + "fail=" + fail + "\n"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(noticeShows(page, says), testWait(kHangMs));
        QVERIFY(noticeShows(page, "Trying again"));
        QVERIFY(page.widget->isEnabled());
        QVERIFY(!page.widget->isEnable(page.take));
        // The view reset of the open shows no zoom readout over the empty page.
        QCOMPARE(readouts.shown, 0);
        QVERIFY(!board->hasPicture());

        // With a picture (given by hand here) a zoom shows its readout.
        board->setVideoImage(QImage(QSize(1280, 720), QImage::Format_RGB32));
        board->scalex(1.1, true);
        QVERIFY(board->toastBox()->isVisible());
        ITimeMsgBox::instance()->showMessageBox(QStringLiteral("A toast"), 1000,
                                                QPoint(-1000, -1000));
        const QList<QRect> labels = shownLabels();
        QVERIFY(labels.size() >= 3);
        for (int i = 0; i < labels.size(); ++i)
            for (int j = i + 1; j < labels.size(); ++j)
                QVERIFY2(!labels[i].intersects(labels[j]),
                         qPrintable(QString("%1 %2").arg(i).arg(j)));
        board->resetScalex();

        // The retry is under way: another attempt within its 3 s, with no readout (its close
        // takes the picture away), then the freed camera opens and its first picture brings
        // the readout of the open's view reset.
        const int before = readouts.shown;
        QVERIFY(waitForCode(1, kHangMs));
        QCOMPARE(readouts.shown, before);
        QVERIFY(!board->hasPicture());
        const QImage retry = page.widget->window()->grab().toImage();
        QVERIFY(pagetest::savePng(
            retry,
            pagetest::scenarioFolder(
                "cameraloss", QString("retry-%1").arg(QTest::currentDataTag()).replace(' ', '-'))
                + "/window.png"));
        pagetest::setCameras({ { QStringLiteral("a"), kRow } });
        QVERIFY(waitForCode(0, kHangMs));
        QTRY_VERIFY_WITH_TIMEOUT(page.widget->isEnable(page.take), testWait(kHangMs));
        QVERIFY(!notice(page)->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(readouts.shown > before, testWait(kHangMs));
        QVERIFY(board->hasPicture());
    }
};

PAGETEST_MAIN(TestCameraLossOpen)

#include "tst_cameraloss_open.moc"
