// The Visualizer page on the real window: the hand-over of its pictures to the Document page.

#include "visualizerpagetest.h"

class TestVisualizerPageHandOver : public QObject
{
    Q_OBJECT
private slots:
    void init() { vpagetest::init(); }
    void cleanup() { vpagetest::cleanup(); }

    // Leaving: no request gives every picture to the Document page; a request (1 replace,
    // 2 insert) only the last one, then the request is cleared.
    void handOver()
    {
        IImgList *list = pagetest::frame()->document()->imgList();
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        auto capture = [&] {
            saved.clear();
            vtest::page()->doCaptureImage(true);
            // The pipeline thread may answer before a wait() would start; the page then lists
            // the picture in its strip, which it hands over on leaving.
            if (!QTest::qWaitFor([&] { return !saved.isEmpty(); }, kHangMs))
                return QString();
            const QString path = saved.first().at(1).toString();
            (void)QTest::qWaitFor(
                [&] { return vtest::page()->imgList->getAllPath(false, false).contains(path); },
                kHangMs);
            return path;
        };
        auto entries = [&] {
            QStringList all;
            for (const QStringList &entry : list->getAllPath(false))
                all << entry;
            return all;
        };
        QVERIFY(vtest::openPage());
        const QString first = capture();
        const QString second = capture();
        vtest::leavePage();
        QTRY_VERIFY_WITH_TIMEOUT(entries().contains(first) && entries().contains(second), kHangMs);
        const int count = list->getAllPath(false).size();

        for (int mode : { 2, 1 }) {
            // As the Document page asks: the file the capture is saved to.
            appState().takePhoto.enable = true;
            appState().takePhoto.mode = mode;
            appState().takePhoto.filePath
                = pagetest::photoFolder() + QString("/request-%1.jpg").arg(mode);
            QVERIFY(vtest::openPage());
            QVERIFY(!vtest::page()->isEnable(3));
            QVERIFY(!vtest::page()->isEnable(4));
            const QString path = capture();
            QVERIFY(!path.isEmpty());
            vtest::leavePage();
            QVERIFY(!appState().takePhoto.enable);
            QVERIFY(vtest::page()->isEnable(3));
            QTRY_VERIFY_WITH_TIMEOUT(entries().contains(path), kHangMs);
            QCOMPARE(path, pagetest::photoFolder() + QString("/request-%1.jpg").arg(mode));
            QCOMPARE(list->getAllPath(false).size(), count + 1); // 2 inserted, 1 replaced
        }
        // A request with nothing captured hands nothing over.
        appState().takePhoto.enable = true;
        appState().takePhoto.mode = 1;
        QVERIFY(vtest::openPage());
        vtest::leavePage();
        QCOMPARE(list->getAllPath(false).size(), count + 1);
        QVERIFY(!appState().takePhoto.enable);
    }
};

PAGETEST_MAIN(TestVisualizerPageHandOver)

#include "tst_visualizerpage_handover.moc"
