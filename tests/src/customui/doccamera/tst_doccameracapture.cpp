// Doccamera page: two-sided certificates, barcodes, timed modes and an unplug amid a series.
#include "../../testtime.h"
#include "doccameratest.h"
#include "service/iconfigureservice.h"

#include "board/iboard.h"
#include "board/item/idoccameraitem.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/itimerwidget.h"
#include "customui/components/iviewimglist.h"
#include "customui/doccamera/ibarcodeframe.h"
#include "customui/doccamera/idoccameraleftbar.h"
#include "kit/itimemsgbox.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace doccameratest;

namespace {

using pagetest::answerSettings;
using pagetest::checksum;

// Mean grey of picture over r.
qint64 meanGrey(const QImage &picture, const QRect &r)
{
    // Expects a non-empty r inside picture, as the division is by its area and pixel() needs valid
    // positions. The mean is cut to a whole number.
    qint64 sum = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += qGray(picture.pixel(x, y));
    return sum / (r.width() * r.height());
}

// The board's red hint text in a grab of the main window: the pure red pixels on the camera
// picture's middle rows (the page's red buttons lie elsewhere and are not pure red), their
// bounding box in window pixels and their number.
struct RedText
{
    // Starts out null, and uniting a null rectangle with another gives the other, so the first red
    // pixel sets the box and later ones widen it.
    QRect box;
    int pixels = 0;
};
RedText redHint(const QImage &window)
{
    IBoard *board = page()->board;
    // The picture's rectangle goes from scene to viewport coordinates here and on to window
    // coordinates in the next step, so that it can index the grab of the main window.
    const QRect inView = board->mapFromScene(board->videoEleBoundingRect()).boundingRect();
    const QRect picture(board->viewport()->mapTo(pagetest::frame(), inView.topLeft()),
                        inView.size());
    const int middle = picture.center().y();
    RedText found;
    // Covers up to 160 rows, clamped to the image: a middle of 400 gives rows 320 to 479.
    for (int y = std::max(0, middle - 80); y < std::min(window.height(), middle + 80); ++y)
        for (int x = std::max(0, picture.left()); x < std::min(window.width(), picture.right());
             ++x) {
            const QRgb c = window.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40) {
                found.box |= QRect(x, y, 1, 1);
                ++found.pixels;
            }
        }
    return found;
}

// Records of an RFC 4180 text: quoted fields may hold commas, quotes ("") and line breaks.
QList<QStringList> readCsv(const QString &text)
{
    // Reads one character at a time. The quoted flag decides whether a comma or line break is data
    // or a separator, so the text "<b>42</b>, ""B""" between quotes comes back as one field with
    // its comma and plain quotes.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Must be tested before the closing quote: two quotes in a row stand for one, and the
            // extra step over the second keeps it from ending the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record << field;
            // Clearing field but not record keeps the fields gathered so far; only a line break
            // outside quotes finishes the record.
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only the pair CR LF ends a record. A lone CR or LF outside quotes falls through to
            // the last branch and stays in the field.
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Stores a last record that has no line break. After a final CR LF both parts are empty, so no
    // blank record is added.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field);
    return records;
}

// Receives what QDesktopServices would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this by the name given to setUrlHandler, so it has to remain a slot
    // taking one QUrl.
    void open(const QUrl &url) { urls << url; }
};

// The strip's timer panel with a recorder that starts when allowed and ends at once.
class FakeRecorder : public ITimerWidget::Driver
{
public:
    // The answer to a start request is fixed for the recorder's life; a test that needs the other
    // answer gives the panel a new recorder.
    FakeRecorder(ITimerWidget *panel, bool allow)
        : panel(panel)
        , allow(allow)
    {
    }
    RecordResult startRecordVideo(const QRect &) override
    {
        // Busy stands for the refusal: screenRecording expects the page to keep its idle buttons
        // after it.
        return allow ? RecordResult::Done : RecordResult::Busy;
    }
    void stopRecordVideo() override
    {
        // The zero timer delivers the end only after this call has returned and the event loop
        // runs again. It copies the panel pointer instead of capturing the recorder, so it does
        // not depend on the recorder still existing, and with the panel as context it is dropped
        // if the panel goes.
        QTimer::singleShot(0, panel, [p = panel] { p->slRecordVideo("recording.mp4"); });
    }
    void pauseRecordVideo(bool) override { }
    RecordResult startTimelapseVideo(const QSize &, int) override { return RecordResult::Done; }
    void stopTimelapseVideo(int &seconds) override { seconds = 0; }
    RecordResult recordResult() override { return result; }
    QString recordError() override { return error; }
    void setAutoScannerFlag(bool) override { }
    void captureImage(int) override { page()->doCaptureImage(true); }
    QSize timelapseSize() override { return QSize(1920, 1080); }
    QRect recordArea() override { return QRect(0, 0, 1920, 1080); }
    // A plain pointer back, not owned: ownership runs the other way, as setDriver takes the
    // recorder as a unique_ptr.
    ITimerWidget *panel;
    bool allow;
    // Public together with error, so that a test can set up a failure before it tells the panel
    // that the recording ended.
    RecordResult result = RecordResult::Done;
    QString error;
};

