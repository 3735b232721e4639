#pragma once

#include "core/trkmodel.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QWidget;

// The request model of the start-up data; adds nothing to the base model.
class QSNTXDataModel : public TRKModel
{
    Q_OBJECT
public:
    using TRKModel::TRKModel;
};

// The start-up data of the content service ("App&a=init"), of which the
// app keeps the current user's live-broadcast permission, and the topic
// buttons of the start-live page.
class QSNAppInitData : public QObject
{
    Q_OBJECT
public:
    using Block = std::function<void()>;
    using TagButtonBlock = std::function<void(qint64 index)>;

    static constexpr int kTagBase = 23334;

    static QSNAppInitData *initDataManager();

    // Asks "App&a=init". Success: when the reply carries "data" → "perm" →
    // "lvb", keeps it and runs `success`; otherwise `withoutPermission`
    // runs, for a caller that waits on the reply whatever it holds. A
    // failure runs `fail`. Empty blocks are skipped.
    void requestInitDataSuccessBlock(Block success, Block fail, Block withoutPermission = {});

    // The live-broadcast permission as the reply gave it; invalid (none)
    // until a reply carried it.
    [[nodiscard]] QVariant lvb() const { return m_lvb; }

    // Lays out one button per title in rows of three inside `view`.
    void initLiveTitle(const QStringList &titles, QWidget *view);
    void setTagButtonBlock(TagButtonBlock block) { m_tagButtonBlock = std::move(block); }
    [[nodiscard]] TagButtonBlock tagButtonBlock() const { return m_tagButtonBlock; }
    void clickLiveBtn(QAbstractButton *button);

    // Tests: back to the launch state.
    void reset();

private:
    QSNAppInitData();
    QSNTXDataModel *_model = nullptr;
    QVariant m_lvb;
    TagButtonBlock m_tagButtonBlock;
};
