#pragma once

#include "core/trkmodel.h"

#include <QList>
#include <QSizeF>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

// One row of the user-centre menu that the content service supplies for the
// logged-in user ("Myspace&a=lists").
class QSMyListResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QUrl flag READ flag WRITE setFlag)
    Q_PROPERTY(QUrl icon READ icon WRITE setIcon)
    Q_PROPERTY(QString icon_2x READ icon_2x WRITE setIcon_2x)
    Q_PROPERTY(QString icon_3x READ icon_3x WRITE setIcon_3x)
    Q_PROPERTY(qint64 jsbridge READ jsbridge WRITE setJsbridge)
    Q_PROPERTY(qint64 navtivepay READ navtivepay WRITE setNavtivepay)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
public:
    using TRKModel::TRKModel;

    [[nodiscard]] QUrl flag() const { return m_flag; }
    void setFlag(const QUrl &v) { m_flag = v; }
    [[nodiscard]] QUrl icon() const { return m_icon; }
    void setIcon(const QUrl &v) { m_icon = v; }
    [[nodiscard]] QString icon_2x() const { return m_icon_2x; }
    void setIcon_2x(const QString &v) { m_icon_2x = v; }
    [[nodiscard]] QString icon_3x() const { return m_icon_3x; }
    void setIcon_3x(const QString &v) { m_icon_3x = v; }
    [[nodiscard]] qint64 jsbridge() const { return m_jsbridge; }
    void setJsbridge(qint64 v) { m_jsbridge = v; }
    [[nodiscard]] qint64 navtivepay() const { return m_navtivepay; }
    void setNavtivepay(qint64 v) { m_navtivepay = v; }
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    [[nodiscard]] QUrl url() const { return m_url; }
    void setUrl(const QUrl &v) { m_url = v; }

    // The icon address for a screen of `size` points: "icon" on 320 x 480,
    // "icon_3x" on 414 x 736 and wider, "icon_2x" on every other size.
    [[nodiscard]] QUrl iconForScreen(const QSizeF &size) const;

private:
    QUrl m_flag;
    QUrl m_icon;
    QString m_icon_2x;
    QString m_icon_3x;
    qint64 m_jsbridge = 0;
    qint64 m_navtivepay = 0;
    QString m_title;
    QUrl m_url;
};

using QSMyListResultPtr = QSharedPointer<QSMyListResult>;
Q_DECLARE_METATYPE(QSMyListResultPtr)

// The user-centre menu: the fixed sections (by login state and live
// permission) and the remote rows of the last menu reply.
class QSNMyListModel : public TRKModel
{
    Q_OBJECT
public:
    static QSNMyListModel *shareManager();
    explicit QSNMyListModel(QObject *parent = nullptr);

    [[nodiscard]] QList<QSMyListResultPtr> datas() const { return m_datas; }
    void setDatas(const QList<QSMyListResultPtr> &datas) { m_datas = datas; }
    void removeAllObjects() { m_datas.clear(); }

    // Appends one row per element, in order; an element that is not a
    // dictionary still makes a row (empty fields).
    void addResults(const QVariantList &rows);

    // The fixed sections, made afresh each call: texts and the parallel
    // icon names.
    [[nodiscard]] QList<QVariantList> setTextArray() const;
    [[nodiscard]] QList<QVariantList> setIconArray() const;

    // Whether the live section shows: logged in and the start-up data's
    // permission reads 1.
    [[nodiscard]] static bool showsLive();

private:
    QList<QSMyListResultPtr> m_datas;
};
