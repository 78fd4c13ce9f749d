// Board state, utilities, element model, stroke outline and slide.
#include "board/iboardstate.h"
#include "board/iboardutils.h"
#include "board/islide.h"
#include "board/item/ielement.h"
#include "board/item/ipolygonink.h"
#include "board/item/itextelement.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A path element that counts its destructions per address, so a double delete shows.
class CountingElement : public IAbstractPathElement
{
public:
    // The default type is UserType + 15, or 65551. The constructor accepts another one so that a
    // test can pose as a different kind of element.
    enum { Type = UserType + 15 };
    explicit CountingElement(int type = Type)
        : m_type(type)
    {
        ++alive;
    }
    ~CountingElement() override
    {
        --alive;
        // The hash creates a missing entry as 0, so the first destruction gives 1. Addresses can
        // be reused after a delete, so the counts mean something only for elements that were alive
        // at the same time.
        ++destroyed[this];
    }
    int type() const override { return m_type; }
    // The type goes through the constructor, so a copy of an element posing as another kind keeps
    // that kind. The caller owns the copy.
    IElement *deepCopy() const override
    {
        auto *copy = new CountingElement(m_type);
        copyItemParameters(copy);
        return copy;
    }
    // Shared by all tests of the program and never reset, so tests compare it with a value taken
    // beforehand instead of with 0.
    static int alive;
    static QHash<const void *, int> destroyed;

private:
    int m_type;
};
int CountingElement::alive = 0;
QHash<const void *, int> CountingElement::destroyed;

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestBoardModel : public QObject
{
    Q_OBJECT
private slots:
    void stateNotifications_data();
    void stateNotifications();
    void adjustHue_data();
    void adjustHue();
    void utilities();
    void matrixText_data();
    void matrixText();
    void propertyKeys_data();
    void propertyKeys();
    void copyParameters();
    void outline_data();
    void outline();
    void slideLayers();
    void slideClears();
    void slideOwnership();
};

using State = IBoardState;

// Each row sets a property twice on a new state. The setter column picks the case in
// stateNotifications(), type is the expected kind of the first signal, and notifications is the
// total after both calls. Where a repeated value counts once, the first value must also differ
// from the state's default, or the total would be 0.
void TestBoardModel::stateNotifications_data()
{
    QTest::addColumn<int>("setter");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("notifications");
    // clang-format off
    QTest::newRow("ink colour once")      << 0 << QVariant(QColor(Qt::blue)) << QVariant(QColor(Qt::blue)) << 1 << 1;
    QTest::newRow("ink colour twice")     << 0 << QVariant(QColor(Qt::blue)) << QVariant(QColor(Qt::green)) << 1 << 2;
    QTest::newRow("thickness repeated")   << 1 << QVariant(5) << QVariant(5) << 2 << 1;
    QTest::newRow("opacity repeated")     << 2 << QVariant(100) << QVariant(100) << 0 << 1;
    QTest::newRow("line style")           << 3 << QVariant(2) << QVariant(3) << 3 << 2;
    // The figure setters announce even an unchanged value, unlike the ink setters: the same colour
    // twice gives two signals.
    QTest::newRow("fig background again") << 4 << QVariant(QColor(Qt::blue)) << QVariant(QColor(Qt::blue)) << 6 << 2;
    QTest::newRow("fig thickness again")  << 5 << QVariant(3) << QVariant(3) << 7 << 2;
    // The heights differ by about 1e-13, which QSizeF's fuzzy comparison treats as equal, so only
    // the first call notifies.
    QTest::newRow("eraser fuzzy equal")   << 6 << QVariant(QSizeF(100, 100)) << QVariant(QSizeF(100, 100.0000000000001)) << 8 << 1;
    QTest::newRow("eraser changed")       << 6 << QVariant(QSizeF(100, 100)) << QVariant(QSizeF(40, 40)) << 8 << 2;
    // clang-format on
}

