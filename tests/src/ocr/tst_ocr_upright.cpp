// Text recognition: pages turned upright before they are read.

#include "ocrfilestest.h"

using namespace ocrfiles;

class TestOcrUpright : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void uprightTurn_data();
    void uprightTurn();
};

void TestOcrUpright::initTestCase()
{
    for (const char *data : { "eng", "chi_sim", "osd" })
        QVERIFY2(IOcrLanguages::installed(QLatin1String(data)),
                 qPrintable(IOcrLanguages::missingMessage(QLatin1String(data))));
}

void TestOcrUpright::uprightTurn_data()
{
    QTest::addColumn<int>("turned"); // clockwise, as the page lies
    QTest::newRow("upright") << 0;
    QTest::newRow("quarter") << 90;
    QTest::newRow("upside down") << 180;
    QTest::newRow("three quarters") << 270;
}

// The turn that sets a page upright, only when the detection is sure of it.
void TestOcrUpright::uprightTurn()
{
    QFETCH(int, turned);
    QStringList lines = englishLetter();
    lines << englishLetter();
    const SetPage page = setPage(lines, QStringLiteral("Liberation Serif"), 12, QSize(1654, 1800));
    const QString dir = outputDir(QStringLiteral("upright"));
    const cv::Mat upright = cv::imread(
        QFile::encodeName(save(page.image, dir + QStringLiteral("/page.png"))).toStdString());
    cv::Mat lying = upright;
    if (turned)
        cv::rotate(upright, lying, turned / 90 - 1);
    QString why;
    const int turn = IOcrEngine::uprightTurn(lying, IOcrEngine::kOrientationConfidence, &why);
    QVERIFY2(turn >= 0, qPrintable(why));
    QCOMPARE((turned + turn) % 360, 0);

    // Nothing to judge: no turn.
    const cv::Mat blank(1200, 900, CV_8UC3, cv::Scalar(250, 250, 250));
    QCOMPARE(IOcrEngine::uprightTurn(blank, IOcrEngine::kOrientationConfidence), -1);
}

QTEST_MAIN(TestOcrUpright)
#include "tst_ocr_upright.moc"
