#include "doccameratest.h"
class TestDoccameraCapture : public QObject
{
    Q_OBJECT
};
PAGETEST_MAIN(TestDoccameraCapture)
#include "tst_doccameracapture.moc"
