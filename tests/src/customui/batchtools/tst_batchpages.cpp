// The batch tool pages on the real Document page: cropping in step with the canvas,
// rotation, colour balance, unified size, rename and merge, with what they announce.

#include "../../../testpath.h"
#include "../batch/batchtest.h"

#include "customui/components/islider.h"
#include "customui/document/icapturewidget.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "customui/document/imagemergewidget.h"
#include "customui/document/iparameterwidget.h"
#include "customui/document/irenamewidget.h"
#include "customui/document/irotatewidget.h"
#include "customui/document/iunifiedformatwidget.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace batchtest;

namespace {

using Margins = QList<QRect>;

// Packs four margins into one QRect as x = left, y = top, width = right and height = bottom, so
// the result isn't an area on the picture. Typed margins of left 30 and top 120 become QRect(30,
// 120, 0, 0), and four zeros equal a default QRect(), which is why the tests compare untouched
// sets with QRect().
QRect margins(int left, int top, int right, int bottom)
{
    QRect m;
    m.moveLeft(left);
    m.moveTop(top);
    m.setWidth(right);
    m.setHeight(bottom);
    return m;
}

// Empties the box and then sends real key events, so a validator judges each character in turn,
// which setText() would bypass. Every accepted key is a text change of its own; a caller that
// spies on signals must expect several per call.
void retype(QLineEdit *box, const QString &text)
{
    box->selectAll();
    box->del();
    QTest::keyClicks(box, text);
}

} // namespace