void TestBoardModel::stateNotifications()
{
    QFETCH(int, setter);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(int, type);
    QFETCH(int, notifications);
    State state;
    QSignalSpy spy(&state, &State::notifyStateChanged);
    auto apply = [&](const QVariant &v) {
        switch (setter) {
        case 0:
            state.setInkColor(v.value<QColor>());
            break;
        case 1:
            state.setInkThickness(v.toInt());
            break;
        case 2:
            state.setInkOpacity(v.toInt());
            break;
        case 3:
            state.setInkLineStyle(Qt::PenStyle(v.toInt()));
            break;
        case 4:
            state.setFigureBackgroundColor(v.value<QColor>());
            break;
        case 5:
            state.setFigureThickness(v.toInt());
            break;
        case 6:
            state.setPointEraserSize(v.toSizeF());
            break;
        }
    };
    apply(first);
    apply(second);
    QCOMPARE(spy.count(), notifications);
    // Only the first signal's kind is compared; the second one is merely counted.
    QCOMPARE(spy.first().at(0).value<State::NotifyStatePropertyType>(),
             State::NotifyStatePropertyType(type));
    // The thickness is set as an int but announced as a double, so receivers must read the value
    // as a double.
    if (setter == 1)
        QCOMPARE(spy.first().at(1).type(), QVariant::Double);
}

// With the tolerance of 40 used by the test, a red source (hue 0) must not touch green (hue 120).
// A source of hue 200 covers 160 to 240, which leaves out hue 120 and also grey, to which QColor
// gives the hue -1.
void TestBoardModel::adjustHue_data()
{
    QTest::addColumn<QColor>("from");
    QTest::addColumn<QColor>("to");
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QRgb>("expected");
    const QColor hue200 = QColor::fromHsl(200, 255, 128);
    // clang-format off
    QTest::newRow("red to blue")            << QColor(Qt::red) << QColor(Qt::blue) << qRgba(255, 0, 0, 255) << qRgba(0, 0, 255, 255);
    QTest::newRow("red keeps alpha")        << QColor(Qt::red) << QColor(Qt::blue) << qRgba(255, 0, 0, 128) << qRgba(0, 0, 255, 128);
    QTest::newRow("green untouched")        << QColor(Qt::red) << QColor(Qt::blue) << qRgba(0, 255, 0, 255) << qRgba(0, 255, 0, 255);
    QTest::newRow("transparent black")      << QColor(Qt::red) << QColor(Qt::blue) << qRgba(0, 0, 0, 0) << qRgba(0, 0, 0, 0);
    QTest::newRow("no wrap grey untouched") << hue200 << QColor(Qt::red) << qRgba(128, 128, 128, 255) << qRgba(128, 128, 128, 255);
    QTest::newRow("no wrap hue 120 kept")   << hue200 << QColor(Qt::red) << QColor::fromHsl(120, 255, 128).rgba() << QColor::fromHsl(120, 255, 128).rgba();
    // clang-format on
}

void TestBoardModel::adjustHue()
{
    QFETCH(QColor, from);
    QFETCH(QColor, to);
    QFETCH(QRgb, pixel);
    QFETCH(QRgb, expected);
    // Both pixels get the same colour and the second one is read back, so a loop that stops after
    // the first column would fail.
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, pixel);
    img.setPixel(1, 0, pixel);
    const QImage out = IImageUtils::adjustHue(img, from, to, 40);
    QCOMPARE(out.format(), QImage::Format_ARGB32);
    const QRgb got = out.pixel(1, 0);
    // Going to HSL and back may round a colour channel by one, so that much is allowed; alpha
    // takes no part in the conversion and must match exactly.
    QVERIFY2(qAbs(qRed(got) - qRed(expected)) <= 1 && qAbs(qGreen(got) - qGreen(expected)) <= 1
                 && qAbs(qBlue(got) - qBlue(expected)) <= 1 && qAlpha(got) == qAlpha(expected),
             qPrintable(QString::number(got, 16)));
    // Hues from 160 to 240 follow a hue-200 source: a hue-230 pixel changes.
    if (QTest::currentDataTag() == QByteArray("no wrap grey untouched")) {
        // Hue 230 is 30 away from 200 and so within the tolerance. This shows that the grey stayed
        // the same because of its hue, not because nothing is ever changed.
        img.setPixel(1, 0, QColor::fromHsl(230, 255, 128).rgba());
        QVERIFY(IImageUtils::adjustHue(img, from, to, 40).pixel(1, 0) != img.pixel(1, 0));
    }
}

