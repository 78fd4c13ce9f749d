#pragma once

// Value records of the camera layer, copied by value everywhere (lists, QVariants, queued
// signals between the camera threads and the GUI thread).

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>

struct CameraResolution
{
    QSize size = QSize(0, 0); // offered to the user and requested from the back end
    QSize realSize = QSize(0, 0); // the device mode the entry stands for
    int fps = 0; // frames per second
};

struct ParameterData
{
    QVariant minimum;
    QVariant maximum;
    QVariant defaultValue;
    QVariant current;
    bool flag = false;
};

struct CameraParameterData
{
    ParameterData contrast;
    ParameterData saturation;
    ParameterData brightness;
    ParameterData exposure;
    ParameterData focus;
};

struct ICameraInfo
{
    ICameraInfo() { resolution = { QSize(1920, 1080), QSize(0, 0), 30 }; }

    int index = -1;
    QString pid;
    QString vid;
    QString serialNumber;
    QString tablePid;
    QString tableVid;
    int type = 0;
    bool isScanner = false;
    bool hasLaser = false;
    QString deviceId; // AVFoundation: device name; libuvc: "pid:vid"
    QString name;
    QString videoDevice;
    QString audioDevice;
    CameraResolution resolution;
    QList<CameraResolution> resolutions;
    CameraParameterData parameter;
};

// Result of opening a camera: 0 opened, 1 failed; the pages also know 2 and 3 (3: the camera
// was lost while streaming).
struct IResult
{
    int code = 0;
    bool busy = false; // with 1: another program holds the camera
};

// How a request for the lamp-lit frame (ICamera::requestLampImage) ended: with the frame, with
// the camera lost or closed first, or with no frame in time.
enum class LampImageResult { Image, CameraLost, TimedOut };

// One document found on a frame. points: four corners in frame pixels, ordered so that
// corners 1 and 2 are the neighbours of corner 0 and corner 3 is opposite it (outline 0, 1,
// 3, 2). angle: the border angle the library reports (degrees), 0 from the quadrilateral
// finder, -1.0 (the default) for an area no detection produced.
struct AutoEdgeData
{
    qreal angle = -1.0;
    QVector<QPointF> points;
};

// Mirror mode of the frames; 0 passed to flip() steps to the next mode.
enum FlipType : int {
    FlipNext = 0,
    FlipNone = 1,
    FlipVertical = 2, // top and bottom exchanged
    FlipHorizontal = 3, // left and right exchanged
    FlipBoth = 4,
};

// One row of the device table.
struct DefaultCameraData
{
    QString pid; // four hexadecimal digits
    QString vid;
    int type = 0;
    bool isScanner = false;
    bool hasLaser = false;
};

Q_DECLARE_METATYPE(CameraResolution)
Q_DECLARE_METATYPE(ICameraInfo)
Q_DECLARE_METATYPE(IResult)
Q_DECLARE_METATYPE(LampImageResult)