// The cases share one page fixture but no pictures or entries: init() builds these anew for each
// case, and again for each row of a data-driven one. A case may therefore leave pages, boxes and
// selections as they are when it ends.
class TestBatchPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { f.startSuite(m_home); }
    // Gives the case three 400 x 300 pictures and one list entry for each. They are added in the
    // same order, so m_paths.at(i) is the file of entry i, and the first entry a case adds itself
    // has index 3.
    void init()
    {
        f.startCase();
        for (int i = 0; i < 3; ++i)
            m_paths << writeScene(f.photo() + QStringLiteral("/s%1.jpg").arg(i), 400, 300, i);
        for (const QString &path : m_paths)
            f.addEntry(path);
    }
    // Runs after a failed case too. The paths must be cleared because init() appends: otherwise
    // m_paths.at(0) would still name a picture of the previous case.
    void cleanup()
    {
        m_paths.clear();
        f.endCase();
        // Comes after endCase(), so warnings raised while the case is being taken down count as
        // well.
        pipelinetest::verifyNoThreadWarnings();
    }

    // Follows margins both ways between the boxes and the canvas. Each entry holds two sets, one
    // per picture, even when it has a single file. Values are chosen to differ (30, 120, 50, 77),
    // so a margin that lands in the wrong set or entry shows up.
    void cropBoxesAndCanvasStayInStep()
    {
        f.select({ 0, 1 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        ICaptureWidget *crop = f.frame()->captureWidget();
        // The spy has to exist before the page is opened, since opening it already announces the
        // previewed entry's margins.
        QSignalSpy changes(crop, &ICaptureWidget::sgCaptureChange);
        f.clickTop(2);
        QCOMPARE(f.frame()->currentPageIndex(), 2);
        QVERIFY(!changes.isEmpty());
        // The arguments are, in order, the entry's files, its two margin sets and two further
        // rectangles, which are both null while nothing has been cropped.
        const QList<QVariant> shown = changes.last();
        QCOMPARE(ICaptureWidget::entryKey(shown.at(0).toStringList()).first(), m_paths.at(0));
        QCOMPARE(shown.at(1).value<Margins>(), (Margins { QRect(), QRect() }));
        QCOMPARE(shown.at(2).toRect(), QRect());
        QCOMPARE(shown.at(3).toRect(), QRect());
        QCOMPARE(f.page->documentBoard()->item()->mode, 2);

        changes.clear();
        retype(crop->topBox(), "120");
        retype(crop->leftBox(), "30");
        // One announcement per box is the least that can come; the exact number depends on the
        // keystrokes, so only the last one is compared.
        QVERIFY(changes.size() >= 2);
        const QRect typed = margins(30, 120, 0, 0);
        // Typing writes both sets of the previewed entry, and entry 1, though selected too, keeps
        // its zeros.
        QCOMPARE(changes.last().at(1).value<Margins>(), (Margins { typed, typed }));
        QCOMPARE(crop->captureRects().value(1), (Margins { QRect(), QRect() }));

        // The solid top line of first pictures dragged to 50 on the canvas.
        changes.clear();
        // Reports a line position the way the canvas does. The first set of both selected entries
        // takes top 50, while the second set of entry 0 keeps its typed 120, as the next step
        // shows.
        f.page->documentBoard()->syncCaptureValue(IDocumentItem::BASE_TOP, 50, true, true);
        QCOMPARE(crop->topBox()->text(), QStringLiteral("50"));
        // The box changes without an announcement. One here would send the value back to the
        // canvas it has just come from.
        QVERIFY(changes.isEmpty());
        // The margins shared by all entries hold only what was dragged for all: the left 30 typed
        // for entry 0 isn't among them.
        QCOMPARE(crop->allMargins(true), margins(0, 50, 0, 0));
        QCOMPARE(crop->captureRects().value(0).value(0), margins(30, 50, 0, 0));
        QCOMPARE(crop->captureRects().value(1).value(0), margins(0, 50, 0, 0));

        // A dotted line of the second picture changes only the previewed entry's second set.
        f.page->documentBoard()->syncCaptureValue(IDocumentItem::CROP_RIGHT2, 77, false, false);
        QCOMPARE(crop->rightBox()->text(), QStringLiteral("77"));
        // 30 and 120 come from the typing, 77 from this line: the drag replaces one side and keeps
        // the other three.
        QCOMPARE(crop->captureRects().value(0).value(1), margins(30, 120, 77, 0));
        QCOMPARE(crop->captureRects().value(0).value(0), margins(30, 50, 0, 0));
        QCOMPARE(crop->captureRects().value(1).value(1), QRect());
        QVERIFY(changes.isEmpty());

        // Another entry fills the boxes from its first set.
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(1));
        // Entry 1 has the first set (0, 50, 0, 0), so the 77 shown for entry 0 must leave the
        // right box.
        QCOMPARE(crop->topBox()->text(), QStringLiteral("50"));
        QCOMPARE(crop->leftBox()->text(), QStringLiteral("0"));
        QCOMPARE(crop->rightBox()->text(), QStringLiteral("0"));
        QVERIFY(!changes.isEmpty());

        // Lookup at Apply goes by key, in the order asked; an unknown entry has zero margins.
        const QList<QList<QRect>> looked = crop->captureRects(
            { { m_paths.at(1) }, { m_paths.at(2), QString() }, { m_paths.at(0), QString() } });
        // The key works with the second file left out, as here, or given as an empty string, as
        // for the other two. The order asked is 1, 2, 0, so a lookup by list position would fail.
        QCOMPARE(looked.value(0).value(0), margins(0, 50, 0, 0));
        QCOMPARE(looked.value(1), (Margins { QRect(), QRect() }));
        QCOMPARE(looked.value(2).value(0), margins(30, 50, 0, 0));

        // The method survives hiding; the margins do not.
        crop->methodGroup()->button(0)->click();
        QCOMPARE(crop->captureFlag(), 0);
        crop->hide();
        crop->show();
        QCOMPARE(crop->captureFlag(), 0);
        QCOMPARE(crop->topBox()->text(), QStringLiteral("0"));
        // Zeros must come back in the stored sets as well as in the boxes; otherwise a later Apply
        // could crop by margins that are no longer shown.
        QCOMPARE(crop->captureRects().value(0), (Margins { QRect(), QRect() }));
    }

    // The top flag dragged with the mouse on the canvas: both lines of the first picture move,
    // Top shows the margin, and every selected entry takes it, shown on its own lines.
    void topFlagDraggedOnTheCanvas()
    {
        f.select({ 0, 1 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        f.clickTop(2);
        ICaptureWidget *crop = f.frame()->captureWidget();
        IDocumentItem *item = f.page->documentBoard()->item();
        QCOMPARE(item->mode, 2);
        const int top = item->side[0].pictureRect.top();
        // The line starts on the picture's edge, which is a margin of zero, so the drag distance
        // alone decides the result.
        QCOMPARE(item->side[0].baseTop, top);
        QSignalSpy changes(crop, &ICaptureWidget::sgCaptureChange);
        // The flag's own rectangle gives the point to grab, so the case doesn't depend on where
        // the layout puts the picture.
        const QPoint grip = item->controlRect(IDocumentItem::BASE_TOP).center().toPoint();
        item->addMousePressEvent(grip);
        item->addMouseMoveEvent(grip);
        item->addMouseMoveEvent(grip + QPoint(0, 40));
        item->addMouseReleaseEvent(grip + QPoint(0, 40));
        QCOMPARE(item->side[0].baseTop, top + 40);
        QCOMPARE(item->side[0].cropTop, top + 40);
        // The item converts the canvas position to file pixels itself, so the expected number
        // holds at whatever scale the picture is shown. The check for more than zero keeps the
        // later comparisons from passing on an unmoved line.
        const int margin = item->adjustValue(IDocumentItem::BASE_TOP, top + 40, true);
        QVERIFY(margin > 0);
        QCOMPARE(crop->topBox()->text(), QString::number(margin));
        QVERIFY(changes.isEmpty());
        for (int entry = 0; entry < 2; ++entry)
            QCOMPARE(crop->captureRects().value(entry).value(0), margins(0, margin, 0, 0));

        // The other entry shows the margin on its own lines (within the pixel that the
        // margin's truncation to file pixels loses).
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(1));
        // Example: if 40 canvas pixels stood for 66.7 file pixels, 66 would be stored, and drawing
        // 66 again could land one canvas pixel short.
        QVERIFY(qAbs(item->side[0].baseTop - (top + 40)) <= 1);
        QVERIFY(qAbs(item->side[0].cropTop - (top + 40)) <= 1);
        QCOMPARE(crop->topBox()->text(), QString::number(margin));
    }

    void cropBoxesTakeFourDigitsOnly()
    {
        f.select({ 0 });
        f.clickTop(2);
        QLineEdit *top = f.frame()->captureWidget()->topBox();
        // Key by key: the minus and the letter are refused, 1, 2, 3 and 4 are taken, and 5 is
        // refused as a fifth digit.
        retype(top, "-12a345");
        QCOMPARE(top->text(), QStringLiteral("1234"));
    }

    void rotationAnnouncesAndTurnsTheView()
    {
        f.select({ 0 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        f.clickTop(3);
        IRotateWidget *rotate = f.frame()->rotateWidget();
        IDocumentBoard *board = f.page->documentBoard();
        QSignalSpy clicks(rotate, &IBaseFrame::sgButtonClick);
        rotate->angleBox()->setValue(5);
        rotate->group()->button(2)->click();
        QCOMPARE(clicks.last().at(1).toInt(), 2);
        // The view turns by the quarter turn and the fine angle together: button 2 gives 270, the
        // box adds 5.
        QCOMPARE(board->rotation(), 275.0);
        QCOMPARE(rotate->rotateFlag(), 2);

        rotate->angleBox()->setValue(45);
        // Values set by code are clamped to the range of -30 to 30, unlike typed ones, which are
        // refused key by key below.
        QCOMPARE(rotate->rotateAngle(), 30);
        rotate->angleBox()->setValue(-45);
        QCOMPARE(rotate->rotateAngle(), -30);
        rotate->angleBox()->stepDown();
        QCOMPARE(rotate->rotateAngle(), -30);
        // Typed: a value past the limits is refused as it is typed.
        const struct
        {
            const char *typed;
            // The angle left once the refused keys are dropped. For "31" the 3 is taken, but the 1
            // would make 31, past 30, so 3 stays; for "-45" the 5 is refused and -4 stays.
            int angle;
        } typed[] = { { "25", 25 }, { "-17", -17 }, { "31", 3 }, { "-45", -4 }, { "99", 9 } };
        for (const auto &t : typed) {
            // Selecting the text makes the first key replace the old angle. Without it the digits
            // would be added to the previous row's value.
            rotate->angleBox()->findChild<QLineEdit *>()->selectAll();
            QTest::keyClicks(rotate->angleBox(), t.typed);
            QTest::keyClick(rotate->angleBox(), Qt::Key_Enter);
            QVERIFY2(
                rotate->rotateAngle() == t.angle,
                qPrintable(QStringLiteral("%1 gives %2").arg(t.typed).arg(rotate->rotateAngle())));
        }

        rotate->group()->button(5)->click();
        clicks.clear();
        rotate->angleBox()->setValue(5);
        // A new angle is announced under the id of the button chosen last, so a listener gets both
        // kinds of change through one signal.
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.last().at(1).toInt(), 5);

        // A non-zero angle is set before hiding, so that the zero found after showing can only
        // come from a reset.
        rotate->angleBox()->setValue(12);
        rotate->group()->button(3)->click();
        rotate->hide();
        clicks.clear();
        rotate->show();
        QCOMPARE(clicks.size(), 1);
        // Showing the page again announces id 3 once, although the flag itself then reads 0.
        QCOMPARE(clicks.first().at(1).toInt(), 3);
        QCOMPARE(rotate->rotateAngle(), 0);
        QCOMPARE(rotate->rotateFlag(), 0);
    }

    void colourBalanceResetsAndStaysInRange()
    {
        f.select({ 0 });
        f.clickTop(4);
        IParameterWidget *page = f.frame()->parameterWidget();
        QCOMPARE(page->parameter(), (QList<int> { 0, 0, 0, 0, 0 }));
        // Two of the five sliders are moved, so the reset below can be counted.
        page->slider(0)->setValue(3, true, true);
        page->slider(3)->setValue(2, true, true);
        QSignalSpy changes(page, &IParameterWidget::sgParameterChange);
        page->initData();
        // One announcement for each slider that really moves: first slider 0 returns to zero while
        // slider 3 still holds 2, then slider 3 follows. The three sliders already at zero stay
        // silent.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).first().value<QList<int>>(), (QList<int> { 0, 0, 0, 2, 0 }));
        QCOMPARE(changes.at(1).first().value<QList<int>>(), (QList<int> { 0, 0, 0, 0, 0 }));

        changes.clear();
        page->slider(2)->setValue(-4, true, true);
        QCOMPARE(changes.last().first().value<QList<int>>(), (QList<int> { 0, 0, -4, 0, 0 }));
        QCOMPARE(page->parameter(), (QList<int> { 0, 0, -4, 0, 0 }));

        for (const char *typed : { "50", "-99", "7" }) {
            retype(page->slider(1)->valueBox(), typed);
            // Only the range of -10 to 10 is required, for the slider and for the list the page
            // hands out; how much of "50" or "-99" is kept is left open.
            QVERIFY(page->slider(1)->value() >= -10 && page->slider(1)->value() <= 10);
            QVERIFY(page->parameter().at(1) >= -10 && page->parameter().at(1) <= 10);
        }
    }

    void unifiedSizeAnnouncements()
    {
        f.select({ 0 });
        IUnifiedFormatWidget *page = f.frame()->unifiedFormatWidget();
        // Connected before the page is opened, because opening it makes the one announcement of
        // the start values.
        QSignalSpy changes(page, &IUnifiedFormatWidget::sgFormatDataChange);
        f.clickTop(5);
        // The entries are width, height, dpi, colour, then vertical placement, horizontal
        // placement and adjustment. Other cases pick values by these positions.
        const QStringList start { "210", "297", "300", "#ffffff", "1", "1", "0" };
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toStringList(), start);
        QVERIFY(!page->widthBox()->isEnabled());
        QCOMPARE(f.page->documentBoard()->item()->mode, 1);

        changes.clear();
        page->sizeBox()->setCurrentIndex(2);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toStringList().mid(0, 2), (QStringList { "297", "210" }));

        // Goes back to the start values so that each size is tried from the same state. The spy is
        // cleared afterwards to drop whatever the reset announced.
        page->initData();
        changes.clear();
        page->sizeBox()->setCurrentIndex(0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toStringList().mid(0, 2), (QStringList { "420", "297" }));

        page->initData();
        changes.clear();
        page->sizeBox()->setCurrentIndex(4);
        // Index 4 is the custom size: the boxes open for typing, and nothing is announced until a
        // width is typed.
        QVERIFY(page->widthBox()->isEnabled());
        QVERIFY(changes.isEmpty());
        // Selects without deleting, unlike retype(), so the first key replaces the old width and
        // the box is never empty in between. That gives exactly 3, 35 and 350.
        page->widthBox()->selectAll();
        QTest::keyClicks(page->widthBox(), "350");
        QStringList widths;
        for (const auto &change : changes)
            widths << change.first().toStringList().first();
        QCOMPARE(widths, (QStringList { "3", "35", "350" }));

        changes.clear();
        page->heightBox()->clear();
        QVERIFY(changes.isEmpty());
        page->dpiBox()->setCurrentIndex(2);
        // An empty height isn't announced, and the next change elsewhere must not send it either:
        // the box reads 100 by then, and the announcement carries 100 with the new dpi of 150.
        QCOMPARE(page->heightBox()->text(), QStringLiteral("100"));
        QCOMPARE(changes.last().first().toStringList().mid(1, 2), (QStringList { "100", "150" }));

        changes.clear();
        // Replaces the colour dialog, which would block the case. The colour goes out as
        // lower-case hex, so 0x12, 0xAB, 0xEF becomes #12abef.
        IUnifiedFormatWidget::pickColor = [](const QColor &) { return QColor(0x12, 0xAB, 0xEF); };
        page->colorButton()->click();
        QCOMPARE(changes.last().first().toStringList().at(3), QStringLiteral("#12abef"));
        changes.clear();
        // An invalid colour is what a cancelled QColorDialog returns; the old colour must then
        // stay without an announcement.
        IUnifiedFormatWidget::pickColor = [](const QColor &) { return QColor(); };
        page->colorButton()->click();
        QVERIFY(changes.isEmpty());
    }

    // Each placement box on its own: one announcement, only its own entry changes.
    void unifiedSizePlacement_data()
    {
        QTest::addColumn<int>("box"); // 0 vertical, 1 horizontal, 2 adjustment
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("placement"); // entries 4, 5, 6
        const char *boxes[] = { "vertical", "horizontal", "adjustment" };
        for (int box = 0; box < 3; ++box) {
            for (int index = 0; index < 3; ++index) {
                // Starts from the defaults and replaces one entry: box 1 with index 2 expects 1,
                // 2, 0.
                QStringList placement { "1", "1", "0" };
                placement[box] = QString::number(index);
                QTest::addRow("%s %d", boxes[box], index) << box << index << placement;
            }
        }
    }

    void unifiedSizePlacement()
    {
        QFETCH(int, box);
        QFETCH(int, index);
        QFETCH(QStringList, placement);
        f.select({ 0 });
        f.clickTop(5);
        IUnifiedFormatWidget *page = f.frame()->unifiedFormatWidget();
        QComboBox *boxes[] = { page->verticalBox(), page->horizontalBox(), page->adjustBox() };
        // Connected after the page is open, so its opening announcement isn't counted here.
        QSignalSpy changes(page, &IUnifiedFormatWidget::sgFormatDataChange);
        boxes[box]->setCurrentIndex(index);
        // The defaults are 1 for the two placements and 0 for the adjustment. Choosing the index
        // already set emits nothing in a QComboBox, so three of the nine rows expect silence.
        const bool changed = index != (box == 2 ? 0 : 1);
        QCOMPARE(changes.size(), changed ? 1 : 0);
        QCOMPARE(page->formatData().mid(4), placement);
        QCOMPARE(page->formatData().mid(0, 4), (QStringList { "210", "297", "300", "#ffffff" }));
        if (changed)
            QCOMPARE(changes.first().first().toStringList(), page->formatData());
    }

    void renamePreviewAndRule_data()
    {
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("ruleStart");
        QTest::newRow("defaults") << "4"
                                  << "1"
                                  << "1"
                                  << QStringList { "img0001.jpg", "img0002.jpg", "img0003.jpg" }
                                  << "1";
        // With three digits, 12345 keeps its last three. The rule's start is cut in the same way,
        // so the job numbers from 345 as the preview does.
        QTest::newRow("cut to length")
            << "3"
            << "12345"
            << "1" << QStringList { "img345.jpg", "img346.jpg", "img347.jpg" } << "345";
        QTest::newRow("increment 0")
            << "4"
            << "7"
            << "0" << QStringList { "img0007.jpg", "img0007.jpg", "img0007.jpg" } << "7";
        QTest::newRow("negative increment")
            << "4"
            << "20"
            << "-7" << QStringList { "img0020.jpg", "img0013.jpg", "img0006.jpg" } << "20";
        // The numbers are 5, -4 and -13. The minus sign takes one of the three places, so -4 is
        // padded to -04 and -13 just fits.
        QTest::newRow("negative numbers")
            << "3"
            << "5"
            << "-9" << QStringList { "img005.jpg", "img-04.jpg", "img-13.jpg" } << "5";
        // No length leaves no digit of the 12, so the start becomes empty and counting begins at 0
        // without padding.
        QTest::newRow("empty length")
            << ""
            << "12"
            << "1" << QStringList { "img0.jpg", "img1.jpg", "img2.jpg" } << "";
    }

    void renamePreviewAndRule()
    {
        QFETCH(QString, length);
        QFETCH(QString, start);
        QFETCH(QString, step);
        QFETCH(QStringList, names);
        QFETCH(QString, ruleStart);
        // The configuration is set before the page is opened, because the page takes its values
        // from there when it is shown.
        IConfigureService::instance()->set(&ISettings::fileName, "img");
        IConfigureService::instance()->set(&ISettings::fileNumLength, 4);
        IConfigureService::instance()->set(&ISettings::fileNum, 1);
        IConfigureService::instance()->set(&ISettings::fileNumOffset, 1);
        IConfigureService::instance()->set(&ISettings::photoFormat, "jpg");
        f.select({ 0 });
        f.clickTop(6);
        IRenameWidget *page = f.frame()->renameWidget();
        page->lengthEdit()->setText(length);
        page->startEdit()->setText(start);
        page->incrementEdit()->setText(step);
        QCOMPARE(page->previewNames(), names);
        QCOMPARE(page->nameData().at(2), ruleStart);
        // Shown again, the configuration comes back.
        page->hide();
        page->show();
        QCOMPARE(page->previewNames(),
                 (QStringList { "img0001.jpg", "img0002.jpg", "img0003.jpg" }));
    }

    // Each preview name takes the extension of the file it would rename, as the job does;
    // past the selected files, the last one's; with none, the capture format's.
    void renamePreviewTakesEachFilesExtension()
    {
        IConfigureService::instance()->set(&ISettings::fileName, "img");
        IConfigureService::instance()->set(&ISettings::fileNumLength, 4);
        IConfigureService::instance()->set(&ISettings::fileNum, 1);
        IConfigureService::instance()->set(&ISettings::fileNumOffset, 1);
        IConfigureService::instance()->set(&ISettings::photoFormat, "jpg");
        f.addEntry(writeScene(f.photo() + "/scan.tif", 400, 300, 5));
        f.addEntry(writeScene(f.photo() + "/shot.PNG", 400, 300, 6));
        f.select({ 3, 4 });
        f.clickTop(6);
        IRenameWidget *page = f.frame()->renameWidget();
        // Two files are selected but three names are shown, so the third falls back on the last
        // file. The extension keeps its upper case.
        QCOMPARE(page->previewNames(),
                 (QStringList { "img0001.tif", "img0002.PNG", "img0003.PNG" }));
        // Nothing selected: the capture format's.
        f.entry(3)->setSelect(false);
        f.entry(4)->setSelect(false);
        // Asks for the names again, now that the selection has been changed from outside the page.
        page->adjustTempName();
        QCOMPARE(page->previewNames(),
                 (QStringList { "img0001.jpg", "img0002.jpg", "img0003.jpg" }));
    }

    void renamePrefixValidator()
    {
        f.select({ 0 });
        f.clickTop(6);
        QLineEdit *prefix = f.frame()->renameWidget()->prefixEdit();
        const struct
        {
            // What is typed and what the box keeps: digits and spaces are refused, a hyphen is
            // taken anywhere but first, and the sixth character is dropped.
            const char *typed, *kept;
        } cases[] = { { "1ab", "ab" },
                      { "a1 b", "ab" },
                      { "ab-c", "ab-c" },
                      { "abcdefg", "abcde" },
                      { "-x", "x" } };
        for (const auto &c : cases) {
            prefix->clear();
            QTest::keyClicks(prefix, c.typed);
            QCOMPARE(prefix->text(), QString(c.kept));
        }
        QLineEdit *step = f.frame()->renameWidget()->incrementEdit();
        step->clear();
        // The increment takes a minus sign, which the negative rows of the preview case rely on.
        QTest::keyClicks(step, "-99");
        QCOMPARE(step->text(), QStringLiteral("-99"));
    }

    void mergeOperations()
    {
        IDocumentBoard *board = f.page->documentBoard();
        board->setImageMerge(2, { m_paths.at(0), m_paths.at(1), m_paths.at(2) });
        int type = -1;
        QStringList files;
        board->getMergeInfo(type, files);
        QCOMPARE(type, 2);
        // Type 2 has four places, so three files are filled up with an empty path, and there is a
        // tile for the empty place too.
        QCOMPARE(files, (QStringList { m_paths.at(0), m_paths.at(1), m_paths.at(2), QString() }));
        QCOMPARE(board->mergeItems().size(), 4);
        for (QGraphicsPixmapItem *tile : board->mergeItems())
            QVERIFY(!tile->isVisible());

        // The page, were it shown, starts side by side and shows the tiles; hidden, hides them.
        f.select({ 0, 1 });
        ImageMergeWidget *page = f.frame()->mergeWidget();
        QSignalSpy clicks(page, &IBaseFrame::sgButtonClick);
        // Called directly, since the page isn't shown here. It takes the files from the two
        // selected entries, which replace the three handed to the board above.
        page->initData();
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().at(1).toInt(), 0);
        board->getMergeInfo(type, files);
        QCOMPARE(type, 0);
        QCOMPARE(files, (QStringList { m_paths.at(0), m_paths.at(1) }));
        for (QGraphicsPixmapItem *tile : board->mergeItems())
            QVERIFY(tile->isVisible());
        board->setMergeItemVisable(false);
        for (QGraphicsPixmapItem *tile : board->mergeItems())
            QVERIFY(!tile->isVisible());
    }

    // Each tool page with its canvas preview, for review: build/gallery/batchtools-*.png.
    void gallery()
    {
        const QString folder = testPathString("TEST_GALLERY_DIR");
        QVERIFY(QDir().mkpath(folder));
        f.select({ 0, 1 });
        emit f.page->imgList()->itemClicked(f.page->imgList()->item(0));
        const struct
        {
            int id;
            const char *name;
        } pages[] = { { 1, "colour-mode" },    { 2, "cropping" },     { 3, "rotation" },
                      { 4, "colour-balance" }, { 5, "unified-size" }, { 6, "rename" } };
        for (const auto &shown : pages) {
            f.clickTop(shown.id);
            QCOMPARE(f.frame()->currentPageIndex(), shown.id);
            // An angle other than zero makes the turned picture visible in the image.
            if (shown.id == 3)
                f.frame()->rotateWidget()->angleBox()->setValue(12);
            // Lets pending layout and preview events run, so the image shows the new page and not
            // the one before it.
            QCoreApplication::processEvents();
            const QString file = folder + QStringLiteral("/batchtools-%1.png").arg(shown.name);
            QVERIFY2(f.page->grab().save(file, "PNG", 80), qPrintable(file));
        }
        // The merge page is never shown on the page: rendered on its own.
        ImageMergeWidget *merge = f.frame()->mergeWidget();
        // Needs a size of its own, as no layout gives it one while it isn't shown.
        merge->resize(QSize(300, 700));
        QVERIFY(merge->grab().save(folder + "/batchtools-merge.png", "PNG", 80));
    }

private:
    // Declared before the fixture, so it is destroyed after it: the folder is still there while
    // the fixture is being torn down.
    QTemporaryDir m_home;
    PageFixture f;
    QStringList m_paths;
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so its moc output has to be included below.
QTEST_MAIN(TestBatchPages)
#include "tst_batchpages.moc"
