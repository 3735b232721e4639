#include "communityfeedbackpages.h"

#include "platform/base/logging.h"
#include "platform/kits/kitjournal.h"
#include "platform/views/pageregistry.h"
#include "qsideaviewcontroller.h"
#include "qsnmessagebar.h"

void registerCommunityFeedbackPages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    registry.registerPage<QSIdeaViewController>(QStringLiteral("QSIdeaViewController"));
    // The feedback service kit is not present here: the page it would make
    // is the app's own feedback form.
    registry.registerPage(QStringLiteral("QSNFeedbackKitViewController"), [] {
        qh::KitJournal::noteStandIn("feedback");
        return static_cast<qh::Page *>(new QSIdeaViewController);
    });
    QSNMessageBar::install();
}
