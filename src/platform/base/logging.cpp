#include "logging.h"

Q_LOGGING_CATEGORY(lcApp, "qinghe.app")
Q_LOGGING_CATEGORY(lcHttp, "qinghe.http")
Q_LOGGING_CATEGORY(lcCache, "qinghe.cache")
Q_LOGGING_CATEGORY(lcWeb, "qinghe.web")
Q_LOGGING_CATEGORY(lcUi, "qinghe.ui")
Q_LOGGING_CATEGORY(lcKit, "qinghe.kit")

namespace qh::Logging {

void applyDefaults()
{
    QLoggingCategory::setFilterRules(QString::fromLatin1(kDefaultRules));
}

} // namespace qh::Logging
