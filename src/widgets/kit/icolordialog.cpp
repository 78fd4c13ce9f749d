/*
 * Runs a modal choice of one colour and keeps the current choice as text in m_colorLabel. A swatch
 * click or a pick from the field writes a colour name there, Select leaves it, and the cancel
 * paths empty it, so getColor reads the result from the label and ignores what exec returns.
 * IColorImage paints the field into an image; the picker shows that image and pick reads pixels
 * back from it.
 */
#include "icolordialog.h"

#include "iicolorbutton.h"
#include "ikitsingleton.h"
#include "kit/iglobals_ui.h"

#include <QBoxLayout>
#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>

IColorDialog *IColorDialog::_instance = nullptr;

namespace {

// Column by column: preset k sits in row k % 5, column k / 5.
// clang-format off
const char *const kPresets[30] = {
    "#E0FFFF", "#AFEEEE", "#00FFFF", "#00CED1", "#008B8B",
    "#98FB98", "#90EE90", "#00FF00", "#32CD32", "#228B22",
    "#FFFACD", "#EEE8AA", "#FFD700", "#DAA520", "#B8860B",
    "#FFA07A", "#FF7F50", "#FF6347", "#FF4500", "#FF0000",
    "#DDA0DD", "#EE82EE", "#BA55D3", "#9400D3", "#4B0082",
    "#F5F5F5", "#DCDCDC", "#A9A9A9", "#696969", "#000000",
};
// clang-format on

} // namespace

IColorDialog::IColorDialog(QWidget *parent)
    : ICustomWidget(tr("Select color"), true, parent)
{
    CreateUI();
    setMoveState(true);
}

IColorDialog::~IColorDialog()
{
    if (_instance == this)
        _instance = nullptr;
}

IColorDialog *IColorDialog::instance()
{
    // The destructor resets _instance, so after a dialog is deleted with its main window the next
    // call builds a new one instead of returning a dangling pointer.
    if (!_instance) {
        QWidget *frame = kitMainWindow();
        _instance = new IColorDialog(frame);
        if (!frame)
            deleteWhenQuitting(_instance);
    }
    return _instance;
}

IIColorButton2 *IColorDialog::CreateColor(const QColor &colour)
{
    // The colour doubles as the button's id: getColor looks a preset up by it and the
    // sgButtonClick handler reads it back. The cast is unchecked, so CreateColorButton must return
    // an IIColorButton2 for these arguments.
    auto *swatch = static_cast<IIColorButton2 *>(
        CreateColorButton(QVariant(colour), QString(), colour, QSize(30, 30), true, 0.7, nullptr));
    swatch->setBGColor(QColor(140, 140, 140));
    return swatch;
}

void IColorDialog::CreateUI()
{
    const double s = IGSQUARERATE;

    QList<IIColorButton2 *> swatches;
    for (const char *name : kPresets)
        swatches.append(CreateColor(QColor(QLatin1String(name))));

    m_field = IColorImage::instance()->getRGBImage(QSize(int(500 * s), int(300 * s)));
    const qreal ratio = m_field.devicePixelRatio();
    m_picker = new QToolButton;
    m_picker->setIcon(QPixmap::fromImage(m_field));
    // Icon sizes are logical: at a device pixel ratio of 2 a field of 1000 by 600 pixels is shown
    // at 500 by 300.
    m_picker->setIconSize(QSize(qRound(m_field.width() / ratio), qRound(m_field.height() / ratio)));
    m_picker->setStyleSheet(QStringLiteral("border:none;"));

    // These buttons are connected through clicked and are not inserted in the registry here, so
    // their integer ids do not reach the sgButtonClick handler below, which expects a colour.
    auto textButton = [](int id, const QString &text, const QColor &fg, const QColor &bg) {
        auto *b = new IIToolButton(QVariant(id), text, QSize(80, 28), fg, bg, Qt::transparent,
                                   Qt::transparent, 0, nullptr);
        b->setFont(uiFont(10, 50));
        return b;
    };
    m_backButton = textButton(0, tr("Back"), Qt::white, QColor(44, 48, 61));
    m_moreButton = textButton(1, tr("More"), Qt::white, QColor(44, 48, 61));
    IIToolButton *select = textButton(2, tr("Select"), Qt::white, QColor(44, 48, 61));
    IIToolButton *cancel = textButton(3, tr("Cancel"), QColor(51, 51, 51), QColor(221, 221, 221));
    m_backButton->hide();

    m_colorLabel = createColorLabel(QStringLiteral("#000000"), Qt::black, nullptr);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_backButton);
    buttonRow->addWidget(m_moreButton);
    buttonRow->addStretch();
    buttonRow->addWidget(m_colorLabel);
    buttonRow->addStretch();
    buttonRow->addWidget(select);
    buttonRow->addWidget(cancel);

    auto *presetPage = new QWidget;
    auto *grid = new QGridLayout(presetPage);
    // Preset 7, #00FF00, lands in row 2, column 1.
    for (int k = 0; k < swatches.size(); ++k)
        grid->addWidget(swatches[k], k % 5, k / 5);

    m_pages = new QStackedLayout;
    m_pages->addWidget(presetPage);
    m_pages->addWidget(m_picker);

    auto *layout = new QVBoxLayout(this);
    // The extra 40 * s at the top keeps the pages clear of the title strip that ICustomWidget
    // paints.
    layout->setContentsMargins(int(10 * s), int(40 * s + 10 * s), int(10 * s), int(10 * s));
    layout->addLayout(m_pages);
    layout->addLayout(buttonRow);
    adjustSize();

    connect(m_picker, &QToolButton::clicked, this, &IColorDialog::pick);
    connect(this, &ICustomWidget::sgButtonClick, this, [this](bool, QVariant id) {
        const QColor colour = id.canConvert<QColor>() ? id.value<QColor>() : QColor();
        setColor(colour);
        m_colorLabel->setText(colour.name());
    });
    connect(m_backButton, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(m_moreButton, &QToolButton::clicked, this, [this] { showPage(1); });
    connect(this, &ICustomWidget::sgClose, m_colorLabel, &QLabel::clear);
    connect(cancel, &QToolButton::clicked, this, [this] {
        m_colorLabel->clear();
        accept();
    });
    connect(select, &QToolButton::clicked, this, &QDialog::accept);
}

