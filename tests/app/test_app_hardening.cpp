#include "app_process.h"
#include "support/data_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using veltrane::test::AppResult;

// What the application does with mistaken locations, odd files and hostile input, as a user or a
// script meets it: a separate process, judged by its output, its exit status and what it left on disk.
class TestAppHardening : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void mistakenLocationsAreRefusedWithoutTheirPassword_data();
    void mistakenLocationsAreRefusedWithoutTheirPassword();
    void outputsThatWouldDestroyOrWaitAreRefused_data();
    void outputsThatWouldDestroyOrWaitAreRefused();
    void namesWrittenByOthersArePrintedSafely();
    void valuesOutOfRuleAreNamedBySetAndField();
    void storesThatCannotBeWrittenAreOpenedForReading();

private:
    static QByteArray contentOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    AppResult run(const QStringList &arguments)
    {
        return veltrane::test::runApp(arguments, m_home->path(), m_work->path());
    }
    QString path(const QString &name) const { return m_work->filePath(name); }
    // Made by the program, then changed by another (or an old version) in a way the store no longer
    // accepts. listed: what the program listed before.
    void storeWrittenByAnother(const QString &file, const QStringList &statements, QString *listed = nullptr)
    {
        const AppResult made = run({"--db", file, "list"});
        QCOMPARE(made.exitCode, 0);
        if (listed)
            *listed = made.out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other writer"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString &statement : statements)
                QVERIFY2(q.exec(statement), qPrintable(statement));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other writer"));
    }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestAppHardening::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
}

void TestAppHardening::mistakenLocationsAreRefusedWithoutTheirPassword_data()
{
    veltrane::test::columns<QString, QString>("location", "says"); // says nothing: a store is made there
    using veltrane::test::row;
    // Other mistakes within a location that is a URL throughout are the store's to refuse, and its tests'.
    row("# in the password", "postgresql://postgres:S3cret#PW@127.0.0.1:1/db", "percent-encoded");
    row("misspelt scheme", "postgresq://postgres:S3cret@127.0.0.1:1/db", "looks like a URL");
    row("other database", "mysql://root:S3cret@127.0.0.1/db", "looks like a URL");
    row("one slash", "postgresql:/postgres:S3cret@127.0.0.1:1/db", "begins with postgresql://");
    // Look-alikes that once became folders of a new store, named after the password.
    row("no colon", "postgresql//analyst:S3cret@127.0.0.1/vel", "looks like a PostgreSQL URL");
    row("semicolon for the colon", "postgresql;//analyst:S3cret@127.0.0.1/vel", "looks like a PostgreSQL URL");
    row("space in the scheme", "postgres ql://analyst:S3cret@127.0.0.1/vel", "looks like a URL");
    row("a user and password in a path", "stores/analyst:S3cret@127.0.0.1/vel", "user name and password");
    row("SQLite URI", "file:veltrane-memory-1?vfs=unix-none", "looks like a URL");
    row("a folder named postgres, two slashes", "postgres//store.sqlite", "looks like a PostgreSQL URL");
    row("a folder named postgres", "postgres/store.sqlite", "");
}

