// The Visualizer page on the real window: the size the camera opens at.

#include "visualizerpagetest.h"

class TestVisualizerPageOpeningSize : public QObject
{
    Q_OBJECT
private slots:
    void init() { vpagetest::init(); }
    void cleanup() { vpagetest::cleanup(); }

    // The page opens its camera at 1920x1080, or at 1600x1200 when the camera refuses that, and
    // its title box offers every size of the camera and shows the one that streams, a 4:3 one
    // too. Whatever the camera offers, its frames, the box, the record and the saved picture
    // agree on one size the camera runs.
    void openingSize_data()
    {
        QTest::addColumn<QString>("modes");
        QTest::addColumn<bool>("refused"); // the camera refuses 1920x1080
        QTest::addColumn<QSize>("runs"); // the camera's frames, the record, the saved picture
        QTest::addColumn<QString>("shown"); // the title's box; empty while hidden
        QTest::newRow("1080p offered") << "MJPG 640x480@30, MJPG 1280x720@30, MJPG 1920x1080@30"
                                       << false << QSize(1920, 1080) << "1920x1080";
        QTest::newRow("no 1080p, 16:9 beside")
            << "MJPG 640x360@30, MJPG 1280x720@30, MJPG 1600x1200@30" << false << QSize(1280, 720)
            << "1280x720";
        QTest::newRow("1080p refused") << "MJPG 1280x720@30, MJPG 1600x1200@30, MJPG 1920x1080@30"
                                       << true << QSize(1600, 1200) << "1600x1200";
        QTest::newRow("no 16:9") << "MJPG 640x480@30, MJPG 1600x1200@30" << false
                                 << QSize(1600, 1200) << "1600x1200";
    }
    void openingSize()
    {
        QFETCH(QString, modes);
        QFETCH(bool, refused);
        QFETCH(QSize, runs);
        QFETCH(QString, shown);
        pagetest::setCameras(
            { { pagetest::kDefaultGroup, QString("name=Default\nmodes=\"%1\"\n").arg(modes) } });
        // Every frame the page gets has the shape of one of the camera's modes: a size the
        // camera lacks is not stretched out of a mode of another shape.
        QList<QSize> shapes;
        for (const VideoMode &m : SyntheticCameras::parseModes(modes))
            shapes << m.size;
        QStringList stretched;
        const QMetaObject::Connection frames = connect(
            ICamera::instance(), &ICamera::sgPreviewImage, this, [&](const QImage &frame) {
                const double r = double(frame.width()) / frame.height();
                if (std::none_of(shapes.cbegin(), shapes.cend(), [&](const QSize &s) {
                        return qAbs(double(s.width()) / s.height() - r) < 0.01 * r;
                    }))
                    stretched << QString("%1x%2").arg(frame.width()).arg(frame.height());
            });
        QVERIFY(vtest::openPage());
        if (refused) {
            QCOMPARE(appState().camera.resolution.size, QSize(1920, 1080));
            emit ICamera::instance()->sgResult(IResult { 2 });
        }
        QCOMPARE(pagetest::waitForFrameSize(runs), runs);
        disconnect(frames);
        QVERIFY2(stretched.isEmpty(), qPrintable(stretched.join(' ')));
        QComboBox *box = pagetest::frame()->title()->resolutionCombo();
        QCOMPARE(box->isHidden() ? QString() : box->currentText(), shown);
        QCOMPARE(appState().camera.resolution.size, runs);
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        QApplication::setActiveWindow(pagetest::frame());
        QTest::mouseClick(vtest::page()->button(1), Qt::LeftButton);
        // The pipeline thread may answer before a wait() would start.
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kHangMs);
        QCOMPARE(QImageReader(saved.first().at(1).toString()).size(), runs);
    }
};

PAGETEST_MAIN(TestVisualizerPageOpeningSize)

#include "tst_visualizerpage_openingsize.moc"
