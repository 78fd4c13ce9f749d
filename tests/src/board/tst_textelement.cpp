// The text element: wrap width, whole-element formatting, focus rules and copies.
#include "board/item/itextelement.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

// Checks the text item's size limits, font toggles, focus handling, placeholder and copying.
// Formatting goes two ways: calls on the whole element change its font, which formatFont follows,
// while the selection calls change just the characters under the text cursor and do nothing
// without a selection. Editing ends through a focus-out event or finishEdit, and the focus tests
// send such events straight to the item through the scene. The sizing tests compare with values
// worked out from font metrics, so they do not depend on one installed font.
class TestTextElement : public QObject
{
    Q_OBJECT
private slots:
    void basics();
    void textWidth_data();
    void textWidth();
    void toggles_data();
    void toggles();
    void focusRules_data();
    void focusRules();
    void placeholder();
    void resize();
    void copies_data();
    void copies();
    void selectionFormats();
};

void TestTextElement::basics()
{
    ITextElement text;
    // Qt reserves item types from 65536 upward for applications; this is 65536 + 11. Casts by item
    // type rely on the number.
    QCOMPARE(text.type(), 65547);
    QCOMPARE(text.getLayer(), -8990001.0);
    // The layer is also the stacking value, so the two have to agree.
    QCOMPARE(text.zValue(), -8990001.0);
    QVERIFY(!text.isLocked());
    // 36 is the length of a UUID written with dashes and without braces.
    QCOMPARE(text.getId().size(), 36);
    QVERIFY(text.flags() & QGraphicsItem::ItemIsSelectable);
    QCOMPARE(text.acceptedMouseButtons(), Qt::MouseButtons(Qt::LeftButton));
    text.setFontSize(12.7);
    // Fractions of a point are cut off, not rounded: 12.7 gives 12.
    QCOMPARE(text.font().pointSize(), 12);
    QCOMPARE(text.formatFont().pointSize(), 12);
    text.setFontFamily(QStringLiteral("Arial"));
    QCOMPARE(text.font().family(), QStringLiteral("Arial"));
    text.setEditable(true);
    QVERIFY(text.isEditable());
    // 19 is 1 + 2 + 16: selectable by mouse, selectable by keyboard, and editable.
    QCOMPARE(int(text.textInteractionFlags()), 19);
    text.setEditable(false);
    QVERIFY(!text.isEditable());
    // Background colour without a selection: nothing, not even the stored colour.
    text.setBackgroundColor(Qt::yellow);
    QCOMPARE(text.getBackgroundColor(), QColor(255, 255, 255, 0));
    text.alignText(Qt::AlignJustify);
    // Justify is not kept; the alignment reads back as left.
    QCOMPARE(text.textAlignment(), Qt::Alignment(Qt::AlignLeft));
}

void TestTextElement::textWidth_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<double>("asked");
    QTest::addColumn<QString>("rule");
    // 5 is narrower than a line is high, so the width is raised to the line height.
    QTest::newRow("one line at least") << "Hello" << 5.0 << "line";
    QTest::newRow("empty: 20 at least") << "" << 5.0 << "empty";
    QTest::newRow("wide kept") << "Hello" << 300.0 << "asked";
}

void TestTextElement::textWidth()
{
    QFETCH(QString, content);
    QFETCH(double, asked);
    QFETCH(QString, rule);
    ITextElement text(content);
    QFont f = text.font();
    f.setPointSize(24);
    text.setFont(f);
    text.setTextWidth(asked);
    const double line = QFontMetricsF(f).height();
    // An empty text has two lower limits, the line height and 20, and the larger one wins.
    const double expected = rule == "asked" ? asked : rule == "line" ? line : qMax(line, 20.0);
    QCOMPARE(text.textWidth(), expected);
    text.setTextHeight(1);
    // A height of 1 is raised to one line plus the document margin above and below.
    QCOMPARE(text.textHeight(), 2 * text.document()->documentMargin() + line);
    QCOMPARE(text.boundingRect().height(), text.textHeight());
}

