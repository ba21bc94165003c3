#include "host/objects/connection.h"
#include "host/objects/json_exchange.h"
#include "host/objects/sql_object_manager.h"
#include "host/objects/sql_store.h"
#include "store_fixture.h"
#include "support/recording_utilities.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <limits>

using namespace veltrane;
using namespace veltrane::host;
using veltrane::test::describe;
using veltrane::test::errorOf;
using veltrane::test::richSet;
using veltrane::test::StoreLocation;

namespace {

const QString kDefault = QStringLiteral("DefaultFragmentAnalysisParameters");

// Runs f and answers the Error it raised (a failed check when it raised none).
FragAnalysisParamPtr retrieved(const SqlStorePtr &store, const QString &name)
{
    auto s = FragAnalysisParamPtr::create();
    s->setName(name);
    s->setStore(store);
    return s->Retrieve() == 0 ? s : FragAnalysisParamPtr();
}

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
    int n = 0;
    for (const QString &name : QSqlDatabase::connectionNames())
        n += name.startsWith(QLatin1String("veltrane-store-"));
    return n;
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

    void newStoreIsSeededOnce();
    void seedCanBeLeftOut();
    void badLocationsAreRefused_data();
    void badLocationsAreRefused();
    void unusableStoresAreRefused_data();
    void unusableStoresAreRefused();
    void newerSchemaIsRefused();
    void otherProgramsDatabasesAreLeftUntouched_data();
    void otherProgramsDatabasesAreLeftUntouched();
    void storesOfTheFirstVersionStillServe();
    void everyFieldSurvivesCommitAndRetrieve();
    void awkwardNamesSurvive_data();
    void awkwardNamesSurvive();
    void namesThatBreakTheScreenAreRefusedOnEveryPath_data();
    void namesThatBreakTheScreenAreRefusedOnEveryPath();
    void commitStampsTheSet();
    void readOnlySetIsNeverOverwritten();
    void changeByAnotherSessionIsRefused_data();
    void changeByAnotherSessionIsRefused();
    void setCreatedElsewhereIsRefused();
    void failedCommitLeavesNoTrace_data();
    void failedCommitLeavesNoTrace();
    void retrieveFindsNamesAsCollectionsCompareThem_data();
    void retrieveFindsNamesAsCollectionsCompareThem();
    void snpTagsAreInsertedUpdatedAndKeptUnique();
    void listedSetsReadTheirSettingsOnFirstUse();
    void eachThreadUsesItsOwnConnection();
    void memoryStoresArePrivateToTheirSessions();
    void firstVersionStoreLearnsWhoChangesSets();

private:
    QString m_engine;
    std::unique_ptr<StoreLocation> m_where;
};

void TestSqlStore::newStoreIsSeededOnce()
{
    qint32 sets = 0, tags = 0;
    {
        const SqlStorePtr store = m_where->open();
        QCOMPARE(store->schemaVersion(), 2);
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
        sets = qint32(store->parameterSets(true).size());
        tags = qint32(store->snpLocusTags().size());
        QVERIFY(store->parameterSets(false).size() < sets);
        QVERIFY(tags >= 24 && store->strLocusTags().size() >= 24);
    }
    const SqlStorePtr again = m_where->open();
    QCOMPARE(qint32(again->parameterSets(true).size()), sets);
    QCOMPARE(qint32(again->snpLocusTags().size()), tags);
}

void TestSqlStore::seedCanBeLeftOut()
{
    {
        const SqlStorePtr store = m_where->open(false);
        QVERIFY(store->parameterSets(true).isEmpty());
        QVERIFY(store->sizeStandards().isEmpty());
        QVERIFY(store->snpLocusTags().isEmpty());
        // Layouts are the pages' configuration, not sample data: every store has them.
        QCOMPARE(store->gridType(16)->ColumnCount(), 2);
    }
    // A store created empty stays empty: seeding belongs to creation only.
    QVERIFY(m_where->open(true)->parameterSets(true).isEmpty());
}

