#pragma once

// Capture job records of the image pipeline. A capture page fills one on the GUI thread and
// hands it to IImageTansformThread::push…, which stores a copy; the worker processes a further
// copy. Value types: pictures and strings are implicitly shared, nothing else is shared.

#include "app/iappstate.h"
#include "app/iglobals.h"
#include "cameradata/icameradata.h"
#include "service/isettings.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Text watermark of one capture; an empty text draws nothing.
struct WatermarkData
{
    QString text;
    QFont font = QFont(QStringLiteral("Arial"), 12); // point size scaled to the picture
    QColor color = QColor(Qt::red); // alpha is the transparency
    int position = 0; // 0 centre, 1 bottom left, 2 bottom right, 3 top left, 4 top right
};

// The settings every capture job reads (folders, naming, density, camera): one snapshot of
// the settings (IConfigureService) and the run-time state (IAppState) per job, made by the push
// on the GUI thread when the job is queued, so that the worker reads nothing the GUI thread
// writes and a job keeps the settings it was queued with. What a page decides for its own kind of
// capture (colour mode, scan mode and its options, certificate joining) is in the page's job
// record, not here. The file counter itself is not here either: it is shared and allocated under
// the naming lock.
struct CaptureSettings
{
    QString photoSavePath; // ends with "/"
    QString videoSavePath; // ends with "/"
    bool createFolderByDate = true;
    QString fileName; // prefix of numbered names
    int fileNum = 1; // first number of a new folder
    int fileNumLength = 4; // width of the zero-padded number
    int fileNumOffset = 1; // step of the numbering
    int dpi = 300; // density written into pictures; 1..999, else none
    int quality = 100; // quality setting 1..100 (format/mjpg_compres)
    bool save3photo = false; // diagnostic BMPs into the photo folder
    TakePhotoData takePhoto; // served by one capture, then cleared (see savePath)
    int pageToken = 0; // page the job came from
    int cameraWidth = 0; // configured camera resolution width; 0 keeps the font size
    double squareRate = 1.0; // IGSQUARERATE
    // Open camera: configured resolution, the device mode behind it, laser lines.
    QSize cameraSize;
    QSize cameraRealSize;
    bool cameraHasLaser = false;
    // Paths a replace request may write over, filled by savePath: its target and, for a
    // spread whose target holds "-l", the "-r" twin. Each is used once.
    QStringList replaceTargets;
    // Number the newest savePath call allocated while no file carries it yet; -1 none. A
    // failed capture gives it back.
    int allocatedNumber = -1;

    // Snapshot of the settings and state now. GUI thread.
    static CaptureSettings fromSettings();
};

// Visualizer page capture.
struct VisualizerData
{
    int colorMode = 0; // 0 colour, 2 black-and-white, 3 grey
    QImage image; // camera frame
    QImage overlay; // annotations at the frame's scale, drawn from the top-left corner
    double scaleX = 0; // frame pixels per displayed video pixel
    double scaleY = 0;
    int rotation = 0; // board rotation, degrees
    bool saveFile = true; // false during a time-lapse: the frame is returned, not saved
    QString photoFormat; // file suffix, e.g. "jpg"
    QRect previewRect; // select-preview area in frame pixels; null: whole frame
    WatermarkData watermark;
    AutoEdgeData autoEdge; // angle -1.0: no border
    CaptureSettings settings;
};

// Scanner page capture. The page writes every field before the push: the scan settings as
// they stand when the user clicks.
struct ScannerData
{
    int colorMode = 0; // IColorMode
    int scannerMode = 4; // IScannerMode
    bool removeWhitePage = false;
    int trim = 0; // 2 trim on, else 0
    bool leftRightPage = false;
    bool isCot = false;
    qint8 certificatesMerge = 0; // 0 none, 1 top and bottom, 2 left and right
    bool fillHoles = false; // document scans: fill the page's punch holes (wins over the next)
    bool removeBlackBorder = false; // document scans: paint the black border over
    bool uprightText = false; // document scans: turned upright by the text's orientation
    bool oldBook = false; // book scans: the ancient-book cleaning
    bool autoPreview = false; // document scans go to the approval preview
    int certificateSide = -1; // -1 none, 0 first side, 1 second side, 2 no joining
    QImage laserImage;
    QImage noLaserImage;
    QImage image;
    QString photoPath;
    QString photoFormat;
    QSize captureSize = QSize(-1, -1);
    double scaleX = 1.0; // capture pixels per board pixel of the areas
    double scaleY = 1.0;
    WatermarkData watermark;
    QList<AutoEdgeData> areas;
    CaptureSettings settings;
};