void TestAppHardening::mistakenLocationsAreRefusedWithoutTheirPassword()
{
    QFETCH(QString, location);
    QFETCH(QString, says);
    const AppResult r = run({"--db", location, "list"});
    QVERIFY2(!r.err.contains(QLatin1String("S3cr")) && !r.err.contains(QLatin1String("PW@")), qPrintable(r.err));
    if (says.isEmpty()) {
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QStringLiteral("Created a new store at %1\n").arg(path(location)));
        // Said once: opened again, the store is the one made.
        const AppResult again = run({"--db", location, "list"});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.err, QString());
        QCOMPARE(again.out, r.out);
        return;
    }
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(says) && !r.err.contains(QLatin1String("Created")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(QDir(m_work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestAppHardening::outputsThatWouldDestroyOrWaitAreRefused_data()
{
    // %s: the store; %o: another store; %p: a pipe nobody reads; %w: the working folder.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");    // empty: done
    QTest::addColumn<QString>("written"); // the file the command writes, when it does
    const auto row = [](const char *tag, const QStringList &arguments, int exitCode, const char *says,
                        const char *written = "") {
        QTest::newRow(tag) << arguments << exitCode << QString::fromUtf8(says) << QString::fromUtf8(written);
    };
    row("export over the store", {"export", "-o", "%s"}, 1, "the store being worked on");
    row("export over the store, replacing", {"export", "-o", "%s", "--replace"}, 1, "the store being worked on");
    row("export over another store", {"export", "-o", "%o"}, 1, "give --replace to write over it");
    row("export over another store, replacing", {"export", "-o", "%o", "--replace"}, 0, "", "%o");
    row("replacing without a file", {"export", "--replace"}, 2, "--replace applies to export with --output only");
    row("screenshot over the store", {"--db", "%w/store.png", "screenshot", "SelectAnalysisParameters", "%w/store.png"},
        1, "the store being worked on");
    row("screenshot to a pipe nobody reads", {"screenshot", "SelectAnalysisParameters", "%p"}, 1,
        "a pipe that nothing reads from");
    row("the editor without a set", {"screenshot", "EditAnalysisParameters", "%w/e.png"}, 2, "needs the set to show");
    row("a new set and a stored one", {"screenshot", "EditAnalysisParameters", "%w/e.png", "--new", "--set", "X"}, 2,
        "--set and --new cannot be given together");
    row("a set for the selection", {"screenshot", "SelectAnalysisParameters", "%w/s.png", "--set", "X"}, 2,
        "--set applies to screenshot EditAnalysisParameters only");
    row("the SNP locus tag editor", {"screenshot", "SNPLocusTagEditor", "%w/t.png"}, 0, "", "%w/t.png");
}

void TestAppHardening::outputsThatWouldDestroyOrWaitAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(QString, written);
    const QString store = path(QStringLiteral("store.sqlite"));
    const QString other = path(QStringLiteral("other.sqlite"));
    const QString pipe = path(QStringLiteral("pipe.png"));
    QCOMPARE(run({"--db", store, "list"}).exitCode, 0);
    QCOMPARE(run({"--db", other, "list"}).exitCode, 0);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto expand = [&](QString text) {
        return text.replace(QLatin1String("%s"), store)
            .replace(QLatin1String("%o"), other)
            .replace(QLatin1String("%p"), pipe)
            .replace(QLatin1String("%w"), m_work->path());
    };
    for (QString &argument : arguments)
        argument = expand(argument);
    if (!arguments.contains(QLatin1String("--db")))
        arguments = QStringList{"--db", store} + arguments;
    written = expand(written);
    const QByteArray storeBefore = contentOf(store);
    const QByteArray otherBefore = contentOf(other);

    const AppResult r = run(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    // What was not to be written is as it was, and nothing else was made.
    QCOMPARE(contentOf(store), storeBefore);
    if (written != other)
        QCOMPARE(contentOf(other), otherBefore);
    QStringList expected{"other.sqlite", "pipe.png", "store.sqlite"};
    if (!written.isEmpty()) {
        QVERIFY(QFileInfo(written).size() > 0);
        expected << QFileInfo(written).fileName();
    }
    if (arguments.contains(path(QStringLiteral("store.png")))) {
        QVERIFY(contentOf(path(QStringLiteral("store.png"))).startsWith("SQLite format 3"));
        expected << QStringLiteral("store.png");
    }
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(QDir(m_work->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             expected);
}

void TestAppHardening::namesWrittenByOthersArePrintedSafely()
{
    const QString file = path(QStringLiteral("others.sqlite"));
    QString before;
    storeWrittenByAnother(file,
                          {"UPDATE parameter_sets SET name = 'Spoof' || char(10) || "
                           "'DefaultFragmentAnalysisParameters', name_key = 'spoof' "
                           "WHERE name = 'SNP Identity Panel'",
                           "UPDATE parameter_sets SET name = char(27) || '[2J' || 'Cleared', "
                           "name_key = 'cleared' WHERE name LIKE 'STR Casework%'"},
                          &before);

    const AppResult listed = run({"--db", file, "list"});
    QCOMPARE(listed.exitCode, 0);
    const QStringList lines = listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), before.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()); // one line a set
    QCOMPARE(lines.count(QStringLiteral("DefaultFragmentAnalysisParameters")), 1);
    QVERIFY2(lines.contains(QStringLiteral("Spoof\\x0ADefaultFragmentAnalysisParameters")), qPrintable(listed.out));
    QVERIFY2(!listed.out.contains(QChar(0x1B)) && listed.out.contains(QLatin1String("\\x1B[2JCleared")),
             qPrintable(listed.out));

    const AppResult shown = run({"--db", file, "show", QStringLiteral("\x1B[2JCleared")});
    QCOMPARE(shown.exitCode, 0);
    QVERIFY2(shown.out.startsWith(QLatin1String("Name: \\x1B[2JCleared\n")), qPrintable(shown.out));
    const AppResult missing = run({"--db", file, "show", QStringLiteral("\x1B[2JNo such set")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(!missing.err.contains(QChar(0x1B)), qPrintable(missing.err));
}

void TestAppHardening::valuesOutOfRuleAreNamedBySetAndField()
{
    const QString file = path(QStringLiteral("rules.sqlite"));
    storeWrittenByAnother(file, {"UPDATE set_entries SET model_index = 1000 WHERE set_id = (SELECT id FROM "
                                 "parameter_sets WHERE name = 'DefaultFragmentAnalysisParameters')",
                                 "UPDATE set_entries SET confidence_level = -50 WHERE set_id = (SELECT id FROM "
                                 "parameter_sets WHERE name = 'SNP Identity Panel')"});

    // A value the summary cannot show ends the command, naming the set and the field.
    const AppResult broken = run({"--db", file, "show", "DefaultFragmentAnalysisParameters"});
    QCOMPARE(broken.exitCode, 1);
    QVERIFY2(
        broken.err.contains(QLatin1String("\"DefaultFragmentAnalysisParameters\"")) &&
            broken.err.contains(QLatin1String("ModelIndex of the calibration of entry 0 is 1000, not from 0 to 4")),
        qPrintable(broken.err));
    // One it can show is shown, and named.
    const AppResult shown = run({"--db", file, "show", "SNP Identity Panel"});
    QCOMPARE(shown.exitCode, 0);
    QVERIFY(shown.out.startsWith(QLatin1String("Name: SNP Identity Panel\n")));
    QVERIFY2(shown.err.contains(QLatin1String("\"SNP Identity Panel\" holds a value out of rule: ConfidenceLevel(0) "
                                              "is -50, not from 75 to 99")),
             qPrintable(shown.err));
    // The editor cannot show the first one: no picture of what it showed instead.
    const QString png = path(QStringLiteral("broken.png"));
    const AppResult shot =
        run({"--db", file, "screenshot", "EditAnalysisParameters", png, "--set", "DefaultFragmentAnalysisParameters"});
    QCOMPARE(shot.exitCode, 1);
    QVERIFY2(!shot.err.contains(QLatin1String("Wrote")) && !QFile::exists(png), qPrintable(shot.err));
}

void TestAppHardening::storesThatCannotBeWrittenAreOpenedForReading()
{
    // A store in a folder its user may read but not write (a colleague's, an archive).
    QTemporaryDir shared;
    QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                     QFile::ExeGroup));
    const QString folder = shared.filePath(QStringLiteral("archive"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/store.sqlite");
    const AppResult made = run({"--db", file, "list"});
    QCOMPARE(made.exitCode, 0);
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(file, readable));
    QVERIFY(QFile::setPermissions(folder, readable | enterable));
    const QByteArray before = contentOf(file);
    QTemporaryDir home; // the user's own, for the program's settings
    QVERIFY(QFile::setPermissions(home.path(),
                                  readable | enterable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));

    const AppResult listed = veltrane::test::runAppUnprivileged({"--db", file, "list"}, home.path());
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    QCOMPARE(listed.out, made.out);
    QVERIFY2(listed.err.contains(QLatin1String("for reading only")), qPrintable(listed.err));

    const QString sets = home.filePath(QStringLiteral("sets.json"));
    QCOMPARE(run({"--db", path(QStringLiteral("other.sqlite")), "export", "SNP Identity Panel", "-o", sets}).exitCode,
             0);
    QVERIFY(QFile::setPermissions(sets, readable));
    const AppResult imported = veltrane::test::runAppUnprivileged(
        {"--db", file, "import", "--replace", "--keep-attributes", sets}, home.path());
    QCOMPARE(imported.exitCode, 1);
    QVERIFY2(imported.err.contains(QLatin1String("reading only")) &&
                 imported.err.contains(QLatin1String("nothing was saved")),
             qPrintable(imported.err));

    QCOMPARE(contentOf(file), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("store.sqlite")});
    QFile::setPermissions(folder, readable | enterable | QFile::WriteOwner);
}

QTEST_GUILESS_MAIN(TestAppHardening)
#include "test_app_hardening.moc"
