#pragma once

// The older member views of the circles: an author record, two author
// rows, an author tile, a per-index store and a list. The circle pages
// themselves show QSNDefaultResult rows in QSNAuthorCell instead.

#include "core/trkmodel.h"
#include "platform/views/tableview.h"
#include "platform/views/tableviewcell.h"

#include <QHash>
#include <QPointer>
#include <QSharedPointer>
#include <QVariant>

class QLabel;
class QPushButton;
class QSNCircleModel;

namespace qh {
class ImageView;
}

// An author of a circle.
class QSNCircleResult : public TRKModel
{
    Q_OBJECT
    Q_PROPERTY(QString nickname MEMBER nickname)
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString profile MEMBER profile)
    Q_PROPERTY(QString headimgurl MEMBER headimgurl)
    Q_PROPERTY(QString followed MEMBER followed)
    Q_PROPERTY(QString fanNum MEMBER fanNum)
public:
    using TRKModel::TRKModel;
    QString nickname;
    QString uid;
    QString profile;
    QString headimgurl;
    QString followed; // non-zero: followed
    QString fanNum;   // number of followers
};

// An author row: round avatar, name, profile and a follow button.
class QSNCircleCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    explicit QSNCircleCell(const QString &reuseIdentifier = QStringLiteral("QSNCircleCell"), QWidget *parent = nullptr);
    // Fills the row; the record itself is not kept.
    void setModel(QSNCircleResult *model);
    [[nodiscard]] QSNCircleResult *model() const { return nullptr; }

    qh::ImageView *headerImageView = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *commentLabel = nullptr;
    QPushButton *GZButton = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// An author tile: avatar button, nickname and follower count.
class QSNCircleView : public QWidget
{
    Q_OBJECT
public:
    explicit QSNCircleView(const QRect &frame, QWidget *parent = nullptr);
    void setModel(QSNCircleResult *model);
    [[nodiscard]] QSNCircleResult *model() const { return m_model; }

    QPushButton *headImageBtn = nullptr;
    QLabel *nickNameLabel = nullptr;
    QLabel *gzLabel = nullptr;

private:
    QPointer<QSNCircleResult> m_model;
    quint64 m_ticket = 0;
};

// One object kept per integer index.
class QSNCircleArray : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;
    void setObject(const QVariant &object, qint64 index);
    [[nodiscard]] QVariant getDatasWithIndex(qint64 index) const;

private:
    static QString nameFor(qint64 index);
    QHash<QString, QVariant> m_objects;
};

// A row with a cover and two buttons; it shows no record.
class QSNCircleOtherCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    explicit QSNCircleOtherCell(const QString &reuseIdentifier = QStringLiteral("QSNCircleOtherCell"),
                                QWidget *parent = nullptr);
    void setModel(QSNCircleModel *model) { Q_UNUSED(model) }

    QWidget *cover = nullptr;
    QPushButton *changeBtn = nullptr;
    QPushButton *gzBtn = nullptr;
};

// A list that knows its column.
class QSNCircleTableViewCell : public qh::TableView
{
    Q_OBJECT
public:
    using qh::TableView::TableView;
    [[nodiscard]] qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }

private:
    qint64 m_index = 0;
};
