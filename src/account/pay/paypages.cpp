#include "account/pay/paypages.h"

#include "account/pay/qsnmypurseviewcontroller.h"
#include "account/pay/qspayviewcontroller.h"
#include "account/pay/qsnscancheckinviewcontroller.h"
#include "account/pay/qsnscancodeviewcontroller.h"
#include "account/pay/qsnscanloginviewcontroller.h"

#include "platform/views/pageregistry.h"
#include "shell/qsappdelegate.h"

#include <QLabel>
#include <QPushButton>

void registerPayPages()
{
    qh::PageRegistry &registry = qh::PageRegistry::instance();
    registry.registerPage<QSNScanCodeViewController>(QStringLiteral("QSNScanCodeViewController"));
    registry.registerPage<QSNScanLoginViewController>(QStringLiteral("QSNScanLoginViewController"));
    registry.registerPage<QSNScanCheckinViewController>(QStringLiteral("QSNScanCheckinViewController"));
    registry.registerPage<QSPayViewController>(QStringLiteral("QSPayViewController"));
    registry.registerPage<QSNMyPurseViewController>(QStringLiteral("QSNMyPurseViewController"));
    QSAppDelegate::setPayURLHandler(&QSPayViewController::payHandleURLString);
}
