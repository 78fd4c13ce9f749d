// The camera manager with PALLARIX_CAMERA_BACKEND=uvc: the libuvc back end, opened by id
// through real libuvc (no camera here: code 1).

#include "../testtime.h"
#include "camera/icamera.h"
#include "camera/uvc/iuvcthread.h"

#include <QSignalSpy>
#include <QTest>

class TestICameraUvc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("PALLARIX_CAMERA_BACKEND", "uvc"); }
    void choosesLibuvc();
};

void TestICameraUvc::choosesLibuvc()
{
    ICamera *manager = ICamera::instance();
    QVERIFY(!manager->hasUseAVFoundation());
    IAbstractCamera *made = manager->createCamera(true);
    QVERIFY(qobject_cast<IUvcThread *>(made));
    delete made;

    QSignalSpy result(manager, &ICamera::sgResult);
    ICameraInfo info;
    info.deviceId = QStringLiteral("1234:ffff");
    manager->openCamera(info, false, false);
    QVERIFY(result.wait(kHangMs));
    QCOMPARE(result.first().first().value<IResult>().code, 1);
    manager->closeCamera();
    QVERIFY(!manager->isRuning());
}

QTEST_MAIN(TestICameraUvc)
#include "tst_icamerauvc.moc"
