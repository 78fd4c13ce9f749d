// The udev plug filter: which events count as a camera plugged or unplugged, for the V4L2
// back end (video nodes) and for the libuvc back end (USB devices with a video interface).

#include "platform/ideviceevents.h"

#include <QTest>

using Props = QHash<QString, QString>;
// The alias is needed here, because the comma in QHash<QString, QString> would split the macro
// argument in two.
Q_DECLARE_METATYPE(Props)

class TestPlugFilter : public QObject
{
    Q_OBJECT
private slots:
    void decide_data();
    void decide();
};

// Each row joins a set of udev properties with an action and a back end, and names the change and
// ids expected from decide(). The rows share a few property sets that differ in one deciding
// point, so a wrong answer points to the property that was misread.
void TestPlugFilter::decide_data()
{
    // USB class 0e is video, so the first two entries of the interface list make this a camera;
    // the 01 entries are its audio side.
    const Props usbCamera = { { "SUBSYSTEM", "usb" },
                              { "DEVTYPE", "usb_device" },
                              { "ID_VENDOR_ID", "046d" },
                              { "ID_MODEL_ID", "0825" },
                              { "ID_USB_INTERFACES", ":0e0100:0e0200:010100:010200:" } };
    // Has the same vendor as the camera but only class 03 interfaces, which are input devices, so
    // the vendor number cannot be what decides.
    const Props keyboard = { { "SUBSYSTEM", "usb" },
                             { "DEVTYPE", "usb_device" },
                             { "ID_VENDOR_ID", "046d" },
                             { "ID_MODEL_ID", "c31c" },
                             { "ID_USB_INTERFACES", ":030101:030000:" } };
    // One interface of a camera, with its class written in decimal: 14 is 0e. Counting it as well
    // as the whole device would report one plug several times.
    const Props usbInterface = { { "SUBSYSTEM", "usb" },
                                 { "DEVTYPE", "usb_interface" },
                                 { "PRODUCT", "46d/825/12" },
                                 { "INTERFACE", "14/1/0" } };
    const Props videoNode = { { "SUBSYSTEM", "video4linux" },
                              { "ID_VENDOR_ID", "046d" },
                              { "ID_MODEL_ID", "0825" },
                              { "ID_V4L_CAPABILITIES", ":capture:" } };
    // Differs from videoNode only in its empty capability list, so that property alone must rule
    // it out.
    const Props metadataNode = { { "SUBSYSTEM", "video4linux" },
                                 { "ID_VENDOR_ID", "046d" },
                                 { "ID_MODEL_ID", "0825" },
                                 { "ID_V4L_CAPABILITIES", ":" } };
    // Leaves PRODUCT as the only source of the ids. It drops leading zeros, so 46d/825/12 has to
    // be padded to 046d and 0825, and the third part is ignored.
    Props productOnly = usbCamera;
    productOnly.remove("ID_VENDOR_ID");
    productOnly.remove("ID_MODEL_ID");
    productOnly.insert("PRODUCT", "46d/825/12");

    // Takes the map by value, so adding the action leaves the shared sets unchanged for the other
    // rows.
    auto with = [](Props p, const char *action) {
        p.insert("ACTION", action);
        return p;
    };
    QTest::addColumn<Props>("props");
    QTest::addColumn<bool>("usbMode");
    // 1 for plugged, -1 for unplugged, 0 for an event to ignore.
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("vid");
    QTest::addColumn<QString>("pid");
    QTest::newRow("usb: camera added") << with(usbCamera, "add") << true << 1 << "046d"
                                       << "0825";
    QTest::newRow("usb: camera removed") << with(usbCamera, "remove") << true << -1 << "046d"
                                         << "0825";
    QTest::newRow("usb: ids from PRODUCT") << with(productOnly, "remove") << true << -1 << "046d"
                                           << "0825";
    // udev sends bind after add for the same device, so counting it would report the camera twice.
    QTest::newRow("usb: camera bound") << with(usbCamera, "bind") << true << 0 << ""
                                       << "";
    QTest::newRow("usb: video node removed") << with(videoNode, "remove") << true << 0 << ""
                                             << "";
    QTest::newRow("usb: keyboard added") << with(keyboard, "add") << true << 0 << ""
                                         << "";
    QTest::newRow("usb: interface added") << with(usbInterface, "add") << true << 0 << ""
                                          << "";
    QTest::newRow("v4l2: node added") << with(videoNode, "add") << false << 1 << "046d"
                                      << "0825";
    QTest::newRow("v4l2: node removed") << with(videoNode, "remove") << false << -1 << "046d"
                                        << "0825";
    QTest::newRow("v4l2: metadata node") << with(metadataNode, "add") << false << 0 << ""
                                         << "";
    // The same event counts as a plug in USB mode; here the camera is counted by its video node.
    QTest::newRow("v4l2: usb camera") << with(usbCamera, "add") << false << 0 << ""
                                      << "";
}

void TestPlugFilter::decide()
{
    QFETCH(Props, props);
    QFETCH(bool, usbMode);
    QFETCH(int, change);
    QFETCH(QString, vid);
    QFETCH(QString, pid);
    const IDeviceEventSource::PlugEvent event = IDeviceEventSource::decide(props, usbMode);
    // Ignored events must also leave both ids empty, as the rows with 0 expect.
    QCOMPARE(event.change, change);
    QCOMPARE(event.vid, vid);
    QCOMPARE(event.pid, pid);
}

QTEST_MAIN(TestPlugFilter)
#include "tst_plugfilter.moc"
