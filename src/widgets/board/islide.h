#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QSet>
#include <QString>
#include <QTransform>

#include "board/item/ielement.h"

class ISceneElementFrame;

// The scene of a board: Qt's items plus the ordered list of board elements placed on it.
// Ownership: elements on the slide belong to the scene. remove() hands an element that left
// to the caller; the items a clear took are destroyed at the next clear or with the slide.
// GUI thread.
class ISlide : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit ISlide(QObject *parent = nullptr);
    ~ISlide() override;

    QString id() const { return m_id; }
    void add(IElement *element, bool silent);
    void add(QList<IElement *> elements, bool silent);
    // A locked element stays (and still notifies); an element that left belongs to the caller.
    void remove(IElement *element, bool silent);
    void remove(QList<IElement *> elements, bool silent);
    void eraserInkElements(QList<IElement *> elements);
    bool contains(IElement *element) const { return m_elements.contains(element); }
    const QList<IElement *> &elements() const { return m_elements; }
    bool isElementSelected() const;
    void unselect();
    void select(QList<IElement *>) { }
    bool isBackground(QGraphicsItem *) { return false; }

    // The returned set stays valid until the next clear or the slide's end.
    virtual QSet<QGraphicsItem *> clearAllItems();
    virtual QSet<QGraphicsItem *> clearInkItems();
    virtual QSet<QGraphicsItem *> clearPathItems();

    double getCurrentMaxLayer() const;
    double currentMaxLayer() const { return m_currentMaxLayer; }
    // The text frame, made on first use once the slide has a view; null before.
    ISceneElementFrame *sceneElementFrame();
    void setSceneElementFrame(ISceneElementFrame *frame);
    int sceneDisplayMode() const { return m_sceneDisplayMode; }
    void setSceneDisplayMode(int mode) { m_sceneDisplayMode = mode; }
    double scale() const { return m_scale; }
    QTransform matrix() const { return m_matrix; }

signals:
    void sgSlideChangedEvent();
    void sgElementsAddedEvent(QString slideId, QList<IElement *> elements);
    void sgElementsRemovedEvent(QString slideId, QList<IElement *> elements);
    void sgElementsChangedEvent();
    void sgElementGroupedEvent();
    void sgElementUngroupedEvent();
    void sgElementsEraseredEvent(QString slideId, QList<IElement *> elements);
    void sgRawBackgroundRectChanged(ISlide *pSlide, QRectF rect);

private:
    void place(IElement *element);
    bool takeOff(IElement *element);
    template<typename Match> QSet<QGraphicsItem *> clearMatching(Match match);
    void destroyCleared();

    QString m_id;
    double m_currentMaxLayer = 0;
    int m_sceneDisplayMode = 0;
    QList<IElement *> m_elements;
    QList<IElement *> m_selection;
    QSet<QGraphicsItem *> m_removedItems;
    ISceneElementFrame *m_textFrame = nullptr;
    double m_scale = 1.0;
    QTransform m_matrix;
};