void TestSqlStore::badLocationsAreRefused_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("says");
    QTest::newRow("nothing") << QString() << "No store location";
    QTest::newRow("other scheme") << "mysql://u@host/db"
                                  << "only file paths";
    QTest::newRow("no database") << "postgresql://u@host"
                                 << "database name";
    QTest::newRow("no host") << "postgresql:///db"
                             << "no server host";
    QTest::newRow("unknown option") << "postgresql://u@host/db?sslmode=require"
                                    << "unknown option";
    QTest::newRow("bad schema") << "postgresql://u@host/db?schema=a-b"
                                << "schema name";
    QTest::newRow("# in a password") << "postgresql://u:S3cret#PW@host/db"
                                     << "percent-encoded";
    QTest::newRow("port out of range") << "postgresql://u:S3cret@host:99999/db"
                                       << "port";
    QTest::newRow("space in a password") << "postgresql://u:S3 cret@host/db"
                                         << "percent-encoded";
    QTest::newRow("misspelt scheme") << "postgresq://u:S3cret@host/db"
                                     << "looks like a URL";
    QTest::newRow("one slash") << "postgresql:/u:S3cret@host/db"
                               << "begins with postgresql://";
    QTest::newRow("no slash") << "postgres:u:S3cret@host/db"
                              << "begins with postgresql://";
}

void TestSqlStore::badLocationsAreRefused()
{
    if (m_engine != QLatin1String("sqlite"))
        QSKIP("does not depend on the engine");
    QFETCH(QString, location);
    QFETCH(QString, says);
    const Error e = errorOf([&] { SqlStore::open(location); });
    QCOMPARE(e.number(), qint32(kStoreLocationInvalid));
    QVERIFY2(e.description().contains(says), qPrintable(e.description()));
    QVERIFY2(!e.description().contains(QLatin1String("S3")) && !e.description().contains(QLatin1String("PW@")),
             qPrintable(e.description()));
}

void TestSqlStore::unusableStoresAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a database") << "text file";
    QTest::newRow("folder is a file") << "under a file";
    QTest::newRow("no server") << "no server";
}

void TestSqlStore::unusableStoresAreRefused()
{
    if (m_engine != QLatin1String("sqlite"))
        QSKIP("does not depend on the engine");
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    QString location = file;
    if (kind == QLatin1String("under a file"))
        location = file + QStringLiteral("/store.sqlite");
    else if (kind == QLatin1String("no server"))
        location = QStringLiteral("postgresql://nobody:secret@127.0.0.1:1/none");
    const Error e = errorOf([&] { SqlStore::open(location); });
    QCOMPARE(e.number(), qint32(kStoreCannotOpen));
    QVERIFY2(e.description().contains(kind == QLatin1String("no server") ? QStringLiteral("127.0.0.1") : file),
             qPrintable(e.description()));
    QVERIFY2(!e.description().contains(QLatin1String("secret")), qPrintable(e.description()));
}

void TestSqlStore::otherProgramsDatabasesAreLeftUntouched_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("tables of its own") << "notes";
    QTest::newRow("a table name the store uses") << "projects";
}

void TestSqlStore::otherProgramsDatabasesAreLeftUntouched()
{
    QFETCH(QString, table);
    // Another program's database: its own tables, its own journal mode.
    m_where->executeRaw(QStringLiteral("CREATE TABLE %1 (id INTEGER, text TEXT)").arg(table));
    m_where->executeRaw(QStringLiteral("INSERT INTO %1 VALUES (1, 'kept')").arg(table));
    QByteArray before;
    const QString file = m_where->location();
    if (m_engine == QLatin1String("sqlite")) {
        m_where->executeRaw(QStringLiteral("PRAGMA journal_mode = DELETE"));
        before = veltrane::test::contentOf(file);
    }
    const Error e = errorOf([&] { m_where->open(); });
    QCOMPARE(e.number(), qint32(kStoreCannotOpen));
    QVERIFY2(e.description().contains(QLatin1String("another program")) && e.description().contains(table),
             qPrintable(e.description()));
    if (m_engine == QLatin1String("sqlite")) {
        QCOMPARE(veltrane::test::contentOf(file), before);
        QVERIFY2(!QFile::exists(file + QStringLiteral("-wal")), "the journal mode was changed");
    }
    // Nothing of the store's was added beside it.
    const Error again = errorOf([&] { m_where->open(); });
    QVERIFY2(again.description().contains(QStringLiteral("(%1)").arg(table)), qPrintable(again.description()));
}

