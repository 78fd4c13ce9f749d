#pragma once

#include "kit/ibaseframe.h"

#include <QImage>
#include <QStringList>
#include <QToolButton>

class IKitApplication;
class IDoccameraList;
class ITimerWidget;
class QLabel;

// The strip's counter button: "Thumbnail (n)" and an arrow; checked = expanded. GUI thread.
class IPopupButton : public QToolButton
{
    Q_OBJECT
public:
    explicit IPopupButton(QWidget *parent = nullptr);
    void setCount(const int &n);

signals:
    void sgClicked(bool expanded);

private:
    QLabel *arrowLabel = nullptr;
    QLabel *countLabel = nullptr;
};

// Strip of fresh captures on each capture page: counter button, icon list, action bar and the
// timer panel of the long capture modes, whose results it relays as sgResultInfo. GUI thread.
class IViewImglist : public IBaseFrame
{
    Q_OBJECT
public:
    enum ResultType : int {
        RecordFinished = 0,
        TimelapseFinished = 1,
        ContinuousStopped = 2,
        ContinuousFinished = 3,
        RecordFailed = 4, // the recording stopped on its own; the timer panel says why
    };

    IViewImglist(IKitApplication *app, QWidget *parent = nullptr);

    // Saves the picture as the next capture file (atomically, never over another file) and
    // appends it. A failed save adds nothing, gives the number back and tells the user; false.
    bool insertItemx(QImage image);
    void insertItemx(const QImage &thumb, const QString &path, const QImage &thumb2,
                     const QString &path2);
    void insertItemx(const int &kind, const QString &path);
    QString insertBarcodeInfo(QString path, QString text);
    void clearItem(bool selectedOnly);
    void setSelectAll(bool select);
    int count() const;
    void getAllThumbnail(QStringList &paths, QList<QImage> &thumbs, const bool &imagesOnly) const;
    void getLastThumbnail(QStringList &paths, QList<QImage> &thumbs, const bool &imagesOnly) const;
    QStringList getAllPath(const bool &selectedOnly, const bool &imagesOnly) const;
    QStringList getBeginPath(const int &n, const bool &imagesOnly) const;
    QStringList getLastPath(const int &n, const bool &imagesOnly) const;
    QStringList getLastPathInCaptureOrder(const int &n, const bool &imagesOnly) const;

    bool startRecordVideo();
    bool startTimelapse(int intervalSeconds);
    bool startContinuousPhoto(int count, int intervalSeconds);
    bool startAutoScanner();
    void pause();
    void resume();
    void stop();
    void takephotoFinished(const bool &ok);
    bool isVideoRecod() const;
    bool isTimelapse() const;
    bool isTimerTakephoto() const;
    bool isAutoScanner() const;

    IDoccameraList *iconList() const { return m_list; }
    ITimerWidget *timerWidget() const { return m_timer; }
    IPopupButton *popupButton() const { return m_popup; }
    QWidget *actionBar() const { return m_actionBar; }

    // Rows shown while expanded; the Visualizer and Scanner pages set 6.
    int expandedItemCount = 4;

signals:
    void sgResultInfo(int code, QString text);

private:
    void slCountChange(int count);
    void slExpand(bool expanded);
    void slButtonClick(bool checked, QVariant id);
    // Selected picture paths, or the toast when there are none.
    QStringList selectedPictures();

    IDoccameraList *m_list = nullptr;
    IPopupButton *m_popup = nullptr;
    QWidget *m_actionBar = nullptr;
    ITimerWidget *m_timer = nullptr;
};
