/*
 * Gives different Qt graphics item classes one common element interface. IElement holds the shared
 * data and the defaults, IElementImpl stores id, layer and lock in the item itself, and each
 * concrete base below combines one Qt item class with it. The link between the two halves is
 * graphicsItem(), which the macro adds to each base. IOwnKeysElement can be put on top of such a
 * base to store the same three values under other keys.
 */
#pragma once

#include "board/iboardenum.h"

#include <QAbstractGraphicsShapeItem>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QString>
#include <QTransform>
#include <QVariant>

// "matrix(m11, m12, m21, m22, dx, dy)", each number as QString::number(v, 'g', 16).
QString matrixToText(const QTransform &matrix);
// Inverse of matrixToText; fewer than six parts give the identity, a part that is no number 0.
QTransform matrixFromText(const QString &text);

// Interface of every board element. Owns nothing: an element belongs to its scene or parent
// item like any graphics item.
class IElement
{
public:
    // The virtual functions make the type polymorphic, which the dynamic_cast in fromItem()
    // depends on.
    virtual ~IElement() = default;

    // This default keeps the id in m_id only; the templates below also write it to the item and
    // read it from there.
    virtual void setId(const QString &id) { m_id = id; }
    virtual QString getId() const { return m_id; }
    // Layer and lock have no field here, so each implementation decides where they are stored.
    virtual void setLayer(double layer) = 0;
    virtual double getLayer() const = 0;
    virtual void setLocked(bool locked) = 0;
    virtual bool isLocked() const = 0;
    // Keys 33 to 36 here; the element kinds add their own.
    virtual void setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value);
    virtual QVariant getElementProperty(ZK_IBOARD_ENUM::ElementStype key);
    virtual void setUserType(int type) { m_userType = type; }
    virtual void setUserValue(QVariant value) { m_userValue = value; }
    // Writes both fields directly, so an override of setUserType or setUserValue is not called
    // from here.
    virtual void setUserData(int type, QVariant value)
    {
        m_userType = type;
        m_userValue = value;
    }
    // These getters are not const, which is why copyItemParameters has to cast constness away
    // before calling them.
    virtual int userType() { return m_userType; }
    virtual QVariant userValue() { return m_userValue; }
    // Stores the path and gives the element a new resource name "<uuid>.<suffix>".
    virtual void setSourceFile(QString path);
    virtual void setResourceName(QString name) { m_resourceName = name; }
    virtual QString sourceFile() { return m_sourceFile; }
    virtual QString resourceName() { return m_resourceName; }
    // Left open in all the bases below, so none of them can be created without a derived class
    // that implements it.
    virtual IElement *deepCopy() const = 0;
    virtual void copyItemParameters(IElement *target) const = 0;
    // The handles an element offers when it is selected alone, as read by
    // IElementFrame::handlePermissions. By default an element can be rotated and resized at its
    // corners, but not at the middle of its sides.
    virtual bool hasLeftMidHandle() { return false; }
    virtual bool hasRightMidHandle() { return false; }
    virtual bool hasTopMidHandle() { return false; }
    virtual bool hasBottomMidHandle() { return false; }
    virtual bool hasRotationHandle() { return true; }
    virtual bool hasTopLeftHandle() { return true; }
    virtual bool hasTopRightHandle() { return true; }
    virtual bool hasBottomRightHandle() { return true; }
    virtual bool hasBottomLeftHandle() { return true; }

    // The element of a graphics item, null when the item is none.
    static IElement *fromItem(QGraphicsItem *item) { return dynamic_cast<IElement *>(item); }

private:
    // Written by setId in both templates, but their getId reads the item data instead.
    QString m_id;
    int m_userType = 0;
    QVariant m_userValue;
    QString m_sourceFile;
    QString m_resourceName;
};

// Lets an IElement pointer travel inside a QVariant.
Q_DECLARE_METATYPE(IElement *)

