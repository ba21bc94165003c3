#pragma once

#include "veltrane/contracts/business_objects.h"
#include "veltrane/contracts/error.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace veltrane::host {

class ConnectionPool;
struct ConnectionSpec;
namespace io {
struct Context;
}

struct StoreOptions
{
    // Fill a store that is being created with the default parameter set, size standards,
    // calibrations, references, projects and locus tags. (Grid layouts come with every store.)
    bool seed = true;
    // SQLite: how long a write waits for another program that is writing to the store (an import, say)
    // before it gives up with kStoreBusy naming that program.
    int writeWaitMs = 60000;
};

// The business-object store on Qt Sql: one schema on SQLite (a file, the embedded default) and on
// PostgreSQL (a lab-wide server). Every thread that uses a store gets its own connection.
//
// A store object is also a *session*: it remembers the version of each parameter set it has read or
// written, and refuses to overwrite a set that another session changed (or created) meanwhile.
// Two workstations are two store objects on one database.
class SqlStore : public ObjectStore, public std::enable_shared_from_this<SqlStore>
{
public:
    // location: a SQLite file path (created when missing; its folder too), ":memory:" for a private
    // throwaway store, or postgresql://user[:password]@host[:port]/database[?schema=name].
    // Opening creates or migrates the schema; a store created now is seeded unless options say not.
    // Throws Error (kStoreLocationInvalid, kStoreCannotOpen, kStoreSchemaTooNew).
    static std::shared_ptr<SqlStore> open(const QString &location, const StoreOptions &options = {});
    // A second, independent session on the same database: its own connections and its own record
    // of what it has seen.
    std::shared_ptr<SqlStore> openAnother() const;
    ~SqlStore() override;

    // Where the store lives, as shown to people: the file path, or the URL without its password.
    QString location() const;
    // The SQLite file the store lives in (also when it is read from a copy); empty for a PostgreSQL
    // or an in-memory store.
    QString file() const;
    // Whether opening created the store (a database without our tables, or a new file).
    bool createdOnOpen() const { return m_createdOnOpen; }
    // Whether the store could only be opened for reading (a SQLite file or folder the user cannot
    // write, read from a private copy made on opening): every write then raises kStoreNotWritable.
    bool isReadOnly() const;
    bool isPostgreSQL() const;
    int schemaVersion() const;

    // ---- what business objects ask of their store ----
    // By Name (trailing blanks and letter case do not matter); 0 when found, 1 when not stored.
    qint32 retrieve(FragAnalysisParam &settings) override;
    // The whole set in one transaction, keyed by Name: inserted when new, else written over the
    // stored set, which must be writable (kStoreReadOnly) and unchanged since this session read or
    // wrote it (kStoreConflict); a set this session read that was renamed or deleted since is not
    // stored again under its old name (kStoreConflict). Sets ID, DateCreated (kept on update),
    // DateModified and Attributes (a new set keeps the object's; an update keeps the stored ones).
    // Records the set's revision ("created" or "saved", see set_history.h).
    void commit(FragAnalysisParam &settings) override;
    // Kind 0: the standard mobility reference of that Name; 0 when found, 1 otherwise.
    qint32 retrieve(SizeCalibration &entry) override;
    // Inserts the tag (ID < 1) or updates it by ID; names are unique (kStoreDuplicateName). An update
    // that changes what the tag holds changes every set listing it, and each gets a revision.
    void commit(SNPLocusTag &tag) override;
    // The settings of a set listed by parameterSets(), read when first asked for.
    FragAnalysisParamPtr settingsOf(const AnalysisParameter &set) override;

    // ---- queries, each in the order of the case-folded name, then ID ----
    // Sets with ID, Name and ProjectID; their settings are read on first use.
    QList<AnalysisParameterPtr> parameterSets(bool includeHidden);
    QList<SizeStandardPtr> sizeStandards();
    QList<MobilityCalibrationPtr> mobilityCalibrations();
    QList<SizeCalibrationPtr> mobilityReferences();
    QList<SNPLocusTagPtr> snpLocusTags();
    QList<STRLocusTagPtr> strLocusTags();
    QList<ProjectPtr> projects();
    GridTypePtr gridType(qint32 gridTypeId); // null when not stored
    // The two long lists, handed over one object at a time in the same order.
    void forEachParameterSet(bool includeHidden, const std::function<void(AnalysisParameterPtr &&)> &visit);
    void forEachSnpLocusTag(const std::function<void(SNPLocusTagPtr &&)> &visit);

    // One stored object by ID (id > 0) or by name; null when there is none. A set comes with its
    // settings read.
    AnalysisParameterPtr parameterSet(qint32 id, const QString &name = {});
    SizeStandardPtr sizeStandard(qint32 id, const QString &name = {});
    MobilityCalibrationPtr mobilityCalibration(qint32 id, const QString &name = {});
    SizeCalibrationPtr mobilityReference(qint32 id, const QString &name = {});
    SNPLocusTagPtr snpLocusTag(qint32 id, const QString &name = {});
    STRLocusTagPtr strLocusTag(qint32 id, const QString &name = {});
    ProjectPtr project(qint32 id, const QString &name = {});
    // The stored settings of the set with this ID (kStoreNotFound when it is gone).
    FragAnalysisParamPtr settingsOf(qint32 setId, const QString &nameForMessages = {});

    // ---- definitions the sets refer to (seed data, imports, tests); each answers the new ID ----
    qint32 addProject(const QString &name);
    qint32 addSizeStandard(const SizeStandardSettings &standard);
    qint32 addMobilityCalibration(const MobilityCalibrationSettings &calibration);
    qint32 addMobilityReference(const QString &name, qint32 enumTypeId);
    qint32 addStrLocusTag(const STRLocusTag &tag);

    // ---- for the exchange format and tests: the session's own bookkeeping ----
    // The version of the named set this session last read or wrote, if any.
    std::optional<qint32> seenVersion(const QString &setName) const;
    void noteVersion(const QString &setName, qint32 version);
    // The same for many sets at once, by their name keys (nameKey()).
    void noteVersions(const QList<std::pair<QString, qint32>> &byNameKey);
    // Forgets the set of that name (this session renamed or deleted it).
    void forgetVersion(const QString &setName);

    // Internal: the calling thread's connection with this store on it.
    io::Context context();
    ConnectionPool &pool() { return *m_pool; }

private:
    SqlStore(std::unique_ptr<ConnectionPool> pool);
    static std::shared_ptr<SqlStore> open(ConnectionSpec spec, const StoreOptions &options);

    std::unique_ptr<ConnectionPool> m_pool;
    int m_schemaVersion = 0;
    bool m_createdOnOpen = false;
    StoreOptions m_options;
    mutable QMutex m_seenMutex;
    QHash<QString, qint32> m_seen; // by nameKey
};

using SqlStorePtr = std::shared_ptr<SqlStore>;

} // namespace veltrane::host
