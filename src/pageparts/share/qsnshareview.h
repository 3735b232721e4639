#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace qh {
class GridView;
class Page;
} // namespace qh

class QSNShareMenuGrid;

// The app's one share panel: a dimmed layer over the whole screen with a
// bottom sheet offering QQ, Weibo, WeChat chat, WeChat Moments, QQ zone and
// copy-link. A page hands it what is to be shared and an analytics theme;
// nothing is shared until the user picks a target. A pick records the
// theme's analytics event, runs the share operation for that platform (or
// copies the link) and slides the sheet away.
//
// Usage from a page:
//     QSNShareView::shareManager()->postSNSWithTitle(title, text, picture,
//                                                     link, QSNShareView::ThemeArticle);
// The panel lays itself over the tab bar's view; a page shown outside the
// tab bar (a modal page, a test window) passes its own widget as `host`.
class QSNShareView : public QWidget
{
    Q_OBJECT
public:
    ~QSNShareView() override;
    // Selects the analytics events of a pick; any other value records none.
    enum Theme {
        ThemeNone = 0,    // settings page (recommend the app)
        ThemeArticle = 1, // article page
        ThemeAuthor = 2,  // author space
        ThemeWeb = 3,     // e-paper and other web pages
        ThemeTopic = 4,   // topic page
    };

    // Rows of the sheet, in their fixed order.
    enum Row { RowQQ = 0, RowWeibo, RowWeChat, RowMoments, RowQZone, RowCopy, RowCount };

    static constexpr int kSheetHeight = 300;
    static constexpr int kHideDurationMs = 200;

    // The one panel of the run, made on first use.
    [[nodiscard]] static QSNShareView *shareManager();

    // Keeps the five share fields and shows the panel at once (no
    // animation) in front of the tab bar's view, or of `host` when given.
    // A null `urlResource` (QString()) means there is no link: "复制"
    // then fails; an empty but non-null link is copied as it is. A null or
    // empty subtitle lets the share operation compose the text.
    void postSNSWithTitle(const QString &title, const QString &subTitle, const QImage &image,
                          const QString &urlResource, int theme, QWidget *host = nullptr);
    // The same over `page`'s window, for fields that came with an answer
    // (what the page's web view says it shows): when `page` is no longer
    // the page in front by then, the user has gone on and nothing shows.
    void postSNSForPage(const qh::Page *page, const QString &title, const QString &subTitle, const QImage &image,
                        const QString &urlResource, int theme);

    // Slides the sheet down (0.2 s) and takes the panel off screen; the
    // action of "取消" and of a tap on the dimmed area.
    void dimss();

    // What a tap on the target at `row` does (0..5, see Row).
    void selectItem(int row);

    // --- Read back (pages, tests) -----------------------------------------
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] QString shareTitle() const { return m_title; }
    [[nodiscard]] QString subTitle() const { return m_subTitle; }
    [[nodiscard]] QImage image() const { return m_image; }
    [[nodiscard]] QString url() const { return m_url; }
    [[nodiscard]] int theme() const { return m_theme; }
    [[nodiscard]] QWidget *shareMenuView() const { return m_shareMenuView; }
    [[nodiscard]] qh::GridView *collectionView() const;

    // The six targets: picture names and captions by row, and the platform
    // names of rows 0..4.
    [[nodiscard]] static QStringList imageNames();
    [[nodiscard]] static QStringList titles();
    [[nodiscard]] static QStringList platformNames();
    // The analytics event of a pick, empty when none is recorded.
    [[nodiscard]] static QString eventName(int theme, int row);

Q_SIGNALS:
    void shown();
    void hidden();

protected:
    explicit QSNShareView(QWidget *parent = nullptr);
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void __configuseView();
    void __configuseShareMenuView();
    void layoutForHost();
    [[nodiscard]] QRect sheetRestingFrame() const;

    QWidget *m_shareMenuView = nullptr;
    QSNShareMenuGrid *m_collectionView = nullptr;
    QPointer<QWidget> m_host;
    QString m_title;
    QString m_subTitle;
    QImage m_image;
    QString m_url;
    int m_theme = ThemeNone;
    bool m_hiding = false;
};
