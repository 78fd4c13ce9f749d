// The Doccamera page's "OCR" on the English letter photographed at 1080p.

#include "ocrdoccameratest.h"

class TestOcrDoccamera1080p : public QObject
{
    Q_OBJECT
private slots:
    void recogniseCapture_data()
    {
        ocrdoccamera::captureColumns();
        QTest::newRow("1080p") << QSize(1920, 1080) << false << 0.95;
    }
    void recogniseCapture() { ocrdoccamera::recogniseCapture(); }

    void cleanupTestCase() { pagetest::switchPage(IBaseFrame::DOCUMENT); }
};

PAGETEST_MAIN(TestOcrDoccamera1080p)

#include "tst_ocrdoccamera_1080p.moc"