// Searches all descendants and returns the first button whose text matches exactly, or null when
// there is none.
QToolButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QToolButton *b : dialog->findChildren<QToolButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Pictures under folder, hidden temporary files included.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden files are asked for explicitly, as unplugAmidSeries has to see any leftover whose
    // name starts with a dot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// Runs the real page and pipeline of one main window from camera to saved file. A test typically
// points the settings at its own folder, opens a synthetic camera with openOn, clicks the page's
// buttons and waits for the pipeline's signals before it looks at files. Page, settings and
// recorder are shared by all tests, so a test puts back what it changed. Modal dialogs block their
// caller, so their answer is arranged before the step that opens them.
class TestDoccameraCapture : public QObject
{
    Q_OBJECT
private slots:
    // When this fails, Qt Test runs none of the tests, so they can rely on a camera that opened
    // and delivered frames.
    void initTestCase() { QVERIFY(openOn(cameraKeys())); }

    // The card is swapped between the shots; Split stores each side, the joins one picture.
    void certificate()
    {
        const QString folder = pagetest::scenarioFolder("doccamera", "certificate");
        IConfigureService::instance()->set(&ISettings::photoPath, folder + "/");
        // The upright card is turned by 3 degrees about (960, 480). Both sides use the same quad,
        // so a swap changes the card's face and the noise but not its place.
        const QPolygonF quad = placed(960, 480, 600, 378, 3);
        const QImage front = deskScene(card(true), quad, 1), back = deskScene(card(false), quad, 2);
        QVERIFY(showScene(folder + "/camera", front));
        QVERIFY(openOn(cameraKeys("scene=folder\nfolder=" + folder + "/camera\n")));
        page()->button(2)->click();
        QVERIFY(waitForBorder());
        pagetest::savePng(pagetest::frame()->grab().toImage(),
                          pagetest::galleryFolder() + "/doccamera-certificate.png");
        auto *item = dynamic_cast<IDoccameraItem *>(page()->board->doccameraItem());
        QVERIFY(item);
        // The order matters: the old card's border would satisfy waitForBorder at once, so the new
        // scene has to reach the previews first. A QVERIFY that fails in here returns from the
        // lambda only.
        auto swapTo = [&](const QImage &scene) {
            QVERIFY(showScene(folder + "/camera", scene));
            QVERIFY(waitForScene());
            QVERIFY(waitForBorder());
        };

        // With 0 no side is held back: each capture yields a file of its own, and the sizes of
        // these two files are the measure for the joined pictures.
        IConfigureService::instance()->set(&ISettings::scannerCertificatesMerge, 0);
        const Shot first = capture();
        swapTo(back);
        const Shot second = capture();
        QVERIFY(!first.path.isEmpty() && !second.path.isEmpty() && first.path != second.path);
        // size() asks for the dimensions without decoding the whole picture.
        const QSize a = QImageReader(first.path).size(), b = QImageReader(second.path).size();
        QCOMPARE(item->certificateType(), 0);

        struct Join
        {
            // The setting's value: 1 puts the second side below the first, so the heights add up,
            // and 2 puts it to the right, so the widths do.
            int merge;
            bool vertical;
        };
        for (const Join join : { Join { 1, true }, Join { 2, false } }) {
            IConfigureService::instance()->set(&ISettings::scannerCertificatesMerge, join.merge);
            swapTo(front);
            // The first side is only held: no file, a notice instead of a path, and both the
            // board's item and the page's step move on to 1. The second capture brings the item
            // back to 0.
            const Shot kept = capture();
            QVERIFY(kept.path.isEmpty());
            QCOMPARE(kept.notice, int(IImageTansformThread::FirstSideStored));
            QCOMPARE(item->certificateType(), 1);
            QCOMPARE(page()->certificateStep, 1);
            swapTo(back);
            const Shot joined = capture();
            QVERIFY(!joined.path.isEmpty());
            QCOMPARE(item->certificateType(), 0);
            const QImage picture = QImageReader(joined.path).read();
            if (join.vertical) {
                // The two pixels leave room for small differences in the detected outline: sides
                // 378 high would pass with a joined height from 754 to 758.
                QVERIFY2(qAbs(picture.height() - (a.height() + b.height())) <= 2,
                         qPrintable(QString::number(picture.height())));
            } else {
                QVERIFY2(qAbs(picture.width() - (a.width() + b.width())) <= 2,
                         qPrintable(QString::number(picture.width())));
            }
            // The first side (the photo box) comes first: top or left.
            const QRect box(a.width() * 60 / 600, a.height() * 80 / 378, a.width() * 110 / 600,
                            a.height() * 150 / 378);
            // The same spot on the second side. The sample box lies 20 card pixels inside the
            // photo box drawn by card(true), so a slightly shifted crop still samples only dark
            // pixels on the front.
            const QRect other
                = join.vertical ? box.translated(0, a.height()) : box.translated(a.width(), 0);
            auto mean = [&](const QRect &r) { return meanGrey(picture, r); };
            // As drawn, the photo box has grey 69 and the same spot on the back averages about
            // 188, so a margin of 50 tells the sides apart in spite of light and noise.
            QVERIFY2(mean(box) + 50 < mean(other),
                     qPrintable(QString("%1 %2").arg(mean(box)).arg(mean(other))));
        }
        // The merge setting, the page's mode and the photo folder outlive this test, so all three
        // are put back for the next one.
        IConfigureService::instance()->set(&ISettings::scannerCertificatesMerge, 0);
        page()->button(1)->click();
        IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
    }

