/*
 * Converts transforms to and from their text form and handles the properties that elements share
 * whatever Qt item they are built on. Property values arrive as QVariant and are passed to the
 * virtual setters, so an override in an element also takes effect here.
 */
#include "board/item/ielement.h"

#include "app/iglobals.h"

#include <QFileInfo>
#include <QStringList>

QString matrixToText(const QTransform &m)
{
    auto n = [](double v) { return QString::number(v, 'g', 16); };
    return QStringLiteral("matrix(%1, %2, %3, %4, %5, %6)")
        .arg(n(m.m11()), n(m.m12()), n(m.m21()), n(m.m22()), n(m.dx()), n(m.dy()));
}

QTransform matrixFromText(const QString &text)
{
    QString body = text;
    // Only the wrapper is stripped; parts after the sixth are ignored, and spaces around a number
    // do no harm.
    body.remove(QStringLiteral("matrix("));
    body.remove(QStringLiteral(")"));
    const QStringList parts = body.split(QLatin1Char(','));
    if (parts.size() < 6)
        return QTransform();
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = parts.at(i).trimmed().toDouble();
    return QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void IElement::setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value)
{
    switch (key) {
    case ZK_IBOARD_ENUM::ELEMENT_SOURCE_FILE:
        setSourceFile(value.toString());
        break;
    case ZK_IBOARD_ENUM::ELEMENT_RESOURCE_NAME:
        setResourceName(value.toString());
        break;
    case ZK_IBOARD_ENUM::ELEMENT_USER_TYPE:
        setUserType(value.toInt());
        break;
    case ZK_IBOARD_ENUM::ELEMENT_USER_VALUE:
        setUserValue(value);
        break;
    default:
        break;
    }
}

QVariant IElement::getElementProperty(ZK_IBOARD_ENUM::ElementStype key)
{
    switch (key) {
    case ZK_IBOARD_ENUM::ELEMENT_SOURCE_FILE:
        return sourceFile();
    case ZK_IBOARD_ENUM::ELEMENT_RESOURCE_NAME:
        return resourceName();
    case ZK_IBOARD_ENUM::ELEMENT_USER_TYPE:
        return userType();
    case ZK_IBOARD_ENUM::ELEMENT_USER_VALUE:
        return userValue();
    default:
        // An unknown key gives an invalid QVariant, whereas the setter ignores it.
        return QVariant();
    }
}

void IElement::setSourceFile(QString path)
{
    m_sourceFile = path;
    // Replaces any earlier resource name, so a caller that sets both must set the source file
    // first.
    m_resourceName = createUuidString() + QLatin1Char('.') + QFileInfo(path).suffix();
}
