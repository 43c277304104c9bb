// The start-up sequence, run in process on temporary installations; and one copy of the
// program per installation, with real copies of the built program started.

#include "app/startup.h"
#include "base/settings.h"
#include "db/dnc_database.h"
#include "db/new_installation.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_installation.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kProvider = QStringLiteral("Provider = Microsoft.Jet.OLEDB.4.0;data source = ");

// A null settings array: no settings file.
TempInstallation::Options Installation(const QByteArray& settings, bool database) {
    return {database, false, settings.isNull() ? std::nullopt : std::optional(settings),
            QStringLiteral("cncsrv7")};
}

// COM port, menu, font size, baud, manager path, export, reconnect path, timer step, terminal.
QString SettingsRead() {
    const auto n = [](int value) { return QString::number(value); };
    return QStringList{BtsComPort,       BtsMenuFlag,    n(PrintFontSize),
                       n(BtsConfigBaud), BtManagerPath,  ExportDncAdminFlag,
                       BtsReconnectPath, n(BtsTimerInc), BtsTermFlag}
        .join(QLatin1Char('|'));
}

constexpr int kDeadlineMs = 30000;

// The process id written on the first line of a lock file.
qint64 LockOwner(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
}

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One copy of the program per installation: real copies of the built program are started.
    // A lock in the same process is refused too; a lock folder that cannot be used does not
    // stop the program.
    void oneCopyPerInstallation() {
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
#ifdef Q_OS_WIN
        const QString program = QStringLiteral("/Kestrum.exe");
#else
        const QString program = QStringLiteral("/Kestrum");
#endif
        QVERIFY(QFile::copy(QStringLiteral(KESTRUM_BINARY_DIR) + program, folder + program));
        QVERIFY(CreateDatabaseFile(folder));
        // The lock the copies take: the one this installation's program folder names.
        SetProgramFolder(folder);
        const QString lock = SingleInstanceLock().FilePath();
        SetProgramFolder(QString());
        QFile::remove(lock);
        QProcess first, second, third;
        const auto stop = qScopeGuard([&] {
            for (QProcess* process : {&first, &second, &third}) {
                process->kill();
                process->waitForFinished(kDeadlineMs);
            }
            QFile::remove(lock);
        });
        for (QProcess* process : {&first, &second, &third}) {
            process->setWorkingDirectory(folder);
            process->setProgram(folder + program);
        }
        first.start();
        QVERIFY2(first.waitForStarted(kDeadlineMs), qPrintable(first.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(LockOwner(lock), first.processId(), kDeadlineMs);
        second.start();
        QVERIFY(second.waitForFinished(kDeadlineMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardOutput() + second.readAllStandardError(), QByteArray());
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(LockOwner(lock), first.processId());

        // A copy that died holding the lock does not keep the program from starting.
        first.kill();
        QVERIFY(first.waitForFinished(kDeadlineMs));
        QVERIFY(QFileInfo::exists(lock));
        third.start();
        QVERIFY(third.waitForStarted(kDeadlineMs));
        QTRY_COMPARE_WITH_TIMEOUT(LockOwner(lock), third.processId(), kDeadlineMs);
        QCOMPARE(third.state(), QProcess::Running);

        const QString held = dir.filePath(QStringLiteral("held.lock"));
        SingleInstanceLock lock1(held);
        QVERIFY(lock1.TryAcquire());
        QVERIFY(!SingleInstanceLock(held).TryAcquire());
        QVERIFY(SingleInstanceLock(dir.filePath(QStringLiteral("no/folder.lock"))).TryAcquire());
    }

    void settings_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("database");  // null: a fresh DNC.mdb
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("help3");  // HELPFILENAME3 of the nine help files
        const auto row = [](const char* name, const QByteArray& settings, const QString& read,
                            const QByteArray& database = {}, const char* help3 = "KESTRUM.HLP") {
            QTest::newRow(name) << settings << database << read << help3;
        };
        const QString defaults = QStringLiteral("COM5|FALSE|10|3||FALSE||100|FALSE");
        row("no settings file", {}, defaults);
        row("empty BTSCOM gives default", "[BTS]\r\nBTSCOM=\r\n", defaults);
        row("values upper-cased",
            "[bts]\nbtsmenu=true\nBTSCOM=com12\nBTMANAGERPATH=c:\\bt\\mgr.exe\nbtsterm=yes\n"
            "[Export]\nExportDncAdmin=true\n",
            "COM12|TRUE|10|3|C:\\BT\\MGR.EXE|TRUE||100|YES");
        row("numbers that are not numbers are 0",
            "[BTS]\r\nPRINTFONTSIZE=abc\r\nBTSCONFIGBAUD=nan\r\n",
            "COM5|FALSE|0|0||FALSE||100|FALSE");
        // A DNC.mdb that cannot be opened does not stop the program, and is never written to.
        row("empty DNC.mdb", {}, defaults, "");
        // "%1" is the program folder in lower case.
        row("help file, database folder",
            "[HELP]\r\nHELPFILENAME3=kestrum3.chm\r\n[ADMIN]\r\nMDBPATH=%1\r\n", defaults, {},
            "KESTRUM3.CHM");
    }
    void settings() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, database);
        QFETCH(QString, help3);
        TempInstallation install(Installation(settings, database.isNull()));
        QVERIFY(install.IsValid());
        const QString folder = QDir::toNativeSeparators(install.Folder()), upper = folder.toUpper();
        if (settings.contains("%1")) {
            install.WriteFile(QStringLiteral("Kestrum.ini"),
                              settings.replace("%1", folder.toLower().toLatin1()));
        }
        if (!database.isNull()) {
            install.WriteFile(QStringLiteral("DNC.mdb"), database);
        }
        MessageRecorder messages;
        QCOMPARE(StartUp(), StartUpOutcome::ShowMainWindow);
        QCOMPARE(messages.Count(), 0);
        QTEST(SettingsRead(), "read");
        // The database folder is upper-cased; the file is still found, as Windows would find it.
        const QChar sep = QDir::separator();
        QStringList names{folder + sep + "Kestrum.ini", "CNCSRV7", upper,
                          kProvider + upper + sep + "DNC.mdb;"};
        names += QStringList(9, QStringLiteral("KESTRUM.HLP"));
        names[4 + 3] = help3;
        QCOMPARE(
            (QStringList{SettingsFileName, LocalComputerName, DatabaseFolder, DncConnectionString} +
             HelpFileNames),
            names);
        QCOMPARE(DncConnection.IsOpen(), database.isNull());
        QVERIFY(database.isNull() || install.ReadFile(QStringLiteral("DNC.mdb")) == database);
    }

    // A database that is missing or cannot be reached ends the program with the reason,
    // before anything else is read; no connection attempt is made with a password from the
    // settings.
    void databaseUnusable_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("entry");   // what is named DNC.mdb in any case, "" nothing
        QTest::addColumn<QString>("path");    // of the database, "" for the program folder
        QTest::addColumn<QString>("reason");  // why a server database cannot be used
        const auto file = [](const char* name, const QByteArray& settings, const char* entry,
                             const char* path) {
            QTest::newRow(name) << settings << entry << path << "";
        };
        const auto server = [](const char* name, const QString& uri, const char* reason) {
            QTest::newRow(name) << "[ADMIN]\r\nDBURI=" + uri.toUtf8() + "\r\n"
                                << "" << uri << reason;
        };
        file("no database", {}, "", "");
        file("lower-case name", {}, "dnc.mdb", "");
        file("MDBPATH c:\\data", "[ADMIN]\r\nMDBPATH=c:\\data\r\n", "", "C:\\DATA\\DNC.mdb");
        server("nothing listening", "postgresql://kestrum@127.0.0.1:1/dnc", "port 1 failed");
        server("password", "postgres://kestrum:secret@127.0.0.1:1/dnc", "the URI holds a password");
        server("not a URI", "postgresql://kestrum@[::1/dnc", "not a valid PostgreSQL URI");
    }
    void databaseUnusable() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, entry);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        if (reason.isEmpty() && !path.isEmpty() && QFileInfo::exists(NativePath(path))) {
            QSKIP("this computer has a /data/DNC.mdb");
        }
        // A server database is used even beside a good DNC.mdb.
        TempInstallation install(Installation(settings, !reason.isEmpty()));
        QVERIFY(install.IsValid());
        if (!entry.isEmpty()) {
            install.WriteFile(entry, "SQLite format 3");
        }
        // The message names the folder as it is found on disk, so the operator can open it;
        // the connection string keeps the settings' text.
        QString shown = path;
        if (path.isEmpty()) {
            path = QDir::toNativeSeparators(install.Folder()).toUpper() + QDir::separator() +
                   "DNC.mdb";
#ifdef Q_OS_WIN
            shown = path;  // no case to find on Windows: the settings' text
#else
            shown = QDir::toNativeSeparators(install.Folder()) + "/DNC.mdb";
#endif
        }
        const int windowsBefore = int(QApplication::topLevelWidgets().size());
        MessageRecorder messages;
        QCOMPARE(StartUp(), StartUpOutcome::DatabaseMissing);
        QCOMPARE(messages.Count(), 1);
        const QString shownText = messages.Last().title + '|' + messages.Last().text;
        if (reason.isEmpty()) {
            QCOMPARE(shownText,
                     "DNC Database not found!|DNC Database not found at path \"" + shown + "\"");
            QCOMPARE(DncConnectionString, kProvider + path + ";");
        } else {
            // Whoever sees the message does not see the password.
            const QString uri = QString(path).replace(":secret@", ":***@");
            QVERIFY2(shownText.startsWith("DNC Database not reached!|DNC Database at \"" + uri +
                                          "\" cannot be opened: ") &&
                         shownText.contains(reason) && !shownText.contains("secret"),
                     qPrintable(shownText));
        }
        QVERIFY(!DncConnection.IsOpen());
        QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore);
        QCOMPARE(BtsComPort, QString());  // the program ended before reading the rest
    }
};

KESTRUM_TEST(TestStartUp)
#include "tst_startup.moc"