    // Card A joined, then a capture with no card (no border: nothing saved), then card B: B's
    // sides are joined with each other, never with A's held first side; the held sides take no
    // file number of their own, so the two cards are two consecutive numbers.
    void certificateCardsNeverMix()
    {
        const QString folder = pagetest::scenarioFolder("doccamera", "certificate-cards");
        IConfigureService::instance()->set(&ISettings::photoPath, folder + "/");
        IConfigureService::instance()->set(&ISettings::scannerCertificatesMerge, 2);
        const QPolygonF quad = placed(960, 480, 600, 378, 3);
        // Card B is card A mirrored: its photo box lies on the right.
        const QImage aFront = deskScene(card(true), quad, 11),
                     aBack = deskScene(card(false), quad, 12);
        const QImage bFront = deskScene(card(true).mirrored(true, false), quad, 13);
        const QImage bBack = deskScene(card(false).mirrored(true, false), quad, 14);
        // A 600 x 378 card centred at (-3000, -3000) ends near x = -2700, far outside the picture,
        // which leaves a bare desk with the same light and noise.
        const QImage nothing = deskScene(card(true), placed(-3000, -3000, 600, 378, 0), 15);
        QVERIFY(showScene(folder + "/camera", aFront));
        QVERIFY(openOn(cameraKeys("scene=folder\nfolder=" + folder + "/camera\n")));
        QTest::mouseClick(page()->button(2), Qt::LeftButton);
        QVERIFY(waitForBorder());
        auto *item = dynamic_cast<IDoccameraItem *>(page()->board->doccameraItem());
        QVERIFY(item);
        // Shows a scene and waits for the matching border state, so that a capture cannot act on
        // the outline of the scene before.
        auto show = [&](const QImage &scene, bool border) {
            QVERIFY(showScene(folder + "/camera", scene));
            QVERIFY(waitForScene());
            if (border) {
                QVERIFY(waitForBorder());
                return;
            }
            QElapsedTimer clock;
            clock.start();
            // The last outline may still be reported for some frames after the card has gone, so
            // this waits for it to vanish before the capture that expects no page.
            while (!ICamera::instance()->autoEdgeData().isEmpty() && clock.elapsed() < kHangMs)
                pagetest::waitForFrames(1, 1000);
            QVERIFY(ICamera::instance()->autoEdgeData().isEmpty());
        };
        // The pictures' folder (today's, when folders by date are on).
        auto pictures = [](const QString &picture) {
            // Hidden files are listed too, so a held side or temporary file left on disk would
            // show up in the comparison below.
            return QDir(QFileInfo(picture).absolutePath())
                .entryList(QDir::Files | QDir::Hidden, QDir::Name);
        };

        QCOMPARE(capture().notice, int(IImageTansformThread::FirstSideStored));
        QCOMPARE(item->certificateType(), 1);
        show(aBack, true);
        const QString cardA = capture().path;
        QVERIFY(!cardA.isEmpty());
        // Taken before card B is captured, so the comparison at the end shows that A's file was
        // not written again.
        const QByteArray sumA = checksum(cardA);
        QCOMPARE(item->certificateType(), 0);

        show(nothing, false);
        // Measured before the failing capture, while its toast cannot cover the hint yet; this box
        // and pixel count are the reference for the later grab.
        const RedText before = redHint(pagetest::frame()->grab().toImage());
        const QRect hint = before.box;
        QVERIFY(hint.width() > 200);
        QCOMPARE(capture().error, int(IImageTansformThread::NoPage));
        // A failed capture must not count as a first side. If the step moved to 1 here, B's front
        // would be taken as the second side and joined.
        QCOMPARE(page()->certificateStep, 0);
        QCOMPARE(item->certificateType(), 0);
        // The toast keeps clear of the red hint, which stays readable; so does the board's
        // zoom readout of "Reset".
        // What to do about it, not only that nothing came.
        QCOMPARE(pagetest::toast(),
                 QString("No page was found in the picture, so none was saved. Lay the whole "
                         "page inside the picture on a desk it stands out from, or choose the "
                         "whole picture or an area by hand, and capture again."));
        // Brings up the board's readout while the toast is still showing, so that one grab holds
        // both along with the hint.
        page()->leftbar->button(7)->click();
        const QImage shot = pagetest::frame()->grab().toImage();
        pagetest::savePng(shot, folder + "/no-page-toast.png");
        const QWidget *toast = ITimeMsgBox::instance();
        const QWidget *readout = page()->board->toastBox();
        QVERIFY(toast->isVisible() && readout->isVisible());
        // The hint's box is in window pixels, so the readout's corner is mapped to the main window
        // before the rectangles are compared.
        const QRect readoutRect(readout->mapTo(pagetest::frame(), QPoint(0, 0)), readout->size());
        for (const QRect &box : { toast->geometry(), readoutRect }) {
            QVERIFY2(!box.intersects(hint),
                     qPrintable(QString("%1,%2 %3x%4 over the hint %5,%6 %7x%8")
                                    .arg(box.x())
                                    .arg(box.y())
                                    .arg(box.width())
                                    .arg(box.height())
                                    .arg(hint.x())
                                    .arg(hint.y())
                                    .arg(hint.width())
                                    .arg(hint.height())));
        }
        QVERIFY(!readoutRect.intersects(toast->geometry()));
        // Antialiased edges vary with the picture's noise.
        const RedText after = redHint(shot);
        // More than nine tenths of the red must remain: with 1000 pixels before, 901 pass and 900
        // do not.
        QVERIFY2(after.pixels > before.pixels * 9 / 10,
                 qPrintable(QString("%1 of %2").arg(after.pixels).arg(before.pixels)));

        show(bFront, true);
        // Were a side of card A still held, this capture would save a joined picture instead of
        // answering that a first side was stored.
        const Shot held = capture();
        QVERIFY2(held.path.isEmpty(), qPrintable(held.path));
        QCOMPARE(held.notice, int(IImageTansformThread::FirstSideStored));
        show(bBack, true);
        const QString cardB = capture().path;
        QVERIFY(!cardB.isEmpty());

        // Four sides and one failed capture leave exactly two files. The list is sorted by name,
        // so this also checks that A's name comes before B's.
        QCOMPARE(pictures(cardA),
                 QStringList({ QFileInfo(cardA).fileName(), QFileInfo(cardB).fileName() }));
        // Removing all non-digits turns a name such as img0007 into 7; toInt ignores the leading
        // zeros.
        const int numberA
            = QFileInfo(cardA).completeBaseName().remove(QRegularExpression("\\D")).toInt();
        const int numberB
            = QFileInfo(cardB).completeBaseName().remove(QRegularExpression("\\D")).toInt();
        QCOMPARE(numberB, numberA + 1);
        QCOMPARE(checksum(cardA), sumA);
        // B's first side (left half) has its dark photo box on the right, not on the left.
        const QImage joined = QImageReader(cardB).read();
        // The cards were joined with merge 2, side by side, so the left half of the picture is B's
        // first side.
        const int half = joined.width() / 2;
        auto mean = [&](const QRect &r) { return meanGrey(joined, r); };
        const QRect box(half * 60 / 600, joined.height() * 80 / 378, half * 110 / 600,
                        joined.height() * 150 / 378);
        // Reflects box within the left half. With half = 600 the box covers x 60 to 169, and 600 -
        // 169 - 1 = 430 starts a mirror box covering 430 to 539. The -1 is needed because right()
        // is the last column inside.
        const QRect mirrored(half - box.right() - 1, box.top(), box.width(), box.height());
        QVERIFY2(mean(mirrored) + 50 < mean(box),
                 qPrintable(QString("%1 %2").arg(mean(mirrored)).arg(mean(box))));

        IConfigureService::instance()->set(&ISettings::scannerCertificatesMerge, 0);
        QTest::mouseClick(page()->button(1), Qt::LeftButton);
        IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
    }

