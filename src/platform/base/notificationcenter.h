#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace qh {

struct Notification
{
    QString name;
    QPointer<QObject> sender;
    QVariantMap userInfo;
};

// Names of the application events posted on the default centre.
namespace AppEvent {
inline const QString DidBecomeActive = QStringLiteral("qh.app.didBecomeActive");
inline const QString WillResignActive = QStringLiteral("qh.app.willResignActive");
inline const QString DidEnterBackground = QStringLiteral("qh.app.didEnterBackground");
inline const QString WillEnterForeground = QStringLiteral("qh.app.willEnterForeground");
inline const QString MemoryWarning = QStringLiteral("qh.app.memoryWarning");
} // namespace AppEvent

// In-app notifications by name. Observers are tied to an owner object and
// end with it; delivery is synchronous, in the order observers were added.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter *defaultCenter();

    // `sender` set: only notifications posted by that object reach `handler`.
    void addObserver(QObject *owner, const QString &name, Handler handler, QObject *sender = nullptr);
    void removeObserver(QObject *owner);                      // every name
    void removeObserver(QObject *owner, const QString &name); // one name

    void post(const QString &name, QObject *sender = nullptr, const QVariantMap &userInfo = {});

Q_SIGNALS:
    void posted(const qh::Notification &notification);

private:
    NotificationCenter() = default;
    struct Entry
    {
        QPointer<QObject> owner;
        QString name;
        QMetaObject::Connection connection;
    };
    QList<Entry> m_entries;
};

} // namespace qh
