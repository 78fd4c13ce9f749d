#pragma once

#include <QGraphicsView>
#include <QList>
#include <QRect>
#include <QStringList>

class IKitApplication;
class IDocument;
class IDocumentItem;
class IPreviewWorker;
class QGraphicsPixmapItem;

// Preview canvas of the Document page: one IDocumentItem in its own scene; zoom, pan and
// rotation live in the view transform. GUI thread.
class IDocumentBoard : public QGraphicsView
{
    Q_OBJECT
public:
    IDocumentBoard(IKitApplication *app, QWidget *parent = nullptr);
    ~IDocumentBoard() override;

    // Shows a list entry (path2 empty for one picture) and fits it.
    void setImage(const QString &path1, const QString &path2);
    // Zoom, pan and rotation back to the start; the item laid out in the whole canvas.
    void resetTransformx();
    // Empties the item; the view transform stays.
    void clear();
    // Shows an entry with a colour mode (IFilterMode) applied: the plain pictures at once, the
    // filtered ones when the preview worker has them (idocumentboard_preview.cpp).
    void setImageFilter(int mode, QString path, QString path2);
    // The same with the five colour balance values, on pictures reduced to the canvas.
    void setImageParameter(QList<int> params, QString path, QString path2);
    // Fits the view, then turns it by the rotation page's choice (1 +90, 2 +270, 3 +180) and
    // angle, mirrored for 4 (top to bottom) and 5 (left to right). The pictures stay as they
    // are; they are reloaded only when path is not empty.
    void setImageRotate(int flag, QString path, QString path2, int angle);
    // The entry on a page of the unified size (format list of IUnifiedFormatWidget).
    void setImageFormat(QStringList format, QString path, QString path2);
    // Merge preview: 0 side by side, 1 one above the other, 2 both (four tiles).
    void setImageMerge(int type, QStringList files);
    // The merge layout and its paths: two, or four for layout 2; "" for missing tiles.
    void getMergeInfo(int &type, QStringList &files) const;
    void setMergeItemVisable(const bool &visible);
    QList<QGraphicsPixmapItem *> mergeItems() const { return m_mergeItems; }
    IPreviewWorker *previewWorker() const { return m_preview; }
    // Shows the page list's current entry again; without one the canvas is emptied.
    void resetImage();
    // The current entry as its files are on disk: no preview, no turn of the view.
    void showCurrentFile();
    // Zooms by factor; the total zoom stays within [0.05, 10].
    void scalex(double factor);
    bool itemContains(QPoint globalPos) const;
    void doRotate(double delta);
    // The crop page's notice: margins per picture and the two base-line margins.
    void setImageCapture(QList<QRect> margins, QRect base, QRect base2, QString path,
                         QString path2);
    // A dragged line's margin, passed on to the crop page (sgCaptureValue until it exists).
    void syncCaptureValue(int type, double value, bool first, bool base);

    // The page the canvas belongs to; set by the page, else reached through the application.
    void setDocument(IDocument *document) { m_document = document; }
    IDocumentItem *item() const { return m_item; }
    double rotation() const { return m_rotation; }
    void setRotationValue(double degrees) { m_rotation = degrees; }

signals:
    void sgClickOnBoard();
    void sgCaptureValue(int type, double value, bool first, bool base);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    IDocument *document() const;
    double currentZoom() const;
    // The item loads the entry's plain pictures.
    void showPlain(const QString &path, const QString &path2);
    // The current entry's first and second file ("" without one); empty without an entry.
    QStringList currentEntryPaths() const;
    void requestPreview(int kind, int mode, const QList<int> &values, const QString &path,
                        const QString &path2);
    void slPreviewReady(quint64 number, QStringList paths, QImage image1, QImage image2);

    IKitApplication *m_app;
    IDocument *m_document = nullptr;
    QGraphicsScene *m_scene;
    IDocumentItem *m_item;
    bool panning = false;
    QPoint lastMousePos;
    double m_rotation = 0.0;
    IPreviewWorker *m_preview = nullptr;
    QStringList m_previewPaths; // the entry the awaited preview is for
    QStringList m_shownPaths; // the entry whose pictures the item shows
    int m_mergeType = 0;
    QStringList m_mergePaths;
    QList<QGraphicsPixmapItem *> m_mergeItems;
    bool m_mergeVisible = false;
};
