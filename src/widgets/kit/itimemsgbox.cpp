#include "itimemsgbox.h"

#include "ikitsingleton.h"
#include "iroundedmask.h"
#include "kit/iglobals_ui.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

ITimeMsgBox *ITimeMsgBox::_instance = nullptr;
ITimeMsgBox *ITimeMsgBox::s_top = nullptr;

namespace {

const QPoint kCentred(-1000, -1000);
const int kHoldMs = 1000;

// A notice stays at full opacity while it is read: a short one a second, a longer one a
// second more for every twenty letters past the first twenty (a failure that says what to do
// runs to a hundred and more), at most eight seconds.
int holdMsFor(const QString &text)
{
    const int extra = std::max(0, static_cast<int>(text.size()) - 20) * 50;
    return std::min(8000, kHoldMs + extra);
}

QRect availableUnderCursor()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

ITimeMsgBox::ITimeMsgBox(QWidget *parent)
    : QWidget(parent)
    , m_radius(8 * IGSQUARERATE)
{
    if (!parent) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TranslucentBackground);
        new IRoundedMask(this, m_radius);
    }
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);

    m_animation = new QPropertyAnimation(m_opacity, "opacity", this);
    connect(m_animation, &QPropertyAnimation::finished, this, &QWidget::close);

    m_holdTimer = new QTimer(this);
    m_holdTimer->setSingleShot(true);
    m_holdTimer->setTimerType(Qt::PreciseTimer);
    connect(m_holdTimer, &QTimer::timeout, this, &ITimeMsgBox::startFade);

    CreateUI();
    hide();
}

ITimeMsgBox::~ITimeMsgBox()
{
    if (_instance == this)
        _instance = nullptr;
    if (s_top == this)
        s_top = nullptr;
}

ITimeMsgBox *ITimeMsgBox::instance()
{
    QWidget *frame = kitMainWindow();
    if (_instance && frame && _instance->parentWidget() != frame) {
        // Made before the main window existed: from now on a child of it, like every box
        // made after.
        delete _instance;
    }
    if (!_instance) {
        _instance = new ITimeMsgBox(frame);
        if (!frame)
            deleteWhenQuitting(_instance);
    }
    return _instance;
}

ITimeMsgBox *ITimeMsgBox::instanceTop()
{
    if (!s_top) {
        s_top = new ITimeMsgBox(nullptr);
        deleteWhenQuitting(s_top);
    }
    return s_top;
}

void ITimeMsgBox::CreateUI()
{
    m_label = new QLabel(this);
    m_label->setFont(uiFont(24, 75));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText); // file names and codes shown as they are
    m_label->setStyleSheet(QStringLiteral("QLabel{background-color:transparent;color:white;}"));
    auto *layout = new QVBoxLayout(this);
    const int margin = int(10 * IGSQUARERATE);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addStretch();
}

void ITimeMsgBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_bgColor);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
}

void ITimeMsgBox::fitToText(const QString &text)
{
    show();
    m_label->setText(text);
    // The fewest lines within the widest allowed line, made as even as they can be: a
    // wrapped notice leaves no word or character alone on its last line.
    const QFontMetrics metrics = m_label->fontMetrics();
    auto laid = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    };
    const QMargins margins = layout()->contentsMargins();
    int limit = metrics.averageCharWidth() * 40;
    if (QWidget *parent = parentWidget())
        limit = qMin(limit, parent->width() - 2 * (margins.left() + margins.right()));
    limit = qMax(limit, 1);
    const int height = laid(limit).height();
    int narrow = 1, wide = limit;
    while (narrow < wide) {
        const int mid = (narrow + wide) / 2;
        const QRect r = laid(mid);
        if (r.height() <= height && r.width() <= mid)
            wide = mid;
        else
            narrow = mid + 1;
    }
    m_label->setFixedSize(laid(wide).size());
    adjustSize();
}

