/*
 * Keeps one process-wide start-up data manager. It asks the content service for the init reply and
 * keeps the live-broadcast permission found under data → perm → lvb. It also builds the start-live
 * topic buttons: each button stores its title's index plus kTagBase in a "tag" property, and a
 * click maps that tag back to the index for the tag block.
 */
#include "qsnappinitdata.h"

#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/views/screenmetrics.h"

#include <QPointer>
#include <QPushButton>

QSNAppInitData *QSNAppInitData::initDataManager()
{
    // Created once on first use and never deleted; it has no parent.
    static QSNAppInitData *manager = new QSNAppInitData;
    return manager;
}

QSNAppInitData::QSNAppInitData()
    : _model(new QSNTXDataModel(this))
{
}

void QSNAppInitData::requestInitDataSuccessBlock(Block success, Block fail, Block withoutPermission)
{
    // The success path is guarded because the reply can outlive the manager. The failure path
    // never touches the manager, so it needs no guard.
    QPointer<QSNAppInitData> self(this);
    _model->GET(
        qh::AppConfig::instance().contentUrl(QStringLiteral("App&a=init")), {},
        [self, success, withoutPermission](const QVariant &reply) {
            if (!self)
                return;
            const QVariant data = reply.toMap().value(QStringLiteral("data"));
            // Whatever TRKModel::isNull rejects, at either level, takes the withoutPermission
            // path, and m_lvb keeps its earlier value.
            const QVariant lvb = TRKModel::isNull(data)
                                     ? QVariant()
                                     : data.toMap().value(QStringLiteral("perm")).toMap().value(QStringLiteral("lvb"));
            if (TRKModel::isNull(lvb)) {
                if (withoutPermission)
                    withoutPermission();
                return;
            }
            self->m_lvb = lvb;
            if (success)
                success();
        },
        [fail](const QString &message) {
            qCInfo(lcApp).noquote() << message;
            if (fail)
                fail();
        });
}

void QSNAppInitData::initLiveTitle(const QStringList &titles, QWidget *view)
{
    if (!view)
        return;
    const qreal w = qh::ScreenMetrics::width();
    // Three columns with 10-pixel gaps. On a 375-wide screen each button is (375 − 50) / 3 ≈ 108.3
    // wide, the columns start at x 10, 128.3 and 246.7, and the rows start at y 60, 104 and 148.
    const qreal buttonWidth = (w - 50) / 3;
    for (int k = 0; k < titles.size(); ++k) {
        const int row = k / 3;
        const int column = k % 3;
        auto *button = new QPushButton(titles.at(k), view);
        button->setGeometry(QRectF((buttonWidth + 10) * column + 10, row * 44 + 60, buttonWidth, 36).toRect());
        QFont font(QStringLiteral("STHeitiSC-Light"));
        // The pixel size must be an integer, so this is 13.
        font.setPixelSize(qRound(12.5));
        button->setFont(font);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; border: 0.5px solid rgb(211,211,211); border-radius: 10px; color: grey; }"
            "QPushButton:checked { color: red; }"));
        button->setProperty("tag", kTagBase + k);
        connect(button, &QPushButton::clicked, this, [this, button] { clickLiveBtn(button); });
        button->show();
    }
}

void QSNAppInitData::clickLiveBtn(QAbstractButton *button)
{
    if (!button || !m_tagButtonBlock)
        return;
    // With kTagBase 23334, a button tagged 23336 reports index 2.
    m_tagButtonBlock(button->property("tag").toLongLong() - kTagBase);
}

void QSNAppInitData::reset()
{
    m_lvb = QVariant();
    m_tagButtonBlock = nullptr;
}