void TestSqlStore::newerSchemaIsRefused()
{
    m_where->open(false);
    m_where->executeRaw(QStringLiteral("INSERT INTO schema_migrations (version, applied_at) VALUES (99, 0)"));
    const Error e = errorOf([&] { m_where->open(); });
    QCOMPARE(e.number(), qint32(kStoreSchemaTooNew));
    QVERIFY2(e.description().contains(QLatin1String("99")), qPrintable(e.description()));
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
    QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check id"));
    check.setDatabaseName(path);
    QVERIFY(check.open());
    QSqlQuery id(check);
    QVERIFY(id.exec(QStringLiteral("PRAGMA application_id")) && id.next());
    QCOMPARE(id.value(0).toInt(), kSqliteApplicationId);
    id.finish();
    check.close();
    check = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check id"));
    const QStringList held = veltrane::test::heldSets(*store).split(u'\n');
    const QStringList expected =
        QString::fromUtf8(veltrane::test::contentOf(QStringLiteral(VELTRANE_STORE_TEST_DATA "/exchange-v1.expected")))
            .split(u'\n');
    QCOMPARE(held.size(), expected.size());
    for (qsizetype i = 0; i < held.size(); ++i)
        QCOMPARE(held.at(i), expected.at(i));
    QCOMPARE(store->gridType(layouts::kSizeStandard)->ColumnTitle(3), QStringLiteral("Size"));

    const auto set = richSet(*store, QStringLiteral("Written by this version"));
    store->commit(*set);
    QCOMPARE(describe(*retrieved(store, set->Name())), describe(*set));
}

void TestSqlStore::everyFieldSurvivesCommitAndRetrieve()
{
    const SqlStorePtr store = m_where->open();
    const auto set = richSet(*store, QStringLiteral("Round trip"));
    set->setStore(store);
    set->Commit();
    QVERIFY(set->ID() > 0);

    const SqlStorePtr other = store->openAnother();
    const auto back = retrieved(other, QStringLiteral("Round trip"));
    QVERIFY(back);
    QCOMPARE(describe(*back), describe(*set));
    QCOMPARE(back->ID(), set->ID());
    QCOMPARE(back->ProjectID(), set->ProjectID());

    // A shorter set written over it leaves nothing of the longer one behind.
    auto shorter = FragAnalysisParamPtr::create();
    shorter->setName(QStringLiteral("Round trip"));
    shorter->setIdentifyAlleles(0, true);
    shorter->setStore(other);
    shorter->Commit();
    const auto listed = other->parameterSet(0, QStringLiteral("round trip"))->FragAnalysisParam();
    QCOMPARE(listed->EntryCount(), qint16(1));
    QVERIFY(!listed->SizeCalibration(0));
    QCOMPARE(listed->SNPLocusTagsOf(0)->Count(), 0);
    QVERIFY(!listed->SizeStandard());
    QCOMPARE(describe(*listed), describe(*shorter));
}

void TestSqlStore::awkwardNamesSurvive_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quotes") << QStringLiteral("O'Brien's \"best\" set");
    QTest::newRow("SQL text") << QStringLiteral("x'); DROP TABLE parameter_sets; --");
    QTest::newRow("unicode") << QStringLiteral("Größe µ-Ladder ✓ 日本語 🧬");
    QTest::newRow("127 characters") << QString(127, QLatin1Char('n'));
    QTest::newRow("placeholder") << QStringLiteral("? and $1 and :name");
    QTest::newRow("Cyrillic") << QStringLiteral("Лестница 35-500");
    QTest::newRow("Greek and Latin words") << QStringLiteral("Σκάλα Ladder");
    QTest::newRow("leading blanks") << QStringLiteral("   Indented");
}

