#include "host/objects/connection.h"
#include "host/objects/json_exchange.h"
#include "host/objects/schema.h"
#include "host/objects/set_history.h"
#include "host/objects/sql_object_manager.h"
#include "host/objects/sql_store.h"
#include "host/objects/store_io.h"
#include "store_fixture.h"
#include "support/data_rows.h"
#include "support/recording_utilities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <limits>

using namespace veltrane;
using namespace veltrane::host;
using veltrane::test::columns;
using veltrane::test::describe;
using veltrane::test::errorOf;
using veltrane::test::named;
using veltrane::test::refused;
using veltrane::test::retrieved;
using veltrane::test::richSet;
using veltrane::test::row;
using veltrane::test::StoreLocation;
using veltrane::test::withNode;

namespace {

const QString kDefault = QStringLiteral("DefaultFragmentAnalysisParameters");

// What the editor commits: a brand-new settings object carrying only the name and the fields.
FragAnalysisParamPtr editedCopy(const SqlStorePtr &store, const QString &name, float slope)
{
    auto s = richSet(*store, name);
    s->setSlopeThreshold(slope);
    s->setStore(store);
    return s;
}

int storeConnections()
{
    return int(QSqlDatabase::connectionNames().filter(QStringLiteral("veltrane-store-")).size());
}

} // namespace

class TestSqlStore : public QObject
{
    Q_OBJECT
public:
    explicit TestSqlStore(QString engine)
        : m_engine(std::move(engine))
    {}

private slots:
    void initTestCase() { qInfo("store engine: %s", qPrintable(m_engine)); }
    void init() { m_where = std::make_unique<StoreLocation>(m_engine); }
    void cleanup() { m_where.reset(); }

    void newStoreIsSeededOnce_data();
    void newStoreIsSeededOnce();
    void unusableStoresAreRefused_data();
    void unusableStoresAreRefused();
    void urlOptionsAreTakenUpToTheirLimits_data();
    void urlOptionsAreTakenUpToTheirLimits();
    void storesOfTheFirstVersionStillServe();
    void everyFieldSurvivesCommitAndRetrieve_data();
    void everyFieldSurvivesCommitAndRetrieve();
    void namesAndTextsFollowOneRuleOnEveryPath_data();
    void namesAndTextsFollowOneRuleOnEveryPath();
    void aNameInAnotherUnicodeFormIsTheSameName();
    void storesOfTheSecondVersionComposeTheirNameKeys();
    void tablesTheUserMayNotReadAreAnotherProgramsToo();
    void commitStampsTheSet();
    void changeByAnotherSessionIsRefused_data();
    void changeByAnotherSessionIsRefused();
    void failedCommitLeavesNoTrace_data();
    void failedCommitLeavesNoTrace();
    void retrieveFindsNamesAsCollectionsCompareThem_data();
    void retrieveFindsNamesAsCollectionsCompareThem();
    void snpTagsAreInsertedUpdatedAndKeptUnique();
    void listedSetsReadTheirSettingsOnFirstUse();
    void eachThreadUsesItsOwnConnection();
    void memoryStoresArePrivateToTheirSessions();

private:
    // Takes the store back to before it kept a history, as an older version left it.
    void forgetHistory()
    {
        m_where->executeRaw(QStringLiteral("DROP TABLE set_revisions"));
        m_where->executeRaw(QStringLiteral("DROP TABLE revision_parts"));
        if (m_engine != QLatin1String("sqlite"))
            m_where->executeRaw(QStringLiteral("DROP FUNCTION set_revisions_kept()"));
    }

    QString m_engine;
    std::unique_ptr<StoreLocation> m_where;
};

void TestSqlStore::newStoreIsSeededOnce_data()
{
    QTest::addColumn<bool>("seed");
    QTest::newRow("seeded") << true;
    QTest::newRow("seed left out") << false;
}

void TestSqlStore::newStoreIsSeededOnce()
{
    QFETCH(bool, seed);
    const auto held = [](SqlStore &store) {
        return QList<qsizetype>{store.parameterSets(true).size(), store.sizeStandards().size(),
                                store.snpLocusTags().size(), store.strLocusTags().size()};
    };
    QList<qsizetype> first;
    {
        const SqlStorePtr store = m_where->open(seed);
        QCOMPARE(store->schemaVersion(), schema::kCurrentVersion);
        // Layouts are the pages' configuration, not sample data: every store has them.
        QCOMPARE(store->gridType(16)->ColumnCount(), 2);
        first = held(*store);
        if (!seed) {
            QCOMPARE(first, QList<qsizetype>(4, 0));
        } else {
            QVERIFY(store->parameterSets(false).size() < first[0] && first[2] >= 24 && first[3] >= 24);
            const auto def = store->parameterSet(0, kDefault);
            QVERIFY(def);
            const FragAnalysisParamPtr s = def->FragAnalysisParam();
            QVERIFY(s->isReadOnly());
            QCOMPARE(s->SizeCalibration(0)->ModelName(s->SizeCalibration(0)->ModelIndex()),
                     QStringLiteral("Local Southern"));
            QCOMPARE(s->SlopeThreshold(), 10.0f);
            QCOMPARE(s->ConfidenceLevel(0), 95.0f);
            QVERIFY(s->STRLocusTagsOf(0)->Count() > 0 && s->SNPLocusTagsOf(0)->Count() > 0);
            QVERIFY(s->SizeCalibration(0)->SelectedPeakCount() > 0);
            // What the editor needs from a store: a two-fragment standard for SNP work, a hidden one.
            bool twoFragments = false, hidden = false;
            for (const auto &standard : store->sizeStandards()) {
                twoFragments |= standard->Data()->FragmentCount() == 2;
                hidden |= (standard->Data()->Attributes() & 4) != 0;
            }
            QVERIFY(twoFragments && hidden);
        }
    }
    // Seeding belongs to creation only: opening the store again, seed or not, adds nothing.
    QCOMPARE(held(*m_where->open(true)), first);
}

