/*
 * Builds a row of four buttons with a counter and walks a list of picture pairs with them. Clicks
 * arrive by button id in slButtonClick, which either emits a signal or moves the position. A new
 * list, a rescanned folder and a step all end in showCurrent, which brings the position into
 * range, updates buttons and counter and emits the pair. Code that changes the list or the
 * position has to finish with that call.
 */
#include "customui/document/idocumentbottombar.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>

IDocumentBottomBar::IDocumentBottomBar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(0, 0, 0, 80));
}

void IDocumentBottomBar::CreateUI()
{
    const double r = IGSQUARERATE;
    setFixedHeight(int(60 * r));
    const QSize size(int(40 * r), int(40 * r));
    // Each button takes three pictures numbered after its name, such as "previous1.svg" to
    // "previous3.svg". The id is what slButtonClick and setButtonEnable know the button by, so the
    // numbers must agree in all three places.
    auto make = [&](int id, const QString &text, const char *name) {
        const QString base = QStringLiteral(":/document/document/") + QLatin1String(name);
        return CreateButton(id, text, base + "1.svg", base + "2.svg", base + "3.svg", size, false,
                            true, this);
    };
    IIToolButton *save = make(0, tr("Save"), "save");
    IIToolButton *previous = make(1, tr("Previous"), "previous");
    IIToolButton *next = make(2, tr("Next"), "next");
    IIToolButton *cancel = make(3, tr("Cancel"), "cancel");
    save->setEnabled(false);
    cancel->setEnabled(false);
    // The text is a placeholder until showCurrent writes the first real count.
    m_counter = createColorLabel(QStringLiteral("12/99"), Qt::white, uiFont(14, 50), this);
    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(save);
    layout->addSpacing(int(30 * r));
    layout->addWidget(previous);
    layout->addSpacing(int(30 * r));
    layout->addWidget(next);
    layout->addSpacing(int(30 * r));
    layout->addWidget(cancel);
    layout->addStretch();
    layout->addWidget(m_counter);
    layout->addSpacing(int(20 * r));
    connect(this, &IBaseFrame::sgButtonClick, this, &IDocumentBottomBar::slButtonClick);
}

void IDocumentBottomBar::slButtonClick(bool, QVariant id)
{
    switch (id.toInt()) {
    case 0:
        emit sgSaveImgs();
        break;
    case 1:
        updateImg(false);
        break;
    case 2:
        updateImg(true);
        break;
    case 3:
        emit sgCancelImgs();
        break;
    default:
        break;
    }
}

// Starts before the first pair and steps forward once, which shows pair 1, or position 0 if the
// list is empty.
void IDocumentBottomBar::setImgPaths(const QList<QStringList> &pairs)
{
    m_pairs = pairs;
    m_count = m_pairs.size();
    m_position = 0;
    updateImg(true);
}

void IDocumentBottomBar::updateImg(const bool &forward)
{
    // The step may leave the range; showCurrent pulls it back. Forward from 5 of 5 gives 6, then 5
    // again, and the same pair is emitted once more.
    m_position += forward ? 1 : -1;
    showCurrent();
}

// An empty name or a missing folder leaves the present list untouched. The position is kept across
// the rescan: 8 becomes 5 when only five pairs remain, and 0 becomes 1.
void IDocumentBottomBar::updateImgPath(const QString &folder)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(
        imageNameFilters(), QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    QList<QStringList> pairs;
    for (int i = 0; i < entries.size(); ++i) {
        const QString path = entries.at(i).absoluteFilePath();
        // Only the next entry is tried as the right half, so pairing depends on the name sort
        // above. "p1-l.png" followed by "p1-r.png" makes one pair, and the extra step skips the
        // right half; a different suffix on the second leaves both single.
        if (path.contains(QLatin1String("-l")) && i + 1 < entries.size()
            && entries.at(i + 1).absoluteFilePath()
                == QString(path).replace(QLatin1String("-l"), QLatin1String("-r"))) {
            pairs << QStringList { path, entries.at(i + 1).absoluteFilePath() };
            ++i;
        } else {
            pairs << QStringList { path, QString() };
        }
    }
    m_pairs = pairs;
    m_count = m_pairs.size();
    showCurrent();
}

// Keeps the position inside 1..count (0 for an empty list), then shows that pair.
void IDocumentBottomBar::showCurrent()
{
    // qBound needs its lower limit not above its upper one, so an empty list is handled apart.
    m_position = m_count == 0 ? 0 : qBound(1, m_position, m_count);
    setButtonEnable(1, m_position > 1);
    setButtonEnable(2, m_position < m_count);
    m_counter->setText(counterText());
    QString left, right;
    currentPath(left, right);
    emit sgCurrentImgs(left, right);
}

QString IDocumentBottomBar::counterText() const
{
    return QStringLiteral("%1/%2").arg(m_position).arg(m_count);
}

void IDocumentBottomBar::currentPath(QString &left, QString &right)
{
    // Cleared first, so a position outside the list hands back two empty paths and not the
    // caller's old values.
    left.clear();
    right.clear();
    if (m_position < 1 || m_position > m_pairs.size())
        return;
    const QStringList &pair = m_pairs.at(m_position - 1);
    left = pair.value(0);
    right = pair.value(1);
}
