/*
 * Declares the feed's row widgets: four picture layouts, an activity row and a text-only shape.
 * Each is a QSNTableViewCell subclass that holds its child views as public pointers, and those
 * pointers stay null until the cell builds them. The base class's factory creates the first five
 * under reuse names equal to these default identifiers, and creates no QSNHomeCustomizeCell. Every
 * class returns likeButton from favouriteButton, so the base's favourite reply and the record's
 * favored flag set that button's image. The base supplies the shared helpers for preparing,
 * filling and measuring these rows.
 */
#pragma once

#include "qsntableviewcell.h"

#include <QPointer>

class RowImageButton;
class RowTextView;

namespace qh {
class ImageView;
}

// The feed rows. Each lays itself out in code as its layout file would,
// then is prepared once (awakeFromNib) and refilled for every row.

// Image style 4: one large picture, title and summary.
class QSNHomeDefaultCell : public QSNTableViewCell
{
    Q_OBJECT
public:
    // The default identifier equals kindName(Kind::Default), which is the pool the factory reuses
    // this kind from.
    explicit QSNHomeDefaultCell(const QString &reuseIdentifier = QStringLiteral("QSNHomeDefaultCell"),
                                QWidget *parent = nullptr);
    // The base version only keeps the record, which the favourite toggle and the author's space
    // read later; it ignores the index path.
    void setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath) override;

    qh::ImageView *avatarView = nullptr;
    RowTextView *nicknameLabel = nullptr;
    RowTextView *timeLabel = nullptr;
    qh::ImageView *imageView = nullptr;
    RowTextView *titleLabel = nullptr;
    RowTextView *digestLabel = nullptr;
    // Shows the favourite state: the base swaps its image between icon40_collection and
    // icon40_collection_on.
    RowImageButton *likeButton = nullptr;
    RowTextView *likeNumberLabel = nullptr;
    RowTextView *readNumLabel = nullptr;
    // Has the holder type that addCollectionArea fills: once it is non-null, that method adds no
    // further tap area.
    RowImageButton *collectionButtons = nullptr;

protected:
    void awakeFromNib();
    // Without this override the base returns null, and a favourite reply changes no button.
    [[nodiscard]] RowImageButton *favouriteButton() const override { return likeButton; }
    void resizeEvent(QResizeEvent *event) override;
    void layoutRow();
};

// Image style 3: three pictures under the title, no summary.
class QSNHomeImagesCell : public QSNTableViewCell
{
    Q_OBJECT
public:
    explicit QSNHomeImagesCell(const QString &reuseIdentifier = QStringLiteral("QSNHomeImagesCell"),
                               QWidget *parent = nullptr);
    // Row heights for this kind are computed with an empty summary, whatever the record holds.
    void setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath) override;

    qh::ImageView *avatarView = nullptr;
    RowTextView *nicknameLabel = nullptr;
    RowTextView *timeLabel = nullptr;
    // The row height adds (width − 46) / 3 for this kind, which is 109.67 on a 375-wide row.
    qh::ImageView *imageView1 = nullptr;
    qh::ImageView *imageView2 = nullptr;
    qh::ImageView *imageView3 = nullptr;
    RowTextView *titleLabel = nullptr;
    RowImageButton *likeButton = nullptr;
    RowTextView *likeNumber = nullptr;
    RowTextView *readNumLabel = nullptr;
    RowImageButton *collectionButtons = nullptr;

protected:
    void awakeFromNib();
    [[nodiscard]] RowImageButton *favouriteButton() const override { return likeButton; }
    void resizeEvent(QResizeEvent *event) override;
    void layoutRow();
};

// Image style 1: one picture beside title and summary.
class QSNHomeImageCell : public QSNTableViewCell
{
    Q_OBJECT
public:
    explicit QSNHomeImageCell(const QString &reuseIdentifier = QStringLiteral("QSNHomeImageCell"),
                              QWidget *parent = nullptr);
    // This kind's height is 220, plus 18 only when both title and summary run to three lines at
    // width − 139.
    void setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath) override;
    // The picture drawn into a new bitmap of `size`.
    // Nothing in the app calls it.
    [[nodiscard]] static QImage imageWithImage(const QImage &image, const QSize &size);

    qh::ImageView *avatarView = nullptr;
    RowTextView *nicknameLabel = nullptr;
    RowTextView *timeLabel = nullptr;
    qh::ImageView *imageView = nullptr;
    RowTextView *titleLabel = nullptr;
    RowTextView *descLabel = nullptr;
    RowImageButton *likeButton = nullptr;
    RowTextView *likeNumber = nullptr;
    RowTextView *readNumLabel = nullptr;
    RowImageButton *collectionButtons = nullptr;