void TestBoardModel::utilities()
{
    // Halves round upwards, not away from zero: 2.5 becomes 3, but -2.5 becomes -2.
    QCOMPARE(ISlidePoint(2.5, -2.5).toPoint(), QPoint(3, -2));
    QCOMPARE(ISlidePoint(2.5, -2.5).at(0), 2.5);
    // An index as far out as 5 gives y instead of failing.
    QCOMPARE(ISlidePoint(2.5, -2.5).at(5), -2.5);
    // Null is accepted by both helpers, with different answers: it counts as rotatable but not as
    // text.
    QVERIFY(IItemUtils::canRotate(nullptr));
    QVERIFY(!IItemUtils::isTextItem(nullptr));
    IPolygonInkElement segment(QLineF(0, 0, 5, 0), 2);
    QVERIFY(!IItemUtils::canOrder(&segment));
    ITextElement text;
    QVERIFY(IItemUtils::isTextItem(&text));
    QVERIFY(!IItemUtils::canRotate(&text));
    // The two ends behave differently. Above the range the value wraps, so 2.5 gives 0.5 where a
    // clamp would give 1; below it the value is clamped, so -0.3 gives 0 where wrapping would give
    // 0.7.
    QCOMPARE(IImageUtils::_realBound(0, 1, 2.5), 0.5);
    QCOMPARE(IImageUtils::_realBound(0, 1, -0.3), 0.0);
    QImage half(1, 1, QImage::Format_ARGB32);
    half.setPixel(0, 0, qRgba(10, 20, 30, 201));
    // 201 * 0.5 is 100.5, and the fraction is dropped; rounding would give 101.
    QCOMPARE(qAlpha(IImageUtils::adjustAlpha(half, 0.5).pixel(0, 0)), 100);
}

// A text with too few numbers, such as "matrix(2, 0, 3)", gives the identity rather than a partly
// filled matrix.
void TestBoardModel::matrixText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTransform>("matrix");
    // clang-format off
    QTest::newRow("three numbers")  << "matrix(2, 0, 3)" << QTransform();
    // The numbers come in the order of QTransform's six-value constructor: m11, m12, m21, m22, dx,
    // dy.
    QTest::newRow("scale and move") << "matrix(2, 0, 0, 2, 10, 20)" << QTransform(2, 0, 0, 2, 10, 20);
    // A part that is not a number reads as 0 and keeps its place, so the parts after it are not
    // shifted.
    QTest::newRow("not a number")   << "matrix(1, x, 0, 1, 5, 6)" << QTransform(1, 0, 0, 1, 5, 6);
    QTest::newRow("empty parts")    << "matrix(1,,,1,,)" << QTransform(1, 0, 0, 1, 0, 0);
    // Sixteen significant digits and an exponent: writing with the usual six digits would lose
    // part of the first value and fail the round trip.
    QTest::newRow("exact digits")   << "matrix(0.1234567890123456, 0, 0, 1, -3.5, 1e-07)" << QTransform(0.1234567890123456, 0, 0, 1, -3.5, 1e-07);
    // clang-format on
}

void TestBoardModel::matrixText()
{
    QFETCH(QString, text);
    QFETCH(QTransform, matrix);
    QCOMPARE(matrixFromText(text), matrix);
    // The text form round-trips exactly.
    QCOMPARE(matrixFromText(matrixToText(matrix)), matrix);
    // Fixes the written form itself: a comma and a space between values, and whole numbers without
    // decimals.
    QCOMPARE(matrixToText(QTransform(2, 0, 0, 2, 10, 20)),
             QStringLiteral("matrix(2, 0, 0, 2, 10, 20)"));
}

// Each row sets one key and reads it back. The expected value differs from the one set where the
// element converts the value or does not take it through this key.
void TestBoardModel::propertyKeys_data()
{
    QTest::addColumn<int>("kind"); // 0 template (path base), 1 own keys (text)
    QTest::addColumn<int>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected"); // invalid: not honoured on set
    // clang-format off
    QTest::newRow("path id")          << 0 << 1  << QVariant("abc") << QVariant("abc");
    QTest::newRow("path locked")      << 0 << 24 << QVariant(true) << QVariant(true);
    QTest::newRow("path layer")       << 0 << 25 << QVariant(3.5) << QVariant(3.5);
    QTest::newRow("path x")           << 0 << 27 << QVariant(12.5) << QVariant(12.5);
    QTest::newRow("path y")           << 0 << 28 << QVariant(-4.0) << QVariant(-4.0);
    QTest::newRow("path source")      << 0 << 33 << QVariant("/tmp/a.png") << QVariant(QString());
    // The text "7" comes back as the integer 7, so the setter converts it.
    QTest::newRow("path user type")   << 0 << 35 << QVariant("7") << QVariant(7);
    QTest::newRow("path user value")  << 0 << 36 << QVariant(QPoint(1, 2)) << QVariant(QPoint(1, 2));
    // The path base does not handle ink colour, so reading it back gives an invalid QVariant.
    QTest::newRow("path ink colour")  << 0 << 3  << QVariant("red") << QVariant();
    QTest::newRow("text id")          << 1 << 1  << QVariant("t1") << QVariant("t1");
    QTest::newRow("text layer")       << 1 << 25 << QVariant(2.0) << QVariant(2.0);
    QTest::newRow("text source")      << 1 << 33 << QVariant("/tmp/a.png") << QVariant(QString());
    QTest::newRow("text resource")    << 1 << 34 << QVariant("r.png") << QVariant(QString());
    // clang-format on
}

