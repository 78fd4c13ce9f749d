// Printing of the Document page: flattenPaths, the page drawing into real PDF printers (page
// count, layout measured on pages rendered by pdftoppm, 300 dpi pictures by pdfimages, every
// page of multi-page TIFFs in order, events every 20 pictures) and the "Batch Print" dialog around
// the preview. No system CUPS is reached: CUPS_SERVER points at a socket nobody serves.

#include "../../pipeline/hostilepictures.h"
#include "../../pipeline/tiffpagestest.h"
#include "../../testtime.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentprint.h"
#include "customui/document/iprintpreviewdialog.h"
#include "kit/icustomwidget.h"
#include "outputtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace outputtest;

Q_DECLARE_METATYPE(tiffpagestest::Page)

namespace {

// Receives the events the page drawing's progress posts; notes how far the run was.
struct EventProbe : QObject
{
    int current = 0;
    bool running = false;
    QList<int> seen;
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (running && (seen.isEmpty() || seen.last() != current))
            seen << current;
        return true;
    }
};

// Bounding box of the pixels darker than near-white on a rendered page.
QRect inkBox(const QImage &page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int left = grey.width(), top = grey.height(), right = -1, bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] < 250) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

class TestDocPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTemporaryHome(m_home);
        qputenv("CUPS_SERVER", m_home.filePath("no-cups.sock").toUtf8());
        IGSQUARERATE = 1.0;
        m_portrait = writeScene(m_home.filePath("portrait.jpg"), 300, 400, 3, 2);
        m_landscape = writeScene(m_home.filePath("landscape.jpg"), 480, 270, 4, 2);
        m_small = writeScene(m_home.filePath("small.jpg"), 40, 60, 5);
        m_unreadable = m_home.filePath("notes.jpg");
        QFile text(m_unreadable);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture\n");
        m_truncated = hostile::truncatedJpeg(m_home.filePath("cut.jpg"));
    }

    void flattenPaths_data()
    {
        QTest::addColumn<QList<QStringList>>("entries");
        QTest::addColumn<QStringList>("paths");
        // clang-format off
        QTest::newRow("single and pair")   << QList<QStringList>{{"a.jpg", ""}, {"b-l.jpg", "b-r.jpg"}}
                                           << QStringList{"a.jpg", "b-l.jpg", "b-r.jpg"};
        QTest::newRow("second only")       << QList<QStringList>{{"", "c-r.jpg"}}
                                           << QStringList{"c-r.jpg"};
        QTest::newRow("duplicates stay")   << QList<QStringList>{{"a.jpg"}, {"a.jpg", "a.jpg"}}
                                           << QStringList{"a.jpg", "a.jpg", "a.jpg"};
        QTest::newRow("empty entries")     << QList<QStringList>{{}, {"", ""}}
                                           << QStringList{};
        QTest::newRow("nothing")           << QList<QStringList>{} << QStringList{};
        // clang-format on
    }

    void flattenPaths()
    {
        QFETCH(QList<QStringList>, entries);
        QFETCH(QStringList, paths);
        QCOMPARE(IDocument::flattenPaths(entries), paths);
    }

    // One picture a page, fitted into the printable area and centred; an unreadable picture
    // or a JPEG cut short leaves its page blank. Measured on the pages as pdftoppm renders them at
    // 36 dpi.
    void pagesIntoPdf()
    {
        const QString pdf = outputPath("print-layout.pdf");
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paintPrintPages(&printer, { m_portrait, m_landscape, m_small, m_unreadable, m_truncated });
        QVERIFY(run("pdfinfo", { pdf }).contains(QRegularExpression("Pages:\\s+5\\n")));

        const QString prefix = m_home.filePath("layout");
        int code = 0;
        run("pdftoppm", { "-r", "36", "-png", pdf, prefix }, &code);
        QCOMPARE(code, 0);
        const QRectF paint = printer.pageLayout().paintRect(QPageLayout::Point);
        const QRectF area(paint.topLeft() * 0.5, paint.size() * 0.5); // points at 36 dpi
        auto page = [&](int n) { return QImage(QString("%1-%2.png").arg(prefix).arg(n)); };
        for (int n = 1; n <= 5; ++n)
            QVERIFY2(!page(n).isNull(), qPrintable(QString("page %1 not rendered").arg(n)));
        // The landscape picture: as wide as the printable area, centred vertically.
        const QRect wide = inkBox(page(2));
        QVERIFY2(qAbs(wide.left() - area.left()) <= 2 && qAbs(wide.right() + 1 - area.right()) <= 2,
                 qPrintable(QString("ink %1..%2, area %3..%4")
                                .arg(wide.left())
                                .arg(wide.right())
                                .arg(area.left())
                                .arg(area.right())));
        QVERIFY(qAbs(wide.center().y() - area.center().y()) <= 2);
        QVERIFY(wide.height() < area.height() * 0.7);
        // The small picture is enlarged to the printable height, centred horizontally.
        const QRect small = inkBox(page(3));
        QVERIFY2(qAbs(small.height() - area.height()) <= 3,
                 qPrintable(QString("ink %1, area %2").arg(small.height()).arg(area.height())));
        QVERIFY(qAbs(small.center().x() - area.center().x()) <= 2);
        // The portrait picture fills its page the same way; the unreadable one leaves it blank.
        QVERIFY(qAbs(inkBox(page(1)).center().x() - area.center().x()) <= 2);
        QVERIFY(inkBox(page(4)).isNull());
        QVERIFY(inkBox(page(5)).isNull());
    }

    // Real output decodes the pictures at up to 300 dpi of their rectangle (not 96).
    void printQuality()
    {
        const QString big = writeScene(m_home.filePath("big.jpg"), 750, 1000, 6, 4);
        const QString pdf = outputPath("print-quality.pdf");
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paintPrintPages(&printer, { big });
        const QStringList lines
            = run("pdfimages", { "-list", pdf }).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
        const QStringList row = lines.at(2).split(' ', Qt::SkipEmptyParts);
        QVERIFY(row.size() > 13);
        QVERIFY2(row.at(12).toInt() >= 280 && row.at(13).toInt() >= 280, qPrintable(lines.at(2)));
        QVERIFY(row.at(3).toInt() < 3000); // not the whole picture either
    }

    // Every page of a multi-page TIFF is printed, in order, whatever its compression: two TIFFs
    // of a kind around a JPEG give a page each, counted by qpdf; pdfimages gives each page's
    // picture, whose size tells its file and whose scene its page.
    void multiPageTiffsPrintEveryPageInOrder_data()
    {
        QTest::addColumn<tiffpagestest::Page>("kind");
        QTest::newRow("LZW") << tiffpagestest::Page::RgbLzw;
        QTest::newRow("JPEG") << tiffpagestest::Page::GreyJpeg;
        QTest::newRow("deflate") << tiffpagestest::Page::RgbaDeflate;
    }

    void multiPageTiffsPrintEveryPageInOrder()
    {
        QFETCH(tiffpagestest::Page, kind);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString dir = m_home.filePath("tiffprint-" + tag);
        QVERIFY(QDir().mkpath(dir));
        struct Source
        {
            QString path;
            QSize size;
            int pages; // 0: the JPEG
        };
        const QList<Source> sources = {
            { dir + "/three.tif", QSize(240, 160), 3 },
            { m_small, QSize(40, 60), 0 },
            { dir + "/four.tif", QSize(320, 200), 4 },
        };
        QStringList files;
        QList<QPair<QSize, int>> expected; // each page's picture size and page (from 0)
        for (const Source &source : sources) {
            if (source.pages > 0)
                QVERIFY(tiffpagestest::writeTiff(source.path,
                                                 tiffpagestest::repeated(source.pages, kind),
                                                 source.size.width(), source.size.height()));
            files << source.path;
            for (int p = 0; p < qMax(1, source.pages); ++p)
                expected << qMakePair(source.size, p);
        }
        const QString pdf = outputPath("print-tiff-" + tag + ".pdf");
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paintPrintPages(&printer, files);
        int code = -1;
        const QString check = run("qpdf", { "--check", pdf }, &code);
        QVERIFY2(code == 0, qPrintable(check));
        QCOMPARE(run("qpdf", { "--show-npages", pdf }).trimmed().toInt(), expected.size());

        // page num type width height ...: one picture a page.
        const QStringList lines
            = run("pdfimages", { "-list", pdf }).split('\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(lines.size(), expected.size());
        const QString prefix = dir + "/page";
        run("pdfimages", { "-png", pdf, prefix }, &code);
        QCOMPARE(code, 0);
        for (int i = 0; i < expected.size(); ++i) {
            const QStringList row = lines.at(i).split(' ', Qt::SkipEmptyParts);
            QVERIFY(row.size() > 4);
            const QSize size = expected.at(i).first;
            QCOMPARE(row.at(0).toInt(), i + 1);
            QCOMPARE(QSize(row.at(3).toInt(), row.at(4).toInt()), size);
            if (size == sources.at(1).size)
                continue; // the JPEG
            // The scene it shows is its own page's, of all the pages of its file.
            const cv::Mat printed = cv::imread(
                QString("%1-%2.png").arg(prefix).arg(i, 3, 10, QChar('0')).toStdString(),
                cv::IMREAD_GRAYSCALE);
            QVERIFY(!printed.empty());
            int closest = -1;
            double best = 0;
            for (int p = 0; p < 4; ++p) {
                cv::Mat scene;
                cv::cvtColor(tiffpagestest::pageScene(size.width(), size.height(), p), scene,
                             cv::COLOR_BGR2GRAY);
                const double difference = cv::norm(printed, scene, cv::NORM_L1);
                if (closest < 0 || difference < best) {
                    closest = p;
                    best = difference;
                }
            }
            QVERIFY2(closest == expected.at(i).second,
                     qPrintable(QString("page %1 shows page %2 of its file, not %3")
                                    .arg(i + 1)
                                    .arg(closest + 1)
                                    .arg(expected.at(i).second + 1)));
        }
    }

    // Pending events are processed after the pictures 20 and 40 (from 0) of 45.
    void eventsEveryTwenty()
    {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_home.filePath("fortyfive.pdf"));
        EventProbe probe;
        probe.running = true;
        QStringList pictures;
        for (int i = 0; i < 45; ++i)
            pictures << m_small;
        paintPrintPages(&printer, pictures, [&](int n, int total) {
            QCOMPARE(total, 45);
            probe.current = n;
            QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        });
        probe.running = false;
        QCoreApplication::sendPostedEvents(&probe);
        QCOMPARE(probe.seen, QList<int>({ 21, 41 }));
        QVERIFY(!appState().systemModalDialog);
    }

    // The "Batch Print" dialog: the preview holds a page per picture, sgDone comes before the
    // base's done, and the dialog closes and goes. A real print from the preview shows its
    // progress and writes every page.
    void batchPrintDialog()
    {
        IDocument page(IBaseFrame::DOCUMENT, nullptr);
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QPointer<QDialog> wrapper;
        QStringList order;
        QStringList statuses;
        const QString pdf = outputPath("batch-print.pdf");
        QFile::remove(pdf);
        bool ran = false;
        QTimer::singleShot(0, &page, [&] {
            ran = true;
            wrapper = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(wrapper);
            QCOMPARE(wrapper->objectName(), QStringLiteral("batchPrint"));
            auto *preview = wrapper->findChild<IPrintPreviewDialog *>();
            auto *widget = wrapper->findChild<QPrintPreviewWidget *>();
            QVERIFY(preview && widget);
            QTRY_COMPARE_WITH_TIMEOUT(widget->pageCount(), 3, kHangMs);
            widget->setLandscapeOrientation();
            QTRY_COMPARE_WITH_TIMEOUT(widget->pageCount(), 3, kHangMs);
            widget->setPortraitOrientation();

            auto *status = wrapper->findChild<QLabel *>("printStatus");
            QVERIFY(status);
            connect(widget, &QPrintPreviewWidget::paintRequested, status,
                    [&, status] { statuses << status->text(); });
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(pdf);
            widget->print();
            QVERIFY(status->isHidden());
            QCOMPARE(status->text(), QStringLiteral("Printing 3 of 3"));

            connect(preview, &IPrintPreviewDialog::sgDone, this, [&, preview](int r) {
                order << QString("sgDone %1 result %2 hidden %3")
                             .arg(r)
                             .arg(preview->result())
                             .arg(preview->isHidden());
            });
            connect(preview, &QDialog::finished, this, [&, preview](int r) {
                order << QString("finished %1 result %2 hidden %3")
                             .arg(r)
                             .arg(preview->result())
                             .arg(preview->isHidden());
            });
            preview->done(7);
        });
        page.doPrintView({ m_portrait, m_landscape, m_small });
        QVERIFY(ran);
        QCOMPARE(order,
                 QStringList({ "sgDone 7 result 0 hidden 0", "finished 7 result 7 hidden 1" }));
        QVERIFY(wrapper);
        QVERIFY(!wrapper->isVisible());
        QCOMPARE(wrapper->result(), int(QDialog::Accepted));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!wrapper);
        QVERIFY(run("pdfinfo", { pdf }).contains(QRegularExpression("Pages:\\s+3\\n")));
        QVERIFY(!appState().systemModalDialog);

        page.doPrintView({}); // nothing to print: no dialog
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    QTemporaryDir m_home;
    QString m_portrait, m_landscape, m_small, m_unreadable, m_truncated;
};

QTEST_MAIN(TestDocPrint)
#include "tst_docprint.moc"
