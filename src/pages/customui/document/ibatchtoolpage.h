#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class IDocument;
class IObject;
class IIToolButton;

// The Document page a batch tool page belongs to: its nearest IDocument ancestor, else the
// application's Document page. GUI thread.
IDocument *toolPageDocument(const QWidget *page);
// The selected entries, in list order, and the previewed entry's key; empty without a page.
QList<QStringList> toolPageSelection(const QWidget *page);
QStringList toolPageCurrentKey(const QWidget *page);

// A radio option of the Document page's panels and dialogs: the radio icons, checkable, text
// beside the icon in one colour for every state, made and registered under id by factory.
IIToolButton *createRadioOption(IObject *factory, QVariant id, const QString &text, QSize size,
                                int spacing, int gap, QWidget *parent = nullptr,
                                QColor color = QColor(51, 51, 51));