void ITimeMsgBox::showMessageBox(const QString &text, int fadeMs, QPoint pos,
                                 const QRect &keepClear)
{
    // A running fade belongs to the previous notice: the new one starts at full opacity.
    m_animation->stop();
    m_opacity->setOpacity(1.0);
    fitToText(text);

    if (pos == kCentred) {
        const int w = width();
        const int h = height();
        if (QWidget *parent = parentWidget()) {
            pos = QPoint((parent->width() - w) / 2, (parent->height() - h) / 2);
            pos = clearOfLabels(pos, parent->rect(), keepClear);
        } else {
            const QRect area = availableUnderCursor();
            pos = QPoint(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
            pos = clearOfLabels(pos, area, keepClear);
        }
    }

    move(pos);
    raise();
    show();
    m_fadeMs = fadeMs;
    m_holdTimer->start(holdMsFor(text));
}

QPoint ITimeMsgBox::clearOfLabels(const QPoint &wanted, const QRect &area,
                                  const QRect &keepClear) const
{
    QWidget *parent = parentWidget();
    // A child box looks at its window; a box of its own at the other boxes of their own.
    QWidgetList labels;
    if (parent)
        labels = parent->window()->findChildren<QWidget *>();
    else
        labels = QApplication::topLevelWidgets();
    QList<QRect> taken;
    if (!keepClear.isEmpty())
        taken << keepClear;
    for (QWidget *label : labels) {
        if (label == this || !label->isVisible()
            || !(qobject_cast<ITimeMsgBox *>(label) || label->property("pallarixNotice").toBool()))
            continue;
        const QPoint global = label->mapToGlobal(QPoint(0, 0));
        taken << QRect(parent ? parent->mapFromGlobal(global) : global, label->size());
    }
    auto clear = [&](const QPoint &at) {
        const QRect box(at, size());
        return std::none_of(taken.cbegin(), taken.cend(),
                            [&](const QRect &r) { return r.intersects(box); });
    };
    if (clear(wanted))
        return wanted;
    // Just below or just above a label in the way, the nearest to the wanted place first.
    const int gap = int(8 * IGSQUARERATE);
    QList<QPoint> tries;
    for (const QRect &r : taken) {
        tries << QPoint(wanted.x(), r.bottom() + 1 + gap)
              << QPoint(wanted.x(), r.top() - gap - height());
    }
    std::sort(tries.begin(), tries.end(), [&](const QPoint &a, const QPoint &b) {
        return std::abs(a.y() - wanted.y()) < std::abs(b.y() - wanted.y());
    });
    for (const QPoint &at : tries) {
        if (area.contains(QRect(at, size())) && clear(at))
            return at;
    }
    return wanted;
}

void ITimeMsgBox::showMessageBox(const QString &text, QPoint pos)
{
    showMessageBox(text, 1000, pos);
}

void ITimeMsgBox::showMessageBoxForTop(const QString &text)
{
    fitToText(text);
    int x = 0;
    int y = 0;
    int areaWidth = 0;
    if (QWidget *parent = parentWidget()) {
        areaWidth = parent->width();
    } else {
        const QRect area = availableUnderCursor();
        x = area.x();
        y = area.y();
        areaWidth = area.width();
    }
    const QPoint pos(x + (areaWidth - width()) / 2, int(120 * IGSQUARERATE + y));
    showMessageBox(text, 1000, pos);
}

void ITimeMsgBox::startFade()
{
    m_animation->stop();
    m_animation->setDuration(m_fadeMs);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

void ITimeMsgBox::setFont(const QFont &font, QColor colour)
{
    m_label->setStyleSheet(
        QStringLiteral("QLabel{background-color:transparent;color:rgb(%1,%2,%3);}")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
    m_label->setFont(font);
}

void ITimeMsgBox::setBackgroundColor(const QColor &colour, int radius)
{
    m_bgColor = colour;
    m_radius = radius;
    update();
}
