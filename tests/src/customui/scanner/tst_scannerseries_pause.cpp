// Scanner series: automatic scanning paused amid an original scan.

#include "scannerseriestest.h"

using namespace scannerseriestest;

// Runs the shared autoScanEndsWhenTold() body of scannerseriestest on a single data row, its slots
// only forwarding to that namespace.
class TestScannerSeriesPause : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannerseriestest::initTestCase(); }
    void cleanup() { scannerseriestest::cleanup(); }

    void autoScanEndsWhenTold_data()
    {
        autoScanEndsWhenToldColumns();
        // The columns must exist before newRow(), whose three values fill them in order.
        QTest::newRow("pause amid an original scan") << 8 << 3 << 1;
    }
    void autoScanEndsWhenTold() { scannerseriestest::autoScanEndsWhenTold(); }
};

PAGETEST_MAIN(TestScannerSeriesPause)

#include "tst_scannerseries_pause.moc"
