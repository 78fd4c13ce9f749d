// Geometry of the trims (rotation, area scaling, card cut-out) and watermarks.

#include "pipelinetest.h"

#include <cmath>

using namespace pipelinetest;

namespace {

const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kCard(90, 200, 230); // BGR, a light yellow card

// Share of pixels within tolerance of colour.
double shareOf(const cv::Mat &mat, const cv::Vec3b &colour, int tolerance)
{
    int hits = 0;
    for (int y = 0; y < mat.rows; ++y)
        for (int x = 0; x < mat.cols; ++x) {
            const cv::Vec3b p = mat.at<cv::Vec3b>(y, x);
            if (std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance
                && std::abs(p[2] - colour[2]) <= tolerance)
                ++hits;
        }
    return mat.empty() ? 0 : double(hits) / mat.total();
}

// Corners of a card of w x h centred at c, turned counter-clockwise on screen by angle
// degrees, in the camera layer's order: 1 and 2 neighbours of 0, 3 opposite. Turned back
// clockwise, corner 1 is the top left, 0 the bottom left and 2 the bottom right.
QVector<QPointF> cardCorners(QPointF c, double w, double h, double angle)
{
    const double a = -angle * M_PI / 180; // counter-clockwise on screen (y down)
    auto turn = [&](double x, double y) {
        return QPointF(c.x() + x * std::cos(a) - y * std::sin(a),
                       c.y() + x * std::sin(a) + y * std::cos(a));
    };
    return { turn(-w / 2, h / 2), turn(-w / 2, -h / 2), turn(w / 2, h / 2), turn(w / 2, -h / 2) };
}

// A dark desk with one card drawn from its corners, seeded noise.
cv::Mat deskWithCard(const QVector<QPointF> &corners, cv::Size size)
{
    cv::Mat desk(size, CV_8UC3, cv::Scalar(45, 40, 38));
    const std::vector<cv::Point> outline = { { int(corners[0].x()), int(corners[0].y()) },
                                             { int(corners[1].x()), int(corners[1].y()) },
                                             { int(corners[3].x()), int(corners[3].y()) },
                                             { int(corners[2].x()), int(corners[2].y()) } };
    cv::fillConvexPoly(desk, outline, cv::Scalar(kCard[0], kCard[1], kCard[2]), cv::LINE_AA);
    cv::Mat noise(size, CV_8UC3);
    cv::RNG rng(11);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 4);
    return desk + noise;
}

} // namespace

