#pragma once

// The exports being written: the hidden temporary file of each, recorded in a file of the
// data location from its creation until it is renamed into place or removed, so that the
// next start finds what an abrupt end left, in whatever folder. Any thread.

#include <QString>
#include <QStringList>

namespace exportjournal {

// The file holding the records.
QString journalPath();
void add(const QString &temporary);
void remove(const QString &temporary);
// The temporary files recorded and still there, the records then dropped: at start, before
// any export of this run, what an earlier run left.
QStringList takeRecorded();

} // namespace exportjournal
