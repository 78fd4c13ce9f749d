// The canvas's batch tool previews: the branches of setImage by the batch panel's page, the
// colour previews computed on the preview worker, rotation of the view, unified size and the
// merge tiles. GUI thread.

#include "customui/document/ibatchframe.h"
#include "customui/document/icapturewidget.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "customui/document/ifilterwidget.h"
#include "customui/document/iparameterwidget.h"
#include "customui/document/irotatewidget.h"
#include "customui/document/iunifiedformatwidget.h"
#include "opencv/ipreviewworker.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPixmap>

// The batch panel's page picks the view. An index of 0 or below, or no page or frame, gives the
// plain pictures and a fresh transform. Any awaited preview is cancelled first, so one asked for
// an earlier entry does not land on this one.
void IDocumentBoard::setImage(const QString &path1, const QString &path2)
{
    m_preview->cancel();
    IDocument *page = document();
    const int index = page ? page->batchPageIndex() : -1;
    IBatchFrame *frame = page && index > 0 ? page->batchFrame() : nullptr;
    if (!frame) {
        showPlain(path1, path2);
        resetTransformx();
        return;
    }
    switch (index) {
    case 1:
        // The reset comes before the request because it lays the item out in the canvas, and
        // requestPreview takes its target size from the item's displaySize.
        resetTransformx();
        setImageFilter(frame->filterWidget()->filterFlag(), path1, path2);
        break;
    case 2:
        // Plain pictures until the crop page places the entry's lines (not for an entry
        // that was not selected at its last reset).
        showPlain(path1, path2);
        resetTransformx();
        frame->captureWidget()->setCurrentCapture({ path1, path2 });
        break;
    case 3:
        // No reset here: setImageRotate does its own before it turns the view.
        setImageRotate(frame->rotateWidget()->rotateFlag(), path1, path2,
                       frame->rotateWidget()->rotateAngle());
        break;
    case 4:
        resetTransformx();
        setImageParameter(frame->parameterWidget()->parameter(), path1, path2);
        break;
    case 5:
        resetTransformx();
        setImageFormat(frame->unifiedFormatWidget()->formatData(), path1, path2);
        break;
    default:
        showPlain(path1, path2);
        resetTransformx();
        break;
    }
}

void IDocumentBoard::showPlain(const QString &path, const QString &path2)
{
    m_item->setImage(path, path2);
    m_shownPaths = QStringList { path, path2 };
}

void IDocumentBoard::requestPreview(int kind, int mode, const QList<int> &values,
                                    const QString &path, const QString &path2)
{
    // The plain pictures show at once (unless already shown); the preview replaces them when
    // it comes.
    if (m_item->mode != 0 || m_shownPaths != QStringList { path, path2 })
        showPlain(path, path2);
    // Stored before the request, since slPreviewReady compares the paths of an arriving result
    // with these.
    m_previewPaths = QStringList { path, path2 };
    QSize target = m_item->displaySize;
    // Two pictures share the canvas width: with a displaySize of 1000 x 800 each is computed for
    // 500 x 800.
    if (!path2.isEmpty())
        target.setWidth(target.width() / 2);
    m_preview->request(IPreviewWorker::Kind(kind), mode, values, path, path2, target);
}

void IDocumentBoard::setImageFilter(int mode, QString path, QString path2)
{
    // A mode outside 0 to 4 empties the item. m_shownPaths is cleared with it, so the next request
    // for the same entry loads its plain pictures again instead of taking them as shown.
    if (mode < 0 || mode > 4) {
        m_preview->cancel();
        m_item->setImage(QImage(), QImage());
        m_shownPaths.clear();
        return;
    }
    requestPreview(IPreviewWorker::Filter, mode, {}, path, path2);
}

void IDocumentBoard::setImageParameter(QList<int> params, QString path, QString path2)
{
    requestPreview(IPreviewWorker::Balance, 0, params, path, path2);
}

void IDocumentBoard::slPreviewReady(quint64 number, QStringList paths, QImage image1, QImage image2)
{
    // A result for an older request or another entry is no longer wanted.
    if (number != m_preview->latest() || paths != m_previewPaths)
        return;
    // m_shownPaths stays as it is: the entry is the same. A further change of filter or balance
    // therefore keeps this picture on screen until the next result, without going back to the
    // plain one.
    m_item->setImage(image1, image2);
}