void TestSqlStore::awkwardNamesSurvive()
{
    QFETCH(QString, name);
    const SqlStorePtr store = m_where->open();
    auto set = FragAnalysisParamPtr::create();
    set->setName(name);
    set->setProjectName(name);
    store->commit(*set);
    auto tag = SNPLocusTagPtr::create();
    tag->setTagData(SNPLocusTagSettingsPtr::create());
    tag->setName(name);
    tag->TagData()->setTagText4(name);
    store->commit(*tag);

    SqlObjectManager manager(store->openAnother());
    const CollectionPtr sets = manager.LoadCollection(queries::kAnalysisParameters, {}, {}, QStringLiteral("Name"));
    QVERIFY(sets->Contains(name));
    const auto back = sets->Object<AnalysisParameter>(name)->FragAnalysisParam();
    QCOMPARE(back->Name(), name);
    QCOMPARE(back->ProjectName(), name);
    const CollectionPtr tags = manager.LoadCollection(queries::kSNPLocusTags, {}, {}, QStringLiteral("Name"));
    QCOMPARE(tags->Object<SNPLocusTag>(name)->TagData()->TagText4(), name);
    QVERIFY(store->parameterSet(0, kDefault)); // the tables are all still there
}

void TestSqlStore::namesThatBreakTheScreenAreRefusedOnEveryPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    QTest::newRow("line break") << QStringLiteral("Spoof\nDefaultFragmentAnalysisParameters") << "(U+000A)";
    QTest::newRow("escape sequence") << QStringLiteral("\x1b[31mRed") << "(U+001B)";
    QTest::newRow("NUL") << QString::fromUtf16(u"a\0b", 3) << "(U+0000)";
    QTest::newRow("line separator") << QStringLiteral("one\u2028two") << "(U+2028)";
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << "not valid Unicode";
    QTest::newRow("noncharacter") << QStringLiteral("x\uFFFE") << "not valid Unicode";
    QTest::newRow("zero-width space") << QStringLiteral("Default\u200BFragmentAnalysisParameters") << "(U+200B)";
    QTest::newRow("direction override") << QStringLiteral("\u202Esretemarap") << "(U+202E)";
    QTest::newRow("no-break space") << QStringLiteral("Default\u00A0Set") << "(U+00A0)";
    QTest::newRow("Cyrillic look-alike") << QStringLiteral("D\u0435faultFragmentAnalysisParameters") << "Cyrillic";
}

void TestSqlStore::namesThatBreakTheScreenAreRefusedOnEveryPath()
{
    QFETCH(QString, name);
    QFETCH(QString, says);
    const SqlStorePtr store = m_where->open();
    const auto counts = [&] {
        return QList<qsizetype>{store->parameterSets(true).size(), store->snpLocusTags().size(),
                                store->sizeStandards().size(),     store->projects().size(),
                                store->strLocusTags().size(),      store->mobilityCalibrations().size()};
    };
    const QList<qsizetype> before = counts();
    const auto refused = [&](const char *path, auto &&write) {
        const Error e = errorOf(write);
        QVERIFY2(e.number() == kStoreInvalidObject && e.description().contains(says),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(path), e.description())));
    };
    refused("set", [&] {
        auto set = richSet(*store, name);
        store->commit(*set);
    });
    refused("SNP tag", [&] {
        SNPLocusTag tag;
        tag.setTagData(SNPLocusTagSettingsPtr::create());
        tag.setName(name);
        store->commit(tag);
    });
    refused("size standard", [&] {
        SizeStandardSettings standard;
        standard.setName(name);
        store->addSizeStandard(standard);
    });
    refused("project", [&] { store->addProject(name); });
    refused("STR tag", [&] {
        STRLocusTag tag;
        tag.setName(name);
        store->addStrLocusTag(tag);
    });
    refused("dye mobility calibration", [&] {
        MobilityCalibrationSettings calibration;
        calibration.setName(name);
        store->addMobilityCalibration(calibration);
    });
    // Renaming a stored tag is a write like any other.
    refused("renamed SNP tag", [&] {
        const SNPLocusTagPtr tag = store->snpLocusTags().first();
        tag->setName(name);
        store->commit(*tag);
    });
    for (const char *list : {"sets", "snpLocusTags"}) {
        QJsonObject file = exportStore(*store, {kDefault}).object();
        QJsonArray items = file.value(QLatin1String(list)).toArray();
        QJsonObject first = items.at(0).toObject();
        first[QStringLiteral("name")] = name;
        items[0] = first;
        file[QLatin1String(list)] = items;
        const Error e = errorOf([&] { importStore(*store, QJsonDocument(file), QStringLiteral("names.json")); });
        QCOMPARE(e.number(), qint32(kStoreImportInvalid));
        QVERIFY2(e.description().contains(QStringLiteral("%1[0].name").arg(QLatin1String(list))) &&
                     e.description().contains(says),
                 qPrintable(e.description()));
    }
    QCOMPARE(counts(), before);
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