void TestSqlStore::unusableStoresAreRefused_data()
{
    QTest::addColumn<QString>("location"); // %1: a text file; %db: this test's database, after sql
    QTest::addColumn<QStringList>("sql");  // "store" makes an empty store
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("says"); // as refused() takes it
    // Whatever is wrong with a location, the password is never repeated.
    const auto bad = [](const char *name, const char *location, const char *says) {
        QTest::newRow(name) << QString::fromUtf8(location) << QStringList() << int(kStoreLocationInvalid)
                            << QStringList{QString::fromUtf8(says), QStringLiteral("!S3"), QStringLiteral("!PW@")};
    };
    QTest::newRow("nothing") << QString() << QStringList() << int(kStoreLocationInvalid)
                             << QStringList{"No store location"};
    bad("other scheme", "mysql://u@host/db", "only file paths");
    bad("no database", "postgresql://u@host", "database name");
    bad("no host", "postgresql:///db", "no server host");
    bad("unknown option", "postgresql://u@host/db?sslcompression=1", "unknown option");
    bad("bad schema", "postgresql://u@host/db?schema=a-b", "schema name");
    bad("# in a password", "postgresql://u:S3cret#PW@host/db", "percent-encoded");
    bad("port out of range", "postgresql://u:S3cret@host:99999/db", "port");
    bad("space in a password", "postgresql://u:S3 cret@host/db", "percent-encoded");
    bad("misspelt scheme", "postgresq://u:S3cret@host/db", "looks like a URL");
    bad("password option holding the @ after a password", "pq:S3cret://h/d?password=@host/db", "looks like a URL");
    bad("one slash", "postgresql:/u:S3cret@host/db", "begins with postgresql://");
    bad("no slash", "postgres:u:S3cret@host/db", "begins with postgresql://");
    // Look-alikes that would otherwise become folders of a new store, named after the password.
    bad("no colon", "postgresql//u:S3cret@host/db", "looks like a PostgreSQL URL");
    bad("semicolon for the colon", "postgresql;//u:S3cret@host/db", "looks like a PostgreSQL URL");
    bad("space in the scheme", "postgres ql://u:S3cret@host/db", "looks like a URL");
    bad("no scheme at all", "u:S3cret@host/db", "user name and password");
    bad("password as an option", "postgresql://u@host/db?password=S3cret", "unknown option");
    // SQLite's own URIs, options and all, and the one an in-memory store is made with.
    bad("SQLite URI", "file:store.sqlite?vfs=unix-none&nolock=1", "looks like a URL");
    bad("in-memory URI", "file:veltrane-memory-1?mode=memory&cache=shared", "looks like a URL");
    bad("escape sequence", "\x1b[2Jstore.sqlite", "control character (U+001B)");
    QTest::newRow("not a database") << "%1" << QStringList() << int(kStoreCannotOpen) << QStringList{"%1"};
    QTest::newRow("folder is a file") << "%1/store.sqlite" << QStringList() << int(kStoreCannotOpen)
                                      << QStringList{"%1"};
    QTest::newRow("no server") << "postgresql://nobody:secret@127.0.0.1:1/none" << QStringList()
                               << int(kStoreCannotOpen) << QStringList{"127.0.0.1", "!secret"};
    // Another program's database: its own tables (perhaps under a name the store uses too).
    for (const char *table : {"notes", "projects"})
        QTest::addRow("another program's table %s", table)
            << "%db"
            << QStringList{QStringLiteral("CREATE TABLE %1 (id INTEGER, text TEXT)").arg(QLatin1String(table)),
                           QStringLiteral("INSERT INTO %1 VALUES (1, 'kept')").arg(QLatin1String(table))}
            << int(kStoreCannotOpen)
            << QStringList{QStringLiteral("another program"), QStringLiteral("(%1)").arg(QLatin1String(table))};
    // Tables named as the store's but of another shape, or without the versions a store records.
    QTest::newRow("another program's tables of the store's names")
        << "%db"
        << QStringList{"CREATE TABLE schema_migrations (id INTEGER, note TEXT)",
                       "CREATE TABLE parameter_sets (id INTEGER, title TEXT)",
                       "INSERT INTO parameter_sets VALUES (1, 'kept')"}
        << int(kStoreCannotOpen) << QStringList{"another program", "parameter_sets", "!CREATE"};
    QTest::newRow("the store's tables without versions")
        << "%db"
        << QStringList{"CREATE TABLE schema_migrations (version INTEGER, applied_at BIGINT)",
                       "CREATE TABLE parameter_sets (id INTEGER, name TEXT, name_key TEXT, version INTEGER)"}
        << int(kStoreCannotOpen) << QStringList{"another program", "schema_migrations"};
    const int newer = schema::kCurrentVersion + 1;
    QTest::newRow("the next version's store")
        << "%db"
        << QStringList{"store",
                       QStringLiteral("INSERT INTO schema_migrations (version, applied_at) VALUES (%1, 0)").arg(newer)}
        << int(kStoreSchemaTooNew) << QStringList{QStringLiteral("schema version %1, which is newer").arg(newer)};
}

void TestSqlStore::unusableStoresAreRefused()
{
    QFETCH(QString, location);
    QFETCH(QStringList, sql);
    QFETCH(int, number);
    QFETCH(QStringList, says);
    const bool database = location == QLatin1String("%db");
    if (!database && m_engine != QLatin1String("sqlite"))
        QSKIP("does not depend on the engine");
    QTemporaryDir dir;
    const QString file = database ? m_where->location() : dir.filePath(QStringLiteral("notes.txt"));
    if (!database) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write(QByteArray(4096, 'x')) == 4096);
    }
    location.replace(QStringLiteral("%1"), file);
    says.replaceInStrings(QStringLiteral("%1"), file);
    for (const QString &statement : sql) {
        if (statement == QLatin1String("store"))
            m_where->open(false);
        else
            m_where->executeRaw(statement);
    }
    // Another program's file keeps its journal mode too (a store of ours would be set to its own).
    const bool untouched = database && m_engine == QLatin1String("sqlite") && !sql.contains(QLatin1String("store"));
    QByteArray before;
    if (untouched) {
        m_where->executeRaw(QStringLiteral("PRAGMA journal_mode = DELETE"));
        before = veltrane::test::contentOf(file);
    }
    const auto open = [&] { database ? void(m_where->open()) : void(SqlStore::open(location)); };
    QCOMPARE(refused(open, number, says), QString());
    if (untouched) {
        QCOMPARE(veltrane::test::contentOf(file), before);
        QVERIFY2(!QFile::exists(file + QStringLiteral("-wal")), "the journal mode was changed");
    }
    // Nothing of the store's was added beside it, so it is refused alike again.
    QCOMPARE(refused(open, number, says), QString());
}

