// The Visualizer page on the real window: the settings dialog's ids.

#include "visualizerpagetest.h"

// Calls the page's settings slot with each id from 0 to 8 and compares the board's rotation and
// scale and the camera's flip with the row. Rotation and scale start away from their defaults only
// for the id that resets them, so the other rows show the effect of a single step.
class TestVisualizerPageSettingsIds : public QObject
{
    Q_OBJECT
private slots:
    void init() { vpagetest::init(); }
    void cleanup() { vpagetest::cleanup(); }

    void settingsIds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("flip"); // from FlipNone
        // clang-format off
        QTest::newRow("0 left")   << 0 << 270 << 1.0 << 1;
        // Turns stay within a full circle: right from 0 gives 90, left gives 270 rather than -90.
        QTest::newRow("1 right")  << 1 << 90  << 1.0 << 1;
        QTest::newRow("2 reset")  << 2 << 0   << 1.0 << 1;
        QTest::newRow("3 y axis") << 3 << 0   << 1.0 << 3;
        QTest::newRow("4 x axis") << 4 << 0   << 1.0 << 2;
        QTest::newRow("5 reset")  << 5 << 0   << 1.0 << 1;
        QTest::newRow("6 in")     << 6 << 0   << 1.1 << 1;
        QTest::newRow("7 out")    << 7 << 0   << 0.9 << 1;
        QTest::newRow("8 reset")  << 8 << 0   << 1.0 << 1;
        // clang-format on
    }
    void settingsIds()
    {
        QFETCH(int, id);
        QFETCH(int, rotation);
        QFETCH(double, scale);
        QFETCH(int, flip);
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        // The flip belongs to the shared camera, so the one left by an earlier row is cleared
        // first.
        ICamera::instance()->flip(FlipNone);
        page->board->rotatex(180);
        page->board->scalex(2.0, true);
        // Row 2 keeps the 180 degrees and row 8 the scale of 2.0, so that their resets have
        // something to undo.
        if (id != 2)
            page->board->resetRotatex();
        if (id != 8)
            page->board->resetScalex();
        page->slCameraSettingsButtonClick(true, id);
        QCOMPARE(page->board->rotateValue(), rotation);
        QVERIFY(qAbs(page->board->scaleValue() - scale) < 1e-9);
        QCOMPARE(int(ICamera::instance()->flipType()), flip);
        // The next row's turn and zoom start from 0 and 1.0 again.
        page->board->resetRotatex();
        page->board->resetScalex();
    }
};

PAGETEST_MAIN(TestVisualizerPageSettingsIds)

#include "tst_visualizerpage_settingsids.moc"
