#pragma once

#include <QGraphicsView>
#include <QList>
#include <QRect>

class IApplication;
class IDocument;
class IDocumentItem;

// Preview canvas of the Document page: one IDocumentItem in its own scene; zoom, pan and
// rotation live in the view transform. GUI thread.
class IDocumentBoard : public QGraphicsView
{
    Q_OBJECT
public:
    IDocumentBoard(IApplication *app, QWidget *parent = nullptr);
    ~IDocumentBoard() override;

    // Shows a list entry (path2 empty for one picture) and fits it.
    void setImage(const QString &path1, const QString &path2);
    // Zoom, pan and rotation back to the start; the item laid out in the whole canvas.
    void resetTransformx();
    // Empties the item; the view transform stays.
    void clear();
    // Shows an entry with a colour mode (IFilterMode) applied.
    void setImageFilter(int mode, QString path, QString path2);
    // Shows the page list's current entry again; without one the canvas is emptied.
    void resetImage();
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

    IApplication *m_app;
    IDocument *m_document = nullptr;
    QGraphicsScene *m_scene;
    IDocumentItem *m_item;
    bool panning = false;
    QPoint lastMousePos;
    double m_rotation = 0.0;
};