void TestSqlStore::urlOptionsAreTakenUpToTheirLimits_data()
{
    QTest::addColumn<QString>("query"); // after postgresql://u@host:5432/db, or the port when it starts with ':'
    QTest::addColumn<QString>("option");
    QTest::addColumn<QVariant>("taken"); // as the parsed location holds it; none: refused
    for (const char *option :
         {"connect_timeout", "statement_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count"}) {
        // A time-out of 0 would switch the watchdog off.
        for (const int seconds : {0, 1, 86400, 86401})
            QTest::addRow("%s=%d", option, seconds)
                << QStringLiteral("?%1=%2").arg(QLatin1String(option)).arg(seconds) << QString::fromLatin1(option)
                << (seconds >= 1 && seconds <= 86400 ? QVariant(seconds) : QVariant());
    }
    for (const int port : {0, 1, 65535, 65536})
        QTest::addRow("port %d", port) << QStringLiteral(":%1").arg(port) << "port"
                                       << (port >= 1 && port <= 65535 ? QVariant(port) : QVariant());
    const QString name = QStringLiteral("S") + QString(62, u'x'); // taken in lower case
    QTest::newRow("schema of 63 characters") << QString("?schema=" + name) << "schema" << QVariant(name.toLower());
    QTest::newRow("schema of 64 characters") << QString("?schema=" + name + u'x') << "schema" << QVariant();
    row("sslmode=disable", "?sslmode=disable", "sslmode", QVariant(QStringLiteral("disable")));
    row("sslmode=verify-full", "?sslmode=verify-full", "sslmode", QVariant(QStringLiteral("verify-full")));
    row("sslmode of another case", "?sslmode=Require", "sslmode", QVariant());
    row("sslmode unknown", "?sslmode=on", "sslmode", QVariant());
    // Files are taken as absolute paths, so a store opened again from elsewhere finds them.
    row("sslrootcert", "?sslrootcert=/etc/lab/ca.crt", "sslrootcert", QVariant(QStringLiteral("/etc/lab/ca.crt")));
    row("sslcert relative", "?sslcert=me.crt", "sslcert",
        QVariant(QDir::current().absoluteFilePath(QStringLiteral("me.crt"))));
    row("sslkey with a space", "?sslkey=/k%20s/me.key", "sslkey", QVariant(QStringLiteral("/k s/me.key")));
    row("sslkey empty", "?sslkey=", "sslkey", QVariant());
    row("sslkey with a semicolon", "?sslkey=/a%3Bb", "sslkey", QVariant());
}

void TestSqlStore::urlOptionsAreTakenUpToTheirLimits()
{
    if (m_engine != QLatin1String("sqlite"))
        QSKIP("read before any server is asked");
    QFETCH(QString, query);
    QFETCH(QString, option);
    QFETCH(QVariant, taken);
    const QString location = query.startsWith(u':') ? QStringLiteral("postgresql://u@host%1/db").arg(query)
                                                    : QStringLiteral("postgresql://u@host:5432/db") + query;
    ConnectionSpec spec;
    const Error e = errorOf([&] { spec = ConnectionSpec::parse(location); });
    if (!taken.isValid()) {
        QCOMPARE(e.number(), qint32(kStoreLocationInvalid));
        QVERIFY2(e.description().contains(option), qPrintable(e.description()));
        return;
    }
    QCOMPARE(e.number(), 0);
    const QHash<QString, QVariant> held{{"connect_timeout", spec.connectTimeout},
                                        {"statement_timeout", spec.statementTimeout},
                                        {"keepalives_idle", spec.keepalivesIdle},
                                        {"keepalives_interval", spec.keepalivesInterval},
                                        {"keepalives_count", spec.keepalivesCount},
                                        {"port", spec.port},
                                        {"schema", spec.schema},
                                        {"sslmode", spec.sslMode},
                                        {"sslrootcert", spec.sslRootCert},
                                        {"sslcert", spec.sslCert},
                                        {"sslkey", spec.sslKey}};
    QCOMPARE(held.value(option), taken);
}

