// The comparison pane: its picture item and the pane's view state. Input is in
// icomparewidget_input.cpp. GUI thread.
#include "customui/visualizer/icomparewidget.h"

#include "app/iglobals.h"
#include "customui/components/ipagehost.h"
#include "customui/components/iviewimglist.h"
#include "customui/components/iviewzoom.h"
#include "customui/hostpages.h"
#include "customui/visualizer/ivisualizer.h"
#include "kit/ifiledialog.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

// ---- ImageItem ----------------------------------------------------------------------------

ImageItem::ImageItem(const QSize &size, QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent)
    , m_size(size)
{
}

// Defined here because the header only forward-declares QSvgRenderer, and deleting the
// unique_ptr's object needs the complete type.
ImageItem::~ImageItem() = default;

void ImageItem::setImage(const QString &path)
{
    // boundingRect() depends on m_image, so the scene must be told before the image changes;
    // otherwise it would keep working with the old rectangle.
    prepareGeometryChange();
    // The old picture goes first, so a failed read leaves the pane empty instead of showing the
    // previous picture.
    m_image = QImage();
    if (!path.isEmpty()) {
        m_image = IImageTansformThread::readPicture(path);
        if (m_image.isNull())
            qCWarning(lcVisualizer) << "comparison pane: cannot read the picture (or it claims"
                                       " more than 256 megapixels):"
                                    << path;
    }
    update();
}

void ImageItem::setItemSize(const QSize &size)
{
    prepareGeometryChange();
    m_size = size;
    update();
}

QRectF ImageItem::boundingRect() const
{
    if (m_image.isNull())
        return QRectF(QPointF(0, 0), m_size);
    // Fits the picture into the pane, enlarging small ones too, with the top left corner at the
    // origin. A 4000x3000 picture in an 800x800 pane gives 800x600.
    return QRectF(QPointF(0, 0), m_image.size().scaled(m_size, Qt::KeepAspectRatio));
}

void ImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF rect = boundingRect();
    painter->fillRect(rect, QColor(44, 48, 61));
    const int side = int(160 * IGSQUARERATE);
    const int half = side / 2;
    // The icon is centred in the item's rectangle and drawn before the picture, which is then
    // painted over it.
    const QRectF icon(int(rect.x() + rect.width() * 0.5 - half),
                      int(rect.y() + rect.height() * 0.5 - half), side, side);
    if (!m_icon)
        m_icon = std::make_unique<QSvgRenderer>(QStringLiteral(":/utils/utils/addimages.svg"));
    m_icon->render(painter, icon);
    if (!m_image.isNull())
        painter->drawImage(rect, m_image, QRectF(m_image.rect()));
    QGraphicsPixmapItem::paint(painter, option, widget);
}

// ---- ICompareWidget -----------------------------------------------------------------------

std::function<QString()> ICompareWidget::chooseFile = [] {
    return IFileDialog::openFile(nullptr, ICompareWidget::tr("Import File"),
                                 imageNameFilters().join(QLatin1Char(' ')),
                                 appSettings().photoPath);
};

ICompareWidget::ICompareWidget(IKitApplication *app, QWidget *parent)
    : QGraphicsView(parent)
    , m_app(app)
{
    setInteractive(true);
    setFrameStyle(QFrame::NoFrame);
    // With an anchor the view would shift itself on each change of the transform. scalex and the
    // mouse drag work out the shift themselves.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Qt delivers gesture events only for grabbed types. event() acts on the pinch and consumes
    // the rest.
    for (Qt::GestureType g : { Qt::PanGesture, Qt::PinchGesture, Qt::SwipeGesture, Qt::TapGesture,
                               Qt::TapAndHoldGesture })
        grabGesture(g);
    CreateUI();
}

ICompareWidget::~ICompareWidget()
{
    // The scene has no parent; it goes with the pane.
    setScene(nullptr);
    delete m_scene;
}

void ICompareWidget::CreateUI()
{
    setStyleSheet(QStringLiteral("background-color:rgb(44,48,61)"));
    // A scene rectangle far beyond any picture, so the view can be moved freely.
    setSceneRect(QRectF(-1073741824, -1073741824, 2147483647, 2147483647));
    // The view has its own rectangle, set above, so the smaller scene rectangle given here and in
    // resizeEvent does not limit how far the picture can be moved.
    m_scene = new QGraphicsScene();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_scene->setSceneRect(screen->geometry());
    setScene(m_scene);
    // The size is provisional; resizeEvent passes on the real one.
    m_item = new ImageItem(QSize(width(), height()));
    m_scene->addItem(m_item);
}

void ICompareWidget::setFrameVisible(const bool &visible)
{
    if (visible) {
        IPageHost *host = IPageHost::of(m_app);
        IVisualizer *page = visualizerOf(host);
        // Without a page or strip the list is empty, and the item keeps what it holds. Hiding
        // clears the item, so a pane shown after that starts empty and offers the import.
        const QStringList paths
            = page && page->imgList ? page->imgList->getAllPath(true, true) : QStringList();
        if (!paths.isEmpty())
            m_item->setImage(paths.last());
    } else {
        m_item->setImage(QString());
    }
    setVisible(visible);
    // Runs on hiding too, so no zoom or shift carries over to the next showing.
    resetView();
}

// The transform is reset first because centerOn() works with the scale in force.
void ICompareWidget::resetView()
{
    resetTransform();
    centerOn(m_item);
}

double ICompareWidget::zoom() const
{
    return viewZoom(transform());
}

void ICompareWidget::scalex(double factor)
{
    if (m_item->image().isNull())
        return;
    const double s = zoom();
    // Trims the factor so that the total lands on the limit. At zoom 25 a factor of 1.5 would give
    // 37.5, so it becomes 30 / 25 = 1.2; at zoom 0.1 a factor of 0.4 becomes 0.5.
    if (s * factor < 0.05)
        factor = 0.05 / s;
    else if (s * factor > 30)
        factor = 30 / s;
    if (itemContains(QCursor::pos())) {
        // The picture point under the cursor stays under it.
        zoomViewAbout(this, mapFromGlobal(QCursor::pos()), factor);
    } else {
        // The picture's centre stays where it was on screen.
        const QPointF c = m_item->boundingRect().center();
        const QPoint before = mapFromScene(c);
        setTransform(transform().scale(factor, factor));
        const QPoint after = mapFromScene(c);
        const QPoint d = after - before;
        const double s2 = zoom();
        // d is in view pixels, but translate() works in units before scaling, so it is divided by
        // the new zoom: a shift of 30 pixels at zoom 2 is undone by 15 units.
        setTransform(transform().translate(-d.x() / s2, -d.y() / s2));
    }
}

bool ICompareWidget::itemContains(QPoint globalPos)
{
    const double s = zoom();
    const QRectF shown(QPointF(mapFromScene(m_item->pos())), m_item->boundingRect().size() * s);
    return shown.contains(QPointF(mapFromGlobal(globalPos)));
}
