/*
 * Runs the settings service against a real application.ini in a temporary home and checks the live
 * settings, the file, the copies kept aside and the notices for the user. Two tables drive much of
 * it: one ties keys to a default, another value and a getter for the live field, the other ties
 * setter calls to the keys they must write. The service is a singleton shared by the tests, so
 * init() removes the file and its copies and drains the notices before each one. Tests then
 * usually prepare the file, call readConfigure() as a program start would, and look at the result;
 * writeConfigure() plays the part of the exit. The file is inspected through separate QSettings
 * objects, so what counts is what reached the disk.
 */
#include "../testhome.h"
#include "app/iapplog.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "app/iinifile.h"
#include "service/iconfigureservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// One key of the settings file. The values are QVariants of different types, so comparisons mostly
// go through str().
struct Row
{
    QString key;
    QVariant def; // value of the setting with no file
    QVariant other; // a non-default value for the round trip
    // Called at the moment of comparison, so it yields the live value even if the table was built
    // before the settings changed.
    std::function<QVariant()> get;
};

// cleanPath() drops a trailing slash, so "photo" and "photo/" both give the same path with exactly
// one slash at the end, the form in which folder settings are stored.
QString folder(const QString &sub)
{
    return QDir::cleanPath(appDataPath(sub)) + "/";
}

// Every key of application.ini with its default and the field that holds it.
QList<Row> rows(const QString &elsewhere)
{
    // clang-format off
    return {
        {"common/3photo", false, true, [] { return appSettings().save3Photo; }},
        {"common/take_photo_sound", false, true, [] { return appSettings().takePhotoSound; }},
        {"common/backup_photo", 0, 2, [] { return appSettings().backupPhoto; }},
        {"format/photo", "jpg", "png", [] { return appSettings().photoFormat; }},
        {"format/video", "mp4", "flv", [] { return appSettings().videoFormat; }},
        {"format/dpi_value", 275, 300, [] { return appSettings().dpi; }},
        {"format/mjpg_compres", 100, 85, [] { return appSettings().jpegQuality; }},
        {"path/photo", folder("photo/"), elsewhere + "/p/", [] { return appSettings().photoPath; }},
        {"path/video", folder("video/"), elsewhere + "/v/", [] { return appSettings().videoPath; }},
        {"path/document", folder("document/"), elsewhere + "/d/", [] { return appSettings().documentPath; }},
        {"pencil/color", "#ff0000", "#00ff00", [] { return appSettings().pencilColor.name(); }},
        {"pencil/transparent", 100, 50, [] { return appSettings().pencilTransparent; }},
        {"pencil/thickness", 5, 9, [] { return appSettings().pencilThickness; }},
        {"pencil/linestyle", 1, 2, [] { return appSettings().pencilLineStyle; }},
        {"erase/size", 100, 40, [] { return appSettings().eraseSize; }},
        {"cameraresolution/width", 1920, 1280, [] { return appState().camera.resolution.size.width(); }},
        {"cameraresolution/height", 1080, 720, [] { return appState().camera.resolution.size.height(); }},
        {"hotkey/take_photo", "Space", "F5", [] { return appSettings().takePhotoHotkey; }},
        {"file/file_name", "img", "scan", [] { return appSettings().fileName; }},
        {"file/num", 1, 10, [] { return appSettings().fileNum; }},
        {"file/current_num", 1, 17, [] { return IConfigureService::instance()->fileCurrentNum(); }},
        {"file/num_length", 4, 6, [] { return appSettings().fileNumLength; }},
        {"file/num_offset", 1, 2, [] { return appSettings().fileNumOffset; }},
        {"file/createfolder_bydate", true, false, [] { return appSettings().createFolderByDate; }},
        {"watermark/enable", false, true, [] { return appSettings().watermarkEnable; }},
        {"watermark/date_enable", false, true, [] { return appSettings().watermarkDateEnable; }},
        {"watermark/content", "", "Confidential", [] { return appSettings().watermarkContent; }},
        {"watermark/content_pos", 0, 3, [] { return appSettings().watermarkPosition; }},
        {"watermark/content_transparent", 100, 40, [] { return appSettings().watermarkTransparent; }},
        {"watermark/font_name", "Arial", "Liberation Serif", [] { return appSettings().watermarkFontName; }},
        {"watermark/font_point", 10, 24, [] { return appSettings().watermarkFontPoint; }},
        {"watermark/font_color", "#000000", "#123456", [] { return appSettings().watermarkFontColor; }},
        {"scanner/color_mode", 0, 2, [] { return appSettings().scannerColorMode; }},
        {"scanner/mode", 5, 7, [] { return appSettings().scannerMode; }},
        {"scanner/type", 9, 11, [] { return appSettings().scannerType; }},
        {"scanner/auto_preview", false, true, [] { return appSettings().scannerAutoPreview; }},
        {"scanner/fill_holes", false, true, [] { return appSettings().scannerFillHoles; }},
        {"scanner/remove_black_border", false, true, [] { return appSettings().scannerRemoveBlackBorder; }},
        {"scanner/text_orientation_correction", false, true, [] { return appSettings().scannerTextOrientationCorrection; }},
        {"scanner/remove_white_page", false, true, [] { return appSettings().scannerRemoveWhitePage; }},
        {"scanner/trim", false, true, [] { return appSettings().scannerTrim; }},
        {"scanner/left_right_page", true, false, [] { return appSettings().scannerLeftRightPage; }},
        {"scanner/iscot", false, true, [] { return appSettings().scannerIsCot; }},
        {"scanner/old_book", false, true, [] { return appSettings().scannerOldBook; }},
        {"scanner/certificates_merge", 1, 2, [] { return appSettings().scannerCertificatesMerge; }},
        {"scanner/capture_width", 0, 4208, [] { return appSettings().scannerCaptureSize.width(); }},
        {"scanner/capture_height", 0, 3120, [] { return appSettings().scannerCaptureSize.height(); }},
        {"scanner/timer_time", 5, 8, [] { return appSettings().scannerTimerTime; }},
        {"scanner/sensitivity", 9, 3, [] { return appSettings().scannerSensitivity; }},
        {"ocr/lang1", "ChinesePRC", "English", [] { return appSettings().ocrLang1; }},
        {"ocr/lang2", "English", "Japanese", [] { return appSettings().ocrLang2; }},
        {"screenRecording/frameRate", 20, 30, [] { return appSettings().screenFrameRate; }},
        {"lang/langid", "1033", "2052", [] { return appSettings().langId; }},
    };
    // clang-format on
}