void TestBoardModel::propertyKeys()
{
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    CountingElement path;
    ITextElement text;
    // The element and the graphics item are separate bases of these classes, so each pointer is
    // cast from the concrete object, never from one base to the other.
    IElement *e = kind == 0 ? static_cast<IElement *>(&path) : static_cast<IElement *>(&text);
    QGraphicsItem *item = kind == 0 ? static_cast<QGraphicsItem *>(&path) : &text;
    const auto k = ZK_IBOARD_ENUM::ElementStype(key);
    e->setElementProperty(k, value);
    QCOMPARE(e->getElementProperty(k), expected);
    // Set through the property key, the layer also reaches the z value for both kinds, whereas
    // calling setLayer() on a path element does not touch it.
    if (key == 25)
        QCOMPARE(item->zValue(), value.toDouble());
    QCOMPARE(e->getElementProperty(ZK_IBOARD_ENUM::ELEMENT_TYPE).toInt(), item->type());
}

void TestBoardModel::copyParameters()
{
    // Fresh template element: layer 0, unlocked, user type 0, invalid user value.
    CountingElement a;
    QCOMPARE(a.getLayer(), 0.0);
    QVERIFY(!a.isLocked() && a.userType() == 0 && !a.userValue().isValid());
    a.setLayer(4);
    QCOMPARE(a.zValue(), 0.0); // the template's setLayer leaves the z value
    a.setLocked(true);
    a.setPos(3, 4);
    a.setTransform(QTransform::fromScale(2, 2));
    a.setSourceFile("/pictures/desk.jpg");
    a.setUserData(9, "note");
    a.setId("a-id");
    // deepCopy() hands over ownership, so the unique_ptr frees the copy while b is only a typed
    // view of it.
    std::unique_ptr<IElement> copy(a.deepCopy());
    auto *b = dynamic_cast<CountingElement *>(copy.get());
    QVERIFY(b);
    QCOMPARE(b->getLayer(), 4.0);
    QVERIFY(b->isLocked());
    QCOMPARE(b->pos(), QPointF(3, 4));
    QCOMPARE(b->transform(), QTransform::fromScale(2, 2));
    QCOMPARE(b->sourceFile(), QStringLiteral("/pictures/desk.jpg"));
    // The copy gets a resource name of its own with the source file's suffix, so the two elements
    // do not share one name.
    QVERIFY(b->resourceName().endsWith(".jpg") && b->resourceName() != a.resourceName());
    QCOMPARE(b->userType(), 9);
    QCOMPARE(b->getId(), QString()); // the id is not copied
    // Key 26 reads the scene matrix but sets the item's own: inside a moved parent they differ.
    QGraphicsRectItem parent;
    parent.setTransform(QTransform::fromTranslate(100, 0));
    CountingElement child;
    child.setParentItem(&parent);
    const QString sceneText
        = child.getElementProperty(ZK_IBOARD_ENUM::ELEMENT_TRANSFORM).toString();
    QCOMPARE(sceneText, QStringLiteral("matrix(1, 0, 0, 1, 100, 0)"));
    child.setElementProperty(ZK_IBOARD_ENUM::ELEMENT_TRANSFORM, sceneText);
    // The parent moves by 100, and the child has now taken the scene matrix's 100 as its own,
    // which makes 200. Writing back the value just read therefore moves a child of a transformed
    // parent.
    QCOMPARE(child.sceneTransform().dx(), 200.0);
    // A QGraphicsItem deletes its children, and child lives on the stack, so it must not still be
    // attached when parent is destroyed.
    child.setParentItem(nullptr);
    // Copies onto another kind do nothing.
    ITextElement text;
    a.copyItemParameters(&text);
    // The text keeps its own default layer instead of taking the 4 set on a.
    QCOMPARE(text.getLayer(), -8990001.0);
}