    // A picture that cannot be written: one box names the file and the reason, no toast claims
    // that nothing was made, and Take Pictures comes back.
    void unwritableFolder()
    {
        const QString folder = pagetest::scenarioFolder("doccamera", "unwritable");
        // The photo path below leads through this plain file, so its folder cannot be created by
        // any user. Taking away write permission would not stop a test run as root.
        QFile blocker(folder + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        IConfigureService::instance()->set(&ISettings::photoPath, folder + "/file/photo/");
        QVERIFY(openOn(cameraKeys()));
        page()->leftbar->button(1)->click();
        QStringList boxes;
        // The box is modal and may run an event loop of its own; the repeating timer still fires
        // there and closes it. Every box closed is recorded, so a second one would show in the
        // list.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&boxes] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                QStringList texts;
                for (const QLabel *label : box->findChildren<QLabel *>())
                    texts << label->text();
                // All label texts of one box go into one entry, so the number of entries is the
                // number of boxes.
                boxes << texts.join('\n');
                box->close();
            }
        });
        closer.start(50);
        pagetest::clearToast();
        QCOMPARE(capture().error, int(IImageTansformThread::NotSaved));
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, kHangMs);
        QVERIFY2(boxes.first().contains("The picture could not be saved.")
                     && boxes.first().contains("photo"),
                 qPrintable(boxes.first()));
        // The toast was cleared before the capture, so a text found here could only come from the
        // failure.
        QCOMPARE(pagetest::toast(), QString());
        QVERIFY(page()->isEnable(4));
        IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
    }

    // A QR code holding markup, commas and quotes: barcode.csv reads back by RFC 4180, the
    // dialog shows the text literally, Copy and Open Directory act; no code writes nothing.
    void barcode()
    {
        const QString folder = pagetest::scenarioFolder("doccamera", "barcode");
        IConfigureService::instance()->set(&ISettings::photoPath, folder + "/photo/");
        IConfigureService::instance()->set(&ISettings::documentPath, folder + "/document/");
        QDir().mkpath(appSettings().documentPath);
        const QString csv = appSettings().documentPath + "barcode.csv";
        // Holds what each format could spoil: tags for a label that renders markup, and a comma
        // and quotes for the CSV file.
        const QString text = "<b>42</b>, \"B\"";

        QVERIFY(openOn(cameraKeys()));
        // Button 5 opens and closes the popup bar, whose button 6 toggles barcode recognition. The
        // same three clicks at the end switch it off again for the tests that follow.
        page()->button(5)->click();
        page()->popupbar->button(6)->click();
        page()->button(5)->click();
        QVERIFY(page()->popupbar->hasBarcodeIdentify());
        page()->leftbar->button(1)->click();
        // Made before the capture, because the recognition result may arrive before or after the
        // saved picture. The later checks therefore accept a signal already counted or wait for
        // one.
        QSignalSpy codes(pipeline(), &IImageTansformThread::sgBarcodeIdentify);
        pagetest::clearToast();
        QVERIFY(!capture().path.isEmpty());
        QVERIFY(codes.count() == 1 || codes.wait(kHangMs));
        QCoreApplication::processEvents();
        QCOMPARE(pagetest::toast(), QString("Barcode recognition failed..."));
        QVERIFY(!QFile::exists(csv));

        // A page 640 high and about 453 wide, the A4 ratio of the 700 x 990 drawing, turned by -3
        // degrees. The keystone of 0.04 shortens the top edge to about 434.
        const QPolygonF quad = placed(960, 500, 640 / 1.414, 640, -3, 0.04);
        QVERIFY(showScene(folder + "/camera", deskScene(qrPage(text), quad, 3)));
        QVERIFY(openOn(cameraKeys("scene=folder\nfolder=" + folder + "/camera\n")));
        QStringList paths;
        UrlCatcher catcher;
        // Until it is unset, file URLs go to the catcher and open no file manager. The catcher is
        // local to this test, so the handler has to be removed before it ends.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        for (const QString &answer : { QString("Copy to clipboard"), QString("Open Directory") }) {
            QString shown;
            Qt::TextFormat format = Qt::AutoText;
            // Arranged before the capture that brings up the dialog. The answer writes to locals
            // of this pass, and the two waits below hold the pass until it has run and the dialog
            // has closed.
            pagetest::answerModal(
                [&](QWidget *dialog) {
                    auto *frame = qobject_cast<IBarcodeFrame *>(dialog);
                    QVERIFY(frame);
                    // What the dialog shows, read as plain text: markup would have lost its tags.
                    const auto *view = dialog->findChild<QTextEdit *>();
                    QVERIFY(view && view->isVisible());
                    shown = view->toPlainText();
                    // The text alone would not prove this: under AutoText a label guesses its
                    // format and could render the tags.
                    format = frame->resultLabel->textFormat();
                    pagetest::savePng(frame->grab().toImage(),
                                      pagetest::galleryFolder() + "/doccamera-barcode.png");
                    buttonWithText(dialog, answer)->click();
                },
                60000);
            // Forgets the signals of the pass before, so that a count of 1 below means this
            // picture's code.
            codes.clear();
            const Shot shot = capture();
            QVERIFY(!shot.path.isEmpty());
            QVERIFY(codes.count() == 1 || codes.wait(kHangMs));
            QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kHangMs);
            QTRY_VERIFY_WITH_TIMEOUT(!pagetest::modalDialog(), kHangMs);
            QCOMPARE(shown, text);
            QCOMPARE(format, Qt::PlainText);
            paths << shot.path;
        }
        QCOMPARE(QApplication::clipboard()->text(), text);
        // Exactly one URL in two passes shows that copying opens nothing and that Open Directory
        // names the document folder, not the picture's.
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl::fromLocalFile(appSettings().documentPath) });
        QDesktopServices::unsetUrlHandler("file");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Both captures must add a row of their own, in order, each with the text and the path of
        // its picture; the second may not overwrite the first.
        QCOMPARE(readCsv(QString::fromUtf8(file.readAll())),
                 (QList<QStringList> { { text, paths[0] }, { text, paths[1] } }));

        page()->button(5)->click();
        page()->popupbar->button(6)->click();
        page()->button(5)->click();
        IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
        IConfigureService::instance()->set(&ISettings::documentPath,
                                           pagetest::documentFolder() + '/');
    }

    // Three shots a second apart; one NoImage amid them gives its number back and the series
    // goes on; the end dialog offers the composite PDF, which lands in the strip.
    void continuousShooting()
    {
        const QString folder = pagetest::scenarioFolder("doccamera", "series");
        IConfigureService::instance()->set(&ISettings::photoPath, folder + "/");
        QVERIFY(openOn(cameraKeys()));
        page()->leftbar->button(3)->click();
        const QRect area(600, 250, 500, 400);
        page()->board->setDoccameraArea(area);
        // The first picture clears the area (the next shot fails), the failure restores it.
        QSignalSpy saved(pipeline(), &IImageTansformThread::sgDoccameraImage);
        QSignalSpy failed(pipeline(), &IImageTansformThread::sgError);
        QMetaObject::Connection clear
            = connect(pipeline(), &IImageTansformThread::sgDoccameraImage, this, [&] {
                  if (saved.count() == 1 && failed.isEmpty())
                      page()->ResetBoard();
              });
        QMetaObject::Connection restore = connect(pipeline(), &IImageTansformThread::sgError, this,
                                                  [&] { page()->board->setDoccameraArea(area); });
        QString count;
        // Arranged before the click on button 6, as the click opens the settings dialog that this
        // answers.
        answerSettings(3, 1);
        pagetest::clearToast();
        page()->button(6)->click();
        QVERIFY(page()->viewImglist->isTimerTakephoto());
        QCOMPARE(pagetest::toast(), QString("You are in continuous shooting mode"));
        pagetest::answerModal(
            [&](QWidget *dialog) {
                auto *end = qobject_cast<IContinuousCameraFrame *>(dialog);
                QVERIFY(end);
                // The end dialog names the number of pictures taken; count stays empty unless one
                // of its labels reads exactly 3.
                for (QLabel *label : end->findChildren<QLabel *>())
                    if (label->text() == "3")
                        count = label->text();
                end->composite(); // closes it
            },
            60000);
        // During a series Take Pictures gives way to button 10, which ends it, and the mode
        // buttons are locked.
        QVERIFY(page()->button(4)->isHidden() && !page()->button(10)->isHidden());
        QVERIFY(!page()->button(1)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 1, kHangMs);
        pagetest::savePng(pagetest::frame()->grab().toImage(),
                          pagetest::galleryFolder() + "/doccamera-series.png");
        QTRY_COMPARE_WITH_TIMEOUT(count, QString("3"), kHangMs);
        // Both lambdas refer to locals of this test but hang on the test object, which lives
        // longer, so they must be disconnected before the function returns.
        disconnect(clear);
        disconnect(restore);
        // The failed shot does not use up one of the three: the series makes four attempts to get
        // its three pictures.
        QCOMPARE(saved.count(), 3);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toInt(), int(IImageTansformThread::NoImage));
        QStringList names;
        for (const auto &s : saved)
            names << QFileInfo(s.at(1).toString()).fileName();
        // Had the failed shot kept its number, the names would run 0001, 0003, 0004.
        QCOMPARE(names, QStringList({ "img0001.jpg", "img0002.jpg", "img0003.jpg" }));
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(), QString("PDF file saved successfully!"),
                                  kHangMs);
        const QStringList strip = page()->viewImglist->getAllPath(false, false);
        // The strip also lists the pictures themselves, so the PDF is picked out by its suffix.
        const QStringList pdfs = strip.filter(QRegularExpression("\\.pdf$"));
        QCOMPARE(pdfs.size(), 1);
        QProcess info;
        // An outside tool counts the pages, so the check does not lean on the program's own
        // reading of its PDF.
        info.start("pdfinfo", { pdfs.first() });
        QVERIFY(info.waitForFinished(300000));
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages:\\s+3\\n")));
        QVERIFY(!page()->viewImglist->isTimerTakephoto());
        QVERIFY(!page()->button(4)->isHidden() && page()->button(10)->isHidden());
        QVERIFY(page()->button(1)->isEnabled());
        page()->leftbar->button(1)->click();
        IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
    }

    // Screen recording through the strip's recorder: started, refused (Stop restores the
    // buttons, no dialog), ended (the dialog with the duration).
    void screenRecording()
    {
        QVERIFY(openOn(cameraKeys()));
        ITimerWidget *panel = page()->viewImglist->timerWidget();
        panel->setDriver(std::make_unique<FakeRecorder>(panel, false));
        page()->button(7)->click();
        QVERIFY(!page()->viewImglist->isVideoRecod());
        // Buttons 4 to 7 are the idle set and 8 to 10 the recording set. After a refused start the
        // page has to show the idle set unchanged.
        for (int id : { 4, 5, 6, 7 })
            QVERIFY(!page()->button(id)->isHidden());
        for (int id : { 8, 9, 10 })
            QVERIFY(page()->button(id)->isHidden());
        QVERIFY(page()->isEnabled());

        // Replaces the refusing recorder with one that starts; the panel takes ownership of it.
        panel->setDriver(std::make_unique<FakeRecorder>(panel, true));
        pagetest::clearToast();
        page()->button(7)->click();
        QVERIFY(page()->viewImglist->isVideoRecod());
        QCOMPARE(pagetest::toast(), QString("You are in screen recording mode"));
        QVERIFY(page()->button(4)->isHidden() && !page()->button(10)->isHidden()
                && !page()->button(8)->isHidden());
        // Buttons 8 and 9 take turns: a click on 8 hides it and shows 9, and a click on 9 goes on
        // with the recording before it is stopped.
        page()->button(8)->click();
        QVERIFY(page()->button(8)->isHidden() && !page()->button(9)->isHidden());
        page()->button(9)->click();
        bool ended = false;
        // Has to be in place before button 10 is clicked, since the recorder reports its end from
        // the event loop soon after and the dialog follows.
        pagetest::answerModal(
            [&](QWidget *dialog) {
                // Compared by class name, which needs no declaration of the dialog's class here.
                ended = dialog->inherits("IRecordVideoFrame");
                static_cast<QDialog *>(dialog)->accept();
            },
            kHangMs);
        page()->button(10)->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended, kHangMs);
        QVERIFY(!page()->button(4)->isHidden() && page()->button(10)->isHidden());
        // The panel belongs to the shared page, so the fake is replaced by the default driver
        // again.
        panel->setDriver(ITimerWidget::defaultDriver(pagetest::app()));
    }

    // A recording that stops on its own (its file could not be written): the page leaves
    // recording mode at once, and the dialog says why, for how long, and where the saved part
    // is; Stop has nothing left to do.
    void recordingStopsOnItsOwn()
    {
        QVERIFY(openOn(cameraKeys()));
        ITimerWidget *panel = page()->viewImglist->timerWidget();
        auto owned = std::make_unique<FakeRecorder>(panel, true);
        // Kept before ownership moves to the panel, so that the failure can be set later. It is
        // valid only until the next setDriver.
        FakeRecorder *recorder = owned.get();
        panel->setDriver(std::move(owned));
        page()->button(7)->click();
        QVERIFY(page()->viewImglist->isVideoRecod());
        QTemporaryDir dir;
        const QString path = dir.filePath("20261214100000.mp4");
        QFile part(path);
        QVERIFY(part.open(QIODevice::WriteOnly));
        // Gives the saved part real content, so that the path in the dialog names a file that
        // exists and is not empty.
        part.write(QByteArray(4096, 'v'));
        part.close();
        // Set before the panel is told of the failure, as the dialog is expected to show both the
        // kind of failure and the system's text.
        recorder->result = RecordResult::WriteFailed;
        recorder->error = "No space left on device";
        // Four ticks called by hand stand for four seconds, which the dialog must show as 00:04,
        // without four seconds of waiting.
        for (int i = 0; i < 4; ++i)
            panel->slTick();
        QStringList texts;
        bool shown = false;
        pagetest::answerModal(
            [&](QWidget *dialog) {
                shown = dialog->inherits("IRecordVideoFrame");
                for (QLabel *label : dialog->findChildren<QLabel *>())
                    texts << label->text();
                static_cast<QDialog *>(dialog)->accept();
            },
            kHangMs);
        // Calls the slot directly, as if the recorder had ended by itself; button 10 is never
        // clicked in this test.
        panel->slRecordFailed(path);
        QTRY_VERIFY_WITH_TIMEOUT(shown, kHangMs);
        const QString all = texts.join('\n');
        QVERIFY2(all.contains("00:04"), qPrintable(all));
        QVERIFY2(all.contains("could not be written"), qPrintable(all));
        QVERIFY2(all.contains("No space left on device"), qPrintable(all));
        QVERIFY2(all.contains(QDir::toNativeSeparators(path)), qPrintable(all));
        QVERIFY(!page()->viewImglist->isVideoRecod());
        // The panel must be both hidden and inactive, else its clock would run on for a recording
        // that has ended.
        QVERIFY(panel->isHidden() && !panel->isActive());
        QVERIFY(!page()->button(4)->isHidden() && page()->button(10)->isHidden());
        panel->setDriver(ITimerWidget::defaultDriver(pagetest::app()));
    }

    // The camera goes amid continuous shooting: end dialog, toast, page disabled, every file
    // whole and none left half-written; back on replug with the capture mode applied again.
    void unplugAmidSeries()
    {
        const QString folder = pagetest::scenarioFolder("doccamera", "unplug");
        IConfigureService::instance()->set(&ISettings::photoPath, folder + "/");
        QVERIFY(openOn(cameraKeys()));
        page()->leftbar->button(3)->click();
        // With the area set by hand the shots need no page in the picture, so the series cannot
        // fail for lack of a border.
        page()->board->setDoccameraArea(QRect(500, 200, 600, 500));
        QSignalSpy saved(pipeline(), &IImageTansformThread::sgDoccameraImage);
        // Ten shots a second apart leave the series well short of its end when the camera is
        // pulled after the second picture.
        answerSettings(10, 1);
        page()->button(6)->click();
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 2, kHangMs);
        bool ended = false;
        // Arranged before the unplug that makes the end dialog appear; accepting it lets the page
        // finish leaving the series.
        pagetest::answerModal(
            [&](QWidget *dialog) {
                ended = qobject_cast<IContinuousCameraFrame *>(dialog) != nullptr;
                static_cast<QDialog *>(dialog)->accept();
            },
            kHangMs);
        pagetest::clearToast();
        pagetest::unplug(pagetest::kDefaultGroup);
        QTRY_VERIFY_WITH_TIMEOUT(ended, kHangMs);
        QCOMPARE(pagetest::toast(),
                 QString("No device found, please verify the connection of the device..."));
        QVERIFY(!page()->isEnabled());
        QVERIFY(!page()->viewImglist->isTimerTakephoto());
        QVERIFY(!ICamera::instance()->isRuning());
        // Shots already handed to the pipeline are still being written after the camera has gone.
        // Listing the files earlier could catch one halfway.
        QTRY_COMPARE_WITH_TIMEOUT(pipeline()->pendingCaptureJobs(), 0, kHangMs);
        const QStringList files = filesUnder(folder);
        // A lower bound only, as a shot under way at the unplug may still be saved.
        QVERIFY(files.size() >= 2);
        for (const QString &file : files) {
            // A name with a leading dot marks a temporary file that was never renamed to its final
            // name.
            QVERIFY2(!QFileInfo(file).fileName().startsWith('.'), qPrintable(file));
            QImageReader reader(file);
            // UnknownError is the value error() holds when the reader has set no error, so
            // together with a non-null picture it means a clean decode.
            QVERIFY2(!reader.read().isNull() && reader.error() == QImageReader::UnknownError,
                     qPrintable(file));
        }

        pagetest::plug(pagetest::kDefaultGroup, cameraKeys());
        QTRY_VERIFY_WITH_TIMEOUT(page()->isEnabled(), kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(ICamera::instance()->isRuning(), kHangMs);
        // The left bar's mode is waited for, because it may be applied a little after the camera
        // runs; the board and the mode buttons must then agree with it.
        QTRY_COMPARE_WITH_TIMEOUT(page()->leftbar->doccameraMode(), 0, kHangMs);
        QCOMPARE(page()->board->doccameraMode(), 1);
        QCOMPARE(page()->modeGroup.checkedId(), 1);
        IConfigureService::instance()->set(&ISettings::photoPath, pagetest::photoFolder() + '/');
    }

    // Leaves the camera page once, after the last test, whichever of them failed.
    void cleanupTestCase() { pagetest::switchPage(IBaseFrame::DOCUMENT); }
};

// The moc output included below serves both Q_OBJECT classes of this .cpp, UrlCatcher and the test
// itself.
PAGETEST_MAIN(TestDoccameraCapture)

#include "tst_doccameracapture.moc"
