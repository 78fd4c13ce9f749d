// The program's run-time state: its start values, what a start resets and what it leaves to
// the open camera, and how it stays apart from the settings file.

#include "../testhome.h"
#include "app/iappstate.h"
#include "app/iinifile.h"
#include "pipeline/iimagedata.h"
#include "service/iconfigureservice.h"

#include <QFile>
#include <QSettings>
#include <QTest>

class TestAppState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useTemporaryHome(m_home); }
    void init() { QFile::remove(iniFilePath()); }

    // A start in each language: the program's texts, the languages offered, every run-time
    // value a previous run left set back to its start, the shared types registered.
    void startValues_data()
    {
        QTest::addColumn<QString>("langid");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("website");
        // clang-format off
        QTest::newRow("chinese")        << "2052"  << "logo2.png" << "https://pallarix.org/zh/";
        QTest::newRow("english")        << "1033"  << "logo1.png" << "https://pallarix.org/";
        QTest::newRow("german")         << "1031"  << "logo1.png" << "https://pallarix.org/";
        QTest::newRow("2052 and blank") << "2052 " << "logo1.png" << "https://pallarix.org/";
        // clang-format on
    }
    void startValues()
    {
        QFETCH(QString, langid);
        QFETCH(QString, logo);
        QFETCH(QString, website);
        IAppState &state = appState();
        state.pageToken = 2;
        state.takePhoto = { true, 1, true, m_home.filePath("photo/img0003.jpg") };
        state.systemModalDialog = true;
        state.uiStyle = 1;
        state.languages.append(qMakePair(QString("0"), QString("stale")));
        state.softwareVersion.clear();
        IConfigureService::instance()->setLang(langid);

        IConfigureService::instance()->readConfigure();
        QCOMPARE(appSettings().langId, langid);
        QCOMPARE(state.logoName, logo);
        QCOMPARE(state.website, website);
        QCOMPARE(int(state.pageToken), 0);
        QVERIFY(!state.takePhoto.enable);
        QCOMPARE(state.takePhoto.mode, 0);
        QVERIFY(state.takePhoto.filePath.isEmpty());
        QVERIFY(!state.systemModalDialog);
        QCOMPARE(state.uiStyle, 0);
        QCOMPARE(state.softType, 0);
        QCOMPARE(state.systemVersion, QString());
        QCOMPARE(state.softwareName, QString("Pallarix"));
        QCOMPARE(state.softwareVersion, QString("V2.0.78471_2025.12.19"));
        const QList<QPair<QString, QString>> langs { { "2052", QString::fromUtf8("简体中文") },
                                                     { "1033", "English" } };
        QCOMPARE(state.languages, langs);
        for (const char *type :
             { "IResult", "IColorMode", "IScannerMode", "IScannerType", "ICameraInfo" })
            QVERIFY2(QMetaType::type(type) != QMetaType::UnknownType, type);
    }

    // The open camera's record belongs to the camera layer: a start (a settings read) leaves
    // the device alone and only asks for the stored resolution; choosing a resolution changes
    // the record and the setting, which is in the file at once.
    void cameraRecord()
    {
        IConfigureService *service = IConfigureService::instance();
        IAppState &state = appState();
        state.camera = ICameraInfo();
        state.camera.deviceId = "1234:abcd";
        state.camera.name = "Desk camera";
        state.camera.hasLaser = true;
        state.camera.resolutions = { { QSize(3264, 2448), QSize(3264, 2448), 15 } };
        QSettings(iniFilePath(), QSettings::IniFormat).setValue("cameraresolution/width", 2592);

        service->readConfigure();
        QCOMPARE(state.camera.deviceId, QString("1234:abcd"));
        QCOMPARE(state.camera.name, QString("Desk camera"));
        QVERIFY(state.camera.hasLaser);
        QCOMPARE(state.camera.resolutions.size(), 1);
        QCOMPARE(state.camera.resolution.size, QSize(2592, 1080));
        QCOMPARE(appSettings().cameraResolution, QSize(2592, 1080));

        const CameraResolution chosen { QSize(3264, 2448), QSize(3264, 2448), 15 };
        service->setCameraResolution(chosen);
        QCOMPARE(state.camera.resolution.size, chosen.size);
        QCOMPARE(state.camera.resolution.realSize, chosen.realSize);
        QCOMPARE(state.camera.resolution.fps, 15);
        QCOMPARE(appSettings().cameraResolution, chosen.size);
        QCOMPARE(service->cameraResolution().size, chosen.size);
        QSettings file(iniFilePath(), QSettings::IniFormat);
        QCOMPARE(file.value("cameraresolution/width").toInt(), 3264);
        QCOMPARE(file.value("cameraresolution/height").toInt(), 2448);
    }

    // Nothing of the state reaches the settings file: the exit write holds the settings'
    // keys only, whatever page, request and camera are current.
    void notStored()
    {
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        appState().pageToken = 3;
        appState().takePhoto = { true, 2, false, m_home.filePath("photo/img0001.jpg") };
        appState().camera.deviceId = "1234:abcd";
        QVERIFY(service->writeConfigure());
        QFile file(iniFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains("img0001"));
        QVERIFY(!text.contains("1234:abcd"));
        QCOMPARE(QSettings(iniFilePath(), QSettings::IniFormat).allKeys().size(), 52);
    }

    // A capture job takes the state of the moment it is queued: the page, the rescan request
    // and the camera's size, next to the settings.
    void jobSnapshot()
    {
        IConfigureService::instance()->readConfigure();
        IAppState &state = appState();
        state.pageToken = 3;
        state.takePhoto = { true, 1, true, m_home.filePath("photo/img0002-l.jpg") };
        state.camera.resolution = { QSize(1280, 720), QSize(2560, 1440), 30 };
        state.camera.hasLaser = true;
        IConfigureService::instance()->set(&ISettings::fileName, QString("shelf"));
        const CaptureSettings job = CaptureSettings::fromSettings();
        state.pageToken = 1;
        state.takePhoto = TakePhotoData();
        state.camera.resolution = { QSize(640, 480), QSize(640, 480), 30 };
        IConfigureService::instance()->set(&ISettings::fileName, QString("img"));
        QCOMPARE(job.pageToken, 3);
        QVERIFY(job.takePhoto.enable);
        QCOMPARE(job.takePhoto.mode, 1);
        QVERIFY(job.takePhoto.isPair);
        QCOMPARE(job.takePhoto.filePath, m_home.filePath("photo/img0002-l.jpg"));
        QCOMPARE(job.cameraSize, QSize(1280, 720));
        QCOMPARE(job.cameraRealSize, QSize(2560, 1440));
        QCOMPARE(job.cameraWidth, 1280);
        QVERIFY(job.cameraHasLaser);
        QCOMPARE(job.fileName, QString("shelf"));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestAppState)
#include "tst_appstate.moc"
