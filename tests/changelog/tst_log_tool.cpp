// kestrum-log as a script runs it: --since takes exactly an ISO 8601 date or date and time
// (its time and zone honoured) and refuses anything else; plain lines escape what would split
// them; CSV defuses what a spreadsheet would run; no refusal shows a password; nothing is
// ever written. Also the window's date filters, which must mean the instants the tool means.

#include "changelog/change_log_model.h"
#include "changelog/frmChangeLog.h"
#include "db/change_log.h"
#include "db/dnc_database.h"
#include "tests/support/fast_clock.h"
#include "tests/support/temp_installation.h"
#include "tests/support/test_main.h"
#include "tests/support/tool_run.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace {

const QString kHostile = QStringLiteral("TAB\tCR\rLF\nBS\\");
const QString kFormula = QStringLiteral("=HYPERLINK(\"x\")");

// Three entries a millisecond, a day and a morning apart, with names a script and a
// spreadsheet must not take as they stand.
struct LogToolRig {
    // False when the rows could not be made: the test must stop there.
    bool Fill() {
        if (!tmp.OpenConnection() || !EnsureChangeLogTable(DncConnection) ||
            !tmp.Exec("DELETE FROM kestrum_change_log")) {
            return false;
        }
        const QList<QStringList> rows = {
            {"2026-12-06T23:59:59.999Z", "LATHE1", "Port Setup",
             "[[\"m_baud\",\"9600\",\"1200\"]]"},
            {"2026-12-07T00:00:00.000Z", kFormula, "@SUM(1)", "[[\"NODE_ID\",\"-1\",\"+2\"]]"},
            {"2026-12-07T08:30:00.000Z", kHostile, "Port Setup",
             "[[\"m_baud\",\"9600\",\"1200\"]]"}};
        for (const QStringList& row : rows) {
            if (!tmp.Exec("INSERT INTO kestrum_change_log (changed_at, computer, os_user, action, "
                          "table_name, operation, server_name, client_name, changes) VALUES "
                          "(?, 'PC1', 'ann', ?, 't_client_mode', 'update', 'CNCSRV1', ?, ?)",
                          {row.at(0), row.at(2), row.at(1), row.at(3)})) {
                return false;
            }
        }
        DncConnection.Close();
        return true;
    }
    TempInstallation tmp;
};

// The first field of each plain line.
QStringList Whens(const QString& out) {
    QStringList whens;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        whens << line.section('\t', 0, 0);
    }
    return whens;
}

}  // namespace