// The outline reaches half the width past the line on every side, ends included: for (0, 0) to
// (10, 0) at width 4 the bounds run from -2 to 12 and from -2 to 2. The ends are round, so (11.5,
// 1.8) lies within those bounds but about 2.3 from the end point, beyond the radius of 2, and is
// outside.
void TestBoardModel::outline_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<double>("width");
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<QPointF>("inside");
    QTest::addColumn<QPointF>("outside");
    // clang-format off
    QTest::newRow("horizontal")  << QLineF(0, 0, 10, 0) << 4.0 << QRectF(-2, -2, 14, 4) << QPointF(11.5, 0) << QPointF(11.5, 1.8);
    QTest::newRow("vertical")    << QLineF(5, 5, 5, 25) << 6.0 << QRectF(2, 2, 6, 26) << QPointF(5, 27.5) << QPointF(2.3, 27.5);
    // A 30 by 40 line is 50 long, and (30, 0) is 24 away from it, far more than the half width of
    // 5, though it lies inside the bounding box.
    QTest::newRow("diagonal")    << QLineF(0, 0, 30, 40) << 10.0 << QRectF(-5, -5, 40, 50) << QPointF(15, 20) << QPointF(30, 0);
    // A line without length gives a circle, here of radius 4 around (3, 3). The corner point (6.5,
    // 6.5) is about 4.95 from the centre and so outside.
    QTest::newRow("zero length") << QLineF(3, 3, 3, 3) << 8.0 << QRectF(-1, -1, 8, 8) << QPointF(3, 6.5) << QPointF(6.5, 6.5);
    // clang-format on
}

void TestBoardModel::outline()
{
    QFETCH(QLineF, line);
    QFETCH(double, width);
    QFETCH(QRectF, bounds);
    QFETCH(QPointF, inside);
    QFETCH(QPointF, outside);
    const QPolygonF outline = Q_LINE_TO_POLYGON(line, width);
    const QRectF r = outline.boundingRect();
    // The round ends are made of straight pieces whose corners may fall just short of the true
    // extreme, hence the tolerance of 0.05.
    QVERIFY2(qAbs(r.left() - bounds.left()) < 0.05 && qAbs(r.top() - bounds.top()) < 0.05
                 && qAbs(r.right() - bounds.right()) < 0.05
                 && qAbs(r.bottom() - bounds.bottom()) < 0.05,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(r.left())
                            .arg(r.top())
                            .arg(r.right())
                            .arg(r.bottom())));
    // With the odd-even rule an area covered twice counts as outside, so this would also fail if
    // the outline overlapped itself at that point.
    QVERIFY(outline.containsPoint(inside, Qt::OddEvenFill));
    QVERIFY(!outline.containsPoint(outside, Qt::OddEvenFill));
    // Closed means that the first point is repeated as the last.
    QVERIFY(outline.isClosed());
}

void TestBoardModel::slideLayers()
{
    ISlide slide;
    // A UUID in text form has 36 characters without braces and 38 with them.
    QCOMPARE(slide.id().size(), 36);
    QVERIFY(!slide.id().contains('{'));
    QCOMPARE(slide.getCurrentMaxLayer(), -9000000.0);
    QSignalSpy added(&slide, &ISlide::sgElementsAddedEvent);
    QSignalSpy changed(&slide, &ISlide::sgSlideChangedEvent);
    auto *a = new CountingElement;
    auto *b = new CountingElement;
    slide.add(a, false);
    slide.add(b, true); // silent: only the change notification
    // The silent add leaves out the added signal but not the changed one, hence one against two.
    QCOMPARE(added.count(), 1);
    QCOMPARE(changed.count(), 2);
    // Adding raises an element's layer by 0.01. Both started at 0, so they end up equal, and
    // neither is put above the other.
    QCOMPARE(a->getLayer(), 0.01);
    QCOMPARE(b->getLayer(), 0.01);
    // With equal z values QGraphicsScene stacks the later item on top, so b comes first in
    // descending order.
    QCOMPARE(slide.items(Qt::DescendingOrder).first(), static_cast<QGraphicsItem *>(b));
    a->setLayer(3.7);
    b->setLayer(2);
    // The highest layer is 3.7, but the slide reports it without its fraction; rounding would give
    // 4.
    QCOMPARE(slide.getCurrentMaxLayer(), 3.0);
    // A text element keeps its layer in other data keys and sets its z value with it.
    auto *text = new ITextElement("x");
    slide.add(text, false);
    // The same 0.01 step is added to the text's own default layer, which keeps it far below the
    // paths.
    QCOMPARE(text->zValue(), -8990001.0 + 0.01);
    QCOMPARE(slide.elements().size(), 3);
}