void TestSqlStore::storesOfTheFirstVersionStillServe()
{
    if (m_engine != QLatin1String("sqlite"))
        QSKIP("the store file is a SQLite one");
    // A store the first release wrote (by importing exchange-v1.json), so a change to the tables of new
    // stores cannot leave the stores people already have unreadable.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite"));
    QVERIFY(QFile::copy(QStringLiteral(VELTRANE_STORE_TEST_DATA "/store-v1.sqlite"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const SqlStorePtr store = SqlStore::open(path);
    // It is known by its tables, and carries the application id from now on.
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check id"));
        check.setDatabaseName(path);
        QVERIFY(check.open());
        QSqlQuery id(check);
        QVERIFY(id.exec(QStringLiteral("PRAGMA application_id")) && id.next());
        QCOMPARE(id.value(0).toInt(), kSqliteApplicationId);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check id"));
    const QStringList held = veltrane::test::heldSets(*store).split(u'\n');
    const QStringList expected =
        QString::fromUtf8(veltrane::test::contentOf(QStringLiteral(VELTRANE_STORE_TEST_DATA "/exchange-v1.expected")))
            .split(u'\n');
    QCOMPARE(held, expected); // a difference is told by its line
    QCOMPARE(store->gridType(layouts::kSizeStandard)->ColumnTitle(3), QStringLiteral("Size"));
    // Its history begins with the upgrade: one revision of every set, as the set stands.
    for (const AnalysisParameterPtr &set : store->parameterSets(true)) {
        const QList<Revision> revisions = setHistory(*store, set->ID());
        QCOMPARE(revisions.size(), 1);
        QCOMPARE(revisions.first().action, RevisionAction::Created);
        QCOMPARE(revisions.first().reason, QStringLiteral("recorded when the history began"));
        QCOMPARE(describe(*setRevision(*store, set->ID()).settings), describe(*set->FragAnalysisParam()));
    }

    const auto set = richSet(*store, QStringLiteral("Written by this version"));
    store->commit(*set);
    QCOMPARE(describe(*retrieved(store, set->Name())), describe(*set));
}

void TestSqlStore::everyFieldSurvivesCommitAndRetrieve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lookup"); // the name the set is found by afterwards
    QTest::newRow("plain name, found in other case") << QStringLiteral("Round trip") << QStringLiteral("round trip");
    // Names that are awkward to quote or to store, but harmless to show.
    const auto awkward = [](const char *row, const QString &name) { QTest::newRow(row) << name << name; };
    awkward("quotes", QStringLiteral("O'Brien's \"best\" set"));
    awkward("SQL text", QStringLiteral("x'); DROP TABLE parameter_sets; --"));
    awkward("unicode", QStringLiteral("Größe µ-Ladder ✓ 日本語 🧬"));
    awkward("128 characters", QString(128, QLatin1Char('n')));
    awkward("128 characters beyond the first plane", QString(QStringLiteral("🧬")).repeated(128));
    awkward("placeholder", QStringLiteral("? and $1 and :name"));
    awkward("Cyrillic", QStringLiteral("Лестница 35-500"));
    awkward("Greek and Latin words", QStringLiteral("Σκάλα Ladder"));
    awkward("leading blanks", QStringLiteral("   Indented"));
}

void TestSqlStore::everyFieldSurvivesCommitAndRetrieve()
{
    QFETCH(QString, name);
    QFETCH(QString, lookup);
    const SqlStorePtr store = m_where->open();
    const auto set = richSet(*store, name);
    set->setStore(store);
    set->Commit();
    QVERIFY(set->ID() > 0);
    // A project and a tag of that name too.
    auto inProject = named<FragAnalysisParam>(QStringLiteral("In the project"));
    inProject->setProjectName(name);
    store->commit(*inProject);
    SNPLocusTag tag;
    tag.setTagData(named<SNPLocusTagSettings>(name));
    tag.TagData()->setTagText4(name);
    store->commit(tag);

    const SqlStorePtr other = store->openAnother();
    const auto back = retrieved(other, name);
    QVERIFY(back);
    QCOMPARE(describe(*back), describe(*set));
    QCOMPARE(back->ID(), set->ID());
    QCOMPARE(back->ProjectID(), set->ProjectID());
    // As the pages read them.
    SqlObjectManager manager(other);
    const CollectionPtr sets = manager.LoadCollection(queries::kAnalysisParameters, {}, {}, QStringLiteral("Name"));
    QVERIFY(sets->Contains(name));
    QCOMPARE(sets->Object<AnalysisParameter>(name)->FragAnalysisParam()->Name(), name);
    QCOMPARE(sets->Object<AnalysisParameter>(QStringLiteral("In the project"))->FragAnalysisParam()->ProjectName(),
             name);
    const CollectionPtr tags = manager.LoadCollection(queries::kSNPLocusTags, {}, {}, QStringLiteral("Name"));
    QCOMPARE(tags->Object<SNPLocusTag>(name)->TagData()->TagText4(), name);
    QVERIFY(other->parameterSet(0, kDefault)); // the tables are all still there

    // A shorter set written over it leaves nothing of the longer one behind: no second entry,
    // calibration, tags or size standard.
    const auto shorter = named<FragAnalysisParam>(name);
    shorter->setIdentifyAlleles(0, true);
    shorter->setStore(other);
    shorter->Commit();
    QCOMPARE(describe(*other->parameterSet(0, lookup)->FragAnalysisParam()), describe(*shorter));
}

void TestSqlStore::namesAndTextsFollowOneRuleOnEveryPath_data()
{
    // asName: what refusing it as a name on every path says. asText: what refusing it as a text says;
    // empty: stored, and read back as it was. "-": not checked as such.
    columns<QString, QString, QString>("value", "asName", "asText");
    row("line break", QStringLiteral("Spoof\nDefaultFragmentAnalysisParameters"), "(U+000A)", "(U+000A)");
    row("escape sequence", QStringLiteral("\x1b[31mRed"), "(U+001B)", "(U+001B)");
    row("NUL", QString::fromUtf16(u"a\0b", 3), "(U+0000)", "(U+0000)");
    row("byte order mark, which SQLite drops", QStringLiteral("\uFEFFtext"), "-", "(U+FEFF)");
    row("lone high surrogate", QString(QChar(0xD800)) + QStringLiteral("x"), "not valid Unicode", "not valid Unicode");
    row("lone low surrogate", QStringLiteral("S") + QChar(0xDC78) + QStringLiteral("x"), "not valid Unicode",
        "not valid Unicode");
    row("line separator", QStringLiteral("one\u2028two"), "(U+2028)", "-");
    row("noncharacter", QStringLiteral("x\uFFFE"), "not valid Unicode", "-");
    row("zero-width space", QStringLiteral("Default\u200BFragmentAnalysisParameters"), "(U+200B)", "-");
    row("direction override", QStringLiteral("\u202Esretemarap"), "(U+202E)", "-");
    row("Cyrillic look-alike", QStringLiteral("D\u0435faultFragmentAnalysisParameters"), "Cyrillic", "-");
    // Invisible characters that are not formatting ones: the name looks like another.
    row("variation selector", QStringLiteral("SNP Identity Panel\uFE0F"), "(U+FE0F)", "-");
    row("combining grapheme joiner", QStringLiteral("SNP\u034F Identity Panel"), "(U+034F)", "-");
    row("Hangul filler for a blank", QStringLiteral("SNP\u3164Identity Panel"), "(U+3164)", "-");
    row("unassigned character", QStringLiteral("Panel \u0378"), "(U+0378)", "-");
    // Names end at 128 characters (everyFieldSurvivesCommitAndRetrieve stores one that long), texts at 255.
    row("129 characters", QString(129, u'n'), "129 characters long", "");
    row("129 characters beyond the first plane", QStringLiteral("🧬").repeated(129), "129 characters long", "");
    row("255 characters beyond the first plane", QStringLiteral("🧬").repeated(255), "255 characters long", "");
    row("256 characters", QString(256, u't'), "256 characters long", "256 characters long");
    // Texts need not be names: invisible characters and blanks of every kind are theirs to hold.
    row("what names may not hold", QStringLiteral("a\u00A0b\u200Dc\uFE0F D\u0435f"), "(U+00A0)", "");
}

void TestSqlStore::namesAndTextsFollowOneRuleOnEveryPath()
{
    QFETCH(QString, value);
    QFETCH(QString, asName);
    QFETCH(QString, asText);
    const SqlStorePtr store = m_where->open();
    const auto counts = [&] {
        return QList<qsizetype>{store->parameterSets(true).size(), store->snpLocusTags().size(),
                                store->sizeStandards().size(),     store->projects().size(),
                                store->strLocusTags().size(),      store->mobilityCalibrations().size()};
    };
    const QList<qsizetype> before = counts();
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"set", [&] { store->commit(*richSet(*store, value)); }},
        {"SNP tag",
         [&] {
             SNPLocusTag tag;
             tag.setTagData(named<SNPLocusTagSettings>(value));
             store->commit(tag);
         }},
        {"size standard", [&] { store->addSizeStandard(*named<SizeStandardSettings>(value)); }},
        {"project", [&] { store->addProject(value); }},
        {"STR tag", [&] { store->addStrLocusTag(*named<STRLocusTag>(value)); }},
        {"dye mobility calibration",
         [&] { store->addMobilityCalibration(*named<MobilityCalibrationSettings>(value)); }},
        // Renaming a stored tag is a write like any other.
        {"renamed SNP tag", [&] {
             const SNPLocusTagPtr tag = store->snpLocusTags().first();
             tag->setName(value);
             store->commit(*tag);
         }}};
    if (asName != QLatin1String("-")) {
        for (const auto &[path, write] : writes) {
            const QString why = refused(write, kStoreInvalidObject, {asName});
            QVERIFY2(why.isEmpty(), qPrintable(QLatin1String(path) + QStringLiteral(": ") + why));
        }
        for (const QString &list : {QStringLiteral("sets"), QStringLiteral("snpLocusTags")}) {
            const QJsonDocument file = withNode(exportStore(*store, {kDefault}), list + "[0].name", value);
            QCOMPARE(refused([&] { importStore(*store, file, QStringLiteral("names.json")); }, kStoreImportInvalid,
                             {list + QStringLiteral("[0].name"), asName}),
                     QString());
        }
    }
    QCOMPARE(counts(), before);
    if (asText == QLatin1String("-"))
        return;

    SNPLocusTag tag;
    tag.setTagData(named<SNPLocusTagSettings>(QStringLiteral("rsText")));
    tag.TagData()->setTagText2(value);
    const auto set = richSet(*store, QStringLiteral("Texts"));
    set->setProjectName(value);
    set->SizeCalibration(0)->setName(value);
    if (!asText.isEmpty()) {
        QCOMPARE(refused([&] { store->commit(tag); }, kStoreInvalidObject, {QStringLiteral("TagText(2)"), asText}),
                 QString());
        QCOMPARE(refused([&] { store->commit(*set); }, kStoreInvalidObject, {QStringLiteral("ProjectName"), asText}),
                 QString());
        QCOMPARE(counts(), before);
        return;
    }
    store->commit(tag);
    store->commit(*set);
    const SqlStorePtr other = store->openAnother();
    QCOMPARE(other->snpLocusTag(0, QStringLiteral("rsText"))->TagData()->TagText2(), value);
    const auto back = other->parameterSet(0, QStringLiteral("Texts"))->FragAnalysisParam();
    QCOMPARE(back->ProjectName(), value);
    QCOMPARE(back->SizeCalibration(0)->Name(), value);
}

