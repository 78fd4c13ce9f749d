/*
 * Keeps a table of crop margins for the selected entries and edits it from two sides: text typed
 * into the four boxes and lines dragged on the canvas. Showing the widget rebuilds the table from
 * the Document page's selection with zero margins. Typing stores the margins and emits
 * sgCaptureChange, while a drag arrives through syncCaptureValue() and updates the box and the
 * table without that signal. m_sync is lowered while code fills the boxes, so that their
 * textChanged signals do not write back into the table.
 */
#include "customui/document/icapturewidget.h"

#include "customui/document/ibatchtoolpage.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Sets one margin of a set, leaving the other three: 0 top, 1 bottom, 2 left, 3 right.
void setMargin(QRect &m, int edge, int v)
{
    switch (edge) {
    case 0:
        // moveTop() keeps the height, which holds the bottom margin; setTop() would change it.
        // With y 10 and height 20, moveTop(5) leaves the height at 20, while setTop(5) would make
        // it 25. moveLeft() is used below for the same reason.
        m.moveTop(v);
        break;
    case 1:
        m.setHeight(v);
        break;
    case 2:
        m.moveLeft(v);
        break;
    case 3:
        m.setWidth(v);
        break;
    default:
        break;
    }
}

QLabel *iconLabel(const QString &icon, QSize size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QPixmap(icon));
    label->setScaledContents(true);
    label->setFixedSize(size * IGSQUARERATE);
    return label;
}

} // namespace

ICaptureWidget::ICaptureWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(245, 245, 245));
}

QStringList ICaptureWidget::entryKey(const QStringList &paths)
{
    // value() gives an empty string past the end of the list, so a one-path list and the same path
    // followed by an empty one give equal keys.
    return { paths.value(0), paths.value(1) };
}

QLineEdit *ICaptureWidget::CreateSpinBox()
{
    QLineEdit *box = createLineEdit(QStringLiteral("0"), QColor(0x33, 0x33, 0x33),
                                    QColor(0xcc, 0xcc, 0xcc), Qt::white, this);
    box->setFixedSize(QSize(50, 28) * IGSQUARERATE);
    box->setValidator(new QIntValidator(0, 9999, box));
    box->setMaxLength(4);
    box->setAlignment(Qt::AlignCenter);
    // textChanged also fires on setText(), unlike textEdited, which is why code that fills a box
    // has to lower m_sync first.
    connect(box, &QLineEdit::textChanged, this, &ICaptureWidget::slValueChanged);
    return box;
}

