// The annotation tool bar and its pen pop-ups on the real Visualizer page: the ids against
// the board's mode and the pop-ups, Back, the eraser size, Clear, a green stroke end to end,
// the pop-ups' placement and values, the transparency conversion and application.ini.

#include "../../testtime.h"
#include "../visualizer/visualizertest.h"

#include "app/iinifile.h"
#include "board/iboardstate.h"
#include "customui/components/islider.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/ipenframes.h"
#include "kit/icolordialog.h"
#include "kit/iicolorbutton.h"
#include "service/iconfigureservice.h"
#include "shell/iapplication.h"

#include <QComboBox>
#include <QGraphicsItem>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>

using ZK_IBOARD_ENUM::ModeType;

namespace {

IBaseFrame *popupOf(IVisualizer *page, int id)
{
    switch (id) {
    case 4:
        return page->figureFrame;
    case 6:
        return page->eraseFrame;
    case 8:
        return page->colorFrame;
    case 9:
        return page->thicknessFrame;
    case 10:
        return page->transparentFrame;
    default:
        return nullptr;
    }
}

QList<IBaseFrame *> popups(IVisualizer *page)
{
    return { page->eraseFrame, page->colorFrame, page->figureFrame, page->thicknessFrame,
             page->transparentFrame };
}

void clickBar(int id)
{
    vtest::page()->boardToolBar->button(id)->click();
}

QVariant iniValue(const QString &key)
{
    QSettings ini(iniFilePath(), QSettings::IniFormat);
    return ini.value(key);
}

} // namespace