void TestTextElement::toggles_data()
{
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("boldWeight");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("italicStyle");
    // clang-format off
    QTest::newRow("57 to bold")       << 57 << 75 << int(QFont::StyleNormal)  << int(QFont::StyleItalic);
    QTest::newRow("63 to normal")     << 63 << 50 << int(QFont::StyleItalic)  << int(QFont::StyleNormal);
    // Oblique counts as italic, so the toggle goes to upright and not to true italic.
    QTest::newRow("oblique to normal") << 50 << 75 << int(QFont::StyleOblique) << int(QFont::StyleNormal);
    // clang-format on
}

void TestTextElement::toggles()
{
    QFETCH(int, weight);
    QFETCH(int, boldWeight);
    QFETCH(int, style);
    QFETCH(int, italicStyle);
    ITextElement text(QStringLiteral("word"));
    QFont f = text.font();
    f.setWeight(weight);
    f.setStyle(QFont::Style(style));
    text.setFont(f);
    // The toggles run one after another on the same element, so each works on the font the
    // previous one left behind.
    text.setTextBold();
    QCOMPARE(text.font().weight(), boldWeight);
    text.setTextItalic();
    QCOMPARE(int(text.font().style()), italicStyle);
    const bool under = text.font().underline();
    text.setTextUnderline();
    QCOMPARE(text.font().underline(), !under);
    QCOMPARE(text.formatFont(), text.font());
}

void TestTextElement::focusRules_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("canFocusOut");
    QTest::addColumn<bool>("staysEditing");
    QTest::newRow("popup") << int(Qt::PopupFocusReason) << true << true;
    QTest::newRow("window switch") << int(Qt::ActiveWindowFocusReason) << true << true;
    // The reason alone would end editing, as the next row shows; the hold set through
    // setCanFocusOut prevents it.
    QTest::newRow("held by the tool bar") << int(Qt::MouseFocusReason) << false << true;
    QTest::newRow("click elsewhere") << int(Qt::MouseFocusReason) << true << false;
}

void TestTextElement::focusRules()
{
    QFETCH(int, reason);
    QFETCH(bool, canFocusOut);
    QFETCH(bool, staysEditing);
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    auto *text = new ITextElement(QStringLiteral("kept"));
    scene.addItem(text);
    view.show();
    // An item gets the keyboard focus only in an active scene, so the window must be active before
    // setFocus.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    text->setEditable(true);
    text->setFocus(Qt::OtherFocusReason);
    QVERIFY(text->hasFocus());
    QVERIFY(text->isEditable());
    QVERIFY(text->isSelected());
    QSignalSpy ended(text, &ITextElement::endEdit);
    text->setCanFocusOut(canFocusOut);
    QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
    // The event goes directly to the item, so the reason is exactly the one from the table and the
    // window keeps its own focus.
    scene.sendEvent(text, &out);
    QCOMPARE(text->isEditable(), staysEditing);
    // Listeners hear of the end exactly once, and not at all while editing goes on.
    QCOMPARE(ended.count(), staysEditing ? 0 : 1);
}

void TestTextElement::placeholder()
{
    QGraphicsScene scene;
    auto *text = new ITextElement;
    scene.addItem(text);
    QFont f = text->font();
    f.setPointSize(30);
    text->setFont(f);
    text->setEditable(true);
    // Finishing with no text brings up the placeholder, ends editing and drops the selection.
    text->finishEdit();
    QVERIFY(text->isPlaceholderShown());
    QVERIFY(!text->isEditable());
    QVERIFY(!text->isSelected());
    QCOMPARE(text->getElementProperty(ZK_IBOARD_ENUM::ELEMENT_PLACEHOLDER).toBool(), true);
    // The font is changed while the placeholder is showing. The later check for 30 points proves
    // that the user's font was put away before and comes back on focus, over the 10 set here.
    f.setPointSize(10);
    text->setFont(f);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    scene.sendEvent(text, &in);
    QVERIFY(!text->isPlaceholderShown());
    QCOMPARE(text->font().pointSize(), 30);
    // The placeholder's words are taken out on focus, so they never mix with what is typed.
    QVERIFY(text->toPlainText().isEmpty());
    QVERIFY(text->isEditable());
}

