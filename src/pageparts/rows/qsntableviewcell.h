#pragma once

#include "core/qsndefaultresult.h"
#include "platform/views/tableviewcell.h"
#include "ui/rowkit.h"

#include <QPointer>

#include <functional>

namespace qh {
class ImageView;
class TableView;
} // namespace qh

// The head strip of feed cells built in code.
class QSNCardHeadView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // A new head view, as the layout of its name describes it.
    [[nodiscard]] static QSNCardHeadView *loadView();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Base of every feed cell, and the one place where a list turns a shared
// item record into a cell of the right kind (by "flag" and "imgstyle") and
// gives the row its height. A cell reports follow taps to its list through
// the follow block and sends the favourite request itself, telling the list
// through the favourite block once it succeeded.
class QSNTableViewCell : public qh::TableViewCell
{
    Q_OBJECT
public:
    // Both blocks receive the row and the record the cell showed when it was
    // tapped: a reply may arrive after the cell was handed another row.
    using IndexPathBlock = std::function<void(const qh::IndexPath &indexPath, const QSNDefaultResultPtr &record)>;

    // The kinds of rows, as the factory and the heights tell them apart.
    enum class Kind {
        Default,     // "doc"/"livenews", style 4: one large picture
        Images,      // style 3: three pictures
        Image,       // style 1: one picture beside the text
        NoneImage,   // style 0: text only
        Activity,    // "act"
        Style5,      // height only, no cell
        Style6,      // height only, no cell
        OtherStyle,  // any other style: height only, no cell
        None,        // any other flag: no cell, height 1.1
    };
    Q_ENUM(Kind)

    // A cell as its layout file makes it (no head view).
    explicit QSNTableViewCell(const QString &reuseIdentifier = {}, QWidget *parent = nullptr);
    // The form for cells built in code: also makes the head view, (0, 0, W, 50).
    QSNTableViewCell(int style, const QString &reuseIdentifier, QWidget *parent = nullptr);
    ~QSNTableViewCell() override;

    // --- Factory and heights ------------------------------------------------
    [[nodiscard]] static Kind kindOf(const QSNDefaultResult *record);
    // The kind's name (restoration identifier of a new cell); empty for
    // kinds without a cell.
    [[nodiscard]] static QString kindName(Kind kind);
    // A cell for the record: one the table hands back under `identifier`
    // as it is, else a cell of the record's kind (pooled under the kind's
    // own name, so a reused cell always fits). Nothing for records without
    // a cell kind.
    [[nodiscard]] static QSNTableViewCell *__initCellWithType(const QSNDefaultResult *record, const QString &identifier,
                                                              qh::TableView *tableView);
    // Row height on the main screen's width, or on `width`. Measured once
    // per record text and width.
    [[nodiscard]] static double cellHeightWithCellType(const QSNDefaultResult *record);
    [[nodiscard]] static double cellHeightWithCellType(const QSNDefaultResult *record, double width);
    // What a feed row counts as until it comes into view and is measured
    // (a one-picture row, the commonest): a reply of thousands of rows
    // measures only those shown.
    static constexpr qreal kEstimatedListRowHeight = 220;
    // The height a list gives the record's row: a record whose kind has no
    // feed cell is not shown, so its row takes no room.
    [[nodiscard]] static double listRowHeight(const QSNDefaultResult *record);
    [[nodiscard]] static double listRowHeight(const QSNDefaultResult *record, double width);
    // U: what a row gives back of its title (42) and summary (66) allowance.
    [[nodiscard]] static double tableViewTitleLabelHeightWithTitle(const QString &title, const QString &subTitle,
                                                                   double width);
    // T: 18 extra points of the one-picture row when both texts are long.
    [[nodiscard]] static double tableViewTitleLabelHeightWithSubTitle(const QString &title, const QString &subTitle,
                                                                      double width);
    // The blocks of the title (21 a line, 42 at most) and the summary (20 a
    // line, 60 at most) that rows lay their labels in; 0 for an empty text.
    [[nodiscard]] static double titleBlockHeight(const QString &title, double width);
    [[nodiscard]] static double summaryBlockHeight(const QString &summary, double width);
    // One text measurement through the current measure, kept for the run.
    [[nodiscard]] static double measured(const QString &text, double width, double maxHeight, double points);
    static void clearHeightCache();
    [[nodiscard]] static int heightCacheSize();

