#pragma once

// Book functions for the tests of the book path's readying: each call's picture size and code
// are recorded, one chosen call is held until the test lets it go (or its worker is asked to
// end), and pictures wider than 800 columns (or none) go to the real library while smaller
// ones get canned pages.

#include "../testtime.h"

#include "pipeline/iimagetansformthread.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSize>
#include <QThread>

#include <opencv2/core.hpp>

#include <memory>

// Shared by the test and the functions the pipeline keeps (a call may outlive the test's own
// reference).
struct GatedBook
{
    QSemaphore entered; // one per held call that began
    QSemaphore release; // lets the held call go on
    int hold = 0; // the call (from 0) that is held; -1: none

    mutable QMutex lock;
    QList<QSize> calls; // the pictures' sizes, in call order
    QList<int> codes; // the codes returned, in return order

    QList<QSize> sizes() const
    {
        QMutexLocker locker(&lock);
        return calls;
    }
    QList<int> results() const
    {
        QMutexLocker locker(&lock);
        return codes;
    }
};

inline IImageTansformThread::BookFunctions gatedFunctions(const std::shared_ptr<GatedBook> &gate)
{
    IImageTansformThread::BookFunctions f;
    const auto library = IImageTansformThread::BookFunctions::library();
    f.noLaser = [gate, library](cv::Mat src, cv::Mat &whole, cv::Mat &left, cv::Mat &right,
                                int split, int *info, int trim, int blank, int cot) {
        int number;
        {
            QMutexLocker locker(&gate->lock);
            number = gate->calls.size();
            gate->calls << QSize(src.cols, src.rows);
        }
        if (number == gate->hold) {
            gate->entered.release();
            const QDeadlineTimer bound(testWait(kHangMs));
            while (!gate->release.tryAcquire(1, 10) && !bound.hasExpired()
                   && !QThread::currentThread()->isInterruptionRequested()) { }
        }
        int code = 0;
        if (src.cols > 800 || src.empty()) {
            code = library.noLaser(src, whole, left, right, split, info, trim, blank, cot);
        } else {
            whole = cv::Mat(200, 300, CV_8UC3, cv::Scalar(200, 200, 200));
            left = cv::Mat(200, 140, CV_8UC3, cv::Scalar(0, 0, 255));
            right = cv::Mat(200, 150, CV_8UC3, cv::Scalar(255, 0, 0));
        }
        QMutexLocker locker(&gate->lock);
        gate->codes << code;
        return code;
    };
    return f;
}