// Brings both sides of a comparison to text, because an INI file hands values back as strings:
// false matches "false" and 275 matches "275".
QString str(const QVariant &v)
{
    return v.toString();
}

// One change through one kind of setter and the keys it must write, with their values as
// stored ("ELSEWHERE" stands for the test's other folder).
struct SetterChange
{
    // Doubles as the name of the data row in settersWriteAtOnce_data().
    const char *name;
    // A QVERIFY in here returns from the lambda only: the failure is recorded, but the calling
    // test runs on.
    std::function<void(IConfigureService *, const QString &elsewhere)> apply;
    // The complete set of keys expected in the file, not just some of them. An empty map means
    // that nothing may be written.
    QMap<QString, QVariant> keys;
};

// The list is static, so the references handed out stay valid, and an index chosen in the data
// function finds the same entry in the test.
const QList<SetterChange> &setterChanges()
{
    using S = IConfigureService;
    static const QList<SetterChange> changes = {
        { "text",
          [](S *s, const QString &) { QVERIFY(s->set(&ISettings::photoFormat, QString("png"))); },
          { { "format/photo", "png" } } },
        { "number",
          [](S *s, const QString &) { QVERIFY(s->set(&ISettings::dpi, 600)); },
          { { "format/dpi_value", 600 } } },
        { "flag",
          [](S *s, const QString &) { QVERIFY(s->set(&ISettings::createFolderByDate, false)); },
          { { "file/createfolder_bydate", false } } },
        { "colour",
          [](S *s, const QString &) {
              // Stored as the colour's "#rrggbb" name, here "#0000ff".
              QVERIFY(s->set(&ISettings::pencilColor, QColor(0, 0, 255)));
          },
          { { "pencil/color", "#0000ff" } } },
        { "size",
          [](S *s, const QString &) {
              // One field, two keys: width and height are stored separately, and both must appear
              // after a single set().
              QVERIFY(s->set(&ISettings::scannerCaptureSize, QSize(4208, 3120)));
          },
          { { "scanner/capture_width", 4208 }, { "scanner/capture_height", 3120 } } },
        { "named folder",
          [](S *s, const QString &elsewhere) {
              // initTestCase() only forms this path, so the folder is created before it becomes
              // the photo folder.
              QVERIFY(QDir().mkpath(elsewhere));
              s->setPhotoPath(elsewhere + "/");
          },
          { { "path/photo", "ELSEWHERE/" } } },
        { "named mode",
          [](S *s, const QString &) { s->setScannerMode(SCANNER_MODE_CERTIFICATE); },
          { { "scanner/mode", 7 } } },
        { "named flag",
          [](S *s, const QString &) { s->setScannerIsCot(true); },
          { { "scanner/iscot", true } } },
        { "pen",
          [](S *s, const QString &) {
              // Two setter calls in a row on a file that starts out absent: the second write must
              // keep the key of the first.
              s->setPencilLinestyle(2);
              s->setEraseSize(40);
          },
          { { "pencil/linestyle", 2 }, { "erase/size", 40 } } },
        { "camera",
          [](S *s, const QString &) {
              // Only width and height have keys; the 30 must not leave a trace in the file.
              s->setCameraResolution({ QSize(1280, 720), QSize(1280, 720), 30 });
          },
          { { "cameraresolution/width", 1280 }, { "cameraresolution/height", 720 } } },
        { "language",
          [](S *s, const QString &) { s->setLang("2052"); },
          { { "lang/langid", "2052" } } },
        { "several at once",
          [](S *s, const QString &) {
              // Changes a copy and hands it back whole. Four fields differ from the current
              // settings, so just those four keys may be written.
              ISettings next = s->settings();
              next.fileName = "scan";
              next.fileNumLength = 6;
              next.watermarkEnable = true;
              next.scannerTimerTime = 8;
              QVERIFY(s->setSettings(next));
          },
          { { "file/file_name", "scan" },
            { "file/num_length", 6 },
            { "watermark/enable", true },
            { "scanner/timer_time", 8 } } },
        { "same value again",
          [](S *s, const QString &) {
              // Setting a single field writes its key even when the value is the same. The next
              // entry shows the contrast: setSettings() with nothing changed writes no key at all.
              QVERIFY(s->set(&ISettings::scannerMode, s->settings().scannerMode));
          },
          { { "scanner/mode", 5 } } },
        { "unchanged", [](S *s, const QString &) { QVERIFY(s->setSettings(s->settings())); }, {} },
        { "file counter",
          [](S *s, const QString &) { s->setFileCurrentNum(42); },
          { { "file/current_num", 42 } } },
    };
    return changes;
}

} // namespace

