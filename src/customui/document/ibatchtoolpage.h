#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class IDocument;

// The Document page a batch tool page belongs to: its nearest IDocument ancestor, else the
// application's Document page. GUI thread.
IDocument *toolPageDocument(const QWidget *page);
// The selected entries, in list order, and the previewed entry's key; empty without a page.
QList<QStringList> toolPageSelection(const QWidget *page);
QStringList toolPageCurrentKey(const QWidget *page);