// The element interface over the Qt item class T derives from (T is the element base that
// instantiates it). Id, layer and lock live in item data keys 1, 25 and 24.
template<typename T> class IElementImpl : public IElement
{
public:
    // Key numbers for QGraphicsItem::setData. IOwnKeysElement uses key 1 for the layer, so read
    // these values through the getters and not by a fixed key.
    enum DataKey { KeyId = 1, KeyLocked = 24, KeyLayer = 25 };

    void setId(const QString &id) override
    {
        IElement::setId(id);
        item()->setData(KeyId, id);
    }
    // Data that was never set is an invalid QVariant, so the getters give an empty id, layer 0 and
    // unlocked.
    QString getId() const override { return item()->data(KeyId).toString(); }
    // Only records the layer; the stacking order does not change until something sets the z value.
    void setLayer(double layer) override { item()->setData(KeyLayer, layer); }
    double getLayer() const override { return item()->data(KeyLayer).toDouble(); }
    void setLocked(bool locked) override { item()->setData(KeyLocked, locked); }
    bool isLocked() const override { return item()->data(KeyLocked).toBool(); }

    void setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value) override
    {
        QGraphicsItem *it = item();
        switch (key) {
        case ZK_IBOARD_ENUM::ELEMENT_ID:
            setId(value.toString());
            break;
        case ZK_IBOARD_ENUM::ELEMENT_LOCKED:
            setLocked(value.toBool());
            break;
        case ZK_IBOARD_ENUM::ELEMENT_LAYER:
            setLayer(value.toDouble());
            // Needed because setLayer of this class leaves the z value alone.
            it->setZValue(value.toDouble());
            break;
        case ZK_IBOARD_ENUM::ELEMENT_TRANSFORM:
            it->setTransform(matrixFromText(value.toString()));
            break;
        case ZK_IBOARD_ENUM::ELEMENT_X:
            // setPos takes both coordinates, so the other one is passed back unchanged.
            it->setPos(value.toReal(), it->pos().y());
            break;
        case ZK_IBOARD_ENUM::ELEMENT_Y:
            it->setPos(it->pos().x(), value.toReal());
            break;
        case ZK_IBOARD_ENUM::ELEMENT_USER_TYPE:
        case ZK_IBOARD_ENUM::ELEMENT_USER_VALUE:
            IElement::setElementProperty(key, value);
            break;
        default:
            break;
        }
    }

    QVariant getElementProperty(ZK_IBOARD_ENUM::ElementStype key) override
    {
        QGraphicsItem *it = item();
        switch (key) {
        case ZK_IBOARD_ENUM::ELEMENT_TYPE:
            return QVariant(int(it->type()));
        case ZK_IBOARD_ENUM::ELEMENT_ID:
            return getId();
        case ZK_IBOARD_ENUM::ELEMENT_LOCKED:
            return isLocked();
        case ZK_IBOARD_ENUM::ELEMENT_LAYER:
            return getLayer();
        case ZK_IBOARD_ENUM::ELEMENT_TRANSFORM:
            // The scene transform includes the position and all parents, for example a selection
            // group; the setter writes the item's own transform.
            return matrixToText(it->sceneTransform());
        case ZK_IBOARD_ENUM::ELEMENT_X:
            return it->pos().x();
        case ZK_IBOARD_ENUM::ELEMENT_Y:
            return it->pos().y();
        default:
            // Keys not handled here go to the common ones, and from there to an invalid QVariant.
            return IElement::getElementProperty(key);
        }
    }

    void copyItemParameters(IElement *target) const override
    {
        // Copies only between elements with the same base T. Another kind, or a null target,
        // leaves the target untouched. The id is not copied.
        T *other = dynamic_cast<T *>(target);
        if (!other)
            return;
        // Goes through the target's virtual setters, so the values land under the keys that the
        // target uses itself.
        target->setLayer(getLayer());
        target->setLocked(isLocked());
        QGraphicsItem *dst = other;
        dst->setPos(item()->pos());
        dst->setTransform(item()->transform());
        IElement *self = const_cast<IElementImpl *>(this);
        // By default this gives the target a resource name of its own instead of sharing the one
        // of the source.
        target->setSourceFile(self->sourceFile());
        target->setUserData(self->userType(), self->userValue());
    }

protected:
    // T is known at compile time, so the call needs no virtual function; T must be the class that
    // derives from this template and must provide graphicsItem().
    QGraphicsItem *item() const { return static_cast<const T *>(this)->graphicsItem(); }
};

// IElementImpl does not derive from QGraphicsItem, so the conversion has to be made inside the
// class that does. The constness is dropped because const getters and the setters share the one
// accessor.
#define I_ELEMENT_ITEM                                                                             \
    QGraphicsItem *graphicsItem() const                                                            \
    {                                                                                              \
        return const_cast<QGraphicsItem *>(static_cast<const QGraphicsItem *>(this));              \
    }

// For elements that draw themselves: boundingRect() and paint() are still to be implemented.
class IAbstractGraphicsElement : public QGraphicsItem, public IElementImpl<IAbstractGraphicsElement>
{
public:
    explicit IAbstractGraphicsElement(QGraphicsItem *parent = nullptr)
        : QGraphicsItem(parent)
    {
    }
    I_ELEMENT_ITEM
};