class TestPenPopups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        QVERIFY(vtest::openPage());
        // The second run (QT_SCALE_FACTOR=2 on a 3840x2160 X screen) lays the page out in
        // 1920x1080 device independent pixels.
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
            QCOMPARE(pagetest::frame()->devicePixelRatioF(), 2.0);
            QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
        }
        IVisualizer *page = vtest::page();
        page->leftBar->button(IVisualizerLeftbar::Annotations)->click();
        QVERIFY(page->boardToolBar->isVisible());
    }
    void init()
    {
        IVisualizer *page = vtest::page();
        if (!page->boardToolBar->isVisible())
            page->leftBar->button(IVisualizerLeftbar::Annotations)->click();
        clickBar(1);
    }

    // The first showing of the shapes panel after start switches to the straight line (runs
    // first: nothing has opened it yet).
    void firstShapesOpeningDrawsLines()
    {
        IVisualizer *page = vtest::page();
        QCOMPARE(page->figureFrame->figure(), QVariant(0));
        clickBar(4);
        QVERIFY(page->figureFrame->isVisible());
        QCOMPARE(page->board->modeType(), ZK_IBOARD_ENUM::MODE_LINE);
        // Circle, then closing by a second click keeps the circle.
        page->figureFrame->button(1)->click();
        QCOMPARE(page->board->modeType(), ZK_IBOARD_ENUM::MODE_CIRCLE);
        QVERIFY(page->figureFrame->isChecked(1));
        QVERIFY(!page->figureFrame->isChecked(0));
        clickBar(4);
        QVERIFY(!page->figureFrame->isVisible());
        QCOMPARE(page->board->modeType(), ZK_IBOARD_ENUM::MODE_CIRCLE);
        page->figureFrame->setButtonSelectState(0, true);
    }

    void toolBarIds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("mode"); // -1: unchanged from select
        QTest::addColumn<int>("popup"); // the id of the pop-up left open, -1 none
        QTest::newRow("1 Move") << 1 << int(ZK_IBOARD_ENUM::MODE_SELECT) << -1;
        QTest::newRow("2 Pencil") << 2 << int(ZK_IBOARD_ENUM::MODE_PENCIL) << -1;
        QTest::newRow("3 Flash pen") << 3 << int(ZK_IBOARD_ENUM::MODE_PENCIL) << -1;
        QTest::newRow("4 Graphics") << 4 << int(ZK_IBOARD_ENUM::MODE_LINE) << 4;
        QTest::newRow("5 Text") << 5 << int(ZK_IBOARD_ENUM::MODE_TEXT) << -1;
        QTest::newRow("6 Eraser") << 6 << int(ZK_IBOARD_ENUM::MODE_ERASER) << 6;
        QTest::newRow("7 Clear") << 7 << -1 << -1;
        QTest::newRow("8 Color") << 8 << -1 << 8;
        QTest::newRow("9 Thickness") << 9 << -1 << 9;
        QTest::newRow("10 Transparency") << 10 << -1 << 10;
    }
    void toolBarIds()
    {
        QFETCH(int, id);
        QFETCH(int, mode);
        QFETCH(int, popup);
        IVisualizer *page = vtest::page();
        // An open pop-up of another id closes at any click.
        page->colorFrame->setFrameVisible(id != 8);
        clickBar(id);
        QCOMPARE(int(page->board->modeType()), mode < 0 ? int(ZK_IBOARD_ENUM::MODE_SELECT) : mode);
        for (int p : { 4, 6, 8, 9, 10 })
            QCOMPARE(popupOf(page, p)->isVisible(), p == popup);
        if (id >= 1 && id <= 6) {
            QVERIFY(page->boardToolBar->isChecked(id));
            // A second click leaves a mode button checked: Flash pen always reports checked.
            QSignalSpy clicks(page->boardToolBar, &IBaseFrame::sgButtonClick);
            clickBar(id);
            QCOMPARE(clicks.count(), 1);
            QCOMPARE(clicks.first().at(0).toBool(), true);
            QVERIFY(page->boardToolBar->isChecked(id));
        }
        if (id == 3) {
            QVERIFY(IBoardService::instance()->pencilFlashMode());
            clickBar(2); // Pencil turns the flash pen off
            QVERIFY(!IBoardService::instance()->pencilFlashMode());
        }
        clickBar(1);
        for (IBaseFrame *f : popups(page))
            QVERIFY(!f->isVisible());
    }

    // A second click closes only its own pop-up.
    void secondClickClosesItsPopupOnly_data()
    {
        QTest::addColumn<int>("id");
        for (int id : { 4, 6, 8, 9, 10 })
            QTest::newRow(qPrintable(QString::number(id))) << id;
    }
    void secondClickClosesItsPopupOnly()
    {
        QFETCH(int, id);
        IVisualizer *page = vtest::page();
        for (IBaseFrame *f : popups(page))
            f->setFrameVisible(true);
        clickBar(id);
        for (int p : { 4, 6, 8, 9, 10 })
            QCOMPARE(popupOf(page, p)->isVisible(), p != id);
        clickBar(1);
        for (IBaseFrame *f : popups(page))
            QVERIFY(!f->isVisible());
    }

    void backReturnsToSelect()
    {
        IVisualizer *page = vtest::page();
        clickBar(2);
        clickBar(8);
        QVERIFY(page->colorFrame->isVisible());
        clickBar(0);
        QVERIFY(!page->boardToolBar->isVisible());
        QVERIFY(page->leftBar->isVisible());
        QCOMPARE(page->board->modeType(), ZK_IBOARD_ENUM::MODE_SELECT);
        QVERIFY(page->boardToolBar->isChecked(1));
        for (IBaseFrame *f : popups(page))
            QVERIFY(!f->isVisible());
    }

    // Eraser sets 100 on the board; the configured size returns when its pop-up reopens.
    void eraserSize()
    {
        IVisualizer *page = vtest::page();
        IConfigureService::instance()->setEraseSize(40);
        IBoardState *state = page->board->boardState();
        clickBar(6);
        QVERIFY(page->eraseFrame->isVisible());
        QCOMPARE(state->pointEraserSize(), QSizeF(40, 40));
        clickBar(6);
        QVERIFY(!page->eraseFrame->isVisible());
        QCOMPARE(state->pointEraserSize(), QSizeF(100, 100));
        QCOMPARE(appSettings().eraseSize, 40);
        clickBar(6);
        QCOMPARE(state->pointEraserSize(), QSizeF(40, 40));
        // The slider stops at 20 and 200 and stores every move.
        ICustomSlider *slider = page->eraseFrame->slider();
        for (const auto &[given, kept] : { std::pair { 5, 20 }, { 500, 200 }, { 77, 77 } }) {
            slider->slider()->setValue(given);
            QCOMPARE(slider->value(), kept);
            QCOMPARE(appSettings().eraseSize, kept);
            QCOMPARE(state->pointEraserSize(), QSizeF(kept, kept));
            QCOMPARE(iniValue("erase/size").toInt(), kept);
        }
    }

    // Clear removes drawings only: picture, zoom and rotation stay.
    void clearKeepsPicture()
    {
        IVisualizer *page = vtest::page();
        IBoard *board = page->board;
        const auto reset = qScopeGuard([board] {
            board->resetRotatex();
            board->resetScalex();
        });
        board->scalex(1.1, true);
        board->rotatex(90);
        // The board's own elements (strokes are some); helper items may come and go.
        const auto elements = [board] {
            int n = 0;
            for (QGraphicsItem *i : board->scene()->items())
                n += i->type() >= QGraphicsItem::UserType;
            return n;
        };
        const int before = elements();
        clickBar(2);
        const QPoint c = board->viewport()->rect().center();
        vtest::drag(board, c - QPoint(100, 0), c + QPoint(100, 0));
        QVERIFY(elements() > before);
        const double scale = board->scaleValue();
        clickBar(7);
        QCOMPARE(elements(), before);
        QCOMPARE(board->scaleValue(), scale);
        QCOMPARE(board->rotateValue(), 90);
        QVERIFY(board->videoElement() && board->videoElement()->isVisible());
        QVERIFY(board->videoImageSize().width() > 0);
    }

    // Annotations, Green, Pencil, a drag, Take Pictures: green where drawn in the file.
    void greenStrokeEndToEnd()
    {
        IVisualizer *page = vtest::page();
        IBoard *board = page->board;
        IConfigureService::instance()->setPenciThickness(10);
        IConfigureService::instance()->setPencilTransparent(100);
        clickBar(8);
        page->colorFrame->button(QVariant(QColor("#00ff00")))->click();
        QCOMPARE(appSettings().pencilColor, QColor("#00ff00"));
        clickBar(2);
        QCOMPARE(page->board->boardState()->inkColor().rgb(), QColor("#00ff00").rgb());
        const QPoint centre = board->viewport()->rect().center();
        vtest::drag(board, centre - QPoint(150, 0), centre + QPoint(150, 0));
        QSignalSpy saved(pagetest::frame()->imageThread(),
                         &IImageTansformThread::sgVisualizerImage);
        page->button(1)->click(); // Take Pictures
        // The pipeline thread may answer before a wait() would start.
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kHangMs);
        const QImage picture(saved.first().at(1).toString());
        const QSize size = board->videoImageSize().toSize();
        for (int dx = -120; dx <= 120; dx += 60) {
            const QPoint at = vtest::pictureAt(board, centre + QPoint(dx, 0), size, 0);
            QVERIFY2(vtest::isGreen(picture.pixel(at)),
                     qPrintable(QString::number(picture.pixel(at), 16)));
            QVERIFY(!vtest::isGreen(
                picture.pixel(vtest::pictureAt(board, centre + QPoint(dx, -60), size, 0))));
        }
        clickBar(7);
    }

    // Each pop-up stands right of its button, vertically centred on the 24-high button.
    void placement_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("offset");
        QTest::newRow("eraser") << 6 << 63;
        QTest::newRow("shapes") << 4 << 63;
        QTest::newRow("color") << 8 << 50;
        QTest::newRow("thickness") << 9 << 50;
        QTest::newRow("transparency") << 10 << 50;
    }
    void placement()
    {
        QFETCH(int, id);
        QFETCH(int, offset);
        IVisualizer *page = vtest::page();
        IBaseFrame *popup = popupOf(page, id);
        clickBar(id);
        QVERIFY(popup->isVisible());
        const QPoint at = page->mapFromGlobal(page->boardToolBar->buttonGlobslPos(id));
        QCOMPARE(popup->pos(),
                 QPoint(int(at.x() + offset * IGSQUARERATE),
                        int(at.y() + 12 * IGSQUARERATE - popup->height() / 2)));
        QVERIFY(popup->x()
                >= page->boardToolBar->mapTo(page, QPoint(0, 0)).x() + page->boardToolBar->width());
        clickBar(id);
    }

    // Presets check their swatch and reach the tool bar; More cancelled changes nothing; a
    // colour from More that is no preset keeps the checked swatch.
    void colours()
    {
        IVisualizer *page = vtest::page();
        IColorFrame *frame = page->colorFrame;
        auto *swatch = qobject_cast<IIColorButton2 *>(page->boardToolBar->button(8));
        QVERIFY(swatch);
        const QColor blue("#0000ff");
        frame->button(QVariant(blue))->click();
        QCOMPARE(appSettings().pencilColor, blue);
        QCOMPARE(swatch->color(), blue);
        QVERIFY(frame->isChecked(QVariant(blue)));
        QCOMPARE(QColor(iniValue("pencil/color").toString()), blue);

        pagetest::answerModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        frame->button(9)->click();
        QCOMPARE(appSettings().pencilColor, blue);
        QCOMPARE(swatch->color(), blue);
        QVERIFY(frame->isChecked(QVariant(blue)));

        const QColor other("#123456");
        pagetest::answerModal([other](QWidget *dialog) {
            auto *chooser = qobject_cast<IColorDialog *>(dialog);
            QVERIFY(chooser);
            emit chooser->sgButtonClick(true, QVariant(other));
            chooser->accept();
        });
        frame->button(9)->click();
        QCOMPARE(appSettings().pencilColor, other);
        QCOMPARE(swatch->color(), other);
        QCOMPARE(page->board->boardState()->inkColor().rgb(), other.rgb());
        QVERIFY(frame->isChecked(QVariant(blue)));
    }

    // build/gallery/visualizer-tools-<pop-up>.png beside the tool bar; @2x at scale 2.
    void gallery()
    {
        IVisualizer *page = vtest::page();
        const QString suffix = page->devicePixelRatioF() > 1.5 ? "@2x.png" : ".png";
        const std::pair<int, const char *> shots[] = { { 4, "shapes" },
                                                       { 6, "eraser" },
                                                       { 8, "color" },
                                                       { 9, "thickness" },
                                                       { 10, "transparency" } };
        for (const auto &[id, name] : shots) {
            IBaseFrame *popup = popupOf(page, id);
            clickBar(id);
            QVERIFY(popup->isVisible());
            const QRect bar(page->boardToolBar->mapTo(page, QPoint(0, 0)),
                            page->boardToolBar->size());
            const QRect shot = bar.united(popup->geometry())
                                   .adjusted(-20, -20, 20, 20)
                                   .intersected(page->rect());
            QVERIFY(pagetest::savePng(page->grab(shot).toImage(),
                                      pagetest::galleryFolder() + "/visualizer-tools-" + name
                                          + suffix));
            clickBar(id);
        }
    }

    // A thickness without a dot checks none; a dot replaces it. The line style goes to 1 or 2.
    void thickness()
    {
        IThicknessFrame *frame = vtest::page()->thicknessFrame;
        frame->setThickness(5);
        QVERIFY(frame->isChecked(5));
        frame->setThickness(4);
        QCOMPARE(appSettings().pencilThickness, 4);
        for (int dot : { 1, 3, 5, 7, 10, 20, 30 })
            QVERIFY(!frame->isChecked(dot));
        frame->button(20)->click();
        QVERIFY(frame->isChecked(20));
        QCOMPARE(appSettings().pencilThickness, 20);
        QCOMPARE(iniValue("pencil/thickness").toInt(), 20);
        QComboBox *box = frame->lineStyleBox();
        QCOMPARE(box->count(), 2);
        QVERIFY(!box->itemIcon(0).isNull() && !box->itemIcon(1).isNull());
        box->setCurrentIndex(1);
        QCOMPARE(appSettings().pencilLineStyle, 2);
        QCOMPARE(iniValue("pencil/linestyle").toInt(), 2);
        box->setCurrentIndex(0);
        QCOMPARE(appSettings().pencilLineStyle, 1);
    }

    // Transparency is a percentage converted once: 200 shows and stores 100 and the ink is
    // opaque; 1 previews with alpha 5 and inks with alpha 2; only hiding commits.
    void transparency()
    {
        IVisualizer *page = vtest::page();
        IConfigureService::instance()->setPencilTransparent(200);
        QCOMPARE(page->board->boardState()->inkOpacity(), 254);
        ITransparentFrame fresh(pagetest::app(), page);
        QCOMPARE(fresh.slider()->value(), 100);
        QCOMPARE(fresh.preview()->color().alpha(), 254);
        fresh.setFrameVisible(false);
        QCOMPARE(appSettings().pencilTransparent, 100);
        QCOMPARE(iniValue("pencil/transparent").toInt(), 100);

        ITransparentFrame *frame = page->transparentFrame;
        clickBar(10);
        frame->slider()->slider()->setValue(1);
        QCOMPARE(frame->preview()->color().alpha(), 5);
        QCOMPARE(appSettings().pencilTransparent, 100); // not yet committed
        clickBar(10);
        QCOMPARE(appSettings().pencilTransparent, 1);
        QCOMPARE(page->board->boardState()->inkOpacity(), 2);
        clickBar(2);
        QCOMPARE(page->board->boardState()->inkOpacity(), 2);
        clickBar(10);
        frame->slider()->slider()->setValue(100);
        clickBar(1); // any other click commits too
        QCOMPARE(appSettings().pencilTransparent, 100);
    }
};

PAGETEST_MAIN(TestPenPopups)
#include "tst_penpopups.moc"
