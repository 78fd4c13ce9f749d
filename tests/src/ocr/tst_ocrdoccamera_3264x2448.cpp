// The Doccamera page's "OCR" on the English letter photographed at 3264x2448.

#include "ocrdoccameratest.h"

class TestOcrDoccamera3264x2448 : public QObject
{
    Q_OBJECT
private slots:
    void recogniseCapture_data()
    {
        ocrdoccamera::captureColumns();
        QTest::newRow("3264x2448") << QSize(3264, 2448) << false << 0.95;
    }
    void recogniseCapture() { ocrdoccamera::recogniseCapture(); }

    void cleanupTestCase() { pagetest::switchPage(IBaseFrame::DOCUMENT); }
};

PAGETEST_MAIN(TestOcrDoccamera3264x2448)

#include "tst_ocrdoccamera_3264x2448.moc"