void TestBoardModel::slideClears()
{
    ISlide slide;
    auto *text = new ITextElement("keep");
    auto *stroke = new CountingElement;
    auto *locked = new CountingElement;
    locked->setLocked(true);
    // Type UserType + 4 is treated as ink too, so clearInkItems() must take this one along with
    // the stroke.
    auto *figure = new CountingElement(QGraphicsItem::UserType + 4);
    for (IElement *e : QList<IElement *> { text, stroke, locked, figure })
        slide.add(e, true);
    QSignalSpy removed(&slide, &ISlide::sgElementsRemovedEvent);
    QSignalSpy changed(&slide, &ISlide::sgSlideChangedEvent);
    QSet<QGraphicsItem *> ink = slide.clearInkItems();
    // The set holds just what was taken: text is not ink, and the locked element is passed over.
    QCOMPARE(ink, (QSet<QGraphicsItem *> { stroke, figure }));
    // One signal covers the whole batch, and a clear does not send the general changed signal.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(changed.count(), 0);
    QVERIFY(slide.contains(locked) && slide.contains(text));
    // Nothing of the kind left: no notification, an empty set; the last clear's items died.
    const int aliveBefore = CountingElement::alive;
    // The slide keeps the items of a clear alive until the next clear, so this call destroys
    // stroke and figure even though it finds nothing new. The pointers in ink are dead from here
    // on.
    QVERIFY(slide.clearInkItems().isEmpty());
    QCOMPARE(CountingElement::alive, aliveBefore - 2);
    QCOMPARE(removed.count(), 1);
    // Paths and text leave; the locked stroke survives every clear.
    QCOMPARE(slide.clearPathItems().size(), 1);
    // clearPathItems() has already taken the text, and the locked stroke does not count, so
    // nothing is left to take.
    QCOMPARE(slide.clearAllItems().size(), 0);
    QCOMPARE(slide.elements(), QList<IElement *> { locked });
}

void TestBoardModel::slideOwnership()
{
    // Drops the counts of earlier tests, whose addresses may be handed out again here.
    CountingElement::destroyed.clear();
    const int before = CountingElement::alive;
    {
        // The inner block ends the slide's life before the final counts, so its destructor is
        // tested as well.
        ISlide slide;
        auto *kept = new CountingElement;
        auto *taken = new CountingElement;
        auto *cleared = new CountingElement;
        auto *locked = new CountingElement;
        locked->setLocked(true);
        for (IElement *e : QList<IElement *> { kept, taken, cleared, locked })
            slide.add(e, true);
        // remove() hands the element to the caller, who destroys it only if it left.
        slide.remove(taken, false);
        // An element that was removed belongs to no scene, so the delete below cannot collide with
        // the slide's own cleanup.
        QVERIFY(!slide.contains(taken) && !taken->scene());
        delete taken;
        // A locked element is refused and stays with the slide. A caller that deleted it without
        // checking contains() would destroy it a second time.
        slide.remove(locked, false);
        QVERIFY(slide.contains(locked));
        slide.remove(kept, true);
        slide.add(kept, true); // put back: the slide owns it again
        slide.clearAllItems(); // takes kept and cleared; locked stays
        // Only taken is gone. kept and cleared have left the slide but are still held by it, and
        // locked never left, which makes three.
        QCOMPARE(CountingElement::alive, before + 3);
    }
    // The destructor must free both the elements still on the slide and those held from the last
    // clear.
    QCOMPARE(CountingElement::alive, before);
    for (int count : qAsConst(CountingElement::destroyed))
        QCOMPARE(count, 1);
    // All four elements were alive together, so their addresses differ and each must have its own
    // entry, with a count of exactly 1.
    QCOMPARE(CountingElement::destroyed.size(), 4);
}

// QTEST_MAIN creates the application object before the tests run, which the text elements need for
// their fonts.
QTEST_MAIN(TestBoardModel)
#include "tst_boardmodel.moc"