void ICaptureWidget::CreateUI()
{
    const double r = IGSQUARERATE;
    const bool chinese = appSettings().langId == QLatin1String("2052");
    const QString flag = chinese ? QStringLiteral(":/document2/document2/baseline1.svg")
                                 : QStringLiteral(":/document2/document2/baseline3.svg");
    const QString dash = chinese ? QStringLiteral(":/document2/document2/baseline2.svg")
                                 : QStringLiteral(":/document2/document2/baseline4.svg");
    const QColor dark(0x33, 0x33, 0x33), grey(0x99, 0x99, 0x99);
    const QFont font = uiFont(12, 50), small = uiFont(10, 50);
    auto label = [&](const QString &text, const QColor &c) {
        return createColorLabel(text, c, font, this);
    };
    m_top = CreateSpinBox();
    m_bottom = CreateSpinBox();
    m_left = CreateSpinBox();
    m_right = CreateSpinBox();
    const QString px = QStringLiteral("px");

    auto *layout = new QVBoxLayout(this);
    const int m = int(20 * r);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(int(10 * r));

    auto *row1 = new QHBoxLayout;
    row1->addWidget(label(tr("Set baseline:"), dark));
    row1->addWidget(iconLabel(flag, QSize(14, 14), this));
    row1->addStretch();
    layout->addLayout(row1);
    layout->addSpacing(int(15 * r));

    auto *row2 = new QHBoxLayout;
    row2->setSpacing(int(5 * r));
    row2->addStretch();
    row2->addWidget(label(tr("Top"), dark));
    row2->addWidget(m_top);
    row2->addWidget(label(px, dark));
    row2->addStretch();
    layout->addLayout(row2);
    layout->addSpacing(int(15 * r));

    auto *row3 = new QHBoxLayout;
    row3->setSpacing(int(5 * r));
    row3->addWidget(label(tr("Left"), dark));
    row3->addWidget(m_left);
    row3->addWidget(label(px, dark));
    row3->addStretch();
    row3->addWidget(label(tr("Right"), dark));
    row3->addWidget(m_right);
    row3->addWidget(label(px, dark));
    layout->addLayout(row3);
    layout->addSpacing(int(15 * r));

    auto *row4 = new QHBoxLayout;
    row4->setSpacing(int(5 * r));
    row4->addStretch();
    row4->addWidget(label(tr("Bottom"), dark));
    row4->addWidget(m_bottom);
    row4->addWidget(label(px, dark));
    row4->addStretch();
    layout->addLayout(row4);
    layout->addSpacing(int(20 * r));

    layout->addWidget(label(tr("Cutting method:"), dark));
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto makeMethod = [this, dark](int id, const QString &text) {
        IIToolButton *button
            = createRadioOption(this, id, text, QSize(80, 26), 5, 16, nullptr, dark);
        // The group id is what captureFlag() reads back, so 0 must stay "Leave blank" and 1 "Cut
        // off".
        m_group->addButton(button, id);
        return button;
    };
    IIToolButton *blank = makeMethod(0, tr("Leave blank"));
    IIToolButton *cut = makeMethod(1, tr("Cut off"));
    // The default is set once here; initData() resets margins but leaves the method alone, so the
    // user's choice survives hiding and showing the widget.
    cut->setChecked(true);
    auto *row6 = new QHBoxLayout;
    row6->addWidget(cut);
    row6->addStretch();
    row6->addWidget(blank);
    layout->addLayout(row6);
    layout->addSpacing(int(20 * r));

    layout->addWidget(label(tr("Note:"), grey));
    auto note = [&](const QString &icon, QSize size, const QString &text) {
        auto *row = new QHBoxLayout;
        row->addWidget(iconLabel(icon, size, this));
        QLabel *l = createColorLabel(text, grey, small, this);
        l->setWordWrap(true);
        row->addWidget(l, 1);
        layout->addLayout(row);
    };
    note(flag, QSize(14, 14), tr("This flag is used to crop all selected images"));
    note(dash, QSize(14, 3),
         tr("This dotted line indicates that it is only used to crop the current image"));
    layout->addStretch();
}

int ICaptureWidget::captureFlag() const
{
    // checkedId() is -1 when no button is checked, and that counts as cutting off too.
    return m_group->checkedId() == 0 ? 0 : 1;
}

QList<QList<QRect>> ICaptureWidget::captureRects() const
{
    QList<QList<QRect>> rects;
    for (const auto &entry : m_table)
        rects << entry.second;
    return rects;
}

QList<QList<QRect>> ICaptureWidget::captureRects(const QList<QStringList> &items) const
{
    QList<QList<QRect>> rects;
    for (const QStringList &item : items) {
        const int i = find(entryKey(item));
        // An unknown entry still adds a pair, so the result has one element per item and can be
        // matched to items by index. A default QRect has x, y, width and height 0, which reads as
        // zero margins.
        rects << (i < 0 ? QList<QRect> { QRect(), QRect() } : m_table.at(i).second);
    }
    return rects;
}

int ICaptureWidget::find(const QStringList &key) const
{
    // Callers may pass a raw path list or a finished key, as entryKey() returns a finished key
    // unchanged.
    const QStringList k = entryKey(key);
    for (int i = 0; i < m_table.size(); ++i) {
        if (m_table.at(i).first == k)
            return i;
    }
    return -1;
}

