/*
 * Counts the pages of each file up front, then lets Pages read one file's pages in turn. Failures
 * go to the caller's list and the log, so reading can carry on with the next page.
 */
#include "pipeline/exportplan.h"

#include "opencv/ipicturefile.h"

ExportPlan::ExportPlan(const QStringList &files)
{
    pages.reserve(files.size());
    for (const QString &file : files) {
        pages << tiffpages::pagesOf(file);
        total += pages.last();
    }
}

ExportPlan::Pages::Pages(const QString &path, int count)
    : m_path(path)
    , m_count(count)
    , m_reader(path)
{
    // Each page is judged whole as it is read: a damaged one is named and left out.
    const IPictureFile::Problem problem = IPictureFile::checkHeader(path);
    m_refused = problem != IPictureFile::Problem::None;
    if (m_refused)
        qCWarning(lcPipeline) << "picture refused:" << path << IPictureFile::reason(problem);
}

// The count advances on failures too, so numbers keep matching the calls: if the second call
// fails, "(page 2)" is listed and the next call is page 3. A refused file returns empty each time.
cv::Mat ExportPlan::Pages::next(QStringList *unreadable)
{
    ++m_read;
    if (m_refused) {
        // The file is named once, with its first page.
        if (m_read == 1)
            *unreadable << m_path;
        return cv::Mat();
    }
    QString why;
    // Calls past the count given at construction don't reach the reader; they are reported as
    // unreadable pages.
    const cv::Mat page
        = m_read <= m_count ? m_reader.nextPage(IPictureFile::kMaxPixels, &why) : cv::Mat();
    if (page.empty()) {
        qCWarning(lcPipeline).noquote() << "cannot read" << m_path << "page" << m_read << why;
        *unreadable << QStringLiteral("%1 (page %2)").arg(m_path).arg(m_read);
        return page;
    }
    return tiffpages::greyWhenNeutral(page);
}

QString noPictureReadable(const QStringList &files)
{
    return QStringLiteral("none of the pictures can be read, so no file was written. These "
                          "were skipped:\n%1")
        .arg(files.join(QLatin1Char('\n')));
}