// Qt Test runs the slots in the order they are declared, but init() makes each one independent of
// those before it. A new test can therefore assume that there is no settings file, no kept copy
// and no pending notice.
class TestIConfigureService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Has to come before iniFilePath() is asked, so that the path lies in the temporary home
        // and not in the real one.
        useTemporaryHome(m_home);
        m_ini = iniFilePath();
        m_elsewhere = m_home.filePath("elsewhere");
        // Guards the table against a row lost or added by accident. A new key needs this number
        // raised, and the 52 in roundTrip() as well if the key is written at exit.
        QCOMPARE(rows(m_elsewhere).size(), 53);
    }
    void init()
    {
        // The language is the language loader's; each test starts without a file.
        IConfigureService::instance()->set(&ISettings::langId, "1033");
        // Follows the set() above, which writes its key at once; in the other order the test would
        // begin with a file that holds lang/langid.
        QFile::remove(m_ini);
        // Some tests put a folder where the file belongs. QFile::remove() does not delete a
        // folder, so this does.
        QDir(m_ini).removeRecursively();
        for (const QString &copy : keptCopies())
            QFile::remove(copy);
        // Taking the notices empties the list, so the counts in the next test start from zero.
        IConfigureService::instance()->takeNotices();
    }

    // No file, an empty, a garbled or an unreadable one: every setting takes its default; a
    // garbled file is kept aside and an unwritable one said, each in one notice.
    void defaults_data()
    {
        // The content column distinguishes a null array, for which no file is made, from an empty
        // one, for which an empty file is made.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("notice");
        QByteArray garbled(4096, '\0');
        // The fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (char &c : garbled)
            c = char(random.bounded(256));
        const QString kept = "the old settings are kept in";
        // An empty notice text means that no notice at all is expected.
        QTest::newRow("no file") << QByteArray() << false << "";
        // Empty but not null, so defaults() does create the file.
        QTest::newRow("empty file") << QByteArray("") << false << "";
        QTest::newRow("garbled bytes") << garbled << false << kept;
        // A group header without its closing bracket, a line of stray signs and two bytes that are
        // not valid UTF-8.
        QTest::newRow("broken groups")
            << QByteArray("[format\ndpi_value\n=[=]\n\xff\xfe") << false << kept;
        // A folder can be neither read nor replaced as a settings file, so the defaults apply and
        // the notice concerns saving, not a kept copy.
        QTest::newRow("folder in place of the file")
            << QByteArray() << true << "Settings cannot be saved";
    }
    void defaults()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, directory);
        QFETCH(QString, notice);
        if (directory) {
            // Creates a folder under the very name of the settings file.
            QVERIFY(QDir().mkpath(m_ini));
        } else if (!content.isNull()) {
            // Leaving this branch destroys the QFile, which flushes and closes it, so the content
            // is on disk before readConfigure() looks.
            QFile file(m_ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        IConfigureService::instance()->readConfigure();
        // Runs over the whole table, since one bad file must not leave a single setting without
        // its default.
        for (const Row &row : rows(m_elsewhere))
            QVERIFY2(str(row.get()) == str(row.def), qPrintable(row.key + "=" + str(row.get())));
        const QStringList notices = IConfigureService::instance()->takeNotices();
        // The exact count matters: several problems in one file still make one notice.
        QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QVERIFY2(notices[0].contains(notice), qPrintable(notices[0]));
        // Reading also creates the default folders, even when the settings file itself is
        // unusable.
        for (const char *sub : { "photo", "video", "document" })
            QVERIFY(QFileInfo(folder(sub)).isDir());
    }

    // The whole file: defaults written at exit, other values read back and written again.
    void roundTrip()
    {
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        // With no file present, the exit write has to produce all of its keys from the defaults in
        // memory.
        QVERIFY(service->writeConfigure());
        {
            // The inner scope matters: when this object is destroyed it writes the values set
            // below to disk, before the service reads them.
            QSettings file(m_ini, QSettings::IniFormat);
            // The table's 53 keys less the one that is never written. An extra key written by the
            // service would break the count too.
            QCOMPARE(file.allKeys().size(), 52); // all but common/3photo
            QVERIFY(!file.contains("common/3photo"));
            for (const Row &row : rows(m_elsewhere)) {
                if (row.key != "common/3photo")
                    QVERIFY2(str(file.value(row.key)) == str(row.def), qPrintable(row.key));
            }
            // Covers common/3photo as well, as if a user had added it by hand.
            for (const Row &row : rows(m_elsewhere))
                file.setValue(row.key, row.other);
        }
        service->readConfigure();
        // The language loader does not run in this test, so its part is done here and the table
        // can be compared without an exception.
        IConfigureService::instance()->set(&ISettings::langId,
                                           "2052"); // set by the language loader
        for (const Row &row : rows(m_elsewhere))
            QVERIFY2(str(row.get()) == str(row.other), qPrintable(row.key + "=" + str(row.get())));
        // Every "other" value is acceptable, including folders that did not exist before, so
        // nothing may be reported.
        QVERIFY(service->takeNotices().isEmpty());
        QVERIFY(service->writeConfigure());
        service->readConfigure();
        QSettings file(m_ini, QSettings::IniFormat);
        // common/3photo is included on purpose: the exit write does not produce that key, but it
        // must not delete the hand-set one either.
        for (const Row &row : rows(m_elsewhere)) {
            QVERIFY2(str(file.value(row.key)) == str(row.other), qPrintable(row.key));
            QVERIFY2(str(row.get()) == str(row.other), qPrintable(row.key));
        }
    }

    void conversions_data()
    {
        // key and text go into the file as they are; expected is the live value after reading, in
        // the type its getter returns.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        // clang-format off
        QTest::newRow("flag False")    << "common/take_photo_sound" << "False" << QVariant(false);
        // "False", "0" and an empty text turn a flag off. Other texts, such as "yes", "on" or "2",
        // turn it on.
        QTest::newRow("flag 0")        << "common/take_photo_sound" << "0"     << QVariant(false);
        QTest::newRow("flag empty")    << "common/take_photo_sound" << ""      << QVariant(false);
        QTest::newRow("flag yes")      << "common/take_photo_sound" << "yes"   << QVariant(true);
        QTest::newRow("flag 2")        << "common/take_photo_sound" << "2"     << QVariant(true);
        QTest::newRow("flag on")       << "common/take_photo_sound" << "on"    << QVariant(true);
        // Text that is not a number gives the setting's default rather than zero.
        QTest::newRow("int abc")       << "format/dpi_value"        << "abc"   << QVariant(275);
        QTest::newRow("int negative")  << "erase/size"              << "-5"    << QVariant(100);
        QTest::newRow("colour name")   << "pencil/color"  << "#00ff00"    << QVariant(QColor(Qt::green));
        // Unlike a bad number, an unknown colour does not fall back to the default: it gives an
        // invalid QColor.
        QTest::newRow("colour word")   << "pencil/color"  << "notacolour" << QVariant(QColor());
        // This key is read from the file though the service never writes it.
        QTest::newRow("3photo by hand") << "common/3photo" << "true"     << QVariant(true);
        // Numbers out of the range their control allows give the default.
        QTest::newRow("num_length 1e9")      << "file/num_length"      << "1000000000"  << QVariant(4);
        QTest::newRow("num_length 0")        << "file/num_length"      << "0"           << QVariant(4);
        QTest::newRow("num_length 6")        << "file/num_length"      << "6"           << QVariant(6);
        QTest::newRow("current_num int max") << "file/current_num"     << "2147483647"  << QVariant(1);
        // Does not fit an int, so it must be refused and not wrapped round to some other number.
        QTest::newRow("current_num past int") << "file/current_num"    << "99999999999" << QVariant(1);
        // A large counter that is still accepted, next to the two that are not.
        QTest::newRow("current_num 999999")  << "file/current_num"     << "999999"      << QVariant(999999);
        QTest::newRow("num 0")               << "file/num"             << "0"           << QVariant(1);
        QTest::newRow("num 100000")          << "file/num"             << "100000"      << QVariant(1);
        QTest::newRow("offset -100")         << "file/num_offset"      << "-100"        << QVariant(1);
        // The offset may be negative: -99 is accepted while -100 above is refused.
        QTest::newRow("offset -99")          << "file/num_offset"      << "-99"         << QVariant(-99);
        // Zero is a real value here and must not be mistaken for a missing or unreadable one.
        QTest::newRow("offset 0")            << "file/num_offset"      << "0"           << QVariant(0);
        QTest::newRow("dpi 0")               << "format/dpi_value"     << "0"           << QVariant(275);
        QTest::newRow("dpi 1000")            << "format/dpi_value"     << "1000"        << QVariant(275);
        QTest::newRow("quality 101")         << "format/mjpg_compres"  << "101"         << QVariant(100);
        QTest::newRow("backup 3")            << "common/backup_photo"  << "3"           << QVariant(0);
        // The stored default 200 is itself above 100: every refused value gives 100.
        QTest::newRow("pen opacity 150")     << "pencil/transparent"   << "150"         << QVariant(100);
        QTest::newRow("pen opacity -1")      << "pencil/transparent"   << "-1"          << QVariant(100);
        QTest::newRow("pen opacity 99999")   << "pencil/transparent"   << "99999"       << QVariant(100);
        // Fully transparent is allowed, so 0 stays 0 although -1 becomes 100.
        QTest::newRow("pen opacity 0")       << "pencil/transparent"   << "0"           << QVariant(0);
        QTest::newRow("pen width 1e6")       << "pencil/thickness"     << "1000000"     << QVariant(5);
        QTest::newRow("line style 3")        << "pencil/linestyle"     << "3"           << QVariant(1);
        QTest::newRow("eraser 10000")        << "erase/size"           << "10000"       << QVariant(100);
        QTest::newRow("camera width 1e5")    << "cameraresolution/width" << "100000"    << QVariant(1920);
        QTest::newRow("camera height 0")     << "cameraresolution/height" << "0"        << QVariant(1080);
        QTest::newRow("watermark pos 5")     << "watermark/content_pos" << "5"          << QVariant(0);
        QTest::newRow("watermark opacity 101") << "watermark/content_transparent" << "101" << QVariant(100);
        QTest::newRow("watermark size 1000") << "watermark/font_point" << "1000"        << QVariant(10);
        QTest::newRow("colour mode 4")       << "scanner/color_mode"   << "4"           << QVariant(0);
        QTest::newRow("scanner mode 3")      << "scanner/mode"         << "3"           << QVariant(5);
        QTest::newRow("scanner type 12")     << "scanner/type"         << "12"          << QVariant(9);
        QTest::newRow("certificates 3")      << "scanner/certificates_merge" << "3"     << QVariant(1);
        QTest::newRow("capture width -1")    << "scanner/capture_width" << "-1"         << QVariant(0);
        QTest::newRow("timer 0")             << "scanner/timer_time"   << "0"           << QVariant(5);
        QTest::newRow("sensitivity 1e9")     << "scanner/sensitivity"  << "1000000000"  << QVariant(9);
        QTest::newRow("frame rate 0")        << "screenRecording/frameRate" << "0"      << QVariant(20);
        QTest::newRow("frame rate 1000")     << "screenRecording/frameRate" << "1000"   << QVariant(20);
        // Texts from a set: anything else gives the default.
        QTest::newRow("photo format path")   << "format/photo" << "../../etc/passwd"    << QVariant("jpg");
        QTest::newRow("photo format JPG")    << "format/photo" << "JPG"                 << QVariant("jpg");
        // Longer than the usual three letters, but one of the known formats, so it is kept.
        QTest::newRow("photo format tiff")   << "format/photo" << "tiff"                << QVariant("tiff");
        QTest::newRow("photo format empty")  << "format/photo" << ""                    << QVariant("jpg");
        QTest::newRow("video format mkv")    << "format/video" << "mkv"                 << QVariant("mp4");
        QTest::newRow("video format mov")    << "format/video" << "mov"                 << QVariant("mov");
        // A file name is a name, not a path.
        QTest::newRow("file name up")        << "file/file_name" << "../../../outside/img" << QVariant("img");
        QTest::newRow("file name absolute")  << "file/file_name" << "/tmp/img"          << QVariant("img");
        // The C++ literal puts a\\b into the file, and INI unescaping turns that into a\b, so the
        // name tested holds one backslash.
        QTest::newRow("file name backslash") << "file/file_name" << "a\\\\b"        << QVariant("img");
        // A leading dot would make the saved files hidden on Unix systems.
        QTest::newRow("file name hidden")    << "file/file_name" << ".img"              << QVariant("img");
        QTest::newRow("file name 65 chars")  << "file/file_name" << QString(65, 'a')    << QVariant("img");
        // Shows that digits and an underscore are accepted, so the refusals above are not too
        // broad.
        QTest::newRow("file name plain")     << "file/file_name" << "scan_2024"         << QVariant("scan_2024");
        // clang-format on
    }
    void conversions()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written by hand, not through QSettings, so the text arrives without added quoting or
        // escaping. The key is split at its slash: "format/dpi_value" with "abc" gives the group
        // [format] and the line dpi_value=abc. The three-argument arg() fills all places in one
        // pass, so a percent sign in the text is not filled in again.
        file.write(QString("[%1]\n%2=%3\n")
                       .arg(key.section('/', 0, 0), key.section('/', 1), text)
                       .toUtf8());
        // The bytes must be on disk before the service opens the file.
        file.close();
        IConfigureService::instance()->readConfigure();
        // Colours are compared as QColor because the table's getter returns only the name, and an
        // invalid QColor has the same name as black. These rows end here, without the exit-write
        // check.
        if (expected.userType() == QMetaType::QColor) {
            QCOMPARE(appSettings().pencilColor.isValid(), expected.value<QColor>().isValid());
            QCOMPARE(appSettings().pencilColor, expected.value<QColor>());
            return;
        }
        // Looks up the getter for the key under test. A misspelt key in the data would match no
        // row, and this comparison would not run.
        for (const Row &row : rows(m_elsewhere)) {
            if (row.key == key)
                QCOMPARE(row.get(), expected);
        }
        // 3photo is never written: a hand-set value survives the exit write; a number that
        // gave its default is stored as the default.
        QVERIFY(IConfigureService::instance()->writeConfigure());
        // The hand-set text must still be there as typed. For other keys the file now holds the
        // value in use: "1000" for the dpi has become "275", and the flag "yes" has become "true".
        if (key == "common/3photo")
            QCOMPARE(QSettings(m_ini, QSettings::IniFormat).value(key).toString(), text);
        else
            QCOMPARE(QSettings(m_ini, QSettings::IniFormat).value(key).toString(),
                     expected.toString());
    }

    // Folder settings: cleaned, absolute, creatable, always ending with "/".
    void folders_data()
    {
        // Placeholders are needed because the temporary folder is created in the test itself,
        // after the data rows.
        QTest::addColumn<QString>("stored"); // TMP = a temporary folder
        QTest::addColumn<QString>("expected"); // DEFAULT = the default photo folder
        QTest::addColumn<bool>("notice");
        // clang-format off
        QTest::newRow("removed folder")  << "TMP/gone/photos"      << "TMP/gone/photos/" << false;
        // The doubled slash and "." go, and "b/.." cancels out, leaving a/c with the closing
        // slash.
        QTest::newRow("unclean")         << "TMP//a/./b/../c"      << "TMP/a/c/"         << false;
        QTest::newRow("relative")        << "photos/here"          << "DEFAULT"          << true;
        QTest::newRow("empty")           << ""                     << "DEFAULT"          << true;
        QTest::newRow("not creatable")   << "/proc/pallarix/photo" << "DEFAULT"          << true;
        // A parent in this path is a regular file, so the folder cannot be made beneath it.
        QTest::newRow("file in the way") << "TMP/file/photo"       << "DEFAULT"          << true;
        // This folder exists, so only a test for writing can refuse it. On Linux not even root can
        // create files in /proc.
        QTest::newRow("not writable")    << "/proc"                << "DEFAULT"          << true;
        QTest::newRow("not writable sub") << "/proc/self"          << "DEFAULT"          << true;
        // clang-format on
    }
    void folders()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(bool, notice);
        QTemporaryDir tmp;
        // The regular file that the "file in the way" row runs into.
        QFile in(tmp.filePath("file"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.close();
        stored.replace("TMP", tmp.path());
        expected.replace("TMP", tmp.path()).replace("DEFAULT", folder("photo/"));
        // The unnamed QSettings is destroyed at the end of the statement, which writes the value
        // to disk before the read below.
        QSettings(m_ini, QSettings::IniFormat).setValue("path/photo", stored);
        IConfigureService::instance()->readConfigure();
        QCOMPARE(appSettings().photoPath, expected);
        // Holds for accepted and replaced folders alike: after a read, the photo folder exists.
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(IConfigureService::instance()->takeNotices().size(), notice ? 1 : 0);
        // The repaired folder is written at once.
        QCOMPARE(QSettings(m_ini, QSettings::IniFormat).value("path/photo").toString(), expected);
    }

    // Each kind of setter writes the keys it changed at once, and only those: read back from
    // the file without the exit write, and found again by the next start's read.
    void settersWriteAtOnce_data()
    {
        // Only the index travels through the data table; the functions in SetterChange stay in the
        // static list.
        QTest::addColumn<int>("change");
        for (int i = 0; i < setterChanges().size(); ++i)
            QTest::newRow(setterChanges().at(i).name) << i;
    }
    void settersWriteAtOnce()
    {
        QFETCH(int, change);
        const SetterChange &row = setterChanges().at(change);
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        // Starts from the field defaults. The folders are taken from the live settings and the
        // language is filled in by hand, so this state matches what a start without a file gives.
        ISettings defaults;
        defaults.photoPath = appSettings().photoPath;
        defaults.videoPath = appSettings().videoPath;
        defaults.documentPath = appSettings().documentPath;
        defaults.langId = "1033";
        QVERIFY(service->setSettings(defaults));
        // The counter is not a field of ISettings, so setSettings() does not reset it.
        service->setFileCurrentNum(1);
        // The preparation is expected to have left a file. With it gone, whatever the file holds
        // later was written by the change under test.
        QVERIFY(QFile::remove(m_ini));

        row.apply(service, m_elsewhere);
        {
            QSettings file(m_ini, QSettings::IniFormat);
            // Comparing the complete key lists catches keys written without need as well as
            // missing ones. For the "unchanged" row both lists are empty.
            QStringList keys = file.allKeys();
            keys.sort();
            QStringList expected = row.keys.keys();
            expected.sort();
            QCOMPARE(keys, expected);
            // Checks the stored form of the values: "ELSEWHERE/" becomes the test's other folder
            // with its slash.
            for (auto it = row.keys.cbegin(); it != row.keys.cend(); ++it)
                QCOMPARE(str(file.value(it.key())),
                         str(it.value()).replace("ELSEWHERE", m_elsewhere));
        }
        // The next start reads them back from the file.
        service->readConfigure();
        // Only the changed keys are compared, as the file holds no others.
        for (const Row &r : rows(m_elsewhere)) {
            if (row.keys.contains(r.key)) {
                const QString want = str(row.keys.value(r.key)).replace("ELSEWHERE", m_elsewhere);
                QVERIFY2(str(r.get()) == want, qPrintable(r.key + "=" + str(r.get())));
            }
        }
        // A key that is not in the file reads as the text "null", not as an invalid QVariant.
        QCOMPARE(service->readValue("no/such_key"), QVariant("null"));
    }

    // A file that cannot be written is reported, not passed off as success: every failure is
    // logged, the user is told once per run.
    void writeFailureReported()
    {
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        // Connected before the first failure, so no signal is missed.
        QSignalSpy told(service, &IConfigureService::sgNotices);
        // A folder under the file's name makes every write fail, whoever runs the test; read-only
        // permissions would not stop root.
        QVERIFY(QDir().mkpath(m_ini));
        const QRegularExpression logged("^cannot write the settings file");
        // ignoreMessage() also fails the test if the message never comes. It is repeated before
        // each of the three writes because each failure must be logged.
        QTest::ignoreMessage(QtCriticalMsg, logged);
        QVERIFY(!service->writeValue("format/photo", "png"));
        QTest::ignoreMessage(QtCriticalMsg, logged);
        QVERIFY(!service->writeConfigure());
        QTest::ignoreMessage(QtCriticalMsg, logged);
        // This setter's result is not looked at, so for it the log line is the evidence that the
        // failure was noticed.
        service->setPhotoFormat("bmp");
        // Three failures, one signal: the user is not told again for each write.
        QCOMPARE(told.count(), 1);
        const QStringList notices = service->takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(m_ini), qPrintable(notices[0]));
        // With the obstacle gone, the next write must succeed and add no notice, so the earlier
        // failure does not stick.
        QDir(m_ini).removeRecursively();
        QVERIFY(service->writeValue("format/photo", "png"));
        QVERIFY(service->takeNotices().isEmpty());
    }

    // A file that doesn't parse cleanly is copied aside, byte for byte, before the first
    // rewrite (here the language loader's), once for the run, and the user is told where.
    void garbledFileKept()
    {
        QByteArray garbage(300, '\0');
        // A fixed seed again, so the damaged file is the same on every run.
        QRandomGenerator random(11);
        for (char &c : garbage)
            c = char(random.bounded(256));
        // Readable groups stand before and after the random bytes, so the file is damaged but not
        // entirely useless.
        const QByteArray original = "[format]\nphoto=png\n" + garbage + "\n[pencil]\nthickness=9\n";
        {
            QFile file(m_ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        // Runs before readConfigure(), so the copy must be made by whichever step touches the file
        // first, not by the settings read alone.
        QVERIFY(::loadLanguage());
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        // The extra write and the second read give the service two more chances to make a copy;
        // there must still be only one.
        QVERIFY(service->writeConfigure());
        service->readConfigure();
        const QStringList copies = keptCopies();
        QCOMPARE(copies.size(), 1);
        // The name is the settings file's own name, then ".bad-", eight digits, a dash and six
        // digits.
        QVERIFY(QRegularExpression("/application\\.ini\\.bad-\\d{8}-\\d{6}$")
                    .match(copies[0])
                    .hasMatch());
        QFile copy(copies[0]);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Compares with the bytes from before loadLanguage(), so a copy taken after the first
        // rewrite would fail.
        QCOMPARE(copy.readAll(), original);
        const QStringList notices = service->takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(copies[0]), qPrintable(notices[0]));
    }

    // Keys the program does not use and values no setting can hold leave the live file, which
    // stays small; the file as it was is kept beside it, byte for byte, and the user is told
    // once. The settings around them are read as stored. A 50 MB line is dropped unparsed.
    void oversizedEntriesKeptAside_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("key"); // the entry's key, gone afterwards
        QTest::newRow("50 MB line") << "junk=" + QByteArray(50 << 20, 'x') << "junk";
        // The entry opens a group of its own, so the key is extra/key and not part of [format].
        QTest::newRow("unknown key") << QByteArray("[extra]\nkey=1") << "extra/key";
        // A known key whose value is too long: the value goes, but the key returns with its
        // default at the exit write.
        QTest::newRow("oversized value")
            << "[watermark]\ncontent=" + QByteArray(5000, 'w') << "watermark/content";
        QTest::newRow("300 KB value") << "[ocr]\nlang1=" + QByteArray(300000, 'o') << "ocr/lang1";
    }
    void oversizedEntriesKeptAside()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, key);
        // Known settings stand on both sides of the entry, so reading them proves that the parser
        // gets past it.
        const QByteArray original
            = "[format]\nphoto=png\n" + entry + "\n[pencil]\nthickness=9\n[file]\nnum=7\n";
        {
            QFile file(m_ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Checks that all bytes were written, since a short write of the largest row would
            // make the later comparison meaningless.
            QCOMPARE(file.write(original), qint64(original.size()));
        }
        QVERIFY(::loadLanguage());
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        QCOMPARE(appSettings().photoFormat, QString("png"));
        QCOMPARE(appSettings().pencilThickness, 9);
        QCOMPARE(appSettings().fileNum, 7);
        // Below the 5000 bytes of the smallest oversized value, so the live file cannot still
        // contain one.
        QVERIFY(QFileInfo(m_ini).size() < 4096);
        QVERIFY(!QSettings(m_ini, QSettings::IniFormat).contains(key));
        QVERIFY(service->writeConfigure()); // a known key comes back with its default
        QVERIFY(QFileInfo(m_ini).size() < 4096);
        // Short enough for any default that may come back, such as the ten letters of
        // "ChinesePRC". An unknown key reads as an empty text.
        QVERIFY(QSettings(m_ini, QSettings::IniFormat).value(key).toString().size() < 20);
        const QStringList copies = keptCopies();
        QCOMPARE(copies.size(), 1);
        QFile copy(copies[0]);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy must hold the dropped entry in full, even the 50 MB line, because the live file
        // no longer has it.
        QVERIFY(copy.readAll() == original);
        const QStringList notices = service->takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(copies[0]), qPrintable(notices[0]));
        // The next start finds a clean file: no second copy, no notice.
        service->readConfigure();
        QCOMPARE(keptCopies().size(), 1);
        QVERIFY(service->takeNotices().isEmpty());
    }

    // A hostile file (values out of range, an unknown choice, a file name that is a path, an
    // unknown key, a line that does not parse): one copy of it for the start, however often
    // the file is rewritten meanwhile, and one message that names every setting replaced with
    // the value used instead.
    void replacedSettingsNamedInOneMessage()
    {
        // Three groups with bad values, one unknown group and a line without an equals sign. The
        // language entry is in order and must not be named.
        const QByteArray original = "[format]\ndpi_value=0\nphoto=gif\n[pencil]\n"
                                    "thickness=1000000\n[file]\nfile_name=../../etc\n[extra]\n"
                                    "key=1\nnot a line\n[lang]\nlangid=1033\n";
        {
            QFile file(m_ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        QVERIFY(::loadLanguage());
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        // A check that the replacement is really in use and not only mentioned in the message.
        QCOMPARE(appSettings().dpi, 275);
        const QStringList copies = keptCopies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(copies[0]), original);
        const QStringList notices = service->takeNotices();
        QCOMPARE(notices.size(), 1);
        // A replaced value is quoted as it stood in the file, followed by the value now used; an
        // unknown key is said to be removed. The message must also give the path of the copy.
        for (const QString &part : { copies[0], QString("format/dpi_value: \"0\" replaced by 275"),
                                     QString("format/photo: \"gif\" replaced by jpg"),
                                     QString("pencil/thickness: \"1000000\" replaced by 5"),
                                     QString("file/file_name: \"../../etc\" replaced by img"),
                                     QString("extra/key: \"1\" removed") })
            QVERIFY2(notices[0].contains(part), qPrintable(notices[0]));
        // After the exit's write the next start finds a clean file: no copy, nothing to say.
        QVERIFY(service->writeConfigure());
        service->readConfigure();
        // Still the copy from the first start; a second one would mean that the rewritten file was
        // again found faulty.
        QCOMPARE(keptCopies().size(), 1);
        QVERIFY(service->takeNotices().isEmpty());
    }

    // The service's own log: time-stamped lines appended to the day's file under "other/",
    // a "%1" in the text kept as it is.
    void customLog()
    {
        // Builds the name from today's date, for example log_20300131.txt, to find the file the
        // service picks by itself.
        const QString path = appDataPath("other/")
            + QString("/log_%1.txt").arg(QDate::currentDate().toString("yyyyMMdd"));
        // The log is appended to, so an older file of the same day would add lines in front of the
        // two expected.
        QFile::remove(path);
        IConfigureService *service = IConfigureService::instance();
        // The %1 would be swallowed if the text were used as a format for arg(), and the two bytes
        // of the accented letter check that the file is UTF-8.
        service->writeLog(QString::fromUtf8("first %1 \xc3\xa9"));
        service->writeLog("second");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Anchored at both ends, so nothing may stand before, between or after the two lines. Each
        // begins with date, time and three-digit milliseconds and ends with a carriage return and
        // a line feed.
        const QRegularExpression expected(QString::fromUtf8(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3} first %1 \xc3\xa9\r\n"
            "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3} second\r\n$"));
        QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));
    }

    void watermark()
    {
        IConfigureService *service = IConfigureService::instance();
        service->readConfigure();
        // Font, colour and position are filled in by the call. These unusual starting values
        // reveal whether a disabled watermark leaves all three alone.
        QFont font("Untouched", 3);
        QColor color(Qt::cyan);
        int position = 9;
        QCOMPARE(service->watermarkContent(font, color, position), QString());
        QCOMPARE(font.family(), QString("Untouched"));
        QCOMPARE(color, QColor(Qt::cyan));
        QCOMPARE(position, 9);

        IConfigureService::instance()->set(&ISettings::watermarkEnable, true);
        IConfigureService::instance()->set(&ISettings::watermarkDateEnable, true);
        // With an empty text and the date enabled, the result is the date and time alone, with no
        // leading space.
        IConfigureService::instance()->set(&ISettings::watermarkContent, "");
        IConfigureService::instance()->set(&ISettings::watermarkTransparent, 50);
        IConfigureService::instance()->set(&ISettings::watermarkPosition, 2);
        const QString text = service->watermarkContent(font, color, position);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        // Family and size were not set above, so they are the defaults that readConfigure() put in
        // place.
        QCOMPARE(font.family(), QString("Arial"));
        QCOMPARE(font.pointSize(), 10);
        // rgb() leaves the alpha out, so the opacity is checked separately on the next line.
        QCOMPARE(color.rgb(), QColor(Qt::black).rgb());
        // 50 percent gives an alpha close to a half; the tolerance absorbs the rounding to whole
        // steps.
        QVERIFY(qAbs(color.alphaF() - 0.5) < 0.01);
        QCOMPARE(position, 2);
        IConfigureService::instance()->set(&ISettings::watermarkContent, "Draft");
        // Text and date are joined by one space; the 2 is the first digit of the year.
        QVERIFY(service->watermarkContent(font, color, position).startsWith("Draft 2"));
        // The settings live on in the singleton, so the watermark is switched off again.
        IConfigureService::instance()->set(&ISettings::watermarkEnable, false);
    }

private:
    // Gives an empty array if the file cannot be opened, which then fails a comparison with the
    // expected content instead of needing a check of its own.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Finds the copies by the settings file's name plus ".bad-" in the same folder. init() deletes
    // whatever this returns, so the pattern must not match the live file.
    QStringList keptCopies() const
    {
        QStringList paths;
        const QFileInfo ini(m_ini);
        for (const QFileInfo &info :
             ini.dir().entryInfoList({ ini.fileName() + ".bad-*" }, QDir::Files))
            paths << info.filePath();
        return paths;
    }

    QTemporaryDir m_home;
    // Known only after initTestCase() has set up the home, hence not initialised here.
    QString m_ini;
    // A folder apart from the default ones, used wherever a path setting needs a value other than
    // its default.
    QString m_elsewhere;
};

QTEST_MAIN(TestIConfigureService)
#include "tst_iconfigureservice.moc"