void ICaptureWidget::setBoxes(const QRect &margins)
{
    // Each setText() that changes a box calls slValueChanged() at once. Without this guard the
    // first call would store the new top margin together with the three old values of the other
    // boxes.
    m_sync = false;
    m_top->setText(QString::number(margins.y()));
    m_bottom->setText(QString::number(margins.height()));
    m_left->setText(QString::number(margins.x()));
    m_right->setText(QString::number(margins.width()));
    m_sync = true;
}

void ICaptureWidget::initData()
{
    setBoxes(QRect());
    m_table.clear();
    // The table is a snapshot of the selection: margins entered earlier are dropped, and entries
    // selected later are absent until the next reset.
    for (const QStringList &item : toolPageSelection(this))
        m_table.append({ entryKey(item), { QRect(), QRect() } });
    m_all = QRect();
    m_all2 = QRect();
    // setBoxes() has muted the boxes, so the zero margins are published by this direct call.
    // Nothing is emitted when the previewed entry is not in the selection.
    slValueChanged(QString());
}

void ICaptureWidget::slValueChanged(QString text)
{
    Q_UNUSED(text);
    const QStringList key = entryKey(toolPageCurrentKey(this));
    const int i = find(key);
    // Typing has no effect on the table while the previewed entry is not part of it.
    if (i < 0 || !m_sync)
        return;
    QRect margins;
    // An empty box converts to 0. Left 10, top 20, right 30 and bottom 40 give QRect(10, 20, 30,
    // 40), whose right() and bottom() are not the margins; read width() and height().
    margins.moveLeft(m_left->text().toInt());
    margins.moveTop(m_top->text().toInt());
    margins.setWidth(m_right->text().toInt());
    margins.setHeight(m_bottom->text().toInt());
    // Typed margins go to both pictures of the entry, replacing different values that dragging may
    // have given them.
    m_table[i].second = { margins, margins };
    emit sgCaptureChange(key, m_table.at(i).second, m_all, m_all2);
}

void ICaptureWidget::setCurrentCapture(QStringList paths)
{
    const QStringList key = entryKey(paths);
    const int i = find(key);
    if (i < 0)
        return;
    // The boxes show the first picture's margins, even if the second picture's differ. An entry
    // outside the table leaves the boxes as they were and emits nothing.
    setBoxes(m_table.at(i).second.value(0));
    emit sgCaptureChange(key, m_table.at(i).second, m_all, m_all2);
}

void ICaptureWidget::syncCaptureValue(int type, double value, bool first, bool all)
{
    if (type < 1 || type > 16)
        return;
    // Types run in groups of four, each in the order top, bottom, left, right. Type 7 gives (7 -
    // 1) % 4 = 2, the left edge. The array below must keep the order that setMargin() uses for its
    // edge numbers.
    const int edge = (type - 1) % 4;
    QLineEdit *boxes[4] = { m_top, m_bottom, m_left, m_right };
    m_sync = false;
    boxes[edge]->setText(QString::number(value, 'g', 6));
    m_sync = true;
    // The table holds whole pixels, so the fraction is cut: 12.7 is stored as 12.
    const int v = int(value);
    const int side = first ? 0 : 1;
    // Types 5 to 8 and 13 to 16 are the solid lines, which act on the whole table; the others act
    // on the previewed entry. A type that does not match the all flag changes the box and leaves
    // the table as it is. Type 14 with all set and first false sets the bottom margin of the
    // second picture in every entry, and in m_all2.
    const bool solid = (type >= 5 && type <= 8) || type >= 13;
    if (all) {
        if (!solid)
            return;
        // Indexing by side relies on both places that fill the table, initData() and
        // slValueChanged(), storing exactly two sets per entry.
        for (auto &entry : m_table)
            setMargin(entry.second[side], edge, v);
        setMargin(first ? m_all : m_all2, edge, v);
        return;
    }
    if (solid)
        return;
    const int i = find(toolPageCurrentKey(this));
    if (i >= 0)
        setMargin(m_table[i].second[side], edge, v);
}

void ICaptureWidget::showEvent(QShowEvent *event)
{
    // Every show starts over from the current selection, so margins typed before the widget was
    // hidden are lost.
    initData();
    IBaseFrame::showEvent(event);
}
