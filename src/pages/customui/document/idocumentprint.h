#pragma once

#include <QRect>
#include <QStringList>

#include <functional>

class QPrinter;

// Draws paths on printer, one picture a page, each scaled into the page rectangle with its
// aspect ratio kept and centred; an unreadable picture leaves its page blank. The layout is
// the printer's own (screen resolution for the Document page). Into the preview pictures are
// decoded at device size; into real output (a PDF or CUPS engine) at up to 300 dpi of their
// rectangle. progress(n, total) runs before picture n (from 1) of a real output run only.
// Pending events are processed after every 20th picture. GUI thread.
void paintPrintPages(QPrinter *printer, const QStringList &paths,
                     const std::function<void(int, int)> &progress = {});

// Where a picture of size original lands on a page whose printable area is target (device
// pixels): scaled to fit with its aspect ratio kept, centred.
QRect printRect(const QSize &original, const QSize &target);
// The size a picture of size original is decoded at to fill rect on a printer of resolution
// dpi as real output: 300 dpi of rect at most, never above original.
QSize printDecodeSize(const QSize &original, const QRect &rect, int resolution);
