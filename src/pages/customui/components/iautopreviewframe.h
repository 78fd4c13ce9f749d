#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class IKitApplication;
class IIToolButton;
class QLabel;
class QTimer;

// Scanner page's confirmation of a document scan: shows the saved picture over the frozen
// live view with "Save" and "Rescan", and accepts it by itself after 3 s. GUI thread.
class IAutoPreviewFrame : public QWidget
{
    Q_OBJECT
public:
    IAutoPreviewFrame(IKitApplication *app, const QRect &startRect, QWidget *parent = nullptr);

    void setPreviewImage(const QImage &picture, const QString &path, const QImage &picture2,
                         const QString &path2);
    // The automatic save, 3000 ms; tests shorten it.
    void setAutoSaveInterval(int ms);
    bool isCounting() const;
    IIToolButton *saveButton() const { return m_save; }
    IIToolButton *rescanButton() const { return m_rescan; }

    // Thumbnail of picture in a box of 150 x 150 design pixels (75 x 150 for each of a pair).
    static QImage thumbnail(const QImage &picture, bool half);

signals:
    void sgSaveImage(QImage thumbnail, QString path, QImage thumbnail2, QString path2);

public slots:
    void slSave();
    // Deletes the file and gives its number back when no other number was taken since; a
    // rescan that replaced a picture puts the kept original back instead.
    void slRescanner();

private:
    void setPreviewFlag(bool on);

    IKitApplication *m_app = nullptr;
    QString m_path;
    QImage m_picture;
    QLabel *m_label = nullptr;
    QString m_path2;
    QImage m_picture2;
    QTimer *m_timer = nullptr;
    QRect m_startRect;
    IIToolButton *m_save = nullptr;
    IIToolButton *m_rescan = nullptr;
};
