#pragma once

// The pages an export or a print makes of its pictures, in order: every page of a TIFF of
// several pages, one page of any other file. Any thread; one object per thread.

#include "pipeline/tiffpages.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <opencv2/core.hpp>

struct ExportPlan
{
    explicit ExportPlan(const QStringList &files);
    QVector<int> pages; // of each file
    int total = 0;

    // The pages of a TIFF of several, read one at a time.
    class Pages
    {
    public:
        Pages(const QString &path, int count);
        // The next page, 8 bits, grey when it holds only greys, else BGR, transparency on
        // white; empty when it can't be read, and then the page is added to unreadable.
        cv::Mat next(QStringList *unreadable);
        // The page number (from 1) of the page last read.
        int number() const { return m_read; }

    private:
        QString m_path;
        int m_count = 0;
        int m_read = 0;
        bool m_refused = false;
        tiffpages::Reader m_reader;
    };
};

// Why an export of files none of which could be read writes no file.
QString noPictureReadable(const QStringList &files);
