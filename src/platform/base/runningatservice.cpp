/*
 * Keeps a lasting table of what the app started at a service, keyed by random UUID. It is stored
 * through SecureFile in the profile's data folder as a map of kind, order and fields. Every public
 * call runs load() first, which reads the file only when the profile path has changed. Every
 * record found there is a leftover of an earlier run. stopLeftovers() queues those leftovers by
 * start order, and handNext() gives them one at a time to the stopper of their kind, moving on
 * only after the previous stopper's done callback has run.
 */
#include "runningatservice.h"

#include "logging.h"
#include "profile.h"
#include "profilewrites.h"
#include "securefile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace qh {

namespace {

const QString kFileName = QStringLiteral("running.dat");
const QString kKindKey = QStringLiteral("kind");
const QString kFieldsKey = QStringLiteral("fields");
const QString kOrderKey = QStringLiteral("order");

} // namespace

QString RunningAtService::storeFile()
{
    return Profile::dataDir() + QLatin1Char('/') + kFileName;
}

RunningAtService *RunningAtService::instance()
{
    // A QPointer, so once the instance is deleted along with the application, the next call makes
    // a new one.
    static QPointer<RunningAtService> service;
    if (!service) {
        service = new RunningAtService;
        // Parented only when an application exists; one made earlier has no parent.
        if (QCoreApplication *app = QCoreApplication::instance())
            service->setParent(app);
    }
    return service;
}

void RunningAtService::load()
{
    // The profile is chosen once per run; a test's next profile reads its own.
    const QString path = storeFile();
    // The same path keeps the table in memory, including records of this run that failed to store.
    if (path == m_path)
        return;
    m_path = path;
    m_records.clear();
    m_leftovers.clear();
    m_queue.clear();
    // A stopper still running for the old profile is forgotten; its later done call no longer
    // matches m_stopping and is ignored.
    m_stopping.clear();
    bool ok = false;
    const QVariantMap stored = SecureFile::readMap(path, &ok);
    // An unreadable store starts the table empty.
    if (!ok)
        qCWarning(lcApp).noquote() << "what the app started at a service could not be read from" << path;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        const QString kind = entry.value(kKindKey).toString();
        // Entries without a kind are dropped and disappear from the file at the next store().
        if (kind.isEmpty())
            continue;
        m_records.insert(it.key(), {it.key(), kind, entry.value(kOrderKey).toLongLong(), entry.value(kFieldsKey).toMap()});
        // Ids made by add() in this run never enter this set, so they are never handed to a
        // stopper.
        m_leftovers.insert(it.key());
    }
}

void RunningAtService::store()
{
    QVariantMap map;
    // The whole table is rewritten on each change.
    for (const Record &record : std::as_const(m_records))
        map.insert(record.id,
                   QVariantMap{{kKindKey, record.kind}, {kOrderKey, record.order}, {kFieldsKey, record.fields}});
    int error = 0;
    // The in-memory table is not rolled back, so the record stays known for the rest of the run.
    if (!SecureFile::writeMap(m_path, map, &error)) {
        qCWarning(lcApp).noquote() << "what the app started at a service could not be stored:"
                                   << Profile::describeWriteError(error);
        ProfileWrites::report(m_path, error);
    }
}

QString RunningAtService::add(const QString &kind, const QVariantMap &fields)
{
    load();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    qint64 order = 0;
    // The new order is one above the highest present: orders 3 and 7 give 8, and an empty table
    // gives 1.
    for (const Record &record : std::as_const(m_records))
        order = qMax(order, record.order);
    m_records.insert(id, {id, kind, order + 1, fields});
    store();
    return id;
}

void RunningAtService::update(const QString &id, const QVariantMap &fields)
{
    load();
    auto it = m_records.find(id);
    if (it == m_records.end())
        return;
    // Merged key by key: given keys overwrite, others stay. An unknown id stores nothing.
    for (auto field = fields.cbegin(); field != fields.cend(); ++field)
        it->fields.insert(field.key(), field.value());
    store();
}

void RunningAtService::remove(const QString &id)
{
    load();
    // Nothing is written when the id was not there.
    if (m_records.remove(id) > 0)
        store();
}

std::optional<RunningAtService::Record> RunningAtService::record(const QString &id)
{
    load();
    const auto it = m_records.constFind(id);
    if (it == m_records.cend())
        return std::nullopt;
    return *it;
}

QList<RunningAtService::Record> RunningAtService::records()
{
    load();
    return m_records.values();
}

void RunningAtService::setStopper(const QString &kind, Stopper stopper)
{
    m_stoppers.insert(kind, std::move(stopper));
}

bool RunningAtService::isLeftover(const QString &id)
{
    load();
    // Both sets are checked, because a settled leftover leaves m_records but stays in m_leftovers.
    return m_leftovers.contains(id) && m_records.contains(id);
}

void RunningAtService::stopLeftovers()
{
    load();
    QList<Record> left;
    for (const Record &record : std::as_const(m_records)) {
        // The one now with its stopper and the ones already queued are skipped, so calling this
        // twice queues nothing twice.
        if (m_leftovers.contains(record.id) && record.id != m_stopping && !m_queue.contains(record.id))
            left.append(record);
    }
    // Ties in order fall back to the id. Orders 2, 1, 2 with ids "b", "c", "a" give "c", then "a",
    // then "b".
    std::sort(left.begin(), left.end(), [](const Record &a, const Record &b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    for (const Record &record : std::as_const(left))
        m_queue.append(record.id);
    // While a stopper runs, the queue moves on from its done callback instead.
    if (m_stopping.isEmpty())
        handNext();
}

void RunningAtService::handNext()
{
    // One at a time: a stopper may ask the user, and what one stops (or
    // leaves alone) is known before the next looks at what is on air.
    while (!m_queue.isEmpty()) {
        const QString id = m_queue.takeFirst();
        const auto it = m_records.constFind(id);
        // A record removed since it was queued is skipped.
        if (it == m_records.cend())
            continue;
        const Stopper stopper = m_stoppers.value(it->kind);
        if (!stopper) {
            // Its record stays stored and stays a leftover; only a later stopLeftovers() queues it
            // again.
            qCWarning(lcApp).noquote() << "nothing stops what an earlier run started:" << it->kind;
            continue;
        }
        qCInfo(lcApp).noquote() << "stopping what an earlier run started and left running:" << it->kind;
        m_stopping = id;
        QPointer<RunningAtService> self(this);
        // A copy, since the stopper may change m_records through add, update or remove while it
        // holds it.
        const Record record = *it;
        stopper(record, [self, id](bool settled) {
            // A second call of done, or one after a profile switch, finds m_stopping changed and
            // does nothing.
            if (!self || self->m_stopping != id)
                return;
            self->m_stopping.clear();
            // remove() loads and stores as any removal does.
            if (settled)
                self->remove(id);
            Q_EMIT self->leftoverDone(id, settled);
            // The next once this stopper's own call has returned.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    // Queued, so a stopper that calls done at once does not recurse into
                    // handNext() from inside its own call. The m_stopping check covers a
                    // stopLeftovers() that already handed one on meanwhile.
                    if (self && self->m_stopping.isEmpty())
                        self->handNext();
                },
                Qt::QueuedConnection);
        });
        // Only one record is handed over per call.
        return;
    }
}

} // namespace qh
