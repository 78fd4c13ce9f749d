// A real print job through CUPS: the test starts its own cupsd (every path in the test's home,
// listening on a socket there), adds a raw queue that sends jobs to a QTcpServer of the test,
// prints three pictures with the Document page's page drawing, and checks the PDF that
// arrives. Without root or cupsd the test skips.

#include "../../testtime.h"
#include "customui/document/idocumentprint.h"
#include "outputtest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace outputtest;

namespace {

const char *const kCupsd = "/usr/sbin/cupsd";
const char *const kQueue = "pallarix-test";

// Succeeds only when the whole text is written. The lengths compared are UTF-8 bytes, since
// write() returns bytes and one "é" counts as two.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// initTestCase() builds the chain the test needs: scheduler, listening port, then a queue pointing
// at that port. A skip there also skips the test function, but cleanupTestCase() still runs.
class TestCupsPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTemporaryHome(m_home);
        if (geteuid() != 0)
            QSKIP("cupsd needs root to run its scheduler and backends; not root here");
        if (!QFileInfo(QString::fromLatin1(kCupsd)).isExecutable())
            QSKIP("cupsd is not installed (scripts/install-deps.sh brings package cups)");
        // The backend runs as user lp and reads the spooled job: the folders must be passable.
        QFile::setPermissions(
            m_home.path(), QFile::permissions(m_home.path()) | QFile::ExeGroup | QFile::ExeOther);
        const QString dir = m_home.filePath("cups");
        for (const char *sub : { "spool", "cache", "state", "tmp", "log" })
            QVERIFY(QDir().mkpath(dir + '/' + sub));
        QFile::setPermissions(m_home.filePath("home"),
                              QFile::permissions(m_home.filePath("home")) | QFile::ExeGroup
                                  | QFile::ExeOther);
        m_socket = dir + "/cups.sock";
        // Neither file location nor policy asks for a login, so lpadmin can add the queue without
        // a password prompt.
        QVERIFY(
            writeFile(dir + "/cupsd.conf",
                      QString("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                              "  </Limit>\n</Policy>\n")
                          .arg(m_socket)));
        // Every path in the folder, the printcap too (else cupsd writes the system's).
        QVERIFY(writeFile(dir + "/cups-files.conf",
                          QString("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                  "StateDir %1/state\nTempDir %1/tmp\nAccessLog %1/log/access_log\n"
                                  "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                                  "Printcap %1/printcap\nServerBin /usr/lib/cups\n"
                                  "DataDir /usr/share/cups\n")
                              .arg(dir)));
        // Set before the first CUPS call, for Qt's printing in this process and for lpadmin, which
        // inherits the environment. A value starting with a slash is taken as a socket path, not a
        // host name.
        qputenv("CUPS_SERVER", m_socket.toUtf8());
        // With -f cupsd stays in the foreground, so the process held here is the scheduler itself
        // and cleanupTestCase() can signal it by its id.
        m_cupsd.start(QString::fromLatin1(kCupsd),
                      { "-f", "-c", dir + "/cupsd.conf", "-s", dir + "/cups-files.conf" });
        QVERIFY2(m_cupsd.waitForStarted(kHangMs), qPrintable(m_cupsd.errorString()));
        // A started process is not yet a listening one; lpadmin can connect only once the socket
        // exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_socket).exists(), kHangMs);
        QVERIFY(m_printer.listen(QHostAddress::LocalHost, 0));
        int code = 0;
        // After -p, -E enables the queue and lets it accept jobs; before it, the same flag would
        // ask for encryption. If lpadmin can't be run, code becomes -1.
        const QString out
            = run("lpadmin",
                  { "-p", kQueue, "-E", "-v",
                    QString("socket://127.0.0.1:%1").arg(m_printer.serverPort()), "-m", "raw" },
                  &code);
        QVERIFY2(code == 0, qPrintable(out));
    }

    void cleanupTestCase()
    {
        // After a skip no process was started and its id is 0; kill() with 0 would signal the
        // test's own process group.
        if (m_cupsd.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_cupsd.processId()), SIGTERM);
            if (!m_cupsd.waitForFinished(kHangMs))
                m_cupsd.kill();
        }
    }

    // Three pictures arrive as one job of three pages through the queue's socket.
    void threePicturesReachThePrinter()
    {
        QTRY_VERIFY_WITH_TIMEOUT(QPrinterInfo::availablePrinterNames().contains(kQueue), kHangMs);
        QStringList pictures;
        for (int i = 0; i < 3; ++i)
            pictures << writeScene(m_home.filePath(QString("c%1.jpg").arg(i)), 300, 400,
                                   unsigned(30 + i), 2);
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setPrinterName(kQueue);
        QVERIFY(printer.isValid());
        // The native format sends the pages to the CUPS queue; the PDF format would write them to
        // a file.
        QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
        QList<int> progress;
        paintPrintPages(&printer, pictures, [&](int n, int) { progress << n; });
        QCOMPARE(progress, QList<int>({ 1, 2, 3 }));

        QTRY_VERIFY_WITH_TIMEOUT(m_printer.hasPendingConnections(), kHangMs);
        QTcpSocket *socket = m_printer.nextPendingConnection();
        QByteArray job;
        connect(socket, &QTcpSocket::readyRead, this, [&] { job += socket->readAll(); });
        // Takes what arrived before readyRead was connected. readAll() empties the buffer, so the
        // three reads neither repeat nor reorder bytes.
        job += socket->readAll();
        // The job carries no length here, so the closed connection marks its end.
        QTRY_VERIFY_WITH_TIMEOUT(socket->state() == QAbstractSocket::UnconnectedState, kHangMs);
        job += socket->readAll();
        QVERIFY2(job.startsWith("%PDF"), job.left(64).constData());
        const QString kept = outputPath("cups-job.pdf");
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(job);
        // Closing flushes the buffered bytes before pdfinfo reads the file.
        file.close();
        const QString info = run("pdfinfo", { kept });
        // The newline after the 3 keeps a count such as 30 from matching.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\n")), qPrintable(info));
    }

private:
    // Declared first and so destroyed last: the folder outlives the process that uses it.
    QTemporaryDir m_home;
    QString m_socket;
    QProcess m_cupsd;
    QTcpServer m_printer;
};

QTEST_MAIN(TestCupsPrint)
#include "tst_cupsprint.moc"
