#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace qh {

// What the app starts at a service that runs there until the app stops it
// (a broadcast). Each is recorded in the profile before the request that
// starts it goes, and kept until it is stopped or known never to have
// started, so one the app could not stop in its run (the app quit while the
// start was unanswered, or while it ran) is stopped at the next start by
// the stopper of its kind.
//
// The record is written whole or not at all (a failed write keeps the
// stored one); a write the disk refuses is reported as every write of the
// profile is, and the record stays known for the rest of the run.
//
// What an earlier run left is handed to its stopper one record at a time,
// in the order they were started: a stopper may ask the user, and reads
// what the other records hold (records()) to leave that alone.
class RunningAtService : public QObject
{
    Q_OBJECT
public:
    static RunningAtService *instance();
    // The profile's file the records are kept in.
    [[nodiscard]] static QString storeFile();

    struct Record
    {
        QString id;
        QString kind;
        // Started after every record with a lower one.
        qint64 order = 0;
        // What the stopper needs to find and stop it: known at the start
        // (who started it, with what, when), and what the service answered.
        QVariantMap fields;
    };

    // Recorded and stored before the request that starts it goes; its id.
    QString add(const QString &kind, const QVariantMap &fields);
    // Adds what became known (the id the service gave it).
    void update(const QString &id, const QVariantMap &fields);
    // Stopped, or known never to have started.
    void remove(const QString &id);
    // (Read from the profile chosen now.)
    [[nodiscard]] std::optional<Record> record(const QString &id);
    [[nodiscard]] QList<Record> records();

    // How a record of `kind` that an earlier run left is stopped. `done`
    // takes true once it is stopped or was never there (the record goes),
    // false to keep it for a later start.
    using Done = std::function<void(bool settled)>;
    using Stopper = std::function<void(const Record &record, Done done)>;
    void setStopper(const QString &kind, Stopper stopper);

    // At the start: every record an earlier run left goes to the stopper of
    // its kind (one without a stopper is kept), the next once the one before
    // is done. Records started in this run are never handed over.
    void stopLeftovers();
    // Whether `id` was left by an earlier run (and is still recorded).
    [[nodiscard]] bool isLeftover(const QString &id);

Q_SIGNALS:
    // A record of an earlier run was settled by its stopper (true: it went)
    // or kept (false).
    void leftoverDone(const QString &id, bool settled);

private:
    RunningAtService() = default;
    void load();
    void store();
    void handNext();

    QString m_path; // the profile's file the records were read from
    QHash<QString, Record> m_records;
    QHash<QString, Stopper> m_stoppers;
    // Read from the profile: what an earlier run left.
    QSet<QString> m_leftovers;
    // Leftovers waiting for their turn, and the one with its stopper now.
    QList<QString> m_queue;
    QString m_stopping;
};

} // namespace qh