    // --- What the cells share ------------------------------------------------
    virtual void setCellData(const QSNDefaultResultPtr &result, const qh::IndexPath &indexPath);
    [[nodiscard]] QSNDefaultResultPtr result() const { return m_result; }

    // The row this cell shows, as setCellData gave it (hides the table's own
    // reading, which is empty while the cell is being filled).
    [[nodiscard]] qh::IndexPath indexPath() const { return m_cellIndexPath; }
    void setIndexPath(const qh::IndexPath &indexPath) { m_cellIndexPath = indexPath; }

    [[nodiscard]] bool isHiddenFollowButton() const { return m_isHiddenFollowButton; }
    void setIsHiddenFollowButton(bool hidden) { m_isHiddenFollowButton = hidden; }
    [[nodiscard]] RowImageButton *followButton() const { return m_followButton; }
    void setFollowButton(RowImageButton *button) { m_followButton = button; }
    void setFollwButtonBlock(IndexPathBlock block) { m_follwButtonBlock = std::move(block); }
    [[nodiscard]] const IndexPathBlock &follwButtonBlock() const { return m_follwButtonBlock; }
    void setCollectionButtonBlock(IndexPathBlock block) { m_collectionButtonBlock = std::move(block); }
    [[nodiscard]] const IndexPathBlock &collectionButtonBlock() const { return m_collectionButtonBlock; }
    // The page showing the list; the login gate is presented from it.
    void setViewController(QObject *page) { m_viewController = page; }
    [[nodiscard]] QObject *viewController() const { return m_viewController; }
    [[nodiscard]] QSNCardHeadView *headView() const { return m_headView; }
    void setHeadView(QSNCardHeadView *view) { m_headView = view; }
    [[nodiscard]] QString restorationIdentifier() const { return m_restorationIdentifier; }
    void setRestorationIdentifier(const QString &identifier) { m_restorationIdentifier = identifier; }

    // Title colour: grey 132 for documents in the read marks, else grey 51.
    [[nodiscard]] static QColor titleColor(const QString &docid);
    static void imageViewCircle(qh::ImageView *imageView);
    static void setButtonEdge(RowImageButton *button);
    static void setCollectionButton(RowImageButton *button, bool isCollection);
    static void fillSpaceWithContent(RowTextView *label);
    void setCellTitleText(const QString &text);

    // Opens the author's space (nothing when isHiddenFollowButton).
    void __showUserZone();
    void __followButtonEvents();
    // The follow button's tap: hands the row to the list.
    void addFollowButtonEvents();
    // The favourite toggle behind the login gate.
    virtual void __collction();

protected:
    // The button that shows the favourite state (none in some cells).
    [[nodiscard]] virtual RowImageButton *favouriteButton() const { return nullptr; }
    // The two invisible tap areas: over the author, and at the bottom right.
    void addSpaceButton();
    void addCollectionArea(qreal cellHeight, RowImageButton **holder = nullptr);
    // Common filling of the author strip.
    void fillAuthor(qh::ImageView *avatar, RowTextView *nickname, RowTextView *time, const QSNDefaultResult &record);
    static void fillFollowButton(RowImageButton *button, bool followed);
    // What every feed row does once made: round avatar, inset star, and the
    // two tap areas.
    void prepareRow(qh::ImageView *avatar, RowImageButton *like, RowImageButton **collection);
    // The bar's filling: star count, row, follow state, reads and star state.
    void fillBar(const QSNDefaultResult &record, const qh::IndexPath &indexPath, RowTextView *reads,
                 RowImageButton *like, RowTextView *likes);
    // The picture named by the last address of "imglist" (placeholder when none).
    static void showPicture(qh::ImageView *view, const QSNDefaultResult &record, int index, const QString &placeholder);

    void paintEvent(QPaintEvent *event) override;

    QSNDefaultResultPtr m_result;
    QPointer<RowImageButton> m_spaceButton;

private:
    bool m_isHiddenFollowButton = false;
    QPointer<RowImageButton> m_followButton;
    IndexPathBlock m_follwButtonBlock;
    IndexPathBlock m_collectionButtonBlock;
    qh::IndexPath m_cellIndexPath = qh::kNoIndexPath;
    QPointer<QObject> m_viewController;
    QPointer<QSNCardHeadView> m_headView;
    QString m_restorationIdentifier;
};