// The turn is the flag's base angle plus angle: flag 2 with angle 45 gives 315, and a sum of 360
// becomes 0. Any other flag than 0 to 5 leaves the view just fitted.
void IDocumentBoard::setImageRotate(int flag, QString path, QString path2, int angle)
{
    m_preview->cancel();
    resetTransformx();
    int turn = -1;
    switch (flag) {
    case 0:
    case 4:
    case 5:
        turn = angle;
        break;
    case 1:
        turn = angle + 90;
        break;
    case 2:
        turn = angle + 270;
        break;
    case 3:
        turn = angle + 180;
        break;
    default:
        break;
    }
    if (flag >= 0 && flag <= 5) {
        if (turn >= 360)
            turn = 0;
        const double old = m_rotation;
        m_rotation = turn;
        // doRotate takes a difference, not an absolute angle, so the rotation held before is
        // subtracted.
        doRotate(turn - old);
        if (flag == 4 || flag == 5) {
            // Half a turn about the X axis swaps top and bottom, about the Y axis left and right.
            // It is put in front of the existing transform, so the picture is mirrored first and
            // then turned. The flip moves the item to the other side of the origin, hence the
            // centerOn.
            setTransform(transform().rotate(180, flag == 4 ? Qt::XAxis : Qt::YAxis));
            centerOn(m_item);
        }
    }
    if (!path.isEmpty())
        showPlain(path, path2);
}

void IDocumentBoard::setImageFormat(QStringList format, QString path, QString path2)
{
    m_preview->cancel();
    // This puts the item in mode 1, which makes the next requestPreview load the plain pictures
    // even for the same entry.
    m_item->setImageFormat(format, path, path2);
    centerOn(m_item);
}

void IDocumentBoard::setImageMerge(int type, QStringList files)
{
    for (QGraphicsPixmapItem *tile : m_mergeItems) {
        // removeItem hands the tile back to the caller, so it has to be deleted here.
        m_scene->removeItem(tile);
        delete tile;
    }
    m_mergeItems.clear();
    m_mergeType = type;
    const int count = type == 2 ? 4 : 2;
    m_mergePaths.clear();
    // value() yields "" past the end of files, so the path list has as many places as there are
    // tiles.
    for (int i = 0; i < count; ++i)
        m_mergePaths << files.value(i);
    // Tiles in a grid over the canvas: 2 x 1, 1 x 2 or 2 x 2.
    const int columns = type == 1 ? 1 : 2, rows = type == 0 ? 1 : 2;
    // At least 1 x 1, because loadDocumentImage takes a box of 0 x 0 as a wish for the full size.
    const QSize cellSize(qMax(1, width() / columns), qMax(1, height() / rows));
    for (int i = 0; i < count; ++i) {
        const QImage picture = m_mergePaths.at(i).isEmpty()
            ? QImage()
            : loadDocumentImage(m_mergePaths.at(i), cellSize);
        auto *tile = new QGraphicsPixmapItem(QPixmap::fromImage(picture));
        // Tiles run row by row: on a 1000 x 800 canvas with type 2, tile 3 starts at (500, 400). A
        // 300 x 400 picture in its 500 x 400 cell is moved 100 to the right to stand in the
        // middle. A missing picture still gets an empty tile, which keeps m_mergeItems in step
        // with m_mergePaths.
        const QPoint cell((i % columns) * cellSize.width(), (i / columns) * cellSize.height());
        tile->setPos(cell.x() + (cellSize.width() - picture.width()) / 2,
                     cell.y() + (cellSize.height() - picture.height()) / 2);
        tile->setVisible(m_mergeVisible);
        m_scene->addItem(tile);
        m_mergeItems << tile;
    }
    centerOn(m_item);
}

void IDocumentBoard::getMergeInfo(int &type, QStringList &files) const
{
    type = m_mergeType;
    files = m_mergePaths;
}

void IDocumentBoard::setMergeItemVisable(const bool &visible)
{
    // Kept for tiles made later as well: setImageMerge gives each new tile this state.
    m_mergeVisible = visible;
    for (QGraphicsPixmapItem *tile : m_mergeItems)
        tile->setVisible(visible);
}