void TestTextElement::resize()
{
    QGraphicsScene scene;
    auto *text = new ITextElement(QStringLiteral("a few words to wrap"));
    scene.addItem(text);
    text->setTextWidth(200);
    // The item's own width is measured because resize works by ratio: the same width leaves 200 as
    // it is, and twice the width gives 400. The height of 10 has no effect on the wrap width.
    const double w = text->size().width();
    text->resize(w, 10);
    QCOMPARE(text->textWidth(), 200.0);
    text->resize(QSizeF(2 * w, 10));
    QCOMPARE(text->textWidth(), 400.0);
}

void TestTextElement::copies_data()
{
    QTest::addColumn<double>("rotation");
    QTest::newRow("upright") << 0.0;
    QTest::newRow("-90") << -90.0;
    QTest::newRow("-270") << -270.0;
}

void TestTextElement::copies()
{
    QFETCH(double, rotation);
    QGraphicsScene scene;
    auto *text = new ITextElement(QStringLiteral("plain bold tail"));
    scene.addItem(text);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(20);
    text->setFont(f);
    text->setDefaultTextColor(QColor(10, 120, 200, 180));
    text->setTextWidth(180);
    // Width, height and rotation are set before the position, so the copy is compared with an
    // element that has been both sized and turned.
    text->setTextHeight(90);
    text->setRotation(rotation);
    text->setPos(40, 50);
    text->setLayer(3);
    // "bold" made bold through a selection format.
    QTextCursor cursor = text->textCursor();
    // In "plain bold tail" the word "bold" takes characters 6 to 9, so the selection runs from 6
    // to 10.
    cursor.setPosition(6);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    text->setSelectedTextBold();
    QTextCursor probe(text->document());
    // A cursor reports the format of the character before it; at 8 that is the "o", well inside
    // the bold word.
    probe.setPosition(8);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));

    // The copy is on no scene, so the scoped pointer has to delete it.
    QScopedPointer<IElement> copyElement(text->deepCopy());
    auto *copy = dynamic_cast<ITextElement *>(copyElement.data());
    QVERIFY(copy);
    QVERIFY(copy->getId() != text->getId());
    QCOMPARE(copy->toPlainText(), text->toPlainText());
    QCOMPARE(copy->font(), text->font());
    QCOMPARE(copy->defaultTextColor(), text->defaultTextColor());
    QCOMPARE(copy->textWidth(), text->textWidth());
    QCOMPARE(copy->textHeight(), text->textHeight());
    QCOMPARE(copy->rotation(), rotation);
    QCOMPARE(copy->pos(), text->pos());
    QCOMPARE(copy->getLayer(), 3.0);
    QTextCursor copyProbe(copy->document());
    copyProbe.setPosition(8);
    // A copy takes over the text and the element-wide font and colour, but not formats given to
    // single words, so "bold" is plain again.
    QVERIFY(copyProbe.charFormat().fontWeight() != int(QFont::Bold));
}

void TestTextElement::selectionFormats()
{
    ITextElement text(QStringLiteral("colour me"));
    // Without a selection nothing is stored.
    text.setSelectedTextColor(Qt::red);
    QCOMPARE(text.getSelectedTextColor(), QColor(Qt::black));
    QTextCursor cursor = text.textCursor();
    cursor.setPosition(0);
    // Positions 0 to 6 cover "colour", so the colours set next have characters to apply to.
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    text.setTextCursor(cursor);
    text.setSelectedTextColor(Qt::red);
    text.setBackgroundColor(Qt::yellow);
    QCOMPARE(text.getSelectedTextColor(), QColor(Qt::red));
    QCOMPARE(text.getBackgroundColor(), QColor(Qt::yellow));
    text.alignText(Qt::AlignCenter);
    QCOMPARE(text.textAlignment(), Qt::Alignment(Qt::AlignCenter));
    // The call returns the inverse of the scale, 1 / 2 = 0.5, and the element's matrix stays the
    // identity.
    QCOMPARE(text.setInitialScale(2, 2), 0.5);
    QCOMPARE(text.getCurrentMatrix(), QTransform());
}

QTEST_MAIN(TestTextElement)
#include "tst_textelement.moc"
