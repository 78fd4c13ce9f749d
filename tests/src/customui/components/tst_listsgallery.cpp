// Renders the capture strip, its timer panel, the capture dialogs, the Document list and its
// entries and the scan preview in their states to PNG files under build/gallery/lists for review.

#include "../../../testpath.h"
#include "../../widgetinspector.h"
#include "customui/components/iautopreviewframe.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/idoccameralist.h"
#include "customui/components/iimglist.h"
#include "customui/components/iimglistitem.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/itimerwidget.h"
#include "customui/components/iviewimglist.h"
#include "liststest.h"
#include "service/iconfigureservice.h"

#include <QLineEdit>

using namespace liststest;

namespace {

// A captured page: light paper with lines on a dark desk, seeded.
QImage page(int seed, QSize size = QSize(400, 300))
{
    // The same seed gives the same picture. It moves the upper left corner by 3 pixels a step, so
    // seed 3 at width 400 puts it at 50 + 9 = 59, and it shifts the pattern of line ends, which
    // cycle through 320, 300 and 280.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(45, 48, 55));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width(), h = size.height();
    painter.setBrush(QColor(236, 236, 230));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygon({ QPoint(w / 8 + seed * 3, h / 10), QPoint(w * 7 / 8, h / 12),
                                   QPoint(w * 9 / 10, h * 9 / 10), QPoint(w / 10, h * 8 / 9) }));
    painter.setPen(QPen(QColor(70, 70, 80), 2));
    for (int line = 0; line < 8; ++line)
        painter.drawLine(w / 5, h / 5 + line * h / 14, w * 4 / 5 - (line + seed) % 3 * 20,
                         h / 5 + line * h / 14);
    return image;
}

// Every picture's widget is checked as it is written.
WidgetInspector &inspector()
{
    // Built on first use and shared by all tests, so flaws gather here until cleanupTestCase()
    // reads them.
    static WidgetInspector instance;
    return instance;
}

void save(QWidget *widget, const QString &name, const QColor &background = QColor(60, 63, 70))
{
    // A list keeps the size its test gave it; other widgets are brought to their size hint.
    if (!qobject_cast<QListWidget *>(widget))
        widget->adjustSize();
    QPixmap pixmap(widget->size());
    // The render below leaves out the widget's own window background, so this colour shows
    // wherever the widget paints nothing.
    pixmap.fill(background);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    inspector().inspect(name, widget); // laid out by the render
    // A failed check here marks the test as failed but returns from save() only; the calling test
    // goes on.
    QVERIFY(pixmap.save(testPathString("TEST_GALLERY_DIR", "/lists/") + name + ".png"));
}

} // namespace