class TestLogTool : public QObject {
    Q_OBJECT
private slots:
    void runs_data() {
        QTest::addColumn<QStringList>("arguments");  // $DB: the rig's database
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("whens");  // plain output: the entries, newest first
        QTest::addColumn<QString>("text");       // found on stdout (exit 0) or stderr
        const QString night = "2026-12-06T23:59:59.999Z";
        const QString midnight = "2026-12-07T00:00:00.000Z";
        const QString morning = "2026-12-07T08:30:00.000Z";
        const auto row = [](const char* name, const QString& since, int code,
                            const QStringList& whens, const QString& text = {}) {
            QStringList arguments{"--db", "$DB"};
            if (!since.isNull()) {
                arguments << "--since" << since;
            }
            QTest::newRow(name) << arguments << code << whens << text;
        };
        row("all, escaped", {}, 0, {morning, midnight, night}, "\tTAB\\tCR\\rLF\\nBS\\\\\t");
        row("a date: midnight UTC", "2026-12-07", 0, {morning, midnight});
        row("a time", "2026-12-07T08:30", 0, {morning});
        row("a time and zone east", "2026-12-07T09:30+01:00", 0, {morning});
        row("a time and zone west", "2026-12-06T19:00-0500", 0, {morning, midnight});
        row("milliseconds", "2026-12-06T23:59:59.999Z", 0, {morning, midnight, night});
        row("finer than the log rounds up", "2026-12-06T23:59:59.9991Z", 0, {morning, midnight});
        const QString notOne = "is not a date or time";
        row("trailing text", "2026-12-07x", 2, {}, notOne);
        row("a blank for T", "2026-12-07 08:30", 2, {}, notOne);
        row("a zone without a time", "2026-12-07Z", 2, {}, notOne);
        row("a zone without a sign", "2026-12-07T08:30 01:00", 2, {}, notOne);
        row("words", "someday", 2, {}, notOne);
        row("no such day", "2026-02-30", 2, {}, "names no day");
        row("no such hour", "2026-12-07T24:00", 2, {}, "names no time");
        row("no such zone", "2026-12-07T08:00+24:00", 2, {}, "names no time zone");
        QTest::newRow("csv defused") << QStringList{"--db", "$DB", "--csv"} << 0 << QStringList{}
                                     << ",\"'=HYPERLINK(\"\"x\"\")\",NODE_ID: -1 -> +2\r\n";
        QTest::newRow("csv action defused")
            << QStringList{"--db", "$DB", "--csv"} << 0 << QStringList{} << ",ann,\"'@SUM(1)\",";
        QTest::newRow("json as stored") << QStringList{"--db", "$DB", "--json"} << 0
                                        << QStringList{} << "\"client\":\"=HYPERLINK(\\\"x\\\")\"";
    }
    void runs() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, whens);
        QFETCH(QString, text);
        LogToolRig rig;
        QVERIFY(rig.Fill());
        arguments.replaceInStrings("$DB", rig.tmp.DatabaseLocation());
        const QMap<QString, QString> before = Snapshot(rig.tmp.Folder());
        const ToolRun run = RunTool("log", arguments, rig.tmp.Folder());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(Snapshot(rig.tmp.Folder()), before);
        // CSV is bytes of its own (CR-LF ends its records on every system), not text.
        const bool csv = arguments.contains("--csv");
        const QString out = csv ? QString::fromUtf8(run.outBytes) : run.out;
        QVERIFY2((exitCode == 0 ? out : run.err).contains(text), qPrintable(out + run.err));
        if (exitCode != 0) {
            QVERIFY(run.out.isEmpty());
            return;
        }
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        if (arguments.contains("--json")) {
            QJsonParseError error;
            const QJsonArray entries = QJsonDocument::fromJson(run.out.toUtf8(), &error).array();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(entries.size(), 3);
            QCOMPARE(entries.at(0).toObject().value("client").toString(), kHostile);
        } else if (csv) {
            // The header and three entries; the LF inside a quoted field stays as it is.
            QCOMPARE(out.count("\r\n"), 4);
        } else {
            // One line per entry: nothing in a name splits it.
            QCOMPARE(Whens(run.out), whens);
            for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
                QCOMPARE(line.count('\t'), 8);
            }
        }
    }

    // A database a tool refuses is named without its password, by every tool.
    void noToolShowsAPassword_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");  // $D: the folder, $DB: its database
        QTest::addColumn<int>("exitCode");
        const QString user = "postgresql://ann:s3cret@127.0.0.1:1/plant";
        const QString parameter = "postgres://127.0.0.1:1/plant?user=ann&password=s3cret";
        const auto row = [](const char* name, const char* tool, const QStringList& arguments,
                            int exitCode) { QTest::newRow(name) << tool << arguments << exitCode; };
        row("log", "log", {"--db", user}, 1);
        row("log, parameter", "log", {"--db", parameter}, 1);
        row("backup list", "backup", {"list", "--db", user}, 1);
        row("backup restore", "backup", {"restore", "DNC_2026-12-07_08-00-00Z.mdb", "--db", user},
            1);
        row("check", "check", {"--db", user}, 2);
        row("check, parameter", "check", {"--db", parameter}, 2);
        row("dbcopy from", "dbcopy", {user, "$D/copy.mdb"}, 1);
        row("dbcopy to", "dbcopy", {"$DB", parameter}, 1);
        row("import", "import",
            {KESTRUM_SOURCE_DIR "/tests/transfer/data/DNC_sample_access.mdb", user}, 1);
        row("dncadmin export", "dncadmin",
            {"export", "--db", user, "--server", "CNCSRV1", "--base", "$D/T.ini", "--out",
             "$D/DNCAdmin.ini"},
            1);
        row("newinstall", "newinstall", {user}, 1);
    }
    void noToolShowsAPassword() {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        LogToolRig rig;
        QVERIFY(rig.Fill());
        rig.tmp.WriteFile("T.ini", "[ADMIN]\r\n");
        arguments.replaceInStrings("$DB", rig.tmp.DatabaseLocation());
        arguments.replaceInStrings("$D", rig.tmp.Folder());
        const QMap<QString, QString> before = Snapshot(rig.tmp.Folder());
        const ToolRun run = RunTool(tool, arguments, rig.tmp.Folder());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(Snapshot(rig.tmp.Folder()), before);
        QVERIFY2(!(run.out + run.err).contains("s3cret"), qPrintable(run.err));
        // Where the refusal names the database, it names it all but the password.
        QVERIFY2(!run.err.contains("postgres") || run.err.contains("***"), qPrintable(run.err));
    }

    // Plain fields and CSV fields as a script and a spreadsheet read them back.
    void fields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("csv");
        QTest::newRow("ordinary") << "MILL 1"
                                  << "MILL 1"
                                  << "MILL 1";
        QTest::newRow("control characters") << QString("a\tb\rc\nd") + QChar(0) + "e\x1b[1m\\"
                                            << "a\\tb\\rc\\nd\\0e\\x1b[1m\\\\"
                                            << "\"a\tb\rc\nd" + QString(QChar(0)) + "e\x1b[1m\\\"";
        QTest::newRow("formula") << "=1+2"
                                 << "=1+2"
                                 << "\"'=1+2\"";
        QTest::newRow("plus") << "+49 30"
                              << "+49 30"
                              << "\"'+49 30\"";
        QTest::newRow("minus") << "-1"
                               << "-1"
                               << "\"'-1\"";
        QTest::newRow("at") << "@A1"
                            << "@A1"
                            << "\"'@A1\"";
        QTest::newRow("leading tab") << "\t=1"
                                     << "\\t=1"
                                     << "\"'\t=1\"";
        QTest::newRow("leading CR") << "\r=1"
                                    << "\\r=1"
                                    << "\"'\r=1\"";
        QTest::newRow("quote inside") << "a \"b\", c"
                                      << "a \"b\", c"
                                      << "\"a \"\"b\"\", c\"";
        QTest::newRow("sign later") << "a=b-c"
                                    << "a=b-c"
                                    << "a=b-c";
    }
    void fields() {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, csv);
        QCOMPARE(EscapedPlainField(text), plain);
        QCOMPARE(CsvField(text), csv);
    }

    // The window's days are the tool's dates: From 2026-12-07 starts at midnight UTC, To
    // 2026-12-06 ends just before it, in any time zone the computer is in.
    void windowDaysAreUtc_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("east of it") << QByteArray("Asia/Tokyo");
        QTest::newRow("west of it") << QByteArray("America/New_York");
    }
    void windowDaysAreUtc() {
        QFETCH(QByteArray, zone);
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        LogToolRig rig;
        QVERIFY(rig.Fill());
        QVERIFY(rig.tmp.OpenConnection());
        frmChangeLog window;
        const auto whens = [&window] {
            QStringList shown;
            for (int row = 0; row < window.Model().rowCount(); ++row) {
                shown << window.Model().index(row, 0).data().toString();
            }
            return shown;
        };
        window.findChild<QDateEdit*>("dtpSince")->setDate(QDate(2026, 12, 7));
        window.findChild<QCheckBox*>("chkSince")->setChecked(true);
        const QStringList since = whens();
        window.findChild<QCheckBox*>("chkSince")->setChecked(false);
        window.findChild<QDateEdit*>("dtpUntil")->setDate(QDate(2026, 12, 6));
        window.findChild<QCheckBox*>("chkUntil")->setChecked(true);
        const QStringList until = whens();
        qputenv("TZ", previous);
        QCOMPARE(since, (QStringList{"2026-12-07T08:30:00.000Z", "2026-12-07T00:00:00.000Z"}));
        QCOMPARE(until, QStringList{"2026-12-06T23:59:59.999Z"});
        const ToolRun run =
            RunTool("log", {"--db", rig.tmp.DatabaseLocation(), "--since", "2026-12-07"});
        QCOMPARE(Whens(run.out), since);
    }

    // The list reads a page at a time, and a client name typed key by key is looked up once,
    // when typing pauses.
    void windowPages() {
        LogToolRig rig;
        QVERIFY(rig.Fill());
        QVERIFY(rig.tmp.Exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 450) "
            "INSERT INTO kestrum_change_log (changed_at, table_name, operation, client_name, "
            "changes) SELECT '2026-12-08T00:00:00.000Z', 't_client_mode', 'update', "
            "CASE WHEN i % 3 = 0 THEN 'MILL2' ELSE 'MILL1' END, '[]' FROM n"));
        QVERIFY(rig.tmp.OpenConnection());
        FastClock clock;
        frmChangeLog window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ChangeLogModel& model = window.Model();
        // Whole pages only, never the whole log (the view may ask for a second page while it
        // lays itself out).
        const int pages = model.PagesRead();
        QCOMPARE(model.rowCount(), pages * ChangeLogModel::kPageSize);
        QVERIFY(pages <= 2 && model.canFetchMore({}));
        // Scrolled to the end, the list reads the next pages and then the rest.
        auto* view = window.findChild<QTreeView*>("lstEntries");
        QTRY_VERIFY((view->scrollToBottom(), model.rowCount() == 453));
        QVERIFY(!model.canFetchMore({}));
        QCOMPARE(model.PagesRead(), 3);
        QCOMPARE(model.index(452, 0).data().toString(), QStringLiteral("2026-12-06T23:59:59.999Z"));

        QLineEdit* client = window.findChild<QComboBox*>("cboClient")->lineEdit();
        client->selectAll();
        const int typed = model.PagesRead();
        QTest::keyClicks(client, "mill2");
        QCOMPARE(model.PagesRead(), typed);
        clock.Advance(frmChangeLog::kTypingPauseMs);
        QCOMPARE(model.PagesRead(), typed + 1);
        QCOMPARE(model.rowCount(), 150);
        QVERIFY(!model.canFetchMore({}));
    }
};

KESTRUM_TEST(TestLogTool)
#include "tst_log_tool.moc"
