// Scanner series: automatic scanning stopped amid a held certificate side.

#include "scannerseriestest.h"

using namespace scannerseriestest;

// Feeds one row to the shared autoScanEndsWhenTold() body; Qt Test runs the _data slot first,
// pairing the two by name.
class TestScannerSeriesStop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannerseriestest::initTestCase(); }
    void cleanup() { scannerseriestest::cleanup(); }

    void autoScanEndsWhenTold_data()
    {
        autoScanEndsWhenToldColumns();
        // Three values, one for each column added above, in the same order.
        QTest::newRow("stop amid a held certificate side") << 7 << 5 << 0;
    }
    void autoScanEndsWhenTold() { scannerseriestest::autoScanEndsWhenTold(); }
};

PAGETEST_MAIN(TestScannerSeriesStop)

#include "tst_scannerseries_stop.moc"