void TestSqlStore::aNameInAnotherUnicodeFormIsTheSameName()
{
    const QString composed = QStringLiteral("Caf\u00E9 panel");
    const QString decomposed = QStringLiteral("Cafe\u0301 panel");
    const SqlStorePtr store = m_where->open();
    const qsizetype sets = store->parameterSets(true).size();
    store->commit(*richSet(*store, decomposed));
    // Stored composed, and found in either form.
    QCOMPARE(store->parameterSet(0, decomposed)->Name(), composed);
    QCOMPARE(retrieved(store, composed)->Name(), composed);
    // Another session's set of the other form is the same set, changed meanwhile.
    const SqlStorePtr other = store->openAnother();
    QCOMPARE(refused([&] { other->commit(*richSet(*other, composed)); }, kStoreConflict, {composed}), QString());
    QCOMPARE(store->parameterSets(true).size(), sets + 1);
    // Definitions alike.
    store->addProject(composed);
    QCOMPARE(refused([&] { store->addProject(decomposed); }, kStoreDuplicateName), QString());
    QCOMPARE(store->project(0, decomposed)->Name(), composed);
    const QJsonDocument file =
        withNode(withNode(exportStore(*store, {kDefault}), "sets[0].name", decomposed), "sets[0].attributes", 0);
    QCOMPARE(refused([&] { importStore(*store, file, QStringLiteral("forms.json")); }, kStoreImportRefused,
                     {QStringLiteral("\"%1\" is stored already").arg(composed)}),
             QString());
}

void TestSqlStore::storesOfTheSecondVersionComposeTheirNameKeys()
{
    // As the second version left them: names in another Unicode form keyed as they were written, and
    // once a name in each form side by side (which the second version took for two names).
    m_where->open();
    const QString composed = QStringLiteral("Caf\u00E9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    for (const QString &statement :
         {QStringLiteral("INSERT INTO projects (name, name_key) VALUES ('Old %1', 'old %1')").arg(decomposed),
          QStringLiteral("INSERT INTO projects (name, name_key) VALUES ('Twin %1', 'twin %1')").arg(composed),
          QStringLiteral("INSERT INTO projects (name, name_key) VALUES ('Twin %1', 'twin %1')").arg(decomposed),
          QStringLiteral("UPDATE parameter_sets SET name = 'SNP %1', name_key = 'snp %1' "
                         "WHERE name = 'SNP Identity Panel'")
              .arg(decomposed),
          QStringLiteral("DELETE FROM schema_migrations WHERE version > 2")})
        m_where->executeRaw(statement);
    forgetHistory();

    const SqlStorePtr store = m_where->open();
    QCOMPARE(store->schemaVersion(), schema::kCurrentVersion);
    QCOMPARE(store->project(0, QStringLiteral("Old ") + composed)->Name(), QStringLiteral("Old ") + decomposed);
    QCOMPARE(store->parameterSet(0, QStringLiteral("snp ") + composed)->Name(), QStringLiteral("SNP ") + decomposed);
    // Twins that are now one name stay apart, the one keyed anew renamed; the pages list both.
    QCOMPARE(store->project(0, QStringLiteral("Twin ") + decomposed)->Name(), QStringLiteral("Twin ") + composed);
    QVERIFY(store->project(0, QStringLiteral("Twin %1 (2)").arg(decomposed)));
    SqlObjectManager manager(store);
    QCOMPARE(manager.LoadCollection(queries::kProjects, {}, {}, QStringLiteral("Name"))->Count(),
             store->projects().size());
}