// Doccamera page capture.
struct DoccameraData
{
    int colorMode = 0; // 0 colour, 1 stamp, 2 black-and-white, 3 grey
    int mode = 0; // 0 original, 1 auto edge, 2 manual area, 3 certificate, 4 portrait
    bool removeBlackBorder = false;
    bool removeGrayBottom = false;
    bool barcodeIdentify = false;
    bool idCardIdentify = false;
    QImage image;
    QImage overlay;
    QString photoFormat;
    double scaleX = 1.0;
    double scaleY = 1.0;
    int rotation = 0; // 0, 90, 180 or 270
    QSize resolution = QSize(-1, -1);
    int certificateSide = -1;
    int certificatesMerge = 0; // 0 none, 1 top and bottom, 2 left and right
    QPolygonF area; // mode 2, displayed pixels
    AutoEdgeData autoEdge;
    WatermarkData watermark;
    CaptureSettings settings;
};

// The five batch picture jobs.
enum class BatchKind { Filter, Crop, Rotate, Parameter, Format };

// Document job slots of the pipeline: one per job kind, pending while its item or file list
// is not empty. Filled under the pipeline mutex by the add and save calls on the GUI thread;
// a document pass takes a copy and empties the lists.
struct DocumentSlots
{
    int filterMode = 0; // IFilterMode
    QList<QStringList> filterItems;
    QString filterCache;
    int cropType = 0; // 0 leave blank, 1 cut off
    QList<QList<QRect>> cropMargins; // x left, y top, width right, height bottom
    QList<QStringList> cropItems;
    QString cropCache;
    int rotateType = 0;
    int rotateAngle = 0; // degrees, clockwise positive
    QList<QStringList> rotateItems;
    QString rotateCache;
    QList<int> parameterValues; // exposure, hue, saturation, contrast, sharpness
    QList<QStringList> parameterItems;
    QString parameterCache;
    QStringList unifiedFormat; // width mm, height mm, dpi, colour, vertical, horizontal, fit
    QList<QStringList> formatItems;
    QString formatCache;
    QStringList namingRule; // prefix, number length, start, increment, target folder
    QList<QStringList> renameItems;
    QString pdfPath;
    QStringList pdfFiles;
    int pdfMode = 0;
    QString tifPath;
    QStringList tifFiles;
    int tifCompression = 1;
    QString ofdPath;
    QStringList ofdFiles;
    int mergeType = 0;
    QStringList mergeFiles;
    int threads = 1; // batch workers
    CaptureSettings settings; // snapshot of the newest call (quality, DPI)

    const QList<QStringList> &items(BatchKind kind) const
    {
        switch (kind) {
        case BatchKind::Filter:
            return filterItems;
        case BatchKind::Crop:
            return cropItems;
        case BatchKind::Rotate:
            return rotateItems;
        case BatchKind::Parameter:
            return parameterItems;
        case BatchKind::Format:
            break;
        }
        return formatItems;
    }
    bool pending() const
    {
        return !filterItems.isEmpty() || !cropItems.isEmpty() || !rotateItems.isEmpty()
            || !parameterItems.isEmpty() || !formatItems.isEmpty() || !renameItems.isEmpty()
            || !pdfFiles.isEmpty() || !tifFiles.isEmpty() || !ofdFiles.isEmpty()
            || !mergeFiles.isEmpty();
    }
    // Empties the item and file lists (merge included), keeping the other members.
    void clearLists()
    {
        filterItems.clear();
        cropItems.clear();
        rotateItems.clear();
        parameterItems.clear();
        formatItems.clear();
        renameItems.clear();
        pdfFiles.clear();
        tifFiles.clear();
        ofdFiles.clear();
        mergeFiles.clear();
    }
};
