/*
 * Helpers shared by the user-centre tab and the settings page: mobile masking, sizing and clearing
 * the caches folder, opening the feedback kit in a presented stack, pushing registered pages by
 * name, logout, sharing and the download link. Most are wrappers over platform singletons such as
 * the profile, the app config, the page registry and the notification centre. openFeedback
 * attaches a close item and a link observer to a new navigation stack through weak pointers, so
 * neither acts after the stack is gone.
 */
#include "usercentresupport.h"

#include "core/appuserinformation.h"
#include "platform/base/appconfig.h"
#include "platform/base/logging.h"
#include "platform/base/notificationcenter.h"
#include "platform/base/profile.h"
#include "platform/base/userdefaults.h"
#include "platform/kits/kitjournal.h"
#include "platform/views/page.h"
#include "platform/views/pageregistry.h"
#include "platform/widgets/imageloader.h"
#include "platform/widgets/webview.h"
#include "shell/qsnavigationcontroller.h"
#include "platform/views/navigationstack.h"
#include "pageparts/share/qsnshareview.h"
#include "ui/trknavigationbuttonitem.h"
#include "usercentrelogout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QVBoxLayout>

namespace QSUserCentre {

QString maskedMobile(const QString &mobile)
{
    if (mobile.size() <= 5)
        return {};
    if (mobile.size() < 7)
        return mobile;
    // For example, "13812345678" has 11 characters and becomes "138****5678".
    QString masked = mobile;
    masked.replace(3, 4, QStringLiteral("****"));
    return masked;
}

quint64 cacheSize()
{
    quint64 total = 0;
    // Symbolic links are skipped, so nothing they point at is counted, while hidden and system
    // files are included.
    QDirIterator it(qh::Profile::cachesDir(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += quint64(it.fileInfo().size());
    }
    return total;
}

QString cacheSizeString(quint64 bytes)
{
    // Shifting by 20 truncates to whole mebibytes before formatting: 15,000,000 bytes gives 14 and
    // "14.0 M".
    return QString::asprintf("%.1f M", double(float(bytes >> 20)));
}

bool clearCaches()
{
    qh::UserDefaults::standard()->remove(QStringLiteral("historicalRecords"));
    const QDir caches(qh::Profile::cachesDir());
    const QFileInfoList entries =
        caches.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The result stays true when the folder is empty. One failed entry makes it false, but the
    // remaining entries are still tried.
    bool removed = true;
    for (const QFileInfo &entry : entries) {
        // A link is removed itself; what it points at is not the app's.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                               : QFile::remove(entry.absoluteFilePath());
        if (!gone) {
            qCWarning(lcApp).noquote() << "a cache could not be removed:" << entry.fileName();
            removed = false;
        }
    }
    // The image loader's caches are cleared whatever the folder result was.
    qh::ImageLoader::shared()->clearMemory();
    qh::ImageLoader::shared()->clearDisk();
    return removed;
}

namespace {

// A plain page that shows one web address, for links the feedback page opens.
class FeedbackLinkPage : public qh::Page
{
public:
    explicit FeedbackLinkPage(const QString &url)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *web = new qh::WebView(this);
        layout->addWidget(web);
        web->loadUrl(QUrl(url));
    }
};

} // namespace

void openFeedback(qh::Page *from, const QString &title)
{
    const QString appKey = qh::AppConfig::instance().value(QStringLiteral("feedback/appKey"));
    qh::KitJournal::noteStandIn("feedback");
    qh::KitJournal::record(QStringLiteral("feedback.appKey"));
    qh::KitJournal::record(QStringLiteral("feedback.environment 1"));
    Q_UNUSED(appKey)
    // The kit's page is made by name; without the kit there is none.
    qh::Page *page = qh::PageRegistry::instance().create(QStringLiteral("QSNFeedbackKitViewController"));
    // When the kit page is missing, a message-bar notification is posted instead of presenting
    // anything.
    if (!page) {
        qh::KitJournal::record(QStringLiteral("feedback.error"));
        qh::NotificationCenter::defaultCenter()->post(
            QStringLiteral("QSNMessageBarShow"), nullptr,
            {{QStringLiteral("title"), QStringLiteral("接口调用失败，请保持网络通畅！")},
             {QStringLiteral("description"), QString()},
             {QStringLiteral("type"), 0}});
        return;
    }
    qh::KitJournal::record(QStringLiteral("feedback.page"));
    // The page names itself when its view loads; the host's title wins.
    page->loadViewIfNeeded();
    page->setTitle(title);
    auto *stack = new QSNavigationController(page);
    QPointer<QSNavigationController> weakStack(stack);
    // The close action holds a weak pointer, so a press after the stack is destroyed does nothing.
    TRKNavigationButtonItem::buttonItemTitle(
        QStringLiteral("关闭"), page,
        [weakStack] {
            if (weakStack)
                weakStack->dismissPage(true);
        },
        1);
    // The kit's page asks its host to show the links it opens: each gets a
    // plain web page pushed on the feedback stack.
    qh::NotificationCenter::defaultCenter()->addObserver(
        stack, QStringLiteral("QSNFeedbackOpenURL"),
        [weakStack](const qh::Notification &note) {
            if (weakStack)
                weakStack->pushViewController(new FeedbackLinkPage(note.userInfo.value(QStringLiteral("url")).toString()),
                                              true);
        },
        page);
    // Presenting comes last, after the close item and the link observer are in place.
    from->presentPage(stack, true);
}

bool pushPage(qh::Page *from, const QString &className)
{
    // A null page, or one outside any stack, gives false before any page is created.
    qh::NavigationStack *stack = from ? from->navigationStack() : nullptr;
    if (!stack)
        return false;
    qh::Page *page = qh::PageRegistry::instance().create(className);
    if (!page)
        return false;
    stack->pushPage(page, true);
    return true;
}

void logOutEverywhere()
{
    // What the tab bar and "我的" keep of the user goes with the session
    // (kLogoutNotification), as after any other end of it.
    AppUserInformation::logout();
}

void share(const QString &title, const QString &subTitle, const QImage &image, const QString &link)
{
    QSNShareView::shareManager()->postSNSWithTitle(title, subTitle, image, link, 0);
}

QString downloadLink()
{
    QString home = qh::AppConfig::instance().webHome();
    // A slash is added only when missing, so the path is neither glued onto the last segment nor
    // doubled.
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return home + QStringLiteral("download/qsapp.php");
}

} // namespace QSUserCentre