void TestSqlStore::tablesTheUserMayNotReadAreAnotherProgramsToo()
{
    if (m_engine != QLatin1String("postgresql"))
        QSKIP("roles and their privileges are PostgreSQL's");
    // A role with a schema of its own, in which another role keeps a table it gave no privilege on.
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString analyst = QStringLiteral("vt_analyst_") + tag;
    const QString keeper = QStringLiteral("vt_keeper_") + tag;
    const QString schemaName = QStringLiteral("vt_private_") + tag;
    const auto cleanUp = qScopeGuard([&] {
        m_where->executeRaw(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaName));
        m_where->executeRaw(QStringLiteral("DROP ROLE IF EXISTS %1").arg(analyst));
        m_where->executeRaw(QStringLiteral("DROP ROLE IF EXISTS %1").arg(keeper));
    });
    for (const QString &statement :
         {QStringLiteral("CREATE ROLE %1 LOGIN").arg(analyst), QStringLiteral("CREATE ROLE %1").arg(keeper),
          QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(schemaName, analyst),
          QStringLiteral("CREATE TABLE %1.samples (id INTEGER)").arg(schemaName),
          QStringLiteral("ALTER TABLE %1.samples OWNER TO %2").arg(schemaName, keeper)})
        m_where->executeRaw(statement);
    QUrl url(m_where->location());
    url.setUserName(analyst);
    url.setQuery(QStringLiteral("schema=") + schemaName);
    QCOMPARE(refused([&] { SqlStore::open(url.toString()); }, kStoreCannotOpen, {"another program", "(samples)"}),
             QString());
    // Nothing of a store was added beside it.
    const SqlStorePtr admin = m_where->open(false);
    Statement count(admin->context().db, QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class c JOIN "
                                                        "pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                                        "WHERE n.nspname = ?"));
    count.bind(schemaName).exec();
    QVERIFY(count.next());
    QCOMPARE(count.intAt(0), 1);
}

void TestSqlStore::commitStampsTheSet()
{
    const SqlStorePtr store = m_where->open();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    auto set = editedCopy(store, QStringLiteral("Stamped"), 5);
    set->setAttributes(4); // a new set keeps the attributes it is given
    set->Commit();
    QVERIFY(set->ID() > 0);
    QVERIFY(set->DateCreated() >= before && set->DateCreated() <= QDateTime::currentSecsSinceEpoch());
    QCOMPARE(set->DateModified(), set->DateCreated());

    m_where->executeRaw(QStringLiteral("UPDATE parameter_sets SET date_created = 1000, date_modified = 1000 "
                                       "WHERE name = 'Stamped'"));
    auto update = editedCopy(store, QStringLiteral("Stamped"), 6); // attributes 0 in the object
    update->Commit();
    QCOMPARE(update->ID(), set->ID());
    QCOMPARE(update->DateCreated(), qint64(1000));
    QVERIFY(update->DateModified() >= before);
    QCOMPARE(update->Attributes(), 4); // an update keeps the stored attributes
    const auto back = retrieved(store->openAnother(), QStringLiteral("Stamped"));
    QCOMPARE(back->DateCreated(), qint64(1000));
    QCOMPARE(back->DateModified(), update->DateModified());
    QCOMPARE(back->SlopeThreshold(), 6.0f);
}

void TestSqlStore::changeByAnotherSessionIsRefused_data()
{
    QTest::addColumn<QString>("howBRead");
    QTest::addColumn<QString>("typed");     // the name b saves under
    QTest::addColumn<bool>("firstVersion"); // a store made before writers were recorded
    const auto add = [](const char *name, const char *howBRead, const char *typed, bool firstVersion = false) {
        QTest::newRow(name) << QString::fromLatin1(howBRead) << QString::fromLatin1(typed) << firstVersion;
    };
    add("Retrieve", "retrieve", "Shared");
    add("settings of a listed set", "list", "Shared");
    add("LoadObject", "load object", "Shared");
    // Listing names shows nothing of the settings, so it is no licence to save over them, also when
    // the set was created after b first listed the names.
    add("names only, in other case", "names", "shared");
    // Once opened by this version, each commit records its workstation there too.
    add("store of the first version", "retrieve", "Shared", true);
}

void TestSqlStore::changeByAnotherSessionIsRefused()
{
    QFETCH(QString, howBRead);
    QFETCH(QString, typed);
    QFETCH(bool, firstVersion);
    if (firstVersion) {
        m_where->open();
        m_where->executeRaw(QStringLiteral("ALTER TABLE parameter_sets DROP COLUMN modified_by"));
        forgetHistory();
        m_where->executeRaw(QStringLiteral("DELETE FROM schema_migrations WHERE version >= 2"));
    }
    const SqlStorePtr a = m_where->open();
    QCOMPARE(a->schemaVersion(), schema::kCurrentVersion);
    const SqlStorePtr b = a->openAnother();
    b->parameterSets(true); // b lists the names before a creates the set
    editedCopy(a, QStringLiteral("Shared"), 1)->Commit();

    auto readByB = [&] {
        SqlObjectManager manager(b);
        if (howBRead == QLatin1String("retrieve"))
            QVERIFY(retrieved(b, QStringLiteral("Shared")));
        else if (howBRead == QLatin1String("list"))
            QVERIFY(manager.LoadCollection(queries::kAnalysisParametersNotHidden, {}, {}, QStringLiteral("Name"))
                        ->Object<AnalysisParameter>(QStringLiteral("Shared"))
                        ->FragAnalysisParam());
        else if (howBRead == QLatin1String("load object"))
            QVERIFY(manager.LoadObject(QStringLiteral("AnalysisParameter"), QStringLiteral("Name"),
                                       QStringLiteral("Shared")));
        else
            QVERIFY(!b->parameterSets(true).isEmpty());
    };
    readByB();
    editedCopy(a, QStringLiteral("Shared"), 2)->Commit(); // a saves first
    editedCopy(a, QStringLiteral("Shared"), 3)->Commit(); // and again: its own writes count as seen

    auto late = editedCopy(b, typed, 4);
    // The refusal says who saved the set last.
    QCOMPARE(
        refused([&] { late->Commit(); }, kStoreConflict, {QStringLiteral("\"Shared\""), QSysInfo::machineHostName()}),
        QString());
    QCOMPARE(retrieved(m_where->open(), QStringLiteral("Shared"))->SlopeThreshold(), 3.0f);

    // Having read the newer set, b may save over it (unless it read the names only).
    readByB();
    late = editedCopy(b, typed, 5);
    const bool licence = howBRead != QLatin1String("names");
    if (licence)
        late->Commit();
    else
        QCOMPARE(refused([&] { late->Commit(); }, kStoreConflict), QString());
    QCOMPARE(retrieved(a, QStringLiteral("Shared"))->SlopeThreshold(), licence ? 5.0f : 3.0f);
}

