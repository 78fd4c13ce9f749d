/*
 * Gives a test class a temporary home and a camera INI file it can rewrite, and opens and closes
 * cameras through the shared ICamera. setUp() has to run first, since it sets the path that
 * writeIni() and reset() write to.
 */
#pragma once

// Fixture of the tests that run synthetic cameras through the camera manager: an INI file
// of cameras in the test's temporary home, named by PALLARIX_SYNTHETIC_CAMERA before the
// manager is first made.

#include "../testhome.h"
#include "../testtime.h"
#include "app/iappstate.h"
#include "camera/icamera.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "service/iconfigureservice.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class SyntheticFixture : public QObject
{
protected:
    static constexpr const char *kDefaultIni = "[a]\nname=Default\n";

    void setUp()
    {
        useTemporaryHome(m_home);
        initAppState(appSettings().langId);
        m_ini = m_home.filePath("cameras.ini");
        writeIni(kDefaultIni);
        qputenv(SyntheticCameras::kVariable, m_ini.toUtf8());
        QVERIFY(ICamera::instance()->hasUseAVFoundation());
    }
    void reset() { writeIni(kDefaultIni); }
    void tearDown()
    {
        ICamera::instance()->closeCamera();
        QVERIFY(!ICamera::instance()->isRuning());
    }

protected:
    void writeIni(const QString &text)
    {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // Opens the first listed camera at the given size. A failed check returns from this helper
    // only, and the calling test goes on.
    void openAndWait(const QSize &size, bool still = false, bool virtualSizes = false)
    {
        ICamera *c = ICamera::instance();
        QList<ICameraInfo> cameras = c->validCompanyCameras();
        QVERIFY(!cameras.isEmpty());
        cameras[0].resolution.size = size;
        // Made before openCamera(), so a result emitted during that call is not missed.
        QSignalSpy result(c, &ICamera::sgResult);
        QVERIFY(c->openCamera(cameras[0], still, virtualSizes));
        QVERIFY(result.wait(kHangMs));
        QCOMPARE(result.first().first().value<IResult>().code, 0);
    }

    // Removed with the fixture, together with the INI file inside it.
    QTemporaryDir m_home;
    QString m_ini;
};