protected:
    void awakeFromNib();
    [[nodiscard]] RowImageButton *favouriteButton() const override { return likeButton; }
    void resizeEvent(QResizeEvent *event) override;
    void layoutRow();
};

// Image style 0: text only.
class QSNHomeNoneImageCell : public QSNTableViewCell
{
    Q_OBJECT
public:
    explicit QSNHomeNoneImageCell(const QString &reuseIdentifier = QStringLiteral("QSNHomeNoneImageCell"),
                                  QWidget *parent = nullptr);
    // Height is 220 less the unused title and summary allowances, so it is 112 when both texts are
    // empty.
    void setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath) override;

    qh::ImageView *avatarView = nullptr;
    RowTextView *nicknameLabel = nullptr;
    RowTextView *timeLabel = nullptr;
    RowTextView *titleLabel = nullptr;
    RowTextView *descLabel = nullptr;
    RowImageButton *likeButton = nullptr;
    RowTextView *likeNumber = nullptr;
    RowTextView *readNumLabel = nullptr;
    RowImageButton *collectionButtons = nullptr;

protected:
    void awakeFromNib();
    void _loadView() { }
    [[nodiscard]] RowImageButton *favouriteButton() const override { return likeButton; }
    void resizeEvent(QResizeEvent *event) override;
    void layoutRow();
};

// An activity ("act"): picture, title, dates and place.
class QSNActivityCell : public QSNTableViewCell
{
    Q_OBJECT
public:
    // The factory pools this kind under QSNActivityCell, the default here, but gives it the
    // restoration identifier QSNHomeActivityCell.
    explicit QSNActivityCell(const QString &reuseIdentifier = QStringLiteral("QSNActivityCell"),
                             QWidget *parent = nullptr);
    // Heights for this kind ignore the texts: 16:9 of width − 26 plus 171, which is 367.31 at
    // width 375.
    void setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath) override;

    qh::ImageView *avatarView = nullptr;
    RowTextView *nicknameLabel = nullptr;
    RowTextView *timeLabel = nullptr;
    qh::ImageView *contentImageView = nullptr;
    RowTextView *titleLabel = nullptr;
    RowTextView *hdTimeLabel = nullptr;
    RowTextView *hdAddressLabel = nullptr;
    RowTextView *activityLabel = nullptr;
    RowImageButton *likeButton = nullptr;
    RowTextView *readNumLabel = nullptr;
    RowImageButton *collectionButton = nullptr;

protected:
    void awakeFromNib();
    [[nodiscard]] RowImageButton *favouriteButton() const override { return likeButton; }
    void resizeEvent(QResizeEvent *event) override;
    void layoutRow();

private:
    bool m_wired = false;
};

// The shape of the text-only row; nothing in the app makes it.
class QSNHomeCustomizeCell : public QSNTableViewCell
{
    Q_OBJECT
public:
    // kindOf yields no kind that maps to this class, so only direct construction makes it.
    explicit QSNHomeCustomizeCell(const QString &reuseIdentifier = QStringLiteral("QSNHomeCustomizeCell"),
                                  QWidget *parent = nullptr);
    void setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath) override;

    qh::ImageView *avatarView = nullptr;
    RowTextView *nicknameLabel = nullptr;
    RowTextView *timeLabel = nullptr;
    RowTextView *titleLabel = nullptr;
    RowTextView *descLabel = nullptr;
    RowTextView *profileLabel = nullptr;
    RowImageButton *likeButton = nullptr;
    RowTextView *likeNumber = nullptr;
    RowTextView *readNumlabel = nullptr;
    RowImageButton *collectionButtons = nullptr;

protected:
    void awakeFromNib();
    [[nodiscard]] RowImageButton *favouriteButton() const override { return likeButton; }
    void resizeEvent(QResizeEvent *event) override;
    void layoutRow();

private:
    bool m_wired = false;
};