void TestSqlStore::failedCommitLeavesNoTrace_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("overStoredSet");
    for (const char *fault : {"SNP tag", "STR tag", "entry size standard", "mobility reference", "not a number"}) {
        QTest::addRow("%s, new set", fault) << QString::fromLatin1(fault) << false;
        QTest::addRow("%s, stored set", fault) << QString::fromLatin1(fault) << true;
    }
    // The default set is read-only, whichever way its name is typed.
    QTest::newRow("read-only set") << "read-only" << true;
    QTest::newRow("read-only set, name as typed") << "read-only, as typed" << true;
    // Either of the two lowest attribute bits makes a set read-only; the default set has the first.
    QTest::newRow("read-only set, second bit") << "read-only, second bit" << true;
}

void TestSqlStore::failedCommitLeavesNoTrace()
{
    QFETCH(QString, fault);
    QFETCH(bool, overStoredSet);
    const SqlStorePtr store = m_where->open();
    const bool readOnly = fault.startsWith(QLatin1String("read-only"));
    const bool secondBit = fault.endsWith(QLatin1String("second bit"));
    const QString name = !readOnly || secondBit ? QStringLiteral("Fragile")
                         : fault.endsWith(QLatin1String("typed"))
                             ? QStringLiteral("defaultfragmentanalysisparameters  ")
                             : kDefault;
    if (overStoredSet && (!readOnly || secondBit)) {
        const auto stored = editedCopy(store, name, 1);
        stored->setAttributes(secondBit ? 2 : 0);
        stored->Commit();
    }
    const QString before = overStoredSet ? describe(*retrieved(store, name)) : QString();
    const qsizetype sets = store->parameterSets(true).size();

    // Everything is written before the faulty reference is met, so only the transaction can undo it.
    auto bad = editedCopy(store, name, 2);
    const QString missing = QStringLiteral("Not stored anywhere");
    if (fault == QLatin1String("SNP tag")) {
        const auto tag = named<SNPLocusTagSettings>(missing);
        tag->setID(987654);
        bad->SNPLocusTagsOf(1)->Add(tag);
    } else if (fault == QLatin1String("STR tag")) {
        bad->STRLocusTagsOf(1)->Add(named<STRLocusTag>(missing));
    } else if (fault == QLatin1String("entry size standard")) {
        const auto entry = SizeCalibrationPtr::create();
        entry->setSizeStandard(named<SizeStandardSettings>(missing));
        bad->setSizeCalibration(1, entry);
    } else if (fault == QLatin1String("mobility reference")) {
        const auto reference = named<SizeCalibration>(missing);
        reference->setKind(0);
        bad->setStandardMobilityReference(reference);
    } else if (fault == QLatin1String("not a number")) {
        // One engine would keep a NaN and the other lose it: neither takes it.
        bad->setConfidenceLevel(1, std::numeric_limits<float>::quiet_NaN());
    }
    const QString culprit = fault == QLatin1String("not a number") ? QStringLiteral("ConfidenceLevel(1)") : missing;
    if (readOnly)
        QCOMPARE(
            refused([&] { bad->Commit(); }, kStoreReadOnly, {secondBit ? name : kDefault, QStringLiteral("new name")}),
            QString());
    else
        QCOMPARE(refused([&] { bad->Commit(); }, kStoreInvalidObject, {culprit, name}), QString());

    const SqlStorePtr fresh = m_where->open();
    QCOMPARE(fresh->parameterSets(true).size(), sets);
    if (overStoredSet)
        QCOMPARE(describe(*retrieved(fresh, name)), before);
    else
        QVERIFY(!retrieved(fresh, name));
    QCOMPARE(bad->ID(), 0);
    // The session is not confused by the failure: the next good commit goes through.
    editedCopy(store, secondBit ? QStringLiteral("Sturdy") : QStringLiteral("Fragile"), 3)->Commit();
}

void TestSqlStore::retrieveFindsNamesAsCollectionsCompareThem_data()
{
    columns<QString, QString, int, QString>("kind", "name", "status", "storedName");
    const QString ref = QStringLiteral("Dye Set A Reference");
    row("reference, exact", QStringLiteral("reference"), ref, 0, ref);
    row("reference, other case", QStringLiteral("reference"), ref.toUpper(), 0, ref);
    row("reference, trailing blanks", QStringLiteral("reference"), ref + QStringLiteral("   "), 0, ref);
    row("reference, prefix only", QStringLiteral("reference"), QStringLiteral("Dye Set A"), 1, QString());
    row("reference, empty", QStringLiteral("reference"), QString(), 1, QString());
    row("size-calling entry", QStringLiteral("entry"), ref, 1, QString());
    row("set, other case", QStringLiteral("set"), kDefault.toLower(), 0, kDefault);
    row("set, missing", QStringLiteral("set"), QStringLiteral("No such set"), 1, QString());
}

void TestSqlStore::retrieveFindsNamesAsCollectionsCompareThem()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, storedName);
    const SqlStorePtr store = m_where->open();
    const auto retrieve = [&](auto &object) {
        object.setName(name);
        object.setStore(store);
        QCOMPARE(object.Retrieve(), status);
        QCOMPARE(object.Name(), status == 0 ? storedName : name);
    };
    if (kind == QLatin1String("set")) {
        FragAnalysisParam s;
        retrieve(s);
        return;
    }
    SizeCalibration c;
    c.setKind(kind == QLatin1String("reference") ? 0 : 1);
    retrieve(c);
    QCOMPARE(c.EnumTypeID(), status == 0 ? 1 : 0);
    QCOMPARE(c.ID() > 0, status == 0);
}

