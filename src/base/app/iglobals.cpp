#include "app/iglobals.h"
#include "app/ilogcategories.h"
#include "service/iconfigureservice.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QUuid>

double IGWIDTHRATE = 0.0;
double IGHEIGHTRATE = 0.0;
double IGSQUARERATE = 0.0;

void computeScreenScaleFactors(int width, int height)
{
    const double w = width;
    const double h = height;
    IGWIDTHRATE = w / 1920.0;
    IGHEIGHTRATE = h / 1080.0;
    // Aspect test in single precision, as laid out: only screens much wider than 16:9
    // scale by height.
    const float aspect = float(width) / float(height);
    const float diff = float(double(aspect) - 1.7777777777777777);
    IGSQUARERATE = diff < 1.0f ? 1.0 : IGHEIGHTRATE;
    if (IGWIDTHRATE < 0.625) {
        // Narrower than 1200 pixels: everything scales by width.
        IGWIDTHRATE = IGHEIGHTRATE = IGSQUARERATE = w / 1200.0;
    }
    qCDebug(lcShell) << "auto adjsize: " << IGWIDTHRATE << IGHEIGHTRATE << IGSQUARERATE << width
                     << height;
}

void computeScreenScaleFactors()
{
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    computeScreenScaleFactors(geometry.width(), geometry.height());
}

QString appDataPath(const QString &sub)
{
    const QString path
        = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/" + sub;
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(".");
    return path;
}

QString systemProductVersion()
{
    // No system version file on Linux; the camera back end is chosen by the camera layer.
    return QString();
}

bool isSimplifiedChinese()
{
    return IConfigureService::instance()->settings().langId == QLatin1String("2052");
}

QString createUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
