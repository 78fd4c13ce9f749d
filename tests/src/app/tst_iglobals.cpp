/*
 * Tests the shared interface helpers: screen scale rates, fonts and accent colours, styled
 * widgets, numbered names, picture loading and the guarded removal of cache folders. The rates are
 * global variables that the first test fills through the scaling function and later ones set by
 * hand, so a test that depends on a rate assigns it first. Widgets are checked by painting them
 * into an image and reading single pixels, without showing a window. The folder test builds its
 * files anew for each row, under a temporary home and a sandbox.
 */
#include "../testhome.h"
#include "kit/iglobals_ui.h"
#include "service/iconfigureservice.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

class TestIGlobals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useTemporaryHome(m_home); }

    void scaleFactors_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("widthRate");
        QTest::addColumn<double>("heightRate");
        QTest::addColumn<double>("squareRate");
        // clang-format off
        QTest::newRow("1920x1080") << 1920 << 1080 << 1.0     << 1.0     << 1.0;
        // 1440 / 1920 = 0.75 and 900 / 1080 = 0.83333, while the square rate stays at 1.
        QTest::newRow("1440x900")  << 1440 << 900  << 0.75    << 0.83333 << 1.0;
        QTest::newRow("2560x1440") << 2560 << 1440 << 1.33333 << 1.33333 << 1.0;
        QTest::newRow("1280x800")  << 1280 << 800  << 0.66667 << 0.74074 << 1.0;
        // The narrowest width that still has separate rates: 1200 / 1920 = 0.625.
        QTest::newRow("1200x800")  << 1200 << 800  << 0.625   << 0.74074 << 1.0;
        // Below 1200 all three rates are the width divided by 1200, here 1199 / 1200 = 0.99917;
        // the height no longer counts.
        QTest::newRow("1199x800")  << 1199 << 800  << 0.99917 << 0.99917 << 0.99917;
        QTest::newRow("1024x768")  << 1024 << 768  << 0.85333 << 0.85333 << 0.85333;
        // Twice as wide as 2560x1440 at the same height, and the square rate is now the height
        // rate, 1440 / 1080 = 1.33333, instead of 1.
        QTest::newRow("5120x1440") << 5120 << 1440 << 2.66667 << 1.33333 << 1.33333;
        QTest::newRow("3840x1080") << 3840 << 1080 << 2.0     << 1.0     << 1.0;
        // clang-format on
    }
    void scaleFactors()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, widthRate);
        QFETCH(double, heightRate);
        QFETCH(double, squareRate);
        computeScreenScaleFactors(width, height);
        // The table is rounded to five decimals, which is off by at most half of this tolerance.
        QVERIFY2(qAbs(IGWIDTHRATE - widthRate) < 1e-5, qPrintable(QString::number(IGWIDTHRATE)));
        QVERIFY2(qAbs(IGHEIGHTRATE - heightRate) < 1e-5, qPrintable(QString::number(IGHEIGHTRATE)));
        QVERIFY2(qAbs(IGSQUARERATE - squareRate) < 1e-5, qPrintable(QString::number(IGSQUARERATE)));
    }

    void fontsAndColours_data()
    {
        QTest::addColumn<QString>("langid");
        QTest::addColumn<double>("square");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<QColor>("accent");
        const QColor orange(246, 170, 0), red(255, 52, 56);
        // clang-format off
        QTest::newRow("chinese 72dpi")    << "2052"  << 1.0     << 72 << "PingFang SC" << 16 << orange;
        // A size of 12 gives 12 * 96 / 72 = 16 points at 72 dpi and 12 points at 96 dpi.
        QTest::newRow("english 72dpi")    << "1033"  << 1.0     << 72 << "Arial"       << 16 << red;
        QTest::newRow("chinese 96dpi")    << "2052"  << 1.0     << 96 << "PingFang SC" << 12 << orange;
        QTest::newRow("english 96dpi")    << "1033"  << 1.0     << 96 << "Arial"       << 12 << red;
        // 16 * 0.85333 = 13.65, cut to 13, not rounded to 14.
        QTest::newRow("narrow screen")    << "1033"  << 0.85333 << 72 << "Arial"       << 13 << red;
        // The id is compared as a whole, so a trailing blank makes it a language other than
        // Chinese.
        QTest::newRow("2052 and a blank") << "2052 " << 1.0     << 96 << "Arial"       << 12 << red;
        QTest::newRow("empty id")         << ""      << 1.0     << 96 << "Arial"       << 12 << red;
        // clang-format on
    }
    void fontsAndColours()
    {
        QFETCH(QString, langid);
        QFETCH(double, square);
        QFETCH(int, dpi);
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(QColor, accent);
        // The family and the accent colour follow the stored language id, so it is set before they
        // are asked for.
        IConfigureService::instance()->set(&ISettings::langId, langid);
        IGSQUARERATE = square;
        QCOMPARE(uiPointSize(12, dpi), points);
        const QFont font = uiFont(12, QFont::Normal);
        // family() gives the name asked for, not the font found, so the font need not be
        // installed.
        QCOMPARE(font.family(), family);
        QCOMPARE(font.weight(), int(QFont::Normal));
        QCOMPARE(accentColor(), accent);
    }

    // The kit's styled widgets as they paint on a white window: a bar's chunk and groove, a
    // line's colour, an edit's border, background and text colour,
    // and a font fragment's family, size and colour as rich text reads it.
    void styledWidgets()
    {
        IGSQUARERATE = 1.0;
        QWidget parent;
        QProgressBar *bar = createProgressBar(Qt::Horizontal, 7, Qt::red, Qt::black, &parent);
        QCOMPARE(bar->parent(), &parent);
        QCOMPARE(bar->maximumHeight(), 7);
        // Without this the percentage text could cover the pixels read below.
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(50);
        bar->resize(200, bar->maximumHeight());
        const QImage barPicture = onWhite(bar);
        // Half of 200 pixels is filled, so x = 50 lies in the chunk and x = 150 in the groove; y =
        // 3 is the middle of the 7 rows.
        QCOMPARE(barPicture.pixelColor(50, 3), QColor(Qt::red));
        QCOMPARE(barPicture.pixelColor(150, 3), QColor(Qt::black));

        QWidget *line = createSeparatorLine(2, QColor(10, 120, 200), &parent);
        QCOMPARE(line->height(), 2);
        line->resize(40, line->height());
        QCOMPARE(onWhite(line).pixelColor(20, 1), QColor(10, 120, 200));

        // A rate other than 1, at which the border must still cover the top row of pixels.
        IGSQUARERATE = 1.5;
        QLineEdit *edit = createLineEdit("x", Qt::white, Qt::gray, Qt::black, &parent);
        edit->resize(120, 30);
        // Style sheet colours reach the palette when the widget is polished, which otherwise waits
        // until it is shown.
        edit->ensurePolished();
        QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::white));
        const QImage editPicture = onWhite(edit);
        // Read on the top edge for the border, then well to the right of the single letter for the
        // background.
        QCOMPARE(editPicture.pixelColor(60, 0), QColor(Qt::gray));
        QCOMPARE(editPicture.pixelColor(100, 15), QColor(Qt::black));

        QTextDocument fragment;
        fragment.setHtml(fontHtml("hi", QFont("Arial", 14), Qt::red));
        QCOMPARE(fragment.toPlainText(), QString("hi"));
        QTextCursor cursor(&fragment);
        // charFormat() describes the character before the cursor, so position 1 reads the "h".
        cursor.setPosition(1);
        const QTextCharFormat format = cursor.charFormat();
        QCOMPARE(format.fontFamily(), QString("Arial"));
        // The font was made with 14 points, yet the fragment carries the same number as pixels.
        QCOMPARE(format.font().pixelSize(), 14);
        QCOMPARE(format.foreground().color(), QColor(Qt::red));
    }

    void numberedName_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("padded") << 7 << 4 << "img0007";
        // The width is a minimum: a longer number is never cut.
        QTest::newRow("wider than width") << 12345 << 4 << "img12345";
        QTest::newRow("exact") << 1234 << 4 << "img1234";
    }
    void numberedName()
    {
        QFETCH(int, number);
        QFETCH(int, width);
        QFETCH(QString, name);
        QCOMPARE(::numberedName("img", number, width), name);
    }

    void loadPictures()
    {
        // A JPEG photo saved under a ".png" name: the format comes from the content.
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        // A new QImage holds undefined pixels, so the whole area is painted first.
        painter.fillRect(photo.rect(), QColor(230, 225, 210));
        painter.setPen(QPen(Qt::black, 20));
        painter.drawText(photo.rect(), Qt::AlignCenter, "page");
        painter.end();
        const QString path = m_home.filePath("photo.png");
        // The format given here wins over the file's suffix.
        QVERIFY(photo.save(path, "JPEG", 80));

        QCOMPARE(loadLocalImage(path).size(), QSize(4000, 3000));
        // Fitted into the box with its proportions kept: 200 / 4000 = 0.05, and 3000 * 0.05 = 150.
        QCOMPARE(loadLocalImage(path, QSize(200, 200)).size(), QSize(200, 150));
        QCOMPARE(loadLocalPixmap(path, QSize(200, 200)).size(), QSize(200, 150));
        QVERIFY(loadLocalImage(m_home.filePath("missing.jpg")).isNull());
        QVERIFY(loadLocalPixmap(m_home.filePath("missing.jpg")).isNull());
        QVERIFY(!openUrl(QString()));
    }

    // Only a batch cache folder inside appDataPath("cache/") may be removed.
    void deleteParentDirectory_data()
    {
        QTest::addColumn<QString>("path"); // relative to a sandbox; "@" = literal path
        QTest::addColumn<QString>("victim"); // folder that must survive ("" = removed case)
        QTest::addColumn<bool>("result");
        // clang-format off
        QTest::newRow("empty")             << "@"                     << "outside" << false;
        QTest::newRow("relative")          << "@cache/x/a.jpg"        << "outside" << false;
        QTest::newRow("no slash")          << "@a.jpg"                << "outside" << false;
        QTest::newRow("root")              << "@/a.jpg"               << "outside" << false;
        QTest::newRow("dot")               << "@./a.jpg"              << "outside" << false;
        QTest::newRow("home folder")       << "@HOME/a.jpg"           << "outside" << false;
        QTest::newRow("outside folder")    << "outside/a.jpg"         << "outside" << false;
        // The trailing slash makes the cache folder itself the parent, and that must stay.
        QTest::newRow("cache root")        << "CACHE/"                << "CACHE"   << false;
        // Without a trailing slash the batch folder counts as the file, so its parent is the cache
        // root.
        QTest::newRow("cache root file")   << "CACHE/2026-01-01-batch1" << "CACHE" << false;
        // The parent lies in the cache by name, but the link leads to the outside folder.
        QTest::newRow("link out of cache") << "CACHE/link/a.jpg"      << "outside" << false;
        // Begins with the cache path as text, yet the two steps up lead to a folder beside the
        // cache.
        QTest::newRow("dotdot escape")     << "CACHE/2026-01-01-batch1/../../escape/a.jpg" << "CACHE/../escape" << false;
        // Only a direct child of the cache may go, not a folder inside a batch.
        QTest::newRow("nested too deep")   << "CACHE/2026-01-01-batch1/sub/a.jpg" << "CACHE/2026-01-01-batch1/sub" << false;
        QTest::newRow("batch folder")      << "CACHE/2026-01-01-batch1/a.jpg" << "" << true;
        // No file name is needed: the slash makes the batch folder the parent.
        QTest::newRow("batch folder slash") << "CACHE/2026-01-01-batch1/" << "" << true;
        // clang-format on
    }
    void deleteParentDirectory()
    {
        QFETCH(QString, path);
        QFETCH(QString, victim);
        QFETCH(bool, result);
        // Sandbox: an outside folder, a batch folder with a nested folder, a link out.
        QTemporaryDir sandbox;
        QVERIFY(sandbox.isValid());
        // cleanPath() drops the trailing slash, so that the parts joined on below start with
        // exactly one.
        const QString cache = QDir::cleanPath(appDataPath("cache/"));
        // Clears what the row before left. A link is removed as a link, without touching its
        // target.
        QDir(cache).removeRecursively();
        const QString batch = cache + "/2026-01-01-batch1";
        QVERIFY(QDir().mkpath(batch + "/sub"));
        QVERIFY(QDir().mkpath(sandbox.filePath("outside")));
        touch(batch + "/a.jpg");
        touch(batch + "/sub/a.jpg");
        touch(sandbox.filePath("outside/a.jpg"));
        QVERIFY(QFile::link(sandbox.filePath("outside"), cache + "/link"));

        QVERIFY(QDir().mkpath(cache + "/../escape"));
        touch(cache + "/../escape/a.jpg");
        // Turns a table entry into a path: after "@" the text is literal but for HOME, otherwise
        // CACHE is filled in and what is still relative goes into the sandbox.
        auto resolve = [&](QString p) {
            if (p.startsWith("@"))
                return p.mid(1).replace("HOME", QDir::homePath());
            p.replace("CACHE", cache);
            return QDir::isAbsolutePath(p) ? p : sandbox.filePath(p);
        };
        const QString target = resolve(path);
        QCOMPARE(::deleteParentDirectory(target), result);
        // An empty victim marks the rows where the batch folder must be gone.
        if (victim.isEmpty()) {
            QVERIFY(!QFileInfo::exists(batch));
        } else {
            const QString kept = resolve(victim);
            QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
            // A refusal must leave everything in place, not just the folder named in the row.
            QVERIFY(QFileInfo::exists(batch + "/a.jpg"));
            QVERIFY(QFileInfo::exists(sandbox.filePath("outside/a.jpg")));
            QVERIFY(QFileInfo::exists(QDir::homePath()));
        }
    }

private:
    // Paints at the widget's present size, so resize it first. Parts it leaves unpainted come out
    // white.
    static QImage onWhite(QWidget *widget)
    {
        QImage picture(widget->size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        widget->render(&picture);
        return picture;
    }
    // A failing check in here returns only from this helper; the test is marked as failed but goes
    // on.
    static void touch(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QTemporaryDir m_home;
};

QTEST_MAIN(TestIGlobals)
#include "tst_iglobals.moc"