void IColorDialog::showPage(int page)
{
    m_backButton->setVisible(page == 1);
    m_moreButton->setVisible(page == 0);
    m_pages->setCurrentIndex(page);
}

void IColorDialog::pick()
{
    // The clicked signal carries no position, so the cursor is read now; it can lie outside the
    // picture when the click came from the keyboard, and the label then keeps its text.
    const QPoint point = m_picker->mapFromGlobal(QCursor::pos());
    // The picture may hold more pixels than the picker's logical size (high-DPI screens).
    const qreal ratio = m_field.devicePixelRatio();
    // At ratio 2 the point (120, 40) reads pixel (240, 80).
    const QPoint pixel(int(point.x() * ratio), int(point.y() * ratio));
    if (!m_field.valid(pixel))
        return;
    m_colorLabel->setText(m_field.pixelColor(pixel).name());
}

void IColorDialog::setColor(const QColor &colour)
{
    for (const auto &entry : m_buttons) {
        if (auto *swatch = qobject_cast<IIColorButton2 *>(entry.second))
            swatch->setChecked(swatch->color() == colour);
    }
}

QColor IColorDialog::getColor(QColor initial)
{
    // A colour without a swatch is replaced by the first preset, so Select without any other click
    // returns that preset.
    if (!button(QVariant(initial)))
        initial = QColor(QStringLiteral("#E0FFFF"));
    setColor(initial);
    m_colorLabel->setText(initial.name());
    showPage(0);
    exec();
    // The label holds a name of the form #RRGGBB, so alpha is dropped; an emptied label gives an
    // invalid colour.
    return QColor(m_colorLabel->text());
}

void IColorDialog::reject()
{
    m_colorLabel->clear();
    ICustomWidget::reject();
}

IColorImage::IColorImage(QWidget *parent)
    : QWidget(parent)
{
}

IColorImage *IColorImage::s_instance = nullptr;

IColorImage::~IColorImage()
{
    if (s_instance == this)
        s_instance = nullptr;
}

IColorImage *IColorImage::instance()
{
    if (!s_instance) {
        s_instance = new IColorImage;
        deleteWhenQuitting(s_instance);
    }
    return s_instance;
}

QImage IColorImage::getRGBImage(const QSize &size)
{
    // paintEvent draws to width() and height(), so the size must be set before grab, which renders
    // the widget without showing it.
    setFixedSize(size);
    update();
    return grab(QRect(0, 0, width(), height())).toImage();
}

void IColorImage::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const int w = width();
    const int h = height();
    // With h 300, f is 60: the white overlay fades out from y 0 to 60, the black one fades in from
    // y 240 to 300, and the rows between show the plain hues. The hue band must be painted first,
    // as both overlays blend over it.
    const int f = h / 5;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QLinearGradient hues(0, h / 2, w, h / 2);
    hues.setColorAt(0.0, Qt::darkRed);
    hues.setColorAt(0.2, Qt::yellow);
    hues.setColorAt(0.4, Qt::green);
    hues.setColorAt(0.6, Qt::blue);
    hues.setColorAt(0.7, Qt::darkBlue);
    hues.setColorAt(0.9, Qt::magenta);
    hues.setColorAt(1.0, Qt::red);
    painter.fillRect(QRect(0, 0, w, h), hues);

    QLinearGradient top(w / 2, 0, w / 2, f);
    top.setColorAt(0.0, QColor(255, 255, 255, 255));
    top.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.fillRect(QRect(0, 0, w, f), top);

    QLinearGradient bottom(w / 2, h, w / 2, h - f);
    bottom.setColorAt(0.0, QColor(0, 0, 0, 255));
    bottom.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(0, h - f, w, f), bottom);
}