class TestPipelineTrim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installThreadWarningCatcher(); }
    void cleanup() { verifyNoThreadWarnings(); }

    void rotateImage_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("markAt"); // where the source's top-left mark ends up
        QTest::addColumn<bool>("whiteCorners");
        // clang-format off
        QTest::newRow("0") << 0.0 << QSize(400, 300) << QPoint(10, 10) << false;
        QTest::newRow("90 clockwise") << 90.0 << QSize(300, 400) << QPoint(289, 10) << false;
        QTest::newRow("-90") << -90.0 << QSize(300, 400) << QPoint(10, 389) << false;
        QTest::newRow("180") << 180.0 << QSize(400, 300) << QPoint(389, 289) << false;
        QTest::newRow("45") << 45.0 << QSize(494, 494) << QPoint(-1, -1) << true;
        // clang-format on
    }
    void rotateImage()
    {
        QFETCH(double, angle);
        QFETCH(QSize, size);
        QFETCH(QPoint, markAt);
        QFETCH(bool, whiteCorners);
        cv::Mat src(300, 400, CV_8UC3, cv::Scalar(30, 30, 30));
        src(cv::Rect(0, 0, 21, 21)).setTo(cv::Scalar(0, 0, 255));
        const cv::Mat out = IImageTansformThread::rotateImage(src, angle);
        QCOMPARE(QSize(out.cols, out.rows), size);
        if (markAt.x() >= 0)
            QCOMPARE(out.at<cv::Vec3b>(markAt.y(), markAt.x()), cv::Vec3b(0, 0, 255));
        if (whiteCorners) {
            QCOMPARE(out.at<cv::Vec3b>(0, 0), kWhite);
            QCOMPARE(out.at<cv::Vec3b>(out.rows - 1, out.cols - 1), kWhite);
        }
    }

    void scaleRect_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("negative x")
            << QRectF(-10, 5, 100, 50) << 2.0 << 2.0 << QRectF(0, 10, 200, 100);
        QTest::newRow("negative y") << QRectF(3, -4, 10, 10) << 0.5 << 2.0 << QRectF(1.5, 0, 5, 20);
        QTest::newRow("inside") << QRectF(10, 20, 30, 40) << 1.5 << 3.0 << QRectF(15, 60, 45, 120);
    }
    void scaleRect()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QFETCH(QRectF, expected);
        QCOMPARE(IImageTansformThread::scaleRect(rect, sx, sy), expected);
    }

    // A card turned on the desk comes out upright and filled with the card; above 45 degrees
    // it is turned back a quarter counter-clockwise. Borders in preview pixels, scale 2.
    void borderTrim_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPointF>("centre"); // capture pixels
        QTest::addColumn<bool>("cornerOutside");
        QTest::addColumn<double>("minShare"); // of card-coloured pixels in the cut-out
        // clang-format off
        QTest::newRow("angle 20") << 20.0 << QPointF(500, 400) << false << 0.9;
        QTest::newRow("angle 60") << 60.0 << QPointF(500, 400) << false << 0.9;
        QTest::newRow("corner outside") << 30.0 << QPointF(930, 740) << true << 0.5;
        // clang-format on
    }
    void borderTrim()
    {
        QFETCH(double, angle);
        QFETCH(QPointF, centre);
        QFETCH(bool, cornerOutside);
        QFETCH(double, minShare);
        const double w = 320, h = 200;
        const QVector<QPointF> corners = cardCorners(centre, w, h, angle);
        const cv::Size size(1000, 800);
        const cv::Mat desk = deskWithCard(corners, size);
        AutoEdgeData border;
        border.angle = angle;
        for (const QPointF &p : corners)
            border.points << p / 2;
        const cv::Mat card = IImageTansformThread::BorderTrim(desk, border, QSize(1000, 800), 2, 2);
        QVERIFY(!card.empty());
        if (cornerOutside) { // clipped to the rotated picture
            QVERIFY(card.cols < w && card.rows < h);
        } else if (angle > 45) {
            QVERIFY(std::abs(card.cols - h) <= 2 && std::abs(card.rows - w) <= 2);
        } else {
            QVERIFY(std::abs(card.cols - w) <= 2 && std::abs(card.rows - h) <= 2);
        }
        const double share = shareOf(card, kCard, 8);
        QVERIFY2(share > minShare, qPrintable(QString::number(share)));
    }

    void borderTrimDegenerate()
    {
        const cv::Mat desk(100, 100, CV_8UC3, cv::Scalar(0, 0, 0));
        AutoEdgeData three;
        three.angle = 10;
        three.points = { { 1, 1 }, { 1, 50 }, { 50, 1 } };
        QVERIFY(IImageTansformThread::BorderTrim(desk, three, QSize(100, 100), 1, 1).empty());
        AutoEdgeData beyond; // every corner past the picture: clamped to its edge
        beyond.angle = 0;
        beyond.points = { { 500, 500 }, { 500, 400 }, { 600, 500 }, { 600, 400 } };
        const cv::Mat card = IImageTansformThread::BorderTrim(desk, beyond, QSize(100, 100), 1, 1);
        QVERIFY(card.cols <= desk.cols && card.rows <= desk.rows);
    }

    void watermark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("cameraWidth");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<bool>(
            "sameAsFullWidth"); // as drawn with the camera as wide as the picture
        QTest::newRow("empty text") << "" << 0 << 640 << false << true;
        QTest::newRow("position 5") << "Mark" << 5 << 640 << false << true;
        QTest::newRow("camera width 0 keeps the size") << "Mark" << 2 << 0 << true << true;
        QTest::newRow("wider camera, smaller text") << "Mark" << 2 << 1280 << true << false;
    }
    void watermark()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(int, cameraWidth);
        QFETCH(bool, drawn);
        QFETCH(bool, sameAsFullWidth);
        const QImage picture = solid(640, 480, Qt::white);
        WatermarkData mark;
        mark.text = text;
        mark.position = position;
        mark.font.setPointSize(40);
        const QImage out = IImageTansformThread::addWatermark(picture, mark, cameraWidth);
        QCOMPARE(out != picture, drawn);
        QCOMPARE(out == IImageTansformThread::addWatermark(picture, mark, 640), sameAsFullWidth);
    }

private:
};

QTEST_MAIN(TestPipelineTrim)
#include "tst_pipeline_trim.moc"