void TestSqlStore::readOnlySetIsNeverOverwritten()
{
    const SqlStorePtr store = m_where->open();
    const auto stored = retrieved(store, kDefault);
    QVERIFY(stored && stored->isReadOnly());
    const QString before = describe(*stored);

    for (const QString &name : {kDefault, QStringLiteral("defaultfragmentanalysisparameters  ")}) {
        auto edited = editedCopy(store, name, 99);
        const Error e = errorOf([&] { edited->Commit(); });
        QCOMPARE(e.number(), qint32(kStoreReadOnly));
        QVERIFY2(e.description().contains(kDefault) && e.description().contains(QLatin1String("new name")),
                 qPrintable(e.description()));
        QCOMPARE(edited->ID(), 0);
    }
    QCOMPARE(describe(*retrieved(store->openAnother(), kDefault)), before);
}

void TestSqlStore::changeByAnotherSessionIsRefused_data()
{
    QTest::addColumn<QString>("howBRead");
    QTest::newRow("Retrieve") << "retrieve";
    QTest::newRow("settings of a listed set") << "list";
    QTest::newRow("LoadObject") << "load object";
}

void TestSqlStore::changeByAnotherSessionIsRefused()
{
    QFETCH(QString, howBRead);
    const SqlStorePtr a = m_where->open();
    const SqlStorePtr b = a->openAnother();
    editedCopy(a, QStringLiteral("Shared"), 1)->Commit();

    auto readByB = [&] {
        if (howBRead == QLatin1String("retrieve")) {
            QVERIFY(retrieved(b, QStringLiteral("Shared")));
        } else if (howBRead == QLatin1String("list")) {
            SqlObjectManager manager(b);
            const auto sets =
                manager.LoadCollection(queries::kAnalysisParametersNotHidden, {}, {}, QStringLiteral("Name"));
            QVERIFY(sets->Object<AnalysisParameter>(QStringLiteral("Shared"))->FragAnalysisParam());
        } else {
            SqlObjectManager manager(b);
            QVERIFY(manager.LoadObject(QStringLiteral("AnalysisParameter"), QStringLiteral("Name"),
                                       QStringLiteral("Shared")));
        }
    };
    readByB();
    editedCopy(a, QStringLiteral("Shared"), 2)->Commit(); // a saves first
    editedCopy(a, QStringLiteral("Shared"), 3)->Commit(); // and again: its own writes count as seen

    auto late = editedCopy(b, QStringLiteral("Shared"), 4);
    const Error e = errorOf([&] { late->Commit(); });
    QCOMPARE(e.number(), qint32(kStoreConflict));
    QVERIFY2(e.description().contains(QLatin1String("\"Shared\"")), qPrintable(e.description()));
    QCOMPARE(retrieved(m_where->open(), QStringLiteral("Shared"))->SlopeThreshold(), 3.0f);

    // Having read the newer set, b may save over it.
    readByB();
    editedCopy(b, QStringLiteral("Shared"), 5)->Commit();
    QCOMPARE(retrieved(a, QStringLiteral("Shared"))->SlopeThreshold(), 5.0f);
}