// Each test brings a widget into a state and hands it to save(), which writes the picture and has
// the widget inspected. No picture is compared with a stored one, so layout flaws are what fails
// the run, at the end.
class TestListsGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startListsTests(m_home);
        // QPixmap::save() does not create folders, so the target must exist before the first
        // picture.
        QVERIFY(QDir().mkpath(testPathString("TEST_GALLERY_DIR", "/lists")));
        pipelinetest::newPhotoRoot(m_root);
        QDir().mkpath(appSettings().photoPath);
        // These four files give the entries real paths. What the pictures show comes from page(),
        // passed in as thumbnails.
        for (int i = 0; i < 4; ++i)
            m_files << writePicture(
                appSettings().photoPath + QStringLiteral("img%1.jpg").arg(i + 1), Qt::white);
    }

    void strip()
    {
        IViewImglist strip(nullptr);
        // Fitting 400 x 300 into 150 x 150 gives 150 x 112.
        strip.insertItemx(page(0).scaled(150, 150, Qt::KeepAspectRatio), m_files[0], QImage(),
                          QString());
        strip.show();
        save(&strip, "strip-collapsed");
        // A two-page entry gets half-width thumbnails, 75 x 56 each, so that both fit side by side
        // in the width of a single one.
        strip.insertItemx(page(1).scaled(75, 150, Qt::KeepAspectRatio), m_files[1],
                          page(2).scaled(75, 150, Qt::KeepAspectRatio), m_files[2]);
        strip.insertItemx(IDoccameraList::PdfItem, "/d/series.pdf");
        strip.insertItemx(IDoccameraList::VideoItem, "/v/clip.mp4");
        strip.insertBarcodeInfo(m_files[0], "4006381333931");
        strip.popupButton()->click();
        strip.iconList()->setSelectedItem(strip.iconList()->item(0), 1);
        save(&strip, "strip-expanded-selected");
        // Collapsed again, so the continuous picture shows the strip in its short form.
        strip.popupButton()->click();
        strip.startContinuousPhoto(10, 3);
        save(&strip, "strip-continuous");
        strip.stop();
    }

    void timerPanel_data()
    {
        // The row name ends up in the file name, as in panel-timelapse.png; the mode picks the
        // start call in timerPanel(), where 4 falls to the last branch.
        QTest::addColumn<int>("mode");
        QTest::newRow("timelapse") << 1;
        QTest::newRow("continuous") << 2;
        QTest::newRow("autoscan") << 4;
    }
    void timerPanel()
    {
        QFETCH(int, mode);
        ITimerWidget panel(nullptr);
        // Stands in for the camera side: the start calls report success at once and the others do
        // nothing, so the panel can be taken through its states without a device.
        struct Quiet : ITimerWidget::Driver
        {
            RecordResult startRecordVideo(const QRect &) override { return RecordResult::Done; }
            void stopRecordVideo() override { }
            void pauseRecordVideo(bool) override { }
            RecordResult startTimelapseVideo(const QSize &, int) override
            {
                return RecordResult::Done;
            }
            RecordResult recordResult() override { return RecordResult::Done; }
            QString recordError() override { return QString(); }
            void stopTimelapseVideo(int &) override { }
            void setAutoScannerFlag(bool) override { }
            void captureImage(int) override { }
            QSize timelapseSize() override { return QSize(1920, 1080); }
            QRect recordArea() override { return QRect(); }
        };
        // The panel takes over ownership of the driver.
        panel.setDriver(std::make_unique<Quiet>());
        if (mode == 1)
            panel.startTimelapse(5);
        else if (mode == 2)
            panel.startContinuousPhoto(10, 3);
        else
            panel.startAutoScanner();
        // Quiet's captureImage() takes no picture and reports nothing back, so the end of a
        // capture is announced by hand.
        panel.takephotoFinished(true);
        save(&panel, QStringLiteral("panel-%1").arg(QTest::currentDataTag()));
        // The same panel is reused for recording, so the timed run is ended first.
        panel.stop();
        panel.startRecordVideo();
        // Calls the tick slot directly, so no real time has to pass. At one second a tick, 3725 =
        // 3600 + 2 * 60 + 5 stands for 01:02:05, the time dialogs() passes to the recording
        // dialog.
        for (int i = 0; i < 3725; ++i)
            panel.slTick();
        save(&panel, "panel-recording");
    }

    void dialogs()
    {
        IContinuousCameraSettingFrame settings(nullptr);
        save(&settings, "dialog-continuous-settings", Qt::transparent);
        IContinuousCameraFrame end(nullptr);
        // Queued before setFrameVisible(), because that call runs the dialog. The action draws it
        // while it is open and then accepts it, which lets the call return.
        whenModal([&](QWidget *) {
            save(&end, "dialog-continuous-end", Qt::transparent);
            end.accept();
        });
        end.setFrameVisible("12");
        IRecordVideoFrame record(nullptr);
        whenModal([&](QWidget *) {
            save(&record, "dialog-recording-end", Qt::transparent);
            record.accept();
        });
        record.setFrameVisible("01:02:05");
    }

    void documentList()
    {
        IImgList list(IImgList::IMODE(0));
        // The width stays as the list chose it and the height is fixed; save() leaves both alone.
        list.resize(list.width(), 640);
        list.insertItemx(page(3).scaled(150, 150, Qt::KeepAspectRatio), m_files[0], QImage(),
                         QString());
        list.insertItemx(page(4).scaled(75, 150, Qt::KeepAspectRatio), m_files[1],
                         page(5).scaled(75, 150, Qt::KeepAspectRatio), m_files[2]);
        list.insertItemx(page(6).scaled(75, 150, Qt::KeepAspectRatio), m_files[2],
                         page(7).scaled(75, 150, Qt::KeepAspectRatio), m_files[3]);
        list.insertItemx(page(8).scaled(150, 150, Qt::KeepAspectRatio), m_files[3], QImage(),
                         QString());
        // The current row and the selection are separate marks. Row 1 is current with its left
        // page selected, row 0 is selected as a whole, row 2 on the right page, and row 3 stays
        // plain for comparison.
        list.setCurrentRow(1);
        list.entry(list.item(0))->setSelect(true);
        list.entry(list.item(1))->setSelectLeft(true);
        list.entry(list.item(2))->setSelectRight(true);
        list.show();
        save(&list, "document-list", QColor(238, 238, 238));
        list.entry(list.item(3))->doRename();
        // The entry is drawn on its own here, outside the list picture.
        save(list.entry(list.item(3)), "document-entry-renaming", QColor(238, 238, 238));
        list.setBatchFilesStatus(true);
        save(&list, "document-list-batch", QColor(238, 238, 238));
    }

    void preview()
    {
        // The holder is the preview's parent and has the same 700 x 500 size as the area passed to
        // the frame.
        QWidget holder;
        holder.resize(700, 500);
        IAutoPreviewFrame frame(nullptr, QRect(0, 0, 700, 500), &holder);
        frame.setPreviewImage(page(9, QSize(600, 400)), m_files[0], QImage(), QString());
        frame.setGeometry(50, 50, 600, 400);
        save(&frame, "scan-preview");
        frame.slSave();
    }

    void cleanupTestCase()
    {
        // Checked once after all tests, so one flaw does not keep the remaining pictures from
        // being written, and a failure lists every flaw together.
        QVERIFY2(inspector().flaws().isEmpty(),
                 qPrintable(QLatin1Char('\n') + inspector().flaws().join(QLatin1Char('\n'))));
    }

private:
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_root;
    QStringList m_files;
};

QTEST_MAIN(TestListsGallery)
#include "tst_listsgallery.moc"