void TestSqlStore::snpTagsAreInsertedUpdatedAndKeptUnique()
{
    const SqlStorePtr store = m_where->open();
    SqlObjectManager manager(store);
    const auto newTag = [&] {
        return objectFrom<SNPLocusTag>(toVariant(manager.NewObject(QStringLiteral("SNPLocusTag"))));
    };
    const auto tag = newTag();
    tag->TagData()->setName(QStringLiteral("rs0000001"));
    tag->TagData()->setTagNumber(62.25f);
    tag->TagData()->setTagText2(QStringLiteral("C/T"));
    tag->Commit();
    QVERIFY(tag->ID() > 0);
    QCOMPARE(tag->TagData()->ID(), tag->ID());
    QVERIFY(tag->TagData()->DateModified() > 0);

    tag->setName(QStringLiteral("rs0000001b"));
    tag->Commit();
    const SqlStorePtr other = store->openAnother();
    QVERIFY(!other->snpLocusTag(0, QStringLiteral("rs0000001")));
    const auto back = other->snpLocusTag(0, QStringLiteral("rs0000001B"));
    QVERIFY(back);
    QCOMPARE(back->ID(), tag->ID());
    QCOMPARE(back->TagData()->TagNumber(), 62.25f);
    QCOMPARE(back->TagData()->TagText2(), QStringLiteral("C/T"));

    for (const QString &taken : {QStringLiteral("rs1490413"), QStringLiteral("RS1490413 ")}) {
        const auto clash = newTag();
        clash->setName(taken);
        QCOMPARE(refused([&] { clash->Commit(); }, kStoreDuplicateName, {taken}), QString());
        QCOMPARE(clash->ID(), 0);
    }
    tag->setName(QStringLiteral("rs1490413"));
    QCOMPARE(refused([&] { tag->Commit(); }, kStoreDuplicateName), QString());
    tag->setName(QStringLiteral("rs-gone"));
    tag->TagData()->setID(987654);
    QCOMPARE(refused([&] { tag->Commit(); }, kStoreNotFound), QString());
    tag->setName(QStringLiteral("  "));
    QCOMPARE(refused([&] { tag->Commit(); }, kStoreInvalidObject), QString());
}

void TestSqlStore::listedSetsReadTheirSettingsOnFirstUse()
{
    const SqlStorePtr a = m_where->open();
    const SqlStorePtr b = a->openAnother();
    const QString name = QStringLiteral("SNP Identity Panel");
    AnalysisParameterPtr listed;
    for (const auto &set : a->parameterSets(false))
        if (set->Name() == name)
            listed = set;
    QVERIFY(listed && !listed->settingsLoaded());
    QVERIFY(listed->ID() > 0 && listed->ProjectID() > 0);

    QVERIFY(retrieved(b, name));
    editedCopy(b, name, 55)->Commit();

    // The settings come from the store when first read, so they are the newest...
    QCOMPARE(listed->FragAnalysisParam()->SlopeThreshold(), 55.0f);
    QVERIFY(listed->settingsLoaded());
    // ...and a, having read them, may save over them.
    editedCopy(a, name, 56)->Commit();

    // A set that is gone by the time its settings are read says so, every time it is asked.
    const auto doomed = a->parameterSets(true).first();
    m_where->executeRaw(QStringLiteral("DELETE FROM parameter_sets WHERE id = %1").arg(doomed->ID()));
    for (int attempt = 0; attempt < 2; ++attempt)
        QCOMPARE(refused([&] { doomed->FragAnalysisParam(); }, kStoreNotFound, {doomed->Name()}), QString());
}

void TestSqlStore::eachThreadUsesItsOwnConnection()
{
    const SqlStorePtr store = m_where->open();
    const int connectionsBefore = storeConnections();
    const qsizetype tagsBefore = store->snpLocusTags().size();
    constexpr int kThreads = 4;
    QList<qsizetype> seen(kThreads, -1);
    QStringList failures;
    QMutex failuresMutex;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(QThread::create([&, i] {
            try {
                // As the host does it: one manager per thread over the shared store.
                SqlObjectManager manager(store);
                seen[i] = manager.LoadCollection(queries::kSNPLocusTags, {}, {}, QStringLiteral("Name"))->Count();
                const auto tag = objectFrom<SNPLocusTag>(toVariant(manager.NewObject(QStringLiteral("SNPLocusTag"))));
                tag->setName(QStringLiteral("rs-thread-%1").arg(i));
                tag->Commit();
                manager.LoadObject(QStringLiteral("AnalysisParameter"), QStringLiteral("Name"), kDefault);
            } catch (const Error &e) {
                QMutexLocker lock(&failuresMutex);
                failures << e.description();
            }
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        QVERIFY(t->wait(60000));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    for (qsizetype n : seen)
        QVERIFY(n >= tagsBefore);
    QCOMPARE(store->snpLocusTags().size(), tagsBefore + kThreads);
    // Connections of finished threads are closed with them (as the thread winds down, which may be
    // a moment after wait() has returned).
    QTRY_COMPARE(storeConnections(), connectionsBefore);
}

void TestSqlStore::memoryStoresArePrivateToTheirSessions()
{
    if (m_engine != QLatin1String("sqlite"))
        QSKIP("an in-memory store is a SQLite store");
    const SqlStorePtr first = SqlStore::open(QStringLiteral(":memory:"));
    const SqlStorePtr second = SqlStore::open(QStringLiteral(":memory:"), StoreOptions{false});
    QCOMPARE(first->location(), QStringLiteral(":memory:"));
    QVERIFY(!first->parameterSets(true).isEmpty());
    QVERIFY(second->parameterSets(true).isEmpty());
    // Another session on the same in-memory store sees what the first one writes.
    const SqlStorePtr peer = first->openAnother();
    editedCopy(first, QStringLiteral("In memory"), 1)->Commit();
    QVERIFY(retrieved(peer, QStringLiteral("In memory")));
    QVERIFY(!retrieved(second, QStringLiteral("In memory")));
}

VELTRANE_STORE_TEST_MAIN(TestSqlStore)
#include "test_sql_store.moc"