void TestSqlStore::setCreatedElsewhereIsRefused()
{
    const SqlStorePtr a = m_where->open();
    const SqlStorePtr b = a->openAnother();
    b->parameterSets(true); // names only: b has not seen the set that a is about to create
    editedCopy(a, QStringLiteral("Fresh"), 1)->Commit();
    b->parameterSets(true); // listing names shows nothing of the settings, so it is no licence either
    auto mine = editedCopy(b, QStringLiteral("fresh"), 2);
    const Error e = errorOf([&] { mine->Commit(); });
    QCOMPARE(e.number(), qint32(kStoreConflict));
    QVERIFY2(e.description().contains(QLatin1String("\"Fresh\"")), qPrintable(e.description()));
    QCOMPARE(retrieved(a, QStringLiteral("Fresh"))->SlopeThreshold(), 1.0f);
}

void TestSqlStore::failedCommitLeavesNoTrace_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("overStoredSet");
    for (const char *fault : {"SNP tag", "STR tag", "entry size standard", "mobility reference", "not a number"}) {
        QTest::addRow("%s, new set", fault) << QString::fromLatin1(fault) << false;
        QTest::addRow("%s, stored set", fault) << QString::fromLatin1(fault) << true;
    }
}

void TestSqlStore::failedCommitLeavesNoTrace()
{
    QFETCH(QString, fault);
    QFETCH(bool, overStoredSet);
    const SqlStorePtr store = m_where->open();
    const QString name = QStringLiteral("Fragile");
    QString before;
    if (overStoredSet) {
        auto good = editedCopy(store, name, 1);
        good->Commit();
        before = describe(*retrieved(store, name));
    }
    const qsizetype sets = store->parameterSets(true).size();

    // Everything is written before the faulty reference is met, so only the transaction can undo it.
    auto bad = editedCopy(store, name, 2);
    const QString missing = QStringLiteral("Not stored anywhere");
    if (fault == QLatin1String("SNP tag")) {
        auto tag = SNPLocusTagSettingsPtr::create();
        tag->setID(987654);
        tag->setName(missing);
        bad->SNPLocusTagsOf(1)->Add(tag);
    } else if (fault == QLatin1String("STR tag")) {
        auto tag = STRLocusTagPtr::create();
        tag->setName(missing);
        bad->STRLocusTagsOf(1)->Add(tag);
    } else if (fault == QLatin1String("entry size standard")) {
        auto standard = SizeStandardSettingsPtr::create();
        standard->setName(missing);
        auto entry = SizeCalibrationPtr::create();
        entry->setSizeStandard(standard);
        bad->setSizeCalibration(1, entry);
    } else if (fault == QLatin1String("mobility reference")) {
        auto reference = SizeCalibrationPtr::create();
        reference->setKind(0);
        reference->setName(missing);
        bad->setStandardMobilityReference(reference);
    } else {
        // One engine would keep a NaN and the other lose it: neither takes it.
        bad->setConfidenceLevel(1, std::numeric_limits<float>::quiet_NaN());
    }
    const Error e = errorOf([&] { bad->Commit(); });
    QCOMPARE(e.number(), qint32(kStoreInvalidObject));
    const QString culprit = fault == QLatin1String("not a number") ? QStringLiteral("ConfidenceLevel(1)") : missing;
    QVERIFY2(e.description().contains(culprit) && e.description().contains(name), qPrintable(e.description()));

    const SqlStorePtr fresh = m_where->open();
    QCOMPARE(fresh->parameterSets(true).size(), sets);
    if (overStoredSet)
        QCOMPARE(describe(*retrieved(fresh, name)), before);
    else
        QVERIFY(!retrieved(fresh, name));
    QCOMPARE(bad->ID(), 0);
    // The session is not confused by the failure: the next good commit goes through.
    editedCopy(store, name, 3)->Commit();
}

