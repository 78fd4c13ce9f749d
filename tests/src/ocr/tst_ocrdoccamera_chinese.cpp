// The Doccamera page's "OCR" on the Chinese letter photographed at 1080p and at 3264x2448.

#include "ocrdoccameratest.h"

class TestOcrDoccameraChinese : public QObject
{
    Q_OBJECT
private slots:
    void recogniseCapture_data()
    {
        ocrdoccamera::captureColumns();
        QTest::newRow("1080p Chinese") << QSize(1920, 1080) << true << 0.95;
        QTest::newRow("3264x2448 Chinese") << QSize(3264, 2448) << true << 0.95;
    }
    void recogniseCapture() { ocrdoccamera::recogniseCapture(); }

    void cleanupTestCase() { pagetest::switchPage(IBaseFrame::DOCUMENT); }
};

PAGETEST_MAIN(TestOcrDoccameraChinese)

#include "tst_ocrdoccamera_chinese.moc"