// For elements that embed a widget. The Qt class is a QObject and has to stay the first base, as
// moc requires for derived classes with Q_OBJECT.
class IAbstractGraphicsProxyWidget : public QGraphicsProxyWidget,
                                     public IElementImpl<IAbstractGraphicsProxyWidget>
{
public:
    explicit IAbstractGraphicsProxyWidget(QGraphicsItem *parent = nullptr,
                                          Qt::WindowFlags flags = Qt::WindowFlags())
        : QGraphicsProxyWidget(parent, flags)
    {
    }
    I_ELEMENT_ITEM
};

// For elements shown as a pixmap; Qt supplies the bounds and the painting.
class IAbstractGraphicsPixmapElemnt : public QGraphicsPixmapItem,
                                      public IElementImpl<IAbstractGraphicsPixmapElemnt>
{
public:
    explicit IAbstractGraphicsPixmapElemnt(QGraphicsItem *parent = nullptr)
        : QGraphicsPixmapItem(parent)
    {
    }
    I_ELEMENT_ITEM
};

// For elements that hold others. Being a QGraphicsItemGroup, they take the branch in
// IElementFrame::setEventSource that adds the children back to their group.
class IAbstractGraphicsElementGroup : public QGraphicsItemGroup,
                                      public IElementImpl<IAbstractGraphicsElementGroup>
{
public:
    explicit IAbstractGraphicsElementGroup(QGraphicsItem *parent = nullptr)
        : QGraphicsItemGroup(parent)
    {
    }
    I_ELEMENT_ITEM
};

// Adds pen and brush to the plain item; bounds and painting are still up to the derived class.
class IAbstractGraphicsShapeElement : public QAbstractGraphicsShapeItem,
                                      public IElementImpl<IAbstractGraphicsShapeElement>
{
public:
    explicit IAbstractGraphicsShapeElement(QGraphicsItem *parent = nullptr)
        : QAbstractGraphicsShapeItem(parent)
    {
    }
    I_ELEMENT_ITEM
};

// For text elements. Like the proxy widget this is a QObject, so the Qt class comes first.
class IAbstractGraphicsTextElement : public QGraphicsTextItem,
                                     public IElementImpl<IAbstractGraphicsTextElement>
{
public:
    explicit IAbstractGraphicsTextElement(QGraphicsItem *parent = nullptr)
        : QGraphicsTextItem(parent)
    {
    }
    IAbstractGraphicsTextElement(const QString &text, QGraphicsItem *parent = nullptr)
        : QGraphicsTextItem(text, parent)
    {
    }
    I_ELEMENT_ITEM
};

// For elements whose outline is a polygon, given at construction or set later through the Qt
// class.
class IAbstractPolygonInkElement : public QGraphicsPolygonItem,
                                   public IElementImpl<IAbstractPolygonInkElement>
{
public:
    explicit IAbstractPolygonInkElement(QGraphicsItem *parent = nullptr)
        : QGraphicsPolygonItem(parent)
    {
    }
    IAbstractPolygonInkElement(const QPolygonF &polygon, QGraphicsItem *parent = nullptr)
        : QGraphicsPolygonItem(polygon, parent)
    {
    }
    I_ELEMENT_ITEM
};

// For elements whose outline is a painter path, which may contain curves and several subpaths.
class IAbstractPathElement : public QGraphicsPathItem, public IElementImpl<IAbstractPathElement>
{
public:
    explicit IAbstractPathElement(QGraphicsItem *parent = nullptr)
        : QGraphicsPathItem(parent)
    {
    }
    IAbstractPathElement(const QPainterPath &path, QGraphicsItem *parent = nullptr)
        : QGraphicsPathItem(path, parent)
    {
    }
    I_ELEMENT_ITEM
};

// Id, layer and lock in item data keys 0, 1 and 3, with setLayer also setting the z value: the
// scheme of the picture, ink group, figure and text elements.
template<typename Base> class IOwnKeysElement : public Base
{
public:
    using Base::Base;
    void setId(const QString &id) override
    {
        IElement::setId(id);
        // The this-> is required: Base is a template parameter, so the compiler does not look for
        // inherited names in it otherwise.
        this->graphicsItem()->setData(0, id);
    }
    QString getId() const override { return this->graphicsItem()->data(0).toString(); }
    // Unlike IElementImpl::setLayer this takes effect on the stacking at once, also when called
    // from copyItemParameters.
    void setLayer(double layer) override
    {
        this->graphicsItem()->setData(1, layer);
        this->graphicsItem()->setZValue(layer);
    }
    double getLayer() const override { return this->graphicsItem()->data(1).toDouble(); }
    void setLocked(bool locked) override { this->graphicsItem()->setData(3, locked); }
    bool isLocked() const override { return this->graphicsItem()->data(3).toBool(); }
};