void TestSqlStore::retrieveFindsNamesAsCollectionsCompareThem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("storedName");
    const QString ref = QStringLiteral("Dye Set A Reference");
    QTest::newRow("reference, exact") << "reference" << ref << 0 << ref;
    QTest::newRow("reference, other case") << "reference" << ref.toUpper() << 0 << ref;
    QTest::newRow("reference, trailing blanks") << "reference" << ref + QStringLiteral("   ") << 0 << ref;
    QTest::newRow("reference, prefix only") << "reference" << QStringLiteral("Dye Set A") << 1 << QString();
    QTest::newRow("reference, empty") << "reference" << QString() << 1 << QString();
    QTest::newRow("size-calling entry") << "entry" << ref << 1 << QString();
    QTest::newRow("set, other case") << "set" << kDefault.toLower() << 0 << kDefault;
    QTest::newRow("set, missing") << "set" << QStringLiteral("No such set") << 1 << QString();
}

void TestSqlStore::retrieveFindsNamesAsCollectionsCompareThem()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, storedName);
    const SqlStorePtr store = m_where->open();
    if (kind == QLatin1String("set")) {
        FragAnalysisParam s;
        s.setName(name);
        s.setStore(store);
        QCOMPARE(s.Retrieve(), status);
        if (status == 0)
            QCOMPARE(s.Name(), storedName);
        return;
    }
    SizeCalibration c;
    c.setKind(kind == QLatin1String("reference") ? 0 : 1);
    c.setName(name);
    c.setStore(store);
    QCOMPARE(c.Retrieve(), status);
    if (status == 0) {
        QCOMPARE(c.Name(), storedName);
        QCOMPARE(c.EnumTypeID(), 1);
        QVERIFY(c.ID() > 0);
    }
}

void TestSqlStore::snpTagsAreInsertedUpdatedAndKeptUnique()
{
    const SqlStorePtr store = m_where->open();
    SqlObjectManager manager(store);
    const auto tag = objectFrom<SNPLocusTag>(toVariant(manager.NewObject(QStringLiteral("SNPLocusTag"))));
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
        const auto clash = objectFrom<SNPLocusTag>(toVariant(manager.NewObject(QStringLiteral("SNPLocusTag"))));
        clash->setName(taken);
        const Error e = errorOf([&] { clash->Commit(); });
        QCOMPARE(e.number(), qint32(kStoreDuplicateName));
        QVERIFY2(e.description().contains(taken), qPrintable(e.description()));
        QCOMPARE(clash->ID(), 0);
    }
    tag->setName(QStringLiteral("rs1490413"));
    QCOMPARE(errorOf([&] { tag->Commit(); }).number(), qint32(kStoreDuplicateName));

    tag->setName(QStringLiteral("rs-gone"));
    tag->TagData()->setID(987654);
    QCOMPARE(errorOf([&] { tag->Commit(); }).number(), qint32(kStoreNotFound));
    tag->setName(QStringLiteral("  "));
    QCOMPARE(errorOf([&] { tag->Commit(); }).number(), qint32(kStoreInvalidObject));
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
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Error e = errorOf([&] { doomed->FragAnalysisParam(); });
        QCOMPARE(e.number(), qint32(kStoreNotFound));
        QVERIFY2(e.description().contains(doomed->Name()), qPrintable(e.description()));
    }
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
void TestSqlStore::firstVersionStoreLearnsWhoChangesSets()
{
    // A store made before writers were recorded: its sets say nothing of who wrote them, and once
    // opened by this version each commit records its workstation.
    m_where->open();
    m_where->executeRaw(QStringLiteral("ALTER TABLE parameter_sets DROP COLUMN modified_by"));
    m_where->executeRaw(QStringLiteral("DELETE FROM schema_migrations WHERE version = 2"));
    const SqlStorePtr mine = m_where->open();
    QCOMPARE(mine->schemaVersion(), 2);
    const SqlStorePtr theirs = mine->openAnother();
    const QString name = QStringLiteral("SNP Identity Panel");
    const FragAnalysisParamPtr edited = mine->parameterSet(0, name)->FragAnalysisParam();
    theirs->parameterSet(0, name)->FragAnalysisParam()->Commit();
    QString said;
    try {
        edited->Commit();
    } catch (const Error &e) {
        said = e.description();
    }
    QVERIFY2(said.contains(QStringLiteral("\"%1\" was changed by ").arg(name)), qPrintable(said));
    QVERIFY2(said.contains(QSysInfo::machineHostName()), qPrintable(said));
}

#include "test_sql_store.moc"
